/*
 * Drives the melee state through a scripted attacker and checks every phase of it: plain attack,
 * special attack, synchronised kill and the state without a target. Orders arrive as world
 * commands, while special attacks and kills are requested through static calls on the state and
 * taken up at its next update, so most tests request, step once and then look. The state suspends
 * the attacker's combat extension during these phases, and many tests end by proving that the
 * weapons work again. Kill descriptions are held by pointer, so they have to outlive the kill that
 * uses them.
 */
#include "game/gamemod/simulation/states/statemelee.h"
#include "game/gamemod/simulation/weapon/weaponservices.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/worldcommand.h"
#include "engine/util/crc/crcblock.h"
#include "engine/util/crc/crcentry.h"
#include "engine/util/dictionary.h"
#include "game/gamemod/simulation/actions/core/synckillinfo.h"
#include "game/gamemod/simulation/combat/combathelpers.h"
#include "game/gamemod/simulation/combatblueprints.h"
#include "game/gamemod/simulation/customdata/commanddata.h"
#include "game/gamemod/simulation/extensionids.h"
#include "game/gamemod/simulation/extensions/combatext.h"
#include "game/gamemod/simulation/extensions/healthext.h"
#include "game/gamemod/simulation/extensions/meleeext.h"
#include "game/gamemod/simulation/extensions/syncdeathext.h"
#include "game/gamemod/simulation/meleefixture.h"
#include "game/gamemod/simulation/modcommandids.h"
#include "game/gamemod/simulation/propertybags/markerextinfo.h"
#include "game/gamemod/simulation/propertybags/meleeextinfo.h"
#include "game/gamemod/simulation/propertybags/syncdeathextinfo.h"
#include "game/gamemod/simulation/propertybags/weaponbag.h"
#include "game/gamemod/simulation/savebytes.h"
#include "game/gamemod/simulation/simworld.h"
#include "game/gamemod/simulation/states/entitygrouporders.h"
#include "game/gamemod/simulation/states/stateids.h"
#include "game/gamemod/simulation/states/statemove.h"
#include "game/gamemod/simulation/weapon/weaponhardpoint.h"

namespace
{
using simtest::SwingWeapon;
using simtest::TestWeaponBlueprints;

// Adds to the melee fixture two enemies at equal distance, a blueprint that survives a kill, and
// one kill description whose times the tests count against. The bag callback gives the blade its
// special attacks before anything is spawned.
struct StateMeleeTest : simtest::MeleeFixture
{
    StateMeleeTest()
        : MeleeFixture(
              [](WeaponBag& bag)
              {
                  bag.isMelee = true;
                  WeaponBag::SpecialAttack quick;
                  quick.name = dca::GetKey("quick");
                  WeaponBag::SpecialAttack slow;
                  slow.name = dca::GetKey("slow");
                  slow.duration = 3;
                  // The order matters, since StartSpecialAttack picks by index: 0 is quick, whose
                  // duration is left at its default, and 1 is slow, which lasts 3. Index 2 is the
                  // first one past the list.
                  bag.specialAttacks = {quick, slow};
              })
    {
        victim = sim.Spawn(Unit("victim"), simtest::kEnemy, 2.5f, 0.0f);
        other = sim.Spawn(Unit("other"), simtest::kEnemy, 0.0f, 2.5f);
        tough = Tough("tough");
        Step();
        // Times count from the update that starts the kill: aligned at 2, attached at 3, released
        // at 4, over after 6. Tests that step to a point between two of these depend on this
        // order.
        kill.id = 5;
        kill.totalTime = 6;
        kill.interpolationTime = 2;
        kill.attachTime = 3;
        kill.detachTime = 4;
        kill.attachMarker = dca::GetKey("hand");
        kill.attachInsideKill = true;
        kill.hasInterpolationMarker = true;
        kill.interpolationMarker = dca::GetKey("grip");
    }
    // Dereferenced unchecked, so the attacker must have its combat extension.
    CombatExt& Combat() const { return *CombatExt::Of(*attacker); }
    // Null when there is no primary hardpoint or when its weapon is not the test's SwingWeapon.
    // Tests that call Swing on the result assert it first, at least once.
    SwingWeapon* Weapon() const
    {
        const WeaponHardPoint* hardpoint = Combat().GetPrimaryHardpoint();
        return hardpoint != nullptr ? dynamic_cast<SwingWeapon*>(hardpoint->GetCurrentWeapon())
                                    : nullptr;
    }
    // What has to hold once the melee state is gone, however it ended. The last check asks about
    // the fixture's own victim and not the opponent just fought, so that unit must still be alive
    // when this is called.
    void ExpectWeaponsRestored(const char* what) const
    {
        EXPECT_EQ(Running(), nullptr) << what;
        EXPECT_FALSE(Combat().IsMeleeMode()) << what;
        EXPECT_FALSE(Combat().IsSuspended()) << what;
        // The stop switched the blade off for the rest of the swing; it is the entity's melee
        // weapon again for the next order.
        EXPECT_NE(Combat().GetMeleeWeapon(), nullptr) << what;
        EXPECT_EQ(CanMeleeTarget(victim, attacker), MT_CanMelee) << what;
    }
    // The labels of the state's token, space-separated.
    std::string Token() const
    {
        // Running() must not be null here. Entries without a name are passed over, and each label
        // is followed by a space, which is why the expected strings end in one.
        CRCBlock block;
        Running()->GetSyncToken(block);
        std::string names;
        for (const CRCEntry* e = block.GetEntryList().GetFirst(); e != nullptr; e = e->GetNext())
        {
            if (const auto* keyed = dynamic_cast<const keyedCRCEntry*>(e))
            {
                names += std::string(keyed->GetName()) + " ";
            }
        }
        return names;
    }
    std::string Debug() const
    {
        std::string text;
        Running()->AppendDebugString(text);
        return text;
    }

    Entity* victim = nullptr;
    Entity* other = nullptr;
    // Team-weapon invincible: a sync kill does not kill it, so it lives through the timeline.
    const PropertyBagGroup* tough = nullptr;
    SyncKillInfo kill;
};

// Three wrong orders each differ from the good one in a single point: a position as target,
// another command id, and no payload. A null command must be refused as well, without a crash.
TEST_F(StateMeleeTest, OnlyMeleeOrdersOnAnEntityAreTaken)
{
    StateMelee& state = *dynamic_cast<StateMelee*>(attacker->GetController()->QIState(ESID_Melee));
    auto onEntity = Order(*attacker, CMD_MeleeAttack);
    Target target;
    target.SetEntity(*victim);
    SetCommandSingleTargetData(*onEntity, target);
    auto onPosition = Order(*attacker, CMD_MeleeAttack);
    target.SetPosition({1.0f, 0.0f, 1.0f});
    SetCommandSingleTargetData(*onPosition, target);
    auto attack = Order(*attacker, CMD_Attack);
    target.SetEntity(*victim);
    SetCommandSingleTargetData(*attack, target);
    auto bare = Order(*attacker, CMD_MeleeAttack);
    EXPECT_TRUE(state.AcceptsCommand(onEntity.get()));
    EXPECT_FALSE(state.AcceptsCommand(onPosition.get()));
    EXPECT_FALSE(state.AcceptsCommand(attack.get()));
    EXPECT_FALSE(state.AcceptsCommand(bare.get())) << "no payload";
    EXPECT_FALSE(state.AcceptsCommand(nullptr));

    // The accepted kind of order is then given for real, and the combat extension has to follow:
    // melee mode on and the same entity as its primary target.
    Melee(*victim);
    ASSERT_NE(Running(), nullptr);
    EXPECT_EQ(Running()->GetTargetEntity(), victim);
    EXPECT_TRUE(Combat().IsMeleeMode());
    EXPECT_EQ(Combat().GetPrimaryTarget().GetEntity(), victim);
}

// A repeated order on the current opponent must not reset the attack, while one on somebody else
// has to switch the target and begin again.
TEST_F(StateMeleeTest, TheSameOpponentIsAbsorbedAnotherRestartsTheAttack)
{
    Melee(*victim);
    StateMelee* state = Running();
    ASSERT_NE(state, nullptr);
    auto again = Order(*attacker, CMD_MeleeAttack);
    Target target;
    target.SetEntity(*victim);
    SetCommandSingleTargetData(*again, target);
    // True means that the running state has dealt with the order itself. With the second argument
    // set the order is queued, and the state has to leave it alone so that it can run later.
    EXPECT_TRUE(state->HandleCommand(*again, false));
    EXPECT_FALSE(state->HandleCommand(*again, true)) << "a queued order is not absorbed";
    Melee(*other);
    // The same state object goes on with a new target. It also has to hand that target to the
    // combat extension, or the weapon would keep striking at the old one.
    ASSERT_EQ(Running(), state);
    EXPECT_EQ(state->GetTargetEntity(), other);
    EXPECT_EQ(Internal(), StateMelee::STATE_ATTACK);
    EXPECT_EQ(Combat().GetPrimaryTarget().GetEntity(), other);
}

// A stop is the one way out that waits for the swing. The state absorbs the command, remembers it
// and ends at an update that finds the weapon no longer in mid-swing.
TEST_F(StateMeleeTest, AStopMidSwingWaitsForTheSwingOtherWaysOutEndAtOnce)
{
    Melee(*victim);
    ASSERT_NE(Weapon(), nullptr);
    Weapon()->Swing(7);
    sim.world.DoCommand(*Order(*attacker, CMD_Stop));
    ASSERT_NE(Running(), nullptr) << "the stop is absorbed";
    EXPECT_TRUE(Running()->GotStop());
    // Several steps, to show that the wait hangs on the weapon and does not run out by itself
    // after a tick or two.
    Step(3);
    EXPECT_NE(Running(), nullptr) << "still swinging";
    Weapon()->Swing(4);
    Step();
    ExpectWeaponsRestored("after the swing");

    // The blade has to be usable again after the stop, or this second attack could not begin. The
    // weapon is in the same mid-swing position as before, but the move does not wait for it.
    Melee(*victim);
    Weapon()->Swing(7);
    Leave();
    ExpectWeaponsRestored("a move ends it at once");
}

// Counts the updates spent in the special phase for both attacks, and checks that suspension and
// index are reset when it ends.
TEST_F(StateMeleeTest, SpecialAttacksRunForTheirDuration)
{
    struct Case
    {
        int32_t index;
        int32_t updatesInSpecial;
    };
    // Duration 0 ends on the first update after the start, duration 3 on the third.
    const Case cases[] = {{0, 1}, {1, 3}};
    for (const Case& c : cases)
    {
        // The second case needs a new opponent: an order on the same one may be absorbed, as
        // tested above, and would then not bring the state back from having no target.
        Melee(c.index == 0 ? *victim : *other);
        ASSERT_TRUE(StateMelee::StartSpecialAttack(*attacker, c.index, blade));
        // Combat is suspended as soon as the attack is chosen, one step before the phase itself
        // begins.
        EXPECT_TRUE(Combat().IsSuspended());
        // This step takes the choice up and is not counted. From here the quick attack needs 1
        // update and the slow one 3.
        Step();
        int32_t updates = 0;
        while (Internal() == StateMelee::STATE_SPECIAL && updates < 10)
        {
            Step();
            ++updates;
        }
        EXPECT_EQ(updates, c.updatesInSpecial) << c.index;
        EXPECT_EQ(Internal(), StateMelee::STATE_NOTARGET) << c.index;
        EXPECT_FALSE(Combat().IsSuspended()) << c.index;
        // -1 stands for no special attack chosen or running.
        EXPECT_EQ(Running()->GetSpecialIndex(), -1);
    }
    // Requests that cannot be met give false: the list has two entries, and the other unit has no
    // melee state to take one up.
    EXPECT_FALSE(StateMelee::StartSpecialAttack(*attacker, 2, blade)) << "past the list";
    EXPECT_FALSE(StateMelee::StartSpecialAttack(*victim, 0, blade)) << "no melee state";
}

// Hits on an attacker whose special attack is chosen or under way leave it at least 0.01.
TEST_F(StateMeleeTest, HitsDuringASpecialAttackNeverKill)
{
    auto& health = *static_cast<HealthExt*>(attacker->GetController()->QI(EXTID_Health));
    Melee(*victim);
    Step();
    ASSERT_TRUE(StateMelee::StartSpecialAttack(*attacker, 1, blade));
    // No step lies between the choice and this hit, so the protection must begin with the request
    // and not with the phase.
    health.ApplyDamage(1000.0f, 0, nullptr, nullptr);
    EXPECT_NEAR(health.GetHealth(), 0.01f, 1e-5f) << "chosen";
    Step();
    ASSERT_EQ(Internal(), StateMelee::STATE_SPECIAL);
    health.ApplyDamage(1000.0f, 0, nullptr, nullptr);
    EXPECT_NEAR(health.GetHealth(), 0.01f, 1e-5f) << "running";
    EXPECT_TRUE(attacker->IsAliveAndSpawned());
    // The slow attack lasts 3 updates, so four steps are enough to leave the phase.
    Step(4);
    ASSERT_NE(Internal(), StateMelee::STATE_SPECIAL);
    // The same damage as before now takes the remaining 0.01, which shows that the protection
    // ended together with the attack.
    health.ApplyDamage(1000.0f, 0, nullptr, nullptr);
    EXPECT_EQ(health.GetHealth(), 0.0f) << "over: the hit kills";
}

// What the hit rules ask of the melee state, phase by phase.
TEST_F(StateMeleeTest, TheMeleeQueriesFollowThePhases)
{
    EXPECT_FALSE(IsEntityInMeleeStrike(*attacker)) << "no melee state";
    Melee(*victim);
    Step();
    ASSERT_EQ(Internal(), StateMelee::STATE_ATTACK);
    EXPECT_TRUE(IsEntityInMeleeStrike(*attacker));
    EXPECT_FALSE(IsEntityInMeleeStrikeOrDowning(*attacker));
    EXPECT_FALSE(IsEntityInMeleeSpecialAttack(*attacker));
    // Until the next step the internal state is still the attack, yet the query already answers
    // yes. Code that decides about hits must therefore use the query and not the internal state.
    ASSERT_TRUE(StateMelee::StartSpecialAttack(*attacker, 1, blade));
    EXPECT_TRUE(IsEntityInMeleeSpecialAttack(*attacker)) << "chosen";
    Step();
    ASSERT_EQ(Internal(), StateMelee::STATE_SPECIAL);
    EXPECT_TRUE(IsEntityInMeleeSpecialAttack(*attacker)) << "running";
    EXPECT_FALSE(IsEntityInMeleeStrike(*attacker));
    Step(4);
    EXPECT_FALSE(IsEntityInMeleeSpecialAttack(*attacker)) << "over";

    // An invincible victim stays in the world through the kill, so both sides can be asked
    // afterwards.
    Entity* prey = sim.Spawn(tough, simtest::kEnemy, 2.5f, 1.0f);
    Step();
    Melee(*prey);
    ASSERT_TRUE(StateMelee::DoSyncKill(*attacker, *prey, kill));
    Step();
    ASSERT_EQ(Internal(), StateMelee::STATE_SYNCKILL);
    EXPECT_TRUE(IsEntityInMeleeStrikeOrDowning(*attacker)) << "the killer";
    EXPECT_TRUE(IsEntityInMeleeStrikeOrDowning(*prey)) << "the victim";
    // A running kill does not count as a strike. The wider query covers strike-like phases that
    // the narrow one leaves out, so the two cannot be swapped.
    EXPECT_FALSE(IsEntityInMeleeStrike(*attacker));
    EXPECT_FALSE(IsEntityInMeleeStrikeOrDowning(*other));
}

// Enters each internal state in turn, leaves it by a move and checks that nothing stays switched
// off or marked. An internal value of -1 means a kill that was requested but not yet taken up.
TEST_F(StateMeleeTest, LeavingFromEveryInternalStateRestoresTheWeapons)
{
    struct Case
    {
        const char* what;
        int32_t internal;
    };
    const Case cases[] = {{"attack", StateMelee::STATE_ATTACK},
                          {"sync kill", StateMelee::STATE_SYNCKILL},
                          {"special", StateMelee::STATE_SPECIAL},
                          {"no target", StateMelee::STATE_NOTARGET},
                          {"pending kill", -1}};
    for (const Case& c : cases)
    {
        // A fresh opponent for each case, because a kill may remove it. Its ID is kept, since the
        // pointer may no longer be valid by the time the flag is checked.
        Entity* opponent =
            sim.Spawn(Unit(std::string("foe_") + c.what), simtest::kEnemy, 2.0f, -2.0f);
        const uint32_t opponentID = opponent->GetID();
        Step();
        Melee(*opponent);
        ASSERT_NE(Running(), nullptr) << c.what;
        if (c.internal == StateMelee::STATE_SYNCKILL || c.internal == -1)
        {
            ASSERT_TRUE(StateMelee::DoSyncKill(*attacker, *opponent, kill));
        }
        if (c.internal == StateMelee::STATE_SPECIAL)
        {
            ASSERT_TRUE(StateMelee::StartSpecialAttack(*attacker, 1, blade));
        }
        if (c.internal == StateMelee::STATE_NOTARGET)
        {
            // Forced directly, since the opponent is alive and nothing else in this case would
            // make the state lose its target.
            Running()->ProcessTransition(StateMelee::STATE_NOTARGET);
        }
        // The pending case skips this step on purpose: stepping would take the kill up and turn it
        // into the sync kill case.
        if (c.internal != -1)
        {
            Step();
            EXPECT_EQ(Internal(), c.internal) << c.what;
        }
        Leave();
        ExpectWeaponsRestored(c.what);
        // The opponent may be gone altogether, which is fine. If it still exists, the mark must
        // have been taken off, or it would stay treated as part of a kill.
        const Entity* still = sim.world.GetEntityFromID(opponentID);
        EXPECT_TRUE(still == nullptr || !still->HasEntityFlag(Entity::EF_InSyncKill)) << c.what;
    }
}

// Both requests come before any step, so the first is still waiting when the second arrives.
// Description and victim are replaced together, even though the new victim is not the current
// melee opponent.
TEST_F(StateMeleeTest, ASecondKillRequestReplacesThePendingOne)
{
    Melee(*victim);
    SyncKillInfo second = kill;
    second.id = 9;
    ASSERT_TRUE(StateMelee::DoSyncKill(*attacker, *victim, kill));
    ASSERT_TRUE(StateMelee::DoSyncKill(*attacker, *other, second));
    // Compared by address: the state refers to the caller's object, so a temporary must not be
    // passed in.
    EXPECT_EQ(Running()->GetSyncKillType(), &second);
    EXPECT_EQ(Running()->GetSyncKillVictim(), other);
    EXPECT_FALSE(StateMelee::DoSyncKill(*victim, *attacker, kill)) << "no melee state";
}

// Walks one kill from request to end. The synchronisation token must carry the kill's fields while
// it runs and at no other time, so the label list is compared before, during and after.
TEST_F(StateMeleeTest, TheKillTimelineAndTheTokenOnlyDuringIt)
{
    Entity* prey = sim.Spawn(tough, simtest::kEnemy, 2.5f, 0.0f);
    Step();
    Melee(*prey);
    EXPECT_EQ(Token(),
              "StateMelee Target Kind Mark ObjectID X Y Z m_myTargetEntitySquad Timer GotStop ");
    ASSERT_TRUE(StateMelee::DoSyncKill(*attacker, *prey, kill));
    // The request itself changes nothing yet. The switch happens in the state's own update, which
    // is why a step follows.
    EXPECT_EQ(Internal(), StateMelee::STATE_ATTACK) << "taken up at the next update";
    Step();
    ASSERT_EQ(Internal(), StateMelee::STATE_SYNCKILL);
    const int32_t start = Running()->GetSyncKillStart();
    EXPECT_TRUE(prey->HasEntityFlag(Entity::EF_Alive)) << "invincible: not killed";
    EXPECT_TRUE(prey->HasEntityFlag(Entity::EF_InSyncKill));
    EXPECT_TRUE(Combat().IsSuspended());
    EXPECT_EQ(Token(),
              "StateMelee Target Kind Mark ObjectID X Y Z m_myTargetEntitySquad SyncKillEntity "
              "KillID KillInterpolateTime KillReleaseTime KillEndTime Timer GotStop ");
    // With the fixture's times these are the start plus 2 for the alignment, plus 4 for the
    // release and plus 6 for the end; the attach time is not printed.
    const std::string expected = "Melee: SyncKill, Target: " + std::to_string(prey->GetID()) +
                                 ", Times: " + std::to_string(start + 2) + ", " +
                                 std::to_string(start + 4) + ", " + std::to_string(start + 6) +
                                 "\n";
    EXPECT_NE(Debug().find(expected), std::string::npos) << Debug();
    int32_t ticks = 0;
    while (Internal() == StateMelee::STATE_SYNCKILL && ticks < 20)
    {
        Step();
        ++ticks;
    }
    // The start step is not counted, so a total time of 6 gives 7 updates: the kill still runs at
    // the sixth and ends at the first one past it.
    EXPECT_EQ(ticks, kill.totalTime + 1) << "ends after the total time";
    EXPECT_FALSE(prey->HasEntityFlag(Entity::EF_InSyncKill));
    EXPECT_FALSE(Combat().IsSuspended());
    EXPECT_EQ(Token(),
              "StateMelee Target Kind Mark ObjectID X Y Z m_myTargetEntitySquad Timer GotStop ");
}

// Neither side of a sync kill under way dies of another hit: the killer is spared as the
// victim is.
TEST_F(StateMeleeTest, TheKillerInASyncKillSurvivesAnyHit)
{
    Entity* prey = sim.Spawn(tough, simtest::kEnemy, 2.5f, 0.0f);
    Step();
    Melee(*prey);
    ASSERT_TRUE(StateMelee::DoSyncKill(*attacker, *prey, kill));
    Step();
    ASSERT_EQ(Internal(), StateMelee::STATE_SYNCKILL);
    // The victim's mark is missing on the killer, so what spares the killer has to come from its
    // melee state.
    ASSERT_FALSE(attacker->HasEntityFlag(Entity::EF_InSyncKill)) << "only the victim is marked";
    auto* health = ExtensionCast<HealthExt*>(attacker->GetController()->QI(EXTID_Health));
    ASSERT_NE(health, nullptr);
    const float before = health->GetHealth();
    // Ten times the current health would kill it at any other moment; here 0.01 is left over.
    health->ApplyDamage(before * 10.0f, 0, prey, nullptr);
    EXPECT_NEAR(health->GetHealth(), 0.01f, 0.0001f);
    EXPECT_TRUE(attacker->HasEntityFlag(Entity::EF_Alive));
}

// With an interpolation time of 2 the victim is pulled onto the killer's marker. With 0 that step
// is skipped, and the victim stays where it stood when the kill began.
TEST_F(StateMeleeTest, TheVictimIsAlignedOnTheMarkerAtTheInterpolationTimeOnly)
{
    // The attacker's markers: "grip" 1.5 ahead of it; the attacker faces +x.
    const PropertyBagGroup* marked = Unit("marked");
    auto markers = std::make_unique<MarkerExtInfo>();
    MarkerRecord grip;
    grip.name = Dictionary::Instance().GetKey("grip");
    // In the unit's own frame z points ahead. With the killer at x = 0 and facing +x, the marker
    // lies at world x = 1.5, so the victim has to move there from 2.5.
    grip.position = {0.0f, 0.0f, 1.5f};
    markers->syncKillMarkers.push_back(grip);
    const_cast<PropertyBagGroup&>(*marked).AddBag(MarkerExtInfo::kKey, std::move(markers));
    struct Case
    {
        int32_t interpolationTime;
        bool aligned;
    };
    const Case cases[] = {{2, true}, {0, false}};
    // The kinds outlive the kills that point at them, as blueprint data does.
    std::vector<SyncKillInfo> kinds(std::size(cases), kill);
    float z = -20.0f;
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        const Case& c = cases[i];
        Entity* killer = sim.Spawn(marked, simtest::kPlayerA, 0.0f, z);
        Entity* prey = sim.Spawn(tough, simtest::kEnemy, 2.5f, z);
        // The marker's place in the world depends on the heading, so it is set before the kill and
        // no turning blurs the expected position.
        killer->SetHeading({1.0f, 0.0f, 0.0f});  // facing the victim already
        Step();
        // The order is written out because this killer is not the fixture's attacker, which the
        // shorter helper serves.
        auto command = Order(*killer, CMD_MeleeAttack);
        Target target;
        target.SetEntity(*prey);
        ASSERT_TRUE(SetCommandSingleTargetData(*command, target));
        sim.world.DoCommand(*command);
        SyncKillInfo& kind = kinds[i];
        kind.interpolationTime = c.interpolationTime;
        ASSERT_TRUE(StateMelee::DoSyncKill(*killer, *prey, kind));
        Step();
        // Taken after the step that starts the kill, so that any movement before it does not count
        // as alignment.
        const Math::Vector3f start = prey->GetPosition();
        // Six steps stop just short of the end, which comes with the seventh, so the position is
        // read while the kill still holds the victim. The two steps further down let it finish
        // before the next pair is spawned.
        Step(kind.totalTime);
        const Math::Vector3f& at = prey->GetPosition();
        if (c.aligned)
        {
            EXPECT_NEAR(at.x, killer->GetPosition().x + 1.5f, 1e-3f) << c.interpolationTime;
            EXPECT_NEAR(at.z, z, 1e-3f) << c.interpolationTime;
        }
        else
        {
            EXPECT_NEAR(at.x, start.x, 1e-3f) << "time 0 never aligns";
            EXPECT_NEAR(at.z, start.z, 1e-3f);
        }
        Step(2);
        z += 10.0f;
    }
}

// The kill plays out in full against both kinds of victim. A plain one loses its alive flag at the
// start, the invincible one keeps it, and the health extension keeps the kill's records either
// way.
TEST_F(StateMeleeTest, UnconsciousOrInvincibleVictimsPlayTheKillWithoutDying)
{
    struct Case
    {
        const char* what;
        const PropertyBagGroup* blueprint;
        bool dies;
    };
    const Case cases[] = {{"plain", Unit("plain"), true}, {"team-weapon invincible", tough, false}};
    for (const Case& c : cases)
    {
        Entity* prey = sim.Spawn(c.blueprint, simtest::kEnemy, 2.5f, 0.0f);
        const uint32_t preyID = prey->GetID();
        Step();
        Melee(*prey);
        ASSERT_TRUE(StateMelee::DoSyncKill(*attacker, *prey, kill));
        // Fetched while the entity surely exists. Below it is used only after a lookup by ID has
        // shown that the entity is still there, because the extension goes away with it.
        auto* health = dynamic_cast<HealthExt*>(prey->GetController()->QI(0));
        ASSERT_NE(health, nullptr);
        Step();
        ASSERT_EQ(Internal(), StateMelee::STATE_SYNCKILL) << c.what;
        const Entity* still = sim.world.GetEntityFromID(preyID);
        EXPECT_EQ(still == nullptr || !still->HasEntityFlag(Entity::EF_Alive), c.dies) << c.what;
        if (still != nullptr)
        {
            EXPECT_TRUE(health->IsSyncKillRunning()) << c.what;
            EXPECT_EQ(health->GetLastAttackerID(), attacker->GetID()) << c.what;
            // At least 7, the number of updates that the kill takes, so that the body is not
            // removed before the kill is over.
            EXPECT_GE(health->GetDeathSeconds(), kill.totalTime + 1) << c.what;
        }
        Step(kill.totalTime + 1);
        if (sim.world.GetEntityFromID(preyID) != nullptr)
        {
            EXPECT_FALSE(health->IsSyncKillRunning()) << c.what;
            // The running mark is cleared at the end, but the fact that it was the victim of such
            // a kill stays on record.
            EXPECT_TRUE(health->WasSyncKillVictim()) << c.what;
        }
        Leave();
    }
}

// Removes the victim after 0 to 7 steps of the kill, so that each stage is hit once, including the
// moment just after the end. The attacker must come out of it whole every time.
TEST_F(StateMeleeTest, AVictimGoneOrDespawnedAtEachStepLeavesTheAttackerWhole)
{
    for (int32_t step = 0; step <= kill.totalTime + 1; ++step)
    {
        Entity* prey = sim.Spawn(tough, simtest::kEnemy, 2.5f, 0.0f);
        Step();
        Melee(*prey);
        ASSERT_TRUE(StateMelee::DoSyncKill(*attacker, *prey, kill));
        Step();
        ASSERT_EQ(Internal(), StateMelee::STATE_SYNCKILL) << step;
        Step(step);
        // Even steps delete the entity and odd ones despawn it, so both ways of losing a victim
        // are spread over the whole timeline: 0, 2, 4, 6 against 1, 3, 5, 7.
        if (step % 2 == 0)
        {
            sim.world.DeleteEntity(prey->GetID());
        }
        else
        {
            sim.world.DespawnEntity(*prey);
        }
        // Eight steps are more than a whole kill takes, so a state still in the kill phase
        // afterwards would be stuck.
        Step(kill.totalTime + 2);
        EXPECT_NE(Internal(), StateMelee::STATE_SYNCKILL) << step;
        EXPECT_FALSE(Combat().IsSuspended()) << step;
        Leave();
        ExpectWeaponsRestored("victim gone");
    }
}
// The hold depends on the throw data, and its end depends on the victim. One that can be knocked
// back is let go by the throw, one that cannot stays held until the kill is over, and without
// throw data there is no hold at all.
TEST_F(StateMeleeTest, AThrowingKillHoldsItsVictimUntilTheThrowOrTheEnd)
{
    struct Case
    {
        const char* what;
        bool throws;
        bool knockback;
        bool heldAfterRelease;
        bool thrown;
    };
    const Case cases[] = {{"thrown", true, true, false, true},
                          {"a throw without a knock-back state", true, false, true, false},
                          {"no throw", false, true, false, false}};
    int n = 0;
    for (const Case& c : cases)
    {
        std::vector<std::string> bags = {"melee_ext", "moving_ext", "syncdeath_ext"};
        // This bag decides whether the victim can enter the knock-back state, and so whether the
        // throw can take effect.
        if (c.knockback)
        {
            bags.push_back("knockback_ext");
        }
        // The counter gives each blueprint a name of its own.
        const PropertyBagGroup* blueprint =
            simtest::MakeCombatUnit(sim.blueprints, "held_" + std::to_string(n++), 100.0f,
                                    {{TestWeaponBlueprints::Entry(blade)}}, nullptr, bags);
        // Invincible, so that it lives through the kill and its hold and state can still be read.
        sim.blueprints.SetValue(blueprint, "health_ext", "is_invincible_team_weapon", 1.0f);
        sim.blueprints.SetValue(blueprint, "moving_ext", "speed_max", 5.0f);
        const_cast<PropertyBagGroup&>(*blueprint)
            .AddBag(SyncDeathExtInfo::kKey, std::make_unique<SyncDeathExtInfo>());
        Entity* prey = sim.Spawn(blueprint, simtest::kEnemy, 2.5f, 0.0f);
        Step();
        const SyncDeathExt* death = SyncDeathExt::Of(*prey);
        ASSERT_NE(death, nullptr) << c.what;
        // Local to this pass of the loop, so the kill must be over before the pass ends. The steps
        // below go well beyond its seventh update, and leaving the state afterwards makes sure of
        // it.
        SyncKillInfo kind = kill;
        kind.hasThrowData = c.throws;
        kind.throwData.flightDistance = 4.0f;
        Melee(*prey);
        ASSERT_TRUE(StateMelee::DoSyncKill(*attacker, *prey, kind));
        // One step takes the kill up and one runs it, which is still before the release at 4.
        Step(2);
        EXPECT_EQ(death->IsHoldingEntity(), c.throws) << c.what << ": held while the kill runs";
        // Brings the kill to its fifth update: past the release at 4 and before the end at 7. This
        // is the stretch where the first two cases differ.
        Step(kind.detachTime);
        EXPECT_EQ(death->IsHoldingEntity(), c.heldAfterRelease) << c.what;
        EXPECT_EQ(GetEntityStateID(*prey) == ESID_Knockback, c.thrown) << c.what;
        Step(kind.totalTime);
        EXPECT_FALSE(death->IsHoldingEntity()) << c.what << ": let go at the end";
        Leave();
        Step();
    }
}

// A saved game keeps the hold of a throwing kill's victim: loaded back it is held again (the
// dynamics takes the hold up as it ran), and a save from before the hold leaves it free. A hold
// mark other than 0 or 1 is refused.
TEST_F(StateMeleeTest, AHeldVictimIsHeldAgainAfterALoad)
{
    const PropertyBagGroup* blueprint = simtest::MakeCombatUnit(
        sim.blueprints, "held", 100.0f, {{TestWeaponBlueprints::Entry(blade)}}, nullptr,
        {"melee_ext", "moving_ext", "syncdeath_ext"});
    sim.blueprints.SetValue(blueprint, "health_ext", "is_invincible_team_weapon", 1.0f);
    sim.blueprints.SetValue(blueprint, "moving_ext", "speed_max", 5.0f);
    const_cast<PropertyBagGroup&>(*blueprint)
        .AddBag(SyncDeathExtInfo::kKey, std::make_unique<SyncDeathExtInfo>());
    Entity* prey = sim.Spawn(blueprint, simtest::kEnemy, 2.5f, 0.0f);
    Step();
    SyncDeathExt* death = SyncDeathExt::Of(*prey);
    ASSERT_NE(death, nullptr);
    EntityController& controller = *prey->GetController();
    // A snapshot taken before the kill, used below to show that a load can also leave the victim
    // free.
    const std::vector<uint8_t> free = simtest::SaveBytes(controller);
    SyncKillInfo kind = kill;
    kind.hasThrowData = true;
    Melee(*prey);
    ASSERT_TRUE(StateMelee::DoSyncKill(*attacker, *prey, kind));
    Step(2);
    ASSERT_TRUE(death->IsHoldingEntity());
    const std::vector<uint8_t> held = simtest::SaveBytes(controller);

    // The controller as a load makes it: the slot empty.
    death->EndSyncDeath();
    ASSERT_TRUE(simtest::LoadBytes(controller, held));
    EXPECT_TRUE(death->IsHoldingEntity());
    // Saving again right after the load must give the same bytes, so nothing of the hold is lost
    // or changed on the way.
    EXPECT_EQ(simtest::SaveBytes(controller), held);
    death->EndSyncDeath();
    ASSERT_TRUE(simtest::LoadBytes(controller, free));
    EXPECT_FALSE(death->IsHoldingEntity());

    // The string is built from the whole range and so keeps zero bytes, which a plain C string
    // would stop at.
    const std::string text(held.begin(), held.end());
    const size_t at = text.find("SDTH");
    ASSERT_NE(at, std::string::npos);
    // The mark follows the chunk's id, version, size and name length.
    const size_t mark = at + 20;
    // Checks the offset against the real data. If the layout of the chunk changes, the test stops
    // here and does not go on to damage some other byte.
    ASSERT_EQ(held[mark], 1);
    std::vector<uint8_t> badMark = held;
    badMark[mark] = 2;
    // Ends right before the mark, so the load runs out of data exactly where it expects it.
    std::vector<uint8_t> cut(held.begin(), held.begin() + static_cast<ptrdiff_t>(mark));
    for (const std::vector<uint8_t>* bytes : {&badMark, &cut})
    {
        EXPECT_FALSE(simtest::LoadBytes(controller, *bytes)) << bytes->size();
        // A refused load must not leave a hold behind, since no kill would be there to end it.
        EXPECT_FALSE(death->IsHoldingEntity()) << bytes->size();
    }
}

// The victim loses its alive flag when the kill starts but stays in the world, and in its squad,
// until the kill is over. Code that reads squad membership therefore still sees it during the
// kill.
TEST_F(StateMeleeTest, AKilledVictimIsAnnouncedDeadOnlyOnceTheKillEnds)
{
    const PropertyBagGroup* squadBlueprint = sim.SquadBlueprint("prey_squad", {});
    // Two members, so that the squad still has one left when the prey is dropped from it.
    Squad* squad = sim.SpawnSquad(squadBlueprint, Unit("prey"), simtest::kEnemy, 2, 2.5f, 0.0f);
    Step();
    const uint32_t preyID = squad->GetMemberIDs()[0];
    Entity* prey = sim.world.GetEntityFromID(preyID);
    Melee(*prey);
    ASSERT_TRUE(StateMelee::DoSyncKill(*attacker, *prey, kill));
    Step(2);
    ASSERT_EQ(Internal(), StateMelee::STATE_SYNCKILL);
    // Reads the member list anew on each call, as it changes while the world is stepped.
    const auto isMember = [&]()
    {
        const std::vector<uint32_t>& ids = squad->GetMemberIDs();
        return std::find(ids.begin(), ids.end(), preyID) != ids.end();
    };
    const Entity* body = sim.world.GetEntityFromID(preyID);
    ASSERT_NE(body, nullptr) << "the body lies through the kill";
    EXPECT_FALSE(body->HasEntityFlag(Entity::EF_Alive)) << "killed at the start";
    // Checks after 2 to 6 steps in all and takes one more after each check. The kill ends at the
    // eighth step, the seventh after its start, so every check falls inside it and the two steps
    // after the loop go past the end.
    for (int32_t tick = 2; tick <= kill.totalTime; ++tick)
    {
        EXPECT_TRUE(isMember()) << "held at tick " << tick;
        EXPECT_NE(sim.world.GetEntityFromID(preyID), nullptr) << tick;
        Step();
    }
    Step(2);
    EXPECT_FALSE(isMember()) << "announced once the kill ended";
}
}  // namespace
