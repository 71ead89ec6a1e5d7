#pragma once

// Keys of the data-condition-action tables: names of events, states, variables, actions and
// their argument values. A dca::Key is an interned text of its own dictionary (not the
// process-wide Dictionary), so it cannot be mixed up with a Dictionary::Key; index 0 is the
// empty text and the invalid key. Numbers travel as their text: FloatToKey(0.4f) is the key
// of "0.4", and KeyToFloat reads the text back. Thread-safe.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "engine/util/internedkey.h"

namespace dca
{
struct KeyTag;
using Key = InternedKey<KeyTag>;

// Interns the text; null and "" give Key::INVALID.
Key GetKey(const char* text);
Key GetKey(std::string_view text);

// Lookup without adding; false when the text was never interned.
bool FindKey(const char* text, Key& out);

// The text of a key; "" for the invalid key and unknown values.
const char* GetString(Key key);

// The key of the shortest decimal text that reads back as exactly this float
// ("0.4", "3", "-1.5e-05"); NaN gives "nan", infinities "inf" and "-inf".
Key FloatToKey(float value);
// The key of the decimal text of the number.
Key GetKeyForNumber(int32_t value);

// Reads the key's text as a number in the "C" locale: leading blanks and one '+' are skipped,
// reading stops at the first character that does not belong to the number. A text that does
// not start with a number gives 0.
float KeyToFloat(Key key);
// As KeyToFloat, for integers: decimal, or hexadecimal after "0x". A fraction is cut toward
// zero; values beyond the int32 range that fit 32 bits unsigned (packed colours such as
// 4294967295) give their 32-bit pattern; anything larger is clamped.
int32_t KeyToInt(Key key);
}  // namespace dca
