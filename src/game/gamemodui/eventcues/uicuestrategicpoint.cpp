/*
 * Sets up each cue entirely in its constructor: the UICueEntity base takes the point to follow,
 * then the type's record supplies the sound and the texts.
 */
#include "game/gamemodui/eventcues/uicuestrategicpoint.h"

UICueStrategicPointReverting::UICueStrategicPointReverting(uint32_t pointID,
                                                           const Math::Vector3f& position,
                                                           CueContext& context,
                                                           const ModWorld* world)
    : UICueEntity(kCueType, pointID, position, context, world)
{
    // A point that cannot be resolved yields an empty name; the record's sound is taken all the
    // same.
    TakeRecordTexts(GetRecord(), PointScreenName(world, pointID));
}

UICueStrategicPointSecured::UICueStrategicPointSecured(uint32_t pointID,
                                                       const Math::Vector3f& position,
                                                       CueContext& context, const ModWorld* world)
    : UICueEntity(kCueType, pointID, position, context, world)
{
    TakeRecordTexts(GetRecord(), PointScreenName(world, pointID));
}
