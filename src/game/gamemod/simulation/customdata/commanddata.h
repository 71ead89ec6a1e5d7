#pragma once

// The packers and unpackers of command custom data under the names the states, actions and
// command libraries call: each packs one record kind into a fresh command (see
// commandrecords.h and engine/corvane/command/customdatarecord.h), and each unpacker checks
// the kind, reads through the bounded stream and answers false with its output untouched.

#include <cmath>
#include <cstdint>

#include "engine/corvane/command/customdatarecord.h"
#include "engine/corvane/command/flagdata.h"
#include "engine/corvane/command/singletargetdata.h"
#include "engine/corvane/command/targetdatarecords.h"
#include "game/gamemod/simulation/customdata/commandrecords.h"

// Kind 1
inline bool SetCommandSingleTargetData(WorldCommand& command, const Target& target)
{
    return SingleTargetData(target).Write(command);
}
inline bool UnpackCommandSingleTarget(const WorldCommand& command, Target& target)
{
    SingleTargetData data;
    if (!SingleTargetData::Read(command, data))
    {
        return false;
    }
    target = data.GetTarget();
    return true;
}

// Kind 2
inline bool UnpackCommandSingleTargetBool(const WorldCommand& command, SingleTargetBoolData& out)
{
    return UnpackCustomData(command, out);
}

// Kind 3
inline bool PackCommandDualTarget(WorldCommand& command, const Target& target, const Target& facing)
{
    return PackCustomData(command, DualTargetData{target, facing});
}
inline bool UnpackCommandDualTargetData(const WorldCommand& command, DualTargetData& out)
{
    return UnpackCustomData(command, out);
}

// Kind 5
inline bool SetCommandFlagData(WorldCommand& command, uint32_t flags)
{
    return FlagData(flags).Write(command);
}
inline bool GetCommandFlagData(const WorldCommand& command, uint32_t& flags)
{
    FlagData data;
    if (!FlagData::Read(command, data))
    {
        return false;
    }
    flags = data.GetFlags();
    return true;
}

// Kind 6
inline bool PackCommandFlagTarget(WorldCommand& command, uint32_t flags, const Target& target)
{
    return PackCustomData(command, FlagTargetData{flags, target});
}
inline bool UnpackCommandFlagTargetData(const WorldCommand& command, FlagTargetData& out)
{
    return UnpackCustomData(command, out);
}

// Kind 22
inline bool PackHoldLoadData(WorldCommand& command, const GarrisonLoadData& data)
{
    return PackCustomData(command, data);
}
inline bool UnpackGarrisonLoadData(const WorldCommand& command, GarrisonLoadData& out)
{
    return UnpackCustomData(command, out);
}

// Kinds 23 and 45
inline bool UnpackSlotData(const WorldCommand& command, SlotData& out)
{
    return UnpackCustomData(command, out);
}

// Kind 37
inline bool SetCommandJumpData(WorldCommand& command, const JumpData& data)
{
    return PackCustomData(command, data);
}
inline bool GetCommandJumpData(const WorldCommand& command, JumpData& out)
{
    return UnpackCustomData(command, out);
}

// Kind 24
inline bool PackMoveTarget(WorldCommand& command, const MoveTarget& data)
{
    return PackCustomData(command, data);
}
inline bool UnpackMoveTarget(const WorldCommand& command, MoveTarget& out)
{
    return UnpackCustomData(command, out);
}

// Kind 35: CMD_Projectile, the launch of a projectile. Besides the bounded read, a record is
// refused (false, `out` untouched) when a number is not finite, the shooter or an entity or
// squad of either target is not in the world, or an index is below -1.
inline bool IsFiniteVector(const Math::Vector3f& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}
inline bool IsResolvedTarget(const Target& target)
{
    switch (target.GetKind())
    {
        case Target::TK_None:
            return true;
        case Target::TK_Position:
        case Target::TK_Direction:
            return IsFiniteVector(target.GetPosition());
        case Target::TK_Entity:
            return target.GetEntity() != nullptr;
        case Target::TK_Squad:
            return target.GetSquad() != nullptr;
        case Target::TK_Player:
            return target.GetPlayer() != nullptr;
        default:
            return false;  // an id the world does not know
    }
}
inline bool SetCommandProjectileData(WorldCommand& command, const ProjectileData& data)
{
    return PackCustomData(command, data);
}
inline bool GetCommandProjectileData(const WorldCommand& command, ProjectileData& out)
{
    ProjectileData read;
    if (!UnpackCustomData(command, read) || !read.shooter || read.weaponChoiceID < -1 ||
        read.hardpointIndex < -1 || !IsFiniteVector(read.launchPosition) ||
        !IsResolvedTarget(read.aimTarget) || !IsResolvedTarget(read.impactTarget))
    {
        return false;
    }
    out = read;
    return true;
}

// Kind 32: SCMD_Surprise, the point to react to and the only-when-idle flag. A point that is not
// finite is refused like a short record.
using SurpriseCommandData = PositionFlagData;
inline bool ReadSurpriseCommandData(const WorldCommand& command, SurpriseCommandData& out)
{
    SurpriseCommandData read;
    if (!UnpackCustomData(command, read) || !std::isfinite(read.position.x) ||
        !std::isfinite(read.position.y) || !std::isfinite(read.position.z))
    {
        return false;
    }
    out = read;
    return true;
}

// Kind 39: PCMD_Ping, a spot of the minimap pinged for a player of the sender's team: the
// position (three floats, 12 bytes), then the ping kind (32-bit), 16 bytes in all. The typed
// writer writes the fields; the raw one the same 16 bytes encoded by hand, little-endian, for a
// sender that holds no typed stream. False (the command unchanged) when refused.
enum class PingDataWriter
{
    Typed,
    Raw,
};
bool WritePingCommandData(const PingData& ping, WorldCommand& command,
                          PingDataWriter writer = PingDataWriter::Typed);
