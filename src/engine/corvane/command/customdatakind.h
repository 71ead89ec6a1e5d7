#pragma once

// The custom-data kinds: the byte a world command carries to name the record its custom data
// hold. The byte is written into the command stream, replays and saves, so a value never
// changes. The enumerators are named after their records; a record carried as several kinds
// names the others after what they add. Kinds 9 to 11, 13, 14, 33, 34 and 44 are not made by
// this program. Kind 0 also means none: a command reads it as NoCustomData (worldcommand.h).

#include <cstdint>

enum class CustomDataKind : uint8_t
{
    SingleTargetData = 1,
    SingleTargetBoolData = 2,
    DualTargetData = 3,
    DualTargetBoolData = 4,
    FlagData = 5,
    FlagTargetData = 6,
    FlagTargetBoolData = 7,
    FlagDualTargetData = 8,
    SquadCustomData = 12,
    StructurePlacementData = 15,
    FencePlacementData = 16,  // StructurePlacementData
    FieldPlacementData = 17,  // StructurePlacementData
    MoveTargetDistanceData = 18,
    MoveTargetFacingData = 19,
    LoadData = 20,
    UnloadData = 21,
    GarrisonLoadData = 22,
    SlotData = 23,
    MoveTarget = 24,
    AbilityIdData = 25,
    AbilityCommandData = 26,
    AbilityCommandDirectionData = 27,  // AbilityCommandData with its direction
    AbilityTargetListData = 28,
    AbilityTargetListDirectionsData = 29,  // AbilityTargetListData with its directions
    PatrolPathData = 30,
    SimPathData = 31,
    PositionFlagData = 32,
    ProjectileData = 35,
    KnockbackData = 36,
    JumpData = 37,
    PlanData = 38,
    PingData = 39,
    WaitObjectData = 40,
    PlayerValueData = 41,
    DirectControlAimData = 42,
    BoolData = 43,
    WorshipSlotData = 45,  // SlotData
    RetreatTargetData = 46,
    MECommandData = 47,       // a mission-editor command list (the game mod's)
    ScriptCallbackData = 48,  // a named script callback and its arguments (the game mod's)
    NoCustomData = 0xFF,
};

// The byte written for `kind`.
constexpr uint8_t CustomDataKindByte(CustomDataKind kind)
{
    return static_cast<uint8_t>(kind);
}
