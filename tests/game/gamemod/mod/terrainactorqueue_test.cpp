// The terrain actor queue: posting order, ids from several threads, the tracked actions and
// their fog of war, and what an update without a local player leaves alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "fogtestworld.h"
#include "game/gamemod/mod/terrainactorqueue.h"
#include "recordinganimator.h"

namespace
{
// The tests post commands to a TerrainActorQueue, run them with ExecutePending or Update, and
// compare the text lines that a RecordingAnimator keeps of the calls it receives. Posting alone
// reaches no animator, so expectations on those lines come after a run. The plain tests drive the
// queue by itself, one of them from several threads. The fog tests share a fixture in which player
// 0 sees only a patch around (-20, -20), and a decal counter probes the same visibility that
// decides whether an action is hidden.
Math::Matrix43f At(float x, float z)
{
    Math::Matrix43f transform;
    transform.SetIdentityWithTranslation(Math::Vector3f{x, 0.0f, z});
    return transform;
}

// Probes two 4 by 4 squares, centred on (-20, -20) and (20, 20), at every pass. The results are
// overwritten each time, so they describe the latest pass only.
class DecalCounter : public TerrainVis::DecalRevealer
{
public:
    void RevealVisibleDecals(const TerrainVis::VisibilityInterface& visibility) override
    {
        ++passes;
        lastNear = visibility.IsVisible(-22.0f, -22.0f, -18.0f, -18.0f);
        lastFar = visibility.IsVisible(18.0f, 18.0f, 22.0f, 22.0f);
    }
    int passes = 0;
    // Both flags start as the opposite of what the fog test expects, so a pass that never comes
    // cannot satisfy it.
    bool lastNear = false;
    bool lastFar = true;
};

TEST(TerrainActorQueueTest, CommandsRunInPostingOrder)
{
    RecordingAnimator animator;
    TerrainActorQueue queue;
    queue.SetAnimator(&animator);
    const dca::Key a = dca::GetKey("A");
    // The id is handed out at posting time, before the command has run, and the first one is 1.
    EXPECT_EQ(queue.PostStartAction(a, At(0, 0), 0, false, nullptr, 0.5f), 1u);
    queue.PostSetActionParameter(dca::GetKey("B"), dca::GetKey("b"));
    // The parameter command between the two starts takes no id, so this is 2 although it is the
    // third command. The count from ExecutePending does include it.
    EXPECT_EQ(queue.PostStartAction(dca::GetKey("C"), At(0, 0), 1, false, nullptr, 0.0f), 2u);
    // A runs with the rest; D and E are posted after it ran.
    EXPECT_EQ(queue.ExecutePending(), 3u);
    queue.PostStopAction(1);
    queue.PostSetActionTransform(2, At(1, 1));
    EXPECT_EQ(queue.ExecutePending(), 2u);
    EXPECT_EQ(animator.lines, (std::vector<std::string>{"start 1 A 0 0.5", "param B=b",
                                                        "start 2 C 1 0", "stop 1", "move 2"}));
    EXPECT_EQ(queue.ExecutePending(), 0u);

    // Ids go on growing whether or not the animator took the actions.
    queue.SetAnimator(nullptr);
    EXPECT_EQ(queue.PostStartAction(a, At(0, 0), 0, true, nullptr, 0.0f), 3u);
    queue.ExecutePending();
    // The start asked to be tracked, but without an animator nothing is kept.
    EXPECT_TRUE(queue.GetTrackedActions().empty());
}

TEST(TerrainActorQueueTest, ConcurrentPostsGetUniqueIdsAndAllRun)
{
    RecordingAnimator animator;
    TerrainActorQueue queue;
    queue.SetAnimator(&animator);
    constexpr int kThreads = 4;
    constexpr int kPosts = 500;
    // Sized before any thread starts, so each thread appends only to its own inner vector and the
    // ids need no lock.
    std::vector<std::vector<uint32_t>> ids(kThreads);
    std::vector<std::thread> threads;
    threads.reserve(kThreads);
    const dca::Key key = dca::GetKey("hit");
    for (int t = 0; t < kThreads; ++t)
    {
        // The loop variable is captured by value because it moves on while the thread runs.
        threads.emplace_back(
            [&, t]
            {
                for (int i = 0; i < kPosts; ++i)
                {
                    ids[t].push_back(queue.PostStartAction(key, At(0, 0), 0, false, nullptr, 0));
                }
            });
    }
    uint32_t executed = 0;
    for (int i = 0; i < 20; ++i)
    {
        // Each call may catch any number of posts, even none; only the sum is fixed.
        executed += queue.ExecutePending();  // while the posts go on
    }
    for (std::thread& thread : threads)
    {
        thread.join();
    }
    // After the joins no post can follow, so this run takes whatever is left and the total must be
    // 4 * 500 = 2000.
    executed += queue.ExecutePending();
    EXPECT_EQ(executed, static_cast<uint32_t>(kThreads * kPosts));
    std::vector<uint32_t> all;
    for (const auto& list : ids)
    {
        EXPECT_TRUE(std::is_sorted(list.begin(), list.end()));
        all.insert(all.end(), list.begin(), list.end());
    }
    std::sort(all.begin(), all.end());
    // Sorting has put equal ids side by side. With 2000 distinct ids from 1 to 2000 there can be
    // no gap either.
    EXPECT_EQ(std::adjacent_find(all.begin(), all.end()), all.end());
    EXPECT_EQ(all.front(), 1u);
    EXPECT_EQ(all.back(), static_cast<uint32_t>(kThreads * kPosts));
}

TEST(TerrainActorQueueTest, StoppingAnUntrackedActionLeavesTheTrackedOnes)
{
    RecordingAnimator animator;
    TerrainActorQueue queue;
    queue.SetAnimator(&animator);
    const dca::Key key = dca::GetKey("smoke");
    const uint32_t tracked = queue.PostStartAction(key, At(3, 4), 0, true, nullptr, 0);
    const uint32_t other = queue.PostStartAction(key, At(0, 0), 0, false, nullptr, 0);
    queue.PostStopAction(other);
    // An id that was never handed out; stopping it must not disturb the tracked entry.
    queue.PostStopAction(99);
    queue.PostSetActionTransform(tracked, At(7, 8));
    queue.ExecutePending();
    ASSERT_EQ(queue.GetTrackedActions().size(), 1u);
    EXPECT_EQ(queue.GetTrackedActions()[0].id, tracked);
    // The entry started at (3, 4), so the tracked position follows a posted transform.
    EXPECT_EQ(queue.GetTrackedActions()[0].x, 7.0f);
    EXPECT_EQ(queue.GetTrackedActions()[0].z, 8.0f);
    EXPECT_EQ(animator.lines.back(), "move " + std::to_string(tracked));

    queue.PostStopAction(tracked);
    queue.ExecutePending();
    EXPECT_TRUE(queue.GetTrackedActions().empty());
}

TEST(TerrainActorQueueTest, UnsentCommandsAreFreedWithTheQueue)
{
    RecordingAnimator animator;
    {
        // The inner scope destroys the queue with both commands still pending, while the animator
        // lives on to be inspected.
        TerrainActorQueue queue;
        queue.SetAnimator(&animator);
        queue.PostStartAction(dca::GetKey("x"), At(0, 0), 0, true, nullptr, 0);
        queue.PostSetActionVisible(1);
    }
    EXPECT_TRUE(animator.lines.empty());  // and nothing leaks (the sanitizer build checks)
}

class TerrainActorFogTest : public fogtest::FogWorld
{
protected:
    void SetUp() override
    {
        FogWorld::SetUp();
        Fow(0).RevealArea(-1, PlayerFOW::kChannelSight, -20.0f, -20.0f, 6.0f);
        m_world->UpdateFogOfWar();
        m_queue.SetAnimator(&m_animator);
        m_queue.SetDecalRevealer(&m_decals);
    }

    uint32_t Start(float x, float z, const Player* owner)
    {
        return m_queue.PostStartAction(dca::GetKey("fx"), At(x, z), 0, true, owner, 0.0f);
    }
    std::vector<std::string> Hidden()
    {
        // The animator also records starts and other calls, so only lines beginning with "hidden"
        // are kept, in call order.
        std::vector<std::string> found;
        for (const std::string& line : m_animator.lines)
        {
            if (line.rfind("hidden", 0) == 0)
            {
                found.push_back(line);
            }
        }
        return found;
    }

    RecordingAnimator m_animator;
    DecalCounter m_decals;
    // Declared last, so it is destroyed before the animator and the revealer it points to.
    TerrainActorQueue m_queue;
};

TEST_F(TerrainActorFogTest, AnActionIsHiddenWhereTheLocalPlayerCannotSeeUnlessItOwnsIt)
{
    const uint32_t seen = Start(-20.0f, -20.0f, P(2));
    const uint32_t fogged = Start(20.0f, 20.0f, P(2));
    const uint32_t own = Start(20.0f, 20.0f, P(0));
    // Update runs the three pending starts itself, then reports a fog state for each. The last two
    // stand on the same dark spot and differ only in owner.
    m_queue.Update(P(0));
    EXPECT_EQ(Hidden(), (std::vector<std::string>{"hidden " + std::to_string(seen) + " 0",
                                                  "hidden " + std::to_string(fogged) + " 1",
                                                  "hidden " + std::to_string(own) + " 0"}));
    EXPECT_EQ(m_decals.passes, 1);
    EXPECT_TRUE(m_decals.lastNear);
    EXPECT_FALSE(m_decals.lastFar);

    // Once its owner's sight reaches it, the fogged action shows.
    Fow(0).RevealArea(-1, PlayerFOW::kChannelSight, 20.0f, 20.0f, 6.0f);
    m_world->UpdateFogOfWar();
    m_animator.lines.clear();
    m_queue.Update(P(0));
    // Index 1 holds because the unchanged state of the first action is reported again ahead of it.
    EXPECT_EQ(Hidden()[1], "hidden " + std::to_string(fogged) + " 0");

    // A finished action leaves the tracked list.
    m_animator.running.erase(seen);
    m_queue.Update(P(0));
    EXPECT_EQ(m_queue.GetTrackedActions().size(), 2u);
}

TEST_F(TerrainActorFogTest, WithoutALocalPlayerNothingOfTheFogChanges)
{
    const uint32_t first = Start(20.0f, 20.0f, P(2));
    Start(-20.0f, -20.0f, P(2));
    m_queue.ExecutePending();
    // The start has to run before this, or there would be no running action to end.
    m_animator.running.erase(first);  // finished before the update
    m_queue.Update(nullptr);
    EXPECT_TRUE(Hidden().empty());
    EXPECT_EQ(m_decals.passes, 0);
    // Finished actions are dropped even with no local player.
    EXPECT_EQ(m_queue.GetTrackedActions().size(), 1u);
    EXPECT_EQ(m_queue.GetTrackedActions()[0].fowHidden, 0);
}

TEST_F(TerrainActorFogTest, ShowingATrackedActionRestatesItsFogState)
{
    const uint32_t fogged = Start(20.0f, 20.0f, P(2));
    m_queue.Update(P(0));
    m_animator.lines.clear();
    m_queue.PostSetActionVisible(fogged);
    m_queue.ExecutePending();
    const std::string id = std::to_string(fogged);
    // The fog state comes before the visible call, so a fogged action is already hidden when it is
    // switched on.
    EXPECT_EQ(m_animator.lines,
              (std::vector<std::string>{"hidden " + id + " 1", "visible " + id + " 1"}));
}
}  // namespace
