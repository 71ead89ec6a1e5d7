#pragma once

// Constants the cinematics read: the keys they intern at start-up (the names of the atmosphere
// parameters' curves and "Play") and the atmosphere parameter table, one row per parameter
// index of an atmosphere stream with the key and range of its float curve. Made on first use,
// read-only afterwards; any thread.

#include <array>
#include <cstddef>

#include "engine/util/dictionary.h"

namespace NIS
{
inline constexpr size_t kAtmosphereKeyCount = 24;
inline constexpr size_t kAtmosphereParameterCount = 24;

// The atmosphere parameters' names in the order they are interned.
extern const std::array<const char*, kAtmosphereKeyCount> kAtmosphereKeyNames;

struct CinematicKeys
{
    // The keys of kAtmosphereKeyNames, index by index.
    std::array<Dictionary::Key, kAtmosphereKeyCount> atmosphere{};
    Dictionary::Key play;  // "Play"
};

// Interned on the first call.
const CinematicKeys& GetCinematicKeys();

// The curve of one parameter: its key (Key::INVALID where the stream serves the parameter
// without the table: the colours at 0 and 16 and the events at 20 to 22) and its range.
struct AtmosphereParameterRange
{
    Dictionary::Key key;
    float minimum = 0.0f;
    float maximum = 0.0f;
};

// The rows by parameter index, keys taken from GetCinematicKeys.
const std::array<AtmosphereParameterRange, kAtmosphereParameterCount>& AtmosphereParameterTable();
}  // namespace NIS
