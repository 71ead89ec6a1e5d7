/*
 * Builds the production and field cues, whose work is done entirely in their constructors. The
 * base class first receives the cue type, target and position; the body then uses the cue's record
 * either to add a list entry or to take over texts. Cues that alter what can be built also mark
 * the UI bindings dirty, which is independent of whether they add an entry.
 */
#include "game/gamemodui/eventcues/uicueconstruction.h"

#include "game/gamemodui/eventcues/cuecontext.h"

UICueConstructionCompleted::UICueConstructionCompleted(uint32_t structureID,
                                                       const Math::Vector3f& position,
                                                       CueContext& context, const ModWorld* world)
    : UICueEntity(kCueType, structureID, position, context, world)
{
    AddEntry(GetRecord(), position, structureID, false);
    MarkBuildAndWargearDirty();
}

UICueConstructionCancel::UICueConstructionCancel(uint32_t structureID,
                                                 const Math::Vector3f& position,
                                                 CueContext& context, const ModWorld* world)
    : UICueEntity(kCueType, structureID, position, context, world)
{
    // No entry is added and no texts are taken, so refreshing the bindings is all this body does.
    MarkBuildAndWargearDirty();
}

UICueSquadCompleted::UICueSquadCompleted(uint32_t squadID, uint32_t buildingID,
                                         const Math::Vector3f& position, CueContext& context,
                                         const ModWorld* world)
    : UICueSquad(kCueType, squadID, buildingID, position, context, world)
{
    AddEntry(GetRecord(), position, squadID, false);
    MarkBuildAndWargearDirty();
}

UICueSquadReinforced::UICueSquadReinforced(uint32_t squadID, const Math::Vector3f& position,
                                           CueContext& context, const ModWorld* world)
    : UIEventCue(kCueType, position, context, world)
{
    // The base here is the plain positional cue, so the squad id reaches only the entry and the
    // cue itself is not given a squad to follow.
    AddEntry(GetRecord(), position, squadID, false);
    MarkBuildAndWargearDirty();
}

UICuePlayerAttacked::UICuePlayerAttacked(int32_t cueType, uint32_t entityID, uint32_t squadID,
                                         const Math::Vector3f& position, bool ownedLocally,
                                         CueContext& context, const ModWorld* world)
    : UICueEntity(cueType, entityID, position, context, world)
{
    // A squad id of 0 means the entity has no squad: squad 0 with entity 712 ties the entry to
    // 712, while squad 31 ties it to 31. The last argument is true only in this cue, marking the
    // entry as urgent.
    AddEntry(GetRecord(), position, squadID != 0 ? squadID : entityID, true);
    // The hook is optional and is skipped when unset; attacks on units the local player does not
    // own never reach it.
    if (ownedLocally && context.hooks.commanderAttacked)
    {
        context.hooks.commanderAttacked();
    }
}

UICueSquadPinned::UICueSquadPinned(uint32_t squadID, const Math::Vector3f& position,
                                   CueContext& context, const ModWorld* world)
    : UICueSquad(kCueType, squadID, 0, position, context, world)
{
    // The 0 is the building id: unlike a newly built squad, this one has no building to fall back
    // on.
    TakeRecordTexts(GetRecord());
}

UICueCasualtySquadSpawned::UICueCasualtySquadSpawned(uint32_t squadID, const LocString& squadName,
                                                     const Math::Vector3f& position,
                                                     CueContext& context, const ModWorld* world)
    : UICueSquad(kCueType, squadID, 0, position, context, world)
{
    TakeRecordTexts(GetRecord(), squadName);
}

UICueMineDetected::UICueMineDetected(uint32_t mineID, const Math::Vector3f& position,
                                     CueContext& context, const ModWorld* world)
    : UICueEntity(kCueType, mineID, position, context, world)
{
    TakeRecordTexts(GetRecord());
}
