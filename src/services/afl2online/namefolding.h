#pragma once

// The one case rule of the online service: user names and remote file names are compared and
// stored by their lower-cased UTF-8 form. Capitals of ASCII, Latin-1, Latin Extended-A, Greek
// and Cyrillic are lowered; every other character is kept as it is.

#include <optional>
#include <string>
#include <string_view>

namespace Afl2Online
{
// The lower-cased form of `text`; nothing when `text` is not valid UTF-8.
std::optional<std::string> FoldName(std::string_view text);
}  // namespace Afl2Online
