// The scene registry: the order scenes run in, the active flags, finding by name without
// case, each scene's timer block, clearing, and the calls without a registry.
#include "game/viz/scene.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "engine/platform/clock.h"
#include "engine/platform/time.h"
#include "engine/util/statgraph.h"
#include "game/viz/scenelist.h"

namespace
{
using CallLog = std::vector<std::string>;

// Logs its steps; a render may advance the clock to give its block a time.
class LoggingScene final : public Scene::Scene
{
public:
    // The log is held by reference and even the destructor writes to it, so it must outlive the
    // scene. Without a clock, Render takes no measured time and renderMicroseconds is ignored.
    LoggingScene(std::string name, CallLog& log, Plat::VirtualClock* clock = nullptr,
                 int64_t renderMicroseconds = 0)
        : m_name(std::move(name)),
          m_log(log),
          m_clock(clock),
          m_renderMicroseconds(renderMicroseconds)
    {
    }
    // Logging the deletion lets a test see when the registry gives up a scene, and in which order.
    ~LoggingScene() override { m_log.push_back("delete " + m_name); }
    void Render() override
    {
        m_log.push_back("render " + m_name);
        if (m_clock != nullptr)
        {
            // The advance happens inside Render, so whatever times the call around it sees exactly
            // this many microseconds pass, independent of the real speed of the machine.
            m_clock->Advance(m_renderMicroseconds);
        }
    }
    const char* GetName() const override { return m_name.c_str(); }
    int Finish() override
    {
        m_log.push_back("finish " + m_name);
        return 0;
    }

private:
    std::string m_name;
    CallLog& m_log;
    Plat::VirtualClock* m_clock;
    int64_t m_renderMicroseconds;
};

// Gives each test a fresh registry and one log shared by its scenes. The log is a fixture member,
// so it is still alive when TearDown destroys the registry and the remaining scenes log their
// deletion.
class SceneRegistryTest : public ::testing::Test
{
protected:
    void SetUp() override { CreateSceneRegistry(); }
    void TearDown() override
    {
        DestroySceneRegistry();
        // The virtual clock of the timing test is a local of that test's body, so the global
        // pointer to it is reset here; otherwise later tests would read time through a dead
        // object.
        Plat::Time::SetClock(nullptr);
    }
    // The registry owns the scene; the returned pointer only identifies it and is valid until the
    // scenes are cleared or the registry is destroyed.
    Scene::Scene* Add(const std::string& name)
    {
        auto scene = std::make_unique<LoggingScene>(name, log);
        // Taken before the move, which leaves the unique_ptr null.
        Scene::Scene* raw = scene.get();
        AddScene(std::move(scene));
        return raw;
    }
    CallLog log;
};

TEST_F(SceneRegistryTest, EveryActiveSceneRendersBeforeAnyFinishes)
{
    Add("MiniMapScene");
    Add("ShadowFar");
    Add("WorldScene");
    RunActiveScenes();
    // Two passes over the list, not render and finish scene by scene; both passes follow the order
    // of adding.
    const CallLog expected = {"render MiniMapScene", "render ShadowFar", "render WorldScene",
                              "finish MiniMapScene", "finish ShadowFar", "finish WorldScene"};
    EXPECT_EQ(log, expected);
}

TEST_F(SceneRegistryTest, AnInactiveSceneIsSkippedAndKeepsItsPlace)
{
    Add("A");
    Scene::Scene* b = Add("B");
    Add("C");
    SetSceneActive(b, false);
    SetSceneActive(nullptr, true);  // ignored
    RunActiveScenes();
    EXPECT_EQ(log, (CallLog{"render A", "render C", "finish A", "finish C"}));

    log.clear();
    SetAllScenesActive(false);
    SetSceneActive(b, true);
    RunActiveScenes();
    EXPECT_EQ(log, (CallLog{"render B", "finish B"}));

    log.clear();
    // B was switched off and on again in between, yet it runs between A and C: the flags do not
    // reorder the list.
    SetAllScenesActive(true);
    RunActiveScenes();
    EXPECT_EQ(log,
              (CallLog{"render A", "render B", "render C", "finish A", "finish B", "finish C"}));
    ASSERT_EQ(GetSceneCount(), 3);
    EXPECT_STREQ(GetSceneName(1), "B");
    // With three scenes the valid indices are 0 to 2; the first one past the end and a negative
    // one both answer null.
    EXPECT_EQ(GetSceneName(3), nullptr);
    EXPECT_EQ(GetSceneName(-1), nullptr);
}

TEST_F(SceneRegistryTest, FindSceneIgnoresCaseAndAnswersTheFirstAdded)
{
    Scene::Scene* first = Add("ShadowNear");
    Add("SHADOWnear");
    Scene::Scene* world = Add("WorldScene");
    EXPECT_EQ(FindScene("shadownear"), first);
    EXPECT_EQ(FindScene("SHADOWNEAR"), first);
    EXPECT_EQ(FindScene("worldscene"), world);
    // One letter short of WorldScene: a prefix is not a match.
    EXPECT_EQ(FindScene("WorldScen"), nullptr);
    EXPECT_EQ(FindScene("PostProcess"), nullptr);
    EXPECT_EQ(FindScene(nullptr), nullptr);
}

TEST_F(SceneRegistryTest, EachSceneIsTimedByItsOwnBlock)
{
    Plat::VirtualClock clock;
    Plat::Time::SetClock(&clock);
    AddScene(std::make_unique<LoggingScene>("ShadowFar", log, &clock, 2500));
    AddScene(std::make_unique<LoggingScene>("WorldScene", log, &clock, 7000));
    RunActiveScenes();
    // 2500 microseconds are 2.5 milliseconds. The second scene reads 7.0 and not 9.5, so the
    // blocks do not add up across scenes.
    EXPECT_DOUBLE_EQ(GetSceneMilliseconds("ShadowFar"), 2.5);
    EXPECT_DOUBLE_EQ(GetSceneMilliseconds("worldscene"), 7.0);
    EXPECT_DOUBLE_EQ(GetSceneMilliseconds("Missing"), 0.0);

    // The blocks feed the channels "Scene_<name>", which the toggle switches on and off.
    EXPECT_FALSE(StatGraph::ChannelEnabled("Scene_ShadowFar"));
    ToggleSceneStats();
    EXPECT_TRUE(StatGraph::ChannelEnabled("Scene_ShadowFar"));
    EXPECT_TRUE(StatGraph::ChannelEnabled("Scene_WorldScene"));
    ToggleSceneStats();
    EXPECT_FALSE(StatGraph::ChannelEnabled("Scene_WorldScene"));
}

// The visualisation layer's scene list names the registry's scenes while they exist.
TEST_F(SceneRegistryTest, TheSceneListNamesTheRegisteredScenes)
{
    SceneList::Create();
    AddScene(std::make_unique<LoggingScene>("ShadowFar", log, nullptr, 0));
    AddScene(std::make_unique<LoggingScene>("WorldScene", log, nullptr, 0));
    EXPECT_EQ(SceneList::Instance()->GetScenes(),
              (std::vector<std::string>{"ShadowFar", "WorldScene"}));
    // The list follows the registry, so clearing the scenes empties it without a call to the list
    // itself.
    ClearScenes();
    EXPECT_TRUE(SceneList::Instance()->GetScenes().empty());
    SceneList::Destroy();
}

TEST_F(SceneRegistryTest, ALongNameMakesABlockOf255Characters)
{
    const size_t channels = StatGraph::GetChannelCount();
    Add(std::string(300, 'x'));
    EXPECT_EQ(StatGraph::GetChannelCount(), channels + 1);
    // The prefix "Scene_" takes 6 characters, which leaves 249 of the 300 for the name: 6 + 249 =
    // 255.
    EXPECT_FALSE(StatGraph::ChannelEnabled(("Scene_" + std::string(249, 'x')).c_str()));
    ToggleSceneStats();
    // Only a channel that really carries the shortened name can turn on here, which proves where
    // the name was cut.
    EXPECT_TRUE(StatGraph::ChannelEnabled(("Scene_" + std::string(249, 'x')).c_str()));
}

TEST_F(SceneRegistryTest, ClearScenesDeletesScenesAndTheirBlocks)
{
    // Counts are compared with this starting value, since the channels are global and others may
    // already exist.
    const size_t channels = StatGraph::GetChannelCount();
    Add("A");
    Add("B");
    EXPECT_EQ(StatGraph::GetChannelCount(), channels + 2);
    ClearScenes();
    EXPECT_EQ(log, (CallLog{"delete A", "delete B"}));
    EXPECT_EQ(GetSceneCount(), 0);
    EXPECT_EQ(StatGraph::GetChannelCount(), channels);
    EXPECT_EQ(FindScene("A"), nullptr);
    log.clear();
    RunActiveScenes();
    EXPECT_TRUE(log.empty());

    // Destroying the registry deletes what it still holds.
    Add("C");
    // TearDown calls this again after the test, so destroying must also work when no registry is
    // left.
    DestroySceneRegistry();
    EXPECT_FALSE(HasSceneRegistry());
    EXPECT_EQ(log, (CallLog{"delete C"}));
}

// Adds a scene the first time it draws.
class AddingScene final : public Scene::Scene
{
public:
    explicit AddingScene(CallLog& log) : m_log(log) {}
    void Render() override
    {
        m_log.push_back("render Adding");
        // Without this guard the scene would add another one on every frame.
        if (!m_added)
        {
            m_added = true;
            AddScene(std::make_unique<LoggingScene>("Late", m_log));
        }
    }
    const char* GetName() const override { return "Adding"; }

private:
    CallLog& m_log;
    bool m_added = false;
};

TEST_F(SceneRegistryTest, ASceneAddedWhileDrawingRunsFromTheNextFrame)
{
    for (int i = 0; i < 7; ++i)  // with the adding scene the list is full: it grows
    {
        Add("S" + std::to_string(i));
    }
    AddScene(std::make_unique<AddingScene>(log));
    RunActiveScenes();
    // Seven plain scenes, the adding one and the late one: it is registered at once, although the
    // running frame does not render it.
    EXPECT_EQ(GetSceneCount(), 9);
    EXPECT_EQ(std::count(log.begin(), log.end(), "render Late"), 0);
    log.clear();
    RunActiveScenes();
    EXPECT_EQ(std::count(log.begin(), log.end(), "render Late"), 1);
    EXPECT_EQ(std::count(log.begin(), log.end(), "finish Late"), 1);
}

// A plain TEST without the fixture, so no registry is created beforehand; it relies on the other
// tests having destroyed theirs.
TEST(SceneRegistryAbsentTest, CallsWithoutARegistryDoNothing)
{
    ASSERT_FALSE(HasSceneRegistry());
    CallLog log;
    // AddScene takes ownership even when it has nowhere to put the scene, so the caller has
    // nothing left to free.
    AddScene(std::make_unique<LoggingScene>("Dropped", log));  // deleted at once
    EXPECT_EQ(log, (CallLog{"delete Dropped"}));
    EXPECT_EQ(FindScene("Dropped"), nullptr);
    EXPECT_EQ(GetSceneCount(), 0);
    RunActiveScenes();
    ClearScenes();
    ToggleSceneStats();
    SetAllScenesActive(false);
    EXPECT_DOUBLE_EQ(GetSceneMilliseconds("Dropped"), 0.0);
    CreateSceneRegistry();
    EXPECT_TRUE(HasSceneRegistry());
    DestroySceneRegistry();
}
}  // namespace
