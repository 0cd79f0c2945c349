// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Texts put into the pages we generate (index page, error page) and into
// the attributes of stored pages come from the web: a title or an address
// may hold markup.
#include <cstddef>
#include <string>

namespace qvl {

// Appends text to out with "&", "<", ">", '"' and "'" written as character
// references.
void AppendHtmlEscaped(std::string& out, const char* text);
// How long text is once escaped so.
[[nodiscard]] std::size_t HtmlEscapedLength(const char* text);

}  // namespace qvl
