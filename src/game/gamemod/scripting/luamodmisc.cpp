/*
 * Gives scripts one-off effects on the world: terrain deformations and a few simulation actions
 * run without a blueprint. The functions with an effect first pass SimulationGuard::CheckChange,
 * then check their input, build a Target or a description, and hand it to the deformation object
 * or to an action. Actions on an entity are run and dropped within the call, while the dca action
 * is handed to the world and runs on. The actions share one empty execute context.
 */
#include "game/gamemod/scripting/luamodmisc.h"

#include <cmath>
#include <memory>

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/player.h"
#include "engine/corvane/target/ownerpointer.h"
#include "engine/corvane/target/target.h"
#include "engine/corvane/vesk/corvaneparmtraits.h"
#include "engine/math/matrix.h"
#include "game/gamemod/mod/modterraindeformation.h"
#include "game/gamemod/scripting/gameparmtraits.h"
#include "game/gamemod/scripting/simulationguard.h"
#include "game/gamemod/simulation/actions/core/action.h"
#include "game/gamemod/simulation/actions/core/actionexecutecontext.h"
#include "game/gamemod/simulation/actions/core/actionworld.h"
#include "game/gamemod/simulation/actions/makewreckaction.h"
#include "game/gamemod/simulation/actions/outofcontrolaction.h"
#include "game/gamemod/simulation/actions/triggerdcaactioninfo.h"
#include "shared/velloc/binding/luabind.h"

namespace
{
// The shared empty context of the actions scripts run.
const ActionExecuteContext& EmptyContext()
{
    // Built on the first call and kept until the program ends, so a reference to it stays valid
    // for actions that outlive the script call.
    static const ActionExecuteContext s_empty;
    return s_empty;
}

void ApplyDeformation(const char* name, float x, float z, float scaleX, float scaleZ,
                      float verticalScale)
{
    SimulationGuard::CheckChange("ModMisc_ApplyDeformation");
    ModTerrainDeformation* deformation = ModTerrainDeformation::Instance();
    // This test comes before the number checks, so an empty name returns quietly even when a value
    // is not finite.
    if (*name == 0 || deformation == nullptr)
    {
        return;
    }
    if (!std::isfinite(x) || !std::isfinite(z) || !std::isfinite(scaleX) ||
        !std::isfinite(scaleZ) || !std::isfinite(verticalScale))
    {
        ThrowLuaBindingException("ModMisc_ApplyDeformation: a value is not finite");
    }
    TerrainDeformDesc description;
    description.name = name;
    description.scale = Math::Vector2f{scaleX, scaleZ};
    description.rotation = 0.0f;
    description.verticalScale = verticalScale;
    description.deformType = TerrainDeformDesc::DT_Additive;
    Math::Matrix43f transform;
    // The height is fixed at 0; only x and z place the deformation.
    transform.SetIdentityWithTranslation(Math::Vector3f{x, 0.0f, z});
    deformation->ApplyDeformation(transform, description);
}

// One run of a default action on a live, spawned entity (owner and target); only its
// immediate effect stays: a running action it hands back is dropped at once.
void RunOnceOn(const ActionInfo& action, Entity* entity, const char* function)
{
    // The guard runs before the entity is tested, so a call at a forbidden moment is reported even
    // when the entity is missing or dead.
    SimulationGuard::CheckChange(function);
    if (entity == nullptr || entity->GetController() == nullptr ||
        !entity->HasEntityFlag(Entity::EF_Alive) || !entity->HasEntityFlag(Entity::EF_Spawned))
    {
        return;
    }
    Target target;
    target.SetEntity(*entity);
    std::unique_ptr<Action> running =
        action.Execute(ConstOwnerPointer(entity), target, EmptyContext());
    // Dropping the action here ends it while the ActionInfo is still alive; callers pass a
    // temporary that lasts only until this function returns.
    running.reset();
}

void MakeWreck(Entity* entity)
{
    RunOnceOn(MakeWreckAction{}, entity, "ModMisc_MakeWreckAction");
}

void OutOfControl(Entity* entity)
{
    RunOnceOn(OutOfControlAction{}, entity, "ModMisc_OOCAction");
}

// The named dca action at the position for the time (tenths of seconds, truncated), owned by
// the player; it runs on in the world's action updater.
void TriggerDca(const char* name, float seconds, Math::Vector3f position, Player* player)
{
    SimulationGuard::CheckChange("ModMisc_TriggerDcaAction");
    // The limit keeps the conversion below in range: 1.0e8 seconds become 1.0e9 tenths, under the
    // int32 maximum of 2147483647. A duration of 2.57 seconds becomes 25 tenths.
    if (!std::isfinite(seconds) || std::fabs(seconds) > 1.0e8f)
    {
        ThrowLuaBindingException("ModMisc_TriggerDcaAction: the duration is out of range");
    }
    const TriggerDcaActionInfo info(name, static_cast<int32_t>(seconds * 10.0f));
    Target target;
    target.SetPosition(position);
    // The action is handed over to the world instead of being dropped as in RunOnceOn, because its
    // effect lasts beyond this call.
    AddRunningActionToWorld(info.Execute(ConstOwnerPointer(player), target, EmptyContext()));
}

// Bound to both the start and the end name, so scripts with profiling marks run unchanged.
void ProfileMark(const char* /*name*/) {}
}  // namespace

bool LuaModMisc::Register(Velloc& state)
{
    StoreLuaBindingObj(state,
                       LuaBinding::Bind(state, "ModMisc_ApplyDeformation", &ApplyDeformation));
    StoreLuaBindingObj(state, LuaBinding::Bind(state, "ModMisc_MakeWreckAction", &MakeWreck));
    StoreLuaBindingObj(state, LuaBinding::Bind(state, "ModMisc_OOCAction", &OutOfControl));
    StoreLuaBindingObj(state, LuaBinding::Bind(state, "ModMisc_TriggerDcaAction", &TriggerDca));
    StoreLuaBindingObj(state, LuaBinding::Bind(state, "ModMisc_ProfileStart", &ProfileMark));
    StoreLuaBindingObj(state, LuaBinding::Bind(state, "ModMisc_ProfileEnd", &ProfileMark));
    return true;
}
