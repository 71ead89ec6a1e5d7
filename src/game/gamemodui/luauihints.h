#pragma once

// The "modui" functions that put attention marks on the HUD and in the world: information
// points, hint points, the command buttons' blueprint hints, the threat arrow and the switches
// of the resource kickers.
//
//   InfoPoint_AddToSGroup(player, sgroup, range, visible, callback) -> id (from 0)
//   InfoPoint_AddToEGroup(player, egroup, range, visible, callback) -> id
//   InfoPoint_AddToMarker(player, marker, range, visible, callback) -> id
//   InfoPoint_SetVisibleInternal(id, visible), InfoPoint_RemoveInternal(id), InfoPoint_RemoveAll()
//   HintPoint_AddToSGroup(sgroup, show, callback, text, offset) -> id
//   HintPoint_AddToEGroup(egroup, show, callback, text, offset) -> id
//   HintPoint_AddToPosition(position, show, callback, text, offset, objective) -> id
//   HintPoint_AddToSquad(squad, show, callback, text, offset, objective) -> id (0: no squad)
//   HintPoint_AddToEntity(entity, show, callback, text, offset, objective) -> id (0: no entity)
//   HintPoint_SetVisibleInternal(id, visible), HintPoint_RemoveInternal(id), HintPoint_RemoveAll()
//   UI_DisplayHint(type, blueprint id, seconds), UI_RemoveHint(type, blueprint id)
//   UI_DisplayAnonymousHint(type, seconds)
//   UI_ShowThreatArrow(show, squad), UI_ShowThreatArrowIn(show, squad),
//   UI_ShowBlueThreatArrow(show, squad), UI_ShowEntityThreatArrow(entity, inward, blue),
//   UI_HideEntityThreatArrow()
//   UI_EnableResourceTypeKicker(type 0..3, enabled)
//
// Callbacks must be global functions: an anonymous one is refused with "Can't use an unnamed
// function as a callback." before anything is made. Scripts run inside the simulation step and
// the HUD never calls into their state: a hint point keeps its callback's name only, and a
// click on it (local input) hands the name and the hint point's id to the click hook, which
// sends them on as a player command so that every machine calls the function in the same
// step.
//
// Info and hint points are made at once (their registries take their own locks); the button
// hints and the threat arrow change the interface and go by tasks run at the end of the frame.
// A button hint's type names the kind of blueprint its id counts in: 0 abilities, 1 upgrades,
// 2 squads (the build menu's units).

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>

class LuaUI;
class Velloc;

void RegisterLuaUIHints(LuaUI& library, Velloc& state);

// The callback names of the scripts' hint points, by hint point id. Any thread.
class HintPointCallbacks
{
public:
    using ClickHook = std::function<void(const std::string& callback, int hintId)>;

    static HintPointCallbacks& Instance();

    void Set(uint32_t hintId, std::string callback);
    void Remove(uint32_t hintId);
    void Clear();
    // The empty name when the hint point has none.
    std::string Find(uint32_t hintId) const;

    // Where a click goes; an empty hook drops clicks.
    void SetClickHook(ClickHook hook);
    // A click of the local player on a hint point: its callback's name and the id go to the
    // hook. False (nothing sent) when the hint point is not among the manager's, has no
    // callback, or no hook is set.
    bool OnHintPointClicked(uint32_t hintId) const;

private:
    HintPointCallbacks() = default;

    mutable std::mutex m_mutex;
    std::map<uint32_t, std::string> m_names;
    ClickHook m_hook;
};

// Whether the kickers of each resource type (0 to 3) are shown; all are at first. Any thread.
class ResourceKickerSwitches
{
public:
    static constexpr int32_t kResourceTypes = 4;

    static ResourceKickerSwitches& Instance();

    // False for a type outside 0 to 3.
    bool IsEnabled(int32_t type) const;
    // Nothing for a type outside 0 to 3.
    void SetEnabled(int32_t type, bool enabled);
    // Every type shown again.
    void Reset();

private:
    ResourceKickerSwitches() = default;

    mutable std::mutex m_mutex;
    bool m_enabled[kResourceTypes] = {true, true, true, true};
};
