#include "game/gamemod/ai/ailuamilitary.h"

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/corvane/vesk/corvaneparmtraits.h"
#include "engine/corvane/vesk/veskmetatype.h"
#include "engine/velloc/lualibman.h"
#include "engine/velloc/lualibrary.h"
#include "engine/velloc/velloc.h"
#include "game/gamemod/ai/ailuautil.h"
#include "game/gamemod/ai/aiplayer.h"
#include "game/gamemod/ai/aiplayerstats.h"
#include "game/gamemod/ai/aisharedstatistics.h"
#include "game/gamemod/ai/aisquadregistry.h"
#include "game/gamemod/ai/aistatsmilitarypoint.h"
#include "game/gamemod/mod/modalliance.h"
#include "game/gamemod/mod/modplayer.h"
#include "game/gamemod/mod/modworld.h"
#include "game/gamemod/scripting/gameparmtraits.h"
#include "game/gamemod/scripting/modparmtraits.h"
#include "shared/velloc/binding/luabind.h"

namespace
{
// Arguments that may be nil (null then); the functions raise their own errors for them. A
// military point handle whose point has gone reads as null too.
struct OptionalAIPlayer
{
    AIPlayer* ai = nullptr;
};
struct OptionalPoint
{
    AIStatsMilitaryPoint* point = nullptr;
};
struct OptionalModPlayer
{
    ModPlayer* player = nullptr;
};
}  // namespace

template <>
struct LuaBinding::ParmTraits<OptionalAIPlayer>
{
    static bool Pop(OptionalAIPlayer& out, lua_State* state, int index)
    {
        out.ai = nullptr;
        return lua_isnil(state, index) || ParmTraits<AIPlayer*>::Pop(out.ai, state, index);
    }
    static void Push(const OptionalAIPlayer& value, lua_State* state)
    {
        ParmTraits<AIPlayer*>::Push(value.ai, state);
    }
    static const char* GetTypeName() { return ParmTraits<AIPlayer*>::GetTypeName(); }
};

template <>
struct LuaBinding::ParmTraits<OptionalPoint>
{
    static bool Pop(OptionalPoint& out, lua_State* state, int index)
    {
        out.point = nullptr;
        return lua_isnil(state, index) ||
               ParmTraits<AIStatsMilitaryPoint*>::Pop(out.point, state, index) ||
               IsAIHandle(state, index, VESKTYPE_AISTATSMILITARYPOINT);
    }
    // A null point is nil.
    static void Push(const OptionalPoint& value, lua_State* state)
    {
        if (value.point == nullptr)
        {
            lua_pushnil(state);
            return;
        }
        ParmTraits<AIStatsMilitaryPoint*>::Push(value.point, state);
    }
    static const char* GetTypeName() { return ParmTraits<AIStatsMilitaryPoint*>::GetTypeName(); }
};

template <>
struct LuaBinding::ParmTraits<OptionalModPlayer>
{
    static bool Pop(OptionalModPlayer& out, lua_State* state, int index)
    {
        out.player = nullptr;
        return lua_isnil(state, index) || ParmTraits<ModPlayer*>::Pop(out.player, state, index);
    }
    static void Push(const OptionalModPlayer& value, lua_State* state)
    {
        ParmTraits<ModPlayer*>::Push(value.player, state);
    }
    static const char* GetTypeName() { return ParmTraits<ModPlayer*>::GetTypeName(); }
};

namespace
{
constexpr uint32_t kNeutralTeam = 10000;

struct Constant
{
    const char* name;
    int value;
};

const Constant kConstants[] = {
    {"MPT_NONE", AIStatsMilitaryPoint::MPK_None},
    {"MPT_PowerPoint", AIStatsMilitaryPoint::MPK_PowerPoint},
    {"MPT_RequisitionPoint", AIStatsMilitaryPoint::MPK_RequisitionPoint},
    {"MPT_VictoryPoint", AIStatsMilitaryPoint::MPK_VictoryPoint},
    {"MPT_HQ", AIStatsMilitaryPoint::MPK_HQ},
    {"MPT_Spawner", AIStatsMilitaryPoint::MPK_Spawner},
    {"MPT_Defence", AIStatsMilitaryPoint::MPK_Defence},
    {"MPT_ImmobileDefence", AIStatsMilitaryPoint::MPK_ImmobileDefence},
    {"MPT_SupportStructure", AIStatsMilitaryPoint::MPK_SupportStructure},
    {"MPT_COUNT", static_cast<int>(AITargetChoice::kKinds)},
    {"MTARGET_Defend", AISquadRegistry::MTARGET_Defend},
    {"MTARGET_Attack", AISquadRegistry::MTARGET_Attack},
};

AIPlayer& Host(const OptionalAIPlayer& ai)
{
    if (ai.ai == nullptr)
    {
        ThrowLuaBindingException("AIPlayer not valid");
    }
    return *ai.ai;
}

// A valid point; `message` is the error otherwise.
AIStatsMilitaryPoint& ValidPoint(const OptionalPoint& point,
                                 const char* message = "AIMilitaryPoint not valid")
{
    if (point.point == nullptr || !point.point->IsValid())
    {
        ThrowLuaBindingException("%s", message);
    }
    return *point.point;
}

uint32_t TargetKind(unsigned kind)
{
    if (kind >= AISquadRegistry::kTargetKinds)
    {
        ThrowLuaBindingException("MilitaryTargetType not valid");
    }
    return kind;
}

// Null before the host's Init and after its Shutdown.
AISquadRegistry* Registry(const OptionalAIPlayer& ai)
{
    return Host(ai).GetSquadRegistry();
}

const AIStatsManager<AIStatsMilitaryPoint>* PointsOf(const OptionalAIPlayer& ai,
                                                     const OptionalModPlayer& player)
{
    const AISharedStatistics* shared = Host(ai).GetSharedStatistics();
    if (player.player == nullptr)
    {
        ThrowLuaBindingException("ModPlayer not valid");
    }
    const AIPlayerStats* stats =
        shared != nullptr ? shared->FindPlayerStats(player.player->GetID()) : nullptr;
    return stats != nullptr ? &stats->GetMilitaryPoints() : nullptr;
}

const AIStatsManager<AIStatsMilitaryPoint>* NeutralPointsOf(const OptionalAIPlayer& ai)
{
    const AISharedStatistics* shared = Host(ai).GetSharedStatistics();
    return shared != nullptr ? &shared->GetNeutralPoints() : nullptr;
}

OptionalPoint PointAt(const AIStatsManager<AIStatsMilitaryPoint>* points, unsigned index)
{
    return {points != nullptr && index < points->GetCount() ? points->GetObjects()[index]
                                                            : nullptr};
}

unsigned GetTargetCount(OptionalAIPlayer ai, unsigned kind)
{
    const uint32_t list = TargetKind(kind);
    const AISquadRegistry* registry = Registry(ai);
    return registry != nullptr ? static_cast<unsigned>(registry->GetTargetCount(list)) : 0u;
}

OptionalPoint GetTargetAt(OptionalAIPlayer ai, unsigned kind, unsigned index)
{
    const uint32_t list = TargetKind(kind);
    const AISquadRegistry* registry = Registry(ai);
    return {registry != nullptr ? registry->GetTargetAt(list, index) : nullptr};
}

void ClearTargets(OptionalAIPlayer ai, unsigned kind)
{
    const uint32_t list = TargetKind(kind);
    if (AISquadRegistry* registry = Registry(ai))
    {
        registry->ClearTargets(list);
    }
}

void AddTarget(OptionalAIPlayer ai, unsigned kind, OptionalPoint point, FiniteFloat priority)
{
    const uint32_t list = TargetKind(kind);
    AIStatsMilitaryPoint& target = ValidPoint(point);
    if (AISquadRegistry* registry = Registry(ai))
    {
        registry->AddTarget(list, &target, priority.value);
    }
}

void SortAndCapTargets(OptionalAIPlayer ai, unsigned kind)
{
    const uint32_t list = TargetKind(kind);
    if (AISquadRegistry* registry = Registry(ai))
    {
        registry->SortAndCapTargets(list);
    }
}

void SuggestSquadTargets(OptionalAIPlayer ai)
{
    if (AISquadRegistry* registry = Registry(ai))
    {
        registry->SuggestSquadTargets();
    }
}

unsigned GetMilitaryPointCount(OptionalAIPlayer ai, OptionalModPlayer player)
{
    const AIStatsManager<AIStatsMilitaryPoint>* points = PointsOf(ai, player);
    return points != nullptr ? static_cast<unsigned>(points->GetCount()) : 0u;
}

OptionalPoint GetMilitaryPointAt(OptionalAIPlayer ai, OptionalModPlayer player, unsigned index)
{
    return PointAt(PointsOf(ai, player), index);
}

unsigned GetNeutralMilitaryPointCount(OptionalAIPlayer ai)
{
    const AIStatsManager<AIStatsMilitaryPoint>* points = NeutralPointsOf(ai);
    return points != nullptr ? static_cast<unsigned>(points->GetCount()) : 0u;
}

OptionalPoint GetNeutralMilitaryPointAt(OptionalAIPlayer ai, unsigned index)
{
    return PointAt(NeutralPointsOf(ai), index);
}

bool IsMilitaryPointValid(OptionalPoint point)
{
    return point.point != nullptr && point.point->IsValid();
}

unsigned long GetMilitaryPointType(OptionalPoint point)
{
    return static_cast<unsigned long>(
        ValidPoint(point, "AIMilitaryPoint not valid in Military_GetMilitaryPointType").GetKind());
}

bool IsMilitaryPointOwnedByTeam(OptionalPoint point, int team)
{
    const AIStatsMilitaryPoint& valid =
        ValidPoint(point, "AIMilitaryPoint not valid in Military_IsMilitaryPointOwnedByTeam");
    const Entity* entity = valid.GetEntity();
    const ModWorld* world = ModWorld::Instance();
    if (entity->GetOwnerID() == Player::InvalidID || world == nullptr)
    {
        return static_cast<uint32_t>(team) == kNeutralTeam;
    }
    return world->GetAlliance().GetGameTeamID(entity->GetOwnerID()) == team;
}

void SetMilitaryPointImportance(OptionalPoint point, FiniteFloat importance)
{
    ValidPoint(point).SetImportance(importance.value);
}

void ClearMilitaryPointImportance(OptionalPoint point)
{
    ValidPoint(point).ClearImportance();
}

Math::Vector3f GetMilitaryPointPosition(OptionalPoint point)
{
    return ValidPoint(point).GetPosition();
}

float GetMilitaryPointDistanceToBase(OptionalAIPlayer ai, OptionalPoint point)
{
    AIPlayer& host = Host(ai);
    const AIStatsMilitaryPoint& valid = ValidPoint(point);
    AIPlayerStats* own = host.GetOwnStats();
    const Math::Vector3f base = own != nullptr ? own->GetBasePosition() : Math::Vector3f{};
    return Math::Length(valid.GetPosition() - base);
}

Entity* GetMilitaryPointEntity(OptionalPoint point)
{
    return const_cast<Entity*>(ValidPoint(point).GetEntity());
}

// Blueprints stay loaded for the match, so their names outlive the call.
const char* GetMilitaryPointName(OptionalPoint point)
{
    if (point.point == nullptr)
    {
        ThrowLuaBindingException("AIMilitaryPoint not valid");
    }
    const Entity* entity = point.point->GetEntity();
    return entity != nullptr && entity->GetBlueprint() != nullptr
               ? entity->GetBlueprint()->GetFilename().c_str()
               : "NULL";
}

float GetMilitaryPointDiceRoll(OptionalAIPlayer ai, OptionalPoint point)
{
    const AIPlayer& host = Host(ai);
    return ValidPoint(point).GetDiceRoll(host.GetRegistryIndex());
}

class AILuaMilitary : public LuaLibrary
{
public:
    bool Register(Velloc& state) override
    {
        for (const Constant& constant : kConstants)
        {
            state.SetNumber(constant.name, constant.value);
        }
        const auto bind = [&](const char* name, auto function)
        { StoreLuaBindingObj(state, LuaBinding::Bind(state, name, function)); };
        bind("Military_GetTargetCount", &GetTargetCount);
        bind("Military_GetTargetAt", &GetTargetAt);
        bind("Military_ClearTargets", &ClearTargets);
        bind("Military_AddTarget", &AddTarget);
        bind("Military_SortAndCapTargets", &SortAndCapTargets);
        bind("Military_SuggestSquadTargets", &SuggestSquadTargets);
        bind("Military_GetMilitaryPointCount", &GetMilitaryPointCount);
        bind("Military_GetMilitaryPointAt", &GetMilitaryPointAt);
        bind("Military_GetNeutralMilitaryPointCount", &GetNeutralMilitaryPointCount);
        bind("Military_GetNeutralMilitaryPointAt", &GetNeutralMilitaryPointAt);
        bind("Military_IsMilitaryPointValid", &IsMilitaryPointValid);
        bind("Military_GetMilitaryPointType", &GetMilitaryPointType);
        bind("Military_IsMilitaryPointOwnedByTeam", &IsMilitaryPointOwnedByTeam);
        bind("Military_SetMilitaryPointImportance", &SetMilitaryPointImportance);
        bind("Military_ClearMilitaryPointImportance", &ClearMilitaryPointImportance);
        bind("Military_GetMilitaryPointPosition", &GetMilitaryPointPosition);
        bind("Military_GetMilitaryPointDistanceToBase", &GetMilitaryPointDistanceToBase);
        bind("Military_GetMilitaryPointEntity", &GetMilitaryPointEntity);
        bind("Military_GetMilitaryPointName", &GetMilitaryPointName);
        bind("Military_GetMilitaryPointDiceRoll", &GetMilitaryPointDiceRoll);
        return true;
    }
};

AILuaMilitary g_library;
}  // namespace

namespace AIMilitaryLibrary
{
void Install()
{
    InstallAILibrary(kName, g_library);
}

void Uninstall()
{
    LuaLibMan::RemLibrary(kName, &g_library);
}
}  // namespace AIMilitaryLibrary
