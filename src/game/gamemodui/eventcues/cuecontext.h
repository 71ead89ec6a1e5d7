#pragma once

// What every cue of one event-cue manager shares: the UI mirror, the cue tuning, the one cue
// sound that may be playing, and the hooks through which a cue reaches the rest of the HUD
// (the camera, the minimap blips, the event-cue display and the refresh flags of the
// build-and-tech and commander-wargear bindings). A missing hook leaves its effect out.

#include <cstdint>
#include <functional>

#include "engine/math/vector.h"
#include "engine/murmel/pooledcontainer.h"
#include "game/gamemod/simulation/propertybags/uiinfo.h"

class UIWorld;

struct CueHooks
{
    // Moves the camera to a world position at once (a cue's Focus).
    std::function<void(const Math::Vector3f& position)> moveCamera;
    // Places a minimap and world blip of a ping type (0 to 45) at a position.
    std::function<void(int32_t pingType, const Math::Vector3f& position)> addBlip;
    // Marks the build-and-tech binding (with `hqList` also its headquarters list) and the
    // commander-wargear binding for a rebuild on their next update.
    std::function<void()> refreshBuildTech;
    std::function<void()> refreshHQList;
    std::function<void()> refreshCommanderWargear;
    // The local player's units are under attack: the commander-wargear binding shows it.
    std::function<void()> commanderAttacked;
    // The event-cue display: a cue entry made from the record, at a position with the squad
    // or entity it is about (tied to it or not), or without one.
    std::function<void(const ModTuning::UIInfo::EventCueInfo& record,
                       const Math::Vector3f& position, uint32_t targetId, bool tieToTarget)>
        addPositionalCue;
    std::function<void(const ModTuning::UIInfo::EventCueInfo& record)> addCue;
};

struct CueContext
{
    UIWorld* world = nullptr;  // the UI mirror; may be null
    // The cue records; null: the game's UI tuning (GetUITuningBag).
    const ModTuning::UIInfo* tuning = nullptr;
    CueHooks hooks;
    // The sound of the last cue that played one, emptied once it has finished; a cue plays its
    // sound only while the slot is empty.
    murmel::PooledHandle sound;
};
