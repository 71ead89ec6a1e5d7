// The vehicle look over the presentation's copy of ash_fields' ground: the hull rests level on
// flat ground, turns to the ridge's slope, pitches back under acceleration, is turned back past
// its tilt limit, and publishes wheel travel, tread speeds and engine values.

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/filesystem/chunky.h"
#include "engine/filesystem/ramstream.h"
#include "engine/math/rotation.h"
#include "engine/util/debugrender.h"
#include "game/dirt/deformation.h"
#include "game/dirt/heightmirror.h"
#include "game/dirt/terrain.h"
#include "game/dirt/terrainsavechunk.h"
#include "game/simvis/vehiclephysics.h"
#include "terrainshot/groundscene.h"

namespace
{
using Math::Matrix43f;
using Math::Vector3f;
using SimVis::VehiclePhysics;
using SimVis::VehiclePhysicsSettings;

// One frame of this length is enough for Update to integrate. Half of it only accumulates, as the
// test of short frames below shows.
constexpr float kFrame = 0.04f;
// Radians in one degree.
constexpr float kDegree = 0.017453292f;

// The error text is dropped, so a failed load shows only as a null pointer, which the caller must
// check.
std::unique_ptr<Dirt::Terrain> LoadAshFields()
{
    std::string error;
    return terrainshot::LoadScenarioTerrain(
        std::string(AFL2_SAMPLE_DATA) + "/Maps/FreeForAll/ash_fields.scenario", error);
}

// An attribute table of our own, as a blueprint would hold it.
SimVis::VehicleAttributeLookup Table(std::map<std::string, float> values)
{
    // The lambda takes the map over, so the lookup stays usable after the caller's table is gone.
    // A missing key answers nullopt and not 0, which lets the reader tell an unset attribute from
    // one set to 0 and use its default.
    return [values = std::move(values)](std::string_view key) -> std::optional<float>
    {
        const auto found = values.find(std::string(key));
        if (found == values.end())
        {
            return std::nullopt;
        }
        return found->second;
    };
}

VehiclePhysicsSettings Settings(std::map<std::string, float> values)
{
    // Without this key the reader returns no settings at all, and the dereference below would have
    // nothing to read.
    values["vehicle_physics"] = 1.0f;
    return *SimVis::ReadVehiclePhysicsSettings(Table(std::move(values)));
}

Matrix43f At(const Vector3f& position)
{
    // Relies on a default matrix being the identity, so the entity is unturned and level wherever
    // it is placed.
    Matrix43f t;
    t.SetRow(3, position);
    return t;
}

float AngleBetween(const Vector3f& a, const Vector3f& b)
{
    // Rounding can push the dot product of two unit vectors just past 1, where acos gives NaN,
    // hence the clamp. A NaN input ends up as -1, because fmax keeps the other operand, so it
    // gives an angle of pi and fails the upper bounds instead of slipping through.
    const float c = Math::Dot(Math::Normalized(a), Math::Normalized(b));
    return std::acos(std::fmin(1.0f, std::fmax(-1.0f, c)));
}

void RunFor(VehiclePhysics& vehicle, const Matrix43f& entity, float seconds)
{
    // The entity stands still for the whole run, so what changes is the hull settling. Five
    // seconds are about 125 updates.
    for (float t = 0.0f; t < seconds; t += kFrame)
    {
        vehicle.Update(kFrame, entity);
    }
}

// Heading a radians from +z towards +x (the right: the left wheels sit at -x).
Matrix43f Heading(float a, const Vector3f& position)
{
    // Row 1 keeps the default up axis, so this is a pure turn on level ground. At a quarter turn
    // the forward row is (1, 0, 0) and the right row (0, 0, -1).
    Matrix43f t;
    t.SetRow(0, {std::cos(a), 0.0f, -std::sin(a)});
    t.SetRow(2, {std::sin(a), 0.0f, std::cos(a)});
    t.SetRow(3, position);
    return t;
}

// One mirror serves the whole suite, so the map is loaded once. The tests only read it after the
// ramp is applied, which keeps them independent of their order.
class VehicleOnMirrorTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        std::unique_ptr<Dirt::Terrain> terrain = LoadAshFields();
        ASSERT_NE(terrain, nullptr);
        // The terrain is freed when this function returns, so the mirror has to hold its own copy
        // of the heights.
        s_mirror = new Dirt::HeightMirror(*terrain);
        RampUpToTheRidge();
    }
    static void TearDownTestSuite()
    {
        // If loading failed there is no mirror, and deleting a null pointer does nothing.
        delete s_mirror;
        s_mirror = nullptr;
    }

    // ash_fields' ridge rises in 8 m walls; a patch on the mirror (as a deformation would
    // bring) ramps the plain up to it along z over [kRampStart, kRampEnd] for |x| <= 12.
    static constexpr float kRampStart = 20.0f;
    static constexpr float kRampEnd = 48.0f;
    // 8 m of rise over 28 m of run is a slope of atan(8 / 28), about 15.9 degrees. That is well
    // inside the hull's 45 degree tilt limit, so the hull can follow it.
    static constexpr float kRampTop = 8.0f;
    static void RampUpToTheRidge()
    {
        const Dirt::TerrainGrid& grid = s_mirror->GetGrid();
        const Dirt::SampleCoord low = Dirt::WorldToSample(grid, -12.0f, kRampStart);
        const Dirt::SampleCoord high = Dirt::WorldToSample(grid, 12.0f, kRampEnd);
        ASSERT_TRUE(low.valid && high.valid);
        Dirt::TerrainHeightPatch patch;
        patch.x0 = low.column;
        patch.z0 = low.row;
        // Both corner samples belong to the patch, hence the + 1: columns 10 to 34 would be 25
        // samples.
        patch.width = static_cast<uint32_t>(high.column - low.column + 1);
        patch.height = static_cast<uint32_t>(high.row - low.row + 1);
        // Heights are listed row by row with the column running fastest, so their number is width
        // times height and their order matches the patch's layout.
        for (int32_t row = low.row; row <= high.row; ++row)
        {
            for (int32_t column = low.column; column <= high.column; ++column)
            {
                const float z = Dirt::SampleToWorld(grid, column, row).z;
                // The height follows the sample's own z, because the corners were turned into
                // whole samples and need not lie exactly at the ramp's ends. Half way, at z = 34,
                // it is 8 x 14 / 28 = 4 m.
                patch.heights.push_back(kRampTop * (z - kRampStart) / (kRampEnd - kRampStart));
            }
        }
        ASSERT_TRUE(s_mirror->Apply(patch));
    }

    static Dirt::HeightMirror* s_mirror;
};
Dirt::HeightMirror* VehicleOnMirrorTest::s_mirror = nullptr;

TEST_F(VehicleOnMirrorTest, RestsLevelOnFlatGround)
{
    // The plain south of the ridge.
    const std::optional<Vector3f> flat =
        Vector3f{30.0f, s_mirror->GetHeight(30.0f, -20.0f), -20.0f};
    VehiclePhysics vehicle(Settings({{"vehicle_width", 2.0f}, {"vehicle_length", 3.0f}}), s_mirror);
    vehicle.PlaceAtRest();
    RunFor(vehicle, At(*flat), 5.0f);
    const Matrix43f& out = vehicle.GetOutputTransform();
    // This bound is about 0.00017 radians, while the float just below 1 already has an arc cosine
    // of about 0.00035. The cosine must therefore round to exactly 1.
    EXPECT_LT(AngleBetween(out.Row(1), {0.0f, 1.0f, 0.0f}), 0.01f * kDegree);
    EXPECT_LT(AngleBetween(out.Row(2), {0.0f, 0.0f, 1.0f}), 0.01f * kDegree);
    // Sprung at its sag: the wheels sit travel - sag above the ground.
    for (int i = 0; i < vehicle.GetWheelsPerSide(); ++i)
    {
        EXPECT_NEAR(vehicle.GetPublishedWheelTravel(true, i),
                    vehicle.GetWheelTravel() - vehicle.GetSag(), 1e-3f);
        EXPECT_NEAR(vehicle.GetPublishedWheelTravel(false, i),
                    vehicle.GetWheelTravel() - vehicle.GetSag(), 1e-3f);
    }
    // The hull rides on its springs above the ground, but the published transform has to put the
    // model back at the entity's own height.
    EXPECT_NEAR(out.Row(3).y, flat->y, 1e-3f);
}

TEST_F(VehicleOnMirrorTest, TurnsToTheRidgeSlope)
{
    // Half way up the ramp.
    Vector3f normal;
    const float z = 0.5f * (kRampStart + kRampEnd);
    const std::optional<Vector3f> slope =
        Vector3f{0.0f, s_mirror->GetHeightAndNormal(0.0f, z, normal), z};
    const float tilt = AngleBetween(normal, {0.0f, 1.0f, 0.0f});
    // Checks the ground before the vehicle: if the patch had not produced the expected slope, the
    // comparisons below would say nothing about the hull.
    ASSERT_NEAR(tilt, std::atan(kRampTop / (kRampEnd - kRampStart)), 0.5f * kDegree);
    VehiclePhysics vehicle(Settings({{"vehicle_width", 2.0f}, {"vehicle_length", 3.0f}}), s_mirror);
    vehicle.PlaceAtRest();
    // The entity itself stays level here, so the tilt can only come from the ground under the
    // wheels. Eight seconds give the hull time to swing over and settle.
    RunFor(vehicle, At(*slope), 8.0f);
    const Vector3f up = vehicle.GetOutputTransform().Row(1);
    EXPECT_LT(AngleBetween(up, normal), 2.0f * kDegree) << "slope of " << tilt / kDegree;
    // With a slope of 15.9 degrees the hull has to lean at least about 13.9 from the vertical.
    EXPECT_GT(AngleBetween(up, {0.0f, 1.0f, 0.0f}), tilt - 2.0f * kDegree);
}

TEST_F(VehicleOnMirrorTest, RayCastReadsTheMirrorInTheHeadingFrame)
{
    SimVis::TerrainRayCast cast(s_mirror);
    struct Case
    {
        Vector3f frameAt;
        Vector3f point;  // in the heading frame
        float height;    // above the mirror's ground
    };
    // The middle of the ramp, z = 34, where the ground is about 4 m high. The last case puts the
    // frame 3 m short of it and the point 3 m ahead, so it must give the same height as the case
    // before. Reading the ground under the frame's origin instead would be off by almost a metre.
    const float rampZ = 0.5f * (kRampStart + kRampEnd);
    const Case cases[] = {
        {{30.0f, 0.0f, -20.0f}, {0.0f, 1.5f, 0.0f}, 1.5f},
        {{30.0f, 5.0f, -20.0f}, {0.0f, -0.5f, 0.0f}, 4.5f},
        {{0.0f, 10.0f, rampZ}, {0.0f, 0.0f, 0.0f}, 10.0f - s_mirror->GetHeight(0.0f, rampZ)},
        {{0.0f, 10.0f, rampZ - 3.0f}, {0.0f, 0.0f, 3.0f}, 10.0f - s_mirror->GetHeight(0.0f, rampZ)},
    };
    for (const Case& c : cases)
    {
        // Points are given relative to this frame, so it must be set before the cast. In the
        // second case a frame at 5 m and a point at -0.5 m give 4.5 m above ground at 0.
        cast.SetFrame(At(c.frameAt));
        EXPECT_NEAR(cast.Cast(c.point), c.height, 1e-4f);
    }
    // The ramp is the mirror's own: the ground there is not the flat plain.
    EXPECT_GT(s_mirror->GetHeight(0.0f, rampZ), 3.0f);
}

TEST(VehiclePhysicsTest, HeadingFrameIsFlatAndSurvivesAVerticalForward)
{
    Matrix43f pitched = Heading(0.3f, {1.0f, 2.0f, 3.0f});
    // The forward axis is raised to about 27 degrees while the right axis stays as it was, so the
    // heading has to come from the flattened forward axis.
    pitched.SetRow(2, Math::Normalized({pitched.m[2][0], 0.5f, pitched.m[2][2]}));
    const Matrix43f h = VehiclePhysics::HeadingFrame(pitched);
    // A tolerance of 0 asks for an exactly flat axis.
    EXPECT_NEAR(h.Row(2).y, 0.0f, 0.0f);
    // The tolerance is wide because acos is coarse near a cosine of 1, where one float step is
    // already about 0.00035 radians.
    EXPECT_NEAR(AngleBetween(h.Row(2), {std::sin(0.3f), 0.0f, std::cos(0.3f)}), 0.0f, 1e-3f);
    EXPECT_NEAR(Math::Dot(h.Row(0), h.Row(2)), 0.0f, 1e-6f);
    EXPECT_EQ(h.Row(3), (Vector3f{1.0f, 2.0f, 3.0f}));
    // Looking straight up has no heading: straight ahead rather than NaNs in the hull.
    Matrix43f up;
    // Forward points straight up, so its flat part has no length and normalising it would divide
    // by zero.
    up.SetRow(1, {0.0f, 0.0f, -1.0f});
    up.SetRow(2, {0.0f, 1.0f, 0.0f});
    const Matrix43f fallback = VehiclePhysics::HeadingFrame(up);
    EXPECT_EQ(fallback.Row(2), (Vector3f{0.0f, 0.0f, 1.0f}));
    EXPECT_EQ(fallback.Row(0), (Vector3f{1.0f, 0.0f, 0.0f}));
    VehiclePhysics vehicle(Settings({}), nullptr);
    vehicle.PlaceAtRest();
    // Several updates are run because one NaN in the hull's state would carry over into each later
    // step.
    for (int frame = 0; frame < 5; ++frame)
    {
        vehicle.Update(kFrame, up);
    }
    EXPECT_TRUE(std::isfinite(vehicle.GetOutputTransform().m[3][1]));
    EXPECT_TRUE(std::isfinite(vehicle.GetHull().orientation.m[0][0]));
}

TEST(VehiclePhysicsTest, SettingsComeFromTheAttributes)
{
    // Other vehicle attributes do not stand in for the missing vehicle_physics switch.
    EXPECT_FALSE(SimVis::ReadVehiclePhysicsSettings(Table({{"vehicle_width", 3.0f}})));
    const VehiclePhysicsSettings defaults = Settings({});
    EXPECT_EQ(defaults.width, 1.0f);
    EXPECT_EQ(defaults.wheelsPerSide, 2);
    EXPECT_EQ(defaults.wheelTravel, 0.5f);
    EXPECT_FALSE(defaults.debugRender);
    const VehiclePhysicsSettings set = Settings({{"vehicle_width", 3.0f},
                                                 {"vehicle_nr_wheels", 4.0f},
                                                 {"vehicle_render_offsetY", 0.25f},
                                                 {"vehicle_debug_render", 1.0f},
                                                 {"vehicle_gravity", 0.0f}});
    EXPECT_EQ(set.width, 3.0f);
    EXPECT_EQ(set.wheelsPerSide, 4);
    EXPECT_EQ(set.renderOffset.y, 0.25f);
    EXPECT_TRUE(set.debugRender);
    // The reader passes a gravity of 0 on as it is. Limits are applied later, when the vehicle is
    // constructed.
    EXPECT_EQ(set.gravity, 0.0f);
    // The flag is not a test for non-zero: 1 turns drawing on and 2 does not.
    EXPECT_FALSE(Settings({{"vehicle_debug_render", 2.0f}}).debugRender);
    // Converting 1e30 to an int would be undefined, so the value must be limited before the
    // conversion. The vehicle then applies a tighter limit, 5 wheels per side.
    EXPECT_EQ(Settings({{"vehicle_nr_wheels", 1e30f}}).wheelsPerSide, 100);
}

TEST(VehiclePhysicsTest, ConstructionClampsItsParameters)
{
    struct Case
    {
        std::map<std::string, float> attributes;
        int wheelsPerSide;
        float travel;
        float sag;
        float gravity;
        float smoothing;
    };
    // An unset smoothness gives this factor, a finite number in place of a division by zero.
    // Otherwise the factor is the reciprocal, so a smoothness of 4 gives 0.25.
    const float largest = std::numeric_limits<float>::max();
    const Case cases[] = {
        {{}, 2, 0.5f, 100.0f * 9.81f / 23000.0f, 9.81f, largest},
        {{{"vehicle_nr_wheels", 1.0f}}, 2, 0.5f, 100.0f * 9.81f / 23000.0f, 9.81f, largest},
        {{{"vehicle_nr_wheels", 9.0f}, {"vehicle_wheel_travel", 0.05f}},
         5,
         0.1f,
         100.0f * 9.81f / 23000.0f,
         9.81f,
         largest},
        {{{"vehicle_spring_constant", 7.0f},
          {"vehicle_gravity", -1.0f},
          {"vehicle_smoothness", 1.0f}},
         2,
         0.5f,
         100.0f / 45000.0f,
         1.0f,
         1.0f},
        {{{"vehicle_smoothness", 4.0f}}, 2, 0.5f, 100.0f * 9.81f / 23000.0f, 9.81f, 0.25f},
    };
    for (const Case& c : cases)
    {
        // The cases show the limits at work: 1 wheel becomes 2 and 9 become 5, a travel of 0.05
        // becomes 0.1, and a gravity of -1 becomes 1. The default sag is 981 / 23000, about 0.043
        // m. The given spring constant and gravity make it 100 / 45000, about 0.002 m.
        VehiclePhysics vehicle(Settings(c.attributes), nullptr);
        EXPECT_EQ(vehicle.GetWheelsPerSide(), c.wheelsPerSide);
        EXPECT_FLOAT_EQ(vehicle.GetWheelTravel(), c.travel);
        EXPECT_NEAR(vehicle.GetSag(), c.sag, 1e-6f);
        // Gravity is given as a positive strength and stored as a vector pointing down.
        EXPECT_NEAR(vehicle.GetGravity().y, -c.gravity, 1e-5f);
        EXPECT_EQ(vehicle.GetSmoothingFactor(), c.smoothing);
        // Front to back, left at -width/2.
        EXPECT_GT(vehicle.GetWheel(true, 0).GetSpringConstant(), 0.0f);
    }
}

TEST(VehiclePhysicsTest, RestsLevelOnAPlaneAndHoldsStill)
{
    // With no mirror the ground is the plane at height 0.
    VehiclePhysics vehicle(Settings({}), nullptr);
    vehicle.PlaceAtRest();
    RunFor(vehicle, At({}), 10.0f);
    const Matrix43f& out = vehicle.GetOutputTransform();
    // Exactly 0 and not merely close: the wheels stand symmetrically, so their pushes must cancel
    // without leaving any lean behind, even after ten seconds of steps.
    EXPECT_EQ(out.Row(1).x, 0.0f);
    EXPECT_EQ(out.Row(1).z, 0.0f);
    EXPECT_NEAR(out.Row(3).y, 0.0f, 1e-4f);
    EXPECT_NEAR(Math::Length(vehicle.GetHull().velocity), 0.0f, 1e-4f);
}

TEST(VehiclePhysicsTest, PitchesBackUnderForwardAcceleration)
{
    VehiclePhysics vehicle(Settings({}), nullptr);
    vehicle.PlaceAtRest();
    float speed = 0.0f;
    float z = 0.0f;
    float largestNoseUp = 0.0f;
    for (int frame = 0; frame < 30; ++frame)
    {
        // The entity gains 3 m/s each second, 0.12 m/s per frame, and reaches 3.6 m/s after 30
        // frames. The vehicle is given positions only and must work out the acceleration from
        // them.
        speed += 3.0f * kFrame;
        z += speed * kFrame;
        vehicle.Update(kFrame, At({0.0f, 0.0f, z}));
        // The peak is kept because the hull swings on its springs and may have dropped back by the
        // last frame.
        largestNoseUp = std::fmax(largestNoseUp, vehicle.GetOutputTransform().Row(2).y);
    }
    EXPECT_GT(largestNoseUp, 0.01f);  // forward axis raised: the nose is up, the tail down
    EXPECT_GT(vehicle.GetOutputTransform().Row(1).z, -1.0f);
    EXPECT_LT(vehicle.GetOutputTransform().Row(1).z, 0.0f);  // up leans back
}

TEST(VehiclePhysicsTest, TiltPastTheLimitIsTurnedBackAndLosesItsSpin)
{
    struct Case
    {
        Vector3f axis;
    };
    const Case cases[] = {{{1.0f, 0.0f, 0.0f}}, {{0.0f, 0.0f, 1.0f}}, {{0.0f, 1.0f, 0.0f}}};
    for (const Case& c : cases)
    {
        VehiclePhysics vehicle(Settings({}), nullptr);
        vehicle.PlaceAtRest();
        SimVis::RigidBody& hull = vehicle.GetHull();
        // 60 degrees lies past the limit for each of the three axes, where the measured cosine
        // starts at 0.5.
        hull.orientation = Math::Matrix33FromAxisAngle(c.axis, 60.0f * kDegree);
        SimVis::RigidBody::SetAngularVelocity(hull, c.axis * 0.5f);
        vehicle.Update(kFrame, At({}));
        const float up = hull.orientation.Row(1).y;
        const float forward = hull.orientation.Row(2).z;
        const bool pitchedOrRolled = c.axis.y == 0.0f;
        // A turn about y leaves the up axis vertical, so that case is measured on the forward axis
        // instead.
        const float limited = pitchedOrRolled ? up : forward;
        // 0.7071 is the cosine of 45 degrees and 0.73 that of about 43. The hull must therefore
        // end just inside the limit and not be snapped back to level.
        EXPECT_GT(limited, 0.70710677f);
        EXPECT_LT(limited, 0.73f);
        EXPECT_EQ(Math::Length(hull.angularMomentum), 0.0f);
        EXPECT_EQ(Math::Length(hull.angularVelocity), 0.0f);
        // Turning the hull back must leave a proper rotation: axes of unit length at right angles
        // to each other.
        EXPECT_NEAR(Math::Length(hull.orientation.Row(0)), 1.0f, 1e-5f);
        EXPECT_NEAR(Math::Dot(hull.orientation.Row(0), hull.orientation.Row(1)), 0.0f, 1e-5f);
    }
}

TEST(VehiclePhysicsTest, BlendWeightAndItsRate)
{
    Matrix43f entity = Math::Matrix43RotationY(0.7f);
    entity.SetRow(3, {3.0f, 1.0f, -2.0f});
    VehiclePhysics vehicle(Settings({}), nullptr);
    vehicle.SetBlendWeight(0.0f);
    vehicle.Update(kFrame, entity);
    // At weight 0 the physics has no share, so the entity's transform must come through bit for
    // bit.
    EXPECT_EQ(vehicle.GetOutputTransform(), entity);

    struct Case
    {
        float start;
        float rate;
        float weight;
    };
    // One frame adds rate x 0.04 to the weight: 0.5 + 0.8 stops at 1, 0.5 - 0.8 stops at 0, and
    // 0.5 + 0.04 stays between.
    const Case cases[] = {{0.5f, 20.0f, 1.0f}, {0.5f, -20.0f, 0.0f}, {0.5f, 1.0f, 0.54f}};
    for (const Case& c : cases)
    {
        VehiclePhysics blended(Settings({}), nullptr);
        blended.SetBlendWeight(c.start);
        blended.SetBlendRate(c.rate);
        blended.Update(kFrame, entity);
        EXPECT_NEAR(blended.GetBlendWeight(), c.weight, 1e-6f);
        // The rate is cleared once the weight reaches either end, and kept while the blend is
        // still under way.
        EXPECT_EQ(blended.GetBlendRate() == 0.0f, c.weight == 0.0f || c.weight == 1.0f);
    }
    // Half way: the translation half way between the two.
    const Matrix43f half = VehiclePhysics::BlendTransforms(At({}), entity, 0.5f);
    EXPECT_NEAR(half.Row(3).x, 1.5f, 1e-6f);
    // The entity is turned by 0.7 radians, so half the blend is a turn of 0.35.
    EXPECT_NEAR(AngleBetween(half.Row(2), {0.0f, 0.0f, 1.0f}), 0.35f, 1e-4f);
}

TEST(VehiclePhysicsTest, NoTimeNeverIntegratesAndTheFirstUpdateOnlyRecords)
{
    VehiclePhysics vehicle(Settings({}), nullptr);
    vehicle.PlaceAtRest();
    const Vector3f before = vehicle.GetHull().position;
    // The entity is far away in these calls, so an integration would show. NaN is among them
    // because it fails every comparison and slips past a plain test for dt <= 0.
    for (const float dt : {0.0f, -1.0f, std::numeric_limits<float>::quiet_NaN()})
    {
        vehicle.Update(dt, At({50.0f, 0.0f, 0.0f}));
    }
    EXPECT_EQ(vehicle.GetHull().position, before);
    // A short frame only accumulates.
    vehicle.Update(0.02f, At({90.0f, 0.0f, 0.0f}));
    EXPECT_EQ(vehicle.GetHull().position, before);
    // The first integrating update sees no acceleration however far the entity went.
    vehicle.Update(0.02f, At({100.0f, 0.0f, 0.0f}));
    // An acceleration needs an earlier motion to compare with, and the first step has none.
    // Without that rule, placing a vehicle 100 m away would throw its hull about.
    EXPECT_EQ(vehicle.GetAccelerationSimulator().acceleration, Vector3f{});
    EXPECT_EQ(vehicle.GetPublishedTreadSpeed(true), 0.0f);
    // Now there is an earlier record: 1 m in 0.04 s is a jump to 25 m/s, which must be seen as
    // acceleration.
    vehicle.Update(kFrame, At({100.0f, 0.0f, 1.0f}));
    EXPECT_NE(vehicle.GetAccelerationSimulator().acceleration, Vector3f{});
}

TEST(VehiclePhysicsTest, TreadSpeedsFromSpeedAndYaw)
{
    struct Case
    {
        float frame;  // seconds
        float speed;
        // Turning right speeds up the left tread, which runs on the outside. Each tread is 1 m
        // from the middle, so 2 m/s with a turn of -0.5 gives 2 - 0.5 = 1.5 on the left and 2.5 on
        // the right.
        float turnRight;  // radians per second
        float left;
        float right;
    };
    // width 2: the treads differ by 2 x 0.5 x the yaw rate
    const Case cases[] = {
        {0.04f, 3.0f, 0.0f, 3.0f, 3.0f},
        {0.04f, 0.04f, 0.0f, 0.0f, 0.0f},  // within ±0.05: published as 0
        {0.04f, 0.0f, 0.5f, 0.5f, -0.5f},
        {0.04f, 2.0f, -0.5f, 1.5f, 2.5f},
        {0.02f, 3.0f, 0.5f, 3.5f, 2.5f},  // frames that integrate only every other time
        {0.1f, 1.0f, 0.0f, 1.0f, 1.0f},
    };
    for (const Case& c : cases)
    {
        VehiclePhysics vehicle(Settings({{"vehicle_width", 2.0f}}), nullptr);
        vehicle.PlaceAtRest();
        float heading = 0.0f;
        Vector3f position;
        for (int frame = 0; frame < 20; ++frame)
        {
            const Matrix43f entity = Heading(heading, position);
            // The update comes before the move, so the first call records the starting pose. At
            // 0.02 s per frame the speed has to be taken over both frames of a step, or it would
            // come out wrong by a factor of two.
            vehicle.Update(c.frame, entity);
            position = position + entity.Row(2) * (c.speed * c.frame);
            heading += c.turnRight * c.frame;
        }
        // The tolerance is below 0.04, so the slow case fails if its speed is published as it is
        // instead of as 0.
        EXPECT_NEAR(vehicle.GetPublishedTreadSpeed(true), c.left, 0.03f) << c.speed;
        EXPECT_NEAR(vehicle.GetPublishedTreadSpeed(false), c.right, 0.03f) << c.speed;
    }
}

TEST(VehiclePhysicsTest, ResetPutsTheHullOnTheGround)
{
    VehiclePhysics vehicle(Settings({}), nullptr);
    vehicle.PlaceAtRest();
    // The entity stands 0.4 m below the ground plane: the wheels are 0.4 m under it.
    vehicle.SetResetPending();
    vehicle.Update(kFrame, At({0.0f, -0.4f, 0.0f}));
    const float rest = vehicle.GetWheelTravel() - vehicle.GetSag();
    // Seen from the entity, the ground is 0.4 m up, so the hull should sit about 0.4 m above its
    // usual rest height. The bound leaves 0.1 m for the step that runs in the same update.
    EXPECT_GT(vehicle.GetHull().position.y, rest + 0.3f);
    EXPECT_GE(vehicle.GetPublishedWheelTravel(true, 0), 0.0f);
    // There are two wheels per side, so index 7 is out of range and must answer 0.
    EXPECT_EQ(vehicle.GetPublishedWheelTravel(true, 7), 0.0f);
}

TEST(VehiclePhysicsTest, PushTiltsAwayDuringOneStep)
{
    VehiclePhysics vehicle(Settings({}), nullptr);
    vehicle.PlaceAtRest();
    vehicle.Push({1.0f, 0.0f, 0.0f}, 1.0f);
    const Vector3f torque = vehicle.GetAccelerationSimulator().extraTorque1;
    EXPECT_NEAR(torque.x, 0.0f, 1e-4f);
    // A push along +x turns into a torque about z, here about 600, with nothing about x.
    EXPECT_NEAR(torque.z, 100.0f * 0.2f * 29.999998f, 1e-2f);
    vehicle.Update(kFrame, At({}));
    // The torque is used up by the step, so one push does not keep tilting the hull in later
    // frames.
    EXPECT_EQ(vehicle.GetAccelerationSimulator().extraTorque1, Vector3f{});
    EXPECT_GT(std::fabs(vehicle.GetHull().orientation.Row(1).x), 1e-4f);
}

TEST(VehiclePhysicsTest, PublishesTreadsAndEveryWheel)
{
    struct Case
    {
        float wheels;
        // 2 + 2 x 2 = 6 names for two wheels per side, and 2 + 2 x 5 = 12 for five.
        size_t names;  // two treads and every wheel of both sides
    };
    const Case cases[] = {{2.0f, 6u}, {5.0f, 12u}};
    for (const Case& c : cases)
    {
        VehiclePhysics vehicle(Settings({{"vehicle_nr_wheels", c.wheels}}), nullptr);
        vehicle.PlaceAtRest();
        // Standing 2 m under the ground plane: the casts of the one step answer negative
        // distances.
        vehicle.Update(kFrame, At({0.0f, -2.0f, 0.0f}));
        std::map<std::string, float> variables;
        vehicle.Publish([&variables](std::string_view name, float value)
                        { variables[std::string(name)] = value; });
        EXPECT_EQ(variables.size(), c.names);
        EXPECT_EQ(variables.at("tread_left_velocity"), 0.0f);
        EXPECT_EQ(variables.at("tread_right_velocity"), 0.0f);
        // Wheel names count from 1 with two digits, so the last of five is wheel_L05_travel.
        // Looking up the last one catches numbering that starts at 0.
        const std::string last = "0" + std::to_string(static_cast<int>(c.wheels));
        ASSERT_EQ(variables.count("wheel_L" + last + "_travel"), 1u);
        ASSERT_EQ(variables.count("wheel_R" + last + "_travel"), 1u);
        for (const auto& [name, value] : variables)
        {
            EXPECT_GE(value, 0.0f) << name;  // negative ground distances publish as 0
        }
        // The wheel keeps the raw negative distance; the limit at 0 belongs to the published
        // value.
        EXPECT_LT(vehicle.GetWheel(true, 0).GetLastGroundDistance(), 0.0f);
    }
}

TEST(VehiclePhysicsTest, AccelerationFactorOfACommand)
{
    struct Case
    {
        float factor;
        float gain;
    };
    // The gain is 100 times the factor, held within 2000 either way: 50 would give 5000 and comes
    // out as 2000. The sign is kept.
    const Case cases[] = {{2.0f, 200.0f}, {50.0f, 2000.0f}, {-50.0f, -2000.0f}};
    for (const Case& c : cases)
    {
        VehiclePhysics vehicle(Settings({}), nullptr);
        EXPECT_EQ(vehicle.GetAccelerationSimulator().gain, 100.0f);  // factor 1 by default
        vehicle.SetAccelerationFactor(c.factor);
        EXPECT_EQ(vehicle.GetAccelerationSimulator().gain, c.gain);
        EXPECT_EQ(vehicle.GetAccelerationSimulator().largestTiltTorque, 2000.0f);
    }
}

TEST(VehiclePhysicsTest, DebugFlagDrawsTheHullAndItsWheels)
{
    // The global frame is shared by the whole process, so lines left by other tests would spoil
    // the counts.
    DebugRender::Clear(DebugRender::GlobalFrame);
    VehiclePhysics quiet(Settings({}), nullptr);
    quiet.Update(kFrame, At({}));
    EXPECT_TRUE(DebugRender::GetLines(DebugRender::GlobalFrame).empty());

    VehiclePhysics vehicle(Settings({{"vehicle_debug_render", 1.0f}, {"vehicle_nr_wheels", 3.0f}}),
                           nullptr);
    vehicle.PlaceAtRest();
    vehicle.Update(kFrame, At({}));
    const std::vector<DebugRender::Line> lines = DebugRender::GetLines(DebugRender::GlobalFrame);
    // Two sides of three wheels make 12 + 12 = 24 lines. The box comes first, so indices 12 and 13
    // are the two lines of the first wheel.
    ASSERT_EQ(lines.size(), 12u + 2u * 6u);  // the box's edges, two lines per wheel
    EXPECT_EQ(lines.front().colour, 0xFFC8C8C8u);
    EXPECT_EQ(lines[12].colour, 0xFFB40000u);
    EXPECT_EQ(lines[13].colour, 0xFFFF0000u);
    // The travel line reaches the ground plane's side of the wheel.
    EXPECT_NEAR(lines[12].from.y - lines[12].to.y, vehicle.GetWheelTravel(), 1e-5f);
    DebugRender::Clear(DebugRender::GlobalFrame);
}

TEST(VehicleEngineSoundTest, GearsRpmAndLoad)
{
    VehiclePhysics vehicle(Settings({}), nullptr);
    vehicle.PlaceAtRest();
    vehicle.Update(kFrame, At({}));
    // The sound holds a pointer to the vehicle, so the vehicle is declared first and outlives it.
    SimVis::VehicleEngineSound sound(&vehicle);
    std::map<std::string, float> variables;
    const auto set = [&variables](std::string_view name, float value)
    { variables[std::string(name)] = value; };
    struct Case
    {
        float speed;
        std::optional<float> top;
        float rpm;
        int gear;
        bool gearSet;
    };
    // The cases run in order on one sound, since the gear carries over. The rpm is 10000 x speed /
    // top speed / gear, and at least 200: 5.4 of 9 gives 6000 in gear 1 and 3000 in gear 2. It is
    // worked out with the gear from before the shift, so a shift shows in the rpm one update
    // later.
    const Case cases[] = {
        {0.0f, std::nullopt, 200.0f, 1, false},     // the floor
        {3.6f, std::nullopt, 4000.0f, 1, false},    // top speed 9 by default
        {5.4f, std::nullopt, 6000.0f, 2, true},     // shifts up, this rpm still in gear 1
        {5.4f, std::nullopt, 3000.0f, 2, false},    // now in gear 2
        {3.0f, std::nullopt, 1666.6666f, 1, true},  // below 2,000 rpm: back to gear 1
        {5.4f, 18.0f, 3000.0f, 1, false},           // a top speed of its own
        {5.4f, 0.0f, 6000.0f, 2, true},             // a top speed of 0 counts as 9
    };
    for (const Case& c : cases)
    {
        // Emptied each time, so that finding engine_gear means this very update set it: the gear
        // is sent when it changes, not on each update.
        variables.clear();
        sound.Update(c.speed, c.top, set);
        EXPECT_NEAR(variables.at("engine_rpm"), c.rpm, 0.05f) << c.speed;
        EXPECT_NEAR(variables.at("sound_load"), 0.0f, 1e-3f);
        EXPECT_EQ(sound.GetGear(), c.gear);
        EXPECT_EQ(variables.count("engine_gear") == 1, c.gearSet);
        if (c.gearSet)
        {
            EXPECT_EQ(variables.at("engine_gear"), static_cast<float>(c.gear));
        }
    }
}
}  // namespace
