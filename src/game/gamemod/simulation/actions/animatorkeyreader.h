#pragma once

// The dca keys that animator and trigger descriptions read: a text of at most
// kMaxAnimatorKeyLength bytes (a longer one is cut); absent or empty gives dca::Key::INVALID.

#include <cstddef>
#include <string_view>

#include "engine/util/dcakey.h"

class AttributesInterface;

inline constexpr size_t kMaxAnimatorKeyLength = 255;

dca::Key ReadAnimatorKey(const AttributesInterface& attributes, std::string_view name);
