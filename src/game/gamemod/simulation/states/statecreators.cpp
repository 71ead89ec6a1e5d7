/*
 * Defines one constant record per kind of state, pairing its maker with the condition a controller
 * must meet, and lists the records in a fixed order. RegisterStateCreators walks the entity list
 * and then the squad list into StateCreatorRegistry, then interns the animator keys and registers
 * the plan step factory; UnregisterStateCreators gives back one use of each creator and
 * unregisters the factory. Lookups by id go through the class name to the same records, so
 * registration, release and lookup all agree on a creator's address.
 */
#include "game/gamemod/simulation/states/statecreators.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "engine/corvane/propertysystem/pbfrinternal.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/squad/squadcontroller.h"
#include "engine/debug/trace.h"
#include "game/gamemod/simulation/animator/animatorvariablekeys.h"
#include "game/gamemod/simulation/extensionids.h"
#include "game/gamemod/simulation/plans/planstatefactory.h"
#include "game/gamemod/simulation/plans/squadstateplan.h"
#include "game/gamemod/simulation/propertybags/blueprintaccess.h"
#include "game/gamemod/simulation/states/squadstateability.h"
#include "game/gamemod/simulation/states/squadstateattackmove.h"
#include "game/gamemod/simulation/states/squadstatecapture.h"
#include "game/gamemod/simulation/states/squadstatecombat.h"
#include "game/gamemod/simulation/states/squadstateconstruction.h"
#include "game/gamemod/simulation/states/squadstateholdunload.h"
#include "game/gamemod/simulation/states/squadstatehunkerdown.h"
#include "game/gamemod/simulation/states/squadstateidle.h"
#include "game/gamemod/simulation/states/squadstatejump.h"
#include "game/gamemod/simulation/states/squadstateload.h"
#include "game/gamemod/simulation/states/squadstatemelee.h"
#include "game/gamemod/simulation/states/squadstatemove.h"
#include "game/gamemod/simulation/states/squadstatepatrol.h"
#include "game/gamemod/simulation/states/squadstatepickup.h"
#include "game/gamemod/simulation/states/squadstateretreat.h"
#include "game/gamemod/simulation/states/squadstatestop.h"
#include "game/gamemod/simulation/states/squadstateunload.h"
#include "game/gamemod/simulation/states/squadstateweapontransition.h"
#include "game/gamemod/simulation/states/squadstateworship.h"
#include "game/gamemod/simulation/states/stateability.h"
#include "game/gamemod/simulation/states/stateanimatorkeys.h"
#include "game/gamemod/simulation/states/statecapture.h"
#include "game/gamemod/simulation/states/stateconstruction.h"
#include "game/gamemod/simulation/states/statecreatorregistrations.h"
#include "game/gamemod/simulation/states/statedead.h"
#include "game/gamemod/simulation/states/stateevacuate.h"
#include "game/gamemod/simulation/states/stategarrison.h"
#include "game/gamemod/simulation/states/stateholdunload.h"
#include "game/gamemod/simulation/states/stateidle.h"
#include "game/gamemod/simulation/states/statejump.h"
#include "game/gamemod/simulation/states/stateknockback.h"
#include "game/gamemod/simulation/states/statemelee.h"
#include "game/gamemod/simulation/states/statemove.h"
#include "game/gamemod/simulation/states/stateoutofcontrol.h"
#include "game/gamemod/simulation/states/stateprojectile.h"
#include "game/gamemod/simulation/states/staterepairengineer.h"
#include "game/gamemod/simulation/states/statestructurebuilding.h"
#include "game/gamemod/simulation/states/stateunconscious.h"

namespace
{
// Conditions: bags are looked up on the controller's blueprint; an extension counts when the
// controller has it, enabled or not (extensions are attached before the states are created).
bool HasBag(const EntityController& controller, const char* bag)
{
    return BlueprintAccess::Instance().HasBag(controller.GetEntity().GetBlueprint(), bag);
}

// Gives each bag name its own plain function with the signature `suits` needs. A function pointer
// cannot carry the name as data, so the name is a template argument instead.
template <const char* Bag>
bool HasEntityBag(const EntityController& controller)
{
    return HasBag(controller, Bag);
}

// These are named arrays because a string literal cannot be a template argument; an array with
// static storage can.
constexpr char kConstructionBag[] = "construction_ext";
constexpr char kMovingBag[] = "moving_ext";
constexpr char kEngineerBag[] = "engineer_ext";
constexpr char kProjectileBag[] = "projectile_ext";
constexpr char kHoldBag[] = "hold_ext";
constexpr char kRepairEngineerBag[] = "repair_engineer_ext";
constexpr char kKnockbackBag[] = "knockback_ext";

// Both the extension and the blueprint bag are required: a controller that has the extension but
// whose blueprint lacks ability_ext does not get the state.
bool SuitsStateAbility(const EntityController& controller)
{
    return controller.QIDisabled(EXTID_Ability) != nullptr && HasBag(controller, "ability_ext");
}

bool SuitsStateMelee(const EntityController& controller)
{
    return controller.QIDisabled(EXTID_Melee) != nullptr && HasBag(controller, "melee_ext");
}

// Only the extension counts here. The other movement states, such as StateMove, test the
// moving_ext bag on the blueprint instead, so the two conditions are not interchangeable.
bool SuitsStateJump(const EntityController& controller)
{
    return controller.QIDisabled(EXTID_Moving) != nullptr;
}

// Looks at the squad's own blueprint and at no extension, so the answer is the same for all squads
// that share a blueprint.
bool SuitsSquadStateCapture(const SquadController& controller)
{
    return BlueprintAccess::Instance().HasBag(controller.GetSquad().GetBlueprint(),
                                              "squad_capture_strategic_point_ext");
}

bool SuitsSquadStateAttackMove(const SquadController& controller)
{
    return controller.QIDisabled(SEXTID_CombatBehaviour) != nullptr;
}

// Wraps the constructor in the signature `create` expects, and converts the pointer to one to
// BaseState on return. The other entity records use a static Create of their class for this.
std::unique_ptr<BaseState> CreateStateJump(EntityController& controller)
{
    return std::make_unique<StateJump>(controller);
}

// Entity states. A creator without a class makes nothing until its state joins the program.
const EntityStateCreator kStateJump{"StateJump", &CreateStateJump, &SuitsStateJump, ESID_Jump};
// A null condition means that every entity controller gets this state, as with StateUnconscious
// and StateIdle. The id in the last field defers making it until first use.
const EntityStateCreator kStateDead{"StateDead", &StateDead::Create, nullptr, ESID_Dead};
const EntityStateCreator kStateKnockback{"StateKnockback", &StateKnockback::Create,
                                         &HasEntityBag<kKnockbackBag>, ESID_Knockback};
const EntityStateCreator kStateGarrison{"StateGarrison", &StateGarrison::Create,
                                        &HasEntityBag<kMovingBag>, ESID_Garrison};
const EntityStateCreator kStateMelee{"StateMelee", &StateMelee::Create, &SuitsStateMelee,
                                     ESID_Melee};
const EntityStateCreator kStateMove{"StateMove", &StateMove::Create, &HasEntityBag<kMovingBag>,
                                    ESID_Move};
const EntityStateCreator kStateOutOfControl{"StateOutOfControl", &StateOutOfControl::Create,
                                            &HasEntityBag<kMovingBag>, ESID_OutOfControl};
const EntityStateCreator kStateUnconscious{"StateUnconscious", &StateUnconscious::Create, nullptr,
                                           ESID_Unconscious};
const EntityStateCreator kStateAbility{"StateAbility", &StateAbility::Create, &SuitsStateAbility,
                                       ESID_Ability};
// Tests construction_ext, whereas StateConstruction below tests engineer_ext. The two names are
// close, but the conditions are separate, and a blueprint with both bags gets both states.
const EntityStateCreator kStateStructureBuilding{
    "StateStructureBuilding", &StateStructureBuilding::Create, &HasEntityBag<kConstructionBag>,
    ESID_StructureBuilding};
const EntityStateCreator kStateIdle{"StateIdle", &StateIdle::Create, nullptr, ESID_Idle};
const EntityStateCreator kStateEvacuate{"StateEvacuate", &StateEvacuate::Create,
                                        &HasEntityBag<kMovingBag>, ESID_Evacuate};
const EntityStateCreator kStateCapture{"StateCapture", &StateCapture::Create,
                                       &HasEntityBag<kMovingBag>, ESID_Capture};
// The condition only decides whether the controller has the state at all. Whether the engineer may
// build a given structure is asked for each target by StateConstruction::CanBuild.
const EntityStateCreator kStateConstruction{"StateConstruction", &StateConstruction::Create,
                                            &HasEntityBag<kEngineerBag>, ESID_Construction};
const EntityStateCreator kStateHoldUnload{"StateHoldUnload", &StateHoldUnload::Create,
                                          &HasEntityBag<kHoldBag>, ESID_HoldUnload};
const EntityStateCreator kStateRepairEngineer{"StateRepairEngineer", &StateRepairEngineer::Create,
                                              &HasEntityBag<kRepairEngineerBag>,
                                              ESID_RepairEngineer};
// Made with the controller: its maker gives none to a blueprint without projectile data.
const EntityStateCreator kStateProjectile{"StateProjectile", &StateProjectile::Create,
                                          &HasEntityBag<kProjectileBag>};

// Squad states.
const SquadStateCreator kSquadStateRetreat{"SquadStateRetreat", &SquadStateRetreat::Create, nullptr,
                                           SSID_Retreat};
// Most squad records have no condition, so every squad controller gets their states; only
// SquadStateCapture and SquadStateAttackMove test the controller. All of them carry an id, so
// AddStateTo has each state made on first use.
const SquadStateCreator kSquadStateMove{"SquadStateMove", &SquadStateMove::Create, nullptr,
                                        SSID_Move};
const SquadStateCreator kSquadStateWeaponTransition{"SquadStateWeaponTransition",
                                                    &SquadStateWeaponTransition::Create, nullptr,
                                                    SSID_WeaponTransition};
const SquadStateCreator kSquadStateCombat{"SquadStateCombat", &SquadStateCombat::Create, nullptr,
                                          SSID_Combat};
const SquadStateCreator kSquadStateAbility{"SquadStateAbility", &SquadStateAbility::Create, nullptr,
                                           SSID_Ability};
const SquadStateCreator kSquadStateConstruction{
    "SquadStateConstruction", &SquadStateConstruction::Create, nullptr, SSID_Construction};
const SquadStateCreator kSquadStateIdle{"SquadStateIdle", &SquadStateIdle::Create, nullptr,
                                        SSID_Idle};
const SquadStateCreator kSquadStateHunkerDown{"SquadStateHunkerDown", &SquadStateHunkerDown::Create,
                                              nullptr, SSID_HunkerDown};
// A squad whose blueprint lacks the capture bag never has this state added, so code that asks such
// a squad for SSID_Capture must allow for its absence.
const SquadStateCreator kSquadStateCapture{"SquadStateCapture", &SquadStateCapture::Create,
                                           &SuitsSquadStateCapture, SSID_Capture};
const SquadStateCreator kSquadStateLoad{"SquadStateLoad", &SquadStateLoad::Create, nullptr,
                                        SSID_Load};
const SquadStateCreator kSquadStateHoldUnload{"SquadStateHoldUnload", &SquadStateHoldUnload::Create,
                                              nullptr, SSID_HoldUnload};
const SquadStateCreator kSquadStateUnload{"SquadStateUnload", &SquadStateUnload::Create, nullptr,
                                          SSID_Unload};
const SquadStateCreator kSquadStateStop{"SquadStateStop", &SquadStateStop::Create, nullptr,
                                        SSID_Stop};
// Depends on the combat behaviour extension, so that extension has to be attached before the
// controller adds its states; one attached later does not bring the state in.
const SquadStateCreator kSquadStateAttackMove{"SquadStateAttackMove", &SquadStateAttackMove::Create,
                                              &SuitsSquadStateAttackMove, SSID_AttackMove};
const SquadStateCreator kSquadStatePatrol{"SquadStatePatrol", &SquadStatePatrol::Create, nullptr,
                                          SSID_Patrol};
const SquadStateCreator kSquadStateMelee{"SquadStateMelee", &SquadStateMelee::Create, nullptr,
                                         SSID_Melee};
const SquadStateCreator kSquadStateJump{"SquadStateJump", &SquadStateJump::Create, nullptr,
                                        SSID_Jump};
const SquadStateCreator kSquadStatePickup{"SquadStatePickup", &SquadStatePickup::Create, nullptr,
                                          SSID_Pickup};
const SquadStateCreator kSquadStatePlan{"SquadStatePlan", &SquadStatePlan::Create, nullptr,
                                        SSID_Plan};
const SquadStateCreator kSquadStateWorship{"SquadStateWorship", &SquadStateWorship::Create, nullptr,
                                           SSID_Worship};

// The registration order.
const std::array<const EntityStateCreator*, ESID_Count> kEntityCreators = {
    &kStateJump,         &kStateDead,
    &kStateKnockback,    &kStateGarrison,
    &kStateMelee,        &kStateMove,
    &kStateOutOfControl, &kStateUnconscious,
    &kStateAbility,      &kStateStructureBuilding,
    &kStateIdle,         &kStateEvacuate,
    &kStateCapture,      &kStateConstruction,
    &kStateHoldUnload,   &kStateRepairEngineer,
    &kStateProjectile};

// The array is sized by SSID_Count, so a new id needs its record here. With fewer entries the rest
// would be null pointers, which the registration loops and FindByName dereference; with more the
// array would not compile. The same holds for the entity list and ESID_Count.
const std::array<const SquadStateCreator*, SSID_Count> kSquadCreators = {
    &kSquadStateRetreat, &kSquadStateMove,       &kSquadStateWeaponTransition,
    &kSquadStateCombat,  &kSquadStateAbility,    &kSquadStateConstruction,
    &kSquadStateIdle,    &kSquadStateHunkerDown, &kSquadStateCapture,
    &kSquadStateLoad,    &kSquadStateHoldUnload, &kSquadStateUnload,
    &kSquadStateStop,    &kSquadStateAttackMove, &kSquadStatePatrol,
    &kSquadStateMelee,   &kSquadStateJump,       &kSquadStatePickup,
    &kSquadStatePlan,    &kSquadStateWorship};

// A key matches only together with its group type: modifier_ext is wanted in group 0 and
// squad_modifier_ext in group 1. CheckStateBagKinds compares both.
constexpr std::array<StateBagKind, 8> kStateBagKinds = {{{"moving_ext", 0},
                                                         {"material_bag", 8},
                                                         {"directfire_ext", 0},
                                                         {"modifier_ext", 0},
                                                         {"squad_modifier_ext", 1},
                                                         {"modifier_apply_ext", 0},
                                                         {"squad_item_slot_ext", 1},
                                                         {"squad_worship_ext", 1}}};

// The record of the list whose name is the class name.
template <typename Creator, size_t N>
const Creator& FindByName(const std::array<const Creator*, N>& list, const char* name)
{
    // Compares the text, not the pointers, since the name comes from another table and equal
    // literals need not share an address.
    const auto found = std::find_if(list.begin(), list.end(),
                                    [name](const Creator* creator)
                                    { return std::strcmp(creator->name, name) == 0; });
    // The first dereference gives the list element, itself a pointer, and the second gives the
    // record. The name must be in the list, so a class renamed in its record has to be renamed in
    // the class name table as well.
    return **found;
}
}  // namespace

namespace
{
using SingleRegistration = void (*)();
// The single registrations, by the creator they register.
const std::array<std::pair<const EntityStateCreator*, SingleRegistration>, 8> kEntityRegistrations{
    {{&kStateDead, &RegisterStateDeadCreator},
     {&kStateKnockback, &RegisterStateKnockbackCreator},
     {&kStateGarrison, &RegisterStateGarrisonCreator},
     {&kStateMelee, &RegisterStateMeleeCreator},
     {&kStateMove, &RegisterStateMoveCreator},
     {&kStateOutOfControl, &RegisterStateOutOfControlCreator},
     {&kStateUnconscious, &RegisterStateUnconsciousCreator},
     {&kStateAbility, &RegisterStateAbilityCreator}}};
// A creator paired with a function here must be the very one that function registers. Otherwise
// the start-up would count a use on one record and UnregisterStateCreators would release it from
// another.
const std::array<std::pair<const SquadStateCreator*, SingleRegistration>, 2> kSquadRegistrations{
    {{&kSquadStateCombat, &RegisterSquadStateCombatCreator},
     {&kSquadStateAbility, &RegisterSquadStateAbilityCreator}}};

// Registers one creator from the start-up list, through its own registration function when it has
// one and directly when it does not. Either way its use count rises by exactly one, which is what
// lets UnregisterStateCreators treat all creators alike.
template <typename Creator, size_t N>
void RegisterInPlace(const Creator& creator,
                     const std::array<std::pair<const Creator*, SingleRegistration>, N>& single)
{
    // Matches by address, the same identity the registry uses. A copy of a record would not be
    // found here and would be registered as a separate creator.
    const auto found = std::find_if(single.begin(), single.end(),
                                    [&creator](const auto& registration)
                                    { return registration.first == &creator; });
    if (found != single.end())
    {
        found->second();
    }
    else
    {
        StateCreatorRegistry::RegisterStateCreator(creator);
    }
}
}  // namespace

// May be called on its own as well as by the start-up. After one call from each the count is 2, so
// UnregisterStateCreators brings it to 1 and the creator stays registered until the other use is
// released through StateCreatorRegistry::UnregisterStateCreator.
void RegisterStateDeadCreator()
{
    StateCreatorRegistry::RegisterStateCreator(kStateDead);
}

void RegisterStateKnockbackCreator()
{
    StateCreatorRegistry::RegisterStateCreator(kStateKnockback);
}

void RegisterStateGarrisonCreator()
{
    StateCreatorRegistry::RegisterStateCreator(kStateGarrison);
}

void RegisterStateMeleeCreator()
{
    StateCreatorRegistry::RegisterStateCreator(kStateMelee);
}

void RegisterStateMoveCreator()
{
    StateCreatorRegistry::RegisterStateCreator(kStateMove);
}

void RegisterStateOutOfControlCreator()
{
    StateCreatorRegistry::RegisterStateCreator(kStateOutOfControl);
}

void RegisterStateUnconsciousCreator()
{
    StateCreatorRegistry::RegisterStateCreator(kStateUnconscious);
}

void RegisterStateAbilityCreator()
{
    StateCreatorRegistry::RegisterStateCreator(kStateAbility);
}

// Registers in the squad registry: the type of the record picks the overload, so this and
// RegisterStateAbilityCreator never touch the same list.
void RegisterSquadStateCombatCreator()
{
    StateCreatorRegistry::RegisterStateCreator(kSquadStateCombat);
}

void RegisterSquadStateAbilityCreator()
{
    StateCreatorRegistry::RegisterStateCreator(kSquadStateAbility);
}

// Each call adds one use to every creator in both lists, so a second call raises the counts from 1
// to 2 without adding entries or changing the order. Each call therefore needs its own
// UnregisterStateCreators.
void RegisterStateCreators()
{
    for (const EntityStateCreator* creator : kEntityCreators)
    {
        RegisterInPlace(*creator, kEntityRegistrations);
    }
    // The squad list has its own registry, so its order matters only among the squad creators and
    // not against the entity ones above.
    for (const SquadStateCreator* creator : kSquadCreators)
    {
        RegisterInPlace(*creator, kSquadRegistrations);
    }
    // The interned keys have no counterpart in UnregisterStateCreators, which takes back only the
    // creators and the plan step factory.
    StateAnimatorKeys::Intern();
    AnimatorVariableKeys::Intern();
    RegisterPlanStepFactory();
}

// Releases directly, without the single registration functions, because those added their use to
// the same records. A call without a matching RegisterStateCreators would take away a use that
// belongs to another caller, if there is one.
void UnregisterStateCreators()
{
    for (const EntityStateCreator* creator : kEntityCreators)
    {
        StateCreatorRegistry::UnregisterStateCreator(*creator);
    }
    for (const SquadStateCreator* creator : kSquadCreators)
    {
        StateCreatorRegistry::UnregisterStateCreator(*creator);
    }
    UnregisterPlanStepFactory();
}

// Gives the fixed list, not the registry's contents: it is complete before RegisterStateCreators
// runs and does not change when creators are released. The array has static storage, so the span
// stays valid.
std::span<const EntityStateCreator* const> GetEntityStateCreatorList()
{
    return kEntityCreators;
}

std::span<const SquadStateCreator* const> GetSquadStateCreatorList()
{
    return kSquadCreators;
}

// Goes from the id to the class name and then to the record, because the list is in registration
// order, not id order. StateConstruction, for example, is state 7 but stands at index 13, while
// index 7 holds StateUnconscious.
const EntityStateCreator& GetEntityStateCreator(EntityStateID id)
{
    return FindByName(kEntityCreators, kEntityStateClassNames.at(static_cast<size_t>(id)));
}

const SquadStateCreator& GetSquadStateCreator(SquadStateID id)
{
    // The id indexes the name table through at(), so one outside the table is caught there instead
    // of reading past the end. A negative id becomes a very large size_t and is caught in the same
    // way.
    return FindByName(kSquadCreators, kSquadStateClassNames.at(static_cast<size_t>(id)));
}

// Returns the record itself with no search by name. It is the same object as in the start-up list,
// so its address also matches the registered creator.
const SquadStateCreator& GetSquadStateMoveCreator()
{
    return kSquadStateMove;
}

const SquadStateCreator& GetSquadStateWeaponTransitionCreator()
{
    return kSquadStateWeaponTransition;
}

std::span<const StateBagKind> GetStateBagKinds()
{
    return kStateBagKinds;
}

// Only reads the bag registry and adds nothing to it, so it has to run after the bag kinds were
// registered; earlier, it would report them as missing.
bool CheckStateBagKinds()
{
    const std::vector<PBFRInternal::BagKind>& kinds = PBFRInternal::GetBagKinds();
    bool all = true;
    for (const StateBagKind& wanted : kStateBagKinds)
    {
        const bool found = std::any_of(kinds.begin(), kinds.end(),
                                       [&wanted](const PBFRInternal::BagKind& kind)
                                       {
                                           // The two null tests come before strcmp, which must not
                                           // be given a null pointer; an entry without a key or
                                           // text simply does not match. A moving_ext registered
                                           // with group type 1 would not match either, since 0 is
                                           // wanted.
                                           return kind.groupType == wanted.groupType &&
                                                  kind.key != nullptr &&
                                                  kind.key->text != nullptr &&
                                                  std::strcmp(kind.key->text, wanted.key) == 0;
                                       });
        // The loop goes on after a miss, so one run traces every missing kind: with two of the
        // eight absent there are two traces and the result is false.
        if (!found)
        {
            dbTracef("MOD -- Bag kind %s (group type %d) the states need is not registered",
                     wanted.key, wanted.groupType);
            all = false;
        }
    }
    return all;
}
