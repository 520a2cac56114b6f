// Reading JSON bodies into records by field name, and refusing bodies that are not one object.

#include <gtest/gtest.h>

#include "platform/engine/log.h"
#include "platform/http/json_object.h"

namespace torvex {
namespace {

// Parses literal JSON bodies and checks what can be read back from them by field name. A test
// hands its body to ParseJsonObject, asserts that an object came out, then reads it through Fill,
// Text or Objects. In the tables an unset optional means that the read must yield nothing, which
// is kept apart from an empty text or an empty list. The last test covers refusal: its bodies must
// yield no object and leave one log line that repeats none of their content.
struct Challenge {
    std::string challenge_id, track, time, username, user_number;
};

bool Fill(const JsonObject& o, Challenge& c) {
    return o.FillTexts({{"challenge_id", &c.challenge_id},
                        {"track", &c.track},
                        {"time", &c.time},
                        {"username", &c.username},
                        {"user_number", &c.user_number}});
}

// The body lists its fields in another order than Fill does and carries a nested object nobody
// asks for, which must not make the fill fail.
TEST(JsonObject, FillsARecordByFieldNameWhateverTheFieldOrder) {
    auto object = ParseJsonObject(R"({"user_number":"4821","time":"65500","track":"ARG",
                                      "username":"Ana \"Turbo\" P\u00e9rez","challenge_id":"Week 12",
                                      "extra":{"ignored":true}})");
    ASSERT_TRUE(object);
    Challenge c;
    ASSERT_TRUE(Fill(*object, c));
    EXPECT_EQ(c.challenge_id, "Week 12");
    EXPECT_EQ(c.track, "ARG");
    EXPECT_EQ(c.time, "65500");
    EXPECT_EQ(c.username, "Ana \"Turbo\" Pérez");
    EXPECT_EQ(c.user_number, "4821");
}

// The absent field, user_number, stands last in Fill's list. Writing the fields while looking them
// up would already have replaced four of them, so the "old" values show that nothing is written
// until the whole record is found.
TEST(JsonObject, AnIncompleteRecordFillsNothing) {
    auto object = ParseJsonObject(R"({"challenge_id":"Week 12","track":"ARG","time":"65500","username":"Ana"})");
    ASSERT_TRUE(object);
    Challenge c{"old", "old", "old", "old", "old"};
    EXPECT_FALSE(Fill(*object, c));
    EXPECT_EQ(c.challenge_id, "old");
    EXPECT_EQ(c.username, "old");
}

struct TextCase {
    const char* what;
    const char* json;
    std::optional<std::string> text;
};

const TextCase kTexts[] = {
    {"a string", R"({"v":"65500"})", "65500"},
    {"an empty string", R"({"v":""})", ""},
    {"a whole number, as a server may send the time", R"({"v":65500})", "65500"},
    {"a negative number", R"({"v":-3})", "-3"},
    {"a fraction", R"({"v":65.5})", "65.5"},
    {"a number past 32 bits", R"({"v":4294967296123})", "4294967296123"},
    {"escapes decoded to UTF-8", R"({"v":"\u00f1and\u00fa \ud83c\udfc1"})", "ñandú 🏁"},
    {"missing", R"({"w":"1"})", std::nullopt},
    {"null is no text", R"({"v":null})", std::nullopt},
    {"a bool is no text", R"({"v":true})", std::nullopt},
    {"an object is no text", R"({"v":{"a":"1"}})", std::nullopt},
    {"an array is no text", R"({"v":["1"]})", std::nullopt},
};

TEST(JsonObject, TextOfEachKindOfValue) {
    for (const auto& c : kTexts) {
        SCOPED_TRACE(c.what);
        auto object = ParseJsonObject(c.json);
        ASSERT_TRUE(object);
        EXPECT_EQ(object->Text("v"), c.text);
    }
}

TEST(JsonObject, ReadsTheServerListInOrderAndItOutlivesItsParent) {
    std::vector<std::optional<JsonObject>> items;
    {
        auto object = ParseJsonObject(R"({"items":[
            {"name":"Sunday league","owner":"unknow","track":"ARG","ip":"203.0.113.7"},
            {"name":"Night","owner":"unknow","track":"ARG","ip":"198.51.100.20"}]})");
        ASSERT_TRUE(object);
        auto list = object->Objects("items");
        ASSERT_TRUE(list);
        items = std::move(*list);
    }
    ASSERT_EQ(items.size(), 2u);
    ASSERT_TRUE(items[0] && items[1]);
    EXPECT_EQ(items[0]->Text("name"), "Sunday league");
    EXPECT_EQ(items[0]->Text("ip"), "203.0.113.7");
    EXPECT_EQ(items[1]->Text("name"), "Night");
    EXPECT_EQ(items[1]->Text("ip"), "198.51.100.20");
}

struct ArrayCase {
    const char* what;
    const char* json;
    std::optional<std::vector<bool>> objects;  // each element: an object or not
};

const ArrayCase kArrays[] = {
    {"an empty list is a list", R"({"items":[]})", std::vector<bool>{}},
    {"missing", R"({"servers":[]})", std::nullopt},
    {"not an array", R"({"items":{"name":"A"}})", std::nullopt},
    {"an element that is not an object stands as none", R"({"items":[{"name":"A"},"B",3,{}]})",
     std::vector<bool>{true, false, false, true}},
};

TEST(JsonObject, ObjectsIsAnArrayWithEachElementAnObjectOrNone) {
    for (const auto& c : kArrays) {
        SCOPED_TRACE(c.what);
        auto object = ParseJsonObject(c.json);
        ASSERT_TRUE(object);
        auto list = object->Objects("items");
        ASSERT_EQ(list.has_value(), c.objects.has_value());
        if (!list) continue;
        std::vector<bool> kinds;
        for (const auto& element : *list) kinds.push_back(element.has_value());
        EXPECT_EQ(kinds, *c.objects);
    }
}

struct BadBody {
    const char* what;
    // A std::string, as one body holds a zero byte: {"a":"1"} is 9 characters and the explicit
    // length 10 keeps the zero, where a plain C string would end before it and be a valid object.
    std::string body;
};

const BadBody kBadBodies[] = {
    {"empty", ""},
    {"only blanks", " \r\n\t"},
    {"cut short by a dropped connection", R"({"challenge_id":"Week 12","token":"tok-8812)"},
    {"a missing value", R"({"track":})"},
    {"trailing garbage after the object", R"({"track":"ARG"} {"track":"BRA"})"},
    {"an error page", "<html><body>502 Bad Gateway from upstream-proxy-77</body></html>"},
    {"an array at the top", R"([{"name":"A"}])"},
    {"a bare string", R"("ARG")"},
    {"a bare number", "65500"},
    {"null", "null"},
    {"invalid UTF-8 in a string", "{\"name\":\"\xff\xfe\"}"},
    {"a zero byte inside", std::string("{\"a\":\"1\"}\0", 10)},
    {"a number past what a double holds, at the top", "3E3666666366.69"},
    {"a number past what a double holds, in a field", R"({"time":1e999,"tok-8812":1})"},
};

TEST(JsonObject, ABodyThatIsNotOneObjectIsRefusedWithOneLogLine) {
    for (const auto& c : kBadBodies) {
        SCOPED_TRACE(c.what);
        LogCapture log;
        EXPECT_FALSE(ParseJsonObject(c.body));
        ASSERT_EQ(log.lines().size(), 1u);
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test.
        EXPECT_EQ(log.lines()[0].rfind("JSON body", 0), 0u) << log.lines()[0];
        // The body is the caller's to log: the reader never echoes it.
        for (const char* fragment : {"tok-8812", "upstream-proxy-77"}) EXPECT_FALSE(log.Contains(fragment));
    }
}

}  // namespace
}  // namespace torvex
