/*
 * Decides when a squad's tactic may start, on what target, and in which order tactics are tried.
 * TryStart runs the checks, asks the host's budget and filter scripts, gathers candidates and lets
 * a script choose among them before it hands over to the derived tactic's start method. Every
 * script call goes through CallHostFunction, which leaves the Lua stack as it found it. Candidates
 * travel in scratch groups shared by the host's tactics, so a group must be empty before a call
 * and is emptied after it.
 */
#include "game/gamemod/ai/aitactic.h"

#include <algorithm>
#include <atomic>
#include <chrono>

#include <lua.hpp>

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/vesk/corvaneparmtraits.h"
#include "engine/corvane/world.h"
#include "engine/velloc/luax.h"
#include "engine/velloc/velloc.h"
#include "game/gamemod/ai/aicommand.h"
#include "game/gamemod/ai/aicommandsender.h"
#include "game/gamemod/ai/aiplayer.h"
#include "game/gamemod/ai/aisquad.h"
#include "game/gamemod/mod/groupmanagerbase.h"
#include "game/gamemod/mod/vesk.h"
#include "game/gamemod/scripting/gameparmtraits.h"
#include "game/gamemod/simulation/dynamics/grounddynamicsutils.h"
#include "game/gamemod/simulation/queries/squadleaderqueries.h"

namespace
{
// Relaxed ordering is enough for these three: they are independent statistics, and no other data
// is published through them.
std::atomic<bool> g_timing{false};
std::atomic<uint64_t> g_elapsed{0};
std::atomic<uint64_t> g_calls{0};

// The position a script answers for "no position".
constexpr float kInvalidCoordinate = -10000.0f;

// The host's scratch group of that name, made the first time a tactic needs it.
GMGroupBase* ScratchGroup(GroupManagerBase& manager, const char* name)
{
    GMGroupBase* group = manager.FindGroup(name);
    return group != nullptr ? group : manager.CreateGroup(name);
}

// Fills the group for the length of one script call and empties it afterwards.
class ScratchFill
{
public:
    ScratchFill(GMGroupBase* group, const std::vector<uint32_t>& ids) : m_group(group)
    {
        if (m_group != nullptr)
        {
            for (const uint32_t id : ids)
            {
                m_group->Add(id);
            }
        }
    }
    ~ScratchFill()
    {
        // Runs on every way out of the calling function. A group left filled would make the later
        // filter and demand calls refuse to run.
        if (m_group != nullptr)
        {
            m_group->Clear();
        }
    }
    // A copy would empty the group when it dies, while the original still needs it filled.
    ScratchFill(const ScratchFill&) = delete;
    ScratchFill& operator=(const ScratchFill&) = delete;

private:
    GMGroupBase* m_group;
};
// Every script call of a tactic: the global `function` of the host's state with the squad's
// table (when given) and what `push` pushes, protected and under the state's instruction
// budget; its time is counted while the timing is on.
bool CallHostFunction(AIPlayer* host, const std::string& function, AISquad* squad,
                      int extraArguments, const AITactic::PushArguments& push, int results,
                      const AITactic::ReadResults& read)
{
    Velloc* owner = host != nullptr ? host->GetState() : nullptr;
    lua_State* state = owner != nullptr ? owner->GetState() : nullptr;
    // No host, no Lua state or no function name answers false, which the callers treat as a
    // refusal or as no result.
    if (state == nullptr || function.empty())
    {
        return false;
    }
    // Read once, so that switching the timing on during the call can't measure from a start time
    // that was never taken.
    const bool timed = AITacticScriptTiming::IsEnabled();
    const auto started =
        timed ? std::chrono::steady_clock::now() : std::chrono::steady_clock::time_point();
    // Restored at the end, which drops the results, or the global itself when it is no function.
    const int top = lua_gettop(state);
    bool called = false;
    lua_getglobal(state, function.c_str());
    if (lua_isfunction(state, -1))
    {
        // The caller's count must equal what `push` leaves on the stack. The squad comes first and
        // is added here: CallTacticDemand passes 2 for its groups and the script receives 3
        // arguments.
        int arguments = extraArguments;
        if (squad != nullptr)
        {
            LuaBinding::ParmTraits<AISquad*>::Push(squad, state);
            ++arguments;
        }
        if (push)
        {
            push(state);
        }
        // Only the call that finds no limit sets one and later removes it. A call made while a
        // limit is already in force runs under that limit and leaves it standing.
        const bool budgeted = owner->GetInstructionLimit() == 0;
        if (budgeted)
        {
            owner->SetInstructionLimit(Vesk::kInstructionBudget);
        }
        // An error goes to the state's alert handler and answers no.
        called = luax_callalert(state, arguments, results);
        if (budgeted)
        {
            owner->SetInstructionLimit(0);
        }
        // Must happen before the stack is restored, since the reader takes the result from the
        // top.
        if (called && read)
        {
            read(state);
        }
    }
    lua_settop(state, top);
    if (timed)
    {
        const auto spent = std::chrono::steady_clock::now() - started;
        g_elapsed.fetch_add(
            static_cast<uint64_t>(
                std::chrono::duration_cast<std::chrono::nanoseconds>(spent).count()),
            std::memory_order_relaxed);
        g_calls.fetch_add(1, std::memory_order_relaxed);
    }
    // True means that the function ran without an error, not that the script answered yes; the
    // answer comes through `read`.
    return called;
}

// A target filter: the squad's table and the scratch group (of `Ref`) holding the candidates,
// emptied afterwards; the id of the squad or entity (`Object`) it returns, 0 for none.
template <class Ref, class Object>
uint32_t CallTargetFilter(const AITactic& tactic, const std::string& function,
                          GroupManagerBase& manager, const char* groupName,
                          const std::vector<uint32_t>& candidates)
{
    GMGroupBase* group = ScratchGroup(manager, groupName);
    // Members already in the group are not this call's candidates. Adding to them would mix two
    // sets, and the clean-up would empty both, so the filter isn't asked at all.
    if (group == nullptr || !group->GetMemberIDs().empty())
    {
        return 0;
    }
    const ScratchFill fill(group, candidates);
    uint32_t chosen = 0;
    tactic.CallScript(
        function, 1,
        [group](lua_State* state) { LuaBinding::ParmTraits<Ref>::Push(Ref{group}, state); }, 1,
        [&chosen](lua_State* state)
        {
            // Only the id leaves the reader; nil, a value of another type and a failed call all
            // leave it 0.
            Object object = nullptr;
            if (!lua_isnil(state, -1) && LuaBinding::ParmTraits<Object>::Pop(object, state, -1) &&
                object != nullptr)
            {
                chosen = object->GetID();
            }
        });
    return chosen;
}

// The host's budget functions.
constexpr const char* kCanUseBudget = "CanUseAbilityPowerBudget";
constexpr const char* kUseBudget = "UseAbilityPowerBudget";
}  // namespace

namespace AITacticScriptTiming
{
void SetEnabled(bool enabled)
{
    g_timing.store(enabled, std::memory_order_relaxed);
}
bool IsEnabled()
{
    return g_timing.load(std::memory_order_relaxed);
}
uint64_t GetElapsedNanoseconds()
{
    return g_elapsed.load(std::memory_order_relaxed);
}
uint64_t GetCallCount()
{
    return g_calls.load(std::memory_order_relaxed);
}
void Reset()
{
    g_elapsed.store(0, std::memory_order_relaxed);
    g_calls.store(0, std::memory_order_relaxed);
}
}  // namespace AITacticScriptTiming

// The low two bits of the squad's id give the first refresh tick, 0 to 3: squad 7 refreshes from
// tick 3 on, squad 8 from tick 0.
AITactic::AITactic(AISquad& squad, bool usesTarget)
    : m_squad(&squad), m_usesTarget(usesTarget), m_priorityRefreshTick(squad.GetID() & 3u)
{
}

AITactic::~AITactic() = default;

uint32_t AITactic::Now()
{
    return g_World != nullptr ? g_World->GetTick() : 0u;
}

AIPlayer* AITactic::GetAIPlayer() const
{
    return m_squad->GetAIPlayer();
}

const Squad* AITactic::GetSquadObject() const
{
    return m_squad->GetSquad();
}

AICommandSenderImp& AITactic::GetSender() const
{
    return m_squad->GetTacticSender();
}

void AITactic::Queue(std::unique_ptr<AICommand> command) const
{
    GetSender().AddCommand(std::move(command));
}

// Looks only at the last command. With none queued, or when the last is of another type than the
// one asked for, there is nothing to wait for; a negative type accepts whatever is last.
bool AITactic::IsSenderDone(int32_t commandType) const
{
    AICommand* command = GetSender().GetLastCommand();
    if (command == nullptr)
    {
        return true;
    }
    if (commandType >= 0 && command->GetCommandType() != commandType)
    {
        return true;
    }
    return command->IsComplete(GetSender().GetOwner());
}

bool AITactic::CallScript(const std::string& function, int extraArguments,
                          const PushArguments& pushArguments, int results,
                          const ReadResults& readResults) const
{
    return CallHostFunction(GetAIPlayer(), function, m_squad, extraArguments, pushArguments,
                            results, readResults);
}

bool AITactic::CallTacticFilter(const AITacticInfo& info) const
{
    bool answer = false;
    // Only the boolean true is a yes. A returned 1, which Lua itself would treat as true, is a no,
    // and so is a missing filter.
    const bool called =
        CallScript(info.tacticFilter, 0, nullptr, 1,
                   [&answer](lua_State* state)
                   { answer = lua_isboolean(state, -1) && lua_toboolean(state, -1); });
    return called && answer;
}

float AITactic::CallTacticDemand(const AITacticInfo& info) const
{
    AIPlayer* host = GetAIPlayer();
    if (host == nullptr || info.tacticDemand.empty())
    {
        return 0.0f;
    }
    GMGroupBase* entities = ScratchGroup(host->GetEGroupManager(), kEntityGroupName);
    GMGroupBase* squads = ScratchGroup(host->GetSGroupManager(), kSquadGroupName);
    // Both groups must be free before either is filled. The refusal answers 0, which leaves the
    // tactic at its plain priority.
    if (entities == nullptr || squads == nullptr || !entities->GetMemberIDs().empty() ||
        !squads->GetMemberIDs().empty())
    {
        return 0.0f;
    }
    // Both fills live until the function returns, so the groups keep their members for the whole
    // script call.
    const ScratchFill fillEntities(entities, m_squad->GetNearbyEntities());
    const ScratchFill fillSquads(squads, m_squad->GetNearbySquads());
    float demand = 0.0f;
    CallScript(
        info.tacticDemand, 2,
        [entities, squads](lua_State* state)
        {
            LuaBinding::ParmTraits<EGroupRef>::Push(EGroupRef{entities}, state);
            LuaBinding::ParmTraits<SGroupRef>::Push(SGroupRef{squads}, state);
        },
        1,
        [&demand](lua_State* state)
        {
            // Lua also accepts a string that reads as a number here; anything else leaves the
            // demand at 0.
            if (lua_isnumber(state, -1))
            {
                demand = static_cast<float>(lua_tonumber(state, -1));
            }
        });
    // A number that is no finite one would break the ordering of the list.
    return demand - demand == 0.0f ? demand : 0.0f;
}

bool AITactic::CallCanUseBudget(const ResourceAmount& cost) const
{
    bool answer = false;
    // The budget functions belong to the host, so no squad is passed and the cost is the only
    // argument. If the function is missing or fails, the answer is no and a tactic with a cost
    // doesn't start.
    const bool called = CallHostFunction(
        GetAIPlayer(), kCanUseBudget, nullptr, 1,
        [&cost](lua_State* state) { LuaBinding::ParmTraits<ResourceAmount>::Push(cost, state); }, 1,
        [&answer](lua_State* state)
        { answer = lua_isboolean(state, -1) && lua_toboolean(state, -1); });
    return called && answer;
}

void AITactic::CallUseBudget(const ResourceAmount& cost) const
{
    // Expects no result, and a failing script goes unnoticed by the caller; the tactic starts all
    // the same.
    CallHostFunction(
        GetAIPlayer(), kUseBudget, nullptr, 1,
        [&cost](lua_State* state) { LuaBinding::ParmTraits<ResourceAmount>::Push(cost, state); }, 0,
        nullptr);
}

uint32_t AITactic::CallSquadTargetFilter(const AITacticInfo& info,
                                         const std::vector<uint32_t>& candidates) const
{
    AIPlayer* host = GetAIPlayer();
    return host != nullptr ? CallTargetFilter<SGroupRef, const Squad*>(
                                 *this, info.squadTargetFilter, host->GetSGroupManager(),
                                 kSquadGroupName, candidates)
                           : 0u;
}

uint32_t AITactic::CallEntityTargetFilter(const AITacticInfo& info,
                                          const std::vector<uint32_t>& candidates) const
{
    AIPlayer* host = GetAIPlayer();
    return host != nullptr ? CallTargetFilter<EGroupRef, const Entity*>(
                                 *this, info.entityTargetFilter, host->GetEGroupManager(),
                                 kEntityGroupName, candidates)
                           : 0u;
}

bool AITactic::CallPositionTargetFilter(const AITacticInfo& info, Math::Vector3f& out) const
{
    bool read = false;
    // Stays false when the script fails or returns something that doesn't convert to a position;
    // `out` is meaningful only after true.
    CallScript(info.positionTargetFilter, 0, nullptr, 1,
               [&out, &read](lua_State* state)
               { read = LuaBinding::ParmTraits<Math::Vector3f>::Pop(out, state, -1); });
    return read;
}

float AITactic::GetPriority()
{
    const AITacticInfo* info = GetTacticInfo();
    if (info == nullptr)
    {
        // Puts a tactic without info behind those whose priority is 0 or more.
        return -1.0f;
    }
    const uint32_t now = Now();
    if (now < m_priorityRefreshTick)
    {
        return m_cachedPriority;
    }
    // The demand script runs at most once per refresh period. A failed call counts as demand 0,
    // and that value holds until the next refresh.
    m_priorityRefreshTick = now + kPriorityRefreshTicks;
    m_cachedPriority = info->priority + CallTacticDemand(*info);
    return m_cachedPriority;
}

// Goes from the cheap checks to the script calls and stops at the first refusal. True means that
// the tactic has been started.
bool AITactic::TryStart()
{
    if (!m_enabledByTask || !m_squad->IsValid())
    {
        return false;
    }
    const uint32_t now = Now();
    if (now - m_lastAttemptTick < GetRetryInterval())
    {
        return false;
    }
    // Stamped before the remaining checks, so a refused attempt waits out the interval as well:
    // with an interval of 8, a refusal at tick 100 allows the next try at 108.
    m_lastAttemptTick = now;
    if (!CanStart() || GetAIPlayer() == nullptr)
    {
        return false;
    }
    const AITacticInfo* info = GetTacticInfo();
    // Written as a negation so that a priority that is not a number is refused too. This is the
    // configured priority alone: a high script demand can't start a tactic set to 0.
    if (info == nullptr || !(info->priority > 0.0f))
    {
        return false;
    }
    const ResourceAmount cost = GetCost();
    const bool hasCost = cost.Sum() > 0.0f;
    // Only asks; the spending is a separate call made later, once there is something to start on.
    // A free tactic skips both scripts.
    if (hasCost && !CallCanUseBudget(cost))
    {
        return false;
    }
    if (!CallTacticFilter(*info))
    {
        return false;
    }
    if (!m_usesTarget)
    {
        if (hasCost)
        {
            CallUseBudget(cost);
        }
        StartWithoutTarget();
        return true;
    }
    const uint32_t kinds = GetTargetKinds();
    // Squads and entities are tried first. When they lead to no start, nothing has been charged
    // yet, and a tactic that also takes positions can still try one.
    if ((kinds & (TK_EnemySquads | TK_Squads | TK_Entities)) != 0 &&
        TryStartWithCandidates(*info, kinds, cost, hasCost))
    {
        return true;
    }
    if ((kinds & TK_Position) != 0)
    {
        return TryStartAtPosition(*info, cost, hasCost);
    }
    return false;
}

bool AITactic::TryStartWithCandidates(const AITacticInfo& info, uint32_t kinds,
                                      const ResourceAmount& cost, bool hasCost)
{
    const Squad* own = GetSquadObject();
    if (own == nullptr || g_World == nullptr)
    {
        return false;
    }
    const bool wantsSquads = (kinds & (TK_EnemySquads | TK_Squads)) != 0;
    const bool wantsEntities = (kinds & TK_Entities) != 0;
    // Distances are compared squared to save the root: a reach of 30 admits squared distances up
    // to 900.
    const float reach = GetReach();
    const float reachSquared = reach * reach;
    const Math::Vector3f origin = GetSquadPosition(*own);
    std::vector<uint32_t> squads;
    std::vector<uint32_t> entities;

    Target preferred;
    GetPreferredTarget(preferred);
    const Target::Kind preferredKind = preferred.GetKind();
    // A preferred squad or entity within reach shuts out all other candidates. If it then fails
    // the validity check or is of a kind the tactic doesn't take, the lists stay empty; the nearby
    // entities are not searched instead.
    if ((preferredKind == Target::TK_Entity || preferredKind == Target::TK_Squad) &&
        Math::LengthSq(preferred.GetPosition() - origin) <= reachSquared)
    {
        if (preferredKind == Target::TK_Squad && wantsSquads && IsValidTarget(preferred))
        {
            squads.push_back(preferred.GetObjectID());
        }
        else if (preferredKind == Target::TK_Entity && wantsEntities && IsValidTarget(preferred))
        {
            entities.push_back(preferred.GetObjectID());
        }
    }
    else
    {
        // Each squad and loose entity is judged once.
        std::vector<uint32_t> seenSquads;
        std::vector<uint32_t> seenEntities;
        const auto consider = [&](uint32_t id)
        {
            const Entity* entity = g_World->GetEntityFromID(id);
            // Tested before the squad is marked as seen, so a member out of reach doesn't rule its
            // squad out. One member within reach is enough to bring the squad in.
            if (entity == nullptr || Math::LengthSq(entity->GetPosition() - origin) > reachSquared)
            {
                return;
            }
            const uint32_t squadID = entity->GetSquadID();
            // An entity in a squad stands for that squad and is never a candidate by itself, even
            // for a tactic that takes only entities.
            if (squadID != Squad::InvalidID)
            {
                const Squad* squad = g_World->GetSquadFromID(squadID);
                if (!wantsSquads || squad == nullptr ||
                    std::find(seenSquads.begin(), seenSquads.end(), squadID) != seenSquads.end())
                {
                    return;
                }
                // Marked whatever the validity check says, so that an unsuitable squad isn't
                // checked again for each of its members.
                seenSquads.push_back(squadID);
                Target target;
                target.SetSquad(*squad);
                if (IsValidTarget(target))
                {
                    squads.push_back(squadID);
                }
                return;
            }
            if (!wantsEntities ||
                std::find(seenEntities.begin(), seenEntities.end(), id) != seenEntities.end())
            {
                return;
            }
            seenEntities.push_back(id);
            Target target;
            target.SetEntity(*entity);
            if (IsValidTarget(target))
            {
                entities.push_back(id);
            }
        };
        // Read in place: validity checks only read, and these lists change only in the
        // simulation's step, the squad's nearby refresh and GetExtraCandidates itself.
        for (const uint32_t id : own->GetMemberIDs())
        {
            consider(id);
        }
        for (const uint32_t id : m_squad->GetNearbyEntities())
        {
            consider(id);
        }
        if (const std::vector<uint32_t>* extra = GetExtraCandidates())
        {
            for (const uint32_t id : *extra)
            {
                consider(id);
            }
        }
    }

    // What a filter chooses goes through the validity check too: a script may answer any
    // squad or entity, not only a candidate.
    const auto startOn = [&](const Target& target)
    {
        // The check comes before the charge, so a rejected choice costs nothing.
        if (!IsValidTarget(target))
        {
            return false;
        }
        if (hasCost)
        {
            CallUseBudget(cost);
        }
        StartWithTarget(target);
        return true;
    };
    if (!squads.empty())
    {
        // The script returns an id, which is looked up again here; 0 or an id the world doesn't
        // know moves on to the entities.
        const uint32_t chosen = CallSquadTargetFilter(info, squads);
        if (const Squad* squad = chosen != 0 ? g_World->GetSquadFromID(chosen) : nullptr)
        {
            Target target;
            target.SetSquad(*squad);
            if (startOn(target))
            {
                return true;
            }
        }
    }
    // A force attack asks its entity filter even with no candidates; the script then gets an empty
    // group and may still name an entity of its own.
    if (!entities.empty() || GetTacticType() == TT_ForceAttack)
    {
        const uint32_t chosen = CallEntityTargetFilter(info, entities);
        if (const Entity* entity = chosen != 0 ? g_World->GetEntityFromID(chosen) : nullptr)
        {
            Target target;
            target.SetEntity(*entity);
            return startOn(target);
        }
    }
    return false;
}

bool AITactic::TryStartAtPosition(const AITacticInfo& info, const ResourceAmount& cost,
                                  bool hasCost)
{
    Math::Vector3f position;
    if (!CallPositionTargetFilter(info, position))
    {
        return false;
    }
    // All three coordinates must equal the marker to mean no position; (-10000, 0, -10000) doesn't
    // match and is left to the world test. That test takes x and z, as y is the height.
    if ((position.x == kInvalidCoordinate && position.y == kInvalidCoordinate &&
         position.z == kInvalidCoordinate) ||
        !GroundDynamicsUtils::IsPointInsideWorld2D(Math::Vector2f{position.x, position.z}))
    {
        return false;
    }
    GroundDynamicsUtils::ClampPositionInsideWorld(position);
    if (hasCost)
    {
        CallUseBudget(cost);
    }
    Target target;
    target.SetPosition(position);
    if (!IsValidTarget(target))
    {
        return false;
    }
    StartWithTarget(target);
    return true;
}

// Sorts from the highest priority to the lowest. The sort is stable, so equal tactics keep their
// order: priorities 2, 5, 5 become 5, 5, 2 with the two fives as they stood.
void SortTacticsByPriority(std::vector<std::unique_ptr<AITactic>>& tactics)
{
    // The priorities are read once each: a refresh calls the script.
    std::vector<std::pair<float, std::unique_ptr<AITactic>>> keyed;
    keyed.reserve(tactics.size());
    for (auto& tactic : tactics)
    {
        const float priority = tactic->GetPriority();
        // Moving leaves a null pointer in the caller's list until the last loop refills it, so
        // nothing called by GetPriority may walk that list meanwhile.
        keyed.emplace_back(priority, std::move(tactic));
    }
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });
    for (size_t i = 0; i < keyed.size(); ++i)
    {
        // The list keeps its length; each slot only receives its new owner.
        tactics[i] = std::move(keyed[i].second);
    }
}
