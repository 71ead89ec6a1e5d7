#pragma once

// What the scenario's scripts leave for the in-game interface of this machine: the names of the
// script functions the HUD asks to run on local input (building placement, submenu navigation,
// construction menu), the marker that restricts building placement, the HUD switches the
// scripts set, and the option overrides that replace four user settings for the match without
// touching the saved settings. The interface makes one at match set-up (Create) and publishes
// it for the "modui" library (GetShared); it goes with the interface (Release).
//
// The record holds names, not references into the scenario's Lua state: the HUD never calls
// into that state. A stored callback runs on every machine through the script callback order
// (luauicallbacks.h), inside the step that executes the order.
//
// Scripts write from the simulation's thread and the interface reads on the main thread:
// every access goes through the recursive mutex.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/platform/recursivemutex.h"
#include "engine/util/dictionary.h"

class UIScriptState
{
public:
    // The script callbacks the HUD triggers.
    enum Callback : int
    {
        CB_BuildingPlacement = 0,
        CB_SubmenuNavigation = 1,
        CB_ConstructionMenu = 2,
        CB_Count = 3,
    };
    // The HUD switches the scripts set; all on at the start.
    enum Flag : int
    {
        FL_ControlGroupBindings = 0,  // the control-group buttons are shown
        FL_Flag1 = 1,
        FL_Flag2 = 2,
        FL_Flag3 = 3,
        FL_Count = 4,
    };
    static constexpr int32_t kNoMarker = -1;

    UIScriptState() = default;
    UIScriptState(const UIScriptState&) = delete;
    UIScriptState& operator=(const UIScriptState&) = delete;

    // The running interface's record (null outside a match's interface). Any thread.
    static std::shared_ptr<UIScriptState> GetShared();
    // A fresh record, published; the previous one is let go.
    static std::shared_ptr<UIScriptState> Create();
    static void Release();

    // The callback's global function name; empty: none.
    void SetCallback(Callback which, std::string name);
    std::string GetCallback(Callback which) const;

    // The marker id buildings are restricted to; kNoMarker: none.
    void SetPlacementMarker(int32_t markerID);
    int32_t GetPlacementMarker() const;

    void SetFlag(Flag which, bool on);
    bool GetFlag(Flag which) const;

    void SetValue(int32_t value);
    int32_t GetValue() const;
    void SetID(int32_t id);
    int32_t GetID() const;

    // 0 off (the start), anything else on.
    void SetAlliedBandBoxSelection(int32_t on);
    int32_t GetAlliedBandBoxSelection() const;

    // Option overrides: one pair per key; setting a key again replaces its value (the pair
    // moves to the end).
    void SetOptionOverride(Dictionary::Key key, int32_t value);
    bool FindOptionOverride(Dictionary::Key key, int32_t& value) const;
    // False when the key had no override (nothing changes).
    bool ClearOptionOverride(Dictionary::Key key);
    std::vector<std::pair<Dictionary::Key, int32_t>> GetOptionOverrides() const;

private:
    mutable Plat::RecursiveMutex m_mutex;  // guards every member below
    std::array<std::string, CB_Count> m_callbacks;
    int32_t m_placementMarker = kNoMarker;
    std::array<uint8_t, FL_Count> m_flags = {1, 1, 1, 1};
    int32_t m_value = 0;
    int32_t m_id = -1;
    int32_t m_alliedBandBox = 0;
    std::vector<std::pair<Dictionary::Key, int32_t>> m_overrides;
};
