#pragma once

// The target and the 32-bit value a command carries, whatever its custom-data kind: the
// ability records of kinds 25 and 26 by their own layout, every other kind through the core's
// general readers. False (the output untouched) when the command carries none or its record
// is malformed.

#include <cstdint>
#include <optional>
#include <span>

#include "engine/corvane/command/customdatakind.h"
#include "engine/corvane/target/target.h"

class WorldCommand;

// Kind 26: the ability's target; other kinds: SimCommandData::GetTargetFromCustom.
bool GetCommandTargetData(const WorldCommand& command, Target& out);
// Kinds 25 and 26: the ability's blueprint id; other kinds:
// SimCommandData::GetUnsignedFromCustom.
bool GetCommandUnsignedData(const WorldCommand& command, uint32_t& out);

// What the payload of a move or attack-move order holds; a field its kind does not carry stays
// at its default.
struct MoveOrderPayload
{
    Target destination;
    Target facing;                          // the dual-target kinds and MoveTargetFacingData
    uint32_t flags = 0;                     // the flag kinds
    std::optional<float> approachDistance;  // MoveTargetDistanceData, MoveTargetFacingData
};
// Decodes the payload when its kind is one of `kinds` and one of the move-order kinds:
// SingleTargetData, DualTargetData, DualTargetBoolData, FlagTargetData, FlagTargetBoolData,
// FlagDualTargetData, MoveTargetDistanceData and MoveTargetFacingData. False (`out` untouched)
// for another kind or a record that does not read whole.
bool DecodeMoveOrderPayload(const WorldCommand& command, std::span<const CustomDataKind> kinds,
                            MoveOrderPayload& out);
