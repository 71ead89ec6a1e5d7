// Fuzz target: a unit's own out-of-control data (the "out_of_control" section of its
// "extreme_death_ext" bag: "min_ooc_time" and a "custom_ooc_info" of "types\out_of_control_info")
// read from a fuzzed attribute text, validated and then run. A vehicle with those values, under
// way in a small world with two run-target markers beside its path, is sent out of control and
// stepped until it dies, for at most 200 ticks. The values read are finite and in their ranges
// (the maximum distance never below the minimum); the run never takes the unit outside the
// world; a unit for which no run could be started dies on its next step; a unit still running
// at the end goes with the world.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string_view>
#include <utility>

#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/memory/mempool.h"
#include "engine/util/attrib/attributesinterface.h"
#include "engine/util/attrib/attrtext.h"
#include "game/gamemod/ground/groundworld.h"
#include "game/gamemod/simulation/actions/core/actionexecutecontext.h"
#include "game/gamemod/simulation/actions/core/actioninfo.h"
#include "game/gamemod/simulation/actions/core/registergameactions.h"
#include "game/gamemod/simulation/actions/outofcontrolaction.h"
#include "game/gamemod/simulation/actions/registereffectactions.h"
#include "game/gamemod/simulation/propertybags/extremedeathextinfo.h"
#include "game/gamemod/simulation/propertybags/ooctargetextinfo.h"
#include "game/gamemod/simulation/states/stateoutofcontrol.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace
{
constexpr float kHalfWorld = 32.0f;
constexpr int kTicks = 200;

template <class Bag>
void AddBag(const PropertyBagGroup* blueprint, std::unique_ptr<Bag> bag)
{
    const_cast<PropertyBagGroup&>(*blueprint).AddBag(Bag::kKey, std::move(bag));
}

bool InRange(float value, float low, float high)
{
    return std::isfinite(value) && value >= low && value <= high;
}

bool IsAlive(const groundtest::GroundWorld& ground, uint32_t id)
{
    const Entity* unit = ground.sim.world.GetEntityFromID(id);
    return unit != nullptr && unit->HasEntityFlag(Entity::EF_Alive);
}

void Run(AttributeTree& tree)
{
    groundtest::GroundWorld ground(2 * static_cast<int32_t>(kHalfWorld),
                                   2 * static_cast<int32_t>(kHalfWorld));
    ground.Generate();
    const PropertyBagGroup* blueprint = ground.Runaway("ebps\\fuzz_runner");
    auto death = std::make_unique<ExtremeDeathExtInfo>();
    AttributesInterface attributes(tree, blueprint->GetFilename());
    attributes.EnterChild(0);
    death->Load(attributes, *blueprint);
    death->PostLoadValidate(*blueprint);
    const ExtremeDeathExtInfo& read = *death;
    AddBag(blueprint, std::move(death));
    if (read.minOOCTime < 0)
    {
        std::abort();
    }
    const PropertyBagGroup* markerBlueprint =
        ground.sim.blueprints.Make("ebps\\fuzz_marker", {"ooc_target_ext"});
    AddBag(markerBlueprint, std::make_unique<OOCTargetExtInfo>());
    ground.sim.Spawn(markerBlueprint, simtest::kEnemy, -8.5f, 6.5f);
    ground.sim.Spawn(markerBlueprint, simtest::kEnemy, 4.5f, -10.5f);

    Entity* runner = ground.Unit(blueprint, -20.5f, 0.5f);
    runner->SetHeading({1.0f, 0.0f, 0.0f});
    const OutOfControlInfo* values = GetOutOfControlInfo(runner);
    if (values == nullptr)
    {
        return;  // neither its own values nor a tuning: nothing to run with
    }
    if (!InRange(values->minDistance, 0.0f, 1000.0f) ||
        !InRange(values->maxDistance, values->minDistance, 1000.0f) ||
        !InRange(values->maxTurnAngle, 0.0f, 6.2832f) ||
        !InRange(values->lowestSpeedFromTurnAllowed, 0.1f, 1.0f))
    {
        std::abort();
    }
    (void)groundtest::GroundWorld::Ground(*runner).RequestMoveFull(
        groundtest::GroundWorld::At(20.5f, 0.5f), 0.0f, 1, 1.0f, 0, {0.0f, 0.0f}, -1, false);
    ground.Step(3);

    Target target;
    target.SetEntity(*runner);
    OutOfControlAction action;
    if (!action.CheckTarget(ConstOwnerPointer(runner), target))
    {
        return;
    }
    action.Execute(ConstOwnerPointer(runner), target, DefaultActionExecuteContext());
    const auto* state = dynamic_cast<const StateOutOfControl*>(
        runner->GetController()->QIState(StateOutOfControl::kStateID));
    const bool forceDeath = state != nullptr && state->IsActive() && state->IsForceDeath();
    const uint32_t id = runner->GetID();
    for (int tick = 0; tick < kTicks && IsAlive(ground, id); ++tick)
    {
        const Math::Vector3f p = ground.sim.world.GetEntityFromID(id)->GetPosition();
        if (!std::isfinite(p.x) || !std::isfinite(p.z) || std::fabs(p.x) > kHalfWorld ||
            std::fabs(p.z) > kHalfWorld)
        {
            std::abort();  // ran out of the world
        }
        ground.Step();
        if (forceDeath && tick == 0 && IsAlive(ground, id))
        {
            std::abort();  // a unit that could not run outlived its next step
        }
    }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool registered =
        (GameActions::RegisterActionCreators(), GameActions::RegisterEffectActionCreators(), true);
    (void)registered;
    AttributeTree tree;
    AttrReadError error;
    if (!AttrText::Parse(std::string_view(reinterpret_cast<const char*>(data), size), tree,
                         error) ||
        tree.GetNode(AttributeTree::kRoot).childCount == 0)
    {
        return 0;
    }
    Run(tree);
    ActionInfoRegistry::Global().DestroyAll();
    MemPoolClear(GetActionInfoPool());
    return 0;
}
