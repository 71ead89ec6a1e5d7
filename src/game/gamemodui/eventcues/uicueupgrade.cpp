/*
 * Turns upgrade and wargear news into HUD changes, nearly all of it during construction, so they
 * happen even when the manager then drops the cue as a repeat. Only the completed upgrade has its
 * own activation step; no cue here sets a sound name.
 */
#include "game/gamemodui/eventcues/uicueupgrade.h"

#include "game/gamemodui/eventcues/cuecontext.h"

UICueUpgradeComplete::UICueUpgradeComplete(uint32_t entityID, uint32_t squadID,
                                           const Math::Vector3f& position, CueContext& context,
                                           const ModWorld* world)
    : UICueSquad(kCueType, squadID, entityID, position, context, world)
{
    // The squad wins as the entry's target: squad 7 with entity 3 gives 7, squad 0 with entity 3
    // gives 3, and a player's upgrade gives 0.
    AddEntry(GetRecord(), position, squadID != 0 ? squadID : entityID, false);
    MarkBuildAndWargearDirty();
}

void UICueUpgradeComplete::Activate()
{
    const ModTuning::UIInfo::EventCueInfo& record = GetRecord();
    if (!record.pingMinimap || !GetContext().hooks.addBlip)
    {
        return;
    }
    // Where the owner is now, through the UI mirror (the place it was made at when the owner
    // is gone).
    UpdatePosition();
    GetContext().hooks.addBlip(record.pingType, GetPosition());
}

UICueUpgradeCancel::UICueUpgradeCancel(CueContext& context, const ModWorld* world)
    : UIEventCue(kCueType, {}, context, world)
{
    MarkBuildAndWargearDirty();
}

UICueUpgradeStarted::UICueUpgradeStarted(CueContext& context, const ModWorld* world)
    : UIEventCue(kCueType, {}, context, world)
{
    MarkBuildAndWargearDirty();
}

UICueWargearAcquired::UICueWargearAcquired(const LocString& wargearName,
                                           const std::string& wargearIcon,
                                           const Math::Vector3f& position, CueContext& context,
                                           const ModWorld* world)
    : UIEventCue(kCueType, position, context, world)
{
    // Works on a copy because the record is shared by every cue of the type.
    ModTuning::UIInfo::EventCueInfo record = FormatRecord(GetRecord(), wargearName, true);
    record.icon = wargearIcon;
    AddEntry(record, position, 0, false);
}
