#pragma once

// The target and the 32-bit value a command carries, whatever its custom-data kind: the
// ability records of kinds 25 and 26 by their own layout, every other kind through the core's
// general readers. False (the output untouched) when the command carries none or its record
// is malformed.

#include <cstdint>

class Target;
class WorldCommand;

// Kind 26: the ability's target; other kinds: SimCommandData::GetTargetFromCustom.
bool GetCommandTargetData(const WorldCommand& command, Target& out);
// Kinds 25 and 26: the ability's blueprint id; other kinds:
// SimCommandData::GetUnsignedFromCustom.
bool GetCommandUnsignedData(const WorldCommand& command, uint32_t& out);
