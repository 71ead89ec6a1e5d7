#pragma once

// The cinematics' own dictionary: the kinds' type keys, the key-map keys and the texts of
// key-value events live here, apart from the process-wide dictionary.

#include "engine/util/dictionary.h"

namespace NIS
{
// Made on first use, lives until exit.
Dictionary& NISDictionary();
}  // namespace NIS
