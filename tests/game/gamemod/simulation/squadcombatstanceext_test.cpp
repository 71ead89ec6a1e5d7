// A squad's stances: the hold-fire count, the effective range stance by what the squad can do,
// the stance commands (the weapon stance passed on to every member), the sync entries, the debug
// text and the saved chunk.
#include "game/gamemod/simulation/extensions/squadcombatstanceext.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "engine/corvane/entity/entitycontroller.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/corvane/squad/squadcontroller.h"
#include "engine/corvane/worldcommand.h"
#include "game/gamemod/simulation/combat/combathelpers.h"
#include "game/gamemod/simulation/customdata/commanddata.h"
#include "game/gamemod/simulation/extensionids.h"
#include "game/gamemod/simulation/extensions/combatext.h"
#include "game/gamemod/simulation/fakerecords.h"
#include "game/gamemod/simulation/modcommandids.h"
#include "game/gamemod/simulation/propertybags/squadcombatbehaviourextinfo.h"
#include "game/gamemod/simulation/propertybags/weaponbag.h"
#include "game/gamemod/simulation/queries/meleerecord.h"
#include "game/gamemod/simulation/savebytes.h"
#include "game/gamemod/simulation/simworld.h"
#include "game/gamemod/simulation/weapon/rangedweapon.h"
#include "game/gamemod/simulation/weapon/weapon.h"
#include "game/gamemod/simulation/weapon/weaponcoverlookups.h"

namespace
{
using simtest::kPlayerA;

// A melee extension as far as the squad queries see it; it records the commands it gets.
class FakeMelee : public EntityExtension, public MeleeRecord
{
public:
    explicit FakeMelee(EntityController& controller) : EntityExtension(controller, EXTF_None) {}
    int32_t GetExtensionID() const override { return EXTID_Melee; }
    const char* GetName() const override { return "FakeMelee"; }
    bool IsMeleeTargetInStrikeRange() const override { return false; }
    float GetWeaponSkill() const override { return 1.0f; }
    // Records the flag value of each weapon stance order that reaches this extension. An order
    // without flag data leaves no entry, because GetCommandFlagData must succeed before the value
    // is stored.
    bool PerformCommand(const WorldCommand& command) override
    {
        uint32_t value = 0;
        if (command.GetCommandID() == CMD_SetWeaponStance && GetCommandFlagData(command, value))
        {
            stances.push_back(value);
        }
        // Reports the order as not handled even after recording it, so the fake watches the
        // commands without claiming them.
        return false;
    }
    std::vector<uint32_t> stances;
};

// Holds the simulated world and the weapons shared by the tests. Tests spawn a squad with Make,
// optionally arm members with Arm or install a FakeMelee on them, then read the result through
// Stance.
class StanceTest : public ::testing::Test
{
protected:
    StanceTest()
    {
        // Soldiers start with a combat extension and no melee extension, so a squad has a melee
        // member only where a test installs FakeMelee.
        soldier = sim.blueprints.Make("soldier", {"combat_ext"});
        // A melee weapon: enabled, yet no ranged fire, whatever the combat records answer.
        sword = std::make_unique<PropertyBagGroup>("weapon\\sword", "weapon\\sword", 9, 900);
        auto bag = std::make_unique<WeaponBag>();
        bag->isMelee = true;
        sword->AddBag(WeaponBag::kKey, std::move(bag));
        sword->SetLoadComplete();
        rifle = std::make_unique<PropertyBagGroup>("weapon\\rifle", "weapon\\rifle", 9, 901);
        rifle->AddBag(WeaponBag::kKey, std::make_unique<WeaponBag>());
        rifle->SetLoadComplete();
    }
    // Spawns a two-member squad for kPlayerA; the tests rely on both index 0 and index 1 being
    // there.
    Squad* Make(const PropertyBagGroup* kind)
    {
        return sim.SpawnSquad(kind, soldier, kPlayerA, 2, 0.0f, 0.0f);
    }
    // Builds a squad blueprint whose behaviour info sets the weapon stance to 1, in contrast to
    // the plain blueprint, whose squads start at 0.
    const PropertyBagGroup* MeleeKind()
    {
        const PropertyBagGroup* kind =
            sim.blueprints.Make("brawlers",
                                {"squad_loadout_ext", "squad_ui_ext", "squad_formation_ext",
                                 "squad_combat_behaviour_ext"},
                                1);
        auto info = std::make_unique<SquadCombatBehaviourExtInfo>();
        info->weaponStance = 1;
        // Make hands back a const blueprint, so the cast is needed to add the bag. It has to
        // happen before a squad is spawned from the blueprint, since the first stance is expected
        // to come from it.
        const_cast<PropertyBagGroup&>(*kind).AddBag(SquadCombatBehaviourExtInfo::kKey,
                                                    std::move(info));
        return kind;
    }
    static SquadCombatStanceExt& Stance(const Squad* squad)
    {
        SquadCombatStanceExt* stance = GetSquadCombatStance(squad);
        EXPECT_NE(stance, nullptr);
        return *stance;
    }
    // Looks the member up by ID in the world; at() throws on an index past the member list instead
    // of reading beyond it.
    Entity* Member(const Squad* squad, size_t index)
    {
        return sim.world.GetEntityFromID(squad->GetMemberIDs().at(index));
    }
    // Gives the member an enabled sword (or rifle).
    void Arm(Entity& member, bool ranged = false)
    {
        CombatExtInfo::WeaponEntry entry;
        entry.weapon = ranged ? rifle.get() : sword.get();
        CombatExtInfo::HardpointInfo info;
        info.index = 0;
        // Both kinds are RangedWeapon objects; what makes the sword a melee weapon is isMelee in
        // its property bag. The fixture's vector owns the weapon and the combat extension gets a
        // raw pointer, so entries must not be removed while a squad is in use. Entries follow the
        // order of the Arm calls, which lets a test find a member's weapon by index.
        weapons.push_back(std::make_unique<RangedWeapon>(*member.GetController(), entry, info));
        weapons.back()->SetEnabled(true);
        CombatExt::Of(member)->SetActiveWeapons({weapons.back().get()});
    }

    // Declared first so that it is destroyed last: members go in reverse order, so the weapons are
    // released before the property groups and the world they were built against.
    simtest::SimWorld sim;
    const PropertyBagGroup* soldier = nullptr;
    std::unique_ptr<PropertyBagGroup> sword;
    std::unique_ptr<PropertyBagGroup> rifle;
    std::vector<std::unique_ptr<Weapon>> weapons;
};

TEST_F(StanceTest, TheBlueprintGivesTheFirstStanceAndHoldFireCountsRequests)
{
    Squad* plain = Make(sim.SquadBlueprint("line"));
    SquadCombatStanceExt& stance = Stance(plain);
    EXPECT_EQ(stance.GetRangeStance(), 0);
    EXPECT_EQ(Stance(Make(MeleeKind())).GetRangeStance(), 1);

    stance.AddCeaseFire();
    stance.AddCeaseFire();
    stance.RemoveCeaseFire();
    EXPECT_EQ(stance.GetCeaseFire(), 1);
    // The text carries both the remaining count and the name of the stance, here one request left
    // of two and stance 0 shown as Range.
    EXPECT_EQ(stance.GetDebugString(), "SquadStance: Ceasefire(1) Range");
    stance.RemoveCeaseFire();
    stance.RemoveCeaseFire();  // a release at 0 stays at 0
    EXPECT_EQ(stance.GetCeaseFire(), 0);
    EXPECT_EQ(stance.GetDebugString(), "SquadStance: Freefire(0) Range");
}

TEST_F(StanceTest, TheEffectiveStanceFollowsWhatTheSquadCanDo)
{
    struct Case
    {
        const char* name;
        bool armed;
        bool melee;
        // The value passed to SetRangeStance, while effective below is what
        // GetEffectiveRangeStance must answer for it.
        int32_t stored;
        int32_t effective;
        bool rifle = false;  // the first member carries a rifle in place of a sword
    };
    // With no enabled weapon the stored value comes back untouched, even 7. With weapons, stored 1
    // holds only if there is a melee member and otherwise falls to 0; stored 0 turns into 1 when
    // the squad has a melee member and no ranged fire; any other value, such as 7, gives 0.
    const Case cases[] = {
        {"no enabled weapon keeps melee", false, false, 1, 1},
        {"no enabled weapon keeps any value", false, false, 7, 7},
        {"melee without a melee member", true, false, 1, 0},
        {"melee with a melee member", true, true, 1, 1},
        {"range that cannot fire ranged, with a melee member", true, true, 0, 1},
        {"range without a melee member", true, false, 0, 0},
        {"another value", true, true, 7, 0},
        {"range that can fire ranged, with a melee member", true, true, 0, 0, true},
        {"melee with a rifle and a melee member", true, true, 1, 1, true},
    };
    for (const Case& c : cases)
    {
        // Each case gets its own squad, so weapons and extensions from an earlier row cannot
        // affect it.
        Squad* squad = Make(sim.SquadBlueprint(c.name));
        for (size_t i = 0; i < squad->GetMemberIDs().size(); ++i)
        {
            Entity* member = Member(squad, i);
            if (c.armed)
            {
                // Only member 0 can carry the rifle; member 1 still gets a sword, which makes the
                // rifle rows mixed squads.
                Arm(*member, c.rifle && i == 0);
            }
            // A single melee member is enough to count for the squad, and it is never the one with
            // the rifle.
            if (c.melee && i == 1)
            {
                simtest::Install<FakeMelee>(*member->GetController());
            }
        }
        Stance(squad).SetRangeStance(c.stored);
        EXPECT_EQ(Stance(squad).GetEffectiveRangeStance(), c.effective) << c.name;
        // The one-walk summary the stance reads answers as the helpers one by one.
        const SquadWeaponSummary summary = SummariseSquadWeapons(squad);
        EXPECT_EQ(summary.meleeMember, DoesSquadHaveMeleeMember(squad)) << c.name;
        EXPECT_EQ(summary.enabledWeapon, !SquadHasNoEnabledWeapon(squad)) << c.name;
        EXPECT_EQ(summary.rangedWeapon, CanSquadFireRanged(squad)) << c.name;
        // Pins the expected answer as well as the agreement above: swords alone, though enabled,
        // must not count as ranged fire.
        EXPECT_EQ(summary.rangedWeapon, c.rifle) << c.name;
        EXPECT_EQ(summary.setupWeapon, SquadHasSetupWeapon(squad)) << c.name;
    }
}

TEST_F(StanceTest, TheStanceCommandsNeedFlagDataAndPassTheWeaponStanceOn)
{
    Squad* squad = Make(sim.SquadBlueprint("line"));
    SquadCombatStanceExt& stance = Stance(squad);
    FakeMelee& first = simtest::Install<FakeMelee>(*Member(squad, 0)->GetController());
    FakeMelee& second = simtest::Install<FakeMelee>(*Member(squad, 1)->GetController());

    // Carries no flag data, so it must be refused, leave the stance at 0 and reach neither fake.
    WorldCommand bare(SCMD_SetWeaponStance, WorldCommand::PT_Immediate, kPlayerA);
    EXPECT_FALSE(stance.PerformCommand(bare));
    EXPECT_EQ(stance.GetRangeStance(), 0);
    EXPECT_TRUE(first.stances.empty());

    // The members' combat extensions take the entity order (before any melee extension) and
    // mark their melee weapons as the stance weapons.
    Arm(*Member(squad, 0));
    Arm(*Member(squad, 1));
    WorldCommand melee(SCMD_SetWeaponStance, WorldCommand::PT_Immediate, kPlayerA);
    ASSERT_TRUE(SetCommandFlagData(melee, 1));
    EXPECT_TRUE(stance.PerformCommand(melee));
    EXPECT_EQ(stance.GetRangeStance(), 1);
    EXPECT_TRUE(weapons[0]->IsStanceWeapon());
    EXPECT_TRUE(weapons[1]->IsStanceWeapon());
    EXPECT_TRUE(first.stances.empty());
    EXPECT_TRUE(second.stances.empty());

    WorldCommand camouflage(SCMD_SetCamouflageStance, WorldCommand::PT_Immediate, kPlayerA);
    ASSERT_TRUE(SetCommandFlagData(camouflage, 2));
    EXPECT_TRUE(stance.PerformCommand(camouflage));
    EXPECT_EQ(stance.GetCamouflageStance(), 2);
    // Flag data alone is not enough: a command with another ID is refused even though it carries a
    // value.
    WorldCommand move(SCMD_Move, WorldCommand::PT_Immediate, kPlayerA);
    ASSERT_TRUE(SetCommandFlagData(move, 1));
    EXPECT_FALSE(stance.PerformCommand(move));
}

TEST_F(StanceTest, SaveLoadSaveKeepsHoldFireAndTheStances)
{
    Squad* squad = Make(sim.SquadBlueprint("line"));
    SquadCombatStanceExt& stance = Stance(squad);
    // The saved values are 2, 1 and 3, all different, so a field that is dropped or swapped with
    // another on loading shows up in the checks.
    stance.AddCeaseFire();
    stance.AddCeaseFire();
    stance.SetRangeStance(1);
    stance.SetCamouflageStance(3);
    const std::vector<uint8_t> saved = simtest::SaveBytes(*squad->GetController());
    ASSERT_FALSE(saved.empty());

    Squad* copy = Make(sim.SquadBlueprint("copy"));
    ASSERT_TRUE(simtest::LoadBytes(*copy->GetController(), saved));
    EXPECT_EQ(Stance(copy).GetCeaseFire(), 2);
    EXPECT_TRUE(Stance(copy).IsCeaseFire());
    EXPECT_EQ(Stance(copy).GetRangeStance(), 1);
    EXPECT_EQ(Stance(copy).GetCamouflageStance(), 3);
    // Saving the loaded copy must give the same bytes, which also covers saved state that has no
    // getter checked here.
    EXPECT_EQ(simtest::SaveBytes(*copy->GetController()), saved);

    // Keeps only the first half of the bytes. Loading must report failure, and the squad's
    // hold-fire count must stay at 0 instead of taking the saved 2.
    std::vector<uint8_t> cut(saved.begin(), saved.begin() + static_cast<long>(saved.size() / 2));
    Squad* third = Make(sim.SquadBlueprint("third"));
    EXPECT_FALSE(simtest::LoadBytes(*third->GetController(), cut));
    EXPECT_EQ(Stance(third).GetCeaseFire(), 0);
}
}  // namespace
