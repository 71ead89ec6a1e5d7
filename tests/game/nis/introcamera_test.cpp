// The sample intro's camera as the player shows it: the file data/GameAssets/Data/Maps/
// ash_fields_intro.nis played through `NIS::Player` with the camera executors, its cinematic
// camera sampled at the sweep's key times (0, 1.25 and 2.5 s, the last one the cut to the hold
// camera), between them, after the cut and on seeks on and off the frame grid, and the start
// and end cameras the game blends with, against the tables below. A change to the curves, the
// transform placement, the cut track or the lens clamps moves a value; the table is then made again
// on purpose (AFL2_PRINT_CAMERA_TABLE=1 prints the rows as they stand).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "cameratestcinematic.h"
#include "engine/filesystem/ramstream.h"
#include "engine/math/rotation.h"
#include "game/nis/cinematic.h"
#include "game/nis/player.h"

namespace
{
// One sample: the time, the position, the orientation (a quaternion x, y, z, w of the
// camera's transform), the field of view in degrees, near and far.
struct CameraRow
{
    float time;
    float x, y, z;
    float qx, qy, qz, qw;
    float fovDegrees;
    float nearDistance, farDistance;
};

// Rows reached by playback (half-frame updates from Play; the first camera is shown after
// the first update). The cut at 2.5 s fires with the frame window (2.375, 2.5] that the
// frame clock opens one frame ahead of the shown time, so the hold camera is live from 2.375 s.
// Then rows of seeks, on and off the frame grid: a seek shows the camera at the exact time.
// Columns: time, position x y z, orientation x y z w, FoV (degrees), near, far.
// clang-format off
constexpr CameraRow kPlayed[] = {
    {0.0625f, 74.9057465f, 29.9564991f, -29.8404999f, 0.215714946f, -0.427579641f, 0.106153265f, 0.871420801f, 54.9723434f, 1.0f, 600.0f},
    {0.625f,  68.5f,       27.0f,       -19.0f,       0.229151934f, -0.481141061f, 0.137453675f, 0.834924638f, 52.65625f,   1.0f, 600.0f},
    {1.25f,   62.0f,       24.0f,       -8.0f,        0.248076394f, -0.532453537f, 0.167269349f, 0.791815817f, 47.5f,       1.0f, 600.0f},
    {1.875f,  56.0f,       21.0f,       2.99999905f,  0.20415917f,  -0.679243982f, 0.218765542f, 0.670140445f, 42.34375f,   1.0f, 600.0f},
    {2.3125f, 50.7290001f, 18.3645f,    12.663496f,   0.184132352f, -0.779455721f, 0.274672151f, 0.532070935f, 40.2404709f, 1.0f, 600.0f},
    {2.375f,  44.0f,       8.0f,        24.0f,        -0.0794186816f, 0.914141119f, -0.220299438f, -0.330918163f, 45.0f,   0.5f, 400.0f},
    {3.0f,    44.0f,       8.0f,        24.0f,        -0.0794186816f, 0.914141119f, -0.220299438f, -0.330918163f, 45.0f,   0.5f, 400.0f},
    {3.8125f, 44.0f,       8.0f,        24.0f,        -0.0794186816f, 0.914141119f, -0.220299438f, -0.330918163f, 45.0f,   0.5f, 400.0f},
};
constexpr CameraRow kSeeks[] = {
    {0.0f,    75.0f,       30.0f,       -30.0f,       0.215556666f, -0.42677325f,  0.105682224f, 0.87191236f,  55.0f,       1.0f, 600.0f},
    {0.3f,    73.1130219f, 29.1290874f, -26.8066559f, 0.218944386f, -0.442824483f, 0.115062334f, 0.861818194f, 54.4038391f, 1.0f, 600.0f},
    {1.9f,    55.6401939f, 20.820097f,  3.65964603f,  0.202211142f, -0.687036157f, 0.222327441f, 0.661560595f, 42.1772804f, 1.0f, 600.0f},
    {2.5f,    44.0f,       8.0f,        24.0f,        -0.0794186816f, 0.914141119f, -0.220299438f, -0.330918163f, 45.0f,   0.5f, 400.0f},
    {2.7f,    44.0f,       8.0f,        24.0f,        -0.0794186816f, 0.914141119f, -0.220299438f, -0.330918163f, 45.0f,   0.5f, 400.0f},
    {4.0f,    44.0f,       8.0f,        24.0f,        -0.0794186816f, 0.914141119f, -0.220299438f, -0.330918163f, 45.0f,   0.5f, 400.0f},
};
// clang-format on

constexpr float kPositionTolerance = 1.0e-3f;
constexpr float kTurnTolerance = 1.0e-5f;
constexpr float kLensTolerance = 1.0e-4f;

std::vector<uint8_t> ReadSample()
{
    const char* source = std::getenv("AFL2_SOURCE_DIR");
    const std::string path = std::string(source != nullptr ? source : ".") +
                             "/data/GameAssets/Data/Maps/ash_fields_intro.nis";
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

CameraRow RowOf(float time, const Math::Camera& camera)
{
    const Math::Vector3f at = camera.GetPosition();
    const Math::Quaternionf turn = Math::QuaternionFromMatrix4(camera.GetTransform());
    return {time,
            at.x,
            at.y,
            at.z,
            turn.x,
            turn.y,
            turn.z,
            turn.w,
            camera.GetFOV() / NIS::CinematicCamera::kDegreesToRadians,
            camera.GetNearDistance(),
            camera.GetFarDistance()};
}

void Print(const char* table, const std::vector<CameraRow>& rows)
{
    std::printf("%s\n", table);
    for (const CameraRow& r : rows)
    {
        std::printf(
            "    {%.9gf, %.9gf, %.9gf, %.9gf, %.9gf, %.9gf, %.9gf, %.9gf, %.9gf, %.9gf, "
            "%.9gf},\n",
            static_cast<double>(r.time), static_cast<double>(r.x), static_cast<double>(r.y),
            static_cast<double>(r.z), static_cast<double>(r.qx), static_cast<double>(r.qy),
            static_cast<double>(r.qz), static_cast<double>(r.qw), static_cast<double>(r.fovDegrees),
            static_cast<double>(r.nearDistance), static_cast<double>(r.farDistance));
    }
}

void ExpectRow(const CameraRow& want, const CameraRow& got)
{
    SCOPED_TRACE(testing::Message() << "t = " << want.time);
    EXPECT_NEAR(got.x, want.x, kPositionTolerance);
    EXPECT_NEAR(got.y, want.y, kPositionTolerance);
    EXPECT_NEAR(got.z, want.z, kPositionTolerance);
    // q and -q are the same turn.
    const float sign =
        got.qx * want.qx + got.qy * want.qy + got.qz * want.qz + got.qw * want.qw < 0.0f ? -1.0f
                                                                                         : 1.0f;
    EXPECT_NEAR(sign * got.qx, want.qx, kTurnTolerance);
    EXPECT_NEAR(sign * got.qy, want.qy, kTurnTolerance);
    EXPECT_NEAR(sign * got.qz, want.qz, kTurnTolerance);
    EXPECT_NEAR(sign * got.qw, want.qw, kTurnTolerance);
    EXPECT_NEAR(got.fovDegrees, want.fovDegrees, kLensTolerance);
    EXPECT_NEAR(got.nearDistance, want.nearDistance, kLensTolerance);
    EXPECT_NEAR(got.farDistance, want.farDistance, kLensTolerance);
}

class IntroCameraTest : public testing::Test
{
protected:
    void SetUp() override
    {
        NIS::RegisterStreamFactories(registry_, &overlay_);
        const std::vector<uint8_t> bytes = ReadSample();
        ASSERT_FALSE(bytes.empty()) << "the sample intro is missing";
        fs::RamStream stream;
        ASSERT_TRUE(stream.Attach(bytes.data(), bytes.size()));
        cinematic_ = NIS::LoadCinematic(stream, registry_, NIS::EventIdCounter::Get());
        ASSERT_NE(cinematic_, nullptr);
        player_ = std::make_unique<NIS::Player>(&registry_);
        NIS::RegisterCameraExecutors(*player_, &overlay_);
        player_->GetCamera().SetUpdateListener(this, &IntroCameraTest::Seen);
        player_->SetCinematic(cinematic_.get());
    }

    static void Seen(void* object, const Math::Camera& camera)
    {
        auto& self = *static_cast<IntroCameraTest*>(object);
        self.seen_[self.player_->GetElapsedTime()] = RowOf(self.player_->GetElapsedTime(), camera);
    }

    NIS::StreamFactoryRegistry registry_;
    nistest::RecordingOverlay overlay_;
    std::unique_ptr<NIS::Cinematic> cinematic_;
    std::unique_ptr<NIS::Player> player_;
    std::map<float, CameraRow> seen_;  // by the player's time, the last camera shown then
};

TEST_F(IntroCameraTest, PlaybackShowsTheTabledCameraAtEachSampleTime)
{
    player_->Play();
    // Half-frame updates: each frame of the grid is shown once the player reaches it.
    for (int i = 0; i < 80 && player_->Update(1.0f / 16.0f) != NIS::PlaybackState::Ended; ++i)
    {
    }
    if (std::getenv("AFL2_PRINT_CAMERA_TABLE") != nullptr)
    {
        std::vector<CameraRow> rows;
        for (const CameraRow& want : kPlayed)
        {
            const auto found = seen_.find(want.time);
            if (found != seen_.end())
            {
                rows.push_back(found->second);
            }
        }
        Print("played", rows);
    }
    for (const CameraRow& want : kPlayed)
    {
        const auto found = seen_.find(want.time);
        ASSERT_NE(found, seen_.end()) << "no camera shown at " << want.time;
        ExpectRow(want, found->second);
    }
}

TEST_F(IntroCameraTest, SeeksOffTheFrameGridShowTheTabledCamera)
{
    std::vector<CameraRow> rows;
    for (const CameraRow& want : kSeeks)
    {
        seen_.clear();
        player_->SetTime(want.time);
        ASSERT_EQ(seen_.size(), 1u);
        rows.push_back(seen_.begin()->second);
        ExpectRow(want, rows.back());
    }
    if (std::getenv("AFL2_PRINT_CAMERA_TABLE") != nullptr)
    {
        Print("seeks", rows);
    }
}
// What the game blends into and out of: the start query shows the sweep camera at 0 s, the end
// query the hold camera at 4 s with its near distance of 0.5 raised to 1; both placed by the
// base transform (here a shift of 10 along x).
TEST_F(IntroCameraTest, TheStartAndEndQueriesShowTheTabledCameras)
{
    // clang-format off
    const CameraRow want[] = {
        {0.0f, 85.0f, 30.0f, -30.0f, 0.215556666f, -0.42677325f,  0.105682224f, 0.87191236f,  55.0f, 1.0f, 600.0f},
        {4.0f, 54.0f, 8.0f,  24.0f, -0.0794186816f, 0.914141119f, -0.220299438f, -0.330918163f, 45.0f, 1.0f, 400.0f},
    };
    // clang-format on
    Math::Matrix43f base;
    base.SetRow(3, {10.0f, 0.0f, 0.0f});
    Math::Camera start;
    Math::Camera end;
    ASSERT_TRUE(NIS::CameraAtStart(*cinematic_, base, start));
    ASSERT_TRUE(NIS::CameraAtEnd(*cinematic_, base, end));
    const std::vector<CameraRow> rows = {RowOf(0.0f, start), RowOf(4.0f, end)};
    if (std::getenv("AFL2_PRINT_CAMERA_TABLE") != nullptr)
    {
        Print("queries", rows);
    }
    ExpectRow(want[0], rows[0]);
    ExpectRow(want[1], rows[1]);
}
}  // namespace
