#pragma once

// The cues of the local player's upgrades and wargear: an upgrade started, cancelled or
// completed, a wargear item picked up. Each marks the build-and-tech and commander-wargear
// bindings for a rebuild (the wargear cue adds an entry to the cue list instead).

#include <cstdint>
#include <string>

#include "engine/localizer/locstring.h"
#include "game/gamemodui/eventcues/uieventcue.h"

// Cue type 21: follows the entity or squad that bought the upgrade (a player's upgrade stays
// at the origin) and puts an entry for it in the cue list. Activated, it only flashes the
// minimap at its owner's current place, without a sound.
class UICueUpgradeComplete : public UICueSquad
{
public:
    static constexpr int32_t kCueType = 21;
    // Owner ids: an entity's, a squad's, or neither (0, 0) for a player's upgrade.
    UICueUpgradeComplete(uint32_t entityID, uint32_t squadID, const Math::Vector3f& position,
                         CueContext& context, const ModWorld* world);
    void Activate() override;
    void Focus() override {}
};

class UICueUpgradeCancel : public UIEventCue
{
public:
    static constexpr int32_t kCueType = 22;
    UICueUpgradeCancel(CueContext& context, const ModWorld* world);
};

class UICueUpgradeStarted : public UIEventCue
{
public:
    static constexpr int32_t kCueType = 23;
    UICueUpgradeStarted(CueContext& context, const ModWorld* world);
};

// Cue type 39: an entry at the pick-up made from the record with the item's name in its alert
// text and the item's icon.
class UICueWargearAcquired : public UIEventCue
{
public:
    static constexpr int32_t kCueType = 39;
    UICueWargearAcquired(const LocString& wargearName, const std::string& wargearIcon,
                         const Math::Vector3f& position, CueContext& context,
                         const ModWorld* world);
};
