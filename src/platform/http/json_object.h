#pragma once
// A JSON object read from an HTTP body, looked up by field name.
//
//   auto object = ParseJsonObject(request->body());
//   ChallengeData data;
//   if (object && object->FillTexts({{"track", &data.track}, {"time", &data.time}})) ...
//
// Copies are cheap and share the parsed document.

#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace torvex {

class JsonObject {
public:
    /// A string field's text, or a number's decimal text ("65500", "1.5"); nothing for a missing
    /// field or any other kind of value.
    std::optional<std::string> Text(std::string_view field) const;
    /// A field that is an array, each element as an object, or nothing for an element that is
    /// not one; nothing at all when the field is missing or not an array.
    std::optional<std::vector<std::optional<JsonObject>>> Objects(std::string_view field) const;

    struct TextSlot {
        std::string_view field;
        std::string* target;
    };
    /// Fills every slot from its field's Text(), or none of them: false when any is missing.
    bool FillTexts(std::initializer_list<TextSlot> slots) const;

private:
    struct Node;
    explicit JsonObject(std::shared_ptr<const Node> node) : node_(std::move(node)) {}
    friend std::optional<JsonObject> ParseJsonObject(std::string_view body);

    std::shared_ptr<const Node> node_;
};

/// The body read as one JSON object. Anything else (malformed, truncated, an array or a bare
/// value at the top) is nothing, with one log line saying why; the body itself is not logged.
std::optional<JsonObject> ParseJsonObject(std::string_view body);

}  // namespace torvex
