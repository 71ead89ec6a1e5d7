// The sample soldier's ragdoll played by ragdollplay's player on a level spot of ash_fields:
// over the null device it falls and freezes; through OpenGL (llvmpipe) every frame is drawn
// over the ground and written as PNG, the boxes show where their bodies project, they lower
// frame by frame, and at the end they lie on the ground's projected points. Skipped without
// an EGL device. The ragdoll starts from the soldier's skeleton in its rest pose (the models'
// description); a blueprint that is missing or has no ragdoll, or no skeleton, starts nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/prismel/pngfile.h"
#include "engine/util/dictionary.h"
#include "engine/util/wholefile.h"
#include "game/dirt/heightmirror.h"
#include "game/dirt/terrain.h"
#include "ragdollplay/ragdollplayer.h"
#include "shared/havok/animation/skeletonbinding.h"
#include "support/renderdevice.h"
#include "terrainshot/groundscene.h"

namespace
{
using ragdollplay::BodyBox;
using ragdollplay::RagdollFrame;
using terrainshot::Frame;

constexpr const char* kMap = "/Maps/FreeForAll/ash_fields.scenario";
// A box bottom lies on the ground when its projection is this close to the ground's (pixels).
constexpr float kRestPixels = 4.0f;
// The middle of the boxes in the picture may rise this much between frames (a bounce, limbs
// settling).
constexpr float kRisePixels = 3.0f;

std::unique_ptr<Dirt::Terrain> LoadAshFields()
{
    std::string error;
    std::unique_ptr<Dirt::Terrain> terrain =
        terrainshot::LoadScenarioTerrain(std::string(AFL2_SAMPLE_DATA) + kMap, error);
    EXPECT_NE(terrain, nullptr) << error;
    return terrain;
}

// Where the boxes are in the picture: the highest of their corners and the middle of them all
// (y grows downwards: a point lowers as its y grows).
struct PictureHeights
{
    float highest = 1.0e9f;
    float middle = 0.0f;
};

PictureHeights ProjectHeights(const Math::Camera& camera, const std::vector<BodyBox>& boxes)
{
    PictureHeights out;
    float sum = 0.0f;
    int32_t count = 0;
    for (const BodyBox& box : boxes)
    {
        for (const Math::Vector3f& corner : box.corners)
        {
            const float y = terrainshot::Project(camera, corner).y;
            out.highest = std::min(out.highest, y);
            sum += y;
            ++count;
        }
    }
    out.middle = count > 0 ? sum / static_cast<float>(count) : 0.0f;
    return out;
}

bool IsBoxColour(uint32_t pixel)
{
    for (const int shift : {16, 8, 0})
    {
        const auto want = static_cast<int32_t>((ragdollplay::kBoxColour >> shift) & 0xFFu);
        const auto got = static_cast<int32_t>((pixel >> shift) & 0xFFu);
        if (std::abs(want - got) > 6)
        {
            return false;
        }
    }
    return true;
}

// Some pixel of the 5 x 5 square round the point has the boxes' colour.
bool BoxColourNear(const Frame& frame, const Math::Vector3f& pixel)
{
    const auto cx = static_cast<int32_t>(pixel.x);
    const auto cy = static_cast<int32_t>(pixel.y);
    for (int32_t y = std::max(0, cy - 2); y <= std::min(frame.height - 1, cy + 2); ++y)
    {
        for (int32_t x = std::max(0, cx - 2); x <= std::min(frame.width - 1, cx + 2); ++x)
        {
            if (IsBoxColour(frame.At(x, y)))
            {
                return true;
            }
        }
    }
    return false;
}

// The pixel distance from the box's lowest corner to the ground right under it.
float PixelsAboveGround(const Math::Camera& camera, const Dirt::HeightMirror& mirror,
                        const BodyBox& box)
{
    const Math::Vector3f* lowest = &box.corners[0];
    for (const Math::Vector3f& corner : box.corners)
    {
        lowest = corner.y < lowest->y ? &corner : lowest;
    }
    const Math::Vector3f ground = {lowest->x, mirror.GetHeight(lowest->x, lowest->z), lowest->z};
    const Math::Vector3f a = terrainshot::Project(camera, *lowest);
    const Math::Vector3f b = terrainshot::Project(camera, ground);
    return std::hypot(a.x - b.x, a.y - b.y);
}

// The point in the body's own frame.
Math::Vector3f InBody(const BodyBox& body, const Math::Vector3f& point)
{
    const Math::Vector3f d = point - body.transform.Row(3);
    return {Math::Dot(d, body.transform.Row(0)), Math::Dot(d, body.transform.Row(1)),
            Math::Dot(d, body.transform.Row(2))};
}

// The first and last rows of the picture with a pixel of the boxes' colour; -1 for none.
std::pair<int32_t, int32_t> BoxRows(const Frame& frame)
{
    int32_t first = -1;
    int32_t last = -1;
    for (int32_t y = 0; y < frame.height; ++y)
    {
        for (int32_t x = 0; x < frame.width; ++x)
        {
            if (IsBoxColour(frame.At(x, y)))
            {
                first = first < 0 ? y : first;
                last = y;
                break;
            }
        }
    }
    return {first, last};
}

// The lowest point of the boxes in the picture (the largest y of a corner).
float LowestPixel(const Math::Camera& camera, const std::vector<BodyBox>& boxes)
{
    float lowest = -1.0e9f;
    for (const BodyBox& box : boxes)
    {
        for (const Math::Vector3f& corner : box.corners)
        {
            lowest = std::max(lowest, terrainshot::Project(camera, corner).y);
        }
    }
    return lowest;
}

class RagdollFramesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The ground's textures are made by the build beside the sample data.
        ASSERT_TRUE(terrainshot::MountData(AFL2_SAMPLE_DATA, AFL2_GENERATED_DATA));
        std::string error;
        m_skeleton =
            ragdollplay::ReadSkeleton(SoldierDescription(), ragdollplay::kSoldierModel, error);
        ASSERT_NE(m_skeleton, nullptr) << error;
    }
    void TearDown() override
    {
        testsupport::StopTestDevice();
        fs::FilePath::RemoveAlias("DATA");
    }
    static std::string SoldierDescription()
    {
        return std::string(AFL2_MODEL_DESCRIPTIONS) + "/soldier.lua";
    }

    std::shared_ptr<const Havok::ReferencePose> m_skeleton;
};

TEST_F(RagdollFramesTest, TheSpotIsLevel)
{
    const std::unique_ptr<Dirt::Terrain> terrain = LoadAshFields();
    ASSERT_NE(terrain, nullptr);
    const Dirt::HeightMirror mirror(*terrain);
    float low = 1.0e9f;
    float high = -1.0e9f;
    for (float dx = -1.0f; dx <= 1.0f; dx += 0.25f)
    {
        for (float dz = -1.0f; dz <= 3.0f; dz += 0.25f)
        {
            const float h =
                mirror.GetHeight(ragdollplay::kLevelSpotX + dx, ragdollplay::kLevelSpotZ + dz);
            low = std::min(low, h);
            high = std::max(high, h);
        }
    }
    EXPECT_LT(high - low, 0.05f) << "where the soldier stands and falls";
}

TEST_F(RagdollFramesTest, ItFallsSettlesAndFreezes)
{
    const std::unique_ptr<Dirt::Terrain> terrain = LoadAshFields();
    ASSERT_NE(terrain, nullptr);
    const Dirt::HeightMirror mirror(*terrain);
    ragdollplay::RagdollRun run;
    std::vector<RagdollFrame> frames;
    std::string error;
    ASSERT_TRUE(ragdollplay::PlayRagdollFrames(
        mirror, nullptr, ragdollplay::kSoldierBluePrint, m_skeleton, ragdollplay::kLevelSpotX,
        ragdollplay::kLevelSpotZ, "",
        [&](const RagdollFrame& f, const Frame&) { frames.push_back(f); }, run, error))
        << error;
    ASSERT_EQ(static_cast<int32_t>(frames.size()), run.frames);
    ASSERT_EQ(frames.front().boxes.size(), 4u) << "pelvis, torso and two legs";

    // It came down: the torso's centre from about 1.35 m over the ground to lying on it.
    const Math::Vector3f feet = {ragdollplay::kLevelSpotX, 0.0f, ragdollplay::kLevelSpotZ};
    const float ground = mirror.GetHeight(feet.x, feet.z);
    EXPECT_GT(frames.front().boxes[1].centre.y - ground, 1.2f);
    EXPECT_LT(frames.back().boxes[1].centre.y - ground, 0.4f);
    // Settled within 3 s; frozen once slow for more than a second, not much later.
    ASSERT_GE(run.settledAt, 0.0f);
    EXPECT_LE(run.settledAt, 3.0f);
    ASSERT_GE(run.frozenAt, 0.0f) << "the ragdoll never froze";
    EXPECT_GT(run.frozenAt - run.settledAt, 1.0f - 2.0f * ragdollplay::kFrameSeconds);
    EXPECT_LT(run.frozenAt - run.settledAt, 1.5f);
    // The pose written each frame follows the bodies: a bone a body drives keeps its rest
    // offset in that body's frame; the head, which no body drives, keeps its place on the spine.
    const struct
    {
        size_t bone;
        size_t body;
        Math::Vector3f offset;  // the bone's rest place in the body's frame
    } driven[] = {
        {0, 0, {0.0f, 0.0f, 0.0f}},    // pelvis on rd_pelvis
        {1, 1, {0.0f, -0.15f, 0.0f}},  // spine on rd_torso
        {8, 2, {0.0f, 0.525f, 0.0f}},  // leg_l on rd_leg_l
        {9, 3, {0.0f, 0.525f, 0.0f}},  // leg_r on rd_leg_r
    };
    for (const RagdollFrame& f : frames)
    {
        ASSERT_EQ(f.bones.size(), 10u);
        for (const auto& d : driven)
        {
            const Math::Vector3f offset = InBody(f.boxes[d.body], f.bones[d.bone]);
            EXPECT_LT(Math::Length(offset - d.offset), 0.002f)
                << "bone " << d.bone << " at frame " << f.frame;
        }
        EXPECT_NEAR(Math::Length(f.bones[2] - f.bones[1]), 0.45f, 0.002f) << f.frame;
    }
    // Frozen: nothing moves afterwards.
    const RagdollFrame& last = frames.back();
    EXPECT_FALSE(last.active);
    for (const BodyBox& box : last.boxes)
    {
        EXPECT_EQ(box.speed, 0.0f);
    }
}

TEST_F(RagdollFramesTest, FramesShowTheBoxesFallingOntoTheGround)
{
    AFL2_REQUIRE_GL(terrainshot::kWidth, terrainshot::kHeight);
    std::unique_ptr<Dirt::Terrain> terrain = LoadAshFields();
    ASSERT_NE(terrain, nullptr);
    terrainshot::GroundScene scene(std::move(terrain), *pm::Device::Instance());
    const Dirt::HeightMirror& mirror = scene.GetMirror();
    const std::filesystem::path folder =
        std::filesystem::path(testing::TempDir()) / "ragdollframes";
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);

    const Math::Camera camera = ragdollplay::MakeRagdollCamera(
        ragdollplay::StandingFeet(mirror, ragdollplay::kLevelSpotX, ragdollplay::kLevelSpotZ));
    std::vector<PictureHeights> heights;
    std::vector<BodyBox> lastBoxes;
    Frame lastFrame;
    int32_t boxesUnseen = 0;
    int32_t rowsAstray = 0;
    ragdollplay::RagdollRun run;
    std::string error;
    ASSERT_TRUE(ragdollplay::PlayRagdollFrames(
        mirror, &scene, ragdollplay::kSoldierBluePrint, m_skeleton, ragdollplay::kLevelSpotX,
        ragdollplay::kLevelSpotZ, folder.string(),
        [&](const RagdollFrame& f, const Frame& frame)
        {
            heights.push_back(ProjectHeights(camera, f.boxes));

            for (const BodyBox& box : f.boxes)
            {
                boxesUnseen +=
                    BoxColourNear(frame, terrainshot::Project(camera, box.centre)) ? 0 : 1;
            }
            // The boxes' pixels span the rows their corners project to.
            const std::pair<int32_t, int32_t> rows = BoxRows(frame);
            const bool within =
                std::fabs(static_cast<float>(rows.first) - heights.back().highest) < 3.0f &&
                std::fabs(static_cast<float>(rows.second) - LowestPixel(camera, f.boxes)) < 3.0f;
            rowsAstray += within ? 0 : 1;
            lastBoxes = f.boxes;
            lastFrame = frame;
        },
        run, error))
        << error;
    ASSERT_GT(run.frames, 30);
    ASSERT_EQ(lastFrame.width, terrainshot::kWidth);

    // Every frame is a file, the last one the picture drawn last.
    for (int32_t i = 1; i <= run.frames; ++i)
    {
        ASSERT_TRUE(std::filesystem::exists(ragdollplay::FramePath(folder.string(), i))) << i;
    }
    std::string bytes;
    ASSERT_EQ(util::ReadWholeFile(ragdollplay::FramePath(folder.string(), run.frames),
                                  size_t{64} << 20, bytes, error),
              util::ReadResult::kOk)
        << error;
    const std::optional<pm::PNGImage> image =
        pm::ReadPNG(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    ASSERT_TRUE(image.has_value());
    EXPECT_EQ(image->pixels, lastFrame.pixels);

    // Each body's box is drawn where its centre projects, in every frame.
    EXPECT_EQ(boxesUnseen, 0);
    EXPECT_EQ(rowsAstray, 0);
    // The boxes lower frame by frame: their middle never climbs back, and their highest point
    // comes down most of the figure's height.
    for (size_t i = 1; i < heights.size(); ++i)
    {
        EXPECT_GE(heights[i].middle, heights[i - 1].middle - kRisePixels) << "frame " << i + 1;
    }
    EXPECT_GT(heights.back().middle - heights.front().middle, 60.0f);
    EXPECT_GT(heights.back().highest - heights.front().highest, 150.0f);
    // At the end each box rests on the ground: its bottom on the ground's projected point.
    ASSERT_EQ(lastBoxes.size(), 4u);
    for (size_t i = 0; i < lastBoxes.size(); ++i)
    {
        EXPECT_LT(PixelsAboveGround(camera, mirror, lastBoxes[i]), kRestPixels) << "box " << i;
    }
    EXPECT_GE(run.frozenAt, 0.0f);
    std::filesystem::remove_all(folder);
}

TEST_F(RagdollFramesTest, NoRagdollStartsWithoutItsBluePrintOrSkeleton)
{
    const std::unique_ptr<Dirt::Terrain> terrain = LoadAshFields();
    ASSERT_NE(terrain, nullptr);
    const Dirt::HeightMirror mirror(*terrain);
    const auto noBones = std::make_shared<const Havok::ReferencePose>();
    const struct
    {
        const char* file;
        std::shared_ptr<const Havok::ReferencePose> skeleton;
        const char* reason;
    } cases[] = {
        {"DATA:art/props/crate_physics.phyb", m_skeleton, "has no ragdoll"},
        {"DATA:art/props/no_such_physics.phyb", m_skeleton, "does not load"},
        {ragdollplay::kSoldierBluePrint, noBones, "no bones"},
        {ragdollplay::kSoldierBluePrint, nullptr, "no bones"},
    };
    for (const auto& c : cases)
    {
        ragdollplay::RagdollPlayer player(mirror);
        std::string error;
        EXPECT_FALSE(player.Start(c.file, c.skeleton, ragdollplay::kLevelSpotX,
                                  ragdollplay::kLevelSpotZ, error))
            << c.file;
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
        EXPECT_TRUE(player.GetBoxes().empty());
    }
}

TEST_F(RagdollFramesTest, TheSkeletonIsTheSoldiersStandingOne)
{
    // Parents first: every bone's parent comes before it; the legs hang from the pelvis.
    ASSERT_EQ(m_skeleton->GetBoneCount(), 10u);
    EXPECT_EQ(m_skeleton->parents[0], -1);
    for (uint32_t i = 1; i < m_skeleton->GetBoneCount(); ++i)
    {
        EXPECT_LT(m_skeleton->parents[i], static_cast<int32_t>(i)) << i;
    }
    EXPECT_EQ(m_skeleton->local[0].Row(3), (Math::Vector3f{0.0f, 1.0f, 0.0f})) << "the pelvis";
    EXPECT_EQ(m_skeleton->memberNames[0], Dictionary::Instance().GetKey("bone:pelvis"));
    const struct
    {
        const char* model;
        const char* reason;
    } cases[] = {
        {"art/troops/nobody", "no model art/troops/nobody"},
    };
    for (const auto& c : cases)
    {
        std::string error;
        EXPECT_EQ(ragdollplay::ReadSkeleton(SoldierDescription(), c.model, error), nullptr);
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
    std::string error;
    EXPECT_EQ(ragdollplay::ReadSkeleton(SoldierDescription() + ".missing",
                                        ragdollplay::kSoldierModel, error),
              nullptr);
    EXPECT_FALSE(error.empty());
}
}  // namespace
