#include "game/gamemod/scripting/luamodsquad.h"

#include <cmath>

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "engine/corvane/player.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/corvane/propertysystem/propertybaggroupmanager.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/squad/squadcontroller.h"
#include "engine/corvane/state/basestate.h"
#include "engine/corvane/vesk/corvaneparmtraits.h"
#include "game/gamemod/mod/modworld.h"
#include "game/gamemod/mod/vesk.h"
#include "game/gamemod/scripting/luaconstants.h"
#include "game/gamemod/scripting/scriptargs.h"
#include "game/gamemod/scripting/scriptworld.h"
#include "game/gamemod/scripting/simulationguard.h"
#include "game/gamemod/simulation/blueprintaccess.h"
#include "game/gamemod/simulation/extensionids.h"
#include "game/gamemod/simulation/extensions/healthext.h"
#include "game/gamemod/simulation/extensions/squaduiext.h"
#include "game/gamemod/simulation/grounddynamicsutils.h"
#include "game/gamemod/simulation/spawnhelpers.h"
#include "shared/velloc/binding/luabind.h"

namespace
{
constexpr int32_t kSquadGroupType = 1;

Squad* CreateAndSpawn(const char* function, int blueprintId, Player* player, unsigned count,
                      Math::Vector3f position, Math::Vector3f toward)
{
    SimulationGuard::CheckChange(function);
    const PropertyBagGroupManager* blueprints = PropertyBagGroupManager::Instance();
    const PropertyBagGroup* blueprint =
        blueprints != nullptr && blueprintId >= 0
            ? blueprints->GetGroup(kSquadGroupType, static_cast<uint32_t>(blueprintId))
            : nullptr;
    if (blueprint == nullptr)
    {
        ThrowLuaBindingException("Squad blueprint with id %d not found", blueprintId);
    }
    if (player == nullptr || player->IsKilled())
    {
        ThrowLuaBindingException("Squad_Create cannot be called on a dead player.");
    }
    ScriptArgs::RequireFinite(function, "the position", position);
    ScriptArgs::RequireFinite(function, "the position", toward);
    const BlueprintAccess& access = BlueprintAccess::Instance();
    if (!access.HasBag(blueprint, "squad_loadout_ext"))
    {
        ThrowLuaBindingException("Creating squad failed! Squad blueprint(%s), pos<%.2f,%.2f,%.2f>",
                                 blueprint->GetFilename().c_str(), static_cast<double>(position.x),
                                 static_cast<double>(position.y), static_cast<double>(position.z));
    }
    // A point outside the world is brought inside; the spawn search then finds the nearest
    // passable cells around it.
    Math::Vector3f at = position;
    if (!GroundDynamicsUtils::IsPointInsideWorld2D(Math::Vector2f{at.x, at.z}))
    {
        GroundDynamicsUtils::ClampPositionInsideWorld(at);
        if (Vesk* vesk = ScriptWorld().GetVesk())
        {
            vesk->LogMessage(1, "%s: the position <%.2f,%.2f> was outside the world and clamped",
                             function, static_cast<double>(position.x),
                             static_cast<double>(position.z));
        }
    }
    Squad* squad = SpawnSquadAt(blueprint, player->GetID(), static_cast<int32_t>(count), at, toward,
                                nullptr, access.GetSquadLoadout(blueprint), false);
    if (squad == nullptr)
    {
        ThrowLuaBindingException("Creating squad failed! Squad blueprint(%s), pos<%.2f,%.2f,%.2f>",
                                 blueprint->GetFilename().c_str(), static_cast<double>(position.x),
                                 static_cast<double>(position.y), static_cast<double>(position.z));
    }
    return squad;
}

Squad* SquadCreateAndSpawn(int blueprintId, Player* player, unsigned count, Math::Vector3f position)
{
    return CreateAndSpawn("Squad_CreateAndSpawn", blueprintId, player, count, position, position);
}
Squad* SquadCreateAndSpawnToward(int blueprintId, Player* player, unsigned count,
                                 Math::Vector3f position, Math::Vector3f toward)
{
    return CreateAndSpawn("Squad_CreateAndSpawnToward", blueprintId, player, count, position,
                          toward);
}

template <typename Read>
float SumHealth(const Squad* squad, const Read& read)
{
    float sum = 0.0f;
    for (uint32_t id : squad->GetMemberIDs())
    {
        const Entity* member = ScriptWorld().GetEntityFromID(id);
        const auto* health =
            member != nullptr && member->GetController() != nullptr
                ? dynamic_cast<const HealthExt*>(member->GetController()->QI(EXTID_Health))
                : nullptr;
        if (health != nullptr)
        {
            sum += read(*health);
        }
    }
    return sum;
}
float SquadGetHealth(const Squad* squad)
{
    return SumHealth(squad, [](const HealthExt& health) { return health.GetHealth(); });
}
float SquadGetHealthMax(const Squad* squad)
{
    return SumHealth(squad,
                     [](const HealthExt& health)
                     {
                         const float cached = health.GetCachedMaxHealth();
                         return cached > -3.4028235e38f ? cached : health.GetMaxHealth();
                     });
}

int SquadGetActiveCommand(const Squad* squad)
{
    const BaseState* state = squad->GetController() != nullptr
                                 ? squad->GetController()->GetStateProcessor().GetCurrentState()
                                 : nullptr;
    if (state == nullptr)
    {
        ThrowLuaBindingException(
            "No Squad state Active, all entities have been despawned or destroyed");
    }
    return state->GetStateID();
}

// The HUD overrides of a squad's decorator and minimap indicator.
SquadUIExt& RequireSquadUI(const Squad* squad, const char* function)
{
    SquadUIExt* ui = SquadUIExt::OfSquad(squad);
    if (ui == nullptr)
    {
        ThrowLuaBindingException("%s: the squad has no squad_ui_ext", function);
    }
    return *ui;
}

void EnableSquadDecorator(const Squad* squad, bool shown)
{
    RequireSquadUI(squad, "UI_EnableSquadDecorator")
        .SetDecoratorOverride(shown ? SquadUIExt::kDecoratorShown : SquadUIExt::kDecoratorHidden);
}

void ResetSquadDecorator(const Squad* squad)
{
    RequireSquadUI(squad, "UI_ResetSquadDecorator")
        .SetDecoratorOverride(SquadUIExt::kDecoratorByBlueprint);
}

void EnableSquadMinimapIndicator(const Squad* squad, bool shown)
{
    RequireSquadUI(squad, "UI_EnableSquadMinimapIndicator").SetMinimapIndicator(shown);
}

const LuaConstant kConstants[] = {
    {"SQUADSTATEID_Idle", 0},
    {"SQUADSTATEID_Move", 1},
    {"SQUADSTATEID_Stop", 2},
    {"SQUADSTATEID_Combat", 3},
    {"SQUADSTATEID_Capture", 4},
    {"SQUADSTATEID_Ability", 5},
    {"SQUADSTATEID_Construction", 6},
    {"SQUADSTATEID_Load", 7},
    {"SQUADSTATEID_Unload", 8},
    {"SQUADSTATEID_HoldUnload", 9},
    {"SQUADSTATEID_Retreat", 10},
    {"SQUADSTATEID_WeaponTransition", 11},
    {"SQUADSTATEID_AttackMove", 12},
    {"SQUADSTATEID_Patrol", 13},
    {"SQUADSTATEID_Melee", 14},
    {"SQUADSTATEID_Jump", 15},
    {"SQUADSTATEID_HunkerDown", 16},
    {"SQUADSTATEID_Pickup", 17},
    {"SQUADSTATEID_Plan", 18},
    {"MM_Auto", 0},
    {"MM_ForceTense", 1},
    {"MM_ForceCalm", 2},
};
}  // namespace

bool LuaModSquad::Register(Velloc& state)
{
    SetLuaConstants(state, kConstants);
    const auto bind = [&](const char* name, auto function)
    { StoreLuaBindingObj(state, LuaBinding::Bind(state, name, function)); };
    bind("Squad_CreateAndSpawn", &SquadCreateAndSpawn);
    bind("Squad_CreateAndSpawnToward", &SquadCreateAndSpawnToward);
    bind("Squad_GetHealth", &SquadGetHealth);
    bind("Squad_GetHealthMax", &SquadGetHealthMax);
    bind("Squad_GetActiveCommand", &SquadGetActiveCommand);
    bind("UI_EnableSquadDecorator", &EnableSquadDecorator);
    bind("UI_ResetSquadDecorator", &ResetSquadDecorator);
    bind("UI_EnableSquadMinimapIndicator", &EnableSquadMinimapIndicator);
    return true;
}
