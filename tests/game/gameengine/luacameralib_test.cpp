// The camera Lua library over a gameplay camera in the camera manager.
#include "game/gameengine/luacameralib.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/util/dictionary.h"
#include "engine/util/systemconfig.h"
#include "engine/velloc/velloc.h"
#include "game/gameengine/ui/cameragameplay.h"
#include "shared/renderanim/cameramanager.h"

namespace
{
// Keeps the tasks by channel until the test runs them.
class HeldTasks : public TaskInterface
{
public:
    // Takes ownership and files the task under the channel it reports, in call order. A channel
    // outside 0 to kChannelCount - 1 gives -1, and the task is destroyed on return without
    // running. Ids count up from 1 across the channels together.
    int32_t AddTask(std::unique_ptr<Task> task) override
    {
        // Read before the move below, which leaves task null.
        const int channel = task->GetChannel();
        if (channel < 0 || channel >= kChannelCount)
        {
            return -1;
        }
        task->id = ++m_nextId;
        channels[channel].push_back(std::move(task));
        return m_nextId;
    }
    // Says false even for a task still held here, and cancelling does nothing, so the tests look
    // at the channels themselves to see what is queued.
    bool IsTaskPending(int, int32_t) override { return false; }
    void CancelTask(int, int32_t) override {}
    void ClearAll() override
    {
        channels[0].clear();
        channels[1].clear();
    }
    void Run(int channel)
    {
        // The list is moved out before anything executes, so a task that queues another on the
        // same channel adds to the emptied list, not to the one being walked. The new task then
        // waits for the next Run.
        std::vector<std::unique_ptr<Task>> run = std::move(channels[channel]);
        channels[channel].clear();
        for (const auto& task : run)
        {
            task->Execute();
        }
    }
    std::vector<std::unique_ptr<Task>> channels[kChannelCount];

private:
    int32_t m_nextId = 0;
};

class LuaCameraLibTest : public testing::Test
{
protected:
    void SetUp() override
    {
        SystemConfig::Initialize();
        // Set before the camera is built, because the first test expects the default distance to
        // start reduced: 90 percent of 50 is 45.
        SystemConfig::Instance().SetSetting(Dictionary::Instance().GetKey("TerrainDetail"), 0);
        ra::CameraManager::Create();
        auto camera = std::make_unique<CameraGameplay>(
            "", nullptr, CameraGameplay::Terrain{nullptr, nullptr, 200.0f, 200.0f});
        // The raw pointer is taken while the unique_ptr still holds the camera. It stays usable
        // until the camera manager is destroyed in TearDown.
        m_camera = camera.get();
        ra::CameraManager::Instance()->AddController(std::move(camera), CameraGameplay::kPriority);
        LuaCameraLib::SetTaskInterface(&m_tasks);
        ASSERT_TRUE(LuaCameraLib::Instance().Register(m_state));
    }
    void TearDown() override
    {
        LuaCameraLib::Instance().Unregister(m_state);
        // The library is a singleton that outlives the fixture, so it must let go of m_tasks
        // before that member is destroyed.
        LuaCameraLib::SetTaskInterface(nullptr);
        ra::CameraManager::Destroy();
        SystemConfig::Instance().SetSetting(Dictionary::Instance().GetKey("TerrainDetail"), 3);
        SystemConfig::Shutdown();
    }
    double Number(const char* expression)
    {
        EXPECT_TRUE(m_state.RunString((std::string("result = ") + expression).c_str()))
            << m_state.GetLastError();
        // A start value that no test expects, so a result left unread fails the comparison.
        double value = -999.0;
        m_state.GetNumber("result", value);
        return value;
    }
    Velloc m_state{"camera"};
    HeldTasks m_tasks;
    CameraGameplay* m_camera = nullptr;
};

// Set is queued and checked when it runs; get answers at once; ids out of range are ignored
// or answered with 0.
TEST_F(LuaCameraLibTest, TuningValuesThroughTasks)
{
    EXPECT_EQ(Number("CGTT_FieldOfView"), 17.0);
    EXPECT_EQ(Number("CGTT_TargetOffsetRatio"), 22.0);
    // The limit applies when the task runs, not at the call: the getter still answers 60 while 200
    // is queued, then 120 after Run.
    ASSERT_TRUE(m_state.RunString("Camera_SetGameplayCameraTuningValue(CGTT_FieldOfView, 200)"));
    EXPECT_EQ(Number("Camera_GetGameplayCameraTuningValue(CGTT_FieldOfView)"), 60.0);
    EXPECT_EQ(m_tasks.channels[1].size(), 1u);
    m_tasks.Run(1);
    EXPECT_EQ(Number("Camera_GetGameplayCameraTuningValue(CGTT_FieldOfView)"), 120.0);
    // The camera reports radians: 120 degrees is about 2.09. The tolerance of 0.5 still rules out
    // the earlier 60 degrees, about 1.05.
    EXPECT_NEAR(m_camera->GetCamera().GetFOV(), 120.0f * 0.017453292f, 0.5f);

    // Ids just outside both ends of the range, 22 being TargetOffsetRatio. The scripts run without
    // a Lua error, and the id is refused at the call, before a task is made.
    for (const char* call : {"Camera_SetGameplayCameraTuningValue(-1, 5)",
                             "Camera_SetGameplayCameraTuningValue(23, 5)",
                             "Camera_ResetGameplayCameraTuningValue(-1)"})
    {
        ASSERT_TRUE(m_state.RunString(call));
    }
    EXPECT_TRUE(m_tasks.channels[1].empty());
    EXPECT_EQ(Number("Camera_GetGameplayCameraTuningValue(-1)"), 0.0);
    EXPECT_EQ(Number("Camera_GetGameplayCameraTuningValue(23)"), 0.0);
    EXPECT_EQ(Number("Camera_GetGameplayCameraTuningValue(-2147483647)"), 0.0);

    // TerrainDetail 0 started at 90 percent; a reset of all restores the file values.
    EXPECT_FLOAT_EQ(
        static_cast<float>(Number("Camera_GetGameplayCameraTuningValue(CGTT_DefaultDistance)")),
        45.0f);
    ASSERT_TRUE(m_state.RunString("Camera_ResetAllGameplayCameraTuningValues()"));
    m_tasks.Run(1);
    EXPECT_EQ(Number("Camera_GetGameplayCameraTuningValue(CGTT_DefaultDistance)"), 50.0);
    EXPECT_EQ(Number("Camera_GetGameplayCameraTuningValue(CGTT_FieldOfView)"), 60.0);
}

// Focus requests and debug switches run as tasks on their channels; without a gameplay camera
// a task does nothing.
TEST_F(LuaCameraLibTest, FocusAndDebugTasks)
{
    ASSERT_TRUE(
        m_state.RunString("Camera_FocusOnPosition({x = 20, y = 0, z = -10}, false, 0, false)"));
    ASSERT_TRUE(m_state.RunString("Camera_SetDebugDisplay(true)"));
    ASSERT_TRUE(m_state.RunString("Camera_ToggleDebugMode()"));
    // The focus request goes to channel 1, so the two debug calls are split, one on each channel.
    EXPECT_EQ(m_tasks.channels[0].size(), 1u);
    EXPECT_EQ(m_tasks.channels[1].size(), 2u);
    m_tasks.Run(0);
    m_tasks.Run(1);
    EXPECT_TRUE(m_camera->IsDebugDisplay());
    EXPECT_TRUE(m_camera->IsDebugMode());
    EXPECT_FLOAT_EQ(m_camera->GetTarget().x, 20.0f);
    EXPECT_FALSE(m_camera->IsInTransition());  // not animated: at once

    ASSERT_TRUE(
        m_state.RunString("Camera_FocusOnPosition({x = -20, y = 0, z = 0}, true, 5, false)"));
    m_tasks.Run(1);
    EXPECT_TRUE(m_camera->IsInTransition());
    // One step far longer than the 5 given to the focus call, enough to finish the transition.
    m_camera->Update(100.0f, 0);
    EXPECT_FALSE(m_camera->IsInTransition());

    // A number for the position: the binding's argument error, nothing queued.
    EXPECT_FALSE(m_state.RunString("Camera_FocusOnPosition(3, false, 0, false)", false));
    EXPECT_NE(m_state.GetLastError().find("Invalid parameter 1"), std::string::npos)
        << m_state.GetLastError();
    // The Run above emptied this channel, so an empty list shows that the failed call added
    // nothing.
    EXPECT_TRUE(m_tasks.channels[1].empty());
    ASSERT_TRUE(m_state.RunString("Camera_EnableDebugMode(false)"));
    ASSERT_TRUE(m_state.RunString("Camera_Unclamp()"));
    // Switched off after the two calls are queued but before they run, which shows that a task
    // looks for the camera when it executes.
    m_camera->SetActive(false);  // no active gameplay camera now
    m_tasks.Run(1);
    // Still on from the toggle earlier, so the queued EnableDebugMode(false) changed nothing.
    EXPECT_TRUE(m_camera->IsDebugMode());
    // PanSpeed is a valid id, so here the 0 comes from the missing active camera, not from a range
    // check.
    EXPECT_EQ(Number("Camera_GetGameplayCameraTuningValue(CGTT_PanSpeed)"), 0.0);
    m_camera->SetActive(true);
}
}  // namespace
