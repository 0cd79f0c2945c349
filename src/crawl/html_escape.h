#pragma once
// Texts put into the pages we generate (index page, error page) come from
// the web: a title or an address may hold markup.
#include <string>

namespace qvl {

// Appends text to out with "&", "<", ">" and '"' written as entities.
void AppendHtmlEscaped(std::string& out, const char* text);

}  // namespace qvl
