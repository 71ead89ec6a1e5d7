#pragma once

// One mission objective: what the scripts set (texts, icon, type, state, visibility), the
// places and units it points at, and the script functions the HUD calls back. Owned by the
// ObjectiveManager, which guards every access with its mutex.

#include <array>
#include <cstdint>
#include <vector>

#include "engine/corvane/target/target.h"
#include "engine/localizer/locstring.h"
#include "engine/velloc/velloc.h"

// The part of an objective that is copied out to its readers.
struct ObjectiveData
{
    static constexpr size_t kIconSize = 80;  // at most 79 characters and a terminator

    enum Type : int32_t
    {
        OT_Primary = 0,
        OT_Secondary = 1,
    };
    enum State : int32_t
    {
        OS_Off = 0,
        OS_Incomplete = 1,
        OS_Complete = 2,
        OS_Failed = 3,
    };

    std::array<char, kIconSize> icon{};
    LocString title;
    LocString description;
    LocString completionText;
    bool visible = false;
    int32_t id = 0;
    int32_t type = OT_Primary;
    int32_t state = OS_Incomplete;
    bool showCompletedAnim = true;
    // What the objective's counter-display function last returned inside the step (empty
    // without one); derived each step, so it is not saved.
    LocString counterText;
};

class Objective
{
public:
    // The callback slots.
    enum Function : int32_t
    {
        FN_OnShow = 0,
        FN_OnSelect = 1,
        FN_OnActivate = 2,
        FN_OnCounterDisplay = 3,
    };
    static constexpr size_t kFunctionCount = 5;  // slot 4 has no name

    // A new objective: invisible, incomplete, no texts.
    Objective(int32_t id, int32_t type);
    // An objective for loading: type 2 and state 4 until the load overwrites them.
    static Objective ForLoading();
    virtual ~Objective() = default;
    Objective(Objective&&) = default;
    Objective& operator=(Objective&&) = default;

    ObjectiveData data;
    // Read by the HUD's sit-rep cue; no objective operation sets it.
    bool sitRepFlag = false;
    std::vector<Target> targets;
    std::array<Velloc::RefFunction, kFunctionCount> functions;

    // The icon name, at most 79 characters of `name`.
    void SetIcon(std::string_view name);
    std::string_view GetIcon() const;
    // Appends the target unless an equal one is there; false when it was.
    bool AddTarget(const Target& target);
    // Erases the first equal target; false when there is none.
    bool RemoveTarget(const Target& target);
    // Neither the empty target nor a bare direction: what an objective can point at.
    static bool IsPlace(const Target& target);
};
