/*
 * Tests the crush extension in a small simulated world. The fixture makes a tank and a soldier
 * blueprint; a test spawns a crusher, puts objects or soldiers within half a unit of it, changes
 * the crush settings, steps the world and asks by id who is still alive. The first step after a
 * spawn takes the blueprint's defaults, so the tests that go on to simulate with changed settings
 * run one step before changing them. The helpers work on the crusher spawned last. The later tests
 * call the crush directly, save and load the settings, and cover the actions of the crushed and
 * retreating squads.
 */
#include "game/gamemod/simulation/extensions/crushext.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/corvane/controller/simevent.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "engine/corvane/entity/entitydynamics.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/squad/squadcontroller.h"
#include "engine/corvane/target/target.h"
#include "game/gamemod/simulation/actions/core/actioninfo.h"
#include "game/gamemod/simulation/animator/animatordispatch.h"
#include "game/gamemod/simulation/animator/animatorrecordingsink.h"
#include "game/gamemod/simulation/events/gameeventsys.h"
#include "game/gamemod/simulation/extensionids.h"
#include "game/gamemod/simulation/extensions/healthext.h"
#include "game/gamemod/simulation/fakerecords.h"
#include "game/gamemod/simulation/propertybags/crusheeextinfo.h"
#include "game/gamemod/simulation/propertybags/crushextinfo.h"
#include "game/gamemod/simulation/savebytes.h"
#include "game/gamemod/simulation/simworld.h"

namespace
{
struct CrushTest : ::testing::Test
{
    CrushTest()
    {
        crusherBlueprint = sim.blueprints.Make("tank", {"crush_ext", "moving_ext", "health_ext"});
        // Infantry is crushed only by a moving crusher, so the tank needs a speed and an
        // acceleration. At 10 per second squared against a top speed of 4 it is under way soon
        // after a move request.
        sim.blueprints.SetValue(crusherBlueprint, "moving_ext", "speed_max", 4.0f);
        sim.blueprints.SetValue(crusherBlueprint, "moving_ext", "acceleration", 10.0f);
        soldier = sim.blueprints.Make("soldier", {"health_ext", "posture_ext", "moving_ext"});
    }
    // The dispatch is shared by the whole process. Requests left in it would turn up in the next
    // test that flushes it.
    ~CrushTest() override { AnimatorDispatch::Instance().Clear(); }

    // Each call replaces the crusher that the helpers act on; one spawned earlier stays in the
    // world but is no longer reached through the fixture.
    Entity* SpawnCrusher(float x = 0.0f, float z = 0.0f)
    {
        crusher = sim.Spawn(crusherBlueprint, simtest::kPlayerA, x, z);
        return crusher;
    }
    // Dereferences the current crusher and its extension, so a test must call SpawnCrusher first;
    // before that the pointer is null.
    CrushExt& Crush() const { return *CrushExt::Of(*crusher); }
    bool Executes() const
    {
        return crusher->GetController()->IsExtensionExecuteEnabled(EXTID_Crush);
    }
    // An object that light, medium or heavy crushers may pass (impass_ext flags set for the
    // others), owned by the enemy.
    Entity* SpawnObject(const std::string& name, uint32_t passBit, float x, float z)
    {
        const PropertyBagGroup* blueprint = sim.blueprints.Make(name, {"health_ext", "impass_ext"});
        // A flag of 1 blocks that class of crusher and 0 lets it pass. With passBit 0x800 the
        // flags become light 1, medium 0, heavy 1. A value other than the three bits tested here
        // would block all three classes.
        sim.blueprints.SetValue(blueprint, "impass_ext", "light_crush", passBit == 0x400 ? 0 : 1);
        sim.blueprints.SetValue(blueprint, "impass_ext", "medium_crush", passBit == 0x800 ? 0 : 1);
        sim.blueprints.SetValue(blueprint, "impass_ext", "heavy_crush", passBit == 0x1000 ? 0 : 1);
        return sim.Spawn(blueprint, simtest::kEnemy, x, z);
    }
    // Crushed entities are deleted: ask by id.
    bool Alive(uint32_t id) const
    {
        const Entity* entity = sim.world.GetEntityFromID(id);
        return entity != nullptr && entity->HasEntityFlag(Entity::EF_Alive);
    }
    // Only requests the move. The crusher gains speed in the steps that follow, so a caller has to
    // simulate before it counts as moving.
    void MoveCrusher(float x, float z) const
    {
        Target target;
        target.SetPosition({x, 0.0f, z});
        crusher->GetController()->GetDynamics()->RequestMove(target);
    }

    simtest::SimWorld sim;
    const PropertyBagGroup* crusherBlueprint = nullptr;
    const PropertyBagGroup* soldier = nullptr;
    // Null until SpawnCrusher runs, then the most recent crusher.
    Entity* crusher = nullptr;
};

TEST_F(CrushTest, ModesCrushTheirObjectsOnly)
{
    // Each mode keeps the bits of the lighter ones: mode 2 is 0x400 + 0x800 = 0xC00, and mode 3
    // adds 0x1000 to give 0x1C00. A mode past the last one has an empty mask and so matches
    // nothing.
    EXPECT_EQ(CrushExt::GetModeMask(0), 0u);
    EXPECT_EQ(CrushExt::GetModeMask(1), 0x400u);
    EXPECT_EQ(CrushExt::GetModeMask(2), 0xC00u);
    EXPECT_EQ(CrushExt::GetModeMask(3), 0x1C00u);
    EXPECT_EQ(CrushExt::GetModeMask(4), 0u);
    struct Case
    {
        int32_t mode;
        bool light, medium, heavy;  // crushed
    };
    const Case cases[] = {
        {CrushExt::Crush_Off, false, false, false},
        {CrushExt::Crush_Light, true, false, false},
        {CrushExt::Crush_Medium, true, true, false},
        {CrushExt::Crush_Heavy, true, true, true},
    };
    int index = 0;
    for (const Case& c : cases)
    {
        // The cases stand 20 units apart, at x 0, 20, 40 and 60, since the crushers of earlier
        // cases stay in the world with their modes on. The increment here also makes the name
        // suffixes run from 1 to 4, so each case makes blueprints of its own.
        const float x = 20.0f * static_cast<float>(index++);
        SpawnCrusher(x, 0.0f);
        sim.world.Simulate();  // the defaults are taken
        const std::string n = std::to_string(index);
        const uint32_t light = SpawnObject("light" + n, 0x400, x + 0.4f, 0.0f)->GetID();
        const uint32_t medium = SpawnObject("medium" + n, 0x800, x - 0.4f, 0.0f)->GetID();
        const uint32_t heavy = SpawnObject("heavy" + n, 0x1000, x, 0.4f)->GetID();
        // Of the light kind, which every mode but off can crush. At 5 units away its survival
        // shows that reach matters as well as the mode.
        const uint32_t far = SpawnObject("far" + n, 0x400, x + 5.0f, 0.0f)->GetID();
        ASSERT_TRUE(Crush().SetCrushMode(c.mode));
        sim.world.Simulate();
        EXPECT_EQ(!Alive(light), c.light) << c.mode;
        EXPECT_EQ(!Alive(medium), c.medium) << c.mode;
        EXPECT_EQ(!Alive(heavy), c.heavy) << c.mode;
        EXPECT_TRUE(Alive(far)) << c.mode;
    }
    // A refused mode leaves the current one in place, here Heavy from the last case.
    EXPECT_FALSE(Crush().SetCrushMode(4));
    EXPECT_FALSE(Crush().SetCrushMode(-1));
    EXPECT_EQ(Crush().GetCrushMode(), CrushExt::Crush_Heavy);
}

TEST_F(CrushTest, ExecutionRunsOnlyWhileThereIsSomethingToDo)
{
    SpawnCrusher();
    // A new crusher executes although its mode is off, because it still has its defaults to take.
    EXPECT_TRUE(Executes());
    EXPECT_FALSE(Crush().HasProcedDefault());
    sim.world.Simulate();
    EXPECT_TRUE(Crush().HasProcedDefault());
    EXPECT_FALSE(Executes()) << "mode 0 and no infantry: off after the first step";
    Crush().SetCrushMode(CrushExt::Crush_Light);
    EXPECT_TRUE(Executes());
    Crush().ResetCrushMode();
    EXPECT_EQ(Crush().GetCrushMode(), CrushExt::Crush_Off);
    EXPECT_FALSE(Executes());

    // A blueprint that crushes humans keeps executing, and a kill resets everything.
    auto crushes = std::make_unique<CrushExtInfo>();
    crushes->crushHumans = true;
    // The bag goes in after the first crusher took its defaults and before the second is spawned,
    // so it is the second one that shows its effect.
    const_cast<PropertyBagGroup&>(*crusherBlueprint).AddBag(CrushExtInfo::kKey, std::move(crushes));
    SpawnCrusher(30.0f, 0.0f);
    sim.world.Simulate();
    EXPECT_TRUE(Crush().GetCrushInfantry());
    EXPECT_TRUE(Executes());
    // A mode other than off is set first, so that the return to Crush_Off after the kill is a
    // visible change.
    Crush().SetCrushMode(CrushExt::Crush_Medium);
    SimEvent killed(SimEvent::SE_Killed);
    crusher->GetController()->SendEvent(killed);
    EXPECT_FALSE(Crush().HasProcedDefault());
    EXPECT_EQ(Crush().GetCrushMode(), CrushExt::Crush_Off);
    EXPECT_FALSE(Crush().GetCrushInfantry());
    EXPECT_TRUE(Executes()) << "the defaults are to be taken again";
}

TEST_F(CrushTest, InfantryIsCrushedOnlyByAMovingCrusherAndOnlyEnemiesWithoutFriendlies)
{
    SpawnCrusher();
    sim.world.Simulate();
    // The first argument turns infantry crushing on, the second includes friendlies.
    Crush().SetCrushInfantry(true, false);
    // Both soldiers are 0.45 from the crusher, on opposite sides, so what separates them is their
    // owner and not their distance.
    const uint32_t enemy = sim.Spawn(soldier, simtest::kEnemy, 0.45f, 0.0f)->GetID();
    const uint32_t ally = sim.Spawn(soldier, simtest::kAllyOfA, -0.45f, 0.0f)->GetID();
    for (int i = 0; i < 3; ++i)
    {
        sim.world.Simulate();
    }
    EXPECT_TRUE(Alive(enemy)) << "a stationary crusher spares infantry";
    EXPECT_TRUE(Alive(ally));

    MoveCrusher(0.0f, 20.0f);
    // This step gets the crusher moving, and the assertion after it makes sure of that. Without it
    // a surviving enemy could mean a crusher that never started.
    sim.world.Simulate();
    ASSERT_GT(crusher->GetController()->GetDynamics()->GetMovementData().speed, 0.0f);
    sim.world.Simulate();
    EXPECT_FALSE(Alive(enemy));
    EXPECT_TRUE(Alive(ally)) << "friendlies are spared";
    EXPECT_EQ(sim.events.Count(CrushExt::kCrushedGameEvent), 1u);

    // With CrushFriendlies every player's infantry goes, unless the match suppresses it.
    Crush().SetCrushInfantry(true, true);
    struct SuppressingRules : simtest::TestRules
    {
        bool IsInfantryCrushSuppressed() const override { return true; }
    } suppressing;
    // The instance is set to a local object, so it has to be put back to the world's rules before
    // the test ends. The check in between is an EXPECT, which does not return early and skip that.
    ModMatchRules::SetInstance(&suppressing);
    // The crusher has driven on by now, so the new soldier is placed relative to its current
    // position.
    const uint32_t second = sim.Spawn(soldier, simtest::kAllyOfA, crusher->GetPosition().x + 0.45f,
                                      crusher->GetPosition().z)
                                ->GetID();
    sim.world.Simulate();
    EXPECT_TRUE(Alive(second));
    ModMatchRules::SetInstance(&sim.rules);
    // The same kind of ally on the other side, now under the normal rules. Its death shows that
    // the suppression, and not the friendly setting, saved the one before.
    const uint32_t third = sim.Spawn(soldier, simtest::kAllyOfA, crusher->GetPosition().x - 0.45f,
                                     crusher->GetPosition().z)
                               ->GetID();
    sim.world.Simulate();
    EXPECT_FALSE(Alive(third));
}

TEST_F(CrushTest, ACrushKillsTheTargetAndTellsThePresentation)
{
    SpawnCrusher();
    sim.world.Simulate();
    Entity* object = SpawnObject("crate", 0x400, 0.4f, 0.0f);
    // Drops whatever the spawns and the step queued, so that the flush below holds only what the
    // crush sends.
    AnimatorDispatch::Instance().Clear();
    const uint32_t objectID = object->GetID();
    // Called directly while the mode is still off: the mode decides what a step picks out, not
    // whether this call kills. No step follows in this test, so the object pointer is still used
    // after the death.
    Crush().Crush(*object);
    EXPECT_FALSE(object->HasEntityFlag(Entity::EF_Alive));
    const HealthExt* health =
        static_cast<const HealthExt*>(object->GetController()->QI(EXTID_Health));
    EXPECT_EQ(health->GetLastAttackerID(), crusher->GetID());
    // Fatal on purpose: with no such event the search below would give the end iterator, which is
    // then dereferenced.
    ASSERT_EQ(sim.events.Count(CrushExt::kCrushedGameEvent), 1u);
    const auto event =
        std::find_if(sim.events.events.begin(), sim.events.events.end(),
                     [](const auto& e) { return e.id == CrushExt::kCrushedGameEvent; });
    // The event belongs to the crushed entity and carries the crusher's id as its value.
    EXPECT_EQ(event->entityID, objectID);
    EXPECT_EQ(event->value, crusher->GetID());

    AnimatorRecordingSink sink;
    AnimatorDispatch::Instance().Flush(sink);
    const std::vector<std::string> requests = sink.Describe();
    // Looks for a fragment in any of the requests, so neither their order nor the rest of their
    // text is fixed by this test.
    auto has = [&](const std::string& text)
    {
        return std::any_of(requests.begin(), requests.end(),
                           [&](const std::string& r) { return r.find(text) != std::string::npos; });
    };
    EXPECT_TRUE(has("CrushDirection"));
    EXPECT_TRUE(has("CrushAngle"));
    EXPECT_TRUE(has("Crush:True"));
    // The centre lies halfway between the two: the crusher is at x 0 and the object at 0.4, which
    // gives 0.2. It is written with six decimals, as FormatCrushPoint does.
    EXPECT_TRUE(has("center=0.200000, 0.000000, 0.000000")) << ::testing::PrintToString(requests);
    EXPECT_TRUE(has("radius=0.800000"));
    EXPECT_TRUE(has("system\\physics_sphere_explosion"));

    // A dead target is not crushed twice.
    Crush().Crush(*object);
    EXPECT_EQ(sim.events.Count(CrushExt::kCrushedGameEvent), 1u);
}

TEST_F(CrushTest, PointsAreWrittenInTheCLocaleAndTheDebugStringNamesTheSettings)
{
    EXPECT_EQ(FormatCrushPoint(0.5f, -1.25f, 3.0f), "0.500000, -1.250000, 3.000000");
    SpawnCrusher();
    // No step runs here, so the string must show the settings as soon as they are set.
    Crush().SetCrushMode(CrushExt::Crush_Medium);
    Crush().SetCrushInfantry(true, false);
    EXPECT_EQ(Crush().GetDebugString(),
              "CrushExt: Crush Mode: 2 crush friendlies: false\n crush infantry: true\n");
}
TEST_F(CrushTest, SaveLoadSaveKeepsTheSettingsAndBadModesAreRefused)
{
    SpawnCrusher();
    sim.world.Simulate();
    Crush().SetCrushMode(CrushExt::Crush_Heavy);
    Crush().SetCrushInfantry(true, true);
    // The offsets are not read back through getters below; the comparison of the two saves is what
    // covers them.
    Crush().SetCrushOffset({0.5f, 0.0f, 1.0f}, {2.0f, 1.0f, 1.5f});
    const std::vector<uint8_t> bytes = simtest::SaveBytes(*crusher->GetController());
    ASSERT_FALSE(bytes.empty());
    // A fresh crusher that has not been stepped, so the settings and the mark that its defaults
    // were taken can come only from the loaded bytes.
    SpawnCrusher(40.0f, 0.0f);
    ASSERT_TRUE(simtest::LoadBytes(*crusher->GetController(), bytes));
    EXPECT_TRUE(Crush().HasProcedDefault());
    EXPECT_EQ(Crush().GetCrushMode(), CrushExt::Crush_Heavy);
    EXPECT_TRUE(Crush().GetCrushFriendlies());
    EXPECT_EQ(simtest::SaveBytes(*crusher->GetController()), bytes);
    // Tries the lengths 1, 5, 9 and so on, all shorter than the full save. Each has to be refused,
    // also after earlier refused loads on the same controller.
    for (size_t cut = 1; cut < bytes.size(); cut += 4)
    {
        const std::vector<uint8_t> part(bytes.begin(), bytes.begin() + static_cast<long>(cut));
        EXPECT_FALSE(simtest::LoadBytes(*crusher->GetController(), part)) << cut;
    }
}
}  // namespace

namespace
{
// Records the owner and target of each run.
struct RecordingAction final : ActionInfo
{
    bool Load(AttributesInterface&) override { return true; }
    std::unique_ptr<Action> Execute(const ConstOwnerPointer& owner, const Target& target,
                                    const ActionExecuteContext&) const override
    {
        // A missing owner is recorded as 0, so it shows up as a wrong pair in the comparison
        // instead of crashing the test.
        runs.emplace_back(owner.GetEntity() != nullptr ? owner.GetEntity()->GetID() : 0u,
                          target.GetObjectID());
        return nullptr;
    }
    // Mutable because Execute is const and still has to note the run.
    mutable std::vector<std::pair<uint32_t, uint32_t>> runs;
};

// A crushed blueprint's own actions run once, with the crusher as owner and target; a member
// of a retreating squad is spared by a moving crusher.
TEST_F(CrushTest, TheCrusheesActionsRunAndARetreatingSquadIsSpared)
{
    RecordingAction recording;
    const PropertyBagGroup* crate = sim.blueprints.Make("crate", {"health_ext", "crushee_ext"});
    auto crushee = std::make_unique<CrusheeExtInfo>();
    // The list takes the address of the local action, so that object has to stay alive for as long
    // as a crush may run it.
    crushee->onCrushedActions.push_back(&recording);
    const_cast<PropertyBagGroup*>(crate)->AddBag(CrusheeExtInfo::kKey, std::move(crushee));
    SpawnCrusher();
    sim.world.Simulate();
    Entity* box = sim.Spawn(crate, simtest::kEnemy, 0.4f, 0.0f);
    Crush().Crush(*box);
    // Both halves of the pair are the crusher's id. The crate's own id does not appear, although
    // the crate carries the action.
    EXPECT_EQ(recording.runs,
              (std::vector<std::pair<uint32_t, uint32_t>>{{crusher->GetID(), crusher->GetID()}}));
    Crush().Crush(*box);
    EXPECT_EQ(recording.runs.size(), 1u) << "a dead crushee runs nothing";

    Crush().SetCrushInfantry(true, false);
    // The two soldiers differ only in side and squad: this one joins a squad that retreats, the
    // other stands alone at the same distance.
    Entity* runner = sim.Spawn(soldier, simtest::kEnemy, 0.45f, 0.0f);
    Squad* squad = sim.world.CreateSquad(sim.SquadBlueprint("runners"), simtest::kEnemy);
    squad->AddEntity(*runner);
    auto* retreat = new simtest::RunningState(CrushExt::kRetreatSquadState);
    // The state is added to the controller first and made the active one after that; the crusher
    // spares the soldier because of this state's id.
    squad->GetController()->AddState(retreat, true);
    squad->GetController()->SetActiveState(retreat);
    const uint32_t standing = sim.Spawn(soldier, simtest::kEnemy, -0.45f, 0.0f)->GetID();
    MoveCrusher(0.0f, 20.0f);
    sim.world.Simulate();
    sim.world.Simulate();
    // The control: its death proves that the crusher was moving and crushing, so the runner's
    // survival is due to the retreat.
    EXPECT_FALSE(Alive(standing));
    EXPECT_TRUE(Alive(runner->GetID())) << "its squad retreats";
}
}  // namespace
