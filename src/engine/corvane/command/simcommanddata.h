#pragma once

// The core's general readers of a command's custom data: the target or the 32-bit value that a
// record of one of the core's kinds carries, whatever its kind. Each checks the kind and reads
// the whole record through the bounded stream; false (the output untouched) for a kind that
// carries none, no custom data or a malformed record.

#include <cstdint>

class Target;
class WorldCommand;

namespace SimCommandData
{
// Kinds 1 to 4: the (first) target; kinds 6 to 8: the target after the flags.
bool GetTargetFromCustom(const WorldCommand& command, Target& out);
// Kind 5: the flags; kinds 6 to 8: their leading flags.
bool GetUnsignedFromCustom(const WorldCommand& command, uint32_t& out);
}  // namespace SimCommandData
