#pragma once

// The scripted rules for game events: a Lua state's functions registered for a game event type
// and called, in the order added, with the event's objects each time the simulation sends such
// an event. The game world keeps two: one for the scenario's state (no lock; calls run within
// the scenario's instruction budget and are logged in its scripting log) and one for the
// global state (under its recursive mutex).
//
// Lua functions bound into the state: Rule_AddEvent(f, type), Rule_RemoveEvent(f),
// Rule_RemoveAllEvents(), Rule_EventRemoveMe(), Rule_EventExists(f), Rule_RefreshEvents();
// and the thirteen GE_ constants of the event types it delivers. Removal marks rules killed;
// PurgeKilledRules (once per step) destroys them. A delivery walks the list as it is at each
// step: a rule added during it for the same event is called in it, after the rules already
// there; past kMaxRulesAddedPerDelivery such rules the walk stops (logged), so that rules that
// keep adding rules for their own event cannot hold a step for ever. A rule that fails is
// logged and stays registered (each call runs within the instruction budget).
//
// Saved games: one "GERS" folder ("INFO" with the count, one "RULE" folder with a "data"
// chunk per named rule; docs/formats/gameworld.md). After a load the functions are found again
// by name with a raw read of the state's globals; a name that finds no function restores no
// rule. Nothing read from a save is ever run as code. Simulation thread.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/velloc/luabinding.h"
#include "engine/velloc/velloc.h"
#include "game/gamemod/simulation/events/gameeventsys.h"

class Vesk;
namespace fs
{
class Chunky;
}
namespace Plat
{
class RecursiveMutex;
}

class LuaGameEventRuleSystem : public GameEventSys::Listener
{
public:
    static constexpr int32_t kHandlerCount = 123;
    static constexpr size_t kMaxNameLength = 63;
    static constexpr uint32_t kVersion = 1;
    static constexpr const char* kAnonymous = "[anonymous function]";
    // Rules added during one delivery that it still reaches.
    static constexpr size_t kMaxRulesAddedPerDelivery = 256;

    struct RuleInfo
    {
        std::string name;
        int32_t eventType = 0;
        bool killed = false;
        int32_t totalCalls = 0;
        int32_t callsAtLastDump = 0;
        bool hasFunction = false;
    };

    using TraceSink = std::function<void(const char* line)>;

    LuaGameEventRuleSystem();
    ~LuaGameEventRuleSystem() override;
    LuaGameEventRuleSystem(const LuaGameEventRuleSystem&) = delete;
    LuaGameEventRuleSystem& operator=(const LuaGameEventRuleSystem&) = delete;

    // Listens to GameEventSys (when there is one), binds the functions and constants into the
    // state. `lock` may be null; `vesk` (the scenario's scripting system, may be null) gives
    // the instruction budget and the log.
    void Init(Plat::RecursiveMutex* lock, Velloc* state, Vesk* vesk = nullptr);
    void Shutdown();
    bool IsInitialised() const { return m_initialised; }

    void OnGameEvent(const GameEventSys::Event& event) override;
    bool PurgeKilledRules();

    void SaveRules(fs::Chunky& chunky) const;
    // Damaged data throws fs::Chunky::Exception (nothing is added then).
    void LoadRules(fs::Chunky& chunky);
    void RestoreRulesAfterLoad();

    void SetTraceSink(TraceSink sink) { m_trace = std::move(sink); }
    std::vector<RuleInfo> GetRules() const;

private:
    struct EventRule
    {
        Velloc::RefFunction function;
        RuleInfo info;
    };
    using Handler = bool (*)(LuaGameEventRuleSystem& system, EventRule& rule,
                             const GameEventSys::Event& event);

    // Lua functions
    void RuleAddEvent(Velloc::RefFunction function, int eventType);
    void RuleRemoveEvent(const Velloc::RefFunction& function);
    void RuleRemoveAllEvents();
    void RuleEventRemoveMe();
    bool RuleEventExists(const Velloc::RefFunction& function);
    void RuleRefreshEvents();

    // Handlers: push the event's objects after the rule's function and call it.
    static bool CallWithArguments(LuaGameEventRuleSystem& system, EventRule& rule,
                                  const std::function<int(lua_State*)>& push);
    // For an event of that class (else false): CallWithArguments with push(state, event).
    template <class EventClass, class PushArgs>
    static bool CallForEvent(LuaGameEventRuleSystem& system, EventRule& rule,
                             const GameEventSys::Event& event, const PushArgs& push);
    static bool HandleNoArguments(LuaGameEventRuleSystem& s, EventRule& r,
                                  const GameEventSys::Event& e);
    static bool HandlePlayer(LuaGameEventRuleSystem& s, EventRule& r, const GameEventSys::Event& e);
    static bool HandleEntityKilled(LuaGameEventRuleSystem& s, EventRule& r,
                                   const GameEventSys::Event& e);
    static bool HandleTwoEntities(LuaGameEventRuleSystem& s, EventRule& r,
                                  const GameEventSys::Event& e);
    static bool HandlePlayerEntity(LuaGameEventRuleSystem& s, EventRule& r,
                                   const GameEventSys::Event& e);
    static bool HandlePlayerSquad(LuaGameEventRuleSystem& s, EventRule& r,
                                  const GameEventSys::Event& e);
    static bool HandleStrategicPoint(LuaGameEventRuleSystem& s, EventRule& r,
                                     const GameEventSys::Event& e);
    static bool HandleAbility(LuaGameEventRuleSystem& s, EventRule& r,
                              const GameEventSys::Event& e);
    static bool HandleSquad(LuaGameEventRuleSystem& s, EventRule& r, const GameEventSys::Event& e);
    static bool HandleSquadKilled(LuaGameEventRuleSystem& s, EventRule& r,
                                  const GameEventSys::Event& e);
    static bool HandleWargearDropped(LuaGameEventRuleSystem& s, EventRule& r,
                                     const GameEventSys::Event& e);
    static bool HandleWargearAcquired(LuaGameEventRuleSystem& s, EventRule& r,
                                      const GameEventSys::Event& e);

    bool SameFunction(const Velloc::RefFunction& a, const Velloc::RefFunction& b) const;
    void RefreshRules(bool afterLoad);
    void DumpRules();
    void Trace(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void Log(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // The calling Lua thread is the state's main thread (not a coroutine).
    static bool IsMainThread();
    std::unique_lock<Plat::RecursiveMutex> Lock() const;

    Velloc* m_state = nullptr;
    Vesk* m_vesk = nullptr;
    Plat::RecursiveMutex* m_lock = nullptr;
    bool m_initialised = false;
    std::vector<LuaBinding::Obj> m_bindings;
    std::vector<std::unique_ptr<EventRule>> m_rules;
    EventRule* m_current = nullptr;
    int m_deliveryDepth = 0;
    TraceSink m_trace;
    Handler m_handlers[kHandlerCount] = {};
};
