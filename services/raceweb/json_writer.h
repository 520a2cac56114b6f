#pragma once
// The service's JSON replies: objects of named values, written without a library so that what
// goes out is exactly what is built here. Texts are escaped; bytes that are not valid UTF-8
// come out as U+FFFD, so a reply is always valid JSON.
//
//   std::string body = JsonObject({{"challenge_id", JsonText(c.id)}, {"time", JsonText("65500")}});

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace torvex::raceweb {

struct JsonField {
    std::string_view name;
    std::string value;  ///< already JSON: from JsonText, JsonObject, JsonArray or a literal
};

/// `text` as a quoted JSON string.
std::string JsonText(std::string_view text);
std::string JsonObject(std::initializer_list<JsonField> fields);
/// `items`, each already JSON, as an array.
std::string JsonArray(const std::vector<std::string>& items);
/// The one-line error body of a refused request: {"error":"why"} and a line feed.
std::string JsonError(std::string_view why);

}  // namespace torvex::raceweb
