// What makes an entity fight: the attack orders with their control markers, the pauses after a
// pivot or a posture change, the posture and pace table, the auto-face step spread over seven
// ticks by entity id, targets that stop being valid, and the saved target, switches and
// hardpoints.
#include "game/gamemod/simulation/extensions/combatext.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/corvane/command/singletargetdata.h"
#include "engine/corvane/command/worlddocommand.h"
#include "engine/corvane/controller/simevent.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "engine/corvane/worldcommand.h"
#include "engine/filesystem/chunky.h"
#include "engine/filesystem/ramstream.h"
#include "engine/util/crc/crcblock.h"
#include "engine/util/crc/crcentry.h"
#include "engine/util/crc/valuecrcentry.h"
#include "game/gamemod/simulation/actions/core/actionexecutecontext.h"
#include "game/gamemod/simulation/actions/core/actioninfo.h"
#include "game/gamemod/simulation/combat/combathelpers.h"
#include "game/gamemod/simulation/combatblueprints.h"
#include "game/gamemod/simulation/events/modevents.h"
#include "game/gamemod/simulation/extensionids.h"
#include "game/gamemod/simulation/extensions/healthext.h"
#include "game/gamemod/simulation/extensions/meleeweaponvalue.h"
#include "game/gamemod/simulation/extensions/postureext.h"
#include "game/gamemod/simulation/extensions/squadcombatstanceext.h"
#include "game/gamemod/simulation/extensions/squadholdableext.h"
#include "game/gamemod/simulation/hold/holdqueries.h"
#include "game/gamemod/simulation/modcommandids.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/propertybags/healthextinfo.h"
#include "game/gamemod/simulation/propertybags/posturelocomotiontable.h"
#include "game/gamemod/simulation/propertybags/savedtarget.h"
#include "game/gamemod/simulation/propertybags/synckillextinfo.h"
#include "game/gamemod/simulation/propertybags/weaponbag.h"
#include "game/gamemod/simulation/propertybags/weaponfamilybag.h"
#include "game/gamemod/simulation/queries/healthrecord.h"
#include "game/gamemod/simulation/queries/meleerecord.h"
#include "game/gamemod/simulation/queries/queryhelpers.h"
#include "game/gamemod/simulation/savebytes.h"
#include "game/gamemod/simulation/simworld.h"
#include "game/gamemod/simulation/weapon/shootingweapon.h"
#include "game/gamemod/simulation/weapon/weapon.h"
#include "game/gamemod/simulation/weapon/weaponcoverlookups.h"
#include "game/gamemod/simulation/weapon/weaponhardpoint.h"
#include "support/tracelines.h"

namespace
{
using simtest::kEnemy;
using simtest::kPlayerA;
using simtest::TestWeaponBlueprints;

// Shared ground for the tests below. GoogleTest builds a new fixture for each test, so a test may
// edit the rifle's bag in place or add bags to a blueprint without touching its neighbours. Orders
// go straight to an extension's `PerformCommand`, and time passes only when a test calls
// `Simulate` or sends an execute event itself.
class CombatTest : public ::testing::Test
{
protected:
    CombatTest()
    {
        // Damage 10, a cooldown of 5 ticks, range 30. The distances in the tests lean on that
        // range: a foe at 20 can be shot, one at 45 is out of reach.
        rifle = weapons.Make("weapons\\rifle", 10.0f, 5, 30.0f);
        // Differs from the rifle in more than its numbers: `attackGround` is what lets a bare
        // position become its target. The lambda captures nothing, as `Make` takes a plain
        // function pointer.
        mortar = weapons.Make("weapons\\mortar", 30.0f, 20, 60.0f,
                              [](WeaponBag& bag) { bag.attackGround = true; });
        gunner = simtest::MakeCombatUnit(sim.blueprints, "gunner", 100.0f,
                                         {{TestWeaponBlueprints::Entry(rifle)}});
        squadBlueprint = sim.SquadBlueprint("squad");
    }
    // Goes from the squad's list of ids to the entity in the world. `at` throws on an index past
    // the end, so a squad spawned too small stops the test here instead of reading stray memory.
    Entity* Member(const Squad* squad, size_t index = 0) const
    {
        return sim.world.GetEntityFromID(squad->GetMemberIDs().at(index));
    }
    // The entity must carry a combat extension, because the pointer is dereferenced unchecked.
    // Units from `MakeCombatUnit` have the bag for it; plain `blueprints.Make` units such as the
    // rock or the bunker are not passed here.
    static CombatExt& Combat(const Entity& entity) { return *CombatExt::Of(entity); }
    // Builds an order as the receiver's own player would give it, with the target written behind
    // the command as `SingleTargetData`. Nothing is sent: the caller hands the result to
    // `PerformCommand`, so its effect can be checked at once without a tick in between.
    std::unique_ptr<WorldCommand> Order(uint32_t id, const Entity& receiver, const Target& target)
    {
        std::unique_ptr<WorldCommand> command = WorldDoCommandEntity(
            id, false, sim.world.GetPlayerFromID(receiver.GetOwnerID()), receiver);
        EXPECT_TRUE(SingleTargetData(target).Write(*command));
        return command;
    }
    // Wraps an entity as a target. Called on the same entity twice it gives equal targets, which
    // the save tests use to compare a restored target with the expected one.
    static Target At(const Entity& entity)
    {
        Target target;
        target.SetEntity(entity);
        return target;
    }
    // The control log's checksum and count since `Restart`.
    void Restart() { sim.world.RestoreControlLog(0, 0); }
    // Both numbers are returned together so that one comparison covers them: the checksum for
    // which markers were logged and in what order, the count for how many.
    std::pair<uint32_t, uint32_t> Log() const
    {
        return {sim.world.GetControlCRC(), sim.world.GetControlCount()};
    }

    simtest::SimWorld sim;
    TestWeaponBlueprints weapons;
    // Borrowed pointers. `weapons` owns the rifle and the mortar for as long as the fixture lives,
    // so tests may hold on to them and compare weapons against them.
    const PropertyBagGroup* rifle = nullptr;
    const PropertyBagGroup* mortar = nullptr;
    const PropertyBagGroup* gunner = nullptr;
    const PropertyBagGroup* squadBlueprint = nullptr;
};

TEST_F(CombatTest, HardpointsAreBuiltFromTheBlueprintAndTheirWeaponsMounted)
{
    // The second, empty list still makes a hardpoint, with index 1 and no weapon entries. That
    // gives two hardpoints but one active weapon.
    const PropertyBagGroup* twin = simtest::MakeCombatUnit(
        sim.blueprints, "twin", 100.0f, {{TestWeaponBlueprints::Entry(rifle)}, {}});
    Entity* entity = Member(sim.SpawnSquad(squadBlueprint, twin, kPlayerA, 1, 0.0f, 0.0f));
    CombatExt& combat = Combat(*entity);
    ASSERT_EQ(combat.GetHardpointCount(), 2u);
    EXPECT_EQ(combat.GetActiveWeapons().size(), 1u);
    // With a single ranged weapon mounted, three ways of asking must give the same object: the
    // extension's ranged weapon, the primary hardpoint's current weapon and the free helper's
    // answer.
    EXPECT_EQ(combat.GetRangedWeapon(), combat.GetPrimaryHardpoint()->GetCurrentWeapon());
    EXPECT_EQ(GetEntityCurrentWeapon(entity), combat.GetRangedWeapon());
    EXPECT_FLOAT_EQ(combat.GetMaxWeaponRange(), 30.0f);
    // The empty hardpoint is never run and never gets a weapon.
    for (int i = 0; i < 5; ++i)
    {
        sim.world.Simulate();
    }
    // Checked after five ticks and not just after the spawn, since a weapon could also be mounted
    // while the hardpoints run.
    EXPECT_EQ(combat.FindHardpoint(1)->GetCurrentWeapon(), nullptr);
    EXPECT_TRUE(combat.FindHardpoint(1)->GetWeapons().empty());
    EXPECT_NE(combat.GetDebugString().find("weapons\\rifle (active)"), std::string::npos);

    // The combat helpers read the mounted weapons through the extension.
    EXPECT_TRUE(EntityHasRangedWeapon(entity));
    EXPECT_TRUE(EntityHasPrimaryWeapon(entity));
    EXPECT_FALSE(EntityHasMeleeWeapon(entity));
    Entity* near = Member(sim.SpawnSquad(squadBlueprint, gunner, kEnemy, 1, 0.0f, 20.0f));
    Entity* far = Member(sim.SpawnSquad(squadBlueprint, gunner, kEnemy, 1, 0.0f, 45.0f));
    // The shooter stands at the origin with a range of 30, so 20 is inside and 45 outside. An
    // unset target gives `AS_TargetGone`, not an out-of-range answer.
    EXPECT_EQ(GetEntityAttackStatus(entity, true, At(*near)), AS_CanAttack);
    EXPECT_EQ(GetEntityAttackStatus(entity, true, At(*far)), AS_OutOfRange);
    EXPECT_EQ(GetEntityAttackStatus(entity, true, Target()), AS_TargetGone);

    // The current weapon's arc: the tracking limits in radians along the entity's heading, as
    // long as its range.
    Math::Vector3f direction;
    float low = 0.0f;
    float high = 0.0f;
    ASSERT_TRUE(GetEntityWeaponArc(direction, entity, low, high));
    // The rifle leaves its tracking limits at their defaults, a full half turn to each side. In
    // degrees that is -180 and 180, and the factor pi / 180 turns them into about -3.14 and 3.14
    // radians.
    EXPECT_FLOAT_EQ(low, -180.0f * 0.017453292f);
    EXPECT_FLOAT_EQ(high, 180.0f * 0.017453292f);
    const Math::Vector3f heading = entity->GetHeading();
    // The direction is not a unit vector: it is the heading scaled by the weapon's range of 30, so
    // its length tells how far the arc reaches.
    EXPECT_FLOAT_EQ(direction.x, heading.x * 30.0f);
    EXPECT_FLOAT_EQ(direction.z, heading.z * 30.0f);
    Entity* unarmed = Member(sim.SpawnSquad(
        squadBlueprint, simtest::MakeCombatUnit(sim.blueprints, "unarmed", 100.0f, {{}}), kPlayerA,
        1, 5.0f, 0.0f));
    // With no weapon mounted there is no arc to give, and a null entity is answered the same way,
    // so callers have to look at the result before they use the three outputs.
    EXPECT_FALSE(GetEntityWeaponArc(direction, unarmed, low, high));
    EXPECT_FALSE(GetEntityWeaponArc(direction, nullptr, low, high));
}

// A melee extension that only says it is there.
class MeleeMark final : public EntityExtension, public MeleeRecord
{
public:
    explicit MeleeMark(EntityController& controller) : EntityExtension(controller, EXTF_None) {}
    // Under this id the controller's lookups find the mark as the entity's melee extension. Both
    // tests that ask for stance 1 add it before they set the stance.
    int32_t GetExtensionID() const override { return EXTID_Melee; }
    const char* GetName() const override { return "MeleeMark"; }
    // Fixed answers to fill the interface: the target is never in strike range and the skill is a
    // neutral 1, so the mark adds no melee behaviour of its own.
    bool IsMeleeTargetInStrikeRange() const override { return false; }
    float GetWeaponSkill() const override { return 1.0f; }
};

TEST_F(CombatTest, TheSquadsStanceMarksTheWeaponItFightsWith)
{
    const PropertyBagGroup* blade =
        weapons.Make("weapons\\blade", 15.0f, 5, 2.0f, [](WeaponBag& bag) { bag.isMelee = true; });
    // Rifle on hardpoint 0 and blade on hardpoint 1. Both are mounted at once, so the stance
    // decides between two live weapons instead of swapping one for the other.
    const PropertyBagGroup* duelist = simtest::MakeCombatUnit(
        sim.blueprints, "duelist", 100.0f,
        {{TestWeaponBlueprints::Entry(rifle)}, {TestWeaponBlueprints::Entry(blade)}});
    Squad* squad = sim.SpawnSquad(squadBlueprint, duelist, kPlayerA, 1, 0.0f, 0.0f);
    Entity* member = Member(squad);
    member->GetController()->AddExtension(std::make_unique<MeleeMark>(*member->GetController()));
    CombatExt& combat = Combat(*member);
    SquadCombatStanceExt* stance = GetSquadCombatStance(squad);
    ASSERT_NE(stance, nullptr);
    // Melee first, then back to ranged, so the mark has to move from the rifle to the blade and
    // back again. A mark that was set but never taken off would fail in the second round.
    for (const int32_t wanted : {1, 0})
    {
        SCOPED_TRACE(wanted);
        stance->SetRangeStance(wanted);
        // Setting the stance is followed by a weapon-change event to the member, and the marks are
        // read only after it. Keep the two in this order when adding cases.
        member->GetController()->SendModEvent(EntityWeaponChangeEvent(member));
        // Stops the test if the stance did not take effect, because the weapon checks below would
        // then be judged against the wrong stance.
        ASSERT_EQ(stance->GetEffectiveRangeStance(), wanted);
        EXPECT_EQ(combat.GetMeleeWeapon()->IsStanceWeapon(), wanted == 1);
        EXPECT_EQ(combat.GetRangedWeapon()->IsStanceWeapon(), wanted == 0);
        EXPECT_EQ(GetEntityCurrentWeapon(member),
                  wanted == 1 ? combat.GetMeleeWeapon() : combat.GetRangedWeapon());
    }
}

// The melee order reads the damage of the first enabled melee weapon a hardpoint has made.
TEST_F(CombatTest, TheMeleeWeaponValueIsTheFirstEnabledMeleeWeaponsDamage)
{
    const PropertyBagGroup* blade =
        weapons.Make("weapons\\blade", 15.0f, 5, 2.0f, [](WeaponBag& bag) { bag.isMelee = true; });
    // The axe's 40 differs from the blade's 15, so the returned number alone tells which weapon
    // was read.
    const PropertyBagGroup* axe =
        weapons.Make("weapons\\axe", 40.0f, 5, 2.0f, [](WeaponBag& bag) { bag.isMelee = true; });
    const PropertyBagGroup* duelist = simtest::MakeCombatUnit(sim.blueprints, "duelist", 100.0f,
                                                              {{TestWeaponBlueprints::Entry(rifle)},
                                                               {TestWeaponBlueprints::Entry(blade)},
                                                               {TestWeaponBlueprints::Entry(axe)}});
    Entity* member = Member(sim.SpawnSquad(squadBlueprint, duelist, kPlayerA, 1, 0.0f, 0.0f));
    Entity* rifleman = Member(sim.SpawnSquad(squadBlueprint, gunner, kPlayerA, 1, 4.0f, 0.0f));
    CombatExt& combat = Combat(*member);
    // Hardpoint 0 holds the rifle and is passed over because it is not a melee weapon; the blade
    // on hardpoint 1 comes before the axe on hardpoint 2, hence 15 although 40 is larger.
    EXPECT_EQ(GetMeleeWeaponBlueprintValue(combat), 15.0f);
    // Switching the blade off moves the answer on to the next melee weapon, 40. A unit with only a
    // rifle gives 0, so 0 stands for having no melee weapon to read.
    combat.FindHardpoint(1)->GetCurrentWeapon()->SetEnabled(false);
    EXPECT_EQ(GetMeleeWeaponBlueprintValue(combat), 40.0f);
    EXPECT_EQ(GetMeleeWeaponBlueprintValue(Combat(*rifleman)), 0.0f);
}

// With the moving data's switch a squad target sitting in a hold is faced at its first member,
// not at the members' mean; without it, or outside a hold, at the mean.
TEST_F(CombatTest, TheAutoFaceTurnsToAHeldSquadsFirstMemberWithTheMovingSwitch)
{
    // Edits the shared rifle blueprint in place. With an arc of 20 degrees to each side, the squad
    // at z -8 lies outside it for shooters facing the other way, so they have to turn. At the
    // default half turn either side no turn would be needed.
    WeaponBag& arc = const_cast<WeaponBag&>(*RequireWeaponBag(*rifle));
    arc.tracking.maxLeft = -20.0f;
    arc.tracking.maxRight = 20.0f;
    arc.fireConeHalfAngle = 0.0f;
    struct Case
    {
        bool inHold;
        bool occupantSwitch;
        float facedX;
    };
    // Only the hold and the switch together give the first member's x of -2. Each one alone gives
    // the mean, (-2 + 4) / 2 = 1.
    const Case cases[] = {{false, true, 1.0f}, {true, false, 1.0f}, {true, true, -2.0f}};
    std::vector<Entity*> shooters;
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        // One shooter per case: the face order is looked up by its receiver's controller, so a
        // fresh shooter keeps an earlier case's order from being found in its place.
        shooters.push_back(Member(
            sim.SpawnSquad(squadBlueprint, gunner, kPlayerA, 1, 0.0f, static_cast<float>(i))));
        shooters.back()->GetController()->RefreshStateProcessingRequired();
    }
    // Members at x -2 and 4: the squad's mean lies at x 1.
    Squad* held = sim.SpawnSquad(sim.SquadBlueprint("held", {"squad_holdable_ext"}), gunner, kEnemy,
                                 2, -2.0f, -8.0f, 6.0f);
    // The bunker stands at x 0, which is neither the mean nor the first member's place, so turning
    // to the building itself would show up as a wrong x.
    Entity* bunker = sim.Spawn(sim.blueprints.Make("bunker", {"hold_ext"}), kEnemy, 0.0f, -8.0f);
    sim.world.Simulate();  // the idle state starts
    auto* holdable = static_cast<SquadHoldableExt*>(held->GetController()->QI(SEXTID_Holdable));
    ASSERT_NE(holdable, nullptr);
    Target squadTarget;
    squadTarget.SetSquad(*held);
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        const Case& c = cases[i];
        SCOPED_TRACE(testing::Message() << c.inHold << " " << c.occupantSwitch);
        Entity& shooter = *shooters[i];
        // The shooter must have reached its idle state, 2, before the auto-face is asked to turn
        // it; the refresh and the `Simulate` above bring that about.
        ASSERT_TRUE(IsEntityInState(&shooter, 2));
        Combat(shooter).PerformCommand(*Order(CMD_AttackForced, shooter, squadTarget));
        // All cases share the one held squad, so the hold is set anew each time and id 0 means
        // none. The first case runs outside a hold and the next two inside it.
        holdable->SetHold(c.inHold ? bunker->GetID() : 0u, 2);
        ASSERT_EQ(IsSquadInHold(held), c.inHold);
        ASSERT_TRUE(AutoFaceWeaponTarget(shooter, c.occupantSwitch));
        const WorldCommand* face = sim.world.FindStepCommand(*shooter.GetController());
        ASSERT_NE(face, nullptr);
        SingleTargetData data;
        ASSERT_TRUE(SingleTargetData::Read(*face, data));
        // The faced point is read back from the order itself. An exact comparison is fine here, as
        // -2, 4 and their mean 1 are all exact as floats.
        EXPECT_EQ(data.GetTarget().GetPosition().x, c.facedX);
    }
}

// Whether a friend may be attacked follows the family of the weapon the squad's stance makes
// current, whichever of its weapons ignores relationships.
TEST_F(CombatTest, TheRelationshipTestFollowsTheCurrentWeaponsFamily)
{
    // Two family bags that live on the test's stack: one keeps the default for the relationship
    // check, the other turns it off. The loop points the weapon bags at them.
    WeaponFamilyBag checks;
    WeaponFamilyBag ignores;
    ignores.checkTargetRelationship = false;
    const PropertyBagGroup* blade =
        weapons.Make("weapons\\blade", 15.0f, 5, 2.0f, [](WeaponBag& bag) { bag.isMelee = true; });
    const PropertyBagGroup* duelist = simtest::MakeCombatUnit(
        sim.blueprints, "duelist", 100.0f,
        {{TestWeaponBlueprints::Entry(rifle)}, {TestWeaponBlueprints::Entry(blade)}});
    Squad* squad = sim.SpawnSquad(squadBlueprint, duelist, kPlayerA, 1, 0.0f, 0.0f);
    Entity* member = Member(squad);
    member->GetController()->AddExtension(std::make_unique<MeleeMark>(*member->GetController()));
    const Entity* mate = Member(sim.SpawnSquad(squadBlueprint, gunner, kPlayerA, 1, 3.0f, 0.0f));
    SquadCombatStanceExt* stance = GetSquadCombatStance(squad);
    ASSERT_NE(stance, nullptr);
    auto& rifleBag = const_cast<WeaponBag&>(*RequireWeaponBag(*rifle));
    auto& bladeBag = const_cast<WeaponBag&>(*RequireWeaponBag(*blade));
    // The telling rows are those where one weapon ignores relationships. With only the blade
    // ignoring, the friend may be attacked in stance 1 but not in stance 0; with only the rifle
    // ignoring it is the other way round. A test that asked whether some weapon ignores would give
    // the same answer for both stances.
    const struct
    {
        bool rifleIgnores;
        bool bladeIgnores;
        int32_t stance;  // 1: melee, the blade is current
    } cases[] = {{false, false, 0}, {false, false, 1}, {false, true, 0},
                 {false, true, 1},  {true, false, 0},  {true, false, 1}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "rifle ignores " << c.rifleIgnores << ", blade ignores "
                                        << c.bladeIgnores << ", stance " << c.stance);
        // The family is changed on the blueprint's bag while the member is already in the world,
        // so one member serves all six cases.
        rifleBag.familyBag = c.rifleIgnores ? &ignores : &checks;
        bladeBag.familyBag = c.bladeIgnores ? &ignores : &checks;
        stance->SetRangeStance(c.stance);
        member->GetController()->SendModEvent(EntityWeaponChangeEvent(member));
        ASSERT_EQ(stance->GetEffectiveRangeStance(), c.stance);
        // The expected answer is worked out from the current weapon alone, and both the validity
        // test and the targeting test have to agree with it.
        const bool currentIgnores = c.stance == 1 ? c.bladeIgnores : c.rifleIgnores;
        EXPECT_EQ(IsValidAttackTarget(mate, member, true, false, false), currentIgnores);
        EXPECT_EQ(CanEntityTargetWithAttack(At(*mate), member, true), currentIgnores);
    }
    // The weapon bags belong to the fixture and outlive this function, while the two family bags
    // are its locals. Without this reset the blueprints would be left pointing at dead objects
    // while the fixture is torn down.
    rifleBag.familyBag = nullptr;
    bladeBag.familyBag = nullptr;
}

TEST_F(CombatTest, TheSyncTokenListsItsValuesInOrder)
{
    const PropertyBagGroup* twin = simtest::MakeCombatUnit(
        sim.blueprints, "twin", 100.0f, {{TestWeaponBlueprints::Entry(rifle)}, {}});
    Entity* entity = Member(sim.SpawnSquad(squadBlueprint, twin, kPlayerA, 1, 0.0f, 0.0f));
    CRCBlock block;
    Combat(*entity).GetSyncToken(block);
    std::vector<std::string> names;
    std::vector<std::string> weaponNames;  // the logged texts of the weapons' names
    // Walks the token's linked entries in the order they were added. An entry may match either
    // cast, both or neither: the keyed ones give the names, the `CRCName` ones the texts of weapon
    // names.
    for (const CRCEntry* e = block.GetEntryList().GetFirst(); e != nullptr; e = e->GetNext())
    {
        if (const auto* keyed = dynamic_cast<const keyedCRCEntry*>(e))
        {
            names.emplace_back(keyed->GetName());
        }
        if (const auto* name = dynamic_cast<const valueCRCEntry<CRCName>*>(e))
        {
            // The entry holds only a key; the shared dictionary turns it back into the text that
            // was logged.
            weaponNames.emplace_back(keyedCRCEntry::s_dictionary.GetString(name->GetValue().key));
        }
    }
    const std::vector<std::string> head = {
        "Type: CombatExt", "TrigSuppression", "EnableExecute", "EnableExecuteOnPosture",
        "TargetType",      "Primary Target",  "Target"};
    const std::vector<std::string> tail = {"m_bFirstExecute", "m_bTargetIndividuals",
                                           "m_bCachedIsAnimatingMelee", "m_meleeWeapon",
                                           "m_rangeWeapon"};
    // The block may hold entries ahead of the extension's own, so the head is compared from this
    // name on and not from the start of the list.
    auto at = std::find(names.begin(), names.end(), "Type: CombatExt");
    ASSERT_NE(at, names.end());
    EXPECT_EQ(std::vector<std::string>(at, at + static_cast<long>(head.size())), head);
    // Compared against the very end of the list, so a value logged after `m_rangeWeapon` fails the
    // test as surely as a changed order does.
    EXPECT_EQ(std::vector<std::string>(names.end() - static_cast<long>(tail.size()), names.end()),
              tail);
    // Both hardpoints log an entry, the empty one included, but there is only one active weapon to
    // log.
    EXPECT_EQ(std::count(names.begin(), names.end(), "WeaponHardPoint"), 2);
    EXPECT_EQ(std::count(names.begin(), names.end(), "ActiveWeapon"), 1);
    // Exactly two weapon names are logged, and a weapon that is not there appears as "None"
    // instead of being left out, so the token keeps its shape.
    EXPECT_EQ(weaponNames, (std::vector<std::string>{"None", rifle->GetFilename()}));
}

TEST_F(CombatTest, SetUpWeaponsAreSwitchedOffAndToldOfTheirSetUp)
{
    const PropertyBagGroup* tripod = weapons.Make("weapons\\tripod", 20.0f, 5, 50.0f,
                                                  [](WeaponBag& bag) { bag.setupTime = 10; });
    const PropertyBagGroup* sniper =
        weapons.Make("weapons\\sniper", 50.0f, 30, 80.0f,
                     [](WeaponBag& bag) { bag.disableMovingFiring = true; });
    const PropertyBagGroup* blade =
        weapons.Make("weapons\\blade", 15.0f, 5, 2.0f, [](WeaponBag& bag) { bag.isMelee = true; });
    // One weapon of each kind on hardpoints 0 to 3: needs setting up, plain, no firing on the
    // move, melee. The checks below use these indices.
    const PropertyBagGroup* team = simtest::MakeCombatUnit(sim.blueprints, "team", 100.0f,
                                                           {{TestWeaponBlueprints::Entry(tripod)},
                                                            {TestWeaponBlueprints::Entry(rifle)},
                                                            {TestWeaponBlueprints::Entry(sniper)},
                                                            {TestWeaponBlueprints::Entry(blade)}});
    Squad* squad = sim.SpawnSquad(squadBlueprint, team, kPlayerA, 1, 0.0f, 0.0f);
    CombatExt& combat = Combat(*Member(squad));
    auto weapon = [&](int32_t index) { return combat.FindHardpoint(index)->GetCurrentWeapon(); };
    // The set-up state and tear-down requests are read through `ShootingWeapon`. A cast to a
    // reference throws if the mounted weapon is of another class, so a wrong mount ends the test
    // here.
    ShootingWeapon& tripodWeapon = dynamic_cast<ShootingWeapon&>(*weapon(0));
    ShootingWeapon& rifleWeapon = dynamic_cast<ShootingWeapon&>(*weapon(1));
    // Works on the whole squad and decides per weapon: on the same entity the tripod and the
    // sniper go off while the rifle and the blade stay on.
    RefreshSquadSetupWeaponsActive(*squad);
    EXPECT_FALSE(weapon(0)->GetEnabledFlag());  // a set-up weapon
    EXPECT_TRUE(weapon(1)->GetEnabledFlag());
    EXPECT_FALSE(weapon(2)->GetEnabledFlag());  // no firing on the move
    EXPECT_TRUE(weapon(3)->GetEnabledFlag());

    // Set up at once, asked down, packed at once; the rifle is told nothing.
    ASSERT_EQ(tripodWeapon.GetWeaponState(), WeaponRecord::WS_TornDown);
    // The first flag says set up or tear down, the second whether to only ask for it. With true
    // and false the tripod goes from torn down to idle within the call, without its 10 ticks of
    // set-up.
    NotifyGroupSetupWeapons({Member(squad)}, true, false);
    EXPECT_EQ(tripodWeapon.GetWeaponState(), WeaponRecord::WS_Idle);
    EXPECT_EQ(tripodWeapon.GetTeardownRequest(), 0);
    // Asking leaves the weapon idle and only records the request. The next call, with the second
    // flag false, carries the tear-down through at once.
    NotifySetupWeapons(*Member(squad), false, true);
    EXPECT_EQ(tripodWeapon.GetWeaponState(), WeaponRecord::WS_Idle) << "asked, not yet packed";
    EXPECT_EQ(tripodWeapon.GetTeardownRequest(), 1);
    NotifySetupWeapons(*Member(squad), false, false);
    EXPECT_EQ(tripodWeapon.GetWeaponState(), WeaponRecord::WS_TornDown);
    EXPECT_EQ(rifleWeapon.GetTeardownRequest(), 0);

    // Thrown, knocked out or killed: a weapon still set up is marked torn down at once; a
    // packed one is left alone (packing would ask for its rest animation, 3).
    tripodWeapon.RequestAnimState(4);
    ForceTearDownUnpackedWeapons(*Member(squad));
    // State 4 was requested as a marker just before the call. Were the packed weapon packed again,
    // the request would read 3, so an unchanged 4 shows that it was skipped.
    EXPECT_EQ(tripodWeapon.GetAnimState().requested, 4);
    tripodWeapon.ForceSetUp();  // set up and in use
    ForceTearDownUnpackedWeapons(*Member(squad));
    EXPECT_EQ(tripodWeapon.GetWeaponState(), WeaponRecord::WS_TornDown);
    EXPECT_EQ(tripodWeapon.GetTeardownRequest(), 1);
    EXPECT_EQ(rifleWeapon.GetTeardownRequest(), 0) << "not a set-up weapon";

    // Melee weapons that are not striking are switched off.
    EXPECT_FALSE(combat.AreMeleeWeaponsDisabled());
    // Takes only the melee weapons off: the blade on hardpoint 3 goes, while the rifle on
    // hardpoint 1 must still be enabled.
    combat.StopMeleeWeapons();
    EXPECT_TRUE(combat.AreMeleeWeaponsDisabled());
    EXPECT_TRUE(weapon(1)->IsEnabled());
}

// Keeps the objects it ran against.
TEST_F(CombatTest, AKnockedOutTeamTearsDownAndStandsUpTakingItsWeaponsStandUpTime)
{
    const PropertyBagGroup* tripod = weapons.Make("weapons\\tripod", 20.0f, 5, 50.0f,
                                                  [](WeaponBag& bag)
                                                  {
                                                      // Three separate times: 10 ticks each for set-up and
                                                      // tear-down, and 7 for standing up. The 7 differs
                                                      // from the others so that the decision delay checked
                                                      // at the end can come from no other value.
                                                      bag.setupTime = 10;
                                                      bag.teardownTime = 10;
                                                      bag.recoveryStandupTime = 7;
                                                  });
    const PropertyBagGroup* hero = simtest::MakeCombatUnit(sim.blueprints, "hero", 100.0f,
                                                           {{TestWeaponBlueprints::Entry(tripod)}},
                                                           [](HealthExtInfo& i)
                                                           {
                                                               i.unconsciousEnabled = true;
                                                               // Of 100 hit points, a ratio of 0.5 puts the revival
                                                               // at 50. The 80 given back later is well above it.
                                                               i.healthRatioToRevive = 0.5f;
                                                           },
                                                           {"moving_ext"});
    sim.blueprints.SetValue(hero, "moving_ext", "speed_max", 5.0f);
    Squad* squad = sim.SpawnSquad(squadBlueprint, hero, kPlayerA, 1, 0.0f, 0.0f);
    Entity& member = *Member(squad);
    member.GetController()->RefreshStateProcessingRequired();
    sim.world.Simulate();
    auto& weapon =
        dynamic_cast<ShootingWeapon&>(*Combat(member).FindHardpoint(0)->GetCurrentWeapon());
    weapon.ForceSetUp();  // set up and in use
    auto* health = ExtensionCast<HealthExt*>(member.GetController()->QI(EXTID_Health));
    ASSERT_NE(health, nullptr);
    // 500 damage against 100 hit points would kill an ordinary unit; with `unconsciousEnabled` set
    // it leaves the hero knocked out instead.
    health->ApplyDamage(500.0f, 0, nullptr, nullptr);
    ASSERT_TRUE(IsEntityUnconscious(&member));
    sim.world.Simulate();
    // Packing would take its 10 ticks of tear-down.
    EXPECT_EQ(weapon.GetWeaponState(), WeaponRecord::WS_TornDown)
        << "knocked out, the weapon cannot be packed first";

    auto* posture = ExtensionCast<PostureExt*>(member.GetController()->QI(EXTID_Posture));
    ASSERT_NE(posture, nullptr);
    // Starts the delay below the weapon's 7 ticks, so that the raise can be seen; left at 2 it
    // would fail the check for at least 6.
    posture->SetDecisionDelay(2);
    health->SetHealth(80.0f);
    // Reviving may take more than one tick. The loop ends as soon as the unit is awake, which
    // keeps the delay from running down further, and the bound of 5 stops it from hanging if the
    // revival never comes.
    for (int i = 0; i < 5 && IsEntityUnconscious(&member); ++i)
    {
        sim.world.Simulate();
    }
    ASSERT_FALSE(IsEntityUnconscious(&member));
    // The range of 6 to 7 leaves room for one tick of countdown between the raise and this read.
    EXPECT_GE(posture->GetDecisionDelay(), 6u) << "raised to the weapon's stand-up time";
    EXPECT_LE(posture->GetDecisionDelay(), 7u);
}

// An action that does nothing but note which object it was run against, so a test can count the
// runs and check their targets.
class RecordingAction final : public ActionInfo
{
public:
    bool Load(AttributesInterface&) override { return true; }
    uint32_t GetExecutionMask() const override { return 1; }
    std::unique_ptr<Action> Execute(const ConstOwnerPointer&, const Target& target,
                                    const ActionExecuteContext&) const override
    {
        ran.push_back(target.GetObjectID());
        // Null means that no action goes on running afterwards; the work is done within the call.
        return nullptr;
    }
    // Mutable because `Execute` is const in the interface and yet has to record its call.
    mutable std::vector<uint32_t> ran;
};

TEST_F(CombatTest, ExtraOnHitActionsRunOncePerListForTheirStance)
{
    Entity* shooter = Member(sim.SpawnSquad(squadBlueprint, gunner, kPlayerA, 1, 0.0f, 0.0f));
    Entity* foe = Member(sim.SpawnSquad(squadBlueprint, gunner, kEnemy, 1, 0.0f, 10.0f));
    RecordingAction action;
    const ActionList list = {&action};
    CombatExt& combat = Combat(*shooter);
    // The same list is added twice for stance 1, and the later single entry in `ran` shows that it
    // is kept once. The list is passed by address, and the same address is used again to remove
    // it.
    combat.AddExtraOnHitActions(1, &list);
    combat.AddExtraOnHitActions(1, &list);  // once
    combat.AddExtraOnHitActions(2, &list);  // no such stance
    // Runs for stances 0, 1 and -1, of which only 1 has a list. The foe's id must therefore appear
    // exactly once: twice would mean a doubled list or a run for the wrong stance.
    combat.RunExtraOnHitActions(0, At(*foe));
    combat.RunExtraOnHitActions(1, At(*foe));
    combat.RunExtraOnHitActions(-1, At(*foe));
    EXPECT_EQ(action.ran, std::vector<uint32_t>{foe->GetID()});
    combat.RemoveExtraOnHitActions(1, &list);
    combat.RunExtraOnHitActions(1, At(*foe));
    // The earlier run is still recorded, so a size that stays at 1 shows that the removed list did
    // not run again.
    EXPECT_EQ(action.ran.size(), 1u);
}

TEST_F(CombatTest, TheSyncKillChanceComesFromTheBlueprintOrTheOverride)
{
    const PropertyBagGroup* brute = simtest::MakeCombatUnit(sim.blueprints, "brute", 100.0f,
                                                            {{TestWeaponBlueprints::Entry(rifle)}});
    auto info = std::make_unique<SyncKillExtInfo>();
    info->chance = 0.5f;
    // The bag is added after the blueprint was made but before a unit is spawned from it. It is
    // the one thing that sets the brute apart from the plain gunner here.
    const_cast<PropertyBagGroup&>(*brute).AddBag(SyncKillExtInfo::kKey, std::move(info));
    CombatExt& plain =
        Combat(*Member(sim.SpawnSquad(squadBlueprint, gunner, kPlayerA, 1, 0.0f, 0.0f)));
    CombatExt& killer =
        Combat(*Member(sim.SpawnSquad(squadBlueprint, brute, kPlayerA, 1, 5.0f, 0.0f)));
    // Even an override of 1 gives a unit without the sync-kill bag no chance: the bag is asked for
    // first, and the override only replaces its number.
    plain.SetSyncKillChanceOverride(1.0f);
    EXPECT_FLOAT_EQ(plain.GetSyncKillChance(), 0.0f);  // no sync kills at all
    EXPECT_FLOAT_EQ(killer.GetSyncKillChance(), 0.5f);
    killer.SetSyncKillChanceOverride(0.0f);  // an override of 0 counts
    EXPECT_FLOAT_EQ(killer.GetSyncKillChance(), 0.0f);
    // A negative override means none, and the blueprint's 0.5 counts again. Zero cannot serve for
    // that, as it is a real chance of never.
    killer.SetSyncKillChanceOverride(-1.0f);
    EXPECT_FLOAT_EQ(killer.GetSyncKillChance(), 0.5f);
}

TEST_F(CombatTest, AttackOrdersLogTheirMarkersAndAGroundAttackNeedsAGroundWeapon)
{
    Entity* shooter = Member(sim.SpawnSquad(squadBlueprint, gunner, kPlayerA, 1, 0.0f, 0.0f));
    Entity* foe = Member(sim.SpawnSquad(squadBlueprint, gunner, kEnemy, 1, 0.0f, 10.0f));
    Entity* other = Member(sim.SpawnSquad(squadBlueprint, gunner, kEnemy, 1, 5.0f, 10.0f));
    CombatExt& combat = Combat(*shooter);
    sim.world.EnableControlLogging();
    // Starts the log from zero after the spawning, so that only the orders below are in it.
    Restart();

    Target ground;
    ground.SetPosition({3.0f, 0.0f, 3.0f});
    Target direction;
    direction.SetDirection({0.0f, 0.0f, 1.0f});
    struct Case
    {
        const char* name;
        uint32_t command;
        Target target;
        bool taken;
        uint32_t primaryID;  // the primary target's object afterwards
    };
    // The rows run in order on one shooter, and each starts from the target the last one left.
    // That is why the refused or ignored orders still expect an id: after the ground attack it is
    // the foe from the first row, and after the last two it is the foe set by the default action.
    const Case cases[] = {
        {"attack logs CST0", CMD_Attack, At(*foe), true, foe->GetID()},
        {"a ground attack without attack_ground is taken and changes nothing", CMD_Attack, ground,
         true, foe->GetID()},
        {"a forced attack logs CST1", CMD_AttackForced, At(*other), true, other->GetID()},
        {"the default action on a foe logs CST2", CMD_DefaultAction, At(*foe), true, foe->GetID()},
        {"the default action on itself is refused", CMD_DefaultAction, At(*shooter), false,
         foe->GetID()},
        {"an attack on a direction is taken and ignored", CMD_Attack, direction, true,
         foe->GetID()},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(combat.PerformCommand(*Order(c.command, *shooter, c.target)), c.taken);
        EXPECT_EQ(combat.GetPrimaryTarget().GetObjectID(), c.primaryID);
        // The weapon's own target must follow the extension's primary target, also where an order
        // changes nothing.
        EXPECT_EQ(combat.GetRangedWeapon()->GetTarget().GetObjectID(), c.primaryID);
    }
    // Taken before the restart wipes it. The expected markers are then logged into the same log by
    // hand, so both sides pass through the same checksum code and no checksum has to be written
    // down here.
    const std::pair<uint32_t, uint32_t> logged = Log();
    Restart();
    // Each order the weapon takes logs 'WSPT', and its target update at once 'WTS1'.
    for (const FourLetterID marker :
         {FourLetterID("CST0"), FourLetterID("WSPT"), FourLetterID("WTS1"), FourLetterID("CST1"),
          FourLetterID("WSPT"), FourLetterID("WTS1"), FourLetterID("CST2"), FourLetterID("WSPT"),
          FourLetterID("WTS1")})
    {
        sim.world.LogControl(marker);
    }
    // Three of the six orders reach the weapon with three markers each, nine in all. The ground
    // attack, the refused order and the direction must leave no trace, or the count would already
    // differ.
    EXPECT_EQ(logged, Log());

    // A stop order to a squad member keeps the target and is never taken; attack-stop clears.
    EXPECT_FALSE(combat.PerformCommand(*Order(CMD_Stop, *shooter, Target())));
    // The refusal and the kept target belong together: the member answers false to a plain stop,
    // while `CMD_AttackStop` is taken and empties both the primary target and the weapon's.
    EXPECT_EQ(combat.GetPrimaryTarget().GetObjectID(), foe->GetID());
    EXPECT_TRUE(combat.PerformCommand(*Order(CMD_AttackStop, *shooter, Target())));
    EXPECT_FALSE(combat.GetPrimaryTarget().IsSet());
    EXPECT_FALSE(combat.GetRangedWeapon()->GetTarget().IsSet());

    // With a ground weapon the position becomes the target.
    const PropertyBagGroup* gunnery = simtest::MakeCombatUnit(
        sim.blueprints, "gunnery", 100.0f, {{TestWeaponBlueprints::Entry(mortar)}});
    Entity* battery = Member(sim.SpawnSquad(squadBlueprint, gunnery, kPlayerA, 1, 0.0f, -5.0f));
    // The same order that changed nothing for the rifleman above: here the mortar's `attackGround`
    // lets the position through.
    EXPECT_TRUE(Combat(*battery).PerformCommand(*Order(CMD_Attack, *battery, ground)));
    EXPECT_EQ(Combat(*battery).GetPrimaryTarget().GetKind(), Target::TK_Position);
}

TEST_F(CombatTest, APivotOrAPostureChangePausesTheWeapons)
{
    Entity* entity = Member(sim.SpawnSquad(squadBlueprint, gunner, kPlayerA, 1, 0.0f, 0.0f));
    CombatExt& combat = Combat(*entity);
    EntityController& controller = *entity->GetController();
    const Weapon* weapon = combat.GetRangedWeapon();
    ASSERT_NE(weapon, nullptr);

    // A pivot of 0.05 seconds is too short to make up a tick, so no pause starts and the weapon
    // stays enabled.
    controller.SendModEvent(EntityPivotStartEvent(30.0f, 0.05f));
    EXPECT_EQ(combat.GetCombatTicks(), 0);
    EXPECT_TRUE(weapon->IsEnabled());

    controller.SendModEvent(EntityPivotStartEvent(90.0f, 1.25f));
    // 1.25 seconds become 12 ticks: whole tenths of a second, with the rest cut off.
    EXPECT_EQ(combat.GetCombatTicks(), 12);
    EXPECT_TRUE(weapon->IsPaused());
    // Eleven executions leave one tick of the pause, so the weapon must still be paused; the
    // twelfth, sent below, brings it to 0 and frees the weapon. Checking on both sides pins the
    // length exactly.
    for (int i = 0; i < 11; ++i)
    {
        controller.SendEvent(SimEvent(SimEvent::SE_Execute));
    }
    EXPECT_TRUE(weapon->IsPaused());
    controller.SendEvent(SimEvent(SimEvent::SE_Execute));
    EXPECT_EQ(combat.GetCombatTicks(), 0);
    EXPECT_TRUE(weapon->IsEnabled());

    // Posture 3 never fires; posture 0 only standing still; 1 and 2 at paces 0, 2 and 3.
    const bool table[4][6] = {
        {true, false, false, false, false, false},
        {true, false, true, true, false, false},
        {true, false, true, true, false, false},
        {false, false, false, false, false, false},
    };
    for (uint32_t posture = 0; posture < 4; ++posture)
    {
        for (uint32_t pace = 0; pace < 6; ++pace)
        {
            SCOPED_TRACE(std::to_string(posture) + " " + std::to_string(pace));
            // The same table judges the plain function and the live extension, so the two cannot
            // drift apart. A changed rule has to be changed in the table as well.
            EXPECT_EQ(CanFireInPostureAndPace(posture, pace), table[posture][pace]);
            controller.SendModEvent(EntityLocomotionChangeEvent(entity, 0, 0, posture, pace));
            EXPECT_EQ(combat.IsExecuteEnabledOnPosture(), table[posture][pace]);
            EXPECT_EQ(!weapon->IsPaused(), table[posture][pace]);
        }
    }
    // Postures run from 0 to 3 and paces from 0 to 5. The first value past either end answers that
    // firing is not allowed.
    EXPECT_FALSE(CanFireInPostureAndPace(4, 0));
    EXPECT_FALSE(CanFireInPostureAndPace(0, 6));
}

// A dead unit whose weapons are switched on again (the landing of a throw that carried its body,
// a melee state ending) has them off again at its next execution; a living one keeps them on.
TEST_F(CombatTest, ADeadBodysWeaponsStayOffWhateverSwitchesThemOn)
{
    Squad* squad = sim.SpawnSquad(squadBlueprint, gunner, kPlayerA, 2, 0.0f, 0.0f);
    Entity* living = Member(squad, 0);
    Entity* dead = Member(squad, 1);
    // The death is made by hand, with the killed event and then the cleared alive flag, so the
    // body stays at hand to receive further events.
    dead->GetController()->SendEvent(SimEvent(SimEvent::SE_Killed));
    dead->ClearEntityFlag(Entity::EF_Alive);
    for (Entity* entity : {living, dead})
    {
        // Both are switched on in the same way and given one execution each. The living one is the
        // control: without it, a fault that left all weapons off would pass unseen.
        Combat(*entity).SetWeaponsDisabled(false);
        entity->GetController()->SendEvent(SimEvent(SimEvent::SE_Execute));
    }
    EXPECT_FALSE(Combat(*living).GetRangedWeapon()->IsPaused());
    EXPECT_TRUE(Combat(*dead).GetRangedWeapon()->IsPaused());
    EXPECT_FALSE(Combat(*dead).IsExecuteEnabled());
}

TEST_F(CombatTest, OnlyATransitionMarkedWeaponPausePausesTheWeapons)
{
    // Posture 2 from pace 0 to pace 3 (pairs 7 and 9) pauses; posture 1 to 2 at pace 0 (pairs 2
    // and 7) lasts as long but lets the weapons be.
    PostureLocomotionTable postures;
    // The table is flat, with twelve pairs to a row: the row is the pair left, the column the pair
    // entered. From 7 to 9 is therefore entry 7 * 12 + 9 = 93, and from 2 to 7 entry 31.
    postures.transitionSeconds[7 * 12 + 9] = 0.45f;
    postures.transitionWeaponPause[7 * 12 + 9] = true;
    postures.transitionSeconds[2 * 12 + 7] = 0.45f;
    // Set on the blueprint before the unit is spawned from it.
    sim.blueprints.SetPostureLocomotion(gunner, postures);
    Entity* entity = Member(sim.SpawnSquad(squadBlueprint, gunner, kPlayerA, 1, 0.0f, 0.0f));
    CombatExt& combat = Combat(*entity);
    EntityController& controller = *entity->GetController();
    const Weapon* weapon = combat.GetRangedWeapon();
    ASSERT_NE(weapon, nullptr);

    // The event carries the old posture and pace, then the new: from posture 1 to 2 at pace 0. It
    // takes 0.45 seconds but is not marked, so no tick is counted.
    controller.SendModEvent(EntityLocomotionChangeEvent(entity, 1, 0, 2, 0));
    EXPECT_EQ(combat.GetCombatTicks(), 0);
    EXPECT_TRUE(weapon->IsEnabled());
    controller.SendModEvent(EntityLocomotionChangeEvent(entity, 2, 0, 2, 3));
    // 0.45 seconds hold four whole tenths, hence 4 ticks and not 5.
    EXPECT_EQ(combat.GetCombatTicks(), 4);
    EXPECT_TRUE(weapon->IsPaused());
    EXPECT_FLOAT_EQ(postures.GetTransitionSeconds(1, 0, 2, 0), 0.45f);
    // The length of a transition and the pause it costs are separate questions: the unmarked one
    // still lasts 0.45 seconds but pauses for 0.
    EXPECT_FLOAT_EQ(postures.GetWeaponPauseSeconds(1, 0, 2, 0), 0.0f);
}

TEST_F(CombatTest, TheAutoFaceStepRunsEverySeventhTickSpreadByEntityID)
{
    const PropertyBagGroup* rock = sim.blueprints.Make("rock", {});
    // Uses up ids with rocks until 13 is given out, so the next two entities get 14 and 15. The
    // ticks expected below depend on these ids.
    while (sim.Spawn(rock, kPlayerA, 0.0f, 0.0f)->GetID() < 13)
    {
    }
    // The rifles fire only within 20 degrees either side of the heading.
    WeaponBag& arc = const_cast<WeaponBag&>(*RequireWeaponBag(*rifle));
    arc.tracking.maxLeft = -20.0f;
    arc.tracking.maxRight = 20.0f;
    arc.fireConeHalfAngle = 0.0f;
    // The squad is put together by hand, so that its two members are spawned one after the other
    // and take exactly the two ids wanted.
    Squad* squad = sim.world.CreateSquad(squadBlueprint, kPlayerA);
    std::vector<Entity*> facing;
    for (int i = 0; i < 2; ++i)
    {
        facing.push_back(sim.Spawn(gunner, kPlayerA, 2.0f * static_cast<float>(i), 0.0f));
        squad->AddEntity(*facing.back());
    }
    ASSERT_EQ(facing[0]->GetID(), 14u);
    ASSERT_EQ(facing[1]->GetID(), 15u);
    Entity* foe = Member(sim.SpawnSquad(squadBlueprint, gunner, kEnemy, 1, 0.0f, -8.0f));
    for (Entity* entity : facing)
    {
        entity->GetController()->RefreshStateProcessingRequired();
    }
    sim.world.Simulate();  // the idle state starts
    for (Entity* entity : facing)
    {
        ASSERT_TRUE(IsEntityInState(entity, 2));
        // It faces away from its foe.
        Combat(*entity).PerformCommand(*Order(CMD_Attack, *entity, At(*foe)));
    }
    std::vector<std::vector<uint32_t>> ticks(2);
    for (uint32_t tick = 0; tick < 14; ++tick)
    {
        // The tick is set by hand and only the execute event is sent, so neither the world's other
        // work nor a real turn comes between. The two keep facing away and would need an order on
        // each of the 14 ticks.
        sim.world.SetTick(tick);
        for (size_t i = 0; i < facing.size(); ++i)
        {
            // A rise in the number of step commands shows that this entity gave an order on this
            // tick; the command is then looked up to make sure it is a face order.
            const size_t before = sim.world.GetStepCommandCount();
            facing[i]->GetController()->SendEvent(SimEvent(SimEvent::SE_Execute));
            if (sim.world.GetStepCommandCount() > before)
            {
                ticks[i].push_back(tick);
                const WorldCommand* face = sim.world.FindStepCommand(*facing[i]->GetController());
                ASSERT_NE(face, nullptr);
                EXPECT_EQ(face->GetCommandID(), CMD_Face);
            }
        }
    }
    // The step runs when tick plus id divides by seven. For id 14 that is at ticks 0 and 7 (14 and
    // 21), for id 15 at ticks 6 and 13 (21 and 28). Entities with neighbouring ids so take their
    // turns on different ticks.
    EXPECT_EQ(ticks[0], (std::vector<uint32_t>{0, 7}));
    EXPECT_EQ(ticks[1], (std::vector<uint32_t>{6, 13}));

    // Facing the foe, nothing is ordered.
    facing[0]->SetHeading({0.0f, 0.0f, -1.0f});
    // The foe lies at z -8, so a heading of -z has it inside the narrow arc and the result is
    // false. Turned back to +z, the same call orders a turn and gives true.
    EXPECT_FALSE(AutoFaceWeaponTarget(*facing[0], false));
    facing[0]->SetHeading({0.0f, 0.0f, 1.0f});
    EXPECT_TRUE(AutoFaceWeaponTarget(*facing[0], false));
}

TEST_F(CombatTest, TargetsThatAreNoLongerValidAreDropped)
{
    Entity* shooter = Member(sim.SpawnSquad(squadBlueprint, gunner, kPlayerA, 1, 0.0f, 0.0f));
    Squad* foes = sim.SpawnSquad(squadBlueprint, gunner, kEnemy, 2, 0.0f, 10.0f);
    CombatExt& combat = Combat(*shooter);
    Target squadTarget;
    squadTarget.SetSquad(*foes);
    ASSERT_TRUE(combat.PerformCommand(*Order(CMD_Attack, *shooter, squadTarget)));
    // Run once while both foes live, to show that the check itself does not drop a good target.
    combat.ValidateTargets();
    EXPECT_EQ(combat.GetPrimaryTarget().GetKind(), Target::TK_Squad);
    // The squad stays valid while one member is: then the target goes.
    sim.world.KillEntity(*Member(foes, 0), 0, true);
    combat.ValidateTargets();
    EXPECT_EQ(combat.GetPrimaryTarget().GetKind(), Target::TK_Squad);
    sim.world.KillEntity(*Member(foes, 1), 0, true);
    combat.ValidateTargets();
    EXPECT_FALSE(combat.GetPrimaryTarget().IsSet());
    // Dropping the primary target must reach the weapon too, or it would go on aiming at a squad
    // with no one left alive.
    EXPECT_FALSE(combat.GetRangedWeapon()->GetTarget().IsSet());
}

TEST_F(CombatTest, ASquadTargetSurvivesASaveAndAHardpointMismatchIsReported)
{
    Entity* shooter = Member(sim.SpawnSquad(squadBlueprint, gunner, kPlayerA, 1, 0.0f, 0.0f));
    Squad* foes = sim.SpawnSquad(squadBlueprint, gunner, kEnemy, 2, 0.0f, 10.0f);
    Target squadTarget;
    squadTarget.SetSquad(*foes);
    CombatExt& combat = Combat(*shooter);
    combat.PerformCommand(*Order(CMD_Attack, *shooter, squadTarget));
    // The whole controller is saved, not just the combat extension, and these bytes serve twice:
    // for the same entity and for one with another number of hardpoints.
    const std::vector<uint8_t> bytes = simtest::SaveBytes(*shooter->GetController());
    ASSERT_FALSE(bytes.empty());

    // A save from before the extension kept state holds nothing for it.
    {
        fs::RamStream empty;
        empty.Open(16);
        fs::Chunky chunky(empty);
        // The version decides what an empty stream means: version 1 expects nothing and succeeds,
        // while 2003 expects data and fails.
        EXPECT_TRUE(combat.LoadExt(chunky, 1));
        EXPECT_FALSE(combat.LoadExt(chunky, 2003));
    }
    // Emptied before the load, so that the target found afterwards can only have come from the
    // bytes.
    combat.ClearTargets();
    ASSERT_TRUE(simtest::LoadBytes(*shooter->GetController(), bytes));
    EXPECT_EQ(combat.GetPrimaryTarget(), squadTarget);
    EXPECT_EQ(combat.GetRangedWeapon()->GetTarget(), squadTarget);
    // Saving again must give the same bytes, which also covers state that has no getter checked
    // here.
    EXPECT_EQ(simtest::SaveBytes(*shooter->GetController()), bytes);

    // Into an entity whose blueprint has two hardpoints: reported, its hardpoints as built.
    const PropertyBagGroup* twin = simtest::MakeCombatUnit(
        sim.blueprints, "twin", 100.0f,
        {{TestWeaponBlueprints::Entry(rifle)}, {TestWeaponBlueprints::Entry(mortar)}});
    Entity* other = Member(sim.SpawnSquad(squadBlueprint, twin, kPlayerA, 1, 5.0f, 0.0f));
    // Collects matching trace lines from here on, so it has to stand before the load that reports
    // the mismatch.
    testsupport::TraceLines warnings("CONTENT --");
    ASSERT_TRUE(simtest::LoadBytes(*other->GetController(), bytes));
    EXPECT_EQ(warnings.Count("has 1 hardpoints, the blueprint 2"), 1u);
    // The load succeeds in spite of the mismatch: both weapons stay as the blueprint mounted them,
    // and the target, which does not depend on the hardpoints, is still restored.
    EXPECT_EQ(Combat(*other).GetActiveWeapons().size(), 2u);
    EXPECT_EQ(Combat(*other).GetPrimaryTarget(), squadTarget);
}
}  // namespace

namespace
{
// The melee cache is read again from the restored weapons, so a game saved mid-swing gives the
// same first sync token after its load.
TEST_F(CombatTest, ALoadedSwingReadsItsMeleeCacheFromTheRestoredWeapon)
{
    const PropertyBagGroup* blade =
        weapons.Make("weapons\\blade", 15.0f, 5, 2.0f, [](WeaponBag& bag) { bag.isMelee = true; });
    const PropertyBagGroup* fencer = simtest::MakeCombatUnit(
        sim.blueprints, "fencer", 100.0f, {{TestWeaponBlueprints::Entry(blade)}});
    Entity* striker = Member(sim.SpawnSquad(squadBlueprint, fencer, kPlayerA, 1, 0.0f, 0.0f));
    // At 1.5 the foe is within the blade's range of 2, so the striker can swing without having to
    // walk.
    Entity* foe = Member(sim.SpawnSquad(squadBlueprint, gunner, kEnemy, 1, 0.0f, 1.5f));
    Combat(*striker).PerformCommand(*Order(CMD_Attack, *striker, At(*foe)));
    // Runs until the swing has started, for at most 20 ticks. The assertion after it tells a swing
    // that never came from a fault in the save.
    for (int tick = 0; tick < 20 && !Combat(*striker).IsAnimatingMelee(); ++tick)
    {
        sim.world.Simulate();
    }
    ASSERT_TRUE(Combat(*striker).IsAnimatingMelee());
    const std::vector<uint8_t> bytes = simtest::SaveBytes(*striker->GetController());

    Entity* copy = Member(sim.SpawnSquad(squadBlueprint, fencer, kPlayerA, 1, 5.0f, 0.0f));
    // The copy has no target and is not swinging, so the flag found after the load must come from
    // the restored weapon.
    ASSERT_FALSE(Combat(*copy).IsAnimatingMelee());
    ASSERT_TRUE(simtest::LoadBytes(*copy->GetController(), bytes));
    EXPECT_TRUE(Combat(*copy).IsAnimatingMelee());
}
}  // namespace

namespace
{
// Boils the extension's sync state down to one number, so a test can tell that a refused load
// changed none of the values in the token.
uint32_t CombatToken(const CombatExt& combat)
{
    CRCBlock block;
    combat.GetSyncToken(block);
    return block.GetCRCValue();
}

// The extension's folder as an older save wrote it: no target, the switches of "CBED" 2001
// (first execute, execute, execute on posture, combat ticks, suppression, combat locked) and no
// hardpoints.
std::vector<uint8_t> CombatFolder2001()
{
    fs::RamStream stream;
    stream.Open(256);
    fs::Chunky chunky(stream);
    // Chunks nest: the folder stays open while the three data chunks are written into it, each
    // closed by its own `PopChunk`. The last pop closes the folder itself.
    chunky.WriteFolderChunk("CBEX", CombatExt::kSaveVersion);
    chunky.WriteDataChunk("CBTG", 1);
    WriteSavedTarget(chunky.GetAdapter(), Target());
    chunky.PopChunk();
    chunky.WriteDataChunk("CBED", CombatExt::kDataVersion);
    fs::ByteStreamAdapter& out = chunky.GetAdapter();
    // The order of the values is the format: first execute off, the two execute switches on, no
    // ticks left, no suppression, not locked. There is no melee mode, suspension or override among
    // them.
    out.WriteBool(false);
    out.WriteBool(true);
    out.WriteBool(true);
    out.WriteInt32(0);
    out.WriteBool(false);
    out.WriteBool(false);
    chunky.PopChunk();
    chunky.WriteDataChunk("CBSD", CombatExt::kDataVersion);
    // A hardpoint count of zero, with no entries after it.
    chunky.GetAdapter().WriteInt32(0);
    chunky.PopChunk();
    chunky.PopChunk();
    // Copies the bytes out, as the stream and its buffer end with this function.
    return std::vector<uint8_t>(stream.GetBuffer(), stream.GetBuffer() + stream.GetBufferLength());
}

// A stream that ends too early throws while it is being read. Here that counts as a refused load,
// like a false from `LoadExt`, so the tests can treat a cut save and a bad value alike.
bool LoadCombatFolder(CombatExt& combat, const std::vector<uint8_t>& bytes)
{
    fs::RamStream stream;
    stream.Attach(bytes.data(), bytes.size());
    fs::Chunky chunky(stream);
    try
    {
        return combat.LoadExt(chunky, CombatExt::kSaveVersion);
    }
    catch (const fs::ByteStream::Exception&)
    {
        return false;
    }
}

// An entity saved in melee, stopped in its swing and suspended (a sync kill or special attack under
// way), with a script's overrides, comes back into a fresh entity the same: melee mode,
// suspension and disabled weapons, and the overrides; its resume then gives the weapons back,
// as it does on the entity that was never saved.
TEST_F(CombatTest, AFightersMeleeModeSuspensionAndOverridesSurviveASave)
{
    const PropertyBagGroup* blade =
        weapons.Make("weapons\\blade", 15.0f, 5, 2.0f, [](WeaponBag& bag) { bag.isMelee = true; });
    const PropertyBagGroup* fencer = simtest::MakeCombatUnit(
        sim.blueprints, "fencer", 100.0f, {{TestWeaponBlueprints::Entry(blade)}});
    Entity* striker = Member(sim.SpawnSquad(squadBlueprint, fencer, kPlayerA, 1, 0.0f, 0.0f));
    Entity* foe = Member(sim.SpawnSquad(squadBlueprint, gunner, kEnemy, 1, 0.0f, 1.5f));
    CombatExt& combat = Combat(*striker);
    combat.PerformCommand(*Order(CMD_Attack, *striker, At(*foe)));
    for (int tick = 0; tick < 20 && !combat.IsAnimatingMelee(); ++tick)
    {
        sim.world.Simulate();
    }
    ASSERT_TRUE(combat.IsAnimatingMelee());
    // Melee mode, stopped weapons and suspension are laid on top of each other in this order, and
    // the three overrides get values that are not their defaults, so a field lost in the save
    // shows up on the copy.
    combat.SetMeleeMode(true);
    combat.StopMeleeWeapons();
    combat.Suspend();
    combat.SetSpecialAttackChanceOverride(0.25f);
    combat.SetSyncKillChanceOverride(0.5f);
    combat.SetSyncKillIdOverride(7);
    ASSERT_TRUE(combat.AreWeaponsDisabled());
    const std::vector<uint8_t> bytes = simtest::SaveBytes(*striker->GetController());

    Entity* copy = Member(sim.SpawnSquad(squadBlueprint, fencer, kPlayerA, 1, 5.0f, 0.0f));
    CombatExt& loaded = Combat(*copy);
    ASSERT_TRUE(simtest::LoadBytes(*copy->GetController(), bytes));
    // Compared before anything else touches the copy, so a difference can only come from the save
    // or the load.
    EXPECT_EQ(simtest::SaveBytes(*copy->GetController()), bytes);
    EXPECT_TRUE(loaded.IsMeleeMode());
    EXPECT_TRUE(loaded.IsSuspended());
    EXPECT_TRUE(loaded.AreWeaponsDisabled());
    EXPECT_FLOAT_EQ(loaded.GetSpecialAttackChanceOverride(), 0.25f);
    EXPECT_FLOAT_EQ(loaded.GetSyncKillChanceOverride(), 0.5f);
    EXPECT_EQ(loaded.GetSyncKillIdOverride(), 7);

    // The kill or special attack ends on both alike: resumed in melee, the blade is live again.
    for (CombatExt* each : {&combat, &loaded})
    {
        // The original and the copy take the same step. The copy must have kept not only that it
        // is suspended but also what its resume needs to give the blade back.
        each->Resume();
        EXPECT_FALSE(each->IsSuspended());
        EXPECT_FALSE(each->AreWeaponsDisabled());
        EXPECT_FALSE(each->GetHardpointAt(0)->IsDisabled());
    }
    // Equal bytes after the resume show that the two go on alike and did not merely look alike on
    // loading.
    EXPECT_EQ(simtest::SaveBytes(*copy->GetController()),
              simtest::SaveBytes(*striker->GetController()));
}

TEST_F(CombatTest, TheEarlierSwitchesLoadAsOutOfMeleeAndDamagedOnesAreRefused)
{
    Entity* shooter = Member(sim.SpawnSquad(squadBlueprint, gunner, kPlayerA, 1, 0.0f, 0.0f));
    CombatExt& combat = Combat(*shooter);
    // Sets the fields the older folder does not know, so that the load has to put them back to
    // their defaults instead of leaving them as they stand.
    combat.SetMeleeMode(true);
    combat.Suspend();
    combat.SetSyncKillIdOverride(3);
    ASSERT_TRUE(LoadCombatFolder(combat, CombatFolder2001()));
    EXPECT_FALSE(combat.IsMeleeMode());
    EXPECT_FALSE(combat.IsSuspended());
    EXPECT_FALSE(combat.AreWeaponsDisabled());
    EXPECT_EQ(combat.GetSyncKillIdOverride(), 0);
    // Below zero means that no override is set, which the older data must read as.
    EXPECT_LT(combat.GetSpecialAttackChanceOverride(), 0.0f);

    // Out-of-range overrides and cut switches are refused and change nothing.
    combat.SetMeleeMode(true);
    combat.SetSyncKillIdOverride(3);
    const std::vector<uint8_t> good = simtest::SaveBytes(*shooter->GetController());
    // The token of the state to be kept. Each refused load is followed by a comparison with it.
    const uint32_t standing = CombatToken(combat);
    const uint8_t id[] = {'C', 'B', 'E', 'D'};
    // Finds the chunk by its four letters, so the test does not depend on how much the controller
    // saves ahead of it.
    const auto cbed = std::search(good.begin(), good.end(), std::begin(id), std::end(id));
    ASSERT_NE(cbed, good.end());
    // The chunk's values follow its header: version, minimum version, size and name length.
    const size_t values = static_cast<size_t>(cbed - good.begin()) + 20;
    const size_t overrides = values + 12;  // after nine switch bytes and the combat ticks
    struct Case
    {
        const char* what;
        size_t offset;
        std::vector<uint8_t> value;
    };
    // The bytes are little-endian: 00 00 00 40 is the float 2.0, above the highest chance of 1,
    // and 00 00 C0 7F is a quiet NaN. The id is tried on both sides of its range, as 31 and as -1.
    const Case cases[] = {
        {"a special-attack chance above 1", overrides, {0x00, 0x00, 0x00, 0x40}},
        {"a sync-kill chance not a number", overrides + 4, {0x00, 0x00, 0xC0, 0x7F}},
        {"a sync-kill id beyond 30", overrides + 8, {31, 0, 0, 0}},
        {"a negative sync-kill id", overrides + 8, {0xFF, 0xFF, 0xFF, 0xFF}},
    };
    for (const Case& c : cases)
    {
        // Starts again from the good bytes in each round, so every case carries a single damaged
        // value.
        std::vector<uint8_t> bad = good;
        std::copy(c.value.begin(), c.value.end(), bad.begin() + static_cast<ptrdiff_t>(c.offset));
        EXPECT_FALSE(simtest::LoadBytes(*shooter->GetController(), bad)) << c.what;
        // A refused load must leave nothing half done: values read before the bad one may not have
        // been stored yet, or the token would differ.
        EXPECT_EQ(CombatToken(combat), standing) << c.what;
        EXPECT_TRUE(combat.IsMeleeMode()) << c.what;
        EXPECT_EQ(combat.GetSyncKillIdOverride(), 3) << c.what;
    }
    std::vector<uint8_t> cut = CombatFolder2001();
    // The hardpoint count, four bytes, is the last thing written, so taking off six bytes removes
    // it and runs into what comes before it.
    cut.resize(cut.size() - 6);
    EXPECT_FALSE(LoadCombatFolder(combat, cut));
    EXPECT_TRUE(combat.IsMeleeMode());
    // The undamaged bytes still load after all the refusals, which shows that it was the changed
    // values that were refused.
    ASSERT_TRUE(simtest::LoadBytes(*shooter->GetController(), good));
    EXPECT_EQ(simtest::SaveBytes(*shooter->GetController()), good);
}
}  // namespace

namespace
{
// A throw's hold on the fighter: the target an ability locked and the weapon it forces come
// back from a save, so the throw's end lets go of them on the loaded entity as on the saved one
// (the weapon takes the primary target again). A forced weapon below -1, or one named without
// a hardpoint, is refused and changes nothing; the older target chunk reads as nothing locked.
TEST_F(CombatTest, ALockedTargetAndAForcedWeaponSurviveASave)
{
    Entity* shooter = Member(sim.SpawnSquad(squadBlueprint, gunner, kPlayerA, 1, 0.0f, 0.0f));
    Entity* foe = Member(sim.SpawnSquad(squadBlueprint, gunner, kEnemy, 1, 0.0f, 8.0f));
    CombatExt& combat = Combat(*shooter);
    // Locks the foe as the target without an attack order, so no ordinary primary target is set
    // behind it. That matters when the lock is let go below.
    combat.SetTarget(At(*foe), true, true);
    combat.SetForcedWeapon(combat.GetHardpointAt(0)->GetCurrentWeapon());
    const std::vector<uint8_t> bytes = simtest::SaveBytes(*shooter->GetController());

    Entity* copy = Member(sim.SpawnSquad(squadBlueprint, gunner, kPlayerA, 1, 5.0f, 0.0f));
    CombatExt& loaded = Combat(*copy);
    ASSERT_TRUE(simtest::LoadBytes(*copy->GetController(), bytes));
    EXPECT_EQ(loaded.GetLockedTarget(), At(*foe));
    // Compared with the copy's own weapon and not the original's: the save names the weapon by
    // hardpoint and name, and the load has to find it again on the new entity.
    EXPECT_EQ(loaded.GetForcedWeapon(), loaded.GetHardpointAt(0)->GetCurrentWeapon());
    EXPECT_EQ(simtest::SaveBytes(*copy->GetController()), bytes);
    for (CombatExt* each : {&combat, &loaded})
    {
        each->ClearForcedTarget();
        each->SetForcedWeapon(nullptr);
        EXPECT_FALSE(each->GetLockedTarget().IsSet());
        // With the lock gone the weapon falls back to the primary target. None was ever ordered,
        // so it must end with no target on both entities.
        EXPECT_FALSE(each->GetHardpointAt(0)->GetCurrentWeapon()->GetTarget().IsSet());
    }

    // The values follow the chunk's header (20 bytes): two saved targets (each a length and
    // its bytes), then the forced weapon's hardpoint and its name.
    const uint8_t id[] = {'C', 'B', 'T', 'G'};
    const auto cbtg = std::search(bytes.begin(), bytes.end(), std::begin(id), std::end(id));
    ASSERT_NE(cbtg, bytes.end());
    size_t at = static_cast<size_t>(cbtg - bytes.begin()) + 20;
    // Steps over the two targets, whose sizes vary: four bytes of length plus the bytes
    // themselves, so a length of 9 moves on by 13. Only the two low bytes of the length are read,
    // enough for any length below 65536.
    for (int target = 0; target < 2; ++target)
    {
        at += 4 + (bytes[at] | bytes[at + 1] << 8u);
    }
    struct Case
    {
        const char* what;
        std::vector<uint8_t> value;
    };
    // Little-endian again: FE FF FF FF is -2, below the lowest value allowed. FF FF FF FF is -1,
    // which stands for no hardpoint, but the weapon's name is still in the bytes after it, and the
    // two contradict each other.
    const Case cases[] = {{"a hardpoint below -1", {0xFE, 0xFF, 0xFF, 0xFF}},
                          {"a named weapon without a hardpoint", {0xFF, 0xFF, 0xFF, 0xFF}}};
    // Locks the target again but leaves the forced weapon unset, while the bytes name one. A load
    // that stored its values before refusing would then show as a forced weapon that is not null.
    combat.SetTarget(At(*foe), true, true);
    for (const Case& c : cases)
    {
        std::vector<uint8_t> bad = bytes;
        std::copy(c.value.begin(), c.value.end(), bad.begin() + static_cast<ptrdiff_t>(at));
        EXPECT_FALSE(simtest::LoadBytes(*shooter->GetController(), bad)) << c.what;
        EXPECT_EQ(combat.GetLockedTarget(), At(*foe)) << c.what;
        EXPECT_EQ(combat.GetForcedWeapon(), nullptr) << c.what;
    }
    ASSERT_TRUE(LoadCombatFolder(loaded, CombatFolder2001()));
    EXPECT_FALSE(loaded.GetLockedTarget().IsSet());
    EXPECT_EQ(loaded.GetForcedWeapon(), nullptr);
}
}  // namespace
