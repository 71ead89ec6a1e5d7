/*
 * Drives the executor that turns animator records into visuals and their behaviours, mostly by
 * calling its record methods directly and once by flushing a queue into it. The fixture brings up
 * the managers and the animator factory before each test and takes them down in reverse order. The
 * tests look a handle up by id, then read the result from the visual, its behaviour, the
 * executor's counters or the viz manager's own record, which can disagree with the visual. A
 * destroy record only queues the visual; the manager's Update carries it out.
 */
#include "game/simvis/animatordispatchexecutor.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/debug/content.h"
#include "engine/debug/fatalhandler.h"
#include "engine/util/dictionary.h"
#include "engine/util/random.h"
#include "game/gamemod/mod/teamcolourmanager.h"
#include "game/gamemod/simulation/animator/animatordispatch.h"
#include "game/gamemod/simulation/animator/animatorrecordingsink.h"
#include "game/simvis/animatorvisual.h"
#include "game/simvis/animatorvisualfactory.h"
#include "game/simvis/materialmanager.h"
#include "game/simvis/visbehaviour.h"
#include "game/viz/vizfactory.h"
#include "game/viz/vizmanager.h"
#include "game/viz/vizobject.h"
#include "game/viz/vizobserver.h"
#include "testblueprints.h"

namespace
{
constexpr const char* kSoldier = "art/troops/soldier";
const Math::Vector3f kHalf{0.5f, 1.0f, 0.5f};

// Row 3 is the translation: At(2, 3) lies at x 2, y 0, z 3, and the tests read these back through
// Row(3).
Math::Matrix43f At(float x, float z)
{
    Math::Matrix43f m;
    m.SetRow(3, {x, 0.0f, z});
    return m;
}

// What each destroyed animator visual had been told when the manager let it go: its name and
// the argument variable "target" of its context.
class DestroyedLog : public Viz::Observer
{
public:
    // Copies what it needs as text while the visual can still be read, so `lines` stays usable
    // once the object is gone. The kind is checked before the cast because the manager can hold
    // objects that are no animator visuals.
    void NotifyObject(Viz::Object* object) override
    {
        if (object->IsAnimatorVisual())
        {
            auto* visual = static_cast<AnimatorVisual*>(object);
            std::string line = visual->GetArtName();
            dca::Key target;
            // Without the variable the line is the bare art name; with it the line reads like
            // "art/troops/soldier target=tank".
            if (visual->GetDCAContext().FindVariable(dca::GetKey("target"), target))
            {
                line += std::string(" target=") + dca::GetString(target);
            }
            lines.push_back(line);
        }
    }
    std::vector<std::string> lines;
};

// The executor is a member, so it is constructed before SetUp creates the managers and destroyed
// after TearDown has removed them. Neither its constructor nor its destructor can count on a
// manager being there.
class AnimatorDispatchExecutorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(MaterialManager::Create());
        ASSERT_TRUE(Viz::Manager::Initialize());
        // The prefix decides which art names reach this factory. A name that leads to no factory
        // gives no visual, which several tests use on purpose.
        Manager().RegisterFactory(new AnimatorVisualFactory(), AnimatorVisualFactory::kPrefix);
        Manager().AddObserver(&m_destroyed);
        // Index 0 matches bit 0 of a visibility mask, so a mask of 0x1 or 0x3 includes the local
        // player and 0x2 doesn't.
        m_executor.SetLocalPlayerIndex(0);
    }
    void TearDown() override
    {
        // Taken out before Shutdown, so visuals that go down with the manager aren't logged.
        Manager().RemoveObserver(&m_destroyed);
        Viz::Manager::Shutdown();
        MaterialManager::Destroy();
    }

    static Viz::Manager& Manager() { return *Viz::Manager::Instance(); }
    // Null for an unknown id, for a handle without a visual and for a visual of another kind. Many
    // tests dereference the result directly, so they rely on the creation before it having worked.
    AnimatorVisual* Animator(uint32_t id) const
    {
        Visual* visual = m_executor.FindVisual(id);
        return visual != nullptr && visual->IsAnimatorVisual()
                   ? static_cast<AnimatorVisual*>(visual)
                   : nullptr;
    }
    // The cast is unchecked and holds as long as the behaviours on the executor's visuals are
    // VisBehaviour objects. A visual without a behaviour gives null, just like a missing visual.
    VisBehaviour* Behaviour(uint32_t id) const
    {
        Visual* visual = m_executor.FindVisual(id);
        return visual != nullptr ? static_cast<VisBehaviour*>(visual->GetBehaviour()) : nullptr;
    }
    // Asks the manager's record and not the visual's own flag, since EdgeCases makes the two
    // differ. A missing record counts as not shown.
    static bool Shown(const Visual* visual)
    {
        const Viz::ObjectRecord* record = Manager().GetRecord(visual->GetId());
        return record != nullptr && (record->state & Viz::kStateShown) != 0;
    }
    // Reads the id from the visual, so it may be called only while the object exists, that is
    // before the Update that carries out the destruction.
    static bool DestroyQueued(const Visual* visual)
    {
        const Viz::ObjectRecord* record = Manager().GetRecord(visual->GetId());
        return record != nullptr && (record->state & Viz::kStateDestroyQueued) != 0;
    }

    simvistest::TestBlueprints m_blueprints{kSoldier, "art/props/crate", "art/props/barrel"};
    DestroyedLog m_destroyed;
    AnimatorDispatchExecutor m_executor;
};

TEST_F(AnimatorDispatchExecutorTest, CreateMakesAVisualWithABehaviour)
{
    m_executor.VisualCreate(7, kSoldier, At(2.0f, 3.0f), true, kHalf);
    AnimatorVisual* visual = Animator(7);
    ASSERT_NE(visual, nullptr);
    EXPECT_EQ(visual->GetArtName(), kSoldier);
    EXPECT_EQ(visual->GetHandleID(), 7u);
    EXPECT_TRUE(visual->IsPersistent());
    EXPECT_EQ(visual->GetTransform().Row(3).z, 3.0f);
    ASSERT_NE(Behaviour(7), nullptr);
    // The behaviour is tied to the update list inside this executor, which is what lets later
    // records put it there as pending.
    EXPECT_EQ(Behaviour(7)->GetUpdateList(), &m_executor.GetUpdateList());
    EXPECT_EQ(m_executor.FindHandle(7)->attached, 1);
    EXPECT_EQ(m_executor.GetCounts().created, 1u);

    // The record lands in the behaviour's next transform. Creating the visual at x 2 didn't count
    // as a move, so `moved` is 1 and not 2.
    m_executor.SetTransform(7, At(4.0f, 3.0f), true, 1.0f);
    EXPECT_EQ(Behaviour(7)->GetNextTransform().Row(3).x, 4.0f);
    EXPECT_EQ(m_executor.GetCounts().moved, 1u);
}

// Whoever listens is told of each visual made or cloned for a handle, with the handle's id, once
// the visual is its handle's.
TEST_F(AnimatorDispatchExecutorTest, EveryMadeOrClonedVisualIsToldWithItsHandle)
{
    std::vector<std::pair<Visual*, uint32_t>> told;
    // The lambda looks the id up again while it is being told, which fails if the call came before
    // the visual was stored in its handle.
    m_executor.SetVisualMade(
        [&](Visual* visual, uint32_t id)
        {
            EXPECT_EQ(m_executor.FindVisual(id), visual);
            told.emplace_back(visual, id);
        });
    m_executor.VisualCreate(7, kSoldier, At(2.0f, 3.0f), true, kHalf);
    m_executor.VisualCreate(8, "props/none", At(0, 0), true, kHalf);  // no visual: nothing told
    m_executor.VisualClone(9, 7);
    ASSERT_EQ(told.size(), 2u);
    EXPECT_EQ(told[0], std::make_pair(m_executor.FindVisual(7), 7u));
    EXPECT_EQ(told[1], std::make_pair(m_executor.FindVisual(9), 9u));
    // An empty function ends the telling, so handle 10 below adds nothing. It also drops the
    // lambda's reference to the local `told`, which the executor outlives.
    m_executor.SetVisualMade({});
    m_executor.VisualCreate(10, kSoldier, At(0, 0), true, kHalf);
    EXPECT_EQ(told.size(), 2u);
}

// A visual's own generator (its random model choice) is seeded from its handle id from the
// start, whatever object id the manager gives it.
TEST_F(AnimatorDispatchExecutorTest, TheVisualsGeneratorIsSeededFromItsHandle)
{
    // Made first so that handle 7 belongs to the second visual. A seed taken from the order of
    // creation would then give another sequence.
    m_executor.VisualCreate(3, kSoldier, At(0.0f, 0.0f), true, kHalf);
    m_executor.VisualCreate(7, kSoldier, At(2.0f, 3.0f), true, kHalf);
    AnimatorVisual* visual = Animator(7);
    ASSERT_NE(visual, nullptr);
    ASSERT_NE(visual->GetId(), -1);
    // A reference generator with the same seed. The four draws from a range of 1048576 values
    // match only if creation drew nothing from the visual's generator, as one draw would shift the
    // sequence.
    Random expected(7);
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(visual->GetRandom().GetMax(1u << 20), expected.GetMax(1u << 20)) << i;
    }
}

// The visual side's edge cases, one fixture each.
TEST_F(AnimatorDispatchExecutorTest, EdgeCases)
{
    // The blocks below share one executor and build on each other: handle 1 is also the visual
    // never told a visibility in the second block and the target in the third. Changing a block's
    // handles or counts can break a later one.
    const dca::Key stone = dca::GetKey("stone");
    const dca::Key metal = dca::GetKey("metal");
    const dca::Key aim = dca::GetKey("aim");

    {
        SCOPED_TRACE("the first material is registered and kept, a later one is not");
        m_executor.VisualCreate(1, kSoldier, At(0, 0), true, kHalf);
        // An invalid key leaves the id at -1 and doesn't count as the first material, since
        // "stone" is still accepted after it.
        m_executor.SetMaterialID(1, dca::Key::INVALID);
        EXPECT_EQ(Animator(1)->GetMaterialID(), -1);
        m_executor.SetMaterialID(1, stone);
        m_executor.SetMaterialID(1, metal);
        const MaterialManager& materials = *MaterialManager::Instance();
        EXPECT_EQ(Animator(1)->GetMaterialID(),
                  materials.FindMaterial(Dictionary::Instance().GetKey("stone")));
        EXPECT_NE(Animator(1)->GetMaterialID(), -1);
        EXPECT_EQ(materials.FindMaterial(Dictionary::Instance().GetKey("metal")), -1);
    }
    {
        SCOPED_TRACE("visibility unchanged does nothing, not even on the manager entry");
        m_executor.VisualCreate(2, kSoldier, At(0, 0), true, kHalf);
        Visual* visual = m_executor.FindVisual(2);
        ASSERT_TRUE(Behaviour(2)->IsVisible());
        // Hidden behind the executor's back: a record that changes nothing must not show it.
        Manager().SetObjectVisible(visual, false);
        // Not hidden, and bit 0 is set for player 0: that is the state the behaviour already has.
        // The record therefore stops before it reaches the manager, whose entry stays hidden.
        m_executor.SetVisibility(2, false, 0x1u);
        EXPECT_FALSE(Shown(visual));
        // Hidden by the script: a change.
        m_executor.SetVisibility(2, true, 0x1u);
        // A real change has to arrive in the behaviour and in the visual itself, so both are
        // asked.
        EXPECT_FALSE(Behaviour(2)->IsVisible());
        EXPECT_FALSE(Animator(2)->IsVisible());
        // Shown, but the local player (index 0) does not see it.
        m_executor.SetVisibility(2, false, 0x2u);
        EXPECT_FALSE(Behaviour(2)->IsVisible());
        // Bits 0 and 1 include player 0, so the state changes from hidden to visible. This change
        // reaches the manager and also undoes the hiding done behind the executor's back.
        m_executor.SetVisibility(2, false, 0x3u);
        EXPECT_TRUE(Behaviour(2)->IsVisible());
        EXPECT_TRUE(Shown(visual));
        EXPECT_TRUE(Animator(2)->IsVisible());
        // Player 2 (index 2) is not in the mask: a change of local player hides it.
        m_executor.SetLocalPlayerIndex(2);
        // The mask last recorded is kept and applied again to the new player: 0x3 has no bit 2, so
        // the visual goes without a new record.
        EXPECT_FALSE(Shown(visual));
        EXPECT_TRUE(Shown(m_executor.FindVisual(1))) << "never told a visibility: stays as made";
        // An observer sees what no hiding covers, whoever's mask it is in; no player sees none.
        m_executor.SetVisibility(2, false, 0x4u);
        m_executor.SetLocalPlayerIndex(AnimatorDispatchExecutor::kObserverIndex);
        EXPECT_TRUE(Shown(visual));
        m_executor.SetVisibility(2, true, 0x4u);
        EXPECT_FALSE(Shown(visual));
        m_executor.SetVisibility(2, false, 0x4u);
        m_executor.SetLocalPlayerIndex(-1);
        EXPECT_FALSE(Shown(visual));
        // Puts back a mask with player 0 in it and then the index from SetUp, so the blocks below
        // start from a visible handle 2.
        m_executor.SetVisibility(2, false, 0x3u);
        m_executor.SetLocalPlayerIndex(0);
    }
    {
        SCOPED_TRACE("a target whose visual has no behaviour does nothing");
        m_executor.VisualCreate(3, kSoldier, At(0, 0), true, kHalf);
        m_executor.VisualCreate(4, "props/none", At(0, 0), true, kHalf);  // no visual
        // Handle 4 exists without a visual and 999 isn't known at all. Neither may leave an empty
        // target under the name, so the count stays 0.
        m_executor.SetTargetVisual(3, aim, 4);
        m_executor.SetTargetVisual(3, aim, 999);  // unknown
        EXPECT_EQ(Behaviour(3)->GetTargets().GetCount(), 0u);
        m_executor.SetTargetVisual(3, aim, 1);
        ASSERT_NE(Behaviour(3)->GetTargets().Find(aim), nullptr);
        EXPECT_EQ(Behaviour(3)->GetTargets().Find(aim)->GetVisual(), m_executor.FindVisual(1));
    }
    {
        SCOPED_TRACE("an orphan stays in the manager, unsaved and without behaviour");
        m_executor.VisualCreate(5, kSoldier, At(0, 0), true, kHalf);
        Visual* visual = m_executor.FindVisual(5);
        // Taken before the orphaning, so a visual that was removed along with its handle would
        // show as a smaller count below.
        const size_t objects = Manager().GetObjectCount();
        m_executor.VisualOrphan(5);
        EXPECT_EQ(m_executor.FindHandle(5), nullptr);
        EXPECT_EQ(visual->GetBehaviour(), nullptr);
        EXPECT_FALSE(visual->IsPersistent());
        EXPECT_FALSE(DestroyQueued(visual));
        // An Update carries out queued destructions. The same count afterwards proves that the
        // orphan was let go and not destroyed.
        Manager().Update(0.1f);
        EXPECT_EQ(Manager().GetObjectCount(), objects);
        EXPECT_EQ(m_executor.GetCounts().orphaned, 1u);
    }
    {
        SCOPED_TRACE("records of an unknown id do nothing and are counted");
        // Compared as a difference because earlier blocks share this counter: the three records
        // below add 3, whatever it held before.
        const uint64_t before = m_executor.GetCounts().unknownIDs;
        m_executor.SetTransform(77, At(1, 1), true, 1.0f);
        m_executor.FireEvent(77, "fire");
        m_executor.VisualDestroy(77);
        EXPECT_EQ(m_executor.GetCounts().unknownIDs, before + 3);
        // No earlier block sent a transform, and one for an unknown id isn't counted as a move.
        EXPECT_EQ(m_executor.GetCounts().moved, 0u);
    }
}

// Records find their handle by id whatever was taken, destroyed or made before them.
TEST_F(AnimatorDispatchExecutorTest, RecordsFindTheirHandleAfterDestructionsAndCreations)
{
    m_executor.VisualCreate(1, kSoldier, At(0, 0), true, kHalf);
    m_executor.VisualCreate(2, kSoldier, At(1, 0), true, kHalf);
    m_executor.SetTransform(1, At(2, 0), true, 1.0f);
    m_executor.SetTransform(2, At(3, 0), true, 1.0f);
    // Handle 2 was the last one addressed. A lookup that still led to it would move a behaviour
    // that is no longer its handle's, where the next record has to be counted as unknown.
    m_executor.VisualDestroy(2);
    const uint64_t unknown = m_executor.GetCounts().unknownIDs;
    m_executor.SetTransform(2, At(4, 0), true, 1.0f);
    EXPECT_EQ(m_executor.GetCounts().unknownIDs, unknown + 1);
    // Handle 3 is made before 2 is made again, so the order of creation is now 1, 3, 2 and no
    // longer follows the ids.
    m_executor.VisualCreate(3, kSoldier, At(5, 0), true, kHalf);
    m_executor.VisualCreate(2, kSoldier, At(6, 0), true, kHalf);
    for (const uint32_t id : {3u, 1u, 2u, 3u})
    {
        // Each handle gets its own x, 30, 10 and 20 for 3, 1 and 2, so a record that reached the
        // wrong handle would show in the value.
        m_executor.SetTransform(id, At(static_cast<float>(10 * id), 0), true, 1.0f);
        ASSERT_NE(Behaviour(id), nullptr);
        EXPECT_EQ(Behaviour(id)->GetNextTransform().Row(3).x, static_cast<float>(10 * id));
    }
    EXPECT_EQ(m_executor.GetCounts().unknownIDs, unknown + 1);
}

TEST_F(AnimatorDispatchExecutorTest, DestroyRunsAfterTheEarlierRecordsOfItsQueue)
{
    // The dispatch only stores the records; nothing reaches the executor until Flush plays them in
    // the order they were made.
    AnimatorDispatch dispatch;
    dispatch.VisualCreate(9, kSoldier, At(1, 1), true, kHalf);
    dispatch.SetActionParameter(9, dca::GetKey("target"), dca::GetKey("tank"));
    dispatch.SetVariable(9, "speed", 3.0f, false);
    dispatch.FireEvent(9, "fire");
    dispatch.FireEvent(9, "reload");
    dispatch.VisualDestroy(9);
    dispatch.Flush(m_executor);

    EXPECT_EQ(m_executor.FindHandle(9), nullptr);
    EXPECT_EQ(m_executor.GetCounts().created, 1u);
    EXPECT_EQ(m_executor.GetCounts().destroyed, 1u);
    // Had the destroy run before one of the others, that record would have found no handle and
    // been counted here.
    EXPECT_EQ(m_executor.GetCounts().unknownIDs, 0u);
    // Create, parameter, variable, two events and destroy make 6; the two events aren't merged
    // into one.
    EXPECT_EQ(m_executor.GetCounts().executed, 6u);
    Manager().Update(0.1f);  // the queued destruction
    // The observer sees the visual at its end, and "target=tank" in its line shows that the
    // parameter had arrived by then.
    EXPECT_EQ(m_destroyed.lines, std::vector<std::string>{"art/troops/soldier target=tank"});
}

TEST_F(AnimatorDispatchExecutorTest, AMissingArtNameGivesAHandleWithoutAVisual)
{
    for (const char* name : {"", "props/tree", "art"})
    {
        SCOPED_TRACE(name);
        // Read anew for each name, as the error count goes on growing over the loop.
        const size_t errors = dbContent::GetErrorCount();
        const size_t objects = Manager().GetObjectCount();
        m_executor.VisualCreate(21, name, At(0, 0), true, kHalf);
        // Checked right after the creation, so the one error belongs to the missing art and not to
        // the records that follow.
        EXPECT_EQ(dbContent::GetErrorCount(), errors + 1);
        ASSERT_NE(m_executor.FindHandle(21), nullptr);
        EXPECT_EQ(m_executor.FindVisual(21), nullptr);
        // The handle's later records do nothing, its destroy frees it.
        m_executor.SetTransform(21, At(1, 1), true, 1.0f);
        m_executor.SetVariable(21, "speed", 1.0f, true);
        m_executor.SetVisibility(21, true, 0u);
        m_executor.StartHandledAction(21, 4, dca::GetKey("fx"), dca::GetKey("fx"), 1000, 1, 0.0f,
                                      0.0f, nullptr);
        // Cloning a handle that has no visual gives none either. Both ids are freed at the end of
        // the round, so the next name can use 21 and 22 again.
        m_executor.VisualClone(22, 21);
        EXPECT_EQ(m_executor.FindVisual(22), nullptr);
        m_executor.VisualDestroy(22);
        m_executor.VisualDestroy(21);
        EXPECT_EQ(m_executor.FindHandle(21), nullptr);
        EXPECT_EQ(Manager().GetObjectCount(), objects);
    }
    // `created` counts visuals and not handles: three handles were made here and it is still 0.
    EXPECT_EQ(m_executor.GetCounts().created, 0u);
}

TEST_F(AnimatorDispatchExecutorTest, DataOfTheAnimatorReachesTheVisual)
{
    m_executor.VisualCreate(30, kSoldier, At(0, 0), true, kHalf);
    m_executor.SetEntityAnimatorInfo(30, 12);
    m_executor.SetEntityID(30, 30);
    // The step of 0.125 seconds comes back below as a rate, 1 / 0.125 = 8. Both numbers are exact
    // in binary, so a plain comparison is enough.
    m_executor.PreFirstSimulate(30, 0.125f);
    m_executor.SetActionParameter(30, dca::GetKey("target"), dca::GetKey("tank"));
    // Actions and their ends on a visual without models start nothing and are taken.
    const Math::Matrix43f where = At(5, 6);
    m_executor.StartHandledAction(30, 2, dca::GetKey("fire"), dca::GetKey("fire"), 1001, 1, 0.0f,
                                  0.5f, &where);
    m_executor.StopHandledAction(30, 2);

    AnimatorVisual* visual = Animator(30);
    EXPECT_EQ(visual->GetEntityInfo(), 12);
    EXPECT_EQ(m_executor.FindHandle(30)->entityID, 30u);
    EXPECT_EQ(Behaviour(30)->GetStepRate(), 8.0f);
    dca::Key target;
    ASSERT_TRUE(visual->GetDCAContext().FindVariable(dca::GetKey("target"), target));
    EXPECT_EQ(target, dca::GetKey("tank"));

    // An interpolated variable puts the behaviour on the update list.
    m_executor.GetUpdateList().Remove(Behaviour(30));
    // The first value is set at once; the second asks for interpolation and differs from it, so
    // there is a way to go from 2 to 4.
    m_executor.SetVariable(30, "speed", 2.0f, false);
    m_executor.SetVariable(30, "speed", 4.0f, true);
    EXPECT_TRUE(m_executor.GetUpdateList().IsPending(Behaviour(30)));

    m_executor.SetPersist(30, false);
    EXPECT_FALSE(visual->IsPersistent());
}

TEST_F(AnimatorDispatchExecutorTest, TheTeamColourRecordGivesTheVisualItsChaptersColours)
{
    const char* source = std::getenv("AFL2_SOURCE_DIR");
    // The test reads the game's own configuration through this environment variable and fails,
    // rather than being skipped, where it isn't set.
    ASSERT_NE(source, nullptr);
    const std::string config = std::string(source) + "/data/GameAssets/Data/config/";
    TeamColourManager::Create();
    TeamColourManager& colours = *TeamColourManager::Instance();
    colours.LoadConfiguration(config + "armyPainterColours.lua",
                              config + "defaultChapterColours.lua",
                              [](std::string_view) { return uint8_t{0}; });
    // Guards the checks below: without loaded paints the chapter's index would have nothing useful
    // to point at.
    ASSERT_GT(colours.GetPaintCount(), 1u) << "the sample paints";
    AnimatorRecordingSink next;
    m_executor.SetNextSink(&next);
    m_executor.VisualCreate(31, kSoldier, At(0, 0), true, kHalf);
    const Chapter chapter = colours.FindChapter("vendrake_tide");
    m_executor.SetTeamColour(31, "vendrake_tide");

    const AnimatorVisual::TeamColourRecord& record = Animator(31)->GetTeamColour();
    EXPECT_TRUE(record.set);
    const TeamColourInfo primary = colours.GetPaint(chapter.paintIndex[0]);
    EXPECT_EQ(primary.paintName, "deep_blue");
    // Paint channels are bytes and the record holds floats from 0 to 1, so a channel of 255
    // becomes 1 and one of 51 becomes 0.2.
    EXPECT_FLOAT_EQ(record.colours[0].x, primary.teamColour[0] / 255.0f);
    EXPECT_FLOAT_EQ(record.colours[0].w, 1.0f);
    // The fourth component isn't an opacity in both entries: colours[0] has 1 there, while
    // colours[1] carries the gloss of the primary paint.
    EXPECT_FLOAT_EQ(record.colours[1].w, primary.teamGloss);
    EXPECT_EQ(record.badge, chapter.badgePath);
    // The recordings go on as before.
    EXPECT_EQ(next.Describe(), std::vector<std::string>{"31 team colour vendrake_tide"});
    TeamColourManager::Destroy();
}

// Handle 7 was never created, yet both records arrive in order: passing on doesn't depend on
// finding the handle.
TEST_F(AnimatorDispatchExecutorTest, KindsItDoesNotShowGoToTheNextSink)
{
    AnimatorRecordingSink next;
    m_executor.SetNextSink(&next);
    m_executor.SetTeamColour(7, "iron_guard");  // no handle: only passed on
    m_executor.SetTextVariable(7, "death_type", "knocked_out");
    EXPECT_EQ(next.Describe(), (std::vector<std::string>{"7 team colour iron_guard",
                                                         "7 text death_type=knocked_out"}));
}

TEST_F(AnimatorDispatchExecutorTest, CloneGetsItsOwnVisualAndBehaviour)
{
    m_executor.VisualCreate(40, kSoldier, At(3, 4), true, kHalf);
    m_executor.VisualClone(41, 40);
    Visual* clone = m_executor.FindVisual(41);
    ASSERT_NE(clone, nullptr);
    EXPECT_NE(clone, m_executor.FindVisual(40));
    // The clone record names only the two ids, so art name and position must come from handle 40,
    // while the handle id in the visual is the clone's own.
    EXPECT_EQ(m_executor.FindHandle(41)->name, kSoldier);
    EXPECT_EQ(Animator(41)->GetHandleID(), 41u);
    ASSERT_NE(Behaviour(41), nullptr);
    EXPECT_NE(Behaviour(41), Behaviour(40));
    EXPECT_EQ(clone->GetTransform().Row(3).z, 4.0f);
}

TEST_F(AnimatorDispatchExecutorTest, LoadedVisualsAreJoinedByIdAndName)
{
    const Math::Matrix43f at = At(8, 9);
    // These objects are made straight through the manager, so no handle knows them yet, as with
    // visuals that came from a save. The const_cast is there because creation takes the transform
    // through a non-const pointer.
    Viz::Object* same = Manager().CreateObject(kSoldier, const_cast<Math::Matrix43f*>(&at), 0);
    Viz::Object* other =
        Manager().CreateObject("art/props/crate", const_cast<Math::Matrix43f*>(&at), 0);
    Viz::Object* unclaimed =
        Manager().CreateObject("art/props/barrel", const_cast<Math::Matrix43f*>(&at), 0);
    // Adopting ties a visual to an id without a create record. The create record that follows for
    // the same id decides whether the visual is kept or replaced.
    m_executor.AdoptLoaded(50, static_cast<Visual*>(same));
    m_executor.AdoptLoaded(51, static_cast<Visual*>(other));
    m_executor.AdoptLoaded(52, static_cast<Visual*>(unclaimed));

    // The same name in another case and path form keeps the loaded visual.
    m_executor.VisualCreate(50, "ART\\Troops\\.\\Soldier", At(0, 0), true, kHalf);
    // Names are compared after lower-casing, turning backslashes into slashes and dropping "."
    // parts, so "ART\Troops\.\Soldier" equals "art/troops/soldier". The pointer is the same, so
    // nothing was made anew.
    EXPECT_EQ(m_executor.FindVisual(50), same);
    EXPECT_NE(Behaviour(50), nullptr);
    EXPECT_EQ(Animator(50)->GetHandleID(), 50u);
    // Another name: the loaded one goes, a new one is made.
    m_executor.VisualCreate(51, kSoldier, At(0, 0), true, kHalf);
    ASSERT_NE(m_executor.FindVisual(51), nullptr);
    EXPECT_NE(m_executor.FindVisual(51), other);
    EXPECT_TRUE(DestroyQueued(static_cast<Visual*>(other)));
    EXPECT_EQ(Animator(51)->GetArtName(), kSoldier);

    // Only 52 is left: 50 was joined and 51 replaced. The call belongs after the last create
    // record, since it destroys each adopted visual that none has claimed by then.
    EXPECT_EQ(m_executor.DestroyUnclaimedLoaded(), 1u);
    EXPECT_TRUE(DestroyQueued(static_cast<Visual*>(unclaimed)));
}
}  // namespace

namespace
{
// A viz object of a kind that is no Visual, and its factory.
class PlainObject final : public Viz::Object
{
public:
    // Passes on the id the manager chose; the rest of the class is empty answers, as the test
    // needs only its type.
    explicit PlainObject(int32_t id) : Viz::Object(id, false) {}
    void Initialise() override {}
    void SetActive(bool) override {}
    void Update(float, bool) override {}
    void Render(Viz::View*, Viz::RenderContext*, Dictionary::Key) override {}
    bool IsVisibleIn(const Math::Frustum&) const override { return false; }
    bool IntersectsSphere(const Math::Spheref&) const override { return false; }
    bool IntersectRay(const Math::Rayf&, float&, bool) const override { return false; }
    const char* GetName() const override { return "[plain]"; }
    int32_t GetRenderClass(int32_t) const override { return 0; }
    void SetTransform(const Math::Matrix43f&) override {}
    Math::Matrix43f GetTransform() const override { return {}; }
};

// Creates with new and destroys with delete, so the pair has to stay matched. It says that it
// can't save, and its load gives null.
class PlainFactory final : public Viz::Factory
{
public:
    Viz::Object* CreateObject(const char*, int32_t id, int32_t, void*) override
    {
        return new PlainObject(id);
    }
    void DestroyObject(Viz::Object* object) override { delete object; }
    fs::ChunkId GetChunkId() const override { return fs::ChunkId("PLAN"); }
    Viz::Object* LoadObject(fs::Chunky&, int32_t) override { return nullptr; }
    void SaveObject(fs::Chunky&, Viz::Object*) override {}
    bool CanSave() const override { return false; }
};

// The executor treats what the manager returns as a Visual, so an object of another kind has to
// stop it before the cast is used. Unlike a missing art name, this isn't reported as a content
// error and survived.
TEST_F(AnimatorDispatchExecutorTest, AnObjectThatIsNoVisualStaysFatal)
{
    Manager().RegisterFactory(new PlainFactory(), "[plain]");
    // Turns the fatal stop into an exception while in scope, so the test can catch it and read its
    // text.
    dbFatal::ScopedThrowingHandler fatal;
    try
    {
        m_executor.VisualCreate(60, "[plain]", At(0, 0), true, kHalf);
        // Reached only if VisualCreate returns normally.
        FAIL() << "no fatal stop";
    }
    catch (const dbFatal::FatalException& stop)
    {
        EXPECT_NE(
            std::string(stop.what()).find("Viz::Object type not derived through Visual class."),
            std::string::npos);
    }
}
}  // namespace
