#pragma once

// The timed rules of a Lua state: functions the scripts add to run every step, every so many
// seconds or once after a delay. The scenario's state and each computer player's state have
// one. Rules run in the order added, from the step after the one that added them; a rule that
// fails is removed.
//   Rule_Add(f)                      f() every step
//   Rule_AddInterval(f, seconds)     f() every `seconds` (at least one step), first after
//                                    `seconds`
//   Rule_AddOneShot(f, seconds)      f() once, `seconds` from now
//   Rule_Remove(f)                   removes every rule of f
// Seconds become steps as seconds x 10, truncated; negative, not finite or more than a day is
// a script error. Simulation thread.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/velloc/luabinding.h"
#include "engine/velloc/velloc.h"

class LuaRuleSystem
{
public:
    static constexpr size_t kMaxRuleName = 255;
    static constexpr const char* kAnonymous = "[anonymous function]";
    static constexpr int32_t kTicksPerSecond = 10;

    enum RuleKind : uint8_t
    {
        kEveryStep = 0,
        kInterval = 1,
        kOneShot = 2,
    };
    struct RuleInfo
    {
        std::string name;
        RuleKind kind = kEveryStep;
        uint32_t interval = 0;  // steps
        uint32_t next = 0;      // the first step (world tick) at which it runs next
    };
    // The current step (world tick).
    using Clock = std::function<uint32_t()>;
    // Runs one rule (the function with its name); false when it failed.
    using Caller =
        std::function<bool(const Velloc::RefFunction& function, const std::string& name)>;

    LuaRuleSystem() = default;
    ~LuaRuleSystem();
    LuaRuleSystem(const LuaRuleSystem&) = delete;
    LuaRuleSystem& operator=(const LuaRuleSystem&) = delete;

    // Binds the four rule functions into the state.
    void Init(Velloc& state, Clock clock, Caller caller);
    // Drops every rule and the bindings; a second call does nothing.
    void Shutdown();
    bool IsInitialised() const { return m_state != nullptr; }

    // Every rule due now, in the order added. False when one failed (it is removed; the others
    // still run).
    bool RunRules();

    size_t GetRuleCount() const { return m_rules.size(); }
    // The rules that have not been removed, in order.
    std::vector<RuleInfo> GetRules() const;
    // A rule found again after a saved game was loaded, with its saved schedule.
    void AddRestoredRule(Velloc::RefFunction function, RuleInfo info);
    // The global name of the function, or kAnonymous.
    std::string NameOf(const Velloc::RefFunction& function) const;
    // Whether two references of the state name the same Lua function (two nil references do).
    static bool SameFunction(lua_State* state, const Velloc::RefFunction& a,
                             const Velloc::RefFunction& b);

private:
    struct Rule
    {
        Velloc::RefFunction function;
        bool removed = false;
        RuleInfo info;
    };

    // Lua functions
    void RuleAdd(Velloc::RefFunction function);
    void RuleAddInterval(Velloc::RefFunction function, float seconds);
    void RuleAddOneShot(Velloc::RefFunction function, float seconds);
    void RuleRemove(const Velloc::RefFunction& function);

    void AddTimed(Velloc::RefFunction function, float seconds, RuleKind kind);

    Velloc* m_state = nullptr;
    Clock m_clock;
    Caller m_caller;
    std::vector<LuaBinding::Obj> m_bindings;
    std::vector<Rule> m_rules;
    int m_updateDepth = 0;
};
