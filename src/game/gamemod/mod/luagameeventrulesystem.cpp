/*
 * Registers Lua functions for game events and calls them when the simulation sends such an event.
 * Init fills a handler table indexed by event code and binds the script functions. OnGameEvent
 * then walks m_rules, and the handler for the code turns the event's IDs into world objects and
 * passes them on through CallWithArguments. Removal by a script only sets a flag, so the list
 * keeps its shape until a later purge. Loading takes two steps: LoadRules appends rules without
 * functions, then RestoreRulesAfterLoad finds the functions by name, for which Init must already
 * have set the state.
 */
#include "game/gamemod/mod/luagameeventrulesystem.h"

#include <cstdarg>
#include <cstdio>

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/player.h"
#include "engine/corvane/propertysystem/blueprintgrouptype.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/corvane/propertysystem/propertybaggroupmanager.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/vesk/corvaneparmtraits.h"
#include "engine/corvane/world.h"
#include "engine/debug/trace.h"
#include "engine/filesystem/bytestreamadapter.h"
#include "engine/filesystem/chunky.h"
#include "engine/platform/recursivemutex.h"
#include "engine/velloc/luastackguard.h"
#include "engine/velloc/luax.h"
#include "game/gamemod/mod/luarulesystem.h"
#include "game/gamemod/mod/vesk.h"
#include "game/gamemod/simulation/events/modgameevents.h"
#include "shared/velloc/binding/luabind.h"

namespace
{
// Size of the formatting buffers in Trace and Log; vsnprintf cuts a longer line to 1023 characters
// plus the closing zero.
constexpr size_t kTraceBytes = 1024;
// Length limit handed to ReadString for a rule's name on load. Names made by RuleAddEvent hold at
// most 63 characters, so they fit well within it.
constexpr size_t kMaxSavedName = 255;

struct EventConstant
{
    const char* name;
    int32_t type;
};
// The same event types as the handler table filled in Init. A new event needs an entry in both:
// without a handler its rules are never called, and without a constant scripts have no name for
// it.
constexpr EventConstant kConstants[] = {
    {"GE_ConstructionComplete", GameEventSys::GE_ConstructionComplete},
    {"GE_EntityKilled", GameEventSys::GE_EntityKilled},
    {"GE_EntitySyncKillBegin", GameEventSys::GE_EntitySyncKillBegin},
    {"GE_EntityUnconscious", GameEventSys::GE_EntityUnconscious},
    {"GE_BuildSquadComplete", GameEventSys::GE_BuildSquadComplete},
    {"GE_StrategicPointChanged", GameEventSys::GE_StrategicPointChanged},
    {"GE_AbilityExecuted", GameEventSys::GE_AbilityExecuted},
    {"GE_SquadCreated", GameEventSys::GE_SquadCreated},
    {"GE_SquadKilled", GameEventSys::GE_SquadKilled},
    {"GE_PlayerKilled", GameEventSys::GE_PlayerKilled},
    {"GE_GameOver", GameEventSys::GE_GameOver},
    {"GE_WargearDropped", GameEventSys::GE_WargearDropped},
    {"GE_WargearAcquired", GameEventSys::GE_WargearAcquired},
};

// An ID of 0 means "no entity" and is not looked up. Handlers rely on this when an event carries
// no second object and they pass 0 on.
Entity* EntityOf(uint32_t id)
{
    return g_World != nullptr && id != 0 ? g_World->GetEntityFromID(id) : nullptr;
}

Squad* SquadOf(uint32_t id)
{
    return g_World != nullptr && id != 0 ? g_World->GetSquadFromID(id) : nullptr;
}

// The event carries a const pointer, so the player is fetched again by ID to get the world's own
// mutable object. The pointer is dereferenced for that ID and must still be valid when the rule
// runs.
Player* PlayerOf(const Player* player)
{
    return g_World != nullptr && player != nullptr ? g_World->GetPlayerFromID(player->GetID())
                                                   : nullptr;
}

// Accepts a null entity, so the result of EntityOf can be passed in unchecked; a kill without a
// known killer then has no owning player either.
Player* OwnerOf(const Entity* entity)
{
    return g_World != nullptr && entity != nullptr ? g_World->GetPlayerFromID(entity->GetOwnerID())
                                                   : nullptr;
}

// T is deduced from the pointer's static type, which selects the ParmTraits. A null pointer keeps
// that type, so it goes through the same traits as a real object.
template <class T>
void Push(lua_State* state, T* value)
{
    LuaBinding::ParmTraits<T*>::Push(value, state);
}

// The wargear blueprint of the id, as the scripts' blueprint value; nil for an id no wargear
// blueprint has.
void PushWargearBlueprint(lua_State* state, uint32_t id)
{
    const PropertyBagGroupManager* blueprints = PropertyBagGroupManager::Instance();
    const PropertyBagGroup* wargear =
        blueprints != nullptr ? blueprints->GetGroup(BGT_Wargear, id) : nullptr;
    LuaBinding::ParmTraits<const PropertyBagGroup*>::Push(wargear, state);
}
}  // namespace

LuaGameEventRuleSystem::LuaGameEventRuleSystem() = default;

// Shutdown takes the lock given to Init, so the mutex must outlive this object unless Shutdown has
// already run. After an earlier Shutdown this call does nothing.
LuaGameEventRuleSystem::~LuaGameEventRuleSystem()
{
    Shutdown();
}

// Without a mutex the result is an empty unique_lock that owns nothing, so callers write the same
// line for the scenario's state and for the global one.
std::unique_lock<Plat::RecursiveMutex> LuaGameEventRuleSystem::Lock() const
{
    return m_lock != nullptr ? std::unique_lock<Plat::RecursiveMutex>(*m_lock)
                             : std::unique_lock<Plat::RecursiveMutex>();
}

// A second call, or one with a null state, changes nothing. After Shutdown the system can be
// initialised again.
void LuaGameEventRuleSystem::Init(Plat::RecursiveMutex* lock, Velloc* state, Vesk* vesk)
{
    if (m_initialised || state == nullptr)
    {
        return;
    }
    m_state = state;
    m_vesk = vesk;
    // Must be set before the first Lock() below, otherwise the bindings would be made without the
    // mutex.
    m_lock = lock;
    // Without an event system the functions are still bound and rules can be added, but nothing is
    // delivered unless OnGameEvent is called directly.
    if (GameEventSys* events = GameEventSys::Instance())
    {
        events->AddListener(this);
    }
    m_initialised = true;
    for (Handler& handler : m_handlers)
    {
        handler = nullptr;
    }
    // The handler fixes which arguments a script function receives and in what order, so changing
    // an entry changes the script interface. For example, GE_ConstructionComplete gives (player,
    // entity) and GE_EntityKilled gives (victim, killer, killer's owner). The event types index
    // the array and must stay below kHandlerCount.
    m_handlers[GameEventSys::GE_ConstructionComplete] = &HandlePlayerEntity;
    m_handlers[GameEventSys::GE_EntityKilled] = &HandleEntityKilled;
    m_handlers[GameEventSys::GE_EntitySyncKillBegin] = &HandleTwoEntities;
    m_handlers[GameEventSys::GE_EntityUnconscious] = &HandleTwoEntities;
    m_handlers[GameEventSys::GE_BuildSquadComplete] = &HandlePlayerSquad;
    m_handlers[GameEventSys::GE_StrategicPointChanged] = &HandleStrategicPoint;
    m_handlers[GameEventSys::GE_AbilityExecuted] = &HandleAbility;
    m_handlers[GameEventSys::GE_SquadCreated] = &HandleSquad;
    m_handlers[GameEventSys::GE_SquadKilled] = &HandleSquadKilled;
    m_handlers[GameEventSys::GE_PlayerKilled] = &HandlePlayer;
    m_handlers[GameEventSys::GE_GameOver] = &HandleNoArguments;
    m_handlers[GameEventSys::GE_WargearDropped] = &HandleWargearDropped;
    m_handlers[GameEventSys::GE_WargearAcquired] = &HandleWargearAcquired;
    {
        const auto guard = Lock();
        Velloc& v = *m_state;
        m_bindings.push_back(
            LuaBinding::Bind(v, "Rule_AddEvent", this, &LuaGameEventRuleSystem::RuleAddEvent));
        m_bindings.push_back(LuaBinding::Bind(v, "Rule_RemoveEvent", this,
                                              &LuaGameEventRuleSystem::RuleRemoveEvent));
        m_bindings.push_back(LuaBinding::Bind(v, "Rule_RemoveAllEvents", this,
                                              &LuaGameEventRuleSystem::RuleRemoveAllEvents));
        m_bindings.push_back(LuaBinding::Bind(v, "Rule_EventRemoveMe", this,
                                              &LuaGameEventRuleSystem::RuleEventRemoveMe));
        m_bindings.push_back(LuaBinding::Bind(v, "Rule_EventExists", this,
                                              &LuaGameEventRuleSystem::RuleEventExists));
        m_bindings.push_back(LuaBinding::Bind(v, "Rule_RefreshEvents", this,
                                              &LuaGameEventRuleSystem::RuleRefreshEvents));
        // SetNumber writes into the table opened here, so the constants become globals of the
        // state. The matching PopTable has to follow the loop.
        v.PushTableGlobals();
        for (const EventConstant& constant : kConstants)
        {
            v.SetNumber(constant.name, constant.type);
        }
        v.PopTable();
    }
    DumpRules();
    Trace("Game event rule system initialized");
}

void LuaGameEventRuleSystem::Shutdown()
{
    if (!m_initialised)
    {
        return;
    }
    // Unhooked first, so that no event is delivered to rules that are about to be cleared.
    if (GameEventSys* events = GameEventSys::Instance())
    {
        events->RemoveListener(this);
    }
    // Dumped before the list is cleared, so the last dump still shows each rule's final call
    // count.
    DumpRules();
    Trace("Shutting down game event rule system");
    {
        const auto guard = Lock();
        m_rules.clear();
        m_bindings.clear();
    }
    // The rule it could point to was destroyed with the list.
    m_current = nullptr;
    m_initialised = false;
}

// A call made outside any Lua binding has no context and counts as "not the main thread", so the
// functions that check this also throw when C++ calls them directly.
bool LuaGameEventRuleSystem::IsMainThread()
{
    lua_State* context = LuaBinding::GetContext();
    return context != nullptr && Velloc::GetLC(context) != nullptr;
}

// Lua functions

void LuaGameEventRuleSystem::RuleAddEvent(Velloc::RefFunction function, int eventType)
{
    if (!IsMainThread())
    {
        ThrowLuaBindingException("Can't add rules from Coroutine's.");
    }
    // Taken again on the same thread when a running rule adds another one, since OnGameEvent
    // already holds it; this is why the mutex has to be recursive.
    const auto guard = Lock();
    auto rule = std::make_unique<EventRule>();
    rule->info.eventType = eventType;
    std::string name;
    // The name is more than a label: it is the key by which RefreshRules finds the function again.
    // A function without a name gets kAnonymous, is left out of saved games and is dropped by a
    // refresh.
    if (m_state->GetRefFunctionName(function, name) && !name.empty())
    {
        rule->info.name = name.substr(0, kMaxNameLength);
    }
    else
    {
        rule->info.name = kAnonymous;
    }
    // A duplicate is the same function for the same event type, so one function may serve several
    // types. Killed rules are skipped: a script can remove f and add it again at once, and the old
    // entry waits for the purge beside the new one. On the throw, the new rule and the lock are
    // released by their owners.
    for (const auto& existing : m_rules)
    {
        if (!existing->info.killed && existing->info.eventType == eventType &&
            SameFunction(existing->function, function))
        {
            ThrowLuaBindingException("Duplicate rule %s added for type %d. This is not allowed.",
                                     rule->info.name.c_str(), eventType);
        }
    }
    // Moved only after the loop above, which still compares against the parameter.
    rule->function = std::move(function);
    rule->info.hasFunction = true;
    Trace("*Event Rule added: %s (game event type: %d)\n", rule->info.name.c_str(), eventType);
    m_rules.push_back(std::move(rule));
    DumpRules();
}

// Takes no event type: a function registered for three types loses all three rules. An unknown
// function is ignored without an error.
void LuaGameEventRuleSystem::RuleRemoveEvent(const Velloc::RefFunction& function)
{
    if (!IsMainThread())
    {
        ThrowLuaBindingException("Can't remove rules from Coroutine's.");
    }
    for (const auto& rule : m_rules)
    {
        if (SameFunction(rule->function, function))
        {
            rule->info.killed = true;
        }
    }
}

// Called from inside a rule, it lets that rule finish, while the rest of the delivery skips the
// rules marked here.
void LuaGameEventRuleSystem::RuleRemoveAllEvents()
{
    if (!IsMainThread())
    {
        ThrowLuaBindingException("Can't remove rules from Coroutine's.");
    }
    for (const auto& rule : m_rules)
    {
        rule->info.killed = true;
    }
}

void LuaGameEventRuleSystem::RuleEventRemoveMe()
{
    if (!IsMainThread())
    {
        ThrowLuaBindingException("Can't remove current rule from Coroutine's.");
    }
    // m_current is set only while a handler runs, so outside a delivery the call does nothing. In
    // nested deliveries it is the innermost rule that gets removed.
    if (m_current != nullptr)
    {
        m_current->info.killed = true;
    }
}

// Ignores the event type and does not count killed rules, so it answers false right after
// Rule_RemoveEvent even though the entry is still in the list. Unlike the functions that change
// rules, it may be called from a coroutine.
bool LuaGameEventRuleSystem::RuleEventExists(const Velloc::RefFunction& function)
{
    for (const auto& rule : m_rules)
    {
        if (!rule->info.killed && SameFunction(rule->function, function))
        {
            return true;
        }
    }
    return false;
}

// A script may call this from inside a rule, in the middle of a delivery; RefreshRules then marks
// rules instead of erasing them.
void LuaGameEventRuleSystem::RuleRefreshEvents()
{
    RefreshRules(false);
}

bool LuaGameEventRuleSystem::SameFunction(const Velloc::RefFunction& a,
                                          const Velloc::RefFunction& b) const
{
    // Nil equals nothing, not even nil. Loaded rules whose function has not been restored yet
    // therefore match no lookup and block no registration.
    if (a.IsNil() || b.IsNil())
    {
        return false;
    }
    return LuaRuleSystem::SameFunction(m_state->GetState(), a, b);
}

// Delivery

void LuaGameEventRuleSystem::OnGameEvent(const GameEventSys::Event& event)
{
    // The range check must come before the array access. Codes without a handler leave here,
    // before the lock is taken.
    if (!m_initialised || event.code < 0 || event.code >= kHandlerCount ||
        m_handlers[event.code] == nullptr)
    {
        return;
    }
    const auto guard = Lock();
    lua_State* state = m_state->GetState();
    const LuaStackGuard stack(state);
    // Rules run with a table on top of the stack (the globals unless the caller left one
    // there); a rule after which none is there has damaged the state and ends the delivery.
    if (lua_gettop(state) == 0 || !lua_istable(state, -1))
    {
        lua_pushvalue(state, LUA_GLOBALSINDEX);
    }
    // The list as it is at each step: a rule added by a running rule is reached in this
    // delivery too, up to kMaxRulesAddedPerDelivery of them, so that rules that keep adding
    // rules cannot hold the step for ever; the rest wait for the next event.
    const size_t present = m_rules.size();
    size_t added = 0;  // rules added during this delivery that it called
    // A rule can cause another event that is delivered before it returns. Keeping the outer rule
    // here lets Rule_EventRemoveMe act on the right one once the inner delivery is over.
    EventRule* const outer = m_current;
    // While this is above zero RefreshRules must not erase entries, because the walk below goes by
    // index.
    ++m_deliveryDepth;
    // Walks by index and reads the size anew each time, since a rule may append to m_rules and
    // make the vector reallocate, which would invalidate iterators.
    for (size_t i = 0; i < m_rules.size(); ++i)
    {
        // This reference survives such a reallocation because the vector holds unique_ptrs; the
        // rule itself does not move.
        EventRule& rule = *m_rules[i];
        if (rule.info.eventType != event.code || rule.info.killed)
        {
            continue;
        }
        // Only matching rules beyond the starting size are counted. With 10 rules at the start,
        // those from index 10 on count: the first 256 see added at 0 to 255 and run, the 257th
        // sees 256 and stops the walk.
        if (i >= present && added++ == kMaxRulesAddedPerDelivery)
        {
            Log("More than %zu rules were added while event %d was delivered: the rest wait for "
                "the next event",
                kMaxRulesAddedPerDelivery, event.code);
            break;
        }
        m_current = &rule;
        // The handler returns false when the event has an unexpected class, when an object it
        // requires is missing or when the call fails. In each case the walk goes on with the next
        // rule.
        const bool ok = m_handlers[event.code](*this, rule, event);
        if (!ok)
        {
            Log("Could not execute rule: '%s'", rule.info.name.c_str());
        }
        // Counts attempts, including those that failed, so the number in the dump can be higher
        // than the number of completed calls.
        ++rule.info.totalCalls;
        m_current = outer;
        if (!lua_istable(state, -1))
        {
            Log("Invalid state after executing rule: '%s;", rule.info.name.c_str());
            break;
        }
    }
    m_current = outer;
    --m_deliveryDepth;
}

bool LuaGameEventRuleSystem::CallWithArguments(LuaGameEventRuleSystem& system, EventRule& rule,
                                               const std::function<int(lua_State*)>& push)
{
    // True for a rule that was loaded but not yet restored, and for one that a refresh during a
    // delivery has reset.
    if (rule.function.IsNil())
    {
        return false;
    }
    lua_State* state = system.m_state->GetState();
    const LuaStackGuard stack(state);
    // Lua expects the function below its arguments, so it is pushed before push() runs.
    rule.function.Push(state);
    if (lua_type(state, -1) != LUA_TFUNCTION)
    {
        return false;
    }
    // push() must return exactly the number of values it left on the stack; the call takes that
    // many as arguments and expects the function right below them.
    const int arguments = push(state);
    bool ok = false;
    if (system.m_vesk != nullptr)
    {
        // The scenario: within the instruction budget; a rule that fails is logged with its
        // traceback and stays registered, and the match goes on.
        ok = system.m_vesk->CallProtected(arguments, "event rule", rule.info.name.c_str());
    }
    else
    {
        // Without a scripting system, as for the global state, the call asks for no results, so
        // whatever the rule returns is dropped.
        ok = luax_callalert(state, arguments, 0);
    }
    return ok;
}

template <class EventClass, class PushArgs>
bool LuaGameEventRuleSystem::CallForEvent(LuaGameEventRuleSystem& system, EventRule& rule,
                                          const GameEventSys::Event& event, const PushArgs& push)
{
    // The pointer form of dynamic_cast yields null for another class instead of throwing, so a
    // mismatched event becomes a failed call and the rule's function is not run.
    const auto* typed = dynamic_cast<const EventClass*>(&event);
    return typed != nullptr &&
           CallWithArguments(system, rule, [&](lua_State* state) { return push(state, *typed); });
}

bool LuaGameEventRuleSystem::HandleNoArguments(LuaGameEventRuleSystem& s, EventRule& r,
                                               const GameEventSys::Event&)
{
    return CallWithArguments(s, r, [](lua_State*) { return 0; });
}

bool LuaGameEventRuleSystem::HandlePlayer(LuaGameEventRuleSystem& s, EventRule& r,
                                          const GameEventSys::Event& e)
{
    return CallWithArguments(s, r,
                             [&](lua_State* state)
                             {
                                 Push(state, PlayerOf(e.player));
                                 return 1;
                             });
}

bool LuaGameEventRuleSystem::HandleEntityKilled(LuaGameEventRuleSystem& s, EventRule& r,
                                                const GameEventSys::Event& e)
{
    // The event may come as either class. An EntityGameEvent names only the victim, so the
    // killer's ID stays 0 and both killer arguments are null; an ObjectsGameEvent gives the victim
    // as firstID and the killer as secondID.
    const auto* event = dynamic_cast<const EntityGameEvent*>(&e);
    const auto* objects = dynamic_cast<const ObjectsGameEvent*>(&e);
    if (event == nullptr && objects == nullptr)
    {
        return false;
    }
    const uint32_t killed = event != nullptr ? event->entityID : objects->firstID;
    const uint32_t killer = objects != nullptr ? objects->secondID : 0;
    return CallWithArguments(s, r,
                             [&](lua_State* state)
                             {
                                 Push(state, EntityOf(killed));
                                 Entity* killerEntity = EntityOf(killer);
                                 Push(state, killerEntity);
                                 Push(state, OwnerOf(killerEntity));
                                 // Null objects are counted too, so an argument keeps its position
                                 // whatever could be found. The lambda may capture by reference
                                 // because it runs before CallWithArguments returns.
                                 return 3;
                             });
}

bool LuaGameEventRuleSystem::HandleTwoEntities(LuaGameEventRuleSystem& s, EventRule& r,
                                               const GameEventSys::Event& e)
{
    // Same choice of event class as in HandleEntityKilled, but without the killer's owner as a
    // third argument.
    const auto* event = dynamic_cast<const EntityGameEvent*>(&e);
    const auto* objects = dynamic_cast<const ObjectsGameEvent*>(&e);
    if (event == nullptr && objects == nullptr)
    {
        return false;
    }
    const uint32_t first = event != nullptr ? event->entityID : objects->firstID;
    const uint32_t second = objects != nullptr ? objects->secondID : 0;
    return CallWithArguments(s, r,
                             [&](lua_State* state)
                             {
                                 Push(state, EntityOf(first));
                                 Push(state, EntityOf(second));
                                 return 2;
                             });
}

bool LuaGameEventRuleSystem::HandlePlayerEntity(LuaGameEventRuleSystem& s, EventRule& r,
                                                const GameEventSys::Event& e)
{
    uint32_t building = 0;
    // The building's ID comes from structureID or firstID depending on the class; the player comes
    // from the base event in both cases.
    if (const auto* event = dynamic_cast<const ConstructionGameEvent*>(&e))
    {
        building = event->structureID;
    }
    else if (const auto* objects = dynamic_cast<const ObjectsGameEvent*>(&e))
    {
        building = objects->firstID;
    }
    else
    {
        return false;
    }
    return CallWithArguments(s, r,
                             [&](lua_State* state)
                             {
                                 Push(state, PlayerOf(e.player));
                                 Push(state, EntityOf(building));
                                 return 2;
                             });
}

bool LuaGameEventRuleSystem::HandlePlayerSquad(LuaGameEventRuleSystem& s, EventRule& r,
                                               const GameEventSys::Event& e)
{
    return CallForEvent<ObjectsGameEvent>(s, r, e,
                                          [&](lua_State* state, const ObjectsGameEvent& event)
                                          {
                                              Push(state, PlayerOf(e.player));
                                              // The squad is the event's second object; firstID is
                                              // not passed to the script.
                                              Push(state, SquadOf(event.secondID));
                                              return 2;
                                          });
}

bool LuaGameEventRuleSystem::HandleStrategicPoint(LuaGameEventRuleSystem& s, EventRule& r,
                                                  const GameEventSys::Event& e)
{
    // Both objects are looked up before the call, because here a missing one means the rule is not
    // called at all, unlike in the other handlers, which pass null. An event of neither class
    // leaves both null and ends the same way.
    Squad* squad = nullptr;
    Entity* point = nullptr;
    if (const auto* event = dynamic_cast<const StrategicPointGameEvent*>(&e))
    {
        squad = SquadOf(event->squadID);
        point = EntityOf(event->pointID);
    }
    else if (const auto* objects = dynamic_cast<const ObjectsGameEvent*>(&e))
    {
        squad = SquadOf(objects->firstID);
        point = EntityOf(objects->secondID);
    }
    if (squad == nullptr || point == nullptr)
    {
        return false;
    }
    return CallWithArguments(s, r,
                             [&](lua_State* state)
                             {
                                 Push(state, squad);
                                 Push(state, point);
                                 return 2;
                             });
}

bool LuaGameEventRuleSystem::HandleAbility(LuaGameEventRuleSystem& s, EventRule& r,
                                           const GameEventSys::Event& e)
{
    const auto* event = dynamic_cast<const AbilityExecutedEvent*>(&e);
    if (event == nullptr)
    {
        return false;
    }
    static constexpr int32_t kPosition = 2;
    static constexpr int32_t kEntity = 3;
    static constexpr int32_t kSquad = 4;
    const int32_t kind = event->targetKind;
    // Unknown target kinds are turned away before anything is pushed, which lets the last branch
    // of the lambda take "none of the others" to mean a player target.
    if (kind != kPosition && kind != kEntity && kind != kSquad &&
        kind != AbilityExecutedEvent::kPlayerTarget)
    {
        return false;
    }
    return CallWithArguments(
        s, r,
        [&](lua_State* state)
        {
            lua_pushnumber(state, static_cast<lua_Number>(event->abilityID));
            Push(state, PlayerOf(e.player));
            if (kind == kPosition)
            {
                LuaBinding::ParmTraits<Math::Vector3f>::Push(
                    Math::Vector3f{event->position[0], event->position[1], event->position[2]},
                    state);
            }
            else if (kind == kEntity)
            {
                Push(state, EntityOf(event->targetID));
            }
            else if (kind == kSquad)
            {
                Push(state, SquadOf(event->targetID));
            }
            else
            {
                Push(state,
                     g_World != nullptr ? g_World->GetPlayerFromID(event->targetID) : nullptr);
            }
            // Each branch pushes one target value, so the arguments are (ability ID, player,
            // target) for every kind; scripts must tell from the value what the target is.
            return 3;
        });
}

bool LuaGameEventRuleSystem::HandleSquad(LuaGameEventRuleSystem& s, EventRule& r,
                                         const GameEventSys::Event& e)
{
    return CallForEvent<SquadGameEvent>(s, r, e,
                                        [&](lua_State* state, const SquadGameEvent& event)
                                        {
                                            Push(state, SquadOf(event.squadID));
                                            return 1;
                                        });
}

bool LuaGameEventRuleSystem::HandleSquadKilled(LuaGameEventRuleSystem& s, EventRule& r,
                                               const GameEventSys::Event& e)
{
    return CallForEvent<SquadGameEvent>(s, r, e,
                                        [&](lua_State* state, const SquadGameEvent& event)
                                        {
                                            // The lookup happens when the rule runs, so a squad or
                                            // entity that the world no longer finds by its ID is
                                            // passed as null.
                                            Push(state, SquadOf(event.squadID));
                                            Push(state, EntityOf(event.entityID));
                                            return 2;
                                        });
}

bool LuaGameEventRuleSystem::HandleWargearDropped(LuaGameEventRuleSystem& s, EventRule& r,
                                                  const GameEventSys::Event& e)
{
    return CallForEvent<ObjectsGameEvent>(s, r, e,
                                          [&](lua_State* state, const ObjectsGameEvent& event)
                                          {
                                              PushWargearBlueprint(state, event.firstID);
                                              return 1;
                                          });
}

bool LuaGameEventRuleSystem::HandleWargearAcquired(LuaGameEventRuleSystem& s, EventRule& r,
                                                   const GameEventSys::Event& e)
{
    return CallForEvent<ObjectsGameEvent>(s, r, e,
                                          [&](lua_State* state, const ObjectsGameEvent& event)
                                          {
                                              // The owner of the item entity is preferred and the
                                              // event's player is the fallback. With a secondID of
                                              // 0 there is no entity and so no owner, and the
                                              // script gets (blueprint, event's player, null).
                                              Entity* dropped = EntityOf(event.secondID);
                                              Player* owner = OwnerOf(dropped);
                                              PushWargearBlueprint(state, event.firstID);
                                              Push(state,
                                                   owner != nullptr ? owner : PlayerOf(e.player));
                                              Push(state, dropped);
                                              return 3;
                                          });
}

// Upkeep

bool LuaGameEventRuleSystem::PurgeKilledRules()
{
    // Must not run while a delivery is walking the list: erasing would shift the indices and free
    // the rule that m_current points to.
    const auto guard = Lock();
    // The index moves on only past rules that are kept. For [A killed, B killed, C], A is erased
    // at 0, B slides to 0 and is erased as well, then C at 0 is kept.
    for (size_t i = 0; i < m_rules.size();)
    {
        if (!m_rules[i]->info.killed)
        {
            ++i;
            continue;
        }
        Trace("*Rule destroyed: %s(totalCalls:%d)\n", m_rules[i]->info.name.c_str(),
              m_rules[i]->info.totalCalls);
        // Dumped before the erase, so the rule about to go still appears with its counts. This
        // also restarts the "since last dump" count of every rule.
        DumpRules();
        m_rules.erase(m_rules.begin() + static_cast<std::ptrdiff_t>(i));
    }
    return true;
}

// To be called after LoadRules. It looks up every rule in the list, not only the loaded ones, so
// rules added earlier are bound again by name too.
void LuaGameEventRuleSystem::RestoreRulesAfterLoad()
{
    RefreshRules(true);
}

void LuaGameEventRuleSystem::RefreshRules(bool afterLoad)
{
    const auto guard = Lock();
    for (size_t i = 0; i < m_rules.size();)
    {
        EventRule& rule = *m_rules[i];
        // A raw read of the globals: no metamethod runs.
        Velloc::RefFunction function = m_state->CreateRefFunction(rule.info.name.c_str());
        // The name test keeps an anonymous rule from being tied to a global that happens to have
        // the placeholder as its key. When a script has redefined a function, the lookup returns
        // the new one and the rule switches to it.
        if (function.IsNil() || rule.info.name == kAnonymous)
        {
            if (afterLoad)
            {
                Log("'%s' - Could not restore rule on load!", rule.info.name.c_str());
            }
            else
            {
                Log("EventRule_Refresh: removing rule '%s' because rule function is not found",
                    rule.info.name.c_str());
            }
            if (m_deliveryDepth > 0)
            {
                // A delivery is walking the list: the rule is dropped at the next purge.
                rule.function.Reset();
                rule.info.killed = true;
                rule.info.hasFunction = false;
                ++i;
                continue;
            }
            // The index stays put, because the next rule has moved into this place.
            m_rules.erase(m_rules.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        // Only the function is replaced. The killed flag and the counters stay, so a rule saved as
        // killed is still destroyed at the next purge.
        rule.function = std::move(function);
        rule.info.hasFunction = true;
        ++i;
    }
}

// Has an effect even without a trace sink, since the per-dump counters are still updated. With 12
// calls in total and 9 at the last dump it prints 3 and stores 12, so the next dump starts from 0.
void LuaGameEventRuleSystem::DumpRules()
{
    Trace("ACTIVE RULES DUMP");
    Trace("TotalCalls  CallsSinceLastDump  Killed  Rule");
    if (m_rules.empty())
    {
        Trace(" -- No Rules");
    }
    for (const auto& rule : m_rules)
    {
        Trace("%10d  %18d  %6s  %s", rule->info.totalCalls,
              rule->info.totalCalls - rule->info.callsAtLastDump,
              rule->info.killed ? "true" : "false", rule->info.name.c_str());
        rule->info.callsAtLastDump = rule->info.totalCalls;
    }
}

void LuaGameEventRuleSystem::Trace(const char* format, ...)
{
    // Nothing is formatted without a sink, which keeps the frequent dumps cheap.
    if (!m_trace)
    {
        return;
    }
    char buffer[kTraceBytes];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(buffer, sizeof buffer, format, arguments);
    va_end(arguments);
    m_trace(buffer);
}

void LuaGameEventRuleSystem::Log(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    if (m_vesk != nullptr)
    {
        m_vesk->LogMessageV(Vesk::kLogWarning, format, arguments);
    }
    else
    {
        char buffer[kTraceBytes];
        std::vsnprintf(buffer, sizeof buffer, format, arguments);
        dbTracef("VESK -- warning: %s", buffer);
    }
    // Reached from both branches, each of which uses the argument list once; a second use would
    // need a va_copy.
    va_end(arguments);
}

// Returns copies, so the caller can keep the result after rules are purged.
std::vector<LuaGameEventRuleSystem::RuleInfo> LuaGameEventRuleSystem::GetRules() const
{
    std::vector<RuleInfo> rules;
    for (const auto& rule : m_rules)
    {
        rules.push_back(rule->info);
    }
    return rules;
}

// Saved games

void LuaGameEventRuleSystem::SaveRules(fs::Chunky& chunky) const
{
    // Filtered before writing, because the count in INFO has to equal the number of RULE folders
    // that LoadRules will read. Anonymous rules are left out as they could not be found by name
    // again; killed ones are kept with their flag.
    std::vector<const EventRule*> saved;
    for (const auto& rule : m_rules)
    {
        if (rule->info.name != kAnonymous)
        {
            saved.push_back(rule.get());
        }
    }
    chunky.WriteFolderChunk("GERS", kVersion);
    chunky.WriteDataChunk("INFO", kVersion);
    chunky.GetAdapter().WriteUInt32(static_cast<uint32_t>(saved.size()));
    chunky.PopChunk();
    for (const EventRule* rule : saved)
    {
        chunky.WriteFolderChunk("RULE", kVersion);
        chunky.WriteDataChunk("data", kVersion);
        fs::ByteStreamAdapter& out = chunky.GetAdapter();
        // LoadRules reads these fields in the same order and with the same widths. A change here
        // needs the same change there and a new kVersion.
        out.WriteString(rule->info.name);
        out.WriteUInt8(rule->info.killed ? 1 : 0);
        out.WriteInt32(rule->info.eventType);
        out.WriteInt32(rule->info.totalCalls);
        out.WriteInt32(rule->info.callsAtLastDump);
        chunky.PopChunk();
        chunky.PopChunk();
    }
    chunky.PopChunk();
}

namespace
{
// Accepts exactly the current version, so raising kVersion makes older saves throw unless reading
// them is handled.
void CheckVersion(const fs::Chunky::ChunkHeader& header, const char* name)
{
    if (header.GetVersion() != LuaGameEventRuleSystem::kVersion)
    {
        throw fs::Chunky::Exception(std::string("chunk ") + name + " of unknown version " +
                                    std::to_string(header.GetVersion()));
    }
}
}  // namespace

void LuaGameEventRuleSystem::LoadRules(fs::Chunky& chunky)
{
    CheckVersion(chunky.ReadFolderChunk("GERS", kVersion), "GERS");
    CheckVersion(chunky.ReadDataChunk("INFO", kVersion), "INFO");
    const uint32_t count = chunky.GetAdapter().ReadUInt32();
    chunky.PopChunk();
    // No room is taken from the count: every rule must be a chunk the folder really holds.
    std::vector<std::unique_ptr<EventRule>> loaded;
    for (uint32_t i = 0; i < count; ++i)
    {
        CheckVersion(chunky.ReadFolderChunk("RULE", kVersion), "RULE");
        CheckVersion(chunky.ReadDataChunk("data", kVersion), "data");
        fs::ByteStreamAdapter& in = chunky.GetAdapter();
        auto rule = std::make_unique<EventRule>();
        in.ReadString(rule->info.name, kMaxSavedName);
        // Any non-zero byte counts as killed, though SaveRules writes only 0 or 1.
        rule->info.killed = in.ReadUInt8() != 0;
        // Not checked against the known types. A rule with an unknown type stays in the list but
        // is never called, because OnGameEvent delivers only codes that have a handler.
        rule->info.eventType = in.ReadInt32();
        rule->info.totalCalls = in.ReadInt32();
        rule->info.callsAtLastDump = in.ReadInt32();
        chunky.PopChunk();
        chunky.PopChunk();
        loaded.push_back(std::move(rule));
    }
    chunky.PopChunk();
    // Reached only when every chunk has been read, so an exception above leaves m_rules as it was.
    // The loaded rules are appended after the present ones in saved order, which keeps their order
    // of delivery.
    const auto guard = Lock();
    for (auto& rule : loaded)
    {
        m_rules.push_back(std::move(rule));
    }
}
