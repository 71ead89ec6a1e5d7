/*
 * Keeps a list of Lua functions with their schedules and calls the due ones in each RunRules pass.
 * The bound script functions append entries or flag them, while Init supplies the clock that
 * decides what is due and the caller that runs it. A script can change the list while RunRules is
 * walking it, so entries are flagged as removed first and erased once the walk is over. Init must
 * have run before a timed rule is added, since the clock is read there.
 */
#include "game/gamemod/mod/luarulesystem.h"

#include <cmath>
#include <utility>

#include "shared/velloc/binding/luabind.h"

LuaRuleSystem::~LuaRuleSystem()
{
    Shutdown();
}

void LuaRuleSystem::Init(Velloc& state, Clock clock, Caller caller)
{
    // A second Init drops the old rules and bindings before the pointer changes, so nothing made
    // for the earlier state stays behind.
    Shutdown();
    m_state = &state;
    m_clock = std::move(clock);
    m_caller = std::move(caller);
    m_bindings = {
        LuaBinding::Bind(state, "Rule_Add", this, &LuaRuleSystem::RuleAdd),
        LuaBinding::Bind(state, "Rule_AddInterval", this, &LuaRuleSystem::RuleAddInterval),
        LuaBinding::Bind(state, "Rule_AddOneShot", this, &LuaRuleSystem::RuleAddOneShot),
        LuaBinding::Bind(state, "Rule_Remove", this, &LuaRuleSystem::RuleRemove),
    };
}

void LuaRuleSystem::Shutdown()
{
    // References and bindings go while the state is still open.
    m_rules.clear();
    m_bindings.clear();
    m_state = nullptr;
    m_clock = nullptr;
    m_caller = nullptr;
}

bool LuaRuleSystem::RunRules()
{
    if (m_state == nullptr)
    {
        return true;
    }
    bool allRan = true;
    ++m_updateDepth;
    const uint32_t tick = m_clock();
    // Rules added meanwhile wait for the next step.
    const size_t count = m_rules.size();
    for (size_t i = 0; i < count; ++i)
    {
        // A rule removed by an earlier one in the same pass is skipped here. kEveryStep ignores
        // `next`; the timed kinds run once the tick has reached it.
        if (m_rules[i].removed ||
            (m_rules[i].info.kind != kEveryStep && tick < m_rules[i].info.next))
        {
            continue;
        }
        // Copies, because a script that adds a rule during the call may make the vector
        // reallocate, which would leave a reference into it dangling.
        const Velloc::RefFunction function = m_rules[i].function;
        const std::string name = m_rules[i].info.name;
        const bool ok = m_caller(function, name);
        // The call may have added rules (the vector may have moved).
        Rule& rule = m_rules[i];
        if (!ok)
        {
            allRan = false;
            rule.removed = true;
        }
        else if (rule.info.kind == kOneShot)
        {
            rule.removed = true;
        }
        else if (rule.info.kind == kInterval)
        {
            // Counted from the step it ran, not the step it was due, so missed runs are not made
            // up: with interval 25, due at 100 but run at 103, it is next due at 128.
            rule.info.next = tick + rule.info.interval;
        }
    }
    --m_updateDepth;
    std::erase_if(m_rules, [](const Rule& rule) { return rule.removed; });
    return allRan;
}

std::vector<LuaRuleSystem::RuleInfo> LuaRuleSystem::GetRules() const
{
    std::vector<RuleInfo> rules;
    for (const Rule& rule : m_rules)
    {
        if (!rule.removed)
        {
            rules.push_back(rule.info);
        }
    }
    return rules;
}

void LuaRuleSystem::AddRestoredRule(Velloc::RefFunction function, RuleInfo info)
{
    m_rules.push_back(Rule{std::move(function), false, std::move(info)});
}

std::string LuaRuleSystem::NameOf(const Velloc::RefFunction& function) const
{
    std::string name;
    if (m_state == nullptr || !m_state->GetRefFunctionName(function, name) || name.empty() ||
        name.size() > kMaxRuleName)
    {
        return kAnonymous;
    }
    return name;
}

void LuaRuleSystem::RuleAdd(Velloc::RefFunction function)
{
    RuleInfo info;
    info.name = NameOf(function);
    m_rules.push_back(Rule{std::move(function), false, std::move(info)});
}

void LuaRuleSystem::RuleAddInterval(Velloc::RefFunction function, float seconds)
{
    AddTimed(std::move(function), seconds, kInterval);
}

void LuaRuleSystem::RuleAddOneShot(Velloc::RefFunction function, float seconds)
{
    AddTimed(std::move(function), seconds, kOneShot);
}

void LuaRuleSystem::AddTimed(Velloc::RefFunction function, float seconds, RuleKind kind)
{
    // A day of play at most: the step count stays far from the tick counter's end.
    static constexpr float kMaxSeconds = 86400.0f;
    // Checked before the cast below, since converting a NaN or out-of-range float to an unsigned
    // integer is undefined.
    if (!std::isfinite(seconds) || seconds < 0.0f || seconds > kMaxSeconds)
    {
        ThrowLuaBindingException("A rule's time of %g seconds is not between 0 and %g",
                                 static_cast<double>(seconds), static_cast<double>(kMaxSeconds));
    }
    // Truncated: 2.57 s gives 25 steps, 0.05 s gives 0. A one-shot may keep 0 and is due in the
    // next pass; an interval is raised to 1.
    uint32_t steps = static_cast<uint32_t>(seconds * static_cast<float>(kTicksPerSecond));
    if (kind == kInterval && steps == 0)
    {
        steps = 1;
    }
    RuleInfo info;
    info.name = NameOf(function);
    info.kind = kind;
    info.interval = steps;
    info.next = m_clock() + steps;
    m_rules.push_back(Rule{std::move(function), false, std::move(info)});
}

void LuaRuleSystem::RuleRemove(const Velloc::RefFunction& function)
{
    for (Rule& rule : m_rules)
    {
        if (!rule.removed && SameFunction(m_state->GetState(), rule.function, function))
        {
            rule.removed = true;
        }
    }
    // During a pass the flag is enough; erasing would shift the entries under RunRules' index and
    // count.
    if (m_updateDepth == 0)
    {
        std::erase_if(m_rules, [](const Rule& rule) { return rule.removed; });
    }
}

bool LuaRuleSystem::SameFunction(lua_State* state, const Velloc::RefFunction& a,
                                 const Velloc::RefFunction& b)
{
    a.Push(state);
    b.Push(state);
    // Compares without metamethods; the pop then takes off both pushed values, so the stack ends
    // as it began.
    const bool same = lua_rawequal(state, -1, -2) != 0;
    lua_pop(state, 2);
    return same;
}
