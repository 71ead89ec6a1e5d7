// Slot items that members carry: a squad weapon goes onto the hardpoint of the first member
// that can take it and comes off again with its record, members that join and leave take and
// hand on what waits for a user, on-add actions run in the record's own updater until the
// record goes, replenishing refills stacks of the item and of its kinds up to their most, and a
// grenade item is thrown through the accessory-weapon action, a charge a shot, after which the
// hardpoint gets its rifle back; thrown by an ability used on several targets it turns to the
// next of them after each shot.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/world.h"
#include "engine/filesystem/chunky.h"
#include "game/gameengine/worldchunktest.h"
#include "game/gamemod/simulation/abilities/ability.h"
#include "game/gamemod/simulation/actions/core/action.h"
#include "game/gamemod/simulation/actions/core/actionexecutecontext.h"
#include "game/gamemod/simulation/actions/core/actioninfo.h"
#include "game/gamemod/simulation/actions/core/actionupdater.h"
#include "game/gamemod/simulation/actions/targetvalidation.h"
#include "game/gamemod/simulation/actions/useaccessoryweaponaction.h"
#include "game/gamemod/simulation/combatblueprints.h"
#include "game/gamemod/simulation/extensions/combatext.h"
#include "game/gamemod/simulation/extensions/squaditemslotext.h"
#include "game/gamemod/simulation/propertybags/abilitybag.h"
#include "game/gamemod/simulation/propertybags/slotitembag.h"
#include "game/gamemod/simulation/simworld.h"
#include "game/gamemod/simulation/wargear/slotitemcontainer.h"
#include "game/gamemod/simulation/weapon/weaponhardpoint.h"

namespace
{
using simtest::kPlayerA;

// A running action that counts its updates and whether it was stopped.
struct Tally
{
    int executed = 0;
    int updates = 0;
    int stops = 0;
};

class TallyAction final : public Action
{
public:
    explicit TallyAction(Tally& tally) : m_tally(tally) {}
    void Stop() override { ++m_tally.stops; }
    bool Update() override
    {
        ++m_tally.updates;
        return true;
    }
    bool IsAlive() const override { return true; }
    const char* GetName() const override { return "TallyAction"; }

private:
    Tally& m_tally;
};

class TallyActionInfo final : public ActionInfo
{
public:
    bool Load(AttributesInterface&) override { return true; }
    std::unique_ptr<Action> Execute(const ConstOwnerPointer&, const Target& target,
                                    const ActionExecuteContext&) const override
    {
        ++tally.executed;
        lastTarget = target;
        return std::make_unique<TallyAction>(tally);
    }
    mutable Tally tally;
    mutable Target lastTarget;
};

// Keeps the context its list ran with.
class ContextProbe final : public ActionInfo
{
public:
    bool Load(AttributesInterface&) override { return true; }
    std::unique_ptr<Action> Execute(const ConstOwnerPointer&, const Target&,
                                    const ActionExecuteContext& context) const override
    {
        seen = context;
        return nullptr;
    }
    mutable ActionExecuteContext seen;
};

class SlotItemWeapons : public ::testing::Test
{
protected:
    void SetUp() override
    {
        rifle = weapons.Make("weapons\\rifle", 10.0f, 5, 40.0f);
        banner = weapons.Make("weapons\\banner_gun", 20.0f, 5, 40.0f);
        grenade = weapons.Make("weapons\\grenade", 40.0f, 5, 20.0f);
        // Hardpoint 0 holds the rifle by default; hardpoint 1 is empty.
        soldier = simtest::MakeCombatUnit(sim.blueprints, "soldier", 100.0f,
                                          {{simtest::TestWeaponBlueprints::Entry(rifle)}, {}});
        unarmed = simtest::MakeCombatUnit(sim.blueprints, "unarmed", 100.0f, {});
        squadBlueprint = sim.SquadBlueprint("band", {"squad_item_slot_ext"});
        sim.blueprints.SetValue(squadBlueprint, "squad_item_slot_ext", "num_slots", 4.0f);
    }

    const PropertyBagGroup* MakeItem(const std::string& name, void (*configure)(SlotItemBag&),
                                     const PropertyBagGroup* weapon = nullptr,
                                     int32_t weaponType = CombatExtInfo::kTypeSquad)
    {
        auto group = std::make_unique<PropertyBagGroup>(name, name, SlotItemBag::kGroupType,
                                                        static_cast<uint32_t>(items.size() + 1));
        auto bag = std::make_unique<SlotItemBag>();
        bag->itemUses = 1;
        if (weapon != nullptr)
        {
            bag->hasWeapon = true;
            bag->weapon = simtest::TestWeaponBlueprints::Entry(weapon, weaponType);
        }
        if (configure != nullptr)
        {
            configure(*bag);
        }
        group->AddBag(SlotItemBag::kKey, std::move(bag));
        group->SetLoadComplete();
        items.push_back(std::move(group));
        return items.back().get();
    }
    static SlotItemBag& Bag(const PropertyBagGroup* item)
    {
        return const_cast<SlotItemBag&>(*FindSlotItemBag(item));
    }
    static SlotItemContainer& Items(const Squad* squad)
    {
        return const_cast<SquadItemSlotExt*>(GetSquadItemSlotExt(squad))->GetSlotItems();
    }
    Entity* Member(const Squad* squad, size_t index) const
    {
        return sim.world.GetEntityFromID(squad->GetMemberIDs().at(index));
    }
    static const PropertyBagGroup* Current(const Entity& entity, int32_t hardpoint)
    {
        const WeaponHardPoint* mount = CombatExt::Of(entity)->FindHardpoint(hardpoint);
        return mount != nullptr && mount->GetCurrentWeapon() != nullptr
                   ? mount->GetCurrentEntry().weapon
                   : nullptr;
    }
    static bool Offers(const Entity& entity, int32_t hardpoint, const PropertyBagGroup* weapon)
    {
        return CombatExt::Of(entity)->FindHardpoint(hardpoint)->HasWeaponEntry(weapon);
    }

    // The blueprints outlive the world that uses them.
    // The on-add actions of a test's items: their running actions count into it until the world
    // stops them, so it outlives the world.
    TallyActionInfo onAdd;
    std::vector<std::unique_ptr<PropertyBagGroup>> items;
    simtest::TestWeaponBlueprints weapons;
    simtest::SimWorld sim;
    const PropertyBagGroup* rifle = nullptr;
    const PropertyBagGroup* banner = nullptr;
    const PropertyBagGroup* grenade = nullptr;
    const PropertyBagGroup* soldier = nullptr;
    const PropertyBagGroup* unarmed = nullptr;
    const PropertyBagGroup* squadBlueprint = nullptr;
};

TEST_F(SlotItemWeapons, ASquadWeaponGoesOntoAMemberAndComesOffWithItsRecord)
{
    const PropertyBagGroup* item = MakeItem("slot_item\\banner", nullptr, banner);
    Squad* squad = sim.SpawnSquad(squadBlueprint, soldier, kPlayerA, 2, 0.0f, 0.0f);
    SlotItemContainer& slots = Items(squad);

    ASSERT_TRUE(slots.AddItem(item));
    ASSERT_TRUE(slots.AddItem(item));
    // One per member: a hardpoint that holds a squad weapon takes no second one.
    EXPECT_EQ(slots.GetItems()[0].usingEntityID, Member(squad, 0)->GetID());
    EXPECT_EQ(slots.GetItems()[1].usingEntityID, Member(squad, 1)->GetID());
    for (size_t i = 0; i < 2; ++i)
    {
        EXPECT_EQ(Current(*Member(squad, i), 0), banner) << i;
        EXPECT_TRUE(Offers(*Member(squad, i), 0, rifle)) << "the default stays on offer";
    }
    EXPECT_FALSE(slots.AddItem(item)) << "no member is left to carry a third";
    EXPECT_EQ(slots.GetItems().size(), 2u);
    EXPECT_EQ(slots.GetNumSlotsUsed(), 2);

    // Removing the record takes the weapon off and brings back the hardpoint's default.
    ASSERT_TRUE(slots.RemoveItemAt(0));
    EXPECT_FALSE(Offers(*Member(squad, 0), 0, banner));
    EXPECT_EQ(Current(*Member(squad, 0), 0), rifle);
    EXPECT_EQ(Current(*Member(squad, 1), 0), banner);

    // On a hardpoint without a default the weapon leaves nothing behind.
    Bag(item).hardpoint = 1;
    ASSERT_TRUE(slots.AddItem(item));
    Entity& carrier = *sim.world.GetEntityFromID(slots.GetItems().back().usingEntityID);
    EXPECT_EQ(Current(carrier, 1), banner);
    ASSERT_TRUE(slots.RemoveItemAt(slots.GetItems().size() - 1));
    EXPECT_EQ(Current(carrier, 1), nullptr);
    EXPECT_FALSE(Offers(carrier, 1, banner));

    // Accessory weapons wait for their throw: no user, nothing mounted.
    const PropertyBagGroup* pouch =
        MakeItem("slot_item\\pouch", nullptr, grenade, CombatExtInfo::kTypeAccessory);
    ASSERT_TRUE(slots.AddItem(pouch));
    EXPECT_EQ(slots.GetItems().back().usingEntityID, 0u);
    EXPECT_FALSE(Offers(*Member(squad, 0), 0, grenade));
}

// A container holds items with a squad or accessory weapon, never one that brings a default
// weapon, whether asked directly or through a reservation.
TEST_F(SlotItemWeapons, NoContainerHoldsAnItemWithADefaultWeapon)
{
    struct Case
    {
        const char* what;
        int32_t weaponType;
        bool held;
    };
    const Case cases[] = {{"a squad weapon", CombatExtInfo::kTypeSquad, true},
                          {"an accessory", CombatExtInfo::kTypeAccessory, true},
                          {"a default weapon", CombatExtInfo::kTypeDefault, false}};
    Squad* squad = sim.SpawnSquad(squadBlueprint, soldier, kPlayerA, 1, 0.0f, 0.0f);
    SlotItemContainer& items = Items(squad);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const PropertyBagGroup* item =
            MakeItem(std::string("slot_item\\") + c.what, nullptr, banner, c.weaponType);
        EXPECT_EQ(items.CanHold(item, false), c.held);
    }
}

TEST_F(SlotItemWeapons, MembersWhoJoinTakeWaitingWeaponsAndThoseWhoLeaveHandThemOn)
{
    const PropertyBagGroup* item = MakeItem(
        "slot_item\\banner", [](SlotItemBag& bag) { bag.itemUses = 2; }, banner);
    Squad* squad = sim.SpawnSquad(squadBlueprint, soldier, kPlayerA, 2, 0.0f, 0.0f);
    SlotItemContainer& slots = Items(squad);
    ASSERT_TRUE(slots.AddItem(item));
    Entity& first = *Member(squad, 0);
    Entity& second = *Member(squad, 1);
    ASSERT_EQ(slots.GetItems()[0].usingEntityID, first.GetID());
    slots.UseItem(0);  // keep a count that must survive the hand-over

    // The carrier leaves: the other member takes the weapon with the record's count.
    ASSERT_TRUE(squad->RemoveEntity(first));
    EXPECT_FALSE(Offers(first, 0, banner));
    EXPECT_EQ(Current(first, 0), rifle);
    ASSERT_EQ(slots.GetItems().size(), 1u);
    EXPECT_EQ(slots.GetItems()[0].usingEntityID, second.GetID());
    EXPECT_EQ(slots.GetItems()[0].remainingUses, 1);
    EXPECT_EQ(Current(second, 0), banner);

    // The last member leaves: the weapon stays carried without user and keeps its slot.
    ASSERT_TRUE(squad->RemoveEntity(second));
    ASSERT_EQ(slots.GetItems().size(), 1u);
    EXPECT_EQ(slots.GetItems()[0].usingEntityID, 0u);
    EXPECT_EQ(slots.GetNumSlotsUsed(), 1);
    EXPECT_EQ(Current(second, 0), rifle);

    // A member without the hardpoint passes it by; one with it takes it up.
    Entity* bare = sim.Spawn(unarmed, kPlayerA, 3.0f, 0.0f);
    squad->AddEntity(*bare);
    EXPECT_EQ(slots.GetItems()[0].usingEntityID, 0u);
    squad->AddEntity(first);
    EXPECT_EQ(slots.GetItems()[0].usingEntityID, first.GetID());
    EXPECT_EQ(Current(first, 0), banner);

    // A record without user has nothing mounted and may always go.
    ASSERT_TRUE(squad->RemoveEntity(first));
    ASSERT_TRUE(slots.RemoveItemAt(0));
    EXPECT_TRUE(slots.GetItems().empty());
}

TEST_F(SlotItemWeapons, OnAddActionsRunInTheRecordsUpdaterUntilItGoes)
{
    const PropertyBagGroup* kit =
        MakeItem("slot_item\\kit", [](SlotItemBag& bag) { bag.isEntityUser = true; });
    Bag(kit).onAddActions = {&onAdd};
    const PropertyBagGroup* flag = MakeItem("slot_item\\flag", nullptr);
    Bag(flag).onAddActions = {&onAdd};
    Squad* squad = sim.SpawnSquad(squadBlueprint, soldier, kPlayerA, 2, 0.0f, 0.0f);
    SlotItemContainer& slots = Items(squad);

    // An entity-user item works on its member, another on the squad.
    ASSERT_TRUE(slots.AddItem(kit));
    EXPECT_EQ(onAdd.tally.executed, 1);
    EXPECT_EQ(onAdd.lastTarget.GetEntity(), Member(squad, 0));
    EXPECT_EQ(slots.GetItems()[0].usingEntityID, Member(squad, 0)->GetID());
    ASSERT_TRUE(slots.AddItem(flag));
    EXPECT_EQ(onAdd.lastTarget.GetSquad(), squad);
    EXPECT_EQ(slots.GetItems()[1].usingEntityID, 0u);

    for (int step = 0; step < 3; ++step)
    {
        slots.Update();
    }
    EXPECT_EQ(onAdd.tally.updates, 6) << "both records' actions run on";
    ASSERT_TRUE(slots.RemoveItemAt(0));
    EXPECT_EQ(onAdd.tally.stops, 1) << "the removed record's actions stop with it";
    slots.Update();
    EXPECT_EQ(onAdd.tally.updates, 7);

    // A direct record runs nothing.
    ASSERT_TRUE(slots.AddItemDirect(kit));
    EXPECT_EQ(onAdd.tally.executed, 2);
}

TEST_F(SlotItemWeapons, ReplenishingRefillsStacksOfTheItemAndItsKinds)
{
    const PropertyBagGroup* ammo = MakeItem("slot_item\\ammo", nullptr);
    const PropertyBagGroup* shells = MakeItem("slot_item\\shells",
                                              [](SlotItemBag& bag)
                                              {
                                                  bag.itemUses = 2;
                                                  bag.canStack = true;
                                                  bag.canStackMax = 3;
                                              });
    Bag(shells).consumableType = ammo;
    const PropertyBagGroup* flask = MakeItem("slot_item\\flask", nullptr);  // does not stack
    Bag(flask).consumableType = ammo;
    Squad* squad = sim.SpawnSquad(squadBlueprint, soldier, kPlayerA, 1, 0.0f, 0.0f);
    SlotItemContainer& slots = Items(squad);
    ASSERT_TRUE(slots.AddItem(shells));
    ASSERT_TRUE(slots.AddItem(flask));
    slots.UseItem(0);
    slots.UseItem(1);  // the flask empties and leaves (remove_if_empty)
    ASSERT_EQ(slots.GetItems()[0].remainingUses, 1);

    struct Case
    {
        const PropertyBagGroup* by;
        int32_t after;
        size_t events;
    };
    const Case cases[] = {
        {flask, 1, 0},   // not a kind of the shells
        {ammo, 2, 1},    // a kind of the shells: one use more
        {shells, 3, 2},  // the item itself: up to its most
        {shells, 3, 2},  // at its most: nothing
    };
    for (const Case& c : cases)
    {
        slots.Replenish(c.by);
        EXPECT_EQ(slots.GetItems()[0].remainingUses, c.after) << c.by->GetFilename();
        EXPECT_EQ(sim.events.Count(93), c.events) << c.by->GetFilename();
    }
    EXPECT_EQ(slots.GetItems()[0].replenishMax, 3);
    EXPECT_FALSE(slots.AddItem(shells)) << "3 of 3 refuses another copy";
}
}  // namespace

namespace
{
TEST_F(SlotItemWeapons, AGrenadeIsThrownAChargeAShotAndTheRifleComesBack)
{
    const PropertyBagGroup* item = MakeItem(
        "slot_item\\grenades", [](SlotItemBag& bag) { bag.itemUses = 3; }, grenade,
        CombatExtInfo::kTypeAccessory);
    Squad* squad = sim.SpawnSquad(squadBlueprint, soldier, kPlayerA, 1, 0.0f, 0.0f);
    Entity& thrower = *Member(squad, 0);
    Entity* victim = sim.Spawn(soldier, simtest::kEnemy, 0.0f, 8.0f);
    SlotItemContainer& slots = Items(squad);
    ASSERT_TRUE(slots.AddItem(item));

    UseAccessoryWeaponAction action;
    action.accessoryItem = item;
    action.validation = std::make_unique<TargetValidation>(TV_All);
    action.numberOfShots = 2;
    action.switchBackTicks = 1;
    Target target;
    target.SetEntity(*victim);
    const ConstOwnerPointer owner(&thrower);
    ASSERT_TRUE(action.CheckTarget(owner, target));
    std::unique_ptr<Action> state = action.Execute(owner, target, DefaultActionExecuteContext());
    ASSERT_NE(state, nullptr);
    auto& throwing = static_cast<UseAccessoryWeaponActionState&>(*state);

    WeaponHardPoint& mount = *CombatExt::Of(thrower)->GetPrimaryHardpoint();
    EXPECT_TRUE(state->Update());  // equip
    EXPECT_EQ(Current(thrower, 0), grenade);
    EXPECT_FALSE(action.CheckOwner(owner)) << "one accessory weapon at a time";
    EXPECT_TRUE(state->Update());  // ready
    EXPECT_TRUE(state->Update());  // fire
    ASSERT_EQ(throwing.GetStep(), UseAccessoryWeaponActionState::S_Firing);
    Weapon& thrown = *mount.GetCurrentWeapon();
    EXPECT_EQ(thrown.GetRoundsToFire(), 2u);
    EXPECT_EQ(CombatExt::Of(thrower)->GetForcedWeapon(), &thrown);

    thrown.FireRounds(1);
    mount.NotifyWeaponEvent(WeaponHardPoint::WE_Fired);
    EXPECT_EQ(slots.GetItems()[0].remainingUses, 2) << "a charge for the first shot";
    thrown.FireRounds(0);
    mount.NotifyWeaponEvent(WeaponHardPoint::WE_Fired);
    EXPECT_EQ(slots.GetItems()[0].remainingUses, 1);
    EXPECT_EQ(throwing.GetShotsFired(), 2);
    EXPECT_EQ(throwing.GetStep(), UseAccessoryWeaponActionState::S_SwitchBackDelay);

    for (int step = 0; step < 3 && state->Update(); ++step)
    {
    }
    EXPECT_EQ(throwing.GetStep(), UseAccessoryWeaponActionState::S_Done);
    EXPECT_FALSE(state->Update());
    EXPECT_EQ(Current(thrower, 0), rifle) << "the previous weapon is back";
    EXPECT_FALSE(Offers(thrower, 0, grenade));
    EXPECT_EQ(CombatExt::Of(thrower)->GetForcedWeapon(), nullptr);
    EXPECT_TRUE(action.CheckOwner(owner));

    // Asked for its item and the uses left: the decrement item and the owner's charges of it.
    const PropertyBagGroup* asked = nullptr;
    EXPECT_TRUE(action.Gather(owner, AQ_Item, &asked, AGM_First));
    EXPECT_EQ(asked, item);
    RunningMinimum uses;
    EXPECT_TRUE(action.Gather(owner, AQ_UseCount, &uses, AGM_First));
    EXPECT_EQ(uses.Get(), 1);
    EXPECT_FALSE(action.Gather(owner, AQ_Range, &uses, AGM_First));

    // Without charges left the owner cannot throw; "no_decrement" needs none.
    slots.UseItem(0);
    EXPECT_FALSE(action.CheckOwner(owner));
    action.decrement = false;
    EXPECT_TRUE(action.CheckOwner(owner));
    RunningMinimum none;
    while (!slots.GetItems().empty())
    {
        ASSERT_TRUE(slots.RemoveItemAt(0));
    }
    EXPECT_TRUE(action.Gather(owner, AQ_UseCount, &none, AGM_First));
    EXPECT_EQ(none.Get(), 0) << "an owner without the item has none left";
}

TEST_F(SlotItemWeapons, AThrowAtSeveralTargetsTurnsToTheNextAfterEachShot)
{
    const PropertyBagGroup* item = MakeItem(
        "slot_item\\grenades", [](SlotItemBag& bag) { bag.itemUses = 9; }, grenade,
        CombatExtInfo::kTypeAccessory);
    Squad* squad = sim.SpawnSquad(squadBlueprint, soldier, kPlayerA, 1, 0.0f, 0.0f);
    Entity& thrower = *Member(squad, 0);
    ASSERT_TRUE(Items(squad).AddItem(item));
    AbilityTargets targets;
    std::vector<uint32_t> victims;
    for (int i = 0; i < 3; ++i)
    {
        Entity* victim = sim.Spawn(soldier, simtest::kEnemy, -4.0f + 4.0f * i, 8.0f);
        targets[i].SetEntity(*victim);
        victims.push_back(victim->GetID());
    }
    WeaponHardPoint& mount = *CombatExt::Of(thrower)->GetPrimaryHardpoint();
    const auto aimedAt = [&](const UseAccessoryWeaponActionState& state)
    {
        const Entity* entity = state.GetTarget().GetEntity();
        const Entity* locked = CombatExt::Of(thrower)->GetLockedTarget().GetEntity();
        EXPECT_EQ(entity, locked) << "the combat extension's forced target follows";
        return entity != nullptr ? entity->GetID() : 0u;
    };

    // Without a proxy caster the throws go round all three; with one, the first target is the
    // caster's stand-in and the throws go round the other two.
    struct Case
    {
        float proxyCasterRange;
        std::vector<size_t> aims;  // the victims aimed at: at the start, then after each shot
    };
    const Case cases[] = {{-1.0f, {0, 1, 2, 0}}, {10.0f, {1, 2, 1, 2}}};
    for (const Case& c : cases)
    {
        PropertyBagGroup abilityGroup("ability\\volley", "volley", AbilityBag::kGroupType, 950);
        ContextProbe probe;
        auto abilityBag = std::make_unique<AbilityBag>();
        abilityBag->activation = AbilityBag::AA_Timed;
        abilityBag->numberOfTargets = 3;
        abilityBag->proxyCasterRange = c.proxyCasterRange;
        abilityBag->startTargetActions = {&probe};
        abilityGroup.AddBag(AbilityBag::kKey, std::move(abilityBag));
        abilityGroup.SetLoadComplete();
        const ConstOwnerPointer owner(&thrower);
        std::unique_ptr<Ability> used = Ability::CreateAbility(
            abilityGroup, MakeOwnerWithPlayer(owner, sim.world.GetPlayerFromID(kPlayerA)), targets,
            nullptr, true);
        ASSERT_NE(probe.seen.GetEnvironment(), nullptr) << "a use on three targets names them";

        UseAccessoryWeaponAction action;
        action.accessoryItem = item;
        action.validation = std::make_unique<TargetValidation>(TV_All);
        action.numberOfShots = 4;
        action.ownerGroup = &abilityGroup;
        std::unique_ptr<Action> state = action.Execute(owner, targets[0], probe.seen);
        ASSERT_NE(state, nullptr);
        auto& throwing = static_cast<UseAccessoryWeaponActionState&>(*state);
        EXPECT_EQ(throwing.IsMultiTarget(), c.proxyCasterRange > 0.0f);
        for (int step = 0; step < 3; ++step)
        {
            EXPECT_TRUE(state->Update());  // equip, ready, fire
        }
        ASSERT_EQ(throwing.GetStep(), UseAccessoryWeaponActionState::S_Firing);
        EXPECT_EQ(aimedAt(throwing), victims[c.aims[0]]);
        Weapon& thrown = *mount.GetCurrentWeapon();
        for (uint32_t left = 3; left > 0; --left)
        {
            thrown.FireRounds(left);
            mount.NotifyWeaponEvent(WeaponHardPoint::WE_Fired);
            EXPECT_EQ(throwing.GetStep(), UseAccessoryWeaponActionState::S_Retarget);
            EXPECT_TRUE(state->Update());
            EXPECT_EQ(aimedAt(throwing), victims[c.aims[4 - left]]) << "shot " << 4 - left;
        }
        thrown.FireRounds(0);
        mount.NotifyWeaponEvent(WeaponHardPoint::WE_Fired);
        EXPECT_EQ(throwing.GetShotsFired(), 4);
        EXPECT_EQ(throwing.GetStep(), UseAccessoryWeaponActionState::S_SwitchBackDelay);
        state.reset();
        EXPECT_EQ(Current(thrower, 0), rifle);
        used.reset();
    }

    // A use on one target names none: the throw stays on its victim.
    ContextProbe probe;
    PropertyBagGroup single("ability\\single", "single", AbilityBag::kGroupType, 951);
    auto singleBag = std::make_unique<AbilityBag>();
    singleBag->activation = AbilityBag::AA_Timed;
    singleBag->startTargetActions = {&probe};
    single.AddBag(AbilityBag::kKey, std::move(singleBag));
    single.SetLoadComplete();
    AbilityTargets one;
    one[0] = targets[0];
    std::unique_ptr<Ability> used = Ability::CreateAbility(
        single, MakeOwnerWithPlayer(ConstOwnerPointer(&thrower), nullptr), one, nullptr, true);
    EXPECT_EQ(probe.seen.GetEnvironment(), nullptr);
}
}  // namespace

namespace
{
// A throw saved between its two shots comes back in its step with its shot counted and observes
// the hardpoint again: the last shot moves it on to the switch-back delay. Every cut of the
// record, a step beyond the last, more shots than the throw has and a flag out of range are
// refused.
TEST_F(SlotItemWeapons, AThrowSavedBetweenItsShotsIsRestoredInItsStep)
{
    const PropertyBagGroup* item = MakeItem(
        "slot_item\\grenades", [](SlotItemBag& bag) { bag.itemUses = 3; }, grenade,
        CombatExtInfo::kTypeAccessory);
    Squad* squad = sim.SpawnSquad(squadBlueprint, soldier, kPlayerA, 1, 0.0f, 0.0f);
    Entity& thrower = *Member(squad, 0);
    Entity* victim = sim.Spawn(soldier, simtest::kEnemy, 0.0f, 8.0f);
    ASSERT_TRUE(Items(squad).AddItem(item));
    UseAccessoryWeaponAction action;
    action.accessoryItem = item;
    action.validation = std::make_unique<TargetValidation>(TV_All);
    action.numberOfShots = 2;
    action.switchBackTicks = 1;
    Target target;
    target.SetEntity(*victim);
    const ConstOwnerPointer owner(&thrower);
    std::unique_ptr<Action> state = action.Execute(owner, target, DefaultActionExecuteContext());
    ASSERT_NE(state, nullptr);
    for (int step = 0; step < 3; ++step)
    {
        EXPECT_TRUE(state->Update());  // equip, ready, fire
    }
    WeaponHardPoint& mount = *CombatExt::Of(thrower)->GetPrimaryHardpoint();
    Weapon& thrown = *mount.GetCurrentWeapon();
    thrown.FireRounds(1);
    mount.NotifyWeaponEvent(WeaponHardPoint::WE_Fired);
    ASSERT_EQ(static_cast<UseAccessoryWeaponActionState&>(*state).GetShotsFired(), 1);

    const auto save = [](const Action& running)
    {
        return worldchunktest::Write(
            [&](fs::Chunky& chunky)
            {
                chunky.WriteDataChunk("TEST", 1);
                running.SaveState(chunky);
                chunky.PopChunk();
            });
    };
    const auto read = [&](fs::Chunky& chunky)
    {
        chunky.ReadDataChunk("TEST", 1);
        return action.RestoreRunning(state->GetOwner(), state->GetTarget(), chunky);
    };
    const auto restore = [&](const worldchunktest::Bytes& from)
    {
        std::unique_ptr<Action> restored;
        worldchunktest::Read(from, [&](fs::Chunky& chunky) { restored = read(chunky); });
        return restored;
    };
    const worldchunktest::Bytes bytes = save(*state);
    EXPECT_TRUE(
        worldchunktest::RefusesEveryPrefix(bytes, [&](fs::Chunky& chunky) { read(chunky); }));
    // The record follows the chunk's header: the old weapon (8 bytes), the step, the shots,
    // attached.
    const size_t record = worldchunktest::Write(
                              [](fs::Chunky& chunky)
                              {
                                  chunky.WriteDataChunk("TEST", 1);
                                  chunky.PopChunk();
                              })
                              .size();
    for (const auto& [at, value] : {std::pair<size_t, uint32_t>{record + 8, 8u},
                                    std::pair<size_t, uint32_t>{record + 12, 3u}})
    {
        worldchunktest::Bytes damaged = bytes;
        worldchunktest::PutUInt32(damaged, at, value);
        EXPECT_THROW(restore(damaged), fs::ByteStream::Exception) << at - record;
    }
    worldchunktest::Bytes badFlag = bytes;
    badFlag[record + 16] = 2;
    EXPECT_THROW(restore(badFlag), fs::ByteStream::Exception);

    std::unique_ptr<Action> restored = restore(bytes);
    ASSERT_NE(restored, nullptr);
    auto& copy = static_cast<UseAccessoryWeaponActionState&>(*restored);
    EXPECT_EQ(copy.GetStep(), UseAccessoryWeaponActionState::S_Firing);
    EXPECT_EQ(copy.GetShotsFired(), 1);
    thrown.FireRounds(0);
    mount.NotifyWeaponEvent(WeaponHardPoint::WE_Fired);
    EXPECT_EQ(copy.GetShotsFired(), 2);
    EXPECT_EQ(copy.GetStep(), UseAccessoryWeaponActionState::S_SwitchBackDelay);

    // A restored throw that never runs here (the load dropped its ability, or refused a later
    // part) goes without giving the rifle back and without hearing the hardpoint again.
    std::unique_ptr<Action> dropped = restore(bytes);
    ASSERT_NE(dropped, nullptr);
    const auto& droppedThrow = static_cast<const UseAccessoryWeaponActionState&>(*dropped);
    ActionUpdater loaded;
    loaded.AddAction(std::move(dropped));
    EXPECT_EQ(droppedThrow.GetShotsFired(), 1);
    loaded.DropWithoutStopping();
    EXPECT_TRUE(loaded.IsEmpty());
    EXPECT_EQ(mount.GetCurrentWeapon(), &thrown);
    EXPECT_TRUE(mount.HasWeaponEntry(grenade));
    mount.NotifyWeaponEvent(WeaponHardPoint::WE_Fired);  // no observer left behind
    EXPECT_EQ(mount.GetCurrentWeapon(), &thrown);
}
}  // namespace
