#pragma once

// The cues of the local player's production: a structure finished or its construction given
// up, a squad built, a squad reinforced, and the cues about its units in the field (attacked,
// pinned, a casualty squad, a mine found). The ones that change what can be built mark the
// build-and-tech and commander-wargear bindings for a rebuild.

#include <cstdint>

#include "engine/localizer/locstring.h"
#include "game/gamemodui/eventcues/uieventcue.h"

// Cue type 1: an entry at the structure in the cue list; marks the bindings.
class UICueConstructionCompleted : public UICueEntity
{
public:
    static constexpr int32_t kCueType = 1;
    UICueConstructionCompleted(uint32_t structureID, const Math::Vector3f& position,
                               CueContext& context, const ModWorld* world);
};

// Cue type 2: marks the bindings.
class UICueConstructionCancel : public UICueEntity
{
public:
    static constexpr int32_t kCueType = 2;
    UICueConstructionCancel(uint32_t structureID, const Math::Vector3f& position,
                            CueContext& context, const ModWorld* world);
};

// Cue type 3: follows the new squad (the building that made it while the squad has no
// members); an entry at the squad; marks the bindings.
class UICueSquadCompleted : public UICueSquad
{
public:
    static constexpr int32_t kCueType = 3;
    UICueSquadCompleted(uint32_t squadID, uint32_t buildingID, const Math::Vector3f& position,
                        CueContext& context, const ModWorld* world);
};

// Cue type 38: an entry at the squad; marks the bindings.
class UICueSquadReinforced : public UIEventCue
{
public:
    static constexpr int32_t kCueType = 38;
    UICueSquadReinforced(uint32_t squadID, const Math::Vector3f& position, CueContext& context,
                         const ModWorld* world);
};

// Cue types 15 (infantry), 16 (vehicles) and 17 (structures and squadless entities): an urgent
// entry tied to the attacked squad, else to the entity; when the local player owns it, the
// commander-wargear binding shows the attack.
class UICuePlayerAttacked : public UICueEntity
{
public:
    static constexpr int32_t kInfantryCueType = 15;
    static constexpr int32_t kVehicleCueType = 16;
    static constexpr int32_t kStructureCueType = 17;
    UICuePlayerAttacked(int32_t cueType, uint32_t entityID, uint32_t squadID,
                        const Math::Vector3f& position, bool ownedLocally, CueContext& context,
                        const ModWorld* world);
};

// Cue type 33: follows the pinned squad; the record's texts and sound.
class UICueSquadPinned : public UICueSquad
{
public:
    static constexpr int32_t kCueType = 33;
    UICueSquadPinned(uint32_t squadID, const Math::Vector3f& position, CueContext& context,
                     const ModWorld* world);
};

// Cue type 34: follows the casualty squad; the record's texts with the squad's UI name, and
// its sound.
class UICueCasualtySquadSpawned : public UICueSquad
{
public:
    static constexpr int32_t kCueType = 34;
    UICueCasualtySquadSpawned(uint32_t squadID, const LocString& squadName,
                              const Math::Vector3f& position, CueContext& context,
                              const ModWorld* world);
};

// Cue type 31: follows the detected mine; the record's texts and sound.
class UICueMineDetected : public UICueEntity
{
public:
    static constexpr int32_t kCueType = 31;
    UICueMineDetected(uint32_t mineID, const Math::Vector3f& position, CueContext& context,
                      const ModWorld* world);
};
