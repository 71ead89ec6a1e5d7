/*
 * Implements the group functions once, as templates over a traits type: EntityKind and SquadKind
 * supply the reference and member types, the script names, the group manager, the lookup, the
 * spawn test and the position. Groups are read as lists of ids, which Members resolves against the
 * world at each call, so a member gone from the world drops out of counts, indices and iterations.
 * Functions that change a group pass SimulationGuard::CheckChange first. Bind instantiates the set
 * for one kind; Register runs it for both and adds four functions that exist for one kind only.
 */
#include "game/gamemod/scripting/luagroup.h"

#include <algorithm>
#include <string>
#include <vector>

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/vesk/corvaneparmtraits.h"
#include "engine/velloc/luabinding.h"
#include "engine/velloc/luastackguard.h"
#include "engine/velloc/luax.h"
#include "game/gamemod/mod/groupmanagerbase.h"
#include "game/gamemod/mod/modworld.h"
#include "game/gamemod/mod/vesk.h"
#include "game/gamemod/scripting/gameparmtraits.h"
#include "game/gamemod/scripting/simulationguard.h"
#include "game/gamemod/simulation/extensions/strategicpointext.h"
#include "shared/velloc/binding/luabind.h"

namespace
{
// Throws instead of returning null, so callers use the reference without a test of their own.
Vesk& CurrentVesk()
{
    ModWorld* world = ModWorld::Instance();
    if (world == nullptr || world->GetVesk() == nullptr)
    {
        ThrowLuaBindingException("No scripting system");
    }
    return *world->GetVesk();
}

// What differs between the entity and the squad form.
struct EntityKind
{
    using Ref = EGroupRef;
    using Member = Entity;
    // Bind joins this with an underscore and a suffix, as in "EGroup_" + "Create". The function
    // names below are spelled out because they differ between the kinds by more than the prefix.
    static constexpr const char* kPrefix = "EGroup";
    // Used in the messages of AtIn and GetPosition; no function is bound under it.
    static constexpr const char* kListName = "EntityGroupObs";
    static constexpr const char* kAtName = "EGroup_GetSpawnedEntityAt";
    static constexpr const char* kDeSpawnedAtName = "EGroup_GetDeSpawnedEntityAt";
    static constexpr const char* kAddGroupName = "EGroup_AddEGroup";
    // ForEachAllOrAnyEx visits the spawned members first.
    static constexpr bool kSpawnedFirst = true;
    static GroupManagerBase& Manager()
    {
        // A manager found for the running Lua state wins over the scripting system's. CurrentVesk
        // is reached only without one, so its error cannot stop a state that has its own groups.
        EGroupManager* own = SimulationGuard::FindStateEGroups(LuaBinding::GetContext());
        return own != nullptr ? *own : CurrentVesk().GetEGroupManager();
    }
    static Entity* Find(uint32_t id) { return ModWorld::Instance()->GetEntityFromID(id); }
    static bool IsSpawned(const Entity& entity) { return entity.HasEntityFlag(Entity::EF_Spawned); }
    static Math::Vector3f Position(const Entity& entity) { return entity.GetPosition(); }
};
// A squad has no spawn flag or position of its own here: both are worked out from its member
// entities, looked up by id on each call.
struct SquadKind
{
    using Ref = SGroupRef;
    using Member = Squad;
    static constexpr const char* kPrefix = "SGroup";
    static constexpr const char* kListName = "SquadGroupObs";
    static constexpr const char* kAtName = "SGroup_GetSpawnedSquadAt";
    static constexpr const char* kDeSpawnedAtName = "SGroup_GetDeSpawnedSquadAt";
    static constexpr const char* kAddGroupName = "SGroup_AddGroup";
    static constexpr bool kSpawnedFirst = false;
    static GroupManagerBase& Manager()
    {
        SGroupManager* own = SimulationGuard::FindStateSGroups(LuaBinding::GetContext());
        return own != nullptr ? *own : CurrentVesk().GetSGroupManager();
    }
    static Squad* Find(uint32_t id) { return ModWorld::Instance()->GetSquadFromID(id); }
    // A squad is spawned while one of its members is.
    static bool IsSpawned(const Squad& squad)
    {
        // The first spawned member settles it. A squad without members, or with none found in the
        // world, counts as despawned.
        for (uint32_t id : squad.GetMemberIDs())
        {
            const Entity* member = ModWorld::Instance()->GetEntityFromID(id);
            if (member != nullptr && member->HasEntityFlag(Entity::EF_Spawned))
            {
                return true;
            }
        }
        return false;
    }
    // The mean of its spawned members.
    static Math::Vector3f Position(const Squad& squad)
    {
        Math::Vector3f sum{};
        float count = 0.0f;
        for (uint32_t id : squad.GetMemberIDs())
        {
            const Entity* member = ModWorld::Instance()->GetEntityFromID(id);
            if (member != nullptr && member->HasEntityFlag(Entity::EF_Spawned))
            {
                sum = sum + member->GetPosition();
                count += 1.0f;
            }
        }
        // The test avoids a division by zero and gives the zero vector when no member is spawned.
        // Two spawned members at x 2 and x 6 give 8 * 0.5 = 4.
        return count > 0.0f ? sum * (1.0f / count) : sum;
    }
};

// Chooses what Members returns; kAll skips the spawn test.
enum class List
{
    kAll,
    kSpawned,
    kDeSpawned,
};

// The members in the world (all, the spawned or the despawned ones), in the order added.
template <class K>
std::vector<typename K::Member*> Members(const GMGroupBase& group, List list = List::kAll)
{
    std::vector<typename K::Member*> members;
    for (uint32_t id : group.GetMemberIDs())
    {
        typename K::Member* member = K::Find(id);
        // One comparison serves both filtered lists: its right side is true for kSpawned and false
        // for kDeSpawned, so a despawned member passes for the latter as false == false.
        if (member != nullptr &&
            (list == List::kAll || K::IsSpawned(*member) == (list == List::kSpawned)))
        {
            members.push_back(member);
        }
    }
    return members;
}

// A null name gets length 0 and fails like an empty one, before a manager sees it. The length
// counts bytes, so multi-byte characters use up the limit faster.
template <class K>
void CheckName(const char* name, const char* function)
{
    const size_t length = name != nullptr ? std::char_traits<char>::length(name) : 0;
    if (length == 0 || length > GroupManagerBase::kMaxNameLength)
    {
        ThrowLuaBindingException("%s_%s: Invalid group name", K::kPrefix, function);
    }
}

template <class K>
typename K::Ref Create(const char* name)
{
    SimulationGuard::CheckChange("a group function");
    CheckName<K>(name, "Create");
    GroupManagerBase& manager = K::Manager();
    // The lookup must come before CreateGroup, or the group just created could set off the warning
    // itself. The warning goes to the scripting system even when the manager belongs to the Lua
    // state, so without that system a name in use throws and nothing is created.
    if (manager.FindGroup(name) != nullptr)
    {
        CurrentVesk().LogMessage(Vesk::kLogWarning,
                                 "%s_Create: Group with name %s already exists, be very careful!",
                                 K::kPrefix, name);
    }
    return typename K::Ref{manager.CreateGroup(name)};
}

template <class K>
void Destroy(typename K::Ref group)
{
    SimulationGuard::CheckChange("a group function");
    // The group is deleted by id through the manager of the current context, so it must be one of
    // that manager's groups.
    K::Manager().DeleteGroup(group.group->GetID());
}

// A name without a group is an error here, while Exists answers the same lookup with false. An
// invalid name throws in both.
template <class K>
typename K::Ref FromName(const char* name)
{
    CheckName<K>(name, "FromName");
    GMGroupBase* group = K::Manager().FindGroup(name);
    if (group == nullptr)
    {
        ThrowLuaBindingException("%s_FromName: %s with name %s does not exist", K::kPrefix,
                                 K::kPrefix, name);
    }
    return typename K::Ref{group};
}

template <class K>
bool Exists(const char* name)
{
    CheckName<K>(name, "Exists");
    return K::Manager().FindGroup(name) != nullptr;
}

template <class K>
const char* GetName(typename K::Ref group)
{
    return group.group->GetName().c_str();
}

// Equals CountSpawned plus CountDeSpawned, since a resolved member falls into exactly one of the
// two lists.
template <class K>
int Count(typename K::Ref group)
{
    return static_cast<int>(Members<K>(*group.group).size());
}

template <class K>
void Clear(typename K::Ref group)
{
    SimulationGuard::CheckChange("a group function");
    group.group->Clear();
}

template <class K>
void Add(typename K::Ref group, typename K::Member* member)
{
    SimulationGuard::CheckChange("a group function");
    // Only the id is handed over, so the group gets no pointer to a member that may later leave
    // the world.
    group.group->Add(member->GetID());
}

template <class K>
void Remove(typename K::Ref group, typename K::Member* member)
{
    SimulationGuard::CheckChange("a group function");
    group.group->Remove(member->GetID());
}

template <class K>
bool Compare(typename K::Ref a, typename K::Ref b)
{
    return a.group->Compare(*b.group);
}

template <class K>
int CountList(typename K::Ref group, List list)
{
    return static_cast<int>(Members<K>(*group.group, list).size());
}

template <class K>
int CountSpawned(typename K::Ref group)
{
    return CountList<K>(group, List::kSpawned);
}

template <class K>
int CountDeSpawned(typename K::Ref group)
{
    return CountList<K>(group, List::kDeSpawned);
}

// Adds b's members (in the world) to a.
template <class K>
void AddGroup(typename K::Ref a, typename K::Ref b)
{
    SimulationGuard::CheckChange("a group function");
    // Members builds its own vector before the first Add, so a and b may be the same group. Ids of
    // b that no longer resolve are not carried over.
    for (typename K::Member* member : Members<K>(*b.group))
    {
        a.group->Add(member->GetID());
    }
}

// a keeps the members that b holds too.
template <class K>
void Intersection(typename K::Ref a, typename K::Ref b)
{
    SimulationGuard::CheckChange("a group function");
    // A copy is walked because Remove changes the group's own list. Unlike AddGroup this compares
    // plain ids, without asking whether they are in the world. With a = {3, 5, 9} and b = {5, 9,
    // 12} only 3 is removed.
    const std::vector<uint32_t> members = a.group->GetMemberIDs();
    for (uint32_t id : members)
    {
        if (!b.group->Contains(id))
        {
            a.group->Remove(id);
        }
    }
}

// The index counts within the chosen list, so a member's index can shift when an earlier one
// spawns or despawns.
template <class K>
typename K::Member* AtIn(typename K::Ref group, unsigned index, List list, const char* function,
                         const char* listName)
{
    const auto members = Members<K>(*group.group, list);
    // Zero needs its own test, because index - 1 would wrap around on an unsigned 0. With three
    // members 1 to 3 are valid and 4 throws.
    if (index == 0 || index > members.size())
    {
        ThrowLuaBindingException("%s: Invalid %s %s index %d", function, listName, K::kListName,
                                 static_cast<int>(index));
    }
    return members[index - 1];
}

template <class K>
typename K::Member* At(typename K::Ref group, unsigned index)
{
    return AtIn<K>(group, index, List::kSpawned, K::kAtName, "Spawned");
}

template <class K>
typename K::Member* DeSpawnedAt(typename K::Ref group, unsigned index)
{
    return AtIn<K>(group, index, List::kDeSpawned, K::kDeSpawnedAtName, "DeSpawned");
}

// The mean position of the spawned members; (0, 0, 0) with a warning when there is none.
template <class K>
Math::Vector3f GetPosition(typename K::Ref group)
{
    const auto members = Members<K>(*group.group, List::kSpawned);
    // Returning here keeps the mean below from multiplying a zero sum by 1 / 0, which would give
    // NaN coordinates.
    if (members.empty())
    {
        CurrentVesk().LogMessage(Vesk::kLogWarning,
                                 "%s_GetPosition: Warning! - Getting position of empty %s %s.  "
                                 "Position will be (0,0,0)",
                                 K::kPrefix, K::kListName, group.group->GetName().c_str());
        return Math::Vector3f{};
    }
    Math::Vector3f sum{};
    for (const typename K::Member* member : members)
    {
        // Each squad weighs the same whatever its size: one with a single member at x 0 and one
        // with four members at x 10 give 5, not 8.
        sum = sum + K::Position(*member);
    }
    return sum * (1.0f / static_cast<float>(members.size()));
}

// One call of the callback for the member at 1-based position n; the answer changes only when
// the call succeeds with a boolean or a number.
template <class K>
void Call(const LuaBinding::StackVarFunction& function, typename K::Ref group, size_t n,
          typename K::Member* member, bool& answer)
{
    lua_State* state = function.state;
    // The callback is known only by its index on its own state's stack; on another state the same
    // index would name an unrelated value.
    if (LuaBinding::GetContext() != state)
    {
        ThrowLuaBindingException(
            "ConvertToStack called with aStackVarFunction that has a "
            "different lua_State than the passed in lua_State.");
    }
    // Nothing below pops the call's result, so the stack height is left to this guard on every way
    // out.
    const LuaStackGuard guard(state);
    // A value that is not a function raises no error and leaves the answer alone. As the answer
    // starts out false, the iterations then return false.
    if (lua_type(state, function.index) != LUA_TFUNCTION)
    {
        return;
    }
    // The call consumes the function and its arguments, so a copy is pushed and the original stays
    // in place for the next member. The three pushes after it must match the argument count given
    // to luax_callalert.
    lua_pushvalue(state, function.index);
    LuaBinding::ParmTraits<typename K::Ref>::Push(group, state);
    lua_pushnumber(state, static_cast<lua_Number>(n));
    LuaBinding::ParmTraits<typename K::Member*>::Push(member, state);
    if (luax_callalert(state, 3, 1))
    {
        bool result = false;
        if (LuaToBool(result, state, -1))
        {
            answer = result;
        }
    }
}

// Calls f for a copy of the despawned list (when asked), then of the spawned list, until f
// answers true.
template <class K>
bool ForEachEx(typename K::Ref group, LuaBinding::StackVarFunction function, bool spawned,
               bool despawned)
{
    bool answer = false;
    for (const List list : {List::kDeSpawned, List::kSpawned})
    {
        if ((list == List::kSpawned && !spawned) || (list == List::kDeSpawned && !despawned))
        {
            continue;
        }
        // Each list is built when its turn comes, so the spawned list shows what callbacks on the
        // despawned one have changed. Within a list the copy keeps order and length fixed while a
        // callback edits the group.
        const auto members = Members<K>(*group.group, list);
        // The position restarts for each list, so a callback can see n = 1 twice when both are
        // asked for.
        for (size_t n = 0; n < members.size(); ++n)
        {
            Call<K>(function, group, n + 1, members[n], answer);
            if (answer)
            {
                return true;
            }
        }
    }
    return false;
}

template <class K>
bool ForEach(typename K::Ref group, LuaBinding::StackVarFunction function)
{
    return ForEachEx<K>(group, function, true, false);
}

// Whether f holds for all (all) or any (not all) of the selected non-empty lists' members;
// false when no list is selected.
template <class K>
bool ForEachAllOrAnyEx(typename K::Ref group, bool all, LuaBinding::StackVarFunction function,
                       bool spawned, bool despawned)
{
    // Both lists are taken before the first call, unlike in ForEachEx, so a member that a callback
    // spawns or despawns is neither visited twice nor missed.
    const auto spawnedMembers = Members<K>(*group.group, List::kSpawned);
    const auto despawnedMembers = Members<K>(*group.group, List::kDeSpawned);
    const bool visitSpawned = spawned && !spawnedMembers.empty();
    const bool visitDeSpawned = despawned && !despawnedMembers.empty();
    // Without this return an empty selection would reach the end undecided and answer true when
    // all is set.
    if (!visitSpawned && !visitDeSpawned)
    {
        return false;
    }
    // The answer carries over between calls, so a callback that fails or returns nothing usable
    // repeats the previous verdict. With all set, such a first call gives false, while a later one
    // counts as passed.
    bool answer = false;
    const auto visit = [&](const std::vector<typename K::Member*>& members, int& result)
    {
        for (size_t n = 0; n < members.size(); ++n)
        {
            Call<K>(function, group, n + 1, members[n], answer);
            // A false settles "all" and a true settles "any"; other answers leave the result
            // undecided and the visit goes on.
            if (all != answer)
            {
                result = answer ? 1 : 0;
                return;
            }
        }
    };
    // Below 0 is undecided, 0 a settled false and 1 a settled true. The second list is visited
    // only while this is undecided.
    int result = -1;
    // Scripts can notice the order, because a settled first list means that the callback never
    // runs for the second.
    if (K::kSpawnedFirst)
    {
        if (visitSpawned)
        {
            visit(spawnedMembers, result);
        }
        if (result < 0 && visitDeSpawned)
        {
            visit(despawnedMembers, result);
        }
    }
    else
    {
        if (visitDeSpawned)
        {
            visit(despawnedMembers, result);
        }
        if (result < 0 && visitSpawned)
        {
            visit(spawnedMembers, result);
        }
    }
    // Still undecided means that each answer equalled all: everyone passed for "all", or no one
    // did for "any". Either way all is the result.
    return result < 0 ? all : result == 1;
}

template <class K>
bool ForEachAllOrAny(typename K::Ref group, bool all, LuaBinding::StackVarFunction function)
{
    return ForEachAllOrAnyEx<K>(group, all, function, true, false);
}

// Over every member entity: all (every one passes) or any (one passes).
template <class Test>
bool AllOrAnyPoint(EGroupRef group, bool all, Test test)
{
    for (const Entity* entity : Members<EntityKind>(*group.group))
    {
        // Despawned members are tested too. An entity without a strategic point fails, so with all
        // set one such member makes the result false.
        const StrategicPointExt* point = GetEntityStrategicPointExt(entity);
        const bool passes = point != nullptr && test(*point);
        if (passes != all)
        {
            return passes;
        }
    }
    // A group with no members in the world ends here too and gives true for all, unlike
    // ForEachAllOrAnyEx, which gives false.
    return all;
}

// A secured point: finished structures on it secure it.
bool ContainsSecuredStrategicPoint(EGroupRef group, bool all)
{
    return AllOrAnyPoint(group, all,
                         [](const StrategicPointExt& point) { return point.HasSecureEntities(); });
}

bool ContainsStrategicPointWithAddons(EGroupRef group, bool all)
{
    return AllOrAnyPoint(group, all,
                         [](const StrategicPointExt& point) { return point.CountAddons() > 0; });
}

bool ContainsSquad(SGroupRef group, unsigned long squadId)
{
    Squad* squad = SquadKind::Find(static_cast<uint32_t>(squadId));
    // The lookup takes 32 bits, so where unsigned long is wider 4294967301 would be cut to 5 and
    // find squad 5. Comparing with the full value rejects that.
    return squad != nullptr && static_cast<unsigned long>(squad->GetID()) == squadId &&
           group.group->Contains(squad->GetID());
}

// all: b's spawned squads are all among a's spawned ones and its despawned among a's despawned
// ones; any: they share a spawned or a despawned squad.
bool ContainsSGroup(SGroupRef a, SGroupRef b, bool all)
{
    for (const List list : {List::kSpawned, List::kDeSpawned})
    {
        const auto inA = Members<SquadKind>(*a.group, list);
        const auto inB = Members<SquadKind>(*b.group, list);
        // A shortcut before the search: three different squads of b cannot all be among two of a.
        if (all && inB.size() > inA.size())
        {
            return false;
        }
        for (const Squad* squad : inB)
        {
            const bool shared = std::find(inA.begin(), inA.end(), squad) != inA.end();
            // With a = {1, 2} and b = {2, 3}, all spawned, "any" stops at 2 with true and "all"
            // stops at 3 with false.
            if (shared != all)
            {
                return shared;
            }
        }
    }
    // Reached when no squad settled it, so a b without squads in the world counts as contained for
    // "all" and shares nothing for "any".
    return all;
}

template <class K>
void Bind(LuaLibrary& library, Velloc& state)
{
    const std::string prefix = std::string(K::kPrefix) + "_";
    // Each result is a temporary string whose c_str() lasts until the end of the full statement,
    // which covers the nested Bind call. A pointer kept for a later statement would dangle.
    const auto name = [&prefix](const char* suffix) { return prefix + suffix; };
    library.StoreLuaBindingObj(state, LuaBinding::Bind(state, name("Create").c_str(), &Create<K>));
    library.StoreLuaBindingObj(state,
                               LuaBinding::Bind(state, name("Destroy").c_str(), &Destroy<K>));
    library.StoreLuaBindingObj(state,
                               LuaBinding::Bind(state, name("FromName").c_str(), &FromName<K>));
    library.StoreLuaBindingObj(state, LuaBinding::Bind(state, name("Exists").c_str(), &Exists<K>));
    library.StoreLuaBindingObj(state,
                               LuaBinding::Bind(state, name("GetName").c_str(), &GetName<K>));
    library.StoreLuaBindingObj(state, LuaBinding::Bind(state, name("Count").c_str(), &Count<K>));
    library.StoreLuaBindingObj(state, LuaBinding::Bind(state, name("Clear").c_str(), &Clear<K>));
    library.StoreLuaBindingObj(state, LuaBinding::Bind(state, name("Add").c_str(), &Add<K>));
    library.StoreLuaBindingObj(state, LuaBinding::Bind(state, name("Remove").c_str(), &Remove<K>));
    library.StoreLuaBindingObj(state,
                               LuaBinding::Bind(state, name("Compare").c_str(), &Compare<K>));
    library.StoreLuaBindingObj(state, LuaBinding::Bind(state, K::kAtName, &At<K>));
    library.StoreLuaBindingObj(state,
                               LuaBinding::Bind(state, name("ForEach").c_str(), &ForEach<K>));
    library.StoreLuaBindingObj(
        state, LuaBinding::Bind(state, name("CountSpawned").c_str(), &CountSpawned<K>));
    library.StoreLuaBindingObj(
        state, LuaBinding::Bind(state, name("CountDeSpawned").c_str(), &CountDeSpawned<K>));
    library.StoreLuaBindingObj(state, LuaBinding::Bind(state, K::kAddGroupName, &AddGroup<K>));
    library.StoreLuaBindingObj(
        state, LuaBinding::Bind(state, name("Intersection").c_str(), &Intersection<K>));
    library.StoreLuaBindingObj(state,
                               LuaBinding::Bind(state, K::kDeSpawnedAtName, &DeSpawnedAt<K>));
    library.StoreLuaBindingObj(
        state, LuaBinding::Bind(state, name("GetPosition").c_str(), &GetPosition<K>));
    library.StoreLuaBindingObj(state,
                               LuaBinding::Bind(state, name("ForEachEx").c_str(), &ForEachEx<K>));
    library.StoreLuaBindingObj(
        state, LuaBinding::Bind(state, name("ForEachAllOrAny").c_str(), &ForEachAllOrAny<K>));
    library.StoreLuaBindingObj(
        state, LuaBinding::Bind(state, name("ForEachAllOrAnyEx").c_str(), &ForEachAllOrAnyEx<K>));
}
}  // namespace

bool LuaGroup::Register(Velloc& state)
{
    Bind<EntityKind>(*this, state);
    Bind<SquadKind>(*this, state);
    StoreLuaBindingObj(state, LuaBinding::Bind(state, "EGroup_ContainsSecuredStrategicPoint",
                                               &ContainsSecuredStrategicPoint));
    StoreLuaBindingObj(state, LuaBinding::Bind(state, "EGroup_ContainsStrategicPointWithAddons",
                                               &ContainsStrategicPointWithAddons));
    StoreLuaBindingObj(state, LuaBinding::Bind(state, "SGroup_ContainsSquad", &ContainsSquad));
    StoreLuaBindingObj(state, LuaBinding::Bind(state, "SGroup_ContainsSGroup", &ContainsSGroup));
    return true;
}
