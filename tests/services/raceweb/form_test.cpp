// The form reader and the text rules that every client field passes through.

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <map>
#include <optional>

#include "raceweb/form.h"
#include "raceweb/ipv4.h"
#include "raceweb/json_writer.h"
#include "raceweb/text.h"

namespace torvex::raceweb {
namespace {

using Fields = std::map<std::string, std::string>;

TEST(ParseForm, DecodesOrRefusesTheWholeBody) {
    struct Case {
        const char* what;
        std::string body;
        std::optional<Fields> fields;  // nothing: refused
    };
    // The body has to be split at & and = before escapes are decoded, or a=%2B%26%3D would break
    // into pairs instead of giving +&=. Names have to be compared after decoding: %61 is a, so
    // a=1&%61=2 gives one field twice.
    const Case cases[] = {
        {"empty body, empty form", "", Fields{}},
        {"plus is a space, escapes in either case", "name=Ana+P%c3%A9rez&ip=10.0.0.2",
         Fields{{"name", "Ana Pérez"}, {"ip", "10.0.0.2"}}},
        {"an escaped plus stays a plus, escaped & and = stay in the value", "a=%2B%26%3D", Fields{{"a", "+&="}}},
        {"empty value", "a=&b=1", Fields{{"a", ""}, {"b", "1"}}},
        {"= inside a value", "a=b=c", Fields{{"a", "b=c"}}},
        {"escaped field name", "user%5Fnumber=1234", Fields{{"user_number", "1234"}}},
        {"escape with a non-hex digit", "a=%G1", std::nullopt},
        {"escape cut short at the end", "a=%4", std::nullopt},
        {"escape with nothing after it", "a=%", std::nullopt},
        {"field given twice", "a=1&a=2", std::nullopt},
        {"field given twice, once escaped", "a=1&%61=2", std::nullopt},
        {"pair without =", "a=1&b", std::nullopt},
        {"empty pair", "a=1&&b=2", std::nullopt},
        {"trailing &", "a=1&", std::nullopt},
        {"empty name", "=1", std::nullopt},
        {"JSON instead of a form", R"({"a":"1"})", std::nullopt},
        {"value that is not UTF-8", "a=%FF%FE", std::nullopt},
        {"overlong UTF-8", "a=%C0%AF", std::nullopt},
        {"UTF-16 surrogate", "a=%ED%A0%80", std::nullopt},
        {"raw byte that is not UTF-8", "a=\xE9", std::nullopt},
        {"name that is not UTF-8", "%FF=1", std::nullopt},
    };
    for (const Case& c : cases) {
        Result<Form> form = ParseForm(c.body);
        // Stops at a case with the wrong outcome, so a form that parsed has expected fields to
        // dereference below.
        ASSERT_EQ(form.ok(), c.fields.has_value()) << c.what;
        if (!form) continue;
        Fields got(form->fields().begin(), form->fields().end());
        EXPECT_EQ(got, *c.fields) << c.what;
    }
}

TEST(TextRules, PrintableLengthCountsCharactersAndRefusesControls) {
    std::string n24;
    for (int i = 0; i < 24; ++i) n24 += "ñ";
    EXPECT_EQ(PrintableLength(n24), 24u);            // 48 bytes, 24 characters
    EXPECT_EQ(PrintableLength("😀 a"), 3u);
    // Empty text has a length of zero and is not refused; only a missing value means refused.
    EXPECT_EQ(PrintableLength(""), 0u);
    EXPECT_FALSE(PrintableLength("a\nb"));           // C0
    EXPECT_FALSE(PrintableLength("a\x7f"));          // DEL
    EXPECT_FALSE(PrintableLength("a\xC2\x85"));      // C1 (NEL)
    EXPECT_FALSE(PrintableLength("\xC0\xAF"));       // overlong
    // F4 90 80 80 would decode to 0x110000, one past the last code point.
    EXPECT_FALSE(PrintableLength("\xF4\x90\x80\x80"));  // past U+10FFFF
    EXPECT_FALSE(PrintableLength("\xE2\x82"));       // cut short
}

TEST(TextRules, EscapesKeepMarkupAndJsonInert) {
    // The & that starts an escape must not itself be escaped again, or a less-than sign would come
    // out as &amp;lt;.
    EXPECT_EQ(HtmlEscape(R"(<script>alert("x")</script> & 'y')"),
              "&lt;script&gt;alert(&quot;x&quot;)&lt;/script&gt; &amp; &#39;y&#39;");
    // Whatever a text holds, the JSON written is valid and reads back as the text (or, for
    // bytes that are not UTF-8, as replacement characters).
    for (std::string text : {std::string("plain"), std::string("q\"b\\s\n\t\x01\x7f"), std::string("ñ😀"),
                             std::string("bad\xFF\xC0 end")}) {
        // parse throws on invalid JSON, so badly written output fails the test here, before the
        // values are compared.
        nlohmann::json parsed = nlohmann::json::parse(JsonObject({{"v", JsonText(text)}}));
        std::string back = parsed.at("v").get<std::string>();
        // Only the last text is not UTF-8. Its two bad bytes, FF and C0, become one U+FFFD each,
        // written EF BF BD.
        if (ValidUtf8(text))
            EXPECT_EQ(back, text);
        else
            EXPECT_EQ(back, "bad\xEF\xBF\xBD\xEF\xBF\xBD end");
    }
    EXPECT_EQ(nlohmann::json::parse(JsonError("no \"such\" path")).at("error"), "no \"such\" path");
    // The first newline is also the last character, so there is exactly one and it ends the text.
    EXPECT_EQ(JsonError("x").find('\n'), JsonError("x").size() - 1);  // one line
    // The backslash is escaped as well, so a text that already holds \x0a cannot be mistaken for
    // an escaped newline.
    EXPECT_EQ(LogSafe("a\nb\\c\xff"), "a\\x0ab\\x5cc\\xff");
}

TEST(Ipv4, StrictDottedQuadsOnly) {
    // The first number is the highest byte: 203, 0, 113 and 9 are CB, 00, 71 and 09.
    EXPECT_EQ(ParseIpv4("203.0.113.9"), 0xCB007109u);
    // Zero is a valid result, so a caller must test for presence and not for a nonzero value.
    EXPECT_EQ(ParseIpv4("0.0.0.0"), 0u);
    EXPECT_EQ(ParseIpv4("255.255.255.255"), 0xFFFFFFFFu);
    for (const char* bad : {"", "1.2.3", "1.2.3.4.5", "256.1.1.1", "01.2.3.4", "1.2.3.4 ", " 1.2.3.4", "1..3.4",
                            "0x7f.0.0.1", "1.2.3.-4", "1.2.3.4\n", "::1", "1.2.3.1000", "localhost"})
        EXPECT_FALSE(ParseIpv4(bad)) << bad;
}

TEST(Ipv4, CallersRegisterTheirOwnAddressOrLanAddressesFromTheLan) {
    struct Case {
        const char* caller;
        const char* registered;
        bool allowed;
    };
    const Case cases[] = {
        {"203.0.113.9", "203.0.113.9", true},   // its own public address
        {"203.0.113.9", "203.0.113.10", false}, // someone else's
        {"203.0.113.9", "192.168.1.2", false},  // a public caller naming a LAN address
        {"127.0.0.1", "127.0.0.1", true},
        {"127.0.0.1", "192.168.1.20", true},    // LAN play from the machine itself
        {"10.1.2.3", "172.16.0.1", true},
        {"192.168.0.5", "172.31.255.255", true},
        {"127.0.0.1", "8.8.8.8", false},        // loopback naming a public address
        {"192.168.0.5", "172.32.0.1", false},   // just outside 172.16/12
        {"::1", "127.0.0.1", false},            // IPv6 callers have no IPv4 of their own
    };
    // The registered address is dereferenced unchecked, so the table must hold valid quads there.
    // The caller stays text and may be IPv6.
    for (const Case& c : cases)
        EXPECT_EQ(MayRegister(c.caller, *ParseIpv4(c.registered)), c.allowed) << c.caller << " -> " << c.registered;
}

}  // namespace
}  // namespace torvex::raceweb
