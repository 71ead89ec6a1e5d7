#include "shared/renderanim/cameramanager.h"

#include <gtest/gtest.h>

#include <cmath>

#include <memory>
#include <string>
#include <vector>

#include "engine/math/basis.h"

namespace
{
class CameraManagerTest : public testing::Test
{
protected:
    void SetUp() override { ra::CameraManager::Create(); }
    void TearDown() override { ra::CameraManager::Destroy(); }
    ra::CameraManager& Manager() { return *ra::CameraManager::Instance(); }

    // What the controllers note; it outlives the manager, whose end deletes the controllers
    // that are left (they note that too).
    std::vector<std::string> log;
};

TEST_F(CameraManagerTest, CurrentCameraIsTheTopOfTheStackOrTheDefault)
{
    EXPECT_EQ(&Manager().GetCurrentCamera(), &Manager().GetDefaultCamera());
    Math::Camera game;
    Math::Camera cinematic;
    Manager().PushCamera(&game);
    EXPECT_EQ(&Manager().GetCurrentCamera(), &game);
    Manager().PushCamera(&cinematic);
    Manager().PushCamera(nullptr);
    EXPECT_EQ(&Manager().GetCurrentCamera(), &cinematic);
    // Popping a camera below the top leaves the top current.
    EXPECT_TRUE(Manager().PopCamera(&game));
    EXPECT_EQ(&Manager().GetCurrentCamera(), &cinematic);
    EXPECT_FALSE(Manager().PopCamera(&game));
    EXPECT_TRUE(Manager().PopCamera(&cinematic));
    EXPECT_EQ(&Manager().GetCurrentCamera(), &Manager().GetDefaultCamera());
}

TEST_F(CameraManagerTest, UpdatesReachEveryRegisteredCamera)
{
    float total = 0.0f;
    const int32_t id = Manager().AddCamera([&](float seconds, bool) { total += seconds; });
    Manager().AddCamera([&](float seconds, bool paused) { total += paused ? 0.0f : seconds; });
    Manager().Update(0.5f, false);
    EXPECT_EQ(total, 1.0f);
    Manager().RemoveCamera(id);
    Manager().Update(0.25f, true);
    EXPECT_EQ(total, 1.0f);
}
// A controller that places its camera at a fixed eye and logs its updates.
class FixedController : public ra::CameraManager::CameraController
{
public:
    FixedController(const char* name, bool active, Math::Vector3f eye, bool shakes,
                    std::vector<std::string>* log)
        : CameraController(name, active), m_shakes(shakes), m_log(log)
    {
        m_camera.SetTransform(Math::Matrix4LookAt(eye + Math::Vector3f{0.0f, 0.0f, 1.0f}, eye,
                                                  Math::Vector3f{0.0f, 1.0f, 0.0f}));
    }
    ~FixedController() override
    {
        if (m_log != nullptr)
        {
            m_log->push_back("~" + GetName());
        }
    }
    bool Update(float, int32_t) override
    {
        if (m_log != nullptr)
        {
            m_log->push_back(GetName());
        }
        return true;
    }
    bool AllowsCameraShake() const override { return m_shakes; }

private:
    bool m_shakes;
    std::vector<std::string>* m_log;
};

// Controllers update highest priority first, all of them; the first active one is in charge
// and its camera becomes the output camera.
TEST_F(CameraManagerTest, ControllersByPriorityFirstActiveInCharge)
{
    auto low = std::make_unique<FixedController>("Low", true, Math::Vector3f{1.0f, 0.0f, 0.0f},
                                                 false, &log);
    const ra::CameraManager::CameraController* lowPtr = low.get();
    Manager().AddController(std::move(low), 100);
    Manager().AddController(std::make_unique<FixedController>(
                                "Off", false, Math::Vector3f{9.0f, 0.0f, 0.0f}, false, &log),
                            200);
    Manager().AddController(std::make_unique<FixedController>(
                                "High", true, Math::Vector3f{2.0f, 0.0f, 0.0f}, false, &log),
                            101);
    EXPECT_EQ(Manager().GetActiveController()->GetName(), "High");
    Manager().Update(0.1f, 0);
    EXPECT_EQ(log, (std::vector<std::string>{"Off", "High", "Low"}));
    EXPECT_EQ(Manager().GetCurrentCamera().GetPosition().x, 2.0f);

    log.clear();
    EXPECT_TRUE(Manager().RemoveController(lowPtr));
    EXPECT_EQ(log, (std::vector<std::string>{"~Low"}));
    EXPECT_FALSE(Manager().RemoveController(lowPtr));
    EXPECT_EQ(Manager().GetControllerCount(), 2u);
    Manager().AddController(nullptr, 5);
    EXPECT_EQ(Manager().GetControllerCount(), 2u);
}

// The shake moves the camera across its view by at most the magnitude, full at the centre,
// nothing at or beyond the radius, and is cleared by a controller that refuses it.
TEST_F(CameraManagerTest, ShakeMagnitudeFallsOffAndIsClearedWhenRefused)
{
    struct Case
    {
        float eyeX;
        bool shakes;
        float greatestOffset;  // of the eye, across the view
        bool cleared;
    };
    const Case cases[] = {
        {0.0f, true, 2.0f * 0.5f, false},          // at the centre: intensity x remaining share
        {10.0f, true, 0.0f, false},                // at the radius
        {5.0f, true, 0.25f * 0.5f * 2.0f, false},  // (1 - 0.5)^2
        {0.0f, false, 0.0f, true},
    };
    for (const Case& c : cases)
    {
        ra::CameraManager::Destroy();
        ra::CameraManager::Create();
        ra::CameraManager::ResetShakeGenerator();
        const Math::Vector3f eye{c.eyeX, 0.0f, 0.0f};
        Manager().AddController(
            std::make_unique<FixedController>("Game", true, eye, c.shakes, nullptr), 100);
        Manager().Shake(2.0f, Math::Vector3f{0.0f, 0.0f, 0.0f}, 2.0f, 10.0f, 2.0f);
        Manager().Update(1.0f, 0);  // half the duration left
        const Math::Vector3f moved = Manager().GetCurrentCamera().GetPosition() - eye;
        EXPECT_EQ(moved.z, 0.0f);  // never along the view
        EXPECT_LE(std::abs(moved.x), c.greatestOffset + 1e-6f) << c.eyeX;
        EXPECT_LE(std::abs(moved.y), c.greatestOffset + 1e-6f) << c.eyeX;
        if (c.greatestOffset > 0.0f)
        {
            EXPECT_GT(std::abs(moved.x) + std::abs(moved.y), 0.0f);
        }
        EXPECT_EQ(Manager().GetShake().remaining == 0.0f, c.cleared) << c.eyeX;
    }
}
}  // namespace
