#include "game/gamemod/simulation/extensions/camouflageext.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <set>
#include <vector>

#include "engine/corvane/controller/simevent.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/squad/squadcontroller.h"
#include "engine/filesystem/chunky.h"
#include "engine/filesystem/ramstream.h"
#include "game/gamemod/mod/blueprintfolder.h"
#include "game/gamemod/simulation/animator/animatordispatch.h"
#include "game/gamemod/simulation/animator/animatorrecordingsink.h"
#include "game/gamemod/simulation/countingaction.h"
#include "game/gamemod/simulation/cover/coverqueries.h"
#include "game/gamemod/simulation/extensions/squadcombatstanceext.h"
#include "game/gamemod/simulation/extensions/squadholdableext.h"
#include "game/gamemod/simulation/extensions/strategicpointext.h"
#include "game/gamemod/simulation/fakerecords.h"
#include "game/gamemod/simulation/player/camouflagerecord.h"
#include "game/gamemod/simulation/propertybags/camouflageextinfo.h"
#include "game/gamemod/simulation/propertybags/familymanager.h"
#include "game/gamemod/simulation/propertybags/registergamebagkinds.h"
#include "game/gamemod/simulation/propertybags/squadholdableextinfo.h"
#include "game/gamemod/simulation/queries/playervisibility.h"
#include "game/gamemod/simulation/savebytes.h"
#include "game/gamemod/simulation/simworld.h"
#include "game/gamemod/simulation/states/stateids.h"

namespace
{
// Every entity is seen but those in `hidden`.
class Sight : public PlayerVisibility
{
public:
    // The visibility queries go through one global instance. It is set for the lifetime of this
    // object and cleared afterwards, so two of these must not be alive at once.
    Sight() { PlayerVisibility::SetInstance(this); }
    ~Sight() override { PlayerVisibility::SetInstance(nullptr); }
    bool IsEntityVisibleToPlayer(const Player*, const Entity& entity, bool, bool) const override
    {
        return hidden.count(entity.GetID()) == 0;
    }
    // Seen, but out of every enemy's keen sense.
    bool IsEntityDetectedByPlayer(const Player* player, const Entity& entity) const override
    {
        // An entity outside `undetected` gets the base class's answer, so a test can take away
        // detection alone while plain sight stays as it is.
        return undetected.count(entity.GetID()) == 0 &&
               PlayerVisibility::IsEntityDetectedByPlayer(player, entity);
    }
    std::set<uint32_t> hidden;
    std::set<uint32_t> undetected;
};

// Holds the world and the faked sight for one test. The defaults in SpawnScout give short, round
// times that the expected tick counts below are worked out from; changing one changes those
// numbers.
struct CamouflageTest : ::testing::Test
{
    // In `squad` before it enters the world, when one is given.
    Entity* SpawnScout(const std::function<void(CamouflageExtInfo&)>& configure, bool hidden = true,
                       Squad* squad = nullptr)
    {
        // The running number gives each scout a blueprint of its own, so settings made by one
        // `configure` call do not reach scouts spawned before or after it.
        const PropertyBagGroup* blueprint =
            sim.blueprints.Make("scout" + std::to_string(++count), {"camouflage_ext"});
        auto info = std::make_unique<CamouflageExtInfo>();
        info->permanentlyActivated = true;
        info->revertTime = 5;
        info->revertMultiplier = 2.0f;
        info->revertMax = 20;
        info->revealDuration = 30;
        // Runs after the defaults are filled in, so a test names just the values it wants to
        // differ; an empty function leaves them all.
        if (configure)
        {
            configure(*info);
        }
        // The bag has to be in the blueprint before the entity is created from it. Ownership moves
        // to the blueprint here, so `info` is empty from now on.
        const_cast<PropertyBagGroup&>(*blueprint).AddBag(CamouflageExtInfo::kKey, std::move(info));
        Entity* scout = sim.world.CreateEntity(blueprint, simtest::kPlayerA, {0.0f, 0.0f, 0.0f});
        scout->SetEntityFlag(Entity::EF_Alive);
        if (hidden)
        {
            // Done before the entity is spawned, so there is no tick in which an enemy could see
            // it.
            sight.hidden.insert(scout->GetID());  // no enemy sees it
        }
        if (squad != nullptr)
        {
            squad->AddEntity(*scout);
        }
        sim.world.SpawnEntity(*scout, {0.0f, 0.0f, 0.0f});
        return scout;
    }
    // Dereferences the extension without a check: use it just on entities whose blueprint carries
    // the camouflage extension.
    static CamouflageExt& Camo(const Entity* entity) { return *CamouflageExt::Of(*entity); }
    void Step(int ticks = 1)
    {
        for (int i = 0; i < ticks; ++i)
        {
            sim.world.Simulate();
        }
    }
    simtest::SimWorld sim;
    // Declared after `sim`, so it is destroyed first and the world is torn down with no visibility
    // instance set.
    Sight sight;
    int count = 0;
};

TEST_F(CamouflageTest, AnActivatedUnseenEntityConcealsAndAttacksDelayItMoreEachTime)
{
    Entity* scout = SpawnScout(nullptr);
    EXPECT_EQ(Camo(scout).GetActivationCount(), 1);
    Step();
    EXPECT_EQ(Camo(scout).GetCamouflageState(), CamouflageExt::CS_Concealed);
    EXPECT_TRUE(IsEntityCamouflaged(scout));
    // The attacks below must fall after the grace period, or they would not test the revert times.
    Step(CamouflageExt::kPlacedGraceTicks);

    const int32_t expected[] = {5, 15, 20};  // 5 x1, then +5 x2, then capped at 20
    for (int32_t ticks : expected)
    {
        Camo(scout).OnAttack(nullptr);
        EXPECT_EQ(Camo(scout).GetTicksUntilConceal(), ticks);
    }
    EXPECT_EQ(Camo(scout).GetCamouflageState(), CamouflageExt::CS_PartiallyRevealed);
    // Of the 20 ticks one is left after 19 steps, so it is still revealed; the next two steps use
    // it up and let it conceal.
    Step(19);
    EXPECT_EQ(Camo(scout).GetCamouflageState(), CamouflageExt::CS_PartiallyRevealed)
        << "it may not conceal while ticks are left";
    Step(2);
    EXPECT_EQ(Camo(scout).GetCamouflageState(), CamouflageExt::CS_Concealed);
}

// The look and the animator override go to the presentation: concealing pushes the blueprint's
// override once (its name, then the override action under the extension's handle) and leaving
// concealment pops it; the "camouflaged" viewer variable is 1 only for viewers who are not the
// owner's allies, and only while concealed.
TEST_F(CamouflageTest, ConcealmentPushesTheAnimatorOverrideAndTheEnemysLook)
{
    // The dispatcher is shared by the whole process. Clearing it here and at the end keeps
    // messages from one test out of another.
    AnimatorDispatch::Instance().Clear();
    Entity* scout = SpawnScout([](CamouflageExtInfo& info)
                               { info.animatorOverride = dca::GetKey("stalker_animator"); });
    Step();
    ASSERT_EQ(Camo(scout).GetCamouflageState(), CamouflageExt::CS_Concealed);
    // Flushes the queued messages into a fresh sink and returns them as text, so each call shows
    // what was queued since the one before.
    const auto drain = []
    {
        AnimatorRecordingSink sink;
        AnimatorDispatch::Instance().Flush(sink);
        return sink.Describe();
    };
    const std::string id = std::to_string(scout->GetID());
    const std::string owner = std::to_string(simtest::kPlayerA);
    const std::vector<std::string> concealed = drain();
    const auto has = [](const std::vector<std::string>& lines, const std::string& line)
    { return std::count(lines.begin(), lines.end(), line); };
    EXPECT_EQ(has(concealed, id + " text animator_name=stalker_animator"), 1) << concealed.size();
    EXPECT_EQ(has(concealed, id + " start #1128660993 System/animator_override owner " + owner +
                                 " persist 1@0"),
              1);
    // The value left of the bar is for the owner's side and the one on the right for the other
    // viewers, so 0|1 shows the look to enemies alone.
    EXPECT_EQ(concealed.back(), id + " viewer camouflaged=0|1 owner " + owner);

    Step(CamouflageExt::kPlacedGraceTicks);
    // The result is thrown away on purpose: what the grace ticks queued must not mix with the
    // messages the attack causes.
    drain();
    Camo(scout).OnAttack(nullptr);  // revealed in part: the override goes, the look too
    const std::vector<std::string> revealed = drain();
    // The same handle as in the start message, so this ends the override that concealing began.
    EXPECT_EQ(has(revealed, id + " stop #1128660993"), 1);
    EXPECT_EQ(revealed.back(), id + " viewer camouflaged=0|0 owner " + owner);
    AnimatorDispatch::Instance().Clear();
}

// The state's actions run against the camouflaged entity itself; the first-strike actions of an
// attack run against its target and stop once that target is dead.
TEST_F(CamouflageTest, StateActionsAimAtTheEntityAndFirstStrikeActionsStopWithTheirTarget)
{
    simtest::TickCounts concealed;
    simtest::TickCounts strike;
    // The infos write into the counts above, and the blueprint keeps just their addresses, so all
    // four must stay alive while the world is stepped.
    simtest::CountingActionInfo onConcealed(concealed);
    simtest::CountingActionInfo onTarget(strike);
    Entity* scout = SpawnScout(
        [&](CamouflageExtInfo& info)
        {
            info.onConcealedActions.push_back(&onConcealed);
            info.firstStrikeActionsOnTarget.push_back(&onTarget);
        });
    Step();
    ASSERT_EQ(Camo(scout).GetCamouflageState(), CamouflageExt::CS_Concealed);
    EXPECT_EQ(concealed.runs, 1);
    EXPECT_EQ(concealed.lastTargetID, scout->GetID());

    Entity* victim = sim.Spawn(sim.blueprints.Make("victim", {}), simtest::kEnemy, 5.0f, 5.0f);
    // The scout is still concealed when these ticks are over, which is what makes the attack a
    // first strike.
    Step(CamouflageExt::kPlacedGraceTicks);
    Camo(scout).OnAttack(victim);
    EXPECT_EQ(strike.runs, 1);
    EXPECT_EQ(strike.lastTargetID, victim->GetID());
    Step(2);
    EXPECT_EQ(strike.updates, 2);
    EXPECT_EQ(strike.stops, 0);
    // Two updates have been counted by now. The next step has to notice the death before it
    // updates, giving one stop and still two updates.
    sim.world.KillEntity(*victim, 0, true);
    Step();
    EXPECT_EQ(strike.stops, 1);
    EXPECT_EQ(strike.updates, 2) << "stopped before the group's update";
}

TEST_F(CamouflageTest, RevealsFollowTheirRules)
{
    struct Case
    {
        // Printed with a failing check, since all cases share the same lines.
        const char* what;
        int32_t revertOnDetection;
        bool cannotBeRevealed;
        bool inGrace;
        int32_t stateAfterReveal;
        bool forceRevealed;
    };
    const Case cases[] = {
        {"a detection reveals", 3, false, false, CamouflageExt::CS_Revealed, false},
        {"a negative revert time reveals for good", -1, false, false, CamouflageExt::CS_Revealed,
         true},
        {"cannot be revealed", 3, true, false, CamouflageExt::CS_Concealed, false},
        {"nothing reveals during the grace ticks", 3, false, true, CamouflageExt::CS_Concealed,
         false},
    };
    for (const Case& c : cases)
    {
        Entity* scout = SpawnScout(
            [&c](CamouflageExtInfo& i)
            {
                i.revertTimeOnDetection = c.revertOnDetection;
                i.cannotBeRevealed = c.cannotBeRevealed;
            });
        // One step is enough to conceal and leaves the scout inside its grace ticks; the longer
        // run conceals it and takes it past them.
        Step(c.inGrace ? 1 : CamouflageExt::kPlacedGraceTicks + 1);
        ASSERT_EQ(Camo(scout).GetCamouflageState(), CamouflageExt::CS_Concealed) << c.what;
        CamouflageExt::Detect(*scout);
        EXPECT_EQ(Camo(scout).GetCamouflageState(), c.stateAfterReveal) << c.what;
        EXPECT_EQ(Camo(scout).IsForceRevealed(), c.forceRevealed) << c.what;
        // Longer than the detection revert time of 3 and the reveal duration of 30 together, so a
        // scout still revealed afterwards is one revealed for good.
        Step(40);
        const bool concealsAgain = !c.forceRevealed;
        EXPECT_EQ(Camo(scout).GetCamouflageState() == CamouflageExt::CS_Concealed, concealsAgain)
            << c.what;
    }
}

// Joining a point's capturers gives a camouflaged squad away as an attack does; each tick it
// leads the capture reveals it.
TEST_F(CamouflageTest, CapturingAPointBreaksAndRevealsTheCapturersCamouflage)
{
    const PropertyBagGroup* pointBlueprint = sim.blueprints.Make("point", {"strategic_point_ext"});
    // Long enough that the capture is still running during the few ticks stepped below.
    sim.blueprints.SetValue(pointBlueprint, "strategic_point_ext", "capture_time", 100.0f);
    Entity* point = sim.Spawn(pointBlueprint, Player::InvalidID, 10.0f, 10.0f);
    Squad* squad = sim.world.CreateSquad(
        sim.SquadBlueprint("capturers", {"squad_capture_strategic_point_ext"}), simtest::kPlayerA);
    // The squad is made first because the scout joins it before entering the world.
    Entity* scout = SpawnScout(nullptr, true, squad);
    Step(CamouflageExt::kPlacedGraceTicks + 1);
    ASSERT_EQ(Camo(scout).GetCamouflageState(), CamouflageExt::CS_Concealed);

    // The match summary counts each member the capture took out of concealment once.
    CamouflageExt::ResetSquadConcealmentsBroken();
    // The count is static and would otherwise carry over from earlier captures, hence the reset
    // just above.
    StrategicPointExt& capture = *GetEntityStrategicPointExt(point);
    ASSERT_TRUE(capture.AddCapturer(*squad));
    EXPECT_EQ(Camo(scout).GetCamouflageState(), CamouflageExt::CS_PartiallyRevealed);
    EXPECT_EQ(Camo(scout).GetTicksUntilConceal(), 5);  // one attack's revert time
    EXPECT_EQ(CamouflageExt::GetSquadConcealmentsBroken(), 1u);
    // Joining counts like an attack and reveals in part; the point's own tick, run here, then
    // turns that into a full reveal.
    Step();
    ASSERT_EQ(capture.GetCaptureState(), StrategicPointExt::CS_BeingCaptured);
    EXPECT_EQ(Camo(scout).GetCamouflageState(), CamouflageExt::CS_Revealed);
    // These ticks reveal the scout again, but it was no longer concealed, so the count must stay
    // at 1.
    Step(3);
    EXPECT_EQ(CamouflageExt::GetSquadConcealmentsBroken(), 1u) << "a revealed capturer again";
}

TEST_F(CamouflageTest, AnEntitySeenByAnEnemyIsOnlyPartlyHidden)
{
    Entity* seen = SpawnScout(nullptr, false);
    Step(2);
    EXPECT_EQ(Camo(seen).GetCamouflageState(), CamouflageExt::CS_PartiallyRevealed);
    Entity* detectorsOnly =
        SpawnScout([](CamouflageExtInfo& i) { i.revealedOnlyByDetectors = true; }, false);
    // As visible to the enemy as the first scout; the flag alone makes the difference.
    Step(2);
    EXPECT_EQ(Camo(detectorsOnly).GetCamouflageState(), CamouflageExt::CS_Concealed)
        << "only detectors reveal it";
    // In the enemies' sight but not in their keen sense: the camouflage holds.
    Entity* unsensed = SpawnScout(nullptr, false);
    // Entered before the first step, so the scout is never simulated while an enemy can detect it.
    sight.undetected.insert(unsensed->GetID());
    Step(2);
    EXPECT_EQ(Camo(unsensed).GetCamouflageState(), CamouflageExt::CS_Concealed);
    sight.undetected.clear();
    // Once detection is back the scout holds out until its grace ticks end, and is then revealed
    // in part like the first one.
    Step(CamouflageExt::kPlacedGraceTicks);  // nothing reveals it in its grace ticks
    EXPECT_EQ(Camo(unsensed).GetCamouflageState(), CamouflageExt::CS_PartiallyRevealed);
}

TEST_F(CamouflageTest, ASaveKeepsPermanentCamouflageAndARevealForGood)
{
    Entity* scout = SpawnScout([](CamouflageExtInfo& i) { i.revertTimeOnDetection = -1; });
    Step(CamouflageExt::kPlacedGraceTicks + 1);
    CamouflageExt::Detect(*scout);
    ASSERT_TRUE(Camo(scout).IsForceRevealed());
    const std::vector<uint8_t> bytes = simtest::SaveBytes(*scout->GetController());
    ASSERT_FALSE(bytes.empty());

    // This scout's blueprint has no negative revert time, so being revealed for good can come only
    // from the loaded bytes.
    Entity* other = SpawnScout(nullptr);
    ASSERT_TRUE(simtest::LoadBytes(*other->GetController(), bytes));
    // As a saved game does: back into the world, then the game-loaded event.
    other->GetController()->SendEvent(SimEvent(SimEvent::SE_Placed));
    other->GetController()->SendEvent(SimEvent(SimEvent::SE_GameLoaded));
    EXPECT_TRUE(Camo(other).IsForceRevealed());
    EXPECT_EQ(Camo(other).GetCamouflageState(), CamouflageExt::CS_Revealed)
        << "the loaded state is kept";
    // Being placed again activates permanent camouflage; after the load that must not add a second
    // activation to the saved one.
    EXPECT_EQ(Camo(other).GetActivationCount(), 1);
    EXPECT_EQ(Camo(other).GetGraceTicks(), 0) << "the saved grace ticks, not fresh ones";
    // Saving the loaded scout gives the same bytes, so nothing was lost or altered by the load or
    // the two events.
    EXPECT_EQ(simtest::SaveBytes(*other->GetController()), bytes);
    Step(40);
    EXPECT_EQ(Camo(other).GetCamouflageState(), CamouflageExt::CS_Revealed);

    // Cuts the save after 1, 6, 11 and so on bytes; a load that runs out of data must report
    // failure instead of accepting a part.
    for (size_t cut = 1; cut < bytes.size(); cut += 5)
    {
        const std::vector<uint8_t> part(bytes.begin(), bytes.begin() + static_cast<long>(cut));
        EXPECT_FALSE(simtest::LoadBytes(*other->GetController(), part)) << cut;
    }
}

// A camouflaged member counts once in its squad's hold-fire count while the squad does not
// fight, leaves it while the squad fights and when it dies; a load keeps whether it counts.
TEST_F(CamouflageTest, ACamouflagedMemberHoldsItsSquadsFireUntilTheSquadFights)
{
    Squad* squad = sim.world.CreateSquad(sim.SquadBlueprint("scouts"), simtest::kPlayerA);
    SquadCombatStanceExt& stance = *GetSquadCombatStance(squad);
    // Set to a value other than 0 first, so the check after the spawn shows a real reset.
    stance.SetCamouflageStance(1);
    Entity* scout = SpawnScout(nullptr, true, squad);
    EXPECT_EQ(stance.GetCamouflageStance(), 0) << "its activation resets the squad's stance";
    Step(3);
    ASSERT_EQ(Camo(scout).GetCamouflageState(), CamouflageExt::CS_Concealed);
    EXPECT_EQ(stance.GetCeaseFire(), 1);
    // The member keeps the id of the squad it counts in. The end of this test relies on the old
    // squad being released after the member has moved to another.
    EXPECT_EQ(Camo(scout).GetHoldFireSquadID(), squad->GetID());

    // Whether it counts comes back with a load: the next steps do not count it twice.
    const std::vector<uint8_t> bytes = simtest::SaveBytes(*scout->GetController());
    ASSERT_TRUE(simtest::LoadBytes(*scout->GetController(), bytes));
    scout->GetController()->SendEvent(SimEvent(SimEvent::SE_GameLoaded));
    Step(3);
    EXPECT_EQ(stance.GetCeaseFire(), 1);

    struct Case
    {
        int32_t state;  // the squad's running state; the combat one in its fighting phase
        int32_t ceaseFire;
    };
    // Fighting and peaceful states alternate, so the count has to change at each case: from 1 to
    // 0, 1, 0 and back to 1. Ending on Idle leaves a count of 1 for the death below to remove.
    const Case cases[] = {{SSID_Combat, 0}, {SSID_Move, 1}, {SSID_Melee, 0}, {SSID_Idle, 1}};
    for (const Case& c : cases)
    {
        auto* state = new simtest::RunningState(c.state);
        squad->GetController()->AddState(state, true);
        squad->GetController()->SetActiveState(state);
        Step(2);
        EXPECT_EQ(stance.GetCeaseFire(), c.ceaseFire) << c.state;
    }
    // Sent straight to the controller, so the count has to drop while the event is handled,
    // without another simulation step.
    scout->GetController()->SendEvent(SimEvent(SimEvent::SE_Killed));
    EXPECT_EQ(stance.GetCeaseFire(), 0) << "the dead hold nobody's fire";
    EXPECT_EQ(Camo(scout).GetCamouflageState(), CamouflageExt::CS_Off);

    // A member that changes squads leaves the count of the one it left.
    Entity* runner = SpawnScout(nullptr, true, squad);
    Step(2);
    ASSERT_EQ(stance.GetCeaseFire(), 1);
    Squad* other = sim.world.CreateSquad(sim.SquadBlueprint("others"), simtest::kPlayerA);
    other->AddEntity(*runner);
    // One step moves the count over: the old squad goes from 1 to 0 and the new one from 0 to 1.
    Step();
    EXPECT_EQ(stance.GetCeaseFire(), 0);
    EXPECT_EQ(GetSquadCombatStance(other)->GetCeaseFire(), 1);
}

namespace
{
// The cover type of every position is the one the test sets.
class FixedCover : public CoverQueries
{
public:
    // Installed for the whole process while this object lives; the destructor takes it out again
    // so later tests do not see a fixed cover.
    FixedCover() { CoverQueries::Install(this); }
    ~FixedCover() override { CoverQueries::Install(nullptr); }
    int32_t GetEntityCoverType(const Entity&) const override { return type; }
    int32_t GetCoverTypeAt(const Math::Vector2f&) const override { return type; }
    int32_t type = kNoCover;
};
}  // namespace

TEST_F(CamouflageTest, InAHoldOnlyCoverThatAllowsCamouflageHidesIt)
{
    testsupport::BlueprintFolder folder;
    // The order of this list gives the cover numbers used in the cases below: tp_open is 0 and
    // tp_bunker is 1. The tuning that follows forbids camouflage just for tp_bunker.
    folder.Write("attributes.attr", "type_cover = { \"tp_open\", \"tp_bunker\" }\n");
    folder.Write("Tuning/tuning.attr",
                 "cover = { cover_information = { tp_bunker = { can_camouflage = false } } }\n"
                 "pathfinding = {}\n");
    // The manager must exist before the folder is loaded, and it is destroyed right after, once
    // the tuning has been read.
    ASSERT_TRUE(FamilyManager::Create(GameBlueprints::kBasePath));
    folder.Load();  // the tuning lacks its other tables
    FamilyManager::Destroy();
    FixedCover cover;
    const PropertyBagGroup* squadBlueprint = sim.blueprints.Make(
        "garrison",
        {"squad_holdable_ext", "squad_loadout_ext", "squad_ui_ext", "squad_formation_ext"}, 1);
    auto holdable = std::make_unique<SquadHoldableExtInfo>();
    const_cast<PropertyBagGroup&>(*squadBlueprint)
        .AddBag(SquadHoldableExtInfo::kKey, std::move(holdable));
    const Entity* house =
        sim.Spawn(sim.blueprints.Make("house", {}), simtest::kPlayerA, 0.0f, 0.0f);
    struct Case
    {
        const char* what;
        int32_t coverType;
        bool held;
        int32_t state;
    };
    // The second and fourth cases share the bunker cover and differ only in the hold, which shows
    // that cover is asked about just for held squads. Cover without a known type does not forbid
    // camouflage.
    const Case cases[] = {
        {"held, in cover that allows it", 0, true, CamouflageExt::CS_Concealed},
        {"held, in cover that does not", 1, true, CamouflageExt::CS_Off},
        {"held, in unknown cover", CoverQueries::kNoCover, true, CamouflageExt::CS_Concealed},
        {"outside any hold the cover does not matter", 1, false, CamouflageExt::CS_Concealed},
    };
    for (const Case& c : cases)
    {
        Squad* squad = sim.world.CreateSquad(squadBlueprint, simtest::kPlayerA);
        if (c.held)
        {
            // Hold and cover are both set before the scout is spawned, so its very first tick
            // already runs under the conditions of the case.
            GetSquadHoldableExtMutable(squad)->SetHold(house->GetID(), SquadHoldableExt::HS_Held);
        }
        cover.type = c.coverType;
        Entity* scout = SpawnScout(nullptr, true, squad);
        Step(2);
        EXPECT_EQ(Camo(scout).GetCamouflageState(), c.state) << c.what;
    }
}
}  // namespace
