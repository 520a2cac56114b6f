/*
 * Parses an HTTP body into a read-only JSON tree behind a shared pointer and reads its fields as
 * text or as nested objects. ParseJsonObject admits only an object at the top, so the look-ups can
 * search by name without checking the type first. A field that is missing or of the wrong kind
 * comes back as nothing; only the parser logs.
 */
#include "platform/http/json_object.h"

#include <nlohmann/json.hpp>

#include "platform/engine/log.h"

namespace torvex {

struct JsonObject::Node {
    nlohmann::json value;  // always an object
};

namespace {

// The result points into `object` and lives no longer than it. A field holding JSON null still
// gives a non-null pointer.
const nlohmann::json* Field(const nlohmann::json& object, std::string_view name) {
    auto it = object.find(name);
    return it == object.end() ? nullptr : &*it;
}

}  // namespace

std::optional<std::string> JsonObject::Text(std::string_view field) const {
    const nlohmann::json* value = Field(node_->value, field);
    if (!value) return std::nullopt;
    if (value->is_string()) return value->get<std::string>();
    // Unsigned comes first because nlohmann counts unsigned values as integers too:
    // 18446744073709551615 read as int64_t would print as -1.
    if (value->is_number_unsigned()) return std::to_string(value->get<uint64_t>());
    if (value->is_number_integer()) return std::to_string(value->get<int64_t>());
    if (value->is_number_float()) return value->dump();
    return std::nullopt;
}

std::optional<std::vector<std::optional<JsonObject>>> JsonObject::Objects(std::string_view field) const {
    const nlohmann::json* value = Field(node_->value, field);
    if (!value || !value->is_array()) return std::nullopt;
    std::vector<std::optional<JsonObject>> out;
    out.reserve(value->size());
    for (const auto& element : *value) {
        // Each element is copied into a Node of its own, so it outlives the parent. A non-object
        // keeps its place as an empty entry, so indices still match the array.
        if (element.is_object()) out.push_back(JsonObject(std::make_shared<const Node>(Node{element})));
        else out.push_back(std::nullopt);
    }
    return out;
}

bool JsonObject::FillTexts(std::initializer_list<TextSlot> slots) const {
    // Texts are gathered before any target is written, so a field missing in the last slot leaves
    // the earlier targets untouched.
    std::vector<std::string> texts;
    texts.reserve(slots.size());
    for (const auto& slot : slots) {
        auto text = Text(slot.field);
        if (!text) return false;
        texts.push_back(std::move(*text));
    }
    size_t i = 0;
    for (const auto& slot : slots) *slot.target = std::move(texts[i++]);
    return true;
}

std::optional<JsonObject> ParseJsonObject(std::string_view body) {
    auto fail = [&](const std::string& why) {
        Log::Write("JSON body of " + std::to_string(body.size()) + " bytes not read: " + why);
        return std::nullopt;
    };
    // The parser would take a zero byte for the end and ignore what follows.
    if (body.find('\0') != std::string_view::npos) return fail("holds a zero byte");
    nlohmann::json value;
    try {
        value = nlohmann::json::parse(body);
    } catch (const nlohmann::json::parse_error& e) {
        // e.what() quotes the body around the error; the byte offset is enough.
        return fail("malformed at byte " + std::to_string(e.byte));
    } catch (const nlohmann::json::exception&) {
        // A number too large for a double; the message would quote it.
        return fail("a number out of range");
    }
    if (!value.is_object()) return fail(std::string("a JSON ") + value.type_name() + ", not an object");
    return JsonObject(std::make_shared<const JsonObject::Node>(JsonObject::Node{std::move(value)}));
}

}  // namespace torvex
