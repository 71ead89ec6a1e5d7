// Orphan managers over animator visuals registered with the visualisation manager: what they
// take, how long orphans live, and which ones a cull keeps.
#include "game/simvis/orphanmanager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "engine/util/systemconfig.h"
#include "game/simvis/animatortestmodels.h"
#include "game/simvis/animatorvisual.h"
#include "game/simvis/visualphysics.h"
#include "game/viz/vizfactory.h"
#include "game/viz/vizmanager.h"

namespace
{
// Destroys what the test registered; makes and saves nothing.
class KeepingFactory final : public Viz::Factory
{
public:
    Viz::Object* CreateObject(const char* /*path*/, int32_t /*id*/, int32_t /*flags*/,
                              void* /*userData*/) override
    {
        return nullptr;
    }
    // Really deletes the visual, so a pointer that a test keeps may dangle afterwards and must
    // only be compared.
    void DestroyObject(Viz::Object* object) override { delete object; }
    fs::ChunkId GetChunkId() const override { return fs::ChunkId("TEST"); }
    Viz::Object* LoadObject(fs::Chunky& /*chunky*/, int32_t /*id*/) override { return nullptr; }
    void SaveObject(fs::Chunky& /*chunky*/, Viz::Object* /*object*/) override {}
    bool CanSave() const override { return false; }
};

class OrphanManagerTest : public animtest::Fixture
{
protected:
    void SetUp() override
    {
        Fixture::SetUp();
        // The model and the blueprint file have to exist before Piece makes its first visual from
        // them.
        AddModel({"DATA:art\\props\\debris"});
        WriteAbp("art/props/debris.abp", "model = { 'debris' }\n");
        ASSERT_TRUE(Viz::Manager::Initialize());
        m_factory = new KeepingFactory;
        Viz::Manager::Instance()->RegisterFactory(m_factory, "test");
    }
    void TearDown() override
    {
        // The visualisation manager goes first and takes the remaining visuals with it, while the
        // models they were made from are still there.
        Viz::Manager::Shutdown();
        Fixture::TearDown();
    }

    // A registered visual whose world box is a cube of the given half diagonal.
    AnimatorVisual* Piece(float halfDiagonal = 1.0f)
    {
        auto* visual = new AnimatorVisual(-1, Blueprint("art\\props\\debris"),
                                          Math::Matrix43f::Identity(), 1u);
        // The visual is registered together with the factory that will delete it. Its id is read
        // only after this call, for the bounds.
        EXPECT_EQ(visual, Viz::Manager::Instance()->AddObject(visual, m_factory));
        visual->Initialise();
        // The half diagonal of a cube is its half edge times the root of 3, so a half diagonal of
        // 2 gives a half edge of about 1.155. Setting the bounds by hand makes the size
        // independent of the model.
        const float e = halfDiagonal / std::sqrt(3.0f);
        Viz::Manager::Instance()->SetObjectBounds(visual->GetId(), {{-e, -e, -e}, {e, e, e}});
        return visual;
    }
    static bool Holds(const Phy::OrphanManager& manager, const AnimatorVisual* visual)
    {
        const auto& orphans = manager.GetOrphans();
        return std::any_of(orphans.begin(), orphans.end(),
                           [visual](const auto& orphan) { return orphan.visual == visual; });
    }
    // Looks for the address among the live objects and never follows the pointer, so it also works
    // for a deleted visual. Ask before making further pieces, since a new visual could get the
    // same address.
    static bool Destroyed(const AnimatorVisual* visual)
    {
        std::vector<Viz::Object*> live;
        Viz::Manager::Instance()->GetLiveObjects(live);
        return std::find(live.begin(), live.end(), visual) == live.end();
    }
    // Takes while the manager accepts; the number taken.
    int TakeWhileAccepted(Phy::OrphanManager& manager, int tries)
    {
        // Every try makes a new piece. The one that is refused stays registered but has no orphan
        // manager, and goes when the visualisation manager shuts down.
        int taken = 0;
        for (int i = 0; i < tries; ++i)
        {
            AnimatorVisual* visual = Piece();
            if (!manager.CanTake(visual))
                break;
            manager.Take(visual);
            ++taken;
        }
        return taken;
    }

    KeepingFactory* m_factory = nullptr;  // owned by the manager
};

TEST_F(OrphanManagerTest, BudgetTenTakesTwelveAndAtMostTenAFrame)
{
    Phy::OrphanManager manager(0.2f, 1.0f, 16.0f);
    manager.SetBudget(10);
    // The overflow is 0.2 x 10 = 2 and the frame limit 1.0 x 10 = 10.
    EXPECT_FLOAT_EQ(2.0f, manager.GetOverflow());
    EXPECT_EQ(10, manager.GetFrameLimit());
    EXPECT_EQ(10, TakeWhileAccepted(manager, 20));  // the frame limit stops the 11th
    // An update opens a new frame and with it a new allowance of ten. A step of 0.1 s is far too
    // short for any orphan to expire.
    manager.Update(0.1f);
    EXPECT_EQ(2, TakeWhileAccepted(manager, 20));  // the 13th is over budget + overflow
    EXPECT_EQ(12u, manager.GetOrphanCount());
    // With the allowance renewed once more, only the total of 12 can be the reason for the
    // refusal.
    manager.Update(0.1f);
    EXPECT_FALSE(manager.CanTake(Piece()));
}

TEST_F(OrphanManagerTest, WhatIsNeverTaken)
{
    struct Case
    {
        const char* what;
        int32_t budget;
        bool enabled;
        bool visible;
    };
    const Case cases[] = {
        {"budget 0", 0, true, true},
        {"disabled", 10, false, true},
        {"hidden visual", 10, true, false},
        {"rig ratio 0.4 of budget 2 gives frame limit 0", 2, true, true},
    };
    for (const Case& c : cases)
    {
        // With budget 10 the frame limit is 4, so the cases with that budget fail for their own
        // reason. With budget 2 the product is 0.8, which is cut to 0, not rounded to 1.
        Phy::OrphanManager manager(0.33f, 0.4f, -1.0f);
        manager.SetBudget(c.budget);
        manager.SetEnabled(c.enabled);
        AnimatorVisual* visual = Piece();
        visual->SetVisible(c.visible);
        EXPECT_FALSE(manager.CanTake(visual)) << c.what;
    }
    EXPECT_FALSE(Phy::OrphanManager(0.2f, 1.0f, 16.0f).CanTake(nullptr));
}

TEST_F(OrphanManagerTest, GeneralOrphansLiveTwelveToTwentySecondsRigOrphansUntilCulled)
{
    Phy::OrphanManager general(0.2f, 1.0f, 16.0f);
    // A negative lifetime means that age never ends an orphan.
    Phy::OrphanManager rig(0.33f, 0.4f, -1.0f);
    std::vector<AnimatorVisual*> pieces;
    float shortest = 100.0f;
    float longest = 0.0f;
    for (int i = 0; i < 40; ++i)
    {
        pieces.push_back(Piece());
        general.Take(pieces.back());
        // Take appends to the list, so the last record is the piece just taken.
        const float lifetime = general.GetOrphans().back().lifetime;
        shortest = std::min(shortest, lifetime);
        longest = std::max(longest, lifetime);
        rig.Take(Piece());
    }
    // Frame times that are no time at all change nothing.
    for (float bad :
         {-1.0f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()})
    {
        // A NaN or infinite step must not reach the ages: every comparison with NaN is false, so
        // such an orphan would never expire.
        general.Update(bad);
        EXPECT_FLOAT_EQ(0.0f, general.GetOrphans().front().age) << bad;
    }
    // The range is the nominal 16 s times 0.75 to 1.25, that is 12 to 20 s.
    EXPECT_GE(shortest, 12.0f);
    EXPECT_LE(longest, 20.0f);
    EXPECT_LT(shortest + 2.0f, longest);  // the lifetimes vary
    // Just below the shortest possible lifetime, so all 40 must still be there.
    general.Update(11.99f);
    EXPECT_EQ(40u, general.GetOrphanCount());
    // Nine more seconds bring the age to 20.99 s, past the longest lifetime. The rig orphans get
    // 9000 s in the same loop.
    for (int i = 0; i < 9; ++i)
    {
        general.Update(1.0f);
        rig.Update(1000.0f);
    }
    EXPECT_EQ(0u, general.GetOrphanCount());
    EXPECT_EQ(40u, general.GetExpiredCount());
    EXPECT_TRUE(std::all_of(pieces.begin(), pieces.end(), Destroyed));
    EXPECT_EQ(40u, rig.GetOrphanCount());
}

TEST_F(OrphanManagerTest, SettledOrphansAreNeverCulled)
{
    Phy::OrphanManager manager(0.2f, 1.0f, -1.0f);
    // The pieces are taken under the larger initial budget, which is lowered afterwards; with
    // budget 2 from the start not all five would be accepted. They are never marked as moving.
    for (int i = 0; i < 5; ++i) manager.Take(Piece());
    manager.SetBudget(2);
    for (int i = 0; i < 10; ++i) manager.Update(1.0f);
    EXPECT_EQ(5u, manager.GetOrphanCount());
    EXPECT_EQ(0u, manager.GetCulledCount());
}

TEST_F(OrphanManagerTest, CullReleasesTheHighestScoresTinyAndHiddenFirst)
{
    struct Case
    {
        float halfDiagonal;
        bool visible;
        // Being hidden adds 1000 to the 0.5 of the large visible piece. The tiny piece scores 1000
        // by itself and 2000 when it is hidden too, so it is the first to go.
        float score;  // with age 1 s
        bool kept;
    };
    const Case cases[] = {
        {2.0f, true, 0.5f, true},
        {2.0f, false, 1000.5f, true},
        {0.1f, true, 1000.0f, true},
        {0.1f, false, 2000.0f, false},
    };
    Phy::OrphanManager manager(0.2f, 1.0f, -1.0f);
    std::vector<AnimatorVisual*> pieces;
    for (const Case& c : cases)
    {
        pieces.push_back(Piece(c.halfDiagonal));
        manager.Take(pieces.back());
        // The piece is hidden only after it was taken, because CanTake refuses a hidden visual.
        pieces.back()->SetVisible(c.visible);
        // Settled pieces are exempt from the cull, so each piece has to count as moving for the
        // scores to decide.
        pieces.back()->SetPhysicsSettled(false);
    }
    manager.SetBudget(3);
    // The ages are brought to 1 s in a separate frame, because the frame that culls does not add
    // its own time.
    manager.Update(1.0f);
    manager.Update(2.0f);  // the cull: ages stay at 1 s
    ASSERT_EQ(3u, manager.GetOrphanCount());
    EXPECT_EQ(1u, manager.GetCulledCount());
    for (size_t i = 0; i < pieces.size(); ++i)
    {
        // A culled orphan must both leave the list and have its visual destroyed; a kept one must
        // do neither.
        EXPECT_EQ(cases[i].kept, Holds(manager, pieces[i])) << i;
        EXPECT_EQ(!cases[i].kept, Destroyed(pieces[i])) << i;
    }
    for (const auto& orphan : manager.GetOrphans())
    {
        // Finds the case of each orphan by its visual, so the check does not depend on the order
        // the cull leaves in the list. The score of the culled piece is not compared, as its
        // record is gone.
        const auto at = std::find(pieces.begin(), pieces.end(), orphan.visual) - pieces.begin();
        EXPECT_NEAR(cases[at].score, orphan.score, 1e-3f) << at;
        EXPECT_FLOAT_EQ(1.0f, orphan.age);
    }
}

TEST_F(OrphanManagerTest, EqualScoresAreCulledInTheOrderTheyWerePutIn)
{
    Phy::OrphanManager manager(0.2f, 1.0f, -1.0f);
    std::vector<AnimatorVisual*> pieces;
    for (int i = 0; i < 6; ++i)
    {
        pieces.push_back(Piece());
        manager.Take(pieces.back());
        pieces.back()->SetPhysicsSettled(i == 2);  // the third piece lies still
    }
    // Five pieces move against a budget of 2, so three are culled. The settled piece is not
    // counted against the budget, which is why three orphans remain and not two.
    manager.SetBudget(2);
    manager.Update(3.0f);
    // The settled piece stays; of the five moving ones with equal scores the first two stay.
    EXPECT_EQ(3u, manager.GetOrphanCount());
    EXPECT_EQ(3u, manager.GetCulledCount());
    // Pieces 0, 1 and 2 stay, where 2 is the settled one; 3, 4 and 5 go. Size, age and visibility
    // are the same for all moving pieces, so only their place in the list can decide.
    const bool kept[] = {true, true, true, false, false, false};
    for (size_t i = 0; i < pieces.size(); ++i) EXPECT_EQ(kept[i], Holds(manager, pieces[i])) << i;
}

TEST_F(OrphanManagerTest, LetGoReleaseAllAndDisabling)
{
    Phy::OrphanManager manager(0.2f, 1.0f, 16.0f);
    AnimatorVisual* first = Piece();
    AnimatorVisual* second = Piece();
    manager.Take(first);
    manager.Take(second);
    EXPECT_TRUE(manager.LetGo(first));
    // The record went with the first call, so the second finds nothing and says so.
    EXPECT_FALSE(manager.LetGo(first));
    EXPECT_FALSE(Destroyed(first));  // let go, not destroyed
    EXPECT_EQ(1u, manager.GetOrphanCount());
    manager.SetEnabled(false);
    // Disabling is followed by an update before the check: the orphan still held is released and
    // its visual destroyed, unlike the one let go above.
    manager.Update(0.1f);
    EXPECT_EQ(0u, manager.GetOrphanCount());
    EXPECT_TRUE(Destroyed(second));
}

// While the visual physics runs, a visual that the visualisation manager removes for any
// reason leaves its orphan manager, so that no record outlives its visual.
TEST_F(OrphanManagerTest, AVisualRemovedElsewhereLeavesItsManager)
{
    SystemConfig::Initialize();
    // The setting is made before StartPhysics, which the assertion below requires to succeed.
    SystemConfig::Instance().SetSetting(Dictionary::Instance().GetKey("Physics"), 2);
    ASSERT_TRUE(SimVis::StartPhysics([](Phy::PhysicsSettings&) { return true; }));
    // This manager belongs to the process, not to the test, so it has to be empty again at the
    // end; StopPhysics sees to that.
    Phy::OrphanManager& general = Phy::OrphanManager::General();
    AnimatorVisual* removed = Piece();
    AnimatorVisual* kept = Piece();
    general.Take(removed);
    general.Take(kept);
    Viz::Manager::Instance()->DestroyObject(removed);
    // The removal is followed by an update of the visualisation manager, and the orphan count is
    // checked only after both.
    Viz::Manager::Instance()->Update(0.0f);
    EXPECT_EQ(1u, general.GetOrphanCount());
    EXPECT_TRUE(Holds(general, kept));
    SimVis::StopPhysics();  // releases the rest
    EXPECT_EQ(0u, general.GetOrphanCount());
    EXPECT_TRUE(Destroyed(kept));
    SystemConfig::Shutdown();
}

// A visualisation manager made after the world is watched from the next physics frame on.
TEST_F(OrphanManagerTest, AManagerMadeAfterTheWorldIsWatchedFromTheNextFrame)
{
    // Drops the manager that SetUp made, so that the physics starts while there is none to watch.
    Viz::Manager::Shutdown();
    SystemConfig::Initialize();
    SystemConfig::Instance().SetSetting(Dictionary::Instance().GetKey("Physics"), 2);
    ASSERT_TRUE(SimVis::StartPhysics([](Phy::PhysicsSettings&) { return true; }));
    ASSERT_TRUE(Viz::Manager::Initialize());
    // The old factory belonged to the manager that was shut down, so m_factory must point to a new
    // one before Piece uses it again.
    m_factory = new KeepingFactory;
    Viz::Manager::Instance()->RegisterFactory(m_factory, "test");
    // This frame is what connects the physics to the new manager. Without it the removal below
    // would leave a record of a deleted visual.
    SimVis::UpdatePhysics(0.02f);
    Phy::OrphanManager& general = Phy::OrphanManager::General();
    AnimatorVisual* removed = Piece();
    general.Take(removed);
    Viz::Manager::Instance()->DestroyObject(removed);
    Viz::Manager::Instance()->Update(0.0f);
    EXPECT_EQ(0u, general.GetOrphanCount());
    SimVis::StopPhysics();
    SystemConfig::Shutdown();
}

// Runs without the fixture, since no visual is needed. The managers outlive single tests, so the
// values hold only if no earlier test in the process changed their budgets.
TEST(OrphanManagers, TheTwoProcessManagers)
{
    Phy::OrphanManager& general = Phy::OrphanManager::General();
    Phy::OrphanManager& rig = Phy::OrphanManager::Rig();
    EXPECT_NE(&general, &rig);
    EXPECT_EQ(Phy::OrphanManager::kInitialBudget, general.GetBudget());
    // Overflow and frame limit are ratios of an initial budget of 100: 0.2 and 1.0 here, 0.33 and
    // 0.4 for the rig manager.
    EXPECT_FLOAT_EQ(20.0f, general.GetOverflow());
    EXPECT_EQ(100, general.GetFrameLimit());
    EXPECT_FLOAT_EQ(16.0f, general.GetLifetime());
    EXPECT_FLOAT_EQ(33.0f, rig.GetOverflow());
    EXPECT_EQ(40, rig.GetFrameLimit());
    EXPECT_LT(rig.GetLifetime(), 0.0f);
    // Budgets follow the world's default: ratios applied again, negative taken as 0.
    Phy::OrphanManager manager(-1.0f, 2.0f, 16.0f);
    // The ratios lie outside 0 to 1 on purpose: -1 counts as 0, so there is no overflow, and 2
    // counts as 1, so the frame limit is 7 and not 14.
    manager.SetWorld(nullptr, 7);
    EXPECT_EQ(7, manager.GetBudget());
    EXPECT_FLOAT_EQ(0.0f, manager.GetOverflow());
    EXPECT_EQ(7, manager.GetFrameLimit());
    manager.SetBudget(-3);
    EXPECT_EQ(0, manager.GetBudget());
}
}  // namespace
