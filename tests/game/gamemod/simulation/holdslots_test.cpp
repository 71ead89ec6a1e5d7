#include "game/gamemod/simulation/hold/holdslot.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "combatblueprints.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "engine/corvane/squad/squad.h"
#include "engine/filesystem/filepath.h"
#include "engine/math/rotation.h"
#include "engine/util/crc/crcblock.h"
#include "engine/util/debugrender.h"
#include "game/gamemod/simulation/actions/occupantactions.h"
#include "game/gamemod/simulation/combatblueprints.h"
#include "game/gamemod/simulation/dynamics/terraindebugshapes.h"
#include "game/gamemod/simulation/events/modevents.h"
#include "game/gamemod/simulation/extensionids.h"
#include "game/gamemod/simulation/extensions/combatext.h"
#include "game/gamemod/simulation/extensions/healthext.h"
#include "game/gamemod/simulation/extensions/holdableext.h"
#include "game/gamemod/simulation/extensions/holdext.h"
#include "game/gamemod/simulation/extensions/projectileext.h"
#include "game/gamemod/simulation/hold/combathold.h"
#include "game/gamemod/simulation/hold/combatslotmanager.h"
#include "game/gamemod/simulation/hold/hold.h"
#include "game/gamemod/simulation/hold/holdslotmanager.h"
#include "game/gamemod/simulation/modcommandids.h"
#include "game/gamemod/simulation/propertybags/familymanager.h"
#include "game/gamemod/simulation/propertybags/healthextinfo.h"
#include "game/gamemod/simulation/propertybags/holdableextinfo.h"
#include "game/gamemod/simulation/propertybags/holdextinfo.h"
#include "game/gamemod/simulation/propertybags/markerextinfo.h"
#include "game/gamemod/simulation/propertybags/projectileextinfo.h"
#include "game/gamemod/simulation/propertybags/squadholdableextinfo.h"
#include "game/gamemod/simulation/propertybags/structureextinfo.h"
#include "game/gamemod/simulation/propertybags/weaponbag.h"
#include "game/gamemod/simulation/states/stategarrison.h"
#include "game/gamemod/simulation/weapon/projectileweapon.h"
#include "game/gamemod/simulation/weapon/weaponservices.h"
#include "holdworld.h"
#include "support/tempfolder.h"
#include "testshotlinemap.h"

namespace
{
using holdtest::Marker;
using simtest::kPlayerA;

struct HoldSlotsTest : holdtest::HoldWorld, ::testing::Test
{
    // A gunner with the weapon, loaded into a four-window bunker and seated at a window; the
    // enemy's target dummy blueprint.
    Entity* SeatedGunner(const PropertyBagGroup* weapon)
    {
        const PropertyBagGroup* gunner = simtest::MakeCombatUnit(
            sim.blueprints, "gunner", 100.0f, {{simtest::TestWeaponBlueprints::Entry(weapon)}},
            nullptr, {"moving_ext"});
        dummy = simtest::MakeCombatUnit(sim.blueprints, "dummy", 100.0f, {});
        gunnerBunker = FourSlotBunker();
        Squad* squad = sim.SpawnSquad(squadBlueprint, gunner, kPlayerA, 1, 10.0f, 10.0f);
        GetEntityHoldExt(gunnerBunker)->LoadSquadImmediately(*squad, false, false);
        Step(20);
        return Member(squad, 0);
    }
    const PropertyBagGroup* dummy = nullptr;
    Entity* gunnerBunker = nullptr;
};

// Records what a slot tells.
struct SlotLog : IHoldSlotObserver
{
    void OnEntityAdded(HoldSlot&, Entity* entity, bool full) override
    {
        lines.push_back("added " + std::to_string(entity->GetID()) + (full ? " full" : ""));
    }
    void OnEntityRemoved(HoldSlot&, Entity* entity, bool wasFull) override
    {
        lines.push_back("removed " + std::to_string(entity->GetID()) + (wasFull ? " full" : ""));
    }
    void OnSlotCleared(HoldSlot&) override { lines.push_back("cleared"); }
    std::vector<std::string> lines;
};

TEST_F(HoldSlotsTest, SlotsComeFromTheMarkersInOrderWithTheirKindsAndRoom)
{
    Entity* bunker = FourSlotBunker();
    HoldSlotManager& slots = Slots(bunker);
    ASSERT_EQ(slots.GetSlotCount(), 5u);
    EXPECT_EQ(slots.GetEntranceCount(), 1u);
    EXPECT_EQ(slots.GetCombatSlotCount(), 4u);
    EXPECT_EQ(slots.FindSlot(0)->GetType(), HoldSlot::ST_Entrance);
    EXPECT_EQ(slots.FindSlot(0)->GetCapacity(), 6u) << "an entrance holds the hold's num_slots";
    EXPECT_EQ(slots.FindSlot(2)->GetCapacity(), 1u);
    EXPECT_EQ(slots.FindSlot(7), nullptr);
    EXPECT_STREQ(HoldSlot::TypeText(5), "none");
    EXPECT_STREQ(HoldSlot::StateText(5), "?");
    EXPECT_EQ(slots.FindSlot(3)->GetDebugText(),
              "SlotId(3) State(Enabled) Type(Combat) ECount(0 / 1)");
    // The hold stands at the origin facing +z: local (0.5, 2, 3) is world (0.5, 2, 3) pushed
    // out along +z by an offset.
    const Math::Vector3f at = slots.FindSlot(3)->GetPosition(nullptr, 1.0f);
    EXPECT_FLOAT_EQ(at.x, 0.5f);
    EXPECT_FLOAT_EQ(at.z, 4.0f);
    EXPECT_EQ(slots.FindNearestSlot({1.4f, 0.0f, 9.0f}), slots.FindSlot(4));
    EXPECT_EQ(Manager(bunker).GetFreeSlots().size(), 4u) << "entrances take no part";
}

TEST_F(HoldSlotsTest, AnUprightCombatSlotFacesAlongXAndTheConeTestsTheGroundAngle)
{
    SlotMarker upright = Marker(1, 0.0f, 0.0f);
    // A quarter turn about x: the forward axis stands straight up.
    upright.orientation = {0.70710678f, 0.0f, 0.0f, 0.70710678f};
    Entity* bunker = Bunker({Marker(0, 0.0f, 3.0f, false, 90), upright});
    Math::Vector2f facing;
    ASSERT_TRUE(Slots(bunker).FindSlot(1)->GetFacing(facing));
    EXPECT_FLOAT_EQ(facing.x, 1.0f);
    EXPECT_FLOAT_EQ(facing.y, 0.0f);
    const HoldSlot& front = *Slots(bunker).FindSlot(0);
    struct Case
    {
        Math::Vector3f point;
        bool inside;
    };
    const Case cases[] = {
        {{0.0f, 0.0f, 10.0f}, true},   // straight ahead
        {{6.0f, 0.0f, 9.0f}, true},    // 40 degrees off, inside the 45 of a 90-degree field
        {{8.0f, 0.0f, 8.0f}, false},   // 58 degrees off
        {{0.0f, 0.0f, -5.0f}, false},  // behind
        {{0.0f, 2.0f, 3.0f}, false},   // the slot position itself
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(front.IsPointInCone(c.point, 0.5f), c.inside) << c.point.x << ", " << c.point.z;
    }
    // Without a field of fire the hold's angle applies: cos 60 = 0.5 takes the 58-degree point.
    Entity* wide = Bunker({Marker(0, 0.0f, 3.0f, false, 0)}, "wide");
    EXPECT_TRUE(Slots(wide).FindSlot(0)->IsPointInCone({8.0f, 0.0f, 11.0f}, 0.5f));
}

TEST_F(HoldSlotsTest, DisablingKeepsTheLongerTimeAndMinusOneIsForGood)
{
    Entity* bunker = Bunker({Marker(0, 0.0f, 3.0f, false, 90, 2)});
    HoldSlot& slot = *Slots(bunker).FindSlot(0);
    struct Step
    {
        const char* what;
        int32_t disableFor;  // -2: a destruction level change to `level` instead
        int32_t level;
        int32_t timer;
        bool enabled;
    };
    const Step steps[] = {
        {"50 ticks", 50, 0, 50, false},
        {"30 while 50 remain keeps 50", 30, 0, 50, false},
        {"80 replaces", 80, 0, 80, false},
        {"destruction below the level enables a timed slot", -2, 1, 80, true},
        {"for good", -1, 0, -1, false},
        {"a later level change leaves it", -2, 0, -1, false},
        {"nor does a new time", 10, 0, -1, false},
    };
    for (const Step& step : steps)
    {
        if (step.disableFor == -2)
        {
            slot.OnDestructionLevelChanged(step.level);
        }
        else
        {
            slot.DisableFor(step.disableFor);
        }
        EXPECT_EQ(slot.GetDisableTimer(), step.timer) << step.what;
        EXPECT_EQ(slot.IsEnabled(), step.enabled) << step.what;
    }
    // A timed slot counts down and comes back when the timer reaches 0.
    Entity* other = Bunker({Marker(0, 0.0f, 3.0f)}, "other");
    HoldSlot& timed = *Slots(other).FindSlot(0);
    timed.DisableFor(2);
    for (int tick = 0; tick < 2; ++tick)
    {
        timed.TickDisableTimer();
        EXPECT_FALSE(timed.IsEnabled());
    }
    timed.TickDisableTimer();
    EXPECT_TRUE(timed.IsEnabled());
    // The destruction level reaching the marker's level disables for good.
    Entity* ruin = Bunker({Marker(0, 0.0f, 3.0f, false, 90, 2)}, "ruin");
    Slots(ruin).OnDestructionLevelChanged(2);
    EXPECT_EQ(Slots(ruin).FindSlot(0)->GetDisableTimer(), -1);
}

TEST_F(HoldSlotsTest, TheHoldsOwnDamageClosesTheSlotsItsMarkersName)
{
    // Slot 0 closes at heavy damage (2), slot 1 only on the wreck (3).
    Entity* bunker =
        Bunker({Marker(0, 0.0f, 3.0f, false, 90, 2), Marker(1, 1.0f, 3.0f, false, 90, 3)});
    auto& health = *static_cast<HealthExt*>(bunker->GetController()->QI(EXTID_Health));
    HoldSlot& heavy = *Slots(bunker).FindSlot(0);
    HoldSlot& wreck = *Slots(bunker).FindSlot(1);
    const float full = health.GetMaxHealth();
    EXPECT_EQ(full, 500.0f);  // the fixture's bunker, not the default of 50
    struct Case
    {
        float ratio;  // of the maximum after the hit
        bool heavyOpen;
        bool wreckOpen;
    };
    const Case cases[] = {{0.5f, true, true}, {0.3f, false, true}, {0.2f, false, true}};
    for (const Case& c : cases)
    {
        health.ApplyDamage(health.GetHealth() - c.ratio * full, 0, nullptr, nullptr);
        EXPECT_EQ(heavy.IsEnabled(), c.heavyOpen) << c.ratio;
        EXPECT_EQ(wreck.IsEnabled(), c.wreckOpen) << c.ratio;
    }
    EXPECT_EQ(heavy.GetDisableTimer(), -1) << "closed for good";
    health.SetHealth(full);
    EXPECT_FALSE(heavy.IsEnabled()) << "repair does not open it again";
}

TEST_F(HoldSlotsTest, OccupantsComeAndGoWithObserversAndEjectionReportsEachOnce)
{
    Entity* bunker = Bunker({Marker(0, 0.0f, -3.0f, true), Marker(1, 0.0f, 3.0f)});
    Squad* squad = MakeSquad(2);
    Entity* a = Member(squad, 0);
    Entity* b = Member(squad, 1);
    HoldSlot& entrance = *Slots(bunker).FindSlot(0);
    HoldSlot& window = *Slots(bunker).FindSlot(1);
    SlotLog log;
    entrance.AttachObserver(&log);
    window.AttachObserver(&log);

    uint32_t reasons = 0;
    EXPECT_FALSE(window.CanAccept(reasons, nullptr, false));
    EXPECT_TRUE(window.CanAccept(reasons, a, false));
    window.AddEntity(*a);
    EXPECT_FALSE(window.CanAccept(reasons, b, false)) << "occupied, without the keep flag";
    EXPECT_FALSE(window.CanAccept(reasons, a, true));
    EXPECT_EQ(reasons, HoldSlot::kRefusedAlreadyIn);
    entrance.AddEntity(*b);
    EXPECT_FALSE(entrance.CanAccept(reasons, a, false))
        << "an entrance with an occupant refuses without the flag even with room";
    EXPECT_TRUE(entrance.CanAccept(reasons, a, true));
    Entity* stranger = sim.Spawn(soldier, kPlayerA, 20.0f, 20.0f);
    EXPECT_FALSE(entrance.CanAccept(reasons, stranger, true));
    EXPECT_EQ(reasons, HoldSlot::kRefusedNotHoldable) << "no squad";

    window.DisableFor(5);  // ejects
    EXPECT_TRUE(window.IsEmpty());
    window.RemoveEntity(*a);  // already gone: nothing more is told
    const std::string idA = std::to_string(a->GetID());
    const std::string idB = std::to_string(b->GetID());
    const std::vector<std::string> expected = {"added " + idA + " full", "added " + idB,
                                               "removed " + idA + " full", "cleared"};
    EXPECT_EQ(log.lines, expected);
    window.DetachObserver(&log);
    entrance.DetachObserver(&log);
}

TEST_F(HoldSlotsTest, TheHoldableExtensionTracksItsSlotAndItsPlacementState)
{
    Entity* bunker = Bunker({Marker(0, 0.0f, 3.0f), Marker(1, 1.0f, 3.0f)});
    Squad* squad = MakeSquad(1);
    Entity* unit = Member(squad, 0);
    HoldableExt* holdable = GetHoldableExt(unit);
    ASSERT_NE(holdable, nullptr);
    EXPECT_EQ(GetHoldableExt(bunker), nullptr) << "a structure gets none";
    CRCBlock before;
    holdable->GetSyncToken(before);
    HoldSlot* first = Slots(bunker).FindSlot(0);
    HoldSlot* second = Slots(bunker).FindSlot(1);

    holdable->SetPlacementState(HoldableExt::PS_Requested);
    holdable->SetSlot(first, 3.0f, true);
    EXPECT_EQ(holdable->GetSlot(), first);
    EXPECT_TRUE(first->HasOccupant(unit->GetID()));
    EXPECT_EQ(holdable->GetPlacementState(), HoldableExt::PS_Requested);
    holdable->SetSlot(first, 4.0f, true);
    EXPECT_EQ(holdable->GetPlacementState(), HoldableExt::PS_InPlace)
        << "the same slot again with the flag: in place";
    EXPECT_FLOAT_EQ(holdable->GetPriority(), 4.0f);
    holdable->SetSlot(second, 1.0f, false);
    EXPECT_FALSE(first->HasOccupant(unit->GetID()));
    EXPECT_EQ(holdable->GetPreviousSlot(), first);
    second->EjectAll();
    EXPECT_EQ(holdable->GetSlot(), nullptr) << "the ejection let it go";
    EXPECT_FLOAT_EQ(holdable->GetPriority(), 0.0f);

    CRCBlock after;
    holdable->GetSyncToken(after);
    EXPECT_EQ(before.GetCRCValue(), after.GetCRCValue()) << "slotID 0xFFFFFFFF both times";
    holdable->SetSlot(first, 0.0f, false);
    CRCBlock placed;
    holdable->GetSyncToken(placed);
    EXPECT_NE(placed.GetCRCValue(), after.GetCRCValue());
}

// A unit joining a hold's fighters lets go of a seat it still holds elsewhere and starts its
// placed tick; a saved game's occupant keeps its seat; an entity that cannot be held is refused.
TEST_F(HoldSlotsTest, AJoiningOccupantLetsGoOfItsOldSeatUnlessItComesFromASave)
{
    Entity* bunker = Bunker({Marker(0, 0.0f, 3.0f), Marker(1, 1.0f, 3.0f)});
    HoldSlot* seat = Slots(bunker).FindSlot(0);
    // A shed with an entrance alone: nothing seats the joining unit anew.
    Entity* shed = Bunker({Marker(0, 0.0f, -3.0f, true)}, "shed", nullptr, 40.0f, 0.0f);
    CombatHold& fighters = HoldOf(shed).GetCombatHold();
    for (const bool fromSave : {false, true})
    {
        Entity* unit = Member(MakeSquad(1), 0);
        HoldableExt* holdable = GetHoldableExt(unit);
        ASSERT_NE(holdable, nullptr);
        holdable->SetSlot(seat, 1.0f, true);
        holdable->SetPlacementState(HoldableExt::PS_Requested);
        ASSERT_EQ(holdable->GetSlot(), seat);
        Step(3);
        const int32_t placed = holdable->GetPlacedTick();
        fighters.AddEntity(*unit, fromSave);
        EXPECT_TRUE(fighters.IsOccupant(unit->GetID()));
        EXPECT_EQ(holdable->GetSlot() == seat, fromSave) << fromSave;
        EXPECT_EQ(seat->HasOccupant(unit->GetID()), fromSave) << fromSave;
        EXPECT_EQ(holdable->GetTicksSincePlaced() == 0, !fromSave) << fromSave;
        EXPECT_EQ(holdable->GetPlacedTick() == placed, fromSave) << fromSave;
        EXPECT_EQ(holdable->GetPlacementState() == HoldableExt::PS_None, !fromSave) << fromSave;
        fighters.RemoveEntity(*unit);
        holdable->ClearSlot();
    }
    Entity* crate = sim.Spawn(sim.blueprints.Make("crate", {}), kPlayerA, 45.0f, 0.0f);
    fighters.AddEntity(*crate);
    EXPECT_FALSE(fighters.IsOccupant(crate->GetID())) << "no HoldableExt";
}

TEST_F(HoldSlotsTest, LoadedSquadsAreSpreadOverTheFreeCombatSlots)
{
    Entity* bunker = FourSlotBunker();
    Squad* first = MakeSquad(2);
    Squad* second = MakeSquad(3, 20.0f);
    HoldExt& hold = *GetEntityHoldExt(bunker);
    hold.LoadSquadImmediately(*first, false, false);
    hold.LoadSquadImmediately(*second, false, false);
    CombatHold::CombatSlotManager& manager = Manager(bunker);
    EXPECT_TRUE(manager.GetFreeSlots().empty());
    EXPECT_EQ(manager.GetOccupiedSlots().size(), 4u);
    ASSERT_EQ(manager.GetUnplaced().size(), 1u) << "five soldiers, four windows";
    size_t seated = 0;
    for (uint32_t id : first->GetMemberIDs())
    {
        seated += GetHoldableExt(sim.world.GetEntityFromID(id))->GetSlot() != nullptr ? 1 : 0;
    }
    EXPECT_EQ(seated, 2u) << "the first squad in took two windows";
    // Their garrison states walk them from limbo to their windows.
    for (int tick = 0; tick < 20; ++tick)
    {
        sim.world.Simulate();
    }
    for (HoldSlot* slot : manager.GetOccupiedSlots())
    {
        const Entity* occupant = slot->GetFirstOccupant();
        ASSERT_NE(occupant, nullptr);
        const Math::Vector3f at = slot->GetPosition(occupant);
        EXPECT_NEAR(occupant->GetPosition().x, at.x, 1e-4f);
        EXPECT_NEAR(occupant->GetPosition().z, at.z, 1e-4f);
        EXPECT_EQ(StateGarrison::Of(occupant)->GetLastKnownState(), StateGarrison::STATE_INSLOT);
    }
    // A squad leaving frees its windows for the one left out.
    hold.UnloadSquad(*first);
    EXPECT_TRUE(manager.GetUnplaced().empty());
    EXPECT_EQ(manager.GetOccupiedSlots().size(), 3u);
    EXPECT_EQ(manager.GetFreeSlots().size(), 1u);
}

// The hold answers an attacker with its nearest seated occupant and keeps that answer while it
// holds; a defender whose window closes is replaced, and a refresh keeps one pair at most.
TEST_F(HoldSlotsTest, TheNearestSeatedOccupantDefendsAndTheAnswerIsCached)
{
    Entity* bunker = FourSlotBunker();
    Squad* squad = MakeSquad(3);
    HoldExt& hold = *GetEntityHoldExt(bunker);
    hold.LoadSquadImmediately(*squad, false, false);
    Step(20);
    Entity* east = sim.Spawn(soldier, simtest::kEnemy, 30.0f, 10.0f);
    Entity* west = sim.Spawn(soldier, simtest::kEnemy, -30.0f, 10.0f);
    const auto nearest = [&](const Entity& attacker)
    {
        Entity* best = nullptr;
        float bestDistance = 0.0f;
        for (uint32_t id : squad->GetMemberIDs())
        {
            Entity* member = sim.world.GetEntityFromID(id);
            const float dx = member->GetPosition().x - attacker.GetPosition().x;
            const float dz = member->GetPosition().z - attacker.GetPosition().z;
            if (best == nullptr || dx * dx + dz * dz < bestDistance)
            {
                best = member;
                bestDistance = dx * dx + dz * dz;
            }
        }
        return best;
    };
    Entity* defender = hold.GetDefenderFor(*east);
    ASSERT_NE(defender, nullptr);
    EXPECT_EQ(defender, nearest(*east));
    EXPECT_EQ(hold.GetDefenderFor(*west), nearest(*west));
    EXPECT_EQ(hold.GetDefenderFor(*east), defender) << "the cached answer";
    EXPECT_EQ(hold.GetDefenderCacheSize(), 2u);
    // A weapon whose family attacks occupants aims at the occupant the hold names for its
    // shooter; an entity that is no hold names nobody.
    EXPECT_EQ(PickOccupantForAttacker(*bunker, *east), defender);
    EXPECT_EQ(PickOccupantForAttacker(*west, *east), nullptr);
    std::vector<uint32_t> all;
    EXPECT_TRUE(hold.CollectDefenders(*east, all));
    EXPECT_TRUE(hold.CollectDefenders(*west, all));
    EXPECT_EQ(all.size(), 3u) << "every seated occupant, once";

    // The defender's window closes: another occupant answers.
    GetHoldableExt(defender)->GetSlot()->DisableFor(100);
    EXPECT_FALSE(hold.CanOccupantAttack(*defender, *east));
    Entity* next = hold.GetDefenderFor(*east);
    ASSERT_NE(next, nullptr);
    EXPECT_NE(next, defender);
    // The refresh on the hold's tenth tick keeps the first pair only.
    for (int tick = 0; tick < 10; ++tick)
    {
        Step();
    }
    EXPECT_LE(hold.GetDefenderCacheSize(), 1u);
}

TEST_F(HoldSlotsTest, TheSlotManagerEdgeCases)
{
    // A hold whose slots are all entrances places nobody.
    Entity* tunnel = Bunker({Marker(0, 0.0f, 3.0f, true), Marker(1, 0.0f, -3.0f, true)}, "tunnel");
    Squad* squad = MakeSquad(2);
    GetEntityHoldExt(tunnel)->LoadSquadImmediately(*squad, false, false);
    sim.world.Simulate();
    EXPECT_EQ(Manager(tunnel).GetUnplaced().size(), 2u);
    EXPECT_TRUE(Manager(tunnel).GetOccupiedSlots().empty());
    // Without a combat extension an entity rates the lowest float.
    EXPECT_EQ(CombatHold::CombatSlotManager::RateEntity(*Member(squad, 0), 0),
              CombatHold::CombatSlotManager::kLowestRating);

    // One free slot and three unplaced: the first in group order takes it and assignment stops.
    Entity* hut = Bunker({Marker(0, 0.0f, 3.0f)}, "hut");
    Squad* three = MakeSquad(3, 30.0f);
    const uint32_t drawsBefore = sim.world.GetRandomDrawCount();
    GetEntityHoldExt(hut)->LoadSquadImmediately(*three, false, false);
    EXPECT_EQ(GetHoldableExt(Member(three, 0))->GetSlot(), Slots(hut).FindSlot(0));
    EXPECT_EQ(Manager(hut).GetUnplaced().size(), 2u);
    EXPECT_EQ(sim.world.GetRandomDrawCount() - drawsBefore, 1u) << "one 'CTHD' draw";

    // A request whose entity was destroyed is dropped before anything is decided.
    Target aim;
    aim.SetEntity(*tunnel);
    Manager(hut).AddPlacementRequest(aim, *Member(three, 1));
    Manager(hut).AddPlacementRequest(aim, *Member(three, 1));
    ASSERT_EQ(Manager(hut).GetPlacementRequests().size(), 1u) << "one per entity";
    ASSERT_TRUE(sim.world.DeleteEntity(Member(three, 1)->GetID()));
    Manager(hut).Update(nullptr, {});
    EXPECT_TRUE(Manager(hut).GetPlacementRequests().empty());
}
}  // namespace

namespace
{
// Inside the hold a unit's weapons are off, and on again once it is out. A member spawned into
// the held squad goes straight in and takes a free window; one despawned there gives its window
// up, and one that dies in it is thrown out of its window.
TEST_F(HoldSlotsTest, MembersSpawnedDespawnedAndKilledInAHeldSquadAndTheirWeapons)
{
    simtest::TestWeaponBlueprints weapons;
    const PropertyBagGroup* carbine = weapons.Make("wbps\\carbine", 1.0f, 5, 30.0f);
    const PropertyBagGroup* gunner = simtest::MakeCombatUnit(
        sim.blueprints, "gunner", 100.0f, {{simtest::TestWeaponBlueprints::Entry(carbine)}},
        nullptr, {"moving_ext", "posture_ext"});
    const auto weaponsOff = [](const Entity* unit)
    { return CombatExt::Of(*unit)->AreWeaponsDisabled(); };
    Entity* bunker = FourSlotBunker();
    HoldExt& hold = *GetEntityHoldExt(bunker);
    Squad* squad = sim.SpawnSquad(squadBlueprint, gunner, kPlayerA, 3, 10.0f, 10.0f);
    hold.LoadSquadImmediately(*squad, false, false);
    for (size_t i = 0; i < 3; ++i)
    {
        EXPECT_TRUE(weaponsOff(Member(squad, i))) << "off on entering: " << i;
    }
    Step(20);
    for (size_t i = 0; i < 3; ++i)
    {
        EXPECT_NE(GetHoldableExt(Member(squad, i))->GetSlot(), nullptr) << i;
        EXPECT_FALSE(weaponsOff(Member(squad, i))) << "on again at its window: " << i;
    }
    ASSERT_EQ(Manager(bunker).GetFreeSlots().size(), 1u);

    Entity* recruit = sim.world.CreateEntity(gunner, kPlayerA, {14.0f, 0.0f, 10.0f});
    recruit->SetEntityFlag(Entity::EF_Alive);
    squad->AddEntity(*recruit);
    sim.world.SpawnEntity(*recruit, {14.0f, 0.0f, 10.0f});
    EXPECT_TRUE(weaponsOff(recruit)) << "spawned straight into the hold";
    Step(20);
    EXPECT_NE(GetHoldableExt(recruit)->GetSlot(), nullptr) << "at the free window";
    EXPECT_TRUE(Manager(bunker).GetFreeSlots().empty());

    Entity* leaving = Member(squad, 0);
    const uint32_t leavingID = leaving->GetID();
    sim.world.DespawnEntity(*leaving);
    EXPECT_EQ(GetHoldableExt(leaving)->GetSlot(), nullptr) << "despawned: the window goes";
    EXPECT_EQ(Manager(bunker).GetFreeSlots().size(), 1u);

    const uint32_t dying = squad->GetMemberIDs()[1];
    dynamic_cast<HealthExt*>(sim.world.GetEntityFromID(dying)->GetController()->QI(EXTID_Health))
        ->Kill(0, nullptr, nullptr, true, false);
    Step();
    const Entity* dead = sim.world.GetEntityFromID(dying);
    EXPECT_TRUE(dead == nullptr || GetHoldableExt(dead)->GetSlot() == nullptr)
        << "killed: thrown out of its window";
    EXPECT_EQ(Manager(bunker).GetFreeSlots().size(), 2u);
    // The units go before the weapon blueprints they carry.
    for (const uint32_t id : std::vector<uint32_t>(squad->GetMemberIDs()))
    {
        sim.world.DeleteEntity(id);
    }
    sim.world.DeleteEntity(leavingID);
    Step();
}

// An update that a slot's notice starts while one runs is refused: it neither seats anybody nor
// draws. A hold of twelve combat slots keeps its free and occupied lists where they were made.
TEST_F(HoldSlotsTest, ANestedUpdateIsRefusedAndTwelveSlotsStayInPlace)
{
    struct Reentrant : IHoldSlotObserver
    {
        void OnEntityAdded(HoldSlot&, Entity*, bool) override
        {
            const size_t occupied = manager->GetOccupiedSlots().size();
            const uint32_t draws = world->GetRandomDrawCount();
            manager->Update(nullptr, {});
            ++nested;
            changed |= manager->GetOccupiedSlots().size() != occupied ||
                       world->GetRandomDrawCount() != draws;
        }
        void OnEntityRemoved(HoldSlot&, Entity*, bool) override {}
        void OnSlotCleared(HoldSlot&) override {}
        CombatHold::CombatSlotManager* manager = nullptr;
        const World* world = nullptr;
        int nested = 0;
        bool changed = false;
    };
    Entity* bunker = FourSlotBunker();
    CombatHold::CombatSlotManager& manager = Manager(bunker);
    Reentrant reentrant;
    reentrant.manager = &manager;
    reentrant.world = &sim.world;
    for (const std::shared_ptr<HoldSlot>& slot : Slots(bunker).GetSlots())
    {
        slot->AttachObserver(&reentrant);
    }
    manager.SetDeferAssignment(true);
    Squad* squad = MakeSquad(3);
    GetEntityHoldExt(bunker)->LoadSquadImmediately(*squad, false, false);
    ASSERT_EQ(manager.GetUnplaced().size(), 3u) << "assignment deferred";
    manager.SetDeferAssignment(false);
    manager.Update(nullptr, {});
    EXPECT_EQ(reentrant.nested, 3) << "one notice a seat";
    EXPECT_FALSE(reentrant.changed) << "the nested updates did nothing";
    EXPECT_EQ(manager.GetOccupiedSlots().size(), 3u);
    for (const std::shared_ptr<HoldSlot>& slot : Slots(bunker).GetSlots())
    {
        slot->DetachObserver(&reentrant);
    }

    std::vector<SlotMarker> markers = {Marker(0, 0.0f, -3.0f, true)};
    for (uint32_t i = 1; i <= CombatHold::CombatSlotManager::kInlineSlots; ++i)
    {
        markers.push_back(Marker(i, -6.5f + static_cast<float>(i), 3.0f));
    }
    Entity* fort = Bunker(
        markers, "fort", [](HoldExtInfo& info) { info.numSlots = 16; }, 60.0f, 0.0f);
    CombatHold::CombatSlotManager& fortManager = Manager(fort);
    ASSERT_EQ(fortManager.GetFreeSlots().size(), CombatHold::CombatSlotManager::kInlineSlots);
    const HoldSlot* const* freeList = fortManager.GetFreeSlots().data();
    const HoldSlot* const* occupiedList = fortManager.GetOccupiedSlots().data();
    Squad* twelve = MakeSquad(12, 60.0f);
    GetEntityHoldExt(fort)->LoadSquadImmediately(*twelve, false, false);
    EXPECT_EQ(fortManager.GetOccupiedSlots().size(), CombatHold::CombatSlotManager::kInlineSlots);
    EXPECT_TRUE(fortManager.GetFreeSlots().empty());
    GetEntityHoldExt(fort)->UnloadSquad(*twelve);
    EXPECT_EQ(fortManager.GetFreeSlots().size(), CombatHold::CombatSlotManager::kInlineSlots);
    EXPECT_EQ(fortManager.GetFreeSlots().data(), freeList) << "never moved";
    EXPECT_EQ(fortManager.GetOccupiedSlots().data(), occupiedList);
}
}  // namespace

namespace
{
// The clear-slot count of a cast from a hold: lines from the four front slots to a target 20 m
// ahead, two of them crossing closed cells; disabled slots and entrances never count.
TEST_F(HoldSlotsTest, SlotsWithALineOfFireCountAgainstTheCasters)
{
    Entity* bunker = FourSlotBunker();
    Target ahead;
    ahead.SetPosition({0.0f, 0.0f, 20.0f});
    {
        simtest::TestShotLineMap map{256, 256};
        map.closed = {{126, 138}, {127, 138}};  // x in [-2, 0) at z = 10
        EXPECT_TRUE(CountHoldSlotsWithLineOfFire(ahead, 2, Slots(bunker)));
        EXPECT_FALSE(CountHoldSlotsWithLineOfFire(ahead, 3, Slots(bunker)));
        Slots(bunker).FindSlot(4)->DisableFor(10);
        EXPECT_FALSE(CountHoldSlotsWithLineOfFire(ahead, 2, Slots(bunker)));
        EXPECT_TRUE(CountHoldSlotsWithLineOfFire(ahead, 1, Slots(bunker)));
        EXPECT_FALSE(CountHoldSlotsWithLineOfFire(Target(), 0, Slots(bunker)));
    }
    // Without a can-shoot map every enabled combat slot is clear: three of the four.
    EXPECT_TRUE(CountHoldSlotsWithLineOfFire(ahead, 3, Slots(bunker)));
    EXPECT_FALSE(CountHoldSlotsWithLineOfFire(ahead, 4, Slots(bunker)));
}
}  // namespace

namespace
{
// A sub-action that notes the entities it runs on.
struct RecordingAction final : ActionInfo
{
    bool Load(AttributesInterface&) override { return true; }
    std::unique_ptr<Action> Execute(const ConstOwnerPointer&, const Target& target,
                                    const ActionExecuteContext&) const override
    {
        targets.push_back(target.GetObjectID());
        return nullptr;
    }
    mutable std::vector<uint32_t> targets;
};

// The occupant actions run their sub-actions once on each held member; the hold-slot form
// first disables the slot nearest the executer, and a shorter time leaves a longer one alone.
TEST_F(HoldSlotsTest, OccupantActionsReachEveryHeldMemberAndDisableTheNearestSlot)
{
    Entity* bunker = FourSlotBunker();
    Squad* squad = MakeSquad(2);
    GetEntityHoldExt(bunker)->LoadSquadImmediately(*squad, false, false);
    sim.world.Simulate();
    Entity* executer = sim.Spawn(soldier, kPlayerA, 1.5f, 8.0f);
    Target onBunker;
    onBunker.SetEntity(*bunker);
    RecordingAction recorder;
    OccupantDamageAction occupants;
    occupants.subactions.push_back(&recorder);
    occupants.Execute(ConstOwnerPointer(executer), onBunker, DefaultActionExecuteContext());
    EXPECT_EQ(recorder.targets, squad->GetMemberIDs());

    recorder.targets.clear();
    HoldSlotAction slotAction;
    slotAction.subactions.push_back(&recorder);
    slotAction.disableTicks = 20;
    slotAction.Execute(ConstOwnerPointer(executer), onBunker, DefaultActionExecuteContext());
    EXPECT_EQ(recorder.targets, squad->GetMemberIDs());
    HoldSlot* nearest = Slots(bunker).FindNearestSlot(executer->GetPosition());
    ASSERT_NE(nearest, nullptr);
    EXPECT_FALSE(nearest->IsEnabled());
    EXPECT_EQ(nearest->GetDisableTimer(), 20);
    slotAction.disableTicks = 5;
    slotAction.Execute(ConstOwnerPointer(executer), onBunker, DefaultActionExecuteContext());
    EXPECT_EQ(nearest->GetDisableTimer(), 20);
    // No hold, or no entity executer: nothing runs.
    recorder.targets.clear();
    Target onSoldier;
    onSoldier.SetEntity(*executer);
    occupants.Execute(ConstOwnerPointer(executer), onSoldier, DefaultActionExecuteContext());
    slotAction.Execute(ConstOwnerPointer(), onBunker, DefaultActionExecuteContext());
    EXPECT_TRUE(recorder.targets.empty());
}
// A shell aimed at the windows of a hold lands 2.1 past the window of the slot nearest the
// shooter, 0.1 above the slot; at a building without slots, on the building itself.
TEST_F(HoldSlotsTest, WindowAimedShellsLandPastTheNearestSlotWindow)
{
    simtest::TestWeaponBlueprints weapons;
    const PropertyBagGroup* shell = sim.blueprints.Make("shell", {"projectile_ext"});
    ProjectileExtInfo& info = holdtest::AddBag<ProjectileExtInfo>(shell);
    info.flightKind = ProjectileExtInfo::kArtillery;
    info.speedMin = 2.0f;
    info.speedMax = 3.0f;
    info.trajectoryHeightMin = 6.0f;
    info.trajectoryHeightMax = 12.0f;
    info.skewProgressFraction = 1.0f;
    info.skewTailendSpeedFraction = 1.0f;
    static const PropertyBagGroup* s_shell;
    s_shell = shell;
    const PropertyBagGroup* launcher = weapons.Make("weapons\\launcher", 10.0f, 5, 60.0f,
                                                    [](WeaponBag& bag)
                                                    {
                                                        bag.projectile = s_shell;
                                                        bag.rangeMin = 5.0f;
                                                        bag.aimAtWindows = true;
                                                        bag.aimAtMovingTargets = true;
                                                        bag.fireConeHalfAngle = 180.0f;
                                                        bag.tracking.maxLeft = -180.0f;
                                                        bag.tracking.maxRight = 180.0f;
                                                    });
    // Mounted too: only a unit with a ranged weapon may attack a building.
    const PropertyBagGroup* gunnerBlueprint = simtest::MakeCombatUnit(
        sim.blueprints, "gunner", 100.0f, {{simtest::TestWeaponBlueprints::Entry(launcher)}});
    Entity* gunner = sim.Spawn(gunnerBlueprint, simtest::kEnemy, 10.0f, 20.0f);
    ProjectileWeapon weapon(*gunner->GetController(),
                            simtest::TestWeaponBlueprints::Entry(launcher),
                            CombatExtInfo::HardpointInfo());
    weapon.SetEnabled(true);
    weapon.SetCurrentWeapon(true);

    struct Case
    {
        bool slots;
        Math::Vector3f expected;
    };
    // Slot 4 stands at (1.5, 2, 3): the window (1.5, 2.1, 3) seen from the gunner at (10, 0, 20).
    const Math::Vector3f window{1.5f, 2.1f, 3.0f};
    const Math::Vector3f toward = window - gunner->GetPosition();
    const Math::Vector3f past = window + toward * (2.1f / Math::Length(toward));
    const Case cases[] = {{true, past}, {false, {-20.0f, 0.0f, 0.0f}}};
    for (const Case& c : cases)
    {
        // Type data makes them targets.
        Entity* building =
            c.slots ? Bunker({Marker(0, 0.0f, -3.0f, true), Marker(1, -1.5f, 3.0f),
                              Marker(2, -0.5f, 3.0f), Marker(3, 0.5f, 3.0f), Marker(4, 1.5f, 3.0f)},
                             "bunker", nullptr, 0.0f, 0.0f, {"type_ext"})
                    : Bunker({}, "shed", nullptr, -20.0f, 0.0f, {"type_ext"});
        Target at;
        at.SetEntity(*building);
        weapon.AttackTarget(at, false, false);
        const ProjectileExt* aimed = nullptr;
        for (int tick = 0; tick < 100 && aimed == nullptr; ++tick)
        {
            sim.world.Simulate();
            weapon.Tick(false);
            for (const Entity* entity : sim.world.GetEntitiesInIdOrder())
            {
                const ProjectileExt* ext = ProjectileExt::Of(*entity);
                if (ext != nullptr && ext->IsWindowAim() && ext->GetTargetEntity() == building)
                {
                    aimed = ext;
                }
            }
        }
        ASSERT_NE(aimed, nullptr) << c.slots << " launches " << weapon.GetLaunchCount();
        EXPECT_NEAR(aimed->GetImpactPoint().x, c.expected.x, 1e-4f) << c.slots;
        EXPECT_NEAR(aimed->GetImpactPoint().y, c.expected.y, 1e-4f) << c.slots;
        EXPECT_NEAR(aimed->GetImpactPoint().z, c.expected.z, 1e-4f) << c.slots;
    }
}
}  // namespace

namespace
{
// Occupant orders: a gunner at a front window keeps a target in front of the bunker, and is
// told to stop attacking one behind it, outside its window's field of fire.
TEST_F(HoldSlotsTest, AnOccupantWhoseTargetLeavesItsFieldOfFireStopsAttacking)
{
    simtest::TestWeaponBlueprints weapons;
    Entity* occupant = SeatedGunner(weapons.Make("wbps\\carbine", 1.0f, 5, 30.0f));
    ASSERT_NE(GetHoldableExt(occupant)->GetSlot(), nullptr);
    Entity* ahead = sim.Spawn(dummy, simtest::kEnemy, 0.0f, 15.0f);
    Entity* behind = sim.Spawn(dummy, simtest::kEnemy, 0.0f, -15.0f);
    struct Case
    {
        const char* what;
        Entity* target;
        bool kept;
    };
    for (const Case& c : {Case{"in front", ahead, true}, Case{"behind", behind, false}})
    {
        Target aim;
        aim.SetEntity(*c.target);
        CombatExt::Of(*occupant)->SetTarget(aim, false, false);
        Step();
        EXPECT_EQ(CombatExt::Of(*occupant)->GetTarget().GetEntity() == c.target, c.kept) << c.what;
    }
}
}  // namespace

namespace
{
// A gunner whose gun turns only 10 degrees either way (no fire cone) sits at a front window
// with a field of fire of 90 (45 either way): a target the gun cannot turn to is aimed at by
// turning the gunner off the window's direction, at most as far as the field of fire leaves
// past the gun's limit (45 - 10 = 35); a target the gun reaches, or one outside the window's
// field of fire, turns nobody.
TEST_F(HoldSlotsTest, AnOccupantTurnsWithinItsWindowToATargetItsWeaponCannotReach)
{
    simtest::TestWeaponBlueprints weapons;
    const PropertyBagGroup* gun = weapons.Make("wbps\\narrow_gun", 1.0f, 5, 40.0f,
                                               [](WeaponBag& bag)
                                               {
                                                   bag.tracking.maxLeft = -10.0f;
                                                   bag.tracking.maxRight = 10.0f;
                                                   bag.fireConeHalfAngle = 0.0f;
                                                   bag.ignoreLOS = true;
                                               });
    Entity* occupant = SeatedGunner(gun);
    const HoldSlot* slot = GetHoldableExt(occupant)->GetSlot();
    ASSERT_NE(slot, nullptr);
    const Math::Vector3f at = slot->GetPosition(occupant);
    const CombatHold& combat = HoldOf(gunnerBunker).GetCombatHold();
    struct Case
    {
        float degrees;  // the target's bearing right of the window's direction
        bool turns;
        float turn;
    };
    const Case cases[] = {{30.0f, true, 30.0f},
                          {40.0f, true, 35.0f},
                          {-40.0f, true, -35.0f},
                          {5.0f, false, 0.0f},
                          {60.0f, false, 0.0f}};
    for (const Case& c : cases)
    {
        occupant->SetPosition(at);
        occupant->SetHeading({0.0f, 0.0f, 1.0f});
        const float r = c.degrees * 0.017453292f;
        Entity* foe = sim.Spawn(dummy, simtest::kEnemy, at.x + 15.0f * std::sin(r),
                                at.z + 15.0f * std::cos(r));
        Target target;
        target.SetEntity(*foe);
        EXPECT_EQ(combat.AimOccupant(*occupant, target), c.turns) << c.degrees;
        const float t = c.turn * 0.017453292f;
        const Math::Vector3f expected = c.turns ? Math::Vector3f{std::sin(t), 0.0f, std::cos(t)}
                                                : Math::Vector3f{0.0f, 0.0f, 1.0f};
        EXPECT_NEAR(occupant->GetHeading().x, expected.x, 1e-3f) << c.degrees;
        EXPECT_NEAR(occupant->GetHeading().z, expected.z, 1e-3f) << c.degrees;
        sim.world.DeleteEntity(foe->GetID());
    }
}
}  // namespace

namespace
{
// The ratings are sorted when an entity comes in and when a held entity's weapon changes, which
// the manager hears for as long as the entity is held, and not on an update.
TEST_F(HoldSlotsTest, TheSlotManagerRatesAgainOnAHeldEntitysWeaponChangeOnly)
{
    testsupport::TempFolder families;
    families.Write("attributes.attr", "attrib 1\ntype_armour = { \"infantry\", \"armour\" }\n");
    fs::FilePath::AddAlias("SlotRatings", "folder", families.Path(), 0);
    ASSERT_TRUE(FamilyManager::Create("SlotRatings:"));
    {
        Entity* bunker = FourSlotBunker();
        Squad* squad = MakeSquad(2);
        CombatHold::CombatSlotManager& manager = Manager(bunker);
        HoldExt& hold = *GetEntityHoldExt(bunker);
        hold.LoadSquadImmediately(*squad, false, false);
        ASSERT_EQ(manager.GetRatings().size(), 4u) << "two entities, two armour types";
        Entity* member = Member(squad, 0);
        const auto weaponChanged = [member]
        { member->GetController()->SendModEvent(EntityWeaponChangeEvent(member)); };
        const uint32_t sorts = manager.GetSortCount();
        manager.Update(nullptr, {});
        EXPECT_EQ(manager.GetSortCount(), sorts) << "an update does not sort";
        weaponChanged();
        EXPECT_EQ(manager.GetSortCount(), sorts + 1);
        hold.UnloadSquad(*squad);
        weaponChanged();
        EXPECT_EQ(manager.GetSortCount(), sorts + 1) << "no longer heard once out";
        // A manager that goes with its hold leaves nothing behind in its occupants.
        hold.LoadSquadImmediately(*squad, false, false);
        ASSERT_TRUE(sim.world.DeleteEntity(bunker->GetID()));
        sim.world.Simulate();
        weaponChanged();
    }
    FamilyManager::Destroy();
    fs::FilePath::RemoveAlias("SlotRatings");
}
}  // namespace

namespace
{
// Inside a hold a unit is out of pathfinding and no obstacle; it is one again as its garrison
// state carries it out of the door, before it walks on and before its squad is let go, and a
// unit that died inside stays out.
TEST_F(HoldSlotsTest, AHeldUnitIsOutOfPathfindingUntilItStepsOutAndADeadOneForGood)
{
    Entity* bunker = FourSlotBunker();
    Squad* squad = MakeSquad(2);
    Entity* first = Member(squad, 0);
    Entity* second = Member(squad, 1);
    ASSERT_TRUE(first->HasEntityFlag(Entity::EF_PathfindingObstacle));
    HoldExt& hold = *GetEntityHoldExt(bunker);
    hold.LoadSquadImmediately(*squad, false, false);
    EXPECT_FALSE(first->HasEntityFlag(Entity::EF_PathfindingObstacle));
    EXPECT_FALSE(second->HasEntityFlag(Entity::EF_PathfindingObstacle));
    Step(20);
    EXPECT_FALSE(first->HasEntityFlag(Entity::EF_PathfindingObstacle)) << "seated, still out";

    GarrisonLoadData out;
    out.hold.SetEntity(*bunker);
    out.pointA = {0.0f, 0.0f, -3.0f};
    out.pointB = {0.0f, 0.0f, -5.0f};
    out.destination = {0.0f, 0.0f, -12.0f};
    Order(first, CMD_Unload, out);
    const StateGarrison* garrison = StateGarrison::Of(first);
    bool walkedOutAsObstacle = false;
    for (int tick = 0; tick < 100 && garrison->IsActive(); ++tick)
    {
        Step();
        walkedOutAsObstacle |= garrison->GetCurrentState() == StateGarrison::STATE_MOVE &&
                               first->HasEntityFlag(Entity::EF_PathfindingObstacle);
    }
    EXPECT_TRUE(walkedOutAsObstacle) << "back before the walk from the door";
    EXPECT_TRUE(hold.IsSquadHeld(*squad)) << "the squad itself is still held";
    EXPECT_FALSE(second->HasEntityFlag(Entity::EF_PathfindingObstacle));

    dynamic_cast<HealthExt*>(second->GetController()->QI(EXTID_Health))
        ->Kill(0, nullptr, nullptr, true, false);
    hold.UnloadSquad(*squad);
    EXPECT_TRUE(first->HasEntityFlag(Entity::EF_PathfindingObstacle));
    EXPECT_FALSE(second->HasEntityFlag(Entity::EF_PathfindingObstacle)) << "dead: out for good";
}

TEST_F(HoldSlotsTest, DebugDrawingShowsEachSlotAndWhoIsLeftWithoutAWindow)
{
    constexpr const char* kChannel = "holdslots";
    Entity* bunker = FourSlotBunker();
    HoldSlotManager& slots = Slots(bunker);
    CombatHold::CombatSlotManager& manager = Manager(bunker);
    const auto drawn = [&](const HoldSlot& slot, float scale)
    {
        DebugRender::Clear(kChannel);
        slot.DebugRender(kChannel, scale);
        return std::pair{DebugRender::GetWorldTexts(kChannel), DebugRender::GetLines(kChannel)};
    };

    // The entrance: its text, a red circle and a red facing line; no firing arc.
    const auto [entranceTexts, entranceLines] = drawn(*slots.FindSlot(0), 1.0f);
    ASSERT_EQ(entranceTexts.size(), 1u);
    EXPECT_EQ(entranceTexts[0].text, slots.FindSlot(0)->GetDebugText());
    EXPECT_EQ(entranceTexts[0].colour, 0xFFFFFF00u) << "enabled and empty";
    ASSERT_EQ(entranceLines.size(), 17u) << "16 sides of the circle and the facing line";
    EXPECT_EQ(entranceLines[0].colour, 0xFFFF0000u);

    // A window facing +z with a 90-degree field of fire: white marks, the facing line 10 long
    // (20 at scale 2), 0.1 above the slot, the arc's edges 45 degrees off.
    HoldSlot& window = *slots.FindSlot(3);
    const Math::Vector3f at = window.GetPosition();
    const auto [texts, lines] = drawn(window, 2.0f);
    ASSERT_EQ(lines.size(), 27u) << "circle, facing line, two edges and 8 pieces of arc";
    EXPECT_EQ(lines[0].colour, 0xFFFFFFFFu);
    const DebugRender::Line& facing = lines[16];
    EXPECT_FLOAT_EQ(facing.from.y, at.y + 0.1f);
    EXPECT_NEAR(facing.to.z - facing.from.z, 20.0f, 1e-4f);
    EXPECT_NEAR(facing.to.x, facing.from.x, 1e-4f);
    const DebugRender::Line& edge = lines[17];
    EXPECT_NEAR(std::fabs(edge.to.x - edge.from.x), edge.to.z - edge.from.z, 1e-3f);

    // Occupied it is red, disabled black.
    Squad* squad = MakeSquad(5);
    GetEntityHoldExt(bunker)->LoadSquadImmediately(*squad, false, false);
    ASSERT_FALSE(window.IsEmpty());
    EXPECT_EQ(drawn(window, 1.0f).first[0].colour, 0xFFFF0000u);
    window.DisableFor(50);
    EXPECT_EQ(drawn(window, 1.0f).first[0].colour, 0xFF000000u);

    // The manager: a yellow circle on the ground around each member without a window, a blue
    // triangle on each free window, its tip one unit ahead.
    DebugRender::Clear(kChannel);
    DebugRender::Clear(TerrainDebugDraw::kTerrainLine);
    manager.DebugRender(kChannel);
    const std::vector<DebugRender::Line> circles =
        DebugRender::GetLines(TerrainDebugDraw::kTerrainLine);
    EXPECT_EQ(circles.size(), 16u * manager.GetUnplaced().size());
    ASSERT_FALSE(circles.empty());
    EXPECT_EQ(circles[0].colour, 0xFFFFFF00u);
    const std::vector<DebugRender::Line> triangles = DebugRender::GetLines(kChannel);
    ASSERT_EQ(manager.GetFreeSlots().size(), 1u) << "the disabled window's occupant was put out";
    ASSERT_EQ(triangles.size(), 3u);
    const Math::Vector3f free = manager.GetFreeSlots()[0]->GetPosition();
    EXPECT_EQ(triangles[0].colour, 0xFF0000FFu);
    EXPECT_NEAR(triangles[0].from.z, free.z + 1.0f, 1e-4f);
    EXPECT_NEAR(triangles[2].to.x - triangles[2].from.x, -2.0f, 1e-4f) << "the base across it";
}
}  // namespace

namespace
{
// The list operations over a hold without markers: no slots, nothing in use, nothing found, and
// the random slot still takes its draw.
TEST_F(HoldSlotsTest, AHoldWithoutMarkersHasNoSlotsAndFindsNone)
{
    Entity* shed = Bunker({}, "shed");
    const HoldSlotManager& slots = Slots(shed);
    Squad* squad = MakeSquad(1);
    EXPECT_EQ(slots.GetSlotCount(), 0u);
    EXPECT_EQ(slots.GetCapacityInUse(), 0u);
    EXPECT_EQ(slots.GetSlotAt(0), nullptr);
    EXPECT_EQ(slots.FindFirstFreeSlot(), nullptr);
    EXPECT_EQ(slots.FindNearestSlotWithClearLine(*Member(squad, 0)), nullptr);
    EXPECT_FALSE(slots.AcceptsEntity(*Member(squad, 0)));
    EXPECT_FALSE(slots.CanOccupiedSlotHit(*Member(squad, 0)));
    const uint32_t draws = sim.world.GetRandomDrawCount();
    EXPECT_EQ(slots.DrawRandomSlot(), nullptr);
    EXPECT_EQ(sim.world.GetRandomDrawCount(), draws + 1);
}

// Slots by index, the occupants of enabled combat slots counted up to the hold's room, the
// first free slot, who is accepted, and the random slot as the simulation's stream gives it.
TEST_F(HoldSlotsTest, TheSlotListCountsFindsAndDrawsItsSlots)
{
    Entity* bunker = FourSlotBunker();
    Entity* cramped = Bunker(
        {Marker(0, -1.0f, 3.0f), Marker(1, 1.0f, 3.0f)}, "cramped",
        [](HoldExtInfo& info) { info.numSlots = 1; }, 40.0f);
    HoldSlotManager& slots = Slots(bunker);
    for (size_t i = 0; i < slots.GetSlotCount(); ++i)
    {
        EXPECT_EQ(slots.GetSlotAt(i), slots.FindSlot(static_cast<int32_t>(i))) << i;
    }
    EXPECT_EQ(slots.GetSlotAt(5), nullptr);
    Squad* outsider = MakeSquad(1, 20.0f);
    Entity* stranger = sim.Spawn(soldier, kPlayerA, 25.0f, 10.0f);  // in no holdable squad
    EXPECT_TRUE(slots.AcceptsEntity(*Member(outsider, 0)));
    EXPECT_FALSE(slots.AcceptsEntity(*stranger));

    Squad* squad = MakeSquad(3);
    GetEntityHoldExt(bunker)->LoadSquadImmediately(*squad, false, false);
    Squad* pair = MakeSquad(2, 30.0f);
    GetEntityHoldExt(cramped)->LoadSquadImmediately(*pair, false, false);
    Step(20);
    EXPECT_EQ(slots.GetCapacityInUse(), 3u);
    EXPECT_EQ(Slots(cramped).GetCapacityInUse(), 1u) << "at most the hold's num_slots";
    EXPECT_TRUE(slots.AcceptsEntity(*Member(squad, 0))) << "a slot holds it already";
    EXPECT_EQ(slots.FindFirstFreeSlot(), slots.FindSlot(0)) << "the entrance has room";
    HoldSlot* seat = GetHoldableExt(Member(squad, 0))->GetSlot();
    ASSERT_NE(seat, nullptr);
    seat->DisableFor(50);  // ejects its occupant
    EXPECT_EQ(slots.GetCapacityInUse(), 2u);
    for (const std::shared_ptr<HoldSlot>& slot : slots.GetSlots())
    {
        slot->DisableFor(50);
    }
    EXPECT_EQ(slots.FindFirstFreeSlot(), nullptr);
    EXPECT_FALSE(slots.AcceptsEntity(*Member(outsider, 0)));

    // Each draw takes one value of the stream, and the same seed gives the same slots.
    const auto draw = [&](uint32_t seed)
    {
        sim.world.SetRandomSeed(seed);
        std::vector<HoldSlot*> drawn;
        for (int i = 0; i < 20; ++i)
        {
            drawn.push_back(slots.DrawRandomSlot());
        }
        EXPECT_EQ(sim.world.GetRandomDrawCount(), 20u);
        return drawn;
    };
    const std::vector<HoldSlot*> first = draw(77);
    EXPECT_EQ(draw(77), first);
    std::vector<HoldSlot*> distinct;
    for (HoldSlot* slot : first)
    {
        ASSERT_NE(slot, nullptr);
        if (std::find(distinct.begin(), distinct.end(), slot) == distinct.end())
        {
            distinct.push_back(slot);
        }
    }
    EXPECT_GE(distinct.size(), 3u) << "the draws spread over the list";
}

// The nearest slot (three dimensions) with a clear line from the entity, and whether a seated
// occupant has a firing solution on a target.
TEST_F(HoldSlotsTest, SlotsWithAClearLineFromAnEntityAndOccupantsThatCanHit)
{
    simtest::TestWeaponBlueprints weapons;
    Entity* occupant = SeatedGunner(weapons.Make("wbps\\carbine", 1.0f, 5, 30.0f));
    ASSERT_NE(GetHoldableExt(occupant)->GetSlot(), nullptr);
    const HoldSlotManager& slots = Slots(gunnerBunker);
    Entity* scout = sim.Spawn(soldier, simtest::kEnemy, -1.5f, 30.0f);
    EXPECT_EQ(slots.FindNearestSlotWithClearLine(*scout), slots.FindSlot(1))
        << "no can-shoot map: every line is clear";
    {
        simtest::TestShotLineMap map{256, 256};
        map.closed = {{126, 138}};  // x in [-2, -1) at z = 10: the line to slot 1
        EXPECT_EQ(slots.FindNearestSlotWithClearLine(*scout), slots.FindSlot(2));
    }

    Entity* ahead = sim.Spawn(dummy, simtest::kEnemy, 0.0f, 15.0f);
    Entity* behind = sim.Spawn(dummy, simtest::kEnemy, 0.0f, -15.0f);
    Entity* far = sim.Spawn(dummy, simtest::kEnemy, 0.0f, 80.0f);
    EXPECT_TRUE(slots.CanOccupiedSlotHit(*ahead));
    EXPECT_FALSE(slots.CanOccupiedSlotHit(*behind)) << "outside every window's cone";
    EXPECT_FALSE(slots.CanOccupiedSlotHit(*far)) << "beyond the carbine's range";
    Entity* empty = Bunker({Marker(0, 0.0f, 3.0f)}, "empty", nullptr, 0.0f, 40.0f);
    EXPECT_FALSE(Slots(empty).CanOccupiedSlotHit(*ahead)) << "nobody seated";
}
}  // namespace
