#pragma once
// Character references in attribute values ("&amp;", "&#38;", "&#x26;"), read
// as a browser reads them before it uses the value as a link.
#include <cstddef>

namespace qvl {

// Decodes the references in text in place. Numeric ones become UTF-8;
// of the named ones only those a link can hold are known (amp, lt, gt,
// quot, apos, nbsp). A reference that is not one of these, or a number that
// names no character, stays as written. Never makes the text longer.
void DecodeCharacterReferences(char* text);

}  // namespace qvl
