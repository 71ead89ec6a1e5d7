#include "game/gamemod/scripting/luagroup.h"

#include <string>
#include <vector>

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/vesk/corvaneparmtraits.h"
#include "engine/velloc/luax.h"
#include "game/gamemod/mod/groupmanagerbase.h"
#include "game/gamemod/mod/modworld.h"
#include "game/gamemod/mod/vesk.h"
#include "game/gamemod/scripting/gameparmtraits.h"
#include "game/gamemod/scripting/simulationguard.h"
#include "shared/velloc/binding/luabind.h"

namespace
{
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
    static constexpr const char* kPrefix = "EGroup";
    static constexpr const char* kListName = "EntityGroupObs";
    static constexpr const char* kAtName = "EGroup_GetSpawnedEntityAt";
    static GroupManagerBase& Manager() { return CurrentVesk().GetEGroupManager(); }
    static Entity* Find(uint32_t id) { return ModWorld::Instance()->GetEntityFromID(id); }
};
struct SquadKind
{
    using Ref = SGroupRef;
    using Member = Squad;
    static constexpr const char* kPrefix = "SGroup";
    static constexpr const char* kListName = "SquadGroupObs";
    static constexpr const char* kAtName = "SGroup_GetSpawnedSquadAt";
    static GroupManagerBase& Manager() { return CurrentVesk().GetSGroupManager(); }
    static Squad* Find(uint32_t id) { return ModWorld::Instance()->GetSquadFromID(id); }
};

// The members in the world, in the order added.
template <class K>
std::vector<typename K::Member*> Members(const GMGroupBase& group)
{
    std::vector<typename K::Member*> members;
    for (uint32_t id : group.GetMemberIDs())
    {
        if (typename K::Member* member = K::Find(id))
        {
            members.push_back(member);
        }
    }
    return members;
}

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
    K::Manager().DeleteGroup(group.group->GetID());
}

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
typename K::Member* At(typename K::Ref group, unsigned index)
{
    const auto members = Members<K>(*group.group);
    if (index == 0 || index > members.size())
    {
        ThrowLuaBindingException("%s: Invalid Spawned %s index %d", K::kAtName, K::kListName,
                                 static_cast<int>(index));
    }
    return members[index - 1];
}

template <class K>
bool ForEach(typename K::Ref group, LuaBinding::StackVarFunction function)
{
    lua_State* state = function.state;
    bool answer = false;
    const auto members = Members<K>(*group.group);
    for (size_t n = 0; n < members.size(); ++n)
    {
        const int top = lua_gettop(state);
        lua_pushvalue(state, function.index);
        LuaBinding::ParmTraits<typename K::Ref>::Push(group, state);
        lua_pushnumber(state, static_cast<lua_Number>(n + 1));
        LuaBinding::ParmTraits<typename K::Member*>::Push(members[n], state);
        if (luax_callalert(state, 3, 1))
        {
            bool result = false;
            if (LuaToBool(result, state, -1))
            {
                answer = result;
            }
        }
        lua_settop(state, top);
        if (answer)
        {
            return true;
        }
    }
    return false;
}

template <class K>
void Bind(LuaLibrary& library, Velloc& state)
{
    const std::string prefix = std::string(K::kPrefix) + "_";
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
}
}  // namespace

bool LuaGroup::Register(Velloc& state)
{
    Bind<EntityKind>(*this, state);
    Bind<SquadKind>(*this, state);
    return true;
}
