#pragma once
// The application/x-www-form-urlencoded bodies of the service's POSTs, read strictly: a byte
// that is not a valid escape, a field named twice or a text that is not UTF-8 refuses the
// whole form. Plain code without the HTTP library, so it can be fuzzed alone.
//
//   Result<Form> form = ParseForm("name=Ana+Paz&ip=10.0.0.2");
//   if (!form) return Refuse(400, form.error());
//   const std::string* name = form->Find("name");  // "Ana Paz"

#include <map>
#include <string>
#include <string_view>

#include "platform/engine/result.h"

namespace torvex::raceweb {

class Form {
public:
    /// The decoded value of field `name`; null when the form has none.
    const std::string* Find(std::string_view name) const;
    const std::map<std::string, std::string, std::less<>>& fields() const { return fields_; }

private:
    friend Result<Form> ParseForm(std::string_view body);
    std::map<std::string, std::string, std::less<>> fields_;
};

/// Reads `name=value` pairs joined by '&'. '+' is a space, %XX a byte (two hex digits); names and
/// values must decode to UTF-8. An empty body is an empty form; an empty pair ("a=1&&b=2") or a
/// pair without '=' is refused.
Result<Form> ParseForm(std::string_view body);

}  // namespace torvex::raceweb
