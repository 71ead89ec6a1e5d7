// Wargear worn in a small fight: riflemen whose default kit puts a rifle on hardpoint 0 take
// up a flamer item that replaces it, shoot a target squad with it and get their rifles back
// when the flamer comes off (with the real weapons, the flamer's area effect burns every member
// of the target squad); an armoured unit answers melee hits (and only melee hits) with its
// armour's take-hit actions, never re-entering them; the squad's wargear list chooses its
// receivers (leaders, members, a most count) and is saved by blueprint name; two runs of the
// fight give the same checksum stream.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/corvane/command/singletargetdata.h"
#include "engine/corvane/command/worlddocommand.h"
#include "engine/corvane/squad/squadcontroller.h"
#include "engine/corvane/worldcommand.h"
#include "engine/filesystem/chunky.h"
#include "engine/filesystem/ramstream.h"
#include "engine/util/crc/crcblock.h"
#include "game/gamemod/simulation/actions/core/actioninfo.h"
#include "game/gamemod/simulation/actions/core/areainfo.h"
#include "game/gamemod/simulation/animator/animatordispatch.h"
#include "game/gamemod/simulation/animator/animatorrecordingsink.h"
#include "game/gamemod/simulation/combatblueprints.h"
#include "game/gamemod/simulation/extensionids.h"
#include "game/gamemod/simulation/extensions/combatext.h"
#include "game/gamemod/simulation/extensions/healthext.h"
#include "game/gamemod/simulation/extensions/holdableext.h"
#include "game/gamemod/simulation/extensions/squadwargearext.h"
#include "game/gamemod/simulation/extensions/wargearext.h"
#include "game/gamemod/simulation/hold/holdslot.h"
#include "game/gamemod/simulation/modcommandids.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/propertybags/leaderextinfo.h"
#include "game/gamemod/simulation/propertybags/markerextinfo.h"
#include "game/gamemod/simulation/propertybags/wargear.h"
#include "game/gamemod/simulation/propertybags/wargearextinfo.h"
#include "game/gamemod/simulation/simworld.h"
#include "game/gamemod/simulation/weapon/weaponhardpoint.h"

namespace
{
using simtest::kEnemy;
using simtest::kPlayerA;

// Counts its runs; with `reenter` it hits its own target's wargear again from inside.
class CountingAction final : public ActionInfo
{
public:
    bool Load(AttributesInterface&) override { return true; }
    // The method is const, so the counter has to be mutable. It returns null because there is no
    // longer-running action to hand back; the count is the whole effect.
    std::unique_ptr<Action> Execute(const ConstOwnerPointer&, const Target& target,
                                    const ActionExecuteContext&) const override
    {
        // Counted before the nested hit, so a second run started from inside would show up as an
        // extra count.
        ++runs;
        if (reenter && target.GetEntity() != nullptr)
        {
            // The nested hit is a melee one without an attacker, so the wearer's own melee list is
            // the one it asks for. The target must have a wargear extension, because the result of
            // Of is used without a check.
            WargearExt::Of(*target.GetEntity())->OnTakeHit(true, nullptr);
        }
        return nullptr;
    }
    mutable int runs = 0;
    bool reenter = false;
};

// A plain helper, not a gtest fixture: each test builds its own as a local, which also lets
// RunFight build a fresh one for each of its runs. It makes the weapons, kits and unit blueprints
// up front, and its methods wrap the lookups and orders the tests share.
class WargearWorld
{
public:
    // The steps build on each other: weapons first, then the kits that list them, then the
    // rifleman whose default wargear names the rifle kit. The tests spawn units only after this,
    // from finished blueprints.
    WargearWorld()
    {
        rifle = weapons.Make("weapons\\rifle", 10.0f, 5, 40.0f);
        flamer = weapons.Make("weapons\\flamer", 30.0f, 5, 40.0f);
        rifleKit = MakeWargear("wargear\\rifle_kit", kWargearWeapon, {rifle});
        flamerKit = MakeWargear("wargear\\flamer", kWargearWeapon, {flamer});
        // The rifle sits on the hardpoint through the blueprint as well as through the kit, so a
        // unit can hold the rifle without wearing rifleKit. Tests that care about the kit
        // therefore check IsWearing as well as the current weapon.
        rifleman = simtest::MakeCombatUnit(sim.blueprints, "rifleman", 100.0f,
                                           {{simtest::TestWeaponBlueprints::Entry(rifle)}}, nullptr,
                                           {"wargear_ext"});
        auto defaults = std::make_unique<WargearExtInfo>();
        defaults->defaultWargear = {rifleKit};
        // MakeCombatUnit hands back a const blueprint, so the cast is needed to add the default
        // wargear. It has to happen before a rifleman is spawned, so that the unit finds the bag.
        const_cast<PropertyBagGroup&>(*rifleman).AddBag(WargearExtInfo::kKey, std::move(defaults));
        // Unlike the rifleman, this blueprint does not ask for "wargear_ext", so do not call
        // WargearExt::Of on its units and use the result.
        target = simtest::MakeCombatUnit(sim.blueprints, "target", 1000.0f,
                                         {{simtest::TestWeaponBlueprints::Entry(rifle)}});
        squadBlueprint = sim.SquadBlueprint("squad");
    }

    // Builds a wargear blueprint in code, keeps ownership in wargearGroups and returns a borrowed
    // pointer. The configure parameter is a plain function pointer, so a lambda passed here can't
    // capture locals; a test that needs its own values inside must reach them through statics or
    // edit the bag afterwards through Bag.
    const PropertyBagGroup* MakeWargear(const std::string& name, WargearKind kind,
                                        std::vector<const PropertyBagGroup*> weaponList,
                                        void (*configure)(Wargear&) = nullptr)
    {
        // The last argument numbers the groups from 1: the first is made while the list is empty
        // and gets 0 + 1, the second gets 1 + 1.
        auto group = std::make_unique<PropertyBagGroup>(
            name, name, Wargear::kGroupType, static_cast<uint32_t>(wargearGroups.size() + 1));
        auto bag = std::make_unique<Wargear>();
        bag->kind = kind;
        bag->weapons = std::move(weaponList);
        if (configure != nullptr)
        {
            // Runs while the bag is still owned here; after the AddBag below, this local pointer
            // is empty.
            configure(*bag);
        }
        group->AddBag(Wargear::kKey, std::move(bag));
        group->SetLoadComplete();
        wargearGroups.push_back(std::move(group));
        // The vector holds pointers, so when it grows, the groups themselves stay where they are
        // and pointers returned earlier remain valid.
        return wargearGroups.back().get();
    }
    // Gives write access to the bag of a finished blueprint. Dropping const is allowed because
    // MakeWargear creates its groups as non-const objects. The group must hold a Wargear bag, as
    // the query result is dereferenced unchecked. Tests make their changes before equipping the
    // item.
    static Wargear& Bag(const PropertyBagGroup* group)
    {
        return const_cast<Wargear&>(*QueryWargearBag(group));
    }

    // Looks the members up by ID afresh on each call, in the order the squad lists them. Tests
    // index into this result, so "member 0" means the first ID in the squad's list.
    std::vector<Entity*> Members(const Squad* squad) const
    {
        std::vector<Entity*> members;
        for (uint32_t id : squad->GetMemberIDs())
        {
            members.push_back(sim.world.GetEntityFromID(id));
        }
        return members;
    }
    // Shows what the unit would fire now, read from its primary hardpoint and not from the worn
    // list, so tests can check that the two agree.
    static const PropertyBagGroup* CurrentWeapon(const Entity& entity)
    {
        return CombatExt::Of(entity)->GetPrimaryHardpoint()->GetCurrentEntry().weapon;
    }
    // Sends one attack command per member, each in the name of that member's owner, all aimed at
    // the victim squad as a whole and not at one entity. The orders go through the world's command
    // path; the fight itself needs Simulate calls afterwards.
    void Attack(const Squad* attackers, const Squad* victims)
    {
        Target squadTarget;
        squadTarget.SetSquad(*victims);
        for (Entity* member : Members(attackers))
        {
            std::unique_ptr<WorldCommand> order = WorldDoCommandEntity(
                CMD_Attack, false, sim.world.GetPlayerFromID(member->GetOwnerID()), *member);
            // The target travels inside the command as data, so it must be written before
            // DoCommand hands the command on.
            SingleTargetData(squadTarget).Write(*order);
            sim.world.DoCommand(*order);
        }
    }
    // The entity must have a health extension: the cast result is used without a null check.
    static float Health(Entity& member)
    {
        return dynamic_cast<HealthExt*>(member.GetController()->QI(EXTID_Health))->GetHealth();
    }
    // Sums over the members listed at the time of the call, so two calls compare like with like
    // only while the squad keeps the same members.
    float TotalHealth(const Squad* squad) const
    {
        float total = 0.0f;
        for (Entity* member : Members(squad))
        {
            total +=
                dynamic_cast<HealthExt*>(member->GetController()->QI(EXTID_Health))->GetHealth();
        }
        return total;
    }
    static SquadWargearExt& SquadWargear(const Squad* squad)
    {
        return *QuerySquadWargearExt(squad);
    }

    // The blueprints outlive the world that uses them.
    std::vector<std::unique_ptr<PropertyBagGroup>> wargearGroups;
    simtest::TestWeaponBlueprints weapons;
    // Members are destroyed in reverse order of declaration, so the world goes first, then the
    // weapons, then the wargear groups. Moving this above them would leave the world pointing at
    // freed blueprints while it is torn down.
    simtest::SimWorld sim;
    // These are borrowed pointers: the weapons belong to `weapons`, the kits to wargearGroups, and
    // the unit blueprints are made in sim.blueprints. They start null because the constructor body
    // fills them in.
    const PropertyBagGroup* rifle = nullptr;
    const PropertyBagGroup* flamer = nullptr;
    const PropertyBagGroup* rifleKit = nullptr;
    const PropertyBagGroup* flamerKit = nullptr;
    const PropertyBagGroup* rifleman = nullptr;
    const PropertyBagGroup* target = nullptr;
    const PropertyBagGroup* squadBlueprint = nullptr;
};

// Follows one squad through the whole cycle: default kit on, flamer on through the squad list, a
// fight, flamer off through the squad list, and last the same swap on each unit directly.
TEST(WargearWorld, FlamerReplacesTheRifleAndUnequippingBringsItBack)
{
    WargearWorld w;
    Squad* riflemen = w.sim.SpawnSquad(w.squadBlueprint, w.rifleman, kPlayerA, 3, 0.0f, 0.0f);
    Squad* targets = w.sim.SpawnSquad(w.squadBlueprint, w.target, kEnemy, 2, 0.0f, 20.0f);
    for (Entity* member : w.Members(riflemen))
    {
        WargearExt::Of(*member)->ReequipDefaults();
        EXPECT_TRUE(WargearExt::Of(*member)->IsWearing(w.rifleKit));
        EXPECT_EQ(WargearWorld::CurrentWeapon(*member), w.rifle);
    }

    // One call on the squad's list has to reach all three riflemen; the loop after it checks each
    // unit's own worn list and hardpoint.
    WargearWorld::SquadWargear(riflemen).Equip(w.flamerKit);
    for (Entity* member : w.Members(riflemen))
    {
        const WargearExt& worn = *WargearExt::Of(*member);
        EXPECT_TRUE(worn.IsWearing(w.flamerKit));
        EXPECT_FALSE(worn.IsWearing(w.rifleKit)) << "the flamer takes the rifle's slot";
        EXPECT_EQ(WargearWorld::CurrentWeapon(*member), w.flamer);
    }
    // The squad now fights with the flamer's damage.
    const float before = w.TotalHealth(targets);
    w.Attack(riflemen, targets);
    // Stops as soon as three flamer shots' worth of health is gone, 3 * 30 = 90, or gives up after
    // 40 ticks. The check below accepts more than 90, since several shots may land in the last
    // tick.
    for (int tick = 0; tick < 40 && before - w.TotalHealth(targets) < 3 * 30.0f; ++tick)
    {
        w.sim.world.Simulate();
    }
    EXPECT_GE(before - w.TotalHealth(targets), 3 * 30.0f);
    for (Entity* member : w.Members(targets))
    {
        const auto& health = *dynamic_cast<HealthExt*>(member->GetController()->QI(EXTID_Health));
        for (const DamageRecord& record : health.GetDamageHistory())
        {
            // A record of 10 here would mean that a rifle had fired, and a merged record such as
            // 60 would mean that two shots were booked as one.
            EXPECT_FLOAT_EQ(record.damageDone, 30.0f) << "one flamer shot a tick per rifleman";
        }
    }

    ASSERT_TRUE(WargearWorld::SquadWargear(riflemen).Unequip(w.flamerKit));
    for (int tick = 0; tick < 10; ++tick)
    {
        w.sim.world.Simulate();  // a busy flamer leaves once its shot is over
    }
    for (Entity* member : w.Members(riflemen))
    {
        WargearExt& worn = *WargearExt::Of(*member);
        EXPECT_FALSE(worn.IsWearing(w.flamerKit));
        EXPECT_EQ(WargearWorld::CurrentWeapon(*member), w.rifle);
        // Unequipping the item alone brings back the default that fits its slot.
        worn.EquipWargear(w.flamerKit);
        // Uses the unit's own call, past the squad's list. The rifle kit must be back at once,
        // with no Simulate in between.
        worn.UnequipWargear(w.flamerKit);
        EXPECT_TRUE(worn.IsWearing(w.rifleKit));
        worn.ReequipDefaults();
        // The default was already worn before this second ReequipDefaults, so the list must still
        // hold it exactly once.
        EXPECT_EQ(worn.GetEquipped(), std::vector<const PropertyBagGroup*>{w.rifleKit});
    }
}

// A squad override gives the squads of its blueprint other weapons and another animation
// template; the render models go to the hand-off as one request naming the item, the squad
// blueprint and the owner, for the receiving side to choose the chapter's models.
TEST(WargearWorld, ASquadOverrideGivesItsSquadsOtherWeaponsTemplateAndModels)
{
    WargearWorld w;
    // Statics carry the two blueprints into the configuring lambda, which can't capture. They are
    // assigned on each run before MakeWargear calls it.
    static const PropertyBagGroup* s_overridden = nullptr;
    static const PropertyBagGroup* s_flamer = nullptr;
    s_overridden = w.squadBlueprint;
    s_flamer = w.flamer;
    const PropertyBagGroup* pistol = w.weapons.Make("weapons\\pistol", 5.0f, 5, 20.0f);
    const PropertyBagGroup* kit = w.MakeWargear("wargear\\kit", kWargearWeapon, {pistol},
                                                [](Wargear& bag)
                                                {
                                                    // These are the item's ordinary values; the override
                                                    // entry replaces both weapons and template when the
                                                    // wearer's squad blueprint matches. So the same kit
                                                    // gives a flamer and "flame" in one squad, a pistol
                                                    // and "pistol" in the other.
                                                    bag.animationTemplate = dca::GetKey("pistol");
                                                    Wargear::SquadOverride entry;
                                                    entry.squadBlueprint = s_overridden;
                                                    entry.weapons = {s_flamer};
                                                    entry.animationTemplate = dca::GetKey("flame");
                                                    bag.squadOverrides.push_back(std::move(entry));
                                                });
    // A second squad blueprint that the override does not name, so its unit must fall back to the
    // item's ordinary weapons and template.
    const PropertyBagGroup* plainSquad = w.sim.SquadBlueprint("plain");
    Squad* overridden = w.sim.SpawnSquad(w.squadBlueprint, w.rifleman, kPlayerA, 1, 0.0f, 0.0f);
    Squad* plain = w.sim.SpawnSquad(plainSquad, w.rifleman, kPlayerA, 1, 5.0f, 0.0f);
    Entity& flamerMan = *w.Members(overridden).front();
    Entity& pistolMan = *w.Members(plain).front();
    // The dispatch is one shared instance, so requests queued by the spawning above, or by an
    // earlier test, are dropped here. What reaches the sink then comes from the two equip calls.
    AnimatorDispatch::Instance().Clear();
    AnimatorRecordingSink sink;
    WargearExt::Of(flamerMan)->EquipWargear(kit);
    WargearExt::Of(pistolMan)->EquipWargear(kit);
    EXPECT_EQ(WargearWorld::CurrentWeapon(flamerMan), w.flamer);
    EXPECT_EQ(WargearWorld::CurrentWeapon(pistolMan), pistol);
    AnimatorDispatch::Instance().Flush(sink);
    const std::string flamerID = std::to_string(flamerMan.GetID());
    const std::string pistolID = std::to_string(pistolMan.GetID());
    const std::string owner = " owner " + std::to_string(kPlayerA);
    const std::vector<std::string> described = sink.Describe();
    // Only the presence of each line is checked, not its place or what else was recorded. For a
    // wearer with ID 7 the first would begin "7 wargear wargear\kit on for", followed by the squad
    // blueprint's filename and the owner.
    for (const std::string& line :
         {flamerID + " wargear wargear\\kit on for " + w.squadBlueprint->GetFilename() + owner,
          flamerID + " text animation_template=flame",
          pistolID + " wargear wargear\\kit on for " + plainSquad->GetFilename() + owner,
          pistolID + " text animation_template=pistol"})
    {
        EXPECT_NE(std::find(described.begin(), described.end(), line), described.end()) << line;
    }
    // Taken off, the overridden squad's weapons come off again.
    WargearExt::Of(flamerMan)->RemoveWargear(kit);
    // The same sink is used again, so its description may still hold the earlier lines. That does
    // no harm, as the search is for an "off" line, which equipping did not ask for.
    AnimatorDispatch::Instance().Flush(sink);
    const std::vector<std::string> after = sink.Describe();
    const std::string off =
        flamerID + " wargear wargear\\kit off for " + w.squadBlueprint->GetFilename() + owner;
    EXPECT_NE(std::find(after.begin(), after.end(), off), after.end());
    const WeaponHardPoint& mount = *CombatExt::Of(flamerMan)->GetPrimaryHardpoint();
    // The flamer came from the override and is not in the item's own weapon list, so removal has
    // to take off what the override gave and not just the pistol.
    EXPECT_FALSE(mount.HasWeaponEntry(w.flamer));
    AnimatorDispatch::Instance().Clear();
}

// A worn item's effect actions start on the wearer's actor under numbers of their own, and
// taking the item off (here by putting on another armour) stops exactly those.
TEST(WargearWorld, TakingAnItemOffStopsItsOwnEffectActions)
{
    WargearWorld w;
    const PropertyBagGroup* glow =
        w.MakeWargear("wargear\\glow", kWargearArmour, {},
                      [](Wargear& bag) {
                          bag.fxActions = {dca::GetKey("fx/glow"), dca::GetKey("fx/sparks")};
                      });
    const PropertyBagGroup* smoke =
        w.MakeWargear("wargear\\smoke", kWargearArmour, {},
                      [](Wargear& bag) { bag.fxActions = {dca::GetKey("fx/smoke")}; });
    Squad* squad = w.sim.SpawnSquad(w.squadBlueprint, w.rifleman, kPlayerA, 1, 0.0f, 0.0f);
    Entity& wearer = *w.Members(squad).front();
    AnimatorDispatch::Instance().Clear();
    AnimatorRecordingSink sink;
    WargearExt::Of(wearer)->EquipWargear(glow);
    WargearExt::Of(wearer)->EquipWargear(smoke);
    WargearExt::Of(wearer)->RemoveWargear(smoke);
    AnimatorDispatch::Instance().Flush(sink);
    const std::string id = std::to_string(wearer.GetID());
    const std::string owner = " owner " + std::to_string(wearer.GetOwnerID()) + " persist 1@0";
    std::vector<std::string> effects;
    for (const std::string& line : sink.Describe())
    {
        // Keeps the start and stop lines and drops the others, such as the wargear lines that
        // equipping also produces.
        if (line.find(" start #") != std::string::npos || line.find(" stop #") != std::string::npos)
        {
            effects.push_back(line);
        }
    }
    // The numbers rise by one for each action started and are not handed out again after a stop:
    // glow takes the first two, and smoke gets the third although both of glow's are free by then.
    // The lines print them in decimal, hence to_string.
    const std::string first = std::to_string(0x57470000u);
    const std::string second = std::to_string(0x57470001u);
    const std::string third = std::to_string(0x57470002u);
    // The whole sequence is compared, so order counts: both of glow's actions stop before smoke's
    // starts, and no action is stopped twice.
    EXPECT_EQ(effects, (std::vector<std::string>{
                           id + " start #" + first + " fx/glow" + owner,
                           id + " start #" + second + " fx/sparks" + owner,
                           id + " stop #" + first,
                           id + " stop #" + second,
                           id + " start #" + third + " fx/smoke" + owner,
                           id + " stop #" + third,
                       }));
    AnimatorDispatch::Instance().Clear();
}

// A unit sent to a hold's combat slot hides its melee wargear; sent away from the slot, or out
// of the hold, it shows it again.
TEST(WargearWorld, AUnitSentToAHoldSlotHidesItsMeleeWargear)
{
    WargearWorld w;
    const PropertyBagGroup* sword =
        w.weapons.Make("weapons\\sword", 1.0f, 1, 2.0f, [](WeaponBag& bag) { bag.isMelee = true; });
    const PropertyBagGroup* blade = w.MakeWargear("wargear\\blade", kWargearWeapon, {sword});
    // The plain rifleman has only the wargear extension. This unit also gets moving and posture
    // extensions, as it is about to be ordered to a slot.
    const PropertyBagGroup* trooper = simtest::MakeCombatUnit(
        w.sim.blueprints, "trooper", 100.0f, {{simtest::TestWeaponBlueprints::Entry(w.rifle)}},
        nullptr, {"wargear_ext", "moving_ext", "posture_ext"});
    Squad* squad = w.sim.SpawnSquad(w.squadBlueprint, trooper, kPlayerA, 1, 0.0f, 0.0f);
    Entity& unit = *w.Members(squad).front();
    WargearExt::Of(unit)->EquipWargear(blade);
    ASSERT_TRUE(WargearExt::Of(unit)->IsWearing(blade));
    HoldableExt* holdable = GetHoldableExt(&unit);
    ASSERT_NE(holdable, nullptr);
    // An ordinary unit plays the part of the hold's entity; the slot is built by hand on it.
    Entity* post = w.sim.Spawn(w.target, kPlayerA, 6.0f, 0.0f);
    SlotMarker marker;
    marker.index = 1;
    marker.position = {0.0f, 2.0f, 3.0f};
    const HoldSlot slot(*post, marker, 4);
    // Checked first because only a combat slot is expected to hide the wargear; with another kind
    // of slot the list below would fail for a misleading reason.
    ASSERT_TRUE(slot.IsCombatSlot());

    // Cleared after the blade was equipped, so the "on" line from putting it on is not counted
    // among the four below.
    AnimatorDispatch::Instance().Clear();
    AnimatorRecordingSink sink;
    holdable->IssueMoveToSlot(slot, false);
    holdable->IssueMoveAwayFromSlot(slot);
    // Sent to the slot a second time so that the blade is hidden again and OnLeaveHold has
    // something to show.
    holdable->IssueMoveToSlot(slot, false);
    holdable->OnLeaveHold();
    AnimatorDispatch::Instance().Flush(sink);
    const std::string prefix = std::to_string(unit.GetID()) + " wargear wargear\\blade ";
    std::vector<std::string> shown;
    for (const std::string& line : sink.Describe())
    {
        // Searching backwards from position 0 can match only at the start of the line, so this is
        // a "starts with" test.
        if (line.rfind(prefix, 0) == 0)
        {
            // Takes the one word after the prefix, up to the next space: from "off for ..." it
            // keeps "off".
            shown.push_back(
                line.substr(prefix.size(), line.find(' ', prefix.size()) - prefix.size()));
        }
    }
    EXPECT_EQ(shown, (std::vector<std::string>{"off", "on", "off", "on"}));
    AnimatorDispatch::Instance().Clear();
}

TEST(WargearWorld, TheFlamersAreaEffectBurnsEveryMemberOfTheTargetSquad)
{
    WargearWorld w;
    SetHardpointWeaponFactory(nullptr);  // the game's own weapons from here on
    w.sim.world.GetCollisionSystem().SetPlayArea(256.0f, 256.0f);  // the area search's grid
    // Turns the shared flamer blueprint into an area weapon. This is done before the squads are
    // spawned, so the weapons are made from the changed bag.
    WeaponBag& flame = const_cast<WeaponBag&>(*RequireWeaponBag(*w.flamer));
    flame.hasAreaEffect = true;
    flame.areaEffect.area = NewCircleAreaInfo(6.0f);
    // Four rising distances, the last equal to the circle's radius of 6. The damage values beside
    // them are all 1, so a victim's distance within the circle makes no difference here.
    flame.areaEffect.distances = {2.0f, 4.0f, 5.0f, 6.0f};
    flame.areaEffect.hpDamage = {1.0f, 1.0f, 1.0f, 1.0f};
    flame.areaEffect.courageDamage = {1.0f, 1.0f, 1.0f, 1.0f};
    Squad* riflemen = w.sim.SpawnSquad(w.squadBlueprint, w.rifleman, kPlayerA, 1, 0.0f, 0.0f);
    // The last argument is the spacing. Three victims 1 apart are at most 2 from each other, so
    // whichever one the flamer hits, the other two lie well inside the radius of 6.
    Squad* targets = w.sim.SpawnSquad(w.squadBlueprint, w.target, kEnemy, 3, -1.0f, 20.0f, 1.0f);
    WargearExt::Of(*w.Members(riflemen)[0])->ReequipDefaults();
    WargearWorld::SquadWargear(riflemen).Equip(w.flamerKit);
    ASSERT_EQ(WargearWorld::CurrentWeapon(*w.Members(riflemen)[0]), w.flamer);
    // Health is kept per member and not as a total, because a total would also drop if just one
    // victim burned.
    std::vector<float> before;
    for (Entity* member : w.Members(targets))
    {
        before.push_back(w.Health(*member));
    }
    w.Attack(riflemen, targets);
    for (int tick = 0; tick < 40; ++tick)
    {
        w.sim.world.Simulate();
    }
    // One flamer, three victims a metre apart: each of them burns.
    const std::vector<Entity*> members = w.Members(targets);
    for (size_t i = 0; i < members.size(); ++i)
    {
        EXPECT_LT(w.Health(*members[i]), before[i]) << "member " << i;
    }
}

// Calls OnTakeHit directly instead of staging a fight, so each kind of hit and each state of the
// attacker can be checked on its own.
TEST(WargearWorld, TakeHitActionsAnswerMeleeHitsOnceAndNeverReenter)
{
    WargearWorld w;
    CountingAction melee;
    CountingAction meleeAttacker;
    CountingAction ranged;
    melee.reenter = true;  // its own run hits the wearer again
    const PropertyBagGroup* armour = w.MakeWargear("wargear\\plate", kWargearArmour, {});
    Wargear& bag = WargearWorld::Bag(armour);
    // The three lists hold bare pointers to the local actions, and each action has its own
    // counter, so the test can tell which list ran.
    bag.onTakeHitMeleeActions = {&melee};
    bag.onTakeHitMeleeAttackerActions = {&meleeAttacker};
    bag.onTakeHitRangeActions = {&ranged};
    bag.defence = 4;
    Squad* squad = w.sim.SpawnSquad(w.squadBlueprint, w.rifleman, kPlayerA, 1, 0.0f, 0.0f);
    Squad* enemies = w.sim.SpawnSquad(w.squadBlueprint, w.target, kEnemy, 1, 0.0f, 5.0f);
    Entity& wearer = *w.Members(squad)[0];
    Entity& attacker = *w.Members(enemies)[0];
    WargearExt& worn = *WargearExt::Of(wearer);
    worn.EquipWargear(armour);
    EXPECT_EQ(worn.GetTotalDefence(), 4);

    // The melee action counts 1, then hits the wearer again from inside. Since it would do so on
    // each run, a nested hit that was let through would recurse without end; the count of 1 shows
    // that it was turned away.
    worn.OnTakeHit(true, &attacker);
    EXPECT_EQ(melee.runs, 1) << "the nested hit from its own action does not run it again";
    EXPECT_EQ(meleeAttacker.runs, 1);
    EXPECT_EQ(ranged.runs, 0);

    worn.OnTakeHit(false, &attacker);
    EXPECT_EQ(melee.runs, 1);
    EXPECT_EQ(ranged.runs, 1);

    // A melee hit whose attacker is gone runs only the wearer's own list.
    attacker.ClearEntityFlag(Entity::EF_Alive);
    // The count going from 1 to 2 also shows that the block on nested hits is lifted once the hit
    // is over.
    worn.OnTakeHit(true, &attacker);
    EXPECT_EQ(melee.runs, 2);
    EXPECT_EQ(meleeAttacker.runs, 1);
    // A melee hit with no attacker at all is accepted and treated like one from a dead attacker.
    worn.OnTakeHit(true, nullptr);
    EXPECT_EQ(melee.runs, 3);
}

// Which members of a squad of one leader and three others carry an item.
TEST(WargearWorld, SquadRecordsChooseTheirReceivers)
{
    struct Case
    {
        const char* name;
        WargearLeaderEquipType type;
        // The highest number of receivers; 0 means no limit, as the third case shows by reaching
        // all four members.
        int32_t most;
        std::vector<size_t> receivers;  // member indices; member 0 leads
    };
    // With leader_preferred and two at most, the leader is taken first and member 1 fills the
    // second place. With no_leader and one at most, member 0 is passed over without using up the
    // limit, so member 1 gets the item.
    const std::vector<Case> cases = {
        {"leader_only", kWargearLeaderOnly, 0, {0}},
        {"leader_preferred, two at most", kWargearLeaderPreferred, 2, {0, 1}},
        {"leader_preferred, no limit", kWargearLeaderPreferred, 0, {0, 1, 2, 3}},
        {"no_leader", kWargearNoLeader, 0, {1, 2, 3}},
        {"no_leader, one at most", kWargearNoLeader, 1, {1}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A fresh world per case, so that nothing worn or recorded in one case carries into the
        // next.
        WargearWorld w;
        const PropertyBagGroup* leader = simtest::MakeCombatUnit(
            w.sim.blueprints, "leader", 100.0f, {{simtest::TestWeaponBlueprints::Entry(w.rifle)}},
            nullptr, {"wargear_ext", "leader_ext"});
        const_cast<PropertyBagGroup&>(*leader).AddBag(LeaderExtInfo::kKey,
                                                      std::make_unique<LeaderExtInfo>());
        Squad* squad = w.sim.world.CreateSquad(w.squadBlueprint, kPlayerA);
        // Added first so that the leader is member 0, which the expected indices depend on. The
        // riflemen follow as members 1 to 3.
        squad->AddEntity(*w.sim.Spawn(leader, kPlayerA, 0.0f, 0.0f));
        for (int i = 1; i < 4; ++i)
        {
            squad->AddEntity(*w.sim.Spawn(w.rifleman, kPlayerA, static_cast<float>(i), 0.0f));
        }
        const PropertyBagGroup* charm = w.MakeWargear("wargear\\charm", kWargearAccessory, {});
        // The rule and the limit must be set before Equip, as that is where the receivers are
        // chosen.
        WargearWorld::Bag(charm).leaderEquipType = c.type;
        WargearWorld::Bag(charm).squadWargearCount = c.most;
        SquadWargearExt& list = WargearWorld::SquadWargear(squad);
        list.Equip(charm);
        const std::vector<Entity*> members = w.Members(squad);
        std::vector<size_t> wearing;
        for (size_t i = 0; i < members.size(); ++i)
        {
            if (WargearExt::Of(*members[i])->IsWearing(charm))
            {
                wearing.push_back(i);
            }
        }
        EXPECT_EQ(wearing, c.receivers);
        // The squad's record must agree with what the members really wear: no receiver missing and
        // none listed in vain.
        EXPECT_EQ(list.GetRecords().at(0).receivers.size(), c.receivers.size());
    }
}

TEST(WargearWorld, ItemThatSuitsNoMemberKeepsARecordWithoutReceivers)
{
    WargearWorld w;
    Squad* squad = w.sim.SpawnSquad(w.squadBlueprint, w.target, kPlayerA, 2, 0.0f, 0.0f);
    const PropertyBagGroup* charm = w.MakeWargear("wargear\\charm", kWargearAccessory, {});
    // Neither of the two members is a leader, so a leader-only item finds no one to carry it.
    WargearWorld::Bag(charm).leaderEquipType = kWargearLeaderOnly;
    SquadWargearExt& list = WargearWorld::SquadWargear(squad);
    list.Equip(charm);
    // An assertion that ends the test, since the next line reads record 0.
    ASSERT_EQ(list.GetRecords().size(), 1u);
    EXPECT_TRUE(list.GetRecords()[0].receivers.empty());
    EXPECT_TRUE(list.HasWargear(charm));
}

TEST(WargearWorld, UnequippingTheFirstOfThreeSwapsTheLastIntoItsPlace)
{
    WargearWorld w;
    Squad* squad = w.sim.SpawnSquad(w.squadBlueprint, w.rifleman, kPlayerA, 1, 0.0f, 0.0f);
    std::vector<const PropertyBagGroup*> items;
    for (int i = 0; i < 3; ++i)
    {
        items.push_back(
            w.MakeWargear("wargear\\charm" + std::to_string(i), kWargearAccessory, {}, nullptr));
        // Each item gets its own slot, 0, 1 and 2, so that equipping one does not push out another
        // on the single member.
        WargearWorld::Bag(items.back()).slot = i;
    }
    SquadWargearExt& list = WargearWorld::SquadWargear(squad);
    for (const PropertyBagGroup* item : items)
    {
        list.Equip(item);
    }
    // From the records 0, 1, 2 the last one moves into the freed place, giving 2, 1. A removal
    // that kept the order would give 1, 2, so code that walks the records can't rely on the order
    // of equipping.
    list.UnequipAt(0);
    ASSERT_EQ(list.GetRecords().size(), 2u);
    EXPECT_EQ(list.GetRecords()[0].wargear, items[2]);
    EXPECT_EQ(list.GetRecords()[1].wargear, items[1]);
}

// Returns the saved list as a copy, because the stream and its buffer end with this function.
std::vector<uint8_t> SaveWargear(const SquadWargearExt& list)
{
    fs::RamStream stream;
    stream.Open(256);
    {
        // The inner scope destroys the Chunky before the buffer is read, so anything it still
        // writes on closing is included in the bytes.
        fs::Chunky chunky(stream);
        list.SaveExt(chunky);
    }
    return std::vector<uint8_t>(stream.GetBuffer(), stream.GetBuffer() + stream.GetBufferLength());
}

// Turns a stream exception into false, so a list that refuses the data and data that ends too soon
// look the same to the caller. Exceptions of other types still pass through.
bool LoadWargear(SquadWargearExt& list, const std::vector<uint8_t>& bytes, uint32_t version)
{
    fs::RamStream stream;
    stream.Attach(bytes.data(), bytes.size());
    fs::Chunky chunky(stream);
    try
    {
        return list.LoadExt(chunky, version);
    }
    catch (const fs::ByteStream::Exception&)
    {
        return false;
    }
}

TEST(WargearWorld, EquippedListIsSavedByNameAndBadChunksChangeNothing)
{
    WargearWorld w;
    Squad* squad = w.sim.SpawnSquad(w.squadBlueprint, w.rifleman, kPlayerA, 2, 0.0f, 0.0f);
    const PropertyBagGroup* charm = w.MakeWargear("wargear\\charm", kWargearAccessory, {});
    SquadWargearExt& list = WargearWorld::SquadWargear(squad);
    list.Equip(w.flamerKit);
    list.Equip(charm);
    const std::vector<uint8_t> bytes = SaveWargear(list);

    // Names resolve through the group manager, which these code-made blueprints are not in:
    // the entries then fall away, and a load never invents an item.
    Squad* other = w.sim.SpawnSquad(w.squadBlueprint, w.rifleman, kPlayerA, 1, 5.0f, 0.0f);
    SquadWargearExt& copy = WargearWorld::SquadWargear(other);
    // The second list starts with one item so that "unchanged" can be seen: 1 differs both from an
    // emptied list and from the two items that were saved.
    copy.Equip(charm);
    // The bytes are intact here; only the version passed beside them is one too high, so the
    // refusal is down to the version alone.
    EXPECT_FALSE(LoadWargear(copy, bytes, SquadWargearExt::kSaveVersion + 1))
        << "an unknown version is refused";
    EXPECT_EQ(copy.GetRecords().size(), 1u);

    std::vector<uint8_t> damaged = bytes;
    // Cuts the last three bytes off a copy of the data, so that the load runs short near its end,
    // after much of it could be read.
    damaged.resize(damaged.size() - 3);
    EXPECT_FALSE(LoadWargear(copy, damaged, SquadWargearExt::kSaveVersion));
    EXPECT_EQ(copy.GetRecords().size(), 1u) << "a short chunk changes nothing";
}

// Builds a new world, fights for 40 ticks and returns one checksum per tick. The flamer is worn
// for ticks 0 to 19 and taken off just before tick 20 is simulated, so the stream covers both the
// fight with it and the change back.
std::vector<uint32_t> RunFight()
{
    WargearWorld w;
    Squad* riflemen = w.sim.SpawnSquad(w.squadBlueprint, w.rifleman, kPlayerA, 3, 0.0f, 0.0f);
    Squad* targets = w.sim.SpawnSquad(w.squadBlueprint, w.target, kEnemy, 2, 0.0f, 20.0f);
    WargearWorld::SquadWargear(riflemen).Equip(w.flamerKit);
    w.Attack(riflemen, targets);
    std::vector<uint32_t> stream;
    for (int tick = 0; tick < 40; ++tick)
    {
        if (tick == 20)
        {
            WargearWorld::SquadWargear(riflemen).Unequip(w.flamerKit);
        }
        w.sim.world.Simulate();
        // A new block per tick, so each value stands for that tick's state alone and does not
        // build on the ones before.
        CRCBlock block;
        w.sim.world.GetSyncToken(block);
        stream.push_back(block.GetCRCValue());
    }
    return stream;
}

TEST(WargearWorld, TwoRunsGiveTheSameChecksumStream)
{
    // The runs follow each other in one process, so state left behind in shared objects by the
    // first would also show up as a difference, as would a fight that depends on addresses.
    EXPECT_EQ(RunFight(), RunFight());
}
}  // namespace

namespace
{
// Melee items go in front of the name, others behind; items without a template add nothing.
TEST(WargearAnimationTemplate, MeleeInFrontOthersBehind)
{
    simtest::TestWeaponBlueprints weapons;
    const PropertyBagGroup* sword =
        weapons.Make("weapons\\sword", 1.0f, 1, 2.0f, [](WeaponBag& bag) { bag.isMelee = true; });
    const PropertyBagGroup* pistol = weapons.Make("weapons\\pistol", 1.0f, 1, 20.0f);
    auto item = [](const char* name, const PropertyBagGroup* weapon)
    {
        auto bag = std::make_unique<Wargear>();
        bag->kind = kWargearWeapon;
        bag->animationTemplate = dca::GetKey(name);
        // Without a weapon the item's list stays empty; such an item must count as not melee.
        if (weapon != nullptr)
        {
            bag->weapons = {weapon};
        }
        return bag;
    };
    const auto melee = item("sword", sword);
    const auto ranged = item("pistol", pistol);
    const auto a = item("a", pistol);
    const auto b = item("b", nullptr);
    const auto none = item("", pistol);
    // The pistol is listed first, yet the sword leads the name, so it is the melee weapon that
    // decides and not the order of the list.
    EXPECT_EQ(ComputeWargearAnimationTemplate({ranged.get(), melee.get()}, nullptr),
              "sword_pistol");
    // Items that are not melee keep their listed order, and the one without a template between
    // them leaves no second underscore: "a_b", not "a__b".
    EXPECT_EQ(ComputeWargearAnimationTemplate({a.get(), none.get(), b.get()}, nullptr), "a_b");
    EXPECT_EQ(ComputeWargearAnimationTemplate({none.get()}, nullptr), "");
}
}  // namespace
