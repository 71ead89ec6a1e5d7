#pragma once

// The match's mission objectives, made and changed by the scenario's scripts and read by the
// HUD. Ids come from a counter that starts at 1 and only grows (it is saved), so no id is
// reused within a match. Every operation looks its objective up by id and answers false,
// changing nothing, for an unknown id.
//
// Threads: the scripts change objectives inside the simulation step while the HUD reads them
// from its own paths, so every operation except Save and Load holds the recursive mutex. The
// events an operation sends (77 created, 79 changed) are built under the mutex and sent after
// it is released, so a listener never waits on it or holds it while other code runs.
//
// Saved games name callbacks by the functions' global names. A load accepts only names the
// scenario's scripts registered as objective callbacks in this match (RegisterCallbackName,
// which SetObjectiveFunction does for every function it is given); any other name loads as
// no callback, traced.

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/math/vector.h"
#include "engine/platform/recursivemutex.h"
#include "game/gamemod/mod/objective.h"
#include "game/gamemod/simulation/events/gameeventsys.h"

namespace fs
{
class Chunky;
}

// GE_ObjectiveCreated (77): the new objective's id.
struct ObjectiveCreatedEvent : GameEventSys::Event
{
    explicit ObjectiveCreatedEvent(int32_t objective)
        : Event(GameEventSys::GE_ObjectiveCreated, nullptr), id(objective)
    {
    }
    int32_t id;
};

// GE_ObjectiveChanged (79). `kind`: 0 shown, 1 completed, 2 failed, 3 anything else (or an
// objective that is hidden).
struct ObjectiveChangedEvent : GameEventSys::Event
{
    ObjectiveChangedEvent() : Event(GameEventSys::GE_ObjectiveChanged, nullptr) {}
    int32_t kind = 3;
    int32_t id = 0;
    int32_t type = 0;
    int32_t state = 0;
    bool flag = false;
};

class ObjectiveManager
{
public:
    static constexpr uint32_t kManagerVersion = 2000;
    static constexpr uint32_t kManagerDataVersion = 2001;
    static constexpr uint32_t kObjectiveVersion = 2000;
    static constexpr uint32_t kObjectiveDataVersion = 2002;
    static constexpr size_t kMaxFunctionName = 255;

    ObjectiveManager() = default;
    ObjectiveManager(const ObjectiveManager&) = delete;
    ObjectiveManager& operator=(const ObjectiveManager&) = delete;

    // The scripting state whose functions the callbacks are (null: none); Save names them
    // through it and Load resolves them in it. Another state drops every function reference
    // and registered name.
    void SetScriptState(Velloc* state);

    // Making and changing
    // A new objective of the type, appended; event 77; its id.
    int32_t Create(int32_t type);
    bool SetTitle(int32_t id, const LocString& text);
    bool SetDescription(int32_t id, const LocString& text);
    bool SetCompletionText(int32_t id, const LocString& text);
    // At most 79 characters; a null name leaves the icon and still succeeds.
    bool SetIcon(int32_t id, const char* name);
    // A new state is stored and announced (event 79 with the previous state, flag = visible).
    bool SetState(int32_t id, int32_t state);
    // A new value is stored and announced (event 79 with the state, flag = hidden now).
    bool SetVisible(int32_t id, bool visible);
    bool SetShowCompletedAnim(int32_t id, bool show);
    // Slot 0 to 4 (false for another); the function's global name becomes a registered
    // callback name.
    bool SetObjectiveFunction(int32_t id, int32_t index, const Velloc::RefFunction& function);
    // Asks every objective's counter-display function for its text, by `call` (the function,
    // the objective's id, the text out; false: no text), and stores the answers (empty for
    // none). Runs in the simulation step, after the scenario's rules, so that readers outside
    // it take the stored text and never call into the scripts. The mutex is not held while
    // `call` runs.
    using CounterCall =
        std::function<bool(const Velloc::RefFunction& function, int32_t id, LocString& out)>;
    void RefreshCounterTexts(const CounterCall& call);
    bool AddTarget(int32_t id, const Target& target);
    bool RemoveTarget(int32_t id, const Target& target);
    // Deletes every objective; the id counter is kept.
    void Clear();

    // Reading
    bool Exists(int32_t id) const;
    bool GetTitle(int32_t id, LocString& out) const;
    bool GetState(int32_t id, int32_t& out) const;
    bool GetVisible(int32_t id, bool& out) const;
    bool GetSitRepFlag(int32_t id, bool& out) const;
    bool GetData(int32_t id, ObjectiveData& out) const;
    bool GetCounterDisplayFunction(int32_t id, Velloc::RefFunction& out) const;
    // The positions of the targets that are places, in target order.
    bool GetTargetPositions(int32_t id, std::vector<Math::Vector3f>& out) const;
    // Copies of the visible objectives that are incomplete or complete, in creation order.
    void CollectVisible(std::vector<ObjectiveData>& out) const;
    size_t GetCount() const;
    // How many objectives are in that state.
    size_t CountInState(int32_t state) const;
    int32_t PeekNextID() const;

    // Callback names a load accepts.
    void RegisterCallbackName(const std::string& name);
    bool IsRegisteredCallbackName(const std::string& name) const;

    // Persistence: the folder "OMAN" (docs/formats/gameworld.md). Load reads everything
    // first and replaces the objectives and the counter only when the whole folder was
    // read; damaged data throws fs::Chunky::Exception (or the stream's exception) and
    // leaves the manager as it was. Both run while the simulation is stopped.
    void Save(fs::Chunky& chunky) const;
    void Load(fs::Chunky& chunky);

private:
    Objective* Find(int32_t id);
    const Objective* Find(int32_t id) const;
    // Under the mutex, fn(objective) for the objective `id` names; false when it names none.
    template <class Fn>
    bool WithObjective(int32_t id, const Fn& fn);
    template <class Fn>
    bool WithObjective(int32_t id, const Fn& fn) const;
    // The change event for `id` as its current data makes it (under the mutex).
    ObjectiveChangedEvent MakeObjectiveChangedEvent(int32_t id, int32_t state, bool flag) const;
    static void Send(const GameEventSys::Event& event);
    void SaveObjective(fs::Chunky& chunky, const Objective& objective) const;
    Objective LoadObjective(fs::Chunky& chunky) const;

    int32_t m_nextId = 1;
    std::vector<std::unique_ptr<Objective>> m_objectives;  // creation order
    Velloc* m_script = nullptr;
    std::set<std::string> m_callbackNames;
    // Guards everything above.
    mutable Plat::RecursiveMutex m_mutex;
};
