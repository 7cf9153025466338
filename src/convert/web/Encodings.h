// The forms the page's texts and bytes take inside its HTML and its data.
#pragma once

#include <string>
#include <string_view>

namespace varlo::convert {

// A JSON string of UTF-8 text; "<" is written as \u003c so that no
// "</script>" or "<!--" can end the data block the page keeps it in.
void AppendJson(std::string& out, std::string_view utf8);
std::string Deflated(std::string_view bytes);
std::string Base64(std::string_view bytes);
// Text for an element's content or a quoted attribute: only the characters
// that could start markup, a reference or end the quote become references.
std::string HtmlText(std::string_view utf8);

}  // namespace varlo::convert
