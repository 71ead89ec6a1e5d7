/*
 * Turns a command's packed custom data into typed values, choosing the reader by the command's
 * custom-data kind. The two general queries unpack the ability kinds here and pass other kinds on
 * to SimCommandData. Move orders take their own path: the caller lists the kinds it accepts, a
 * switch picks the record type, and a template copies the fields that record has. Records decoded
 * here go into a local first, so the caller's output is written only after a successful unpack.
 */
#include "game/gamemod/simulation/customdata/commandtargetdata.h"

#include <algorithm>

#include "engine/corvane/command/simcommanddata.h"
#include "game/gamemod/simulation/customdata/commanddata.h"

bool GetCommandTargetData(const WorldCommand& command, Target& out)
{
    // AbilityIdData takes this branch too, since only AbilityCommandData is read here for a
    // target.
    if (command.GetCustomDataKind() != CustomDataKind::AbilityCommandData)
    {
        return SimCommandData::GetTargetFromCustom(command, out);
    }
    AbilityCommandData data;
    if (!UnpackCustomData(command, data))
    {
        return false;
    }
    out = data.target;
    return true;
}

bool GetCommandUnsignedData(const WorldCommand& command, uint32_t& out)
{
    const CustomDataKind kind = command.GetCustomDataKind();
    if (kind == CustomDataKind::AbilityIdData)
    {
        AbilityIdData data;
        if (!UnpackCustomData(command, data))
        {
            return false;
        }
        out = data.abilityID;
        return true;
    }
    if (kind == CustomDataKind::AbilityCommandData)
    {
        AbilityCommandData data;
        if (!UnpackCustomData(command, data))
        {
            return false;
        }
        out = data.abilityID;
        return true;
    }
    return SimCommandData::GetUnsignedFromCustom(command, out);
}

namespace
{
// Reads a move order's record of kind Record into `read`: its target and whichever of the
// facing, the flags and the approach distance it carries.
template <typename Record>
bool ReadMoveOrderRecord(const WorldCommand& command, MoveOrderPayload& read)
{
    Record data;
    if (!UnpackCustomData(command, data))
    {
        return false;
    }
    read.destination = data.target;
    // Tested at compile time for each Record: without such a member the branch is dropped and the
    // default stays. Renaming a record's member therefore still compiles but stops it from being
    // copied.
    if constexpr (requires { data.facing; })
    {
        read.facing = data.facing;
    }
    if constexpr (requires { data.flags; })
    {
        read.flags = data.flags;
    }
    if constexpr (requires { data.approachDistance; })
    {
        read.approachDistance = data.approachDistance;
    }
    return true;
}
}  // namespace

bool DecodeMoveOrderPayload(const WorldCommand& command, std::span<const CustomDataKind> kinds,
                            MoveOrderPayload& out)
{
    const CustomDataKind kind = command.GetCustomDataKind();
    // The caller's list is checked before anything is unpacked, so an empty list refuses every
    // command.
    if (std::ranges::find(kinds, kind) == kinds.end())
    {
        return false;
    }
    // Starting from a fresh payload keeps values of an earlier decode in `out` from surviving in
    // fields this kind lacks.
    MoveOrderPayload read;
    bool ok = false;
    switch (kind)
    {
        case CustomDataKind::SingleTargetData:
            ok = UnpackCommandSingleTarget(command, read.destination);
            break;
        case CustomDataKind::DualTargetData:
            ok = ReadMoveOrderRecord<DualTargetData>(command, read);
            break;
        case CustomDataKind::DualTargetBoolData:
            ok = ReadMoveOrderRecord<DualTargetBoolData>(command, read);
            break;
        case CustomDataKind::FlagTargetData:
            ok = ReadMoveOrderRecord<FlagTargetData>(command, read);
            break;
        case CustomDataKind::FlagTargetBoolData:
            ok = ReadMoveOrderRecord<FlagTargetBoolData>(command, read);
            break;
        case CustomDataKind::FlagDualTargetData:
            ok = ReadMoveOrderRecord<FlagDualTargetData>(command, read);
            break;
        case CustomDataKind::MoveTargetDistanceData:
            ok = ReadMoveOrderRecord<MoveTargetDistanceData>(command, read);
            break;
        case CustomDataKind::MoveTargetFacingData:
            ok = ReadMoveOrderRecord<MoveTargetFacingData>(command, read);
            break;
        // A kind the caller listed but that has no case here leaves `ok` false.
        default:
            break;
    }
    if (!ok)
    {
        return false;
    }
    out = read;
    return true;
}
