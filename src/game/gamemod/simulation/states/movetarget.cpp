/*
 * Converts a move order between its record and the custom data of a world command. Write and Read
 * handle the fields in one fixed order with no names in the stream, so a field added, removed or
 * moved in one must change in the other, and in the comparison as well. Read also accepts a plain
 * single target and fills the rest with defaults.
 */
#include "game/gamemod/simulation/states/movetarget.h"

#include <cmath>

#include "engine/corvane/command/singletargetdata.h"
#include "engine/corvane/command/worldcommandreadstream.h"
#include "engine/corvane/command/worldcommandwritestream.h"
#include "engine/corvane/worldcommand.h"
#include "engine/debug/trace.h"

MoveTarget MoveTarget::Init(const Target& target)
{
    MoveTarget record;
    record.target = target;
    return record;
}

bool MoveTarget::Write(WorldCommand& command) const
{
    WorldCommandWriteStream stream(kDataType);
    base::ByteWriter& writer = stream.GetWriter();
    target.PackTarget(writer);
    writer.WriteF32(approach);
    writer.WriteI32(moveType);
    writer.WriteI32(posture);
    writer.WriteI32(pace);
    writer.WriteF32(speedMultiplier);
    writer.WriteI32(highwaySize);
    writer.WriteF32(suggestionDuration);
    writer.WriteF32(finalDirection.x);
    writer.WriteF32(finalDirection.y);
    writer.WriteBool(keepMoving);
    writer.WriteBool(avoid);
    writer.WriteBool(limitedTurn);
    // Whether the data fit is known only here, so this result is the one to check.
    return stream.ApplyTo(command);
}

bool MoveTarget::Read(const WorldCommand& command, MoveTarget& out)
{
    // Tested before the stream is opened, because that stream expects kind 24.
    if (command.GetCustomDataType() == SingleTargetData::kDataType)
    {
        SingleTargetData single;
        if (!SingleTargetData::Read(command, single))
        {
            return false;
        }
        // Everything but the target keeps its default, for example approach 0, pace 6 and speed
        // multiplier 1.
        out = Init(single.GetTarget());
        return true;
    }
    WorldCommandReadStream stream(command, kDataType);
    base::ByteReader& reader = stream.GetReader();
    // Filled locally and copied out at the very end, so a failure halfway leaves the caller's
    // record as it was.
    MoveTarget record;
    stream.ReadTarget(record.target);
    reader.ReadF32(record.approach);
    reader.ReadI32(record.moveType);
    reader.ReadI32(record.posture);
    reader.ReadI32(record.pace);
    reader.ReadF32(record.speedMultiplier);
    reader.ReadI32(record.highwaySize);
    reader.ReadF32(record.suggestionDuration);
    reader.ReadF32(record.finalDirection.x);
    reader.ReadF32(record.finalDirection.y);
    reader.ReadBool(record.keepMoving);
    reader.ReadBool(record.avoid);
    reader.ReadBool(record.limitedTurn);
    // The single reads above are not checked; Finish gives the verdict for all of them, so no
    // field may be used before it.
    if (!stream.Finish("move target"))
    {
        return false;
    }
    // A new float field belongs in this list too. A NaN would also make a record unequal to
    // itself, so a repeated move would not be recognised.
    const float floats[] = {record.approach, record.speedMultiplier, record.suggestionDuration,
                            record.finalDirection.x, record.finalDirection.y};
    for (float value : floats)
    {
        if (!std::isfinite(value))
        {
            dbTracef("SIM -- Refused the move target of command %u: a value is not finite",
                     command.GetCommandID());
            return false;
        }
    }
    out = record;
    return true;
}

bool operator==(const MoveTarget& a, const MoveTarget& b)
{
    // Floats are compared exactly, without tolerance: approach 2.0 and 2.001 make two different
    // orders.
    return a.target == b.target && a.approach == b.approach && a.moveType == b.moveType &&
           a.posture == b.posture && a.pace == b.pace && a.speedMultiplier == b.speedMultiplier &&
           a.highwaySize == b.highwaySize && a.suggestionDuration == b.suggestionDuration &&
           a.finalDirection.x == b.finalDirection.x && a.finalDirection.y == b.finalDirection.y &&
           a.keepMoving == b.keepMoving && a.avoid == b.avoid && a.limitedTurn == b.limitedTurn;
}
