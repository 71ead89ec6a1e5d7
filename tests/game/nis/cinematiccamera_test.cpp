/*
 * Checks how a cut camera's stored lens and position become the camera that is shown. The first
 * two tests feed fixed numbers to the free functions for lens limits and base placement. The
 * player tests share a fixture whose listener stores the cameras it is told about in `seen` and
 * whose shadow entries can be read back; they call SetTime before taking the camera, then set the
 * cut target, then update. The last tests ask for the first or last cut's camera straight from a
 * cinematic, without going through a player.
 */
#include "game/nis/cinematiccamera.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "cameratestcinematic.h"

namespace
{
constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kRad = NIS::CinematicCamera::kDegreesToRadians;

struct LensCase
{
    const char* what;
    float fov, nearDistance, farDistance, minNear;
    float wantFov, wantNear, wantFar;
};

TEST(CinematicCameraTest, LensValuesAreClampedBeforeTheyReachTheCamera)
{
    // Limits shown by the rows: fov stays in 1 to 179 degrees and near in minNear to 1e6, with NaN
    // going to the lower end. Far is then compared with the clamped near: if it is not finite or
    // not beyond it, it becomes near + 1, and otherwise it stops at 1e6 + 1. In the last row near
    // 0.5 rises to 1, so far 0.7 is no longer beyond it and becomes 2.
    const LensCase cases[] = {
        {"in range", 45.0f, 0.5f, 800.0f, 0.001f, 45.0f, 0.5f, 800.0f},
        {"fov 0", 0.0f, 1.0f, 10.0f, 0.001f, 1.0f, 1.0f, 10.0f},
        {"fov negative", -20.0f, 1.0f, 10.0f, 0.001f, 1.0f, 1.0f, 10.0f},
        {"fov 180", 180.0f, 1.0f, 10.0f, 0.001f, 179.0f, 1.0f, 10.0f},
        {"fov 720", 720.0f, 1.0f, 10.0f, 0.001f, 179.0f, 1.0f, 10.0f},
        {"fov NaN", kNaN, 1.0f, 10.0f, 0.001f, 1.0f, 1.0f, 10.0f},
        {"near 0", 60.0f, 0.0f, 10.0f, 0.001f, 60.0f, 0.001f, 10.0f},
        {"near negative", 60.0f, -4.0f, 10.0f, 0.001f, 60.0f, 0.001f, 10.0f},
        {"near NaN", 60.0f, kNaN, 10.0f, 0.001f, 60.0f, 0.001f, 10.0f},
        {"near huge", 60.0f, 1.0e30f, kInf, 0.001f, 60.0f, 1.0e6f, 1.0e6f + 1.0f},
        {"far at near", 60.0f, 5.0f, 5.0f, 0.001f, 60.0f, 5.0f, 6.0f},
        {"far before near", 60.0f, 5.0f, 2.0f, 0.001f, 60.0f, 5.0f, 6.0f},
        {"far infinite", 60.0f, 5.0f, kInf, 0.001f, 60.0f, 5.0f, 6.0f},
        {"far NaN", 60.0f, 5.0f, kNaN, 0.001f, 60.0f, 5.0f, 6.0f},
        {"far huge", 60.0f, 5.0f, 3.0e20f, 0.001f, 60.0f, 5.0f, 1.0e6f + 1.0f},
        {"query near below 1", 60.0f, 0.5f, 0.7f, 1.0f, 60.0f, 1.0f, 2.0f},
    };
    for (const LensCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        const NIS::CameraLens lens =
            NIS::ClampLens(c.fov, c.nearDistance, c.farDistance, c.minNear);
        EXPECT_EQ(lens.fovDegrees, c.wantFov);
        EXPECT_EQ(lens.nearDistance, c.wantNear);
        EXPECT_EQ(lens.farDistance, c.wantFar);
        // Every clamped lens is one the camera takes.
        Math::Camera camera;
        EXPECT_TRUE(camera.SetFOV(lens.fovDegrees * kRad));
        EXPECT_TRUE(camera.SetNearFarDistances(lens.nearDistance, lens.farDistance));
    }
}

TEST(CinematicCameraTest, PlaceTransformTurnsAndMovesByTheBase)
{
    Math::Matrix43f local;
    local.SetRow(0, {0.0f, 1.0f, 0.0f});
    local.SetRow(1, {-1.0f, 0.0f, 0.0f});
    local.SetRow(3, {10.0f, 2.0f, 0.0f});
    Math::Matrix43f base;  // a quarter turn about Y, then 5 along Z
    // Points are row vectors, so each local row is multiplied by the base on its right. The local
    // position (10, 2, 0) turns to (0, 2, -10), and the 5 along Z then gives (0, 2, -5), the last
    // wanted row.
    base.SetRow(0, {0.0f, 0.0f, -1.0f});
    base.SetRow(2, {1.0f, 0.0f, 0.0f});
    base.SetRow(3, {0.0f, 0.0f, 5.0f});
    const Math::Matrix4f m = NIS::PlaceTransform(local, base);
    const float want[4][4] = {
        {0.0f, 1.0f, 0.0f, 0.0f},
        {0.0f, 0.0f, 1.0f, 0.0f},
        {1.0f, 0.0f, 0.0f, 0.0f},
        {0.0f, 2.0f, -5.0f, 1.0f},
    };
    for (int i = 0; i < 4; ++i)
    {
        for (int j = 0; j < 4; ++j)
        {
            EXPECT_FLOAT_EQ(m.m[i][j], want[i][j]) << i << "," << j;
        }
    }
}

class CinematicCameraPlayerTest : public testing::Test
{
protected:
    // Must stay above player_, whose initialiser calls MakePlayer on it; members are destroyed in
    // reverse, so the player goes first.
    nistest::CameraTestCinematic fixture_;
    std::unique_ptr<NIS::Player> player_ = fixture_.MakePlayer();
};

struct FollowCase
{
    const char* cutTarget;
    float x;  // the followed camera's position
    float fovDegrees;
    float nearDistance, farDistance;
};

TEST_F(CinematicCameraPlayerTest, FollowsTheCutTargetAndTellsTheListener)
{
    player_->SetTime(0.0f);  // builds the instances
    NIS::CinematicCamera& camera = player_->GetCamera();
    Math::Matrix43f base;
    base.SetRow(3, {0.0f, 0.0f, 5.0f});
    camera.SetBaseTransform(base);
    const FollowCase cases[] = {
        {"A", 0.0f, 30.0f, 0.001f, 500.0f},
        {"b", 10.0f, 60.0f, 2.0f, 3.0f},          // case-blind; far not beyond near
        {"nobody", 0.0f, 30.0f, 0.001f, 500.0f},  // unknown: the first camera
        {"", 0.0f, 30.0f, 0.001f, 500.0f},
    };
    for (const FollowCase& c : cases)
    {
        SCOPED_TRACE(c.cutTarget);
        // True even for an unknown or empty name, so the result does not tell whether such a
        // camera exists.
        ASSERT_TRUE(camera.SetCutTarget(c.cutTarget));
        // Emptied after the target is set, so the single entry expected below can only come from
        // UpdateAt.
        fixture_.seen.clear();
        camera.UpdateAt(1.0f, false);
        ASSERT_EQ(fixture_.seen.size(), 1u);
        const Math::Camera& got = fixture_.seen.back();
        EXPECT_FLOAT_EQ(got.GetPosition().x, c.x);
        EXPECT_FLOAT_EQ(got.GetPosition().z, 5.0f);
        EXPECT_FLOAT_EQ(got.GetFOV(), c.fovDegrees * kRad);
        EXPECT_FLOAT_EQ(got.GetNearDistance(), c.nearDistance);
        EXPECT_FLOAT_EQ(got.GetFarDistance(), c.farDistance);
    }
}

TEST_F(CinematicCameraPlayerTest, WithoutListenerOrOwnerNothingMoves)
{
    player_->SetTime(0.0f);
    NIS::CinematicCamera& camera = player_->GetCamera();
    camera.SetUpdateListener(nullptr, nullptr);
    fixture_.shadows.entries[0].on = false;
    ASSERT_TRUE(camera.SetCutTarget("b"));
    camera.UpdateAt(1.0f, true);
    // Camera b sits at x = 10, so an x of 0 after the update shows that nothing was moved without
    // a listener.
    EXPECT_EQ(camera.GetPosition().x, 0.0f);
    EXPECT_FALSE(fixture_.shadows.entries[0].on);

    // A camera made without a player refuses a target and leaves its name empty.
    NIS::CinematicCamera orphan;
    EXPECT_FALSE(orphan.SetCutTarget("A"));
    EXPECT_EQ(orphan.GetCutTarget(), "");
}

TEST_F(CinematicCameraPlayerTest, ShadowDistancesOverrideOnlyWhereBothArePresent)
{
    player_->SetTime(0.0f);
    NIS::CinematicCamera& camera = player_->GetCamera();
    fixture_.shadows.entries[1] = {true, 3.0f, 4.0f};  // left from before: cleared
    camera.SetCutTarget("A");
    camera.UpdateAt(1.0f, true);
    EXPECT_TRUE(fixture_.shadows.entries[0].on);
    EXPECT_FLOAT_EQ(fixture_.shadows.entries[0].start, 10.0f);
    EXPECT_FLOAT_EQ(fixture_.shadows.entries[0].end, 1.0f);  // 0.5 raised to 1
    EXPECT_FALSE(fixture_.shadows.entries[1].on);

    camera.SetCutTarget("B");  // no shadow distances: both cleared
    camera.UpdateAt(1.0f, true);
    // Entry 0 was switched on by the update for A, so this shows it being cleared, not merely left
    // alone.
    EXPECT_FALSE(fixture_.shadows.entries[0].on);
}

struct QueryCase
{
    const char* what;
    bool atEnd;
    float x;
    float nearDistance;
};

TEST_F(CinematicCameraPlayerTest, StartAndEndQueriesShowTheFirstAndLastCut)
{
    Math::Matrix43f base;
    base.SetRow(3, {0.0f, 1.0f, 0.0f});
    const QueryCase cases[] = {
        {"start: A, near 0 becomes 1", false, 0.0f, 1.0f},
        {"end: b", true, 10.0f, 2.0f},
    };
    for (const QueryCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        Math::Camera camera;
        // Camera A came out with near 0.001 when followed; the queries use a minimum of 1, so the
        // same stored 0 gives 1 here.
        ASSERT_TRUE(c.atEnd ? NIS::CameraAtEnd(*fixture_.cinematic, base, camera)
                            : NIS::CameraAtStart(*fixture_.cinematic, base, camera));
        EXPECT_FLOAT_EQ(camera.GetPosition().x, c.x);
        EXPECT_FLOAT_EQ(camera.GetPosition().y, 1.0f);
        EXPECT_FLOAT_EQ(camera.GetNearDistance(), c.nearDistance);
        EXPECT_GT(camera.GetFarDistance(), camera.GetNearDistance());
    }
}

TEST(CinematicCameraQueryTest, WithoutACutTrackOrCameraTheQueriesFail)
{
    NIS::StreamFactoryRegistry registry;
    NIS::RegisterStreamFactories(registry, nullptr);
    // Given the registry by address, so the registry is declared first and outlives it.
    NIS::Cinematic onlyCamera(&registry);
    onlyCamera.AddStream(nistest::MakeCamera(1, "A", {1.0f, 0.0f, 0.0f}, 60.0f, 1.0f, 9.0f));
    Math::Camera camera;
    EXPECT_FALSE(NIS::CameraAtStart(onlyCamera, {}, camera));

    // A cut track without cuts names the first camera.
    onlyCamera.AddStream(
        std::make_unique<NIS::CameraCutStream>(2, NIS::CameraCutStreamInfo::CreateDefault()));
    EXPECT_TRUE(NIS::CameraAtEnd(onlyCamera, {}, camera));
    EXPECT_FLOAT_EQ(camera.GetPosition().x, 1.0f);

    NIS::Cinematic onlyCuts(&registry);
    onlyCuts.AddStream(
        std::make_unique<NIS::CameraCutStream>(2, NIS::CameraCutStreamInfo::CreateDefault()));
    // A new camera, because the earlier one already moved to x = 1; its x of 0 shows that a failed
    // query leaves the output position as it was.
    Math::Camera untouched;
    EXPECT_FALSE(NIS::CameraAtStart(onlyCuts, {}, untouched));
    EXPECT_EQ(untouched.GetPosition().x, 0.0f);
}
}  // namespace
