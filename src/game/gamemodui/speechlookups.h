#pragma once

// Lookups of the short codes that speech data files name: a speech event code gives the rows
// of the speech event table that carry it (several events share a code), a speaker code the
// row of the character table. The speech tuning loader reads its tables through them.

#include <cstdint>
#include <string_view>
#include <vector>

// Appends to `indices` every row of the speech event table, from the category's first row to
// the last row, whose code equals the code of `text` (ParseSpeechCode: the first three
// letters, lower-cased); answers whether `indices` is not empty. The category is compared
// without regard to case: "EV" starts at row 15, "BC" at row 36, "IE" at row 48, anything else
// (an empty category included) at row 0. A category only sets where the scan begins: it goes
// on past the category's own rows. An empty text matches no row.
bool FindSpeechEventIndices(std::string_view category, std::string_view text,
                            std::vector<uint32_t>& indices);

// The row of the first speaker in the character table whose code equals the code of `text`;
// 133 (kSpeechCharacterCount) when none does.
uint32_t FindSpeechCharacterIndex(std::string_view text);
