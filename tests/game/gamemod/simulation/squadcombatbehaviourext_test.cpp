// A squad's nerve under fire: courage damage and regeneration, the suppressed state with its
// hysteresis, modifier and event, the attacker memories, the accuracy wind-up, the melee ring,
// the surprise command and its damaged records, the distance overrides, the shared-hold event of
// the squad that moved, and the saved chunk.
#include "game/gamemod/simulation/extensions/squadcombatbehaviourext.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "engine/corvane/controller/simevent.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "engine/corvane/squad/squadcontroller.h"
#include "engine/corvane/worldcommand.h"
#include "engine/filesystem/chunky.h"
#include "engine/filesystem/ramstream.h"
#include "game/gamemod/simulation/customdata/commanddata.h"
#include "game/gamemod/simulation/events/modgameevents.h"
#include "game/gamemod/simulation/extensionids.h"
#include "game/gamemod/simulation/extensions/healthext.h"
#include "game/gamemod/simulation/modcommandids.h"
#include "game/gamemod/simulation/propertybags/combatinfo.h"
#include "game/gamemod/simulation/propertybags/healthextinfo.h"
#include "game/gamemod/simulation/propertybags/holdextinfo.h"
#include "game/gamemod/simulation/propertybags/squadcombatbehaviourextinfo.h"
#include "game/gamemod/simulation/queries/queryhelpers.h"
#include "game/gamemod/simulation/savebytes.h"
#include "game/gamemod/simulation/simworld.h"
#include "game/gamemod/simulation/testmodifiers.h"
#include "support/asvector.h"

namespace
{
using simtest::kEnemy;
using simtest::kPlayerA;

// Counts the modifier applications made on squads and taken back.
class ModifierRules : public simtest::TestRules
{
public:
    class Applied : public AppliedModifierSet
    {
    public:
        explicit Applied(const ModifierRules& rules) : m_rules(rules) {}
        void Clear() override
        {
            ++m_rules.cleared;
            m_count = 0;
        }
        size_t GetCount() const override { return m_count; }

    private:
        const ModifierRules& m_rules;
        size_t m_count = 1;
    };
    std::unique_ptr<AppliedModifierSet> ApplyModifiersToSquad(const std::vector<const Modifier*>&,
                                                              Squad&) const override
    {
        ++applied;
        return std::make_unique<Applied>(*this);
    }
    mutable int applied = 0;
    mutable int cleared = 0;
};

class BehaviourTest : public ::testing::Test
{
protected:
    BehaviourTest()
    {
        ModMatchRules::SetInstance(&rules);
        modifier = simtest::MakeModifier(0, 1, 0, 0, 1.0f);
        unit = sim.blueprints.Make("unit", {"health_ext"});
        auto health = std::make_unique<HealthExtInfo>();
        health->hitpoints = 100.0f;
        health->unconsciousEnabled = true;
        health->timeUntilDeath = 1000;
        Mutable(unit).AddBag(HealthExtInfo::kKey, std::move(health));
    }
    ~BehaviourTest() override { ModMatchRules::SetInstance(nullptr); }

    // A squad blueprint whose behaviour bag `configure` fills in.
    const PropertyBagGroup* SquadKind(const std::string& name,
                                      void (*configure)(SquadCombatBehaviourExtInfo&))
    {
        const PropertyBagGroup* blueprint =
            sim.blueprints.Make(name,
                                {"squad_loadout_ext", "squad_ui_ext", "squad_formation_ext",
                                 "squad_combat_behaviour_ext"},
                                1);
        auto info = std::make_unique<SquadCombatBehaviourExtInfo>();
        info->disableMovingFiringModifier = modifier.get();
        configure(*info);
        Mutable(blueprint).AddBag(SquadCombatBehaviourExtInfo::kKey, std::move(info));
        return blueprint;
    }
    static void Suppressible(SquadCombatBehaviourExtInfo& info)
    {
        info.canBeSuppressed = true;
        info.startingCourage = 100.0f;
        info.courageRegenRate = 0.0f;
        info.suppressionResistance = 0.25f;
    }
    static PropertyBagGroup& Mutable(const PropertyBagGroup* blueprint)
    {
        return const_cast<PropertyBagGroup&>(*blueprint);
    }
    Squad* Make(const PropertyBagGroup* kind, uint32_t owner = kPlayerA, float x = 0.0f)
    {
        Squad* squad = sim.SpawnSquad(kind, unit, owner, 2, x, 0.0f);
        Behaviour(squad).OnEvent(SimEvent(SimEvent::SE_CreationFinished));
        return squad;
    }
    static SquadCombatBehaviourExt& Behaviour(const Squad* squad)
    {
        SquadCombatBehaviourExt* behaviour = GetSquadCombatBehaviourExt(squad);
        EXPECT_NE(behaviour, nullptr);
        return *behaviour;
    }
    Entity* Member(const Squad* squad, size_t index)
    {
        return sim.world.GetEntityFromID(squad->GetMemberIDs().at(index));
    }
    void Tick(SquadCombatBehaviourExt& behaviour, uint32_t tick)
    {
        sim.world.SetTick(tick);
        behaviour.OnEvent(SimEvent(SimEvent::SE_Execute));
    }

    simtest::SimWorld sim;
    ModifierRules rules;
    std::unique_ptr<Modifier> modifier;
    const PropertyBagGroup* unit = nullptr;
};

TEST_F(BehaviourTest, WithoutSuppressionCourageIsLeftAloneAndTheSquadStaysNormal)
{
    Squad* squad = Make(
        SquadKind("steady", [](SquadCombatBehaviourExtInfo& i) { i.courageRegenRate = 5.0f; }));
    SquadCombatBehaviourExt& behaviour = Behaviour(squad);
    behaviour.SetCourage(40.0f);
    behaviour.ApplyCourageDamage(1000.0f);
    EXPECT_FLOAT_EQ(behaviour.GetCourage(), 40.0f);
    Tick(behaviour, 1);
    EXPECT_FLOAT_EQ(behaviour.GetCourage(), 40.0f);  // no regeneration either
    EXPECT_EQ(behaviour.GetSuppressionState(), SquadCombatBehaviourExt::SS_Normal);
    EXPECT_EQ(sim.events.Count(GameEventSys::GE_SuppressionChanged), 0u);

    // It still hunkers while a member whose blueprint asks for it lies unconscious.
    sim.blueprints.SetValue(unit, "health_ext", "cause_squad_to_hunker", 1.0f);
    EXPECT_FALSE(behaviour.WasHunkered());
    dynamic_cast<HealthExt*>(Member(squad, 0)->GetController()->QI(EXTID_Health))
        ->ApplyDamage(500.0f, 0, nullptr, nullptr);
    Tick(behaviour, 2);
    EXPECT_TRUE(behaviour.WasHunkered());
    EXPECT_EQ(behaviour.GetSuppressionState(), SquadCombatBehaviourExt::SS_Normal);
}

TEST_F(BehaviourTest, CourageDamageFollowsTheResistanceAndTheThresholdGivesHysteresis)
{
    Squad* squad = Make(SquadKind("line", &BehaviourTest::Suppressible));
    SquadCombatBehaviourExt& behaviour = Behaviour(squad);
    EXPECT_FLOAT_EQ(behaviour.GetCourage(), 100.0f);
    behaviour.ApplyCourageDamage(10.0f);
    EXPECT_FLOAT_EQ(behaviour.GetCourage(), 92.5f);
    behaviour.ApplyCourageDamage(-20.0f);  // a negative amount raises, up to the start
    EXPECT_FLOAT_EQ(behaviour.GetCourage(), 100.0f);

    struct Step
    {
        float courage;
        int32_t expected;
    };
    // From Normal: 5 holds Normal; exactly 0 suppresses; 9.9 holds; 10 recovers.
    const Step steps[] = {{5.0f, 0}, {0.0f, 1}, {9.9f, 1}, {10.0f, 0}, {0.0f, 1}};
    uint32_t tick = 1;
    for (const Step& step : steps)
    {
        behaviour.SetCourage(step.courage);
        Tick(behaviour, tick++);
        EXPECT_EQ(behaviour.GetSuppressionState(), step.expected) << "courage " << step.courage;
    }
    EXPECT_EQ(rules.applied, 2);
    EXPECT_EQ(rules.cleared, 1);
    EXPECT_EQ(behaviour.GetSuppressionModifierCount(), 1u);
    EXPECT_EQ(sim.events.Count(GameEventSys::GE_SuppressionChanged), 3u);

    // Damage beyond the courage left leaves exactly 0; the next tick suppresses.
    behaviour.SetCourage(10.0f);
    Tick(behaviour, tick++);
    ASSERT_EQ(behaviour.GetSuppressionState(), 0);
    behaviour.ApplyCourageDamage(500.0f);
    EXPECT_EQ(behaviour.GetCourage(), 0.0f);
    EXPECT_EQ(behaviour.GetSuppressionState(), 0);
    Tick(behaviour, tick++);
    EXPECT_EQ(behaviour.GetSuppressionState(), 1);
}

TEST_F(BehaviourTest, ASquadWhoseMembersAreAllUnconsciousReturnsToNormal)
{
    Squad* squad = Make(SquadKind("line", &BehaviourTest::Suppressible));
    SquadCombatBehaviourExt& behaviour = Behaviour(squad);
    behaviour.SetCourage(0.0f);
    Tick(behaviour, 1);
    ASSERT_TRUE(behaviour.IsSuppressed());
    EXPECT_TRUE(IsSquadSuppressed(squad));
    for (size_t i = 0; i < 2; ++i)
    {
        dynamic_cast<HealthExt*>(Member(squad, i)->GetController()->QI(EXTID_Health))
            ->ApplyDamage(500.0f, 0, nullptr, nullptr);
    }
    Tick(behaviour, 2);
    EXPECT_FALSE(behaviour.IsSuppressed());
    EXPECT_EQ(behaviour.GetSuppressionModifierCount(), 0u);
    EXPECT_EQ(rules.cleared, 1);
}

TEST_F(BehaviourTest, AnAttackerIsNewsAgainOnlyAfterSixHundredQuietTicks)
{
    Squad* squad = Make(SquadKind("line", &BehaviourTest::Suppressible));
    Squad* enemy = Make(SquadKind("foe", &BehaviourTest::Suppressible), kEnemy, 20.0f);
    Entity* attacker = Member(enemy, 0);
    SquadCombatBehaviourExt& behaviour = Behaviour(squad);
    struct Hit
    {
        uint32_t tick;
        size_t events;  // event 85 so far
    };
    const Hit hits[] = {{100, 1}, {700, 1}, {1300, 1}, {1901, 2}};
    for (const Hit& hit : hits)
    {
        sim.world.SetTick(hit.tick);
        RecordSquadCombatHit(attacker, *Member(squad, 0), 0.0f);
        EXPECT_EQ(sim.events.Count(GameEventSys::GE_SquadAttackedBy), hit.events)
            << "tick " << hit.tick;
    }
    EntityMemory::Memory last;
    ASSERT_TRUE(behaviour.GetAttackMemory().GetMostRecent(last));
    EXPECT_EQ(last.entityID, attacker->GetID());
    EXPECT_EQ(last.tick, 1901);
    EXPECT_EQ(behaviour.GetLastBeAttackedTime(), 1901);
    EXPECT_EQ(Behaviour(enemy).GetLastDoAttackTime(), 1901);
    EXPECT_TRUE(behaviour.WasAttackedWithin(0));
    EXPECT_FALSE(Behaviour(enemy).WasAttackedWithin(1000));
    // The squad queries read the same times.
    EXPECT_TRUE(WasSquadAttackedWithin(squad, 0));
    EXPECT_TRUE(DidSquadAttackWithin(enemy, 0));
    EXPECT_FALSE(DidSquadAttackWithin(squad, 1000));

    // A member of the squad itself is never remembered.
    RecordSquadCombatHit(Member(squad, 1), *Member(squad, 0), 0.0f);
    EXPECT_FALSE(behaviour.GetAttackMemory().HaveMemory(Member(squad, 1), 0));
}

TEST_F(BehaviourTest, TheAccuracyWindsUpOverCombatTicks)
{
    Squad* squad = Make(SquadKind("line",
                                  [](SquadCombatBehaviourExtInfo& i)
                                  {
                                      i.accuracyWindupInitial = 0.5f;
                                      i.accuracyWindup = 20;
                                  }));
    Squad* still = Make(SquadKind("still", [](SquadCombatBehaviourExtInfo&) {}), kPlayerA, 10.0f);
    SquadCombatBehaviourExt& behaviour = Behaviour(squad);
    EXPECT_FLOAT_EQ(behaviour.GetAccuracyWindupMultiplier(), 0.5f);
    EXPECT_FLOAT_EQ(Behaviour(still).GetAccuracyWindupMultiplier(), 1.0f);  // windup 0
    behaviour.StampDoAttack();
    for (uint32_t tick = 1; tick <= 10; ++tick)
    {
        Tick(behaviour, tick);
    }
    EXPECT_EQ(behaviour.GetAccuracyWindupTicks(), 10);
    EXPECT_FLOAT_EQ(behaviour.GetAccuracyWindupMultiplier(), 0.75f);
    Tick(behaviour, 40);  // more than 25 ticks after the last attack: no further wind-up
    EXPECT_EQ(behaviour.GetAccuracyWindupTicks(), 10);
    behaviour.OnEvent(SimEvent(SimEvent::SE_CreationFinished));
    EXPECT_FLOAT_EQ(behaviour.GetAccuracyWindupMultiplier(), 0.5f);
}

TEST_F(BehaviourTest, MeleeHitsAfterAJumpAreNotRecordedForTenTicks)
{
    Squad* squad = Make(SquadKind("line", &BehaviourTest::Suppressible));
    Squad* enemy = Make(SquadKind("foe", &BehaviourTest::Suppressible), kEnemy, 20.0f);
    SquadCombatBehaviourExt& behaviour = Behaviour(squad);
    const std::vector<Entity*> foes = {Member(enemy, 0), Member(enemy, 1)};
    sim.world.SetTick(100);
    behaviour.RecordMeleeAttacker(foes[0]);
    EXPECT_TRUE(behaviour.IsRecentMeleeAttacker(foes, 0));
    EXPECT_FALSE(behaviour.IsRecentMeleeAttacker({Member(squad, 0)}, 50));
    behaviour.RecordJump();
    EXPECT_FALSE(behaviour.IsRecentMeleeAttacker(foes, 99));  // the last hit is now tick 0
    EXPECT_TRUE(behaviour.JumpedWithin(0));
    for (uint32_t tick = 101; tick <= 110; ++tick)
    {
        behaviour.RecordMeleeAttacker(foes[1]);
        Tick(behaviour, tick);
    }
    EXPECT_FALSE(behaviour.IsRecentMeleeAttacker({foes[1]}, 1000));
    behaviour.RecordMeleeAttacker(foes[1]);
    EXPECT_TRUE(behaviour.IsRecentMeleeAttacker({foes[1]}, 0));
}

TEST_F(BehaviourTest, TheSurpriseCommandReadsItsRecordWithChecks)
{
    Squad* squad = Make(SquadKind("line", &BehaviourTest::Suppressible));
    SquadCombatBehaviourExt& behaviour = Behaviour(squad);
    auto command = [](const Math::Vector3f& at, bool onlyIdle)
    {
        WorldCommand made(SCMD_Surprise, WorldCommand::PT_Immediate, kPlayerA);
        PackCustomData(made, SurpriseCommandData{at, onlyIdle});
        return made;
    };
    // Only when idle, on a squad that runs no idle state: handled, nothing changes.
    EXPECT_TRUE(behaviour.PerformCommand(command({1.0f, 2.0f, 3.0f}, true)));
    EXPECT_FALSE(behaviour.GetReactionTarget().IsSet());
    EXPECT_EQ(behaviour.GetForceReactionCounter(), 0);

    behaviour.SetUsePinnedReactionPlan(true);
    EXPECT_TRUE(behaviour.PerformCommand(command({1.0f, 2.0f, 3.0f}, false)));
    EXPECT_EQ(behaviour.GetReactionTarget().GetKind(), Target::TK_Position);
    EXPECT_FLOAT_EQ(behaviour.GetReactionTarget().GetPosition().z, 3.0f);
    EXPECT_EQ(behaviour.GetForceReactionCounter(), 1);
    EXPECT_FALSE(behaviour.UsesPinnedReactionPlan());

    // Damaged records: handled, and nothing changes.
    const WorldCommand good = command({7.0f, 8.0f, 9.0f}, false);
    const std::vector<uint8_t> bytes = testsupport::AsVector(good.GetCustomData());
    std::vector<std::vector<uint8_t>> damaged = {
        {},                                                    // no data
        std::vector<uint8_t>(bytes.begin(), bytes.end() - 1),  // short
        bytes,                                                 // a byte over
        bytes,                                                 // not finite
    };
    damaged[2].push_back(0);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    damaged[3] = testsupport::AsVector(command({nan, 0.0f, 0.0f}, false).GetCustomData());
    behaviour.SetForceReactionCounter(5);
    for (const std::vector<uint8_t>& record : damaged)
    {
        WorldCommand hostile(SCMD_Surprise, WorldCommand::PT_Immediate, kPlayerA);
        if (!record.empty())
        {
            ASSERT_TRUE(
                hostile.SetCustomDataRaw(good.GetCustomDataType(), record.data(), record.size()));
        }
        EXPECT_TRUE(behaviour.PerformCommand(hostile));
        EXPECT_EQ(behaviour.GetForceReactionCounter(), 5);
        EXPECT_FLOAT_EQ(behaviour.GetReactionTarget().GetPosition().z, 3.0f);
    }
    WorldCommand other(SCMD_Move, WorldCommand::PT_Immediate, kPlayerA);
    EXPECT_FALSE(behaviour.PerformCommand(other));
}

TEST_F(BehaviourTest, AnOverrideOfZeroCountsAndMinusOneFallsBackToTheBlueprint)
{
    Squad* squad = Make(SquadKind("line", &BehaviourTest::Suppressible));
    sim.blueprints.SetValue(squad->GetBlueprint(), "squad_combat_behaviour_ext",
                            "melee_leash_distance", 60.0f);
    sim.blueprints.SetValue(squad->GetBlueprint(), "squad_combat_behaviour_ext",
                            "idle_leash_distance", 25.0f);
    SquadCombatBehaviourExt& behaviour = Behaviour(squad);
    EXPECT_FLOAT_EQ(behaviour.GetMeleeLeashDistance(), 60.0f);
    behaviour.SetMeleeLeashDistance(0.0f);
    EXPECT_FLOAT_EQ(behaviour.GetMeleeLeashDistance(), 0.0f);
    behaviour.SetMeleeLeashDistance(-1.0f);
    EXPECT_FLOAT_EQ(behaviour.GetMeleeLeashDistance(), 60.0f);
    behaviour.SetIdleLeashDistance(0.0f);
    EXPECT_FLOAT_EQ(behaviour.GetIdleLeashDistance(), 0.0f);
    behaviour.SetCallForHelpDistance(12.0f);
    EXPECT_FLOAT_EQ(behaviour.GetCallForHelpDistance(), 12.0f);
}

TEST_F(BehaviourTest, TheExclusiveTargetExcludesEverythingElse)
{
    Squad* squad = Make(SquadKind("line", &BehaviourTest::Suppressible));
    Squad* enemy = Make(SquadKind("foe", &BehaviourTest::Suppressible), kEnemy, 20.0f);
    Squad* other = Make(SquadKind("foe2", &BehaviourTest::Suppressible), kEnemy, 40.0f);
    SquadCombatBehaviourExt& behaviour = Behaviour(squad);
    Target member;
    member.SetEntity(*Member(enemy, 1));
    Target outsider;
    outsider.SetEntity(*Member(other, 0));
    EXPECT_FALSE(behaviour.IsExcludedByExclusiveTarget(outsider));  // none set
    Target taunt;
    taunt.SetSquad(*enemy);
    behaviour.SetExclusiveTarget(taunt);
    EXPECT_FALSE(behaviour.IsExcludedByExclusiveTarget(member));
    EXPECT_TRUE(behaviour.IsExcludedByExclusiveTarget(outsider));
    EXPECT_FALSE(behaviour.IsExcludedByExclusiveTarget(taunt));
}

TEST_F(BehaviourTest, OnlyTheSquadThatMovedIntoASharedHoldTakesHeart)
{
    const PropertyBagGroup* tunnel = sim.blueprints.Make("tunnel", {"hold_ext"});
    auto hold = std::make_unique<HoldExtInfo>();
    hold->sharedHold = true;
    Mutable(tunnel).AddBag(HoldExtInfo::kKey, std::move(hold));
    sim.blueprints.SetValue(tunnel, "hold_ext", "shared_hold", 1.0f);
    const PropertyBagGroup* hut = sim.blueprints.Make("hut", {"hold_ext"});
    Entity* shared = sim.Spawn(tunnel, kPlayerA, 50.0f, 0.0f);
    Entity* plain = sim.Spawn(hut, kPlayerA, 60.0f, 0.0f);

    Squad* mover = Make(SquadKind("line", &BehaviourTest::Suppressible));
    Squad* bystander = Make(SquadKind("line2", &BehaviourTest::Suppressible), kPlayerA, 10.0f);
    for (Squad* squad : {mover, bystander})
    {
        Behaviour(squad).SetCourage(0.0f);
        Tick(Behaviour(squad), 1);
        ASSERT_TRUE(Behaviour(squad).IsSuppressed());
    }
    const Player* owner = sim.world.GetPlayerFromID(kPlayerA);
    sim.eventSys.SendEvent(SquadHoldChangedEvent(owner, plain->GetID(), mover->GetID(), true));
    EXPECT_TRUE(Behaviour(mover).IsSuppressed());  // not a shared hold
    sim.eventSys.SendEvent(SquadHoldChangedEvent(owner, shared->GetID(), mover->GetID(), false));
    EXPECT_FLOAT_EQ(Behaviour(mover).GetCourage(), 100.0f);
    EXPECT_FALSE(Behaviour(mover).IsSuppressed());
    EXPECT_FLOAT_EQ(Behaviour(bystander).GetCourage(), 0.0f);
    EXPECT_TRUE(Behaviour(bystander).IsSuppressed());
}

TEST_F(BehaviourTest, SaveLoadSaveKeepsTheBytesAndTheLoadedCourage)
{
    Squad* squad = Make(SquadKind("line", &BehaviourTest::Suppressible));
    Squad* enemy = Make(SquadKind("foe", &BehaviourTest::Suppressible), kEnemy, 20.0f);
    SquadCombatBehaviourExt& behaviour = Behaviour(squad);
    sim.world.SetTick(30);
    RecordSquadCombatHit(Member(enemy, 0), *Member(squad, 0), 40.0f);
    behaviour.RecordMeleeAttacker(Member(enemy, 1));
    behaviour.SetMeleeLeashDistance(0.0f);
    behaviour.SetBerserk(true);
    Target taunt;
    taunt.SetSquad(*enemy);
    behaviour.SetExclusiveTarget(taunt);
    behaviour.SetLeashAnchor(Math::Vector3f{4.0f, 0.0f, -6.0f});
    behaviour.SetLeashRadius(1234.5f);
    const std::vector<uint8_t> saved = simtest::SaveBytes(*squad->GetController());
    ASSERT_FALSE(saved.empty());

    Squad* copy = Make(SquadKind("line3", &BehaviourTest::Suppressible), kPlayerA, 40.0f);
    ASSERT_TRUE(simtest::LoadBytes(*copy->GetController(), saved));
    SquadCombatBehaviourExt& loaded = Behaviour(copy);
    loaded.OnEvent(SimEvent(SimEvent::SE_GameLoaded));
    EXPECT_FLOAT_EQ(loaded.GetCourage(), 70.0f);
    EXPECT_TRUE(loaded.GetAttackMemory().HaveMemory(Member(enemy, 0), 30));
    EXPECT_TRUE(loaded.IsRecentMeleeAttacker({Member(enemy, 1)}, 0));
    EXPECT_FLOAT_EQ(loaded.GetMeleeLeashDistance(), 0.0f);
    EXPECT_TRUE(loaded.IsBerserk());
    EXPECT_EQ(loaded.GetLastBeAttackedTime(), 30);
    EXPECT_TRUE(loaded.IsLeashed());
    EXPECT_FLOAT_EQ(loaded.GetLeashAnchor().z, -6.0f);
    EXPECT_FLOAT_EQ(loaded.GetLeashRadius(), 1234.5f);
    EXPECT_EQ(simtest::SaveBytes(*copy->GetController()), saved);

    // Truncated data and a chunk of another version are refused.
    std::vector<uint8_t> cut(saved.begin(), saved.begin() + static_cast<long>(saved.size() / 2));
    EXPECT_FALSE(simtest::LoadBytes(*copy->GetController(), cut));
    std::vector<uint8_t> later = saved;
    const uint8_t id[] = {'S', 'C', 'B', 'E'};
    auto at = std::search(later.begin(), later.end(), std::begin(id), std::end(id));
    ASSERT_NE(at, later.end());
    const uint8_t version[] = {3, 0, 0, 0};
    auto field =
        std::search(at, std::min(at + 12, later.end()), std::begin(version), std::end(version));
    ASSERT_NE(field, std::min(at + 12, later.end()));
    *field = 4;
    EXPECT_FALSE(simtest::LoadBytes(*copy->GetController(), later));
    EXPECT_FLOAT_EQ(loaded.GetCourage(), 70.0f);

    // The earlier layout, without the leash radius, still loads, with radius 0.
    fs::RamStream current;
    current.Open(256);
    {
        fs::Chunky writer(current);
        behaviour.SaveExt(writer);
    }
    std::vector<uint8_t> payload;
    {
        fs::RamStream in;
        in.Attach(current.GetBuffer(), current.GetBufferLength());
        fs::Chunky reader(in);
        const uint32_t size = reader.ReadDataChunk("SCBE", 3).GetSize();
        payload.resize(size);
        reader.GetAdapter().ReadBytes(payload.data(), size);
    }
    const float radius = 1234.5f;
    uint8_t radiusBytes[sizeof radius];
    std::memcpy(radiusBytes, &radius, sizeof radius);
    auto radiusAt =
        std::search(payload.begin(), payload.end(), std::begin(radiusBytes), std::end(radiusBytes));
    ASSERT_NE(radiusAt, payload.end());
    payload.erase(radiusAt, radiusAt + sizeof radius);
    fs::RamStream earlier;
    earlier.Open(256);
    {
        fs::Chunky writer(earlier);
        writer.WriteDataChunk("SCBE", 2);
        writer.GetAdapter().WriteBytes(payload.data(), payload.size());
        writer.PopChunk();
    }
    const auto loadLayout = [&](uint32_t folderVersion)
    {
        fs::RamStream in;
        in.Attach(earlier.GetBuffer(), earlier.GetBufferLength());
        fs::Chunky reader(in);
        return loaded.LoadExt(reader, folderVersion);
    };
    EXPECT_FALSE(loadLayout(1));
    ASSERT_TRUE(loadLayout(2));
    EXPECT_FLOAT_EQ(loaded.GetLeashRadius(), 0.0f);
    EXPECT_TRUE(loaded.IsLeashed());
    EXPECT_FLOAT_EQ(loaded.GetCourage(), 70.0f);
}

TEST(SuppressionActions, CampaignsRunTheirListAndOtherMatchesThePvPList)
{
    ModTuning::CombatInfo combat;
    const struct
    {
        uint32_t gameType;
        bool campaign;
    } cases[] = {{0x2, true},   {0x8, true},   {0xA, true},   {0x4, false},
                 {0x10, false}, {0x20, false}, {0x40, false}, {0x0, false}};
    for (const auto& c : cases)
    {
        const ActionList* expected =
            c.campaign ? &combat.onSuppressionActions : &combat.onSuppressionActionsPvP;
        EXPECT_EQ(&SelectSuppressionActions(combat, c.gameType), expected) << c.gameType;
    }
}
}  // namespace
