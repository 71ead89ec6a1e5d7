#pragma once

// The text form of attribute trees (".attr", docs/formats/attrib.md): a Lua-like table syntax
// read by this parser and never executed.
//
//   attrib 1
//   -- a comment
//   world = {
//       physics = { knockback_gravity = 9.8 },
//       armour_type_names = { loc(100), loc(101) },
//       requirements = <requirements\required_health> { count = 2 },
//   }
//
// Parse is bounded by AttributeTree's limits and stops at the first error with its line and
// column. Write gives the canonical text: parsing it gives the same tree, and writing that tree
// gives the same text.

#include <string>
#include <string_view>

#include "engine/util/attrib/attributetree.h"
#include "engine/util/attrib/attrreaderror.h"

class AttrText
{
public:
    AttrText() = delete;

    // False (with the error, `tree` unchanged) when the text is not a valid attribute file.
    static bool Parse(std::string_view text, AttributeTree& tree, AttrReadError& error);

    // The canonical text of a tree whose texts are all IsValidText.
    static std::string Write(const AttributeTree& tree);

    // Whether a label or value can be written in the text form: no control character but tab,
    // and no backslash at its end (the closing quote would read as escaped). The binary reader
    // holds its texts to the same rule, so that every tree has a text form.
    static bool IsValidText(std::string_view text);
    // The same for a text inside a larger buffer whose bytes are readable up to `readableEnd`:
    // whole words are read, past the text's end where the buffer allows.
    static bool IsValidTextIn(std::string_view text, const char* readableEnd);
    // Whether a whole text is a number as the text form writes one, or the digits of loc(n).
    static bool IsNumberText(std::string_view text);
    static bool IsLocText(std::string_view text);

    // Whether a label can stand unquoted (an identifier); others are written ["..."].
    static bool IsIdentifier(std::string_view label);
};
