// The move cover preview: the stored description, the layout of one squad's placements, the
// icons built from them, the blink after a confirmed order, drawing, the quarter turn at a cover
// object, and the preview icon lookup in the cover tuning.

#include "game/gamemodui/movecoverpreview.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "../gamemod/mod/blueprintfolder.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/propertybags/coverinfo.h"
#include "game/gamemod/simulation/propertybags/familymanager.h"
#include "game/gamemodui/uiworld.h"

namespace
{
// The ids are arbitrary but distinct. FakeWorld::SquadOf gives kOtherSquad for entity 4 alone and
// kSquad for any other id, so a sub-selection spans two squads exactly when it mixes 4 with
// another entity.
constexpr uint32_t kSquad = 500;
constexpr uint32_t kOtherSquad = 600;
constexpr uint32_t kWall = 900;
constexpr int32_t kOpen = 0;
// The one type FakeWorld calls safe for the leader and the one whose icon may show on a confirmed
// order; kOpen has neither.
constexpr int32_t kLight = 1;

// Answers the preview from plain public fields, which a test may change between two frames, and
// records each flash and each draw call so that a test can check them afterwards.
class FakeScene final : public CoverPreviewScene
{
public:
    bool IsPointerOverUI() const override { return pointerOverUI; }
    // Clamps only the upper ends of x and z and leaves the height alone, so (250, 3, 10) becomes
    // (100, 3, 10).
    Math::Vector3f ClampPositionToWorld(const Math::Vector3f& point) const override
    {
        return {std::min(point.x, 100.0f), point.y, std::min(point.z, 100.0f)};
    }
    // A plane that slopes differently along x and z, so swapped coordinates or one height shared
    // by a whole quad would show: (10, 9) gives 7.25 and (12, 11) gives 8.75.
    float TerrainHeight(float x, float z) const override { return 0.5f * x + 0.25f * z; }
    std::string PreviewIconName(int32_t coverType, bool object) const override
    {
        // A pair that is not in the map, such as open cover at an object, gives an empty name.
        const auto found = icons.find({coverType, object});
        return found != icons.end() ? found->second : std::string();
    }
    Inv::RefBase PreviewIconTexture(int32_t, bool) const override { return Inv::RefBase(); }
    bool HasObjectCover(uint32_t entity) const override { return entity == kWall && wallAlive; }
    void FlashCoverObject(uint32_t entity, int32_t coverType) override
    {
        flashed.emplace_back(entity, coverType);
    }
    void DrawTriangles(const Inv::RefBase&, const RenderProxy::Vertex* vertices,
                       uint32_t count) override
    {
        // Copies the vertices, as the pointer need not stay valid after the call. One entry stands
        // for one draw call, so the size of draws counts calls.
        draws.emplace_back(vertices, vertices + count);
    }

    bool pointerOverUI = false;
    bool wallAlive = true;
    // Holds one entry for each kind of cover that FakeWorld::CoverAt hands out, so each of the
    // three members can get an icon.
    std::map<std::pair<int32_t, bool>, std::string> icons{{{kLight, false}, "light_ground"},
                                                          {{kLight, true}, "light_object"},
                                                          {{kOpen, false}, "open_ground"}};
    std::vector<std::pair<uint32_t, int32_t>> flashed;
    std::vector<std::vector<RenderProxy::Vertex>> draws;
};

// Squad kSquad has members 1, 2 and 3; entity 4 belongs to kOtherSquad. Member 1 lands in light
// cover behind the wall, 2 in light terrain cover, 3 in the open.
class FakeWorld final : public CoverPreviewWorld
{
public:
    // With gone at 0 every entity id except 0 exists; a test sets gone to a member's id to make
    // that member disappear.
    bool EntityExists(uint32_t entity) const override { return entity != gone; }
    bool LocalPlayerControlsAllEntities(std::span<const uint32_t>) const override
    {
        return controls;
    }
    bool HasPosture(uint32_t) const override { return true; }
    uint32_t SquadOf(uint32_t entity) const override { return entity == 4 ? kOtherSquad : kSquad; }
    // 77 is the one live entity, which is why the tests that hover over something use that id.
    bool IsAliveAndSpawned(uint32_t entity) const override { return entity == 77; }
    bool IsPointInsideWorld(const Math::Vector3f&) const override { return true; }
    int32_t SquadDefaultCommand(uint32_t, uint32_t hovered, const Math::Vector3f*) const override
    {
        // Kept so that a test can see which hovered entity reached the command query; the method
        // is const, hence the mutable field.
        lastHovered = hovered;
        return command;
    }
    bool ThreatDirection(uint32_t, const Math::Vector2f&, Math::Vector2f&) const override
    {
        // No threat direction is ever known here, so the facing has to come from the frame or from
        // the line between squad and target.
        return false;
    }
    // With the squad at the origin and the target at (10, 10) on the ground, the default facing is
    // (0.7071, 0.7071).
    Math::Vector2f SquadPosition(uint32_t) const override { return {0.0f, 0.0f}; }
    bool LayoutSquad(uint32_t, const Math::Vector2f& target, const Math::Vector2f& facing,
                     std::vector<std::pair<uint32_t, Math::Vector2f>>& out) const override
    {
        lastFacing = facing;
        // The order 3, 1, 2 differs on purpose from the 1, 2, 3 of SquadMembers, so that a test
        // can tell whether placements are sorted back into member order. For the target (10, 10)
        // member 1 stands at (10, 9), member 2 at (11, 10) and member 3 at (12, 10); the y of
        // these ground points is the world's z.
        out = {{3, {target.x + 2.0f, target.y}},
               {1, {target.x, target.y - 1.0f}},
               {2, {target.x + 1.0f, target.y}}};
        return true;
    }
    std::vector<uint32_t> SquadMembers(uint32_t) const override { return {1, 2, 3}; }
    // Picks the cover by comparing x exactly, which works because the positions are small whole
    // numbers that a float holds without rounding. It is tied to the target at x = 10 that Aim
    // uses: another target would put the members at other x values and mostly in the open.
    CoverPreviewCover CoverAt(const Math::Vector2f& position) const override
    {
        CoverPreviewCover cover;
        if (position.x == 10.0f)  // member 1: behind the wall at (10, 10), on its -z side
        {
            cover.type = kLight;
            cover.object = true;
            cover.objectId = kWall;
            cover.objectTransform.position = {10.0f, 0.0f, 10.0f};
            cover.halfWidth = 2.0f;
            cover.halfDepth = 0.5f;
        }
        else
        {
            cover.type = position.x == 11.0f ? kLight : kOpen;
        }
        return cover;
    }
    bool LeaderSafeInCover(uint32_t, int32_t coverType) const override
    {
        return safe && coverType == kLight;
    }
    // Both types may show an icon while aiming; light cover alone keeps the second flag, which
    // lets its icon show once the order is confirmed.
    CoverPreviewTypeFlags TypeFlags(int32_t coverType) const override
    {
        return coverType == kLight ? CoverPreviewTypeFlags{true, true}
                                   : CoverPreviewTypeFlags{true, false};
    }

    uint32_t gone = 0;
    bool controls = true;
    bool safe = true;
    int32_t command = kCoverPreviewMoveCommand;
    mutable uint32_t lastHovered = 0;
    mutable Math::Vector2f lastFacing;
};

// Builds a frame that aims at (10, 0, 10), the point FakeWorld's cover is arranged around. The
// facing is left at its default, so a test that wants a dragged facing sets it afterwards.
CoverPreviewFrame Aim(std::vector<uint32_t> subSelection = {1, 2, 3}, uint32_t hovered = 0)
{
    CoverPreviewFrame frame;
    frame.hasTarget = true;
    frame.target = {10.0f, 0.0f, 10.0f};
    frame.hovered = hovered;
    // This copy has to come before the move on the next line, which may leave subSelection empty.
    frame.selected = subSelection;
    frame.subSelection = std::move(subSelection);
    return frame;
}

// Alpha is the top byte of the colour, so 0x80FFFFFF gives 128. It reads the first vertex alone.
uint32_t AlphaOf(const CoverPreviewIcon& icon)
{
    return icon.vertices[0].colour >> 24;
}

struct MoveCoverPreviewTest : ::testing::Test
{
    // Stores the aimed move and lays it out.
    void AimAndCompute(const CoverPreviewFrame& frame)
    {
        // Update stores the description that Compute then works from, so Compute must come second.
        // Icons need one more Update after that, since they are built from the placements of the
        // last Compute.
        preview.Update(0.0f, frame);
        preview.Compute(world);
    }

    FakeScene scene;
    FakeWorld world;
    // Must stay below scene, because members are constructed in the order of their declaration and
    // the preview is given the scene when it is built.
    MoveCoverPreview preview{scene};
};
}  // namespace

TEST_F(MoveCoverPreviewTest, StoresTheAimedMoveByIdsAndChecksum)
{
    // A new preview starts enabled once and with debugging off.
    EXPECT_EQ(preview.GetEnableCount(), 1);
    EXPECT_EQ(preview.GetDebugCount(), 0);
    CoverPreviewFrame frame = Aim({1, 2}, 77);
    frame.target = {250.0f, 3.0f, 10.0f};
    frame.facing = {0.0f, 0.0f, 2.0f};
    preview.Update(0.0f, frame);
    CoverPreviewQuery query = preview.GetQuery();
    EXPECT_EQ(query.target, (Math::Vector3f{100.0f, 3.0f, 10.0f}));  // clamped into the world
    EXPECT_EQ(query.hovered, 77u);
    EXPECT_EQ(query.subSelection, (std::vector<uint32_t>{1, 2}));
    // The returned copy already carries its checksum, and computing it again from that copy must
    // give the same value, so the field itself must not change the result.
    EXPECT_EQ(query.checksum, ComputeCoverPreviewChecksum(query));

    // without a target the description is empty
    frame.hasTarget = false;
    // The frame still carries its target, hovered entity and selection; clearing hasTarget alone
    // must be enough to empty the description.
    preview.Update(0.0f, frame);
    query = preview.GetQuery();
    EXPECT_EQ(query.hovered, 0u);
    EXPECT_TRUE(query.subSelection.empty() && query.selected.empty());
    EXPECT_EQ(query.target, Math::Vector3f{});
    EXPECT_EQ(query.checksum, ComputeCoverPreviewChecksum(CoverPreviewQuery{}));
}

TEST_F(MoveCoverPreviewTest, LaysOneSquadOutWithTheCoverAtEachMember)
{
    AimAndCompute(Aim({1, 2, 3}, 77));
    EXPECT_EQ(world.lastHovered, 77u);
    EXPECT_EQ(preview.GetPreviewedSquad(), kSquad);
    // no facing given: from the squad's position towards the target
    EXPECT_NEAR(world.lastFacing.x, std::sqrt(0.5f), 1e-5f);
    // The vector from (0, 0) to (10, 10) divided by its length of about 14.14 gives 0.7071 on both
    // axes.
    EXPECT_NEAR(world.lastFacing.y, std::sqrt(0.5f), 1e-5f);

    const std::vector<CoverPreviewPlacement> placements = preview.GetPlacements();
    // An assert rather than an expect, as the lines below index the three entries.
    ASSERT_EQ(placements.size(), 3u);  // in member order
    EXPECT_EQ(placements[0].coverType, kLight);
    EXPECT_TRUE(placements[0].objectCover);
    EXPECT_EQ(placements[0].coverObject, kWall);
    // The height stays 0 although the fake terrain is at 7.25 here; the terrain is applied to the
    // icon's vertices, not to the placement.
    EXPECT_EQ(placements[0].transform.position, (Math::Vector3f{10.0f, 0.0f, 9.0f}));
    // on the wall's -z side the member is turned a quarter (-pi/2) about the vertical
    EXPECT_NEAR(placements[0].transform.rows[0].z, 1.0f, 1e-5f);
    // With the wall unturned, the first row is cos(a) row0 - sin(a) row2. For a = -pi/2 the cosine
    // is 0 and the sine -1, which leaves row2, or (0, 0, 1); the third row becomes -row0, or (-1,
    // 0, 0).
    EXPECT_NEAR(placements[0].transform.rows[2].x, -1.0f, 1e-5f);
    EXPECT_EQ(placements[1].coverType, kLight);
    EXPECT_FALSE(placements[1].objectCover);
    EXPECT_EQ(placements[1].coverObject, 0u);
    // Terrain cover has no object to turn towards, so the rows stay unrotated.
    EXPECT_EQ(placements[1].transform.rows[0], (Math::Vector3f{1.0f, 0.0f, 0.0f}));
    EXPECT_EQ(placements[2].coverType, kOpen);
    for (const CoverPreviewPlacement& placement : placements)
    {
        // Member 3 stands in the open, which LeaderSafeInCover refuses, yet its icon is shown too:
        // one member in safe cover is enough to show the icons of the whole squad.
        EXPECT_TRUE(placement.shown);
    }
    EXPECT_TRUE(placements[0].showOnConfirm);
    EXPECT_FALSE(placements[2].showOnConfirm);

    // the next frame makes the icons: a textured quad 0.12 above the terrain at each corner
    preview.Update(0.0f, Aim({1, 2, 3}, 77));
    ASSERT_EQ(preview.GetCurrentIcons().size(), 3u);
    const CoverPreviewIcon& icon = preview.GetCurrentIcons()[1];  // member 2 at (11, 10)
    // The quad reaches 1 unit to each side of the member, so around (11, 10) x runs from 10 to 12
    // and z from 9 to 11.
    const float corners[4][2] = {{10.0f, 9.0f}, {10.0f, 11.0f}, {12.0f, 9.0f}, {12.0f, 11.0f}};
    // Two triangles, 0-1-2 and 3-2-1, that share the edge between corners 1 and 2. The vertices
    // are written out in full, without an index buffer, hence six for four corners.
    const int order[6] = {0, 1, 2, 3, 2, 1};
    const float uv[4][2] = {{0.0f, 0.0f}, {1.0f, 0.0f}, {0.0f, 1.0f}, {1.0f, 1.0f}};
    for (int i = 0; i < 6; ++i)
    {
        const RenderProxy::Vertex& v = icon.vertices[static_cast<size_t>(i)];
        const int c = order[i];
        EXPECT_FLOAT_EQ(v.x, corners[c][0]) << i;
        EXPECT_FLOAT_EQ(v.z, corners[c][1]) << i;
        // The height is sampled at each vertex, not once per icon, so the quad follows the slope:
        // corner (10, 9) lies at 7.37 and corner (12, 11) at 8.87.
        EXPECT_FLOAT_EQ(v.y, scene.TerrainHeight(v.x, v.z) + 0.12f) << i;
        EXPECT_EQ(v.colour, 0xFFFFFFFFu);
        EXPECT_EQ(v.u, uv[c][0]);
        EXPECT_EQ(v.v, uv[c][1]);
    }

    preview.Render();
    // Each icon is a draw call of its own.
    EXPECT_EQ(scene.draws.size(), 3u);
    for (const std::vector<RenderProxy::Vertex>& draw : scene.draws)
    {
        EXPECT_EQ(draw.size(), 6u);
    }
}

TEST_F(MoveCoverPreviewTest, NoPlacementsWhereThePreviewDoesNotApply)
{
    struct Case
    {
        const char* name;
        std::vector<uint32_t> subSelection;
        int32_t command;
        bool controls;
        uint32_t gone;
    };
    // Each row departs from the working aim in one respect, so an empty result points at that
    // condition. The first row uses entity 4, the one that belongs to the other squad.
    const Case cases[] = {
        {"two squads in the sub-selection", {1, 4}, kCoverPreviewMoveCommand, true, 0},
        {"an attack on the hovered enemy", {1, 2, 3}, 48, true, 0},
        {"no default command", {1, 2, 3}, 0, true, 0},
        {"a selection of another player", {1, 2, 3}, kCoverPreviewMoveCommand, false, 0},
        {"an entity that is gone", {1, 2, 3}, kCoverPreviewMoveCommand, true, 2},
        {"nothing selected", {}, kCoverPreviewMoveCommand, true, 0},
    };
    for (const Case& c : cases)
    {
        // A new scene and preview for each row keep placements or draws of an earlier row from
        // leaking in. The world is shared, so the loop sets each of its fields that the rows vary.
        FakeScene caseScene;
        MoveCoverPreview casePreview(caseScene);
        world.command = c.command;
        world.controls = c.controls;
        world.gone = c.gone;
        casePreview.Update(0.0f, Aim(c.subSelection));
        casePreview.Compute(world);
        EXPECT_TRUE(casePreview.GetPlacements().empty()) << c.name;
        // Icons would first appear in this second frame, after Compute, so checking earlier would
        // prove nothing about them.
        casePreview.Update(0.0f, Aim(c.subSelection));
        EXPECT_TRUE(casePreview.GetCurrentIcons().empty()) << c.name;
        casePreview.Render();
        EXPECT_TRUE(caseScene.draws.empty()) << c.name;
    }
}

TEST_F(MoveCoverPreviewTest, WithoutCoverIconsShowOnlyOnConfirmAndBlink)
{
    world.safe = false;  // no member would be in cover
    AimAndCompute(Aim());
    for (const CoverPreviewPlacement& placement : preview.GetPlacements())
    {
        // The icon types still allow showing; it is the lack of any safe member that hides the
        // whole squad.
        EXPECT_FALSE(placement.shown);
    }
    preview.Update(0.0f, Aim());
    preview.Render();
    EXPECT_TRUE(scene.draws.empty());

    preview.Confirm();
    preview.Update(0.3f, Aim());
    // Confirming turns all three placements into icons, even the open one that will not be drawn;
    // which of them are drawn is decided in Render.
    ASSERT_EQ(preview.GetConfirmedIcons().size(), 3u);
    // Only member 1 uses an object for cover, so the wall is flashed once, with the type of cover
    // it gives.
    EXPECT_EQ(scene.flashed, (std::vector<std::pair<uint32_t, int32_t>>{{kWall, kLight}}));
    scene.draws.clear();
    preview.Render();
    EXPECT_EQ(scene.draws.size(), 2u);  // the light cover icons show on confirm, the open one not
}

// The blink follows from the time already passed: (2 - time left) x 4, rounded down, is the number
// of the phase. Even phases draw at alpha 255 and odd ones at 128, so the brightness changes every
// 0.25 seconds. The phase uses the time left before the frame's own elapsed time is taken off.
TEST_F(MoveCoverPreviewTest, ConfirmedIconsBlinkFourTimesASecondForTwoSeconds)
{
    AimAndCompute(Aim());
    preview.Update(0.0f, Aim());
    preview.Confirm();
    struct Step
    {
        float elapsed;
        float timeLeftBefore;
        size_t confirmed;
        uint32_t alpha;
    };
    const Step steps[] = {
        {0.3f, 2.0f, 3, 255},   // (2 - 2.0) x 4 = 0: even
        {0.25f, 1.7f, 3, 128},  // (2 - 1.7) x 4 = 1.2: odd
        {0.5f, 1.45f, 3, 255},  // (2 - 1.45) x 4 = 2.2: even
        {2.0f, 0.95f, 0, 0},    // runs out
    };
    for (const Step& s : steps)
    {
        // Confirm only notes the order and the next Update starts the two seconds, so there is no
        // 2.0 to read before the first step. The rows are iterated by reference, which lets the
        // address single out the first one.
        if (&s != &steps[0])  // the first frame sets the timer itself
        {
            EXPECT_NEAR(preview.GetBlinkTimer(), s.timeLeftBefore, 1e-5f);
        }
        preview.Update(s.elapsed, Aim());
        ASSERT_EQ(preview.GetConfirmedIcons().size(), s.confirmed) << s.timeLeftBefore;
        for (const CoverPreviewIcon& icon : preview.GetConfirmedIcons())
        {
            EXPECT_EQ(AlphaOf(icon), s.alpha) << s.timeLeftBefore;
            for (const RenderProxy::Vertex& v : icon.vertices)
            {
                // Only the alpha blinks; the colour stays white.
                EXPECT_EQ(v.colour & 0x00FFFFFFu, 0x00FFFFFFu);
            }
        }
    }
    // The last step takes 2.0 from 0.95, and the timer stops at 0 instead of going negative.
    EXPECT_EQ(preview.GetBlinkTimer(), 0.0f);
}

TEST_F(MoveCoverPreviewTest, TheConfirmedSquadHidesItsNewIconsWhileBlinking)
{
    AimAndCompute(Aim());
    preview.Update(0.0f, Aim());
    preview.Confirm();
    preview.Update(0.1f, Aim());  // confirmed icons now exist
    preview.Update(0.1f, Aim());  // the shared record learns it is blinking
    // Compute reads the blink state that Update stored, which is why two frames have to pass after
    // Confirm before this call. Only 0.2 of the two seconds are gone, so the squad is still
    // blinking.
    preview.Compute(world);
    for (const CoverPreviewPlacement& placement : preview.GetPlacements())
    {
        // world.safe is still true, so it is the blink that hides these icons and not a lack of
        // cover.
        EXPECT_FALSE(placement.shown);
    }
    EXPECT_TRUE(preview.GetPlacements()[0].showOnConfirm);
    EXPECT_EQ(preview.GetPreviewedSquad(), kSquad);
}

TEST_F(MoveCoverPreviewTest, DisabledOrUnderTheUINothingRunsAndConfirmWaits)
{
    // Placements exist before the preview is hidden, so the missing icons below come from Hide and
    // not from an empty layout.
    AimAndCompute(Aim());
    preview.Hide();
    preview.Update(0.0f, Aim());
    preview.Render();
    EXPECT_TRUE(preview.GetCurrentIcons().empty());
    EXPECT_TRUE(scene.draws.empty());
    preview.Show();

    scene.pointerOverUI = true;
    // With the pointer over the interface the order is remembered, not dropped; the frame below
    // neither makes icons nor uses up blink time.
    preview.Confirm();
    preview.Update(0.1f, Aim());
    EXPECT_TRUE(preview.GetConfirmedIcons().empty());
    scene.pointerOverUI = false;
    preview.Update(0.1f, Aim());  // the first frame after the pointer leaves acts on it
    EXPECT_EQ(preview.GetConfirmedIcons().size(), 3u);
    // The timer starts at 2 in the frame that acts on the order and loses only that frame's 0.1.
    // The frame spent under the interface does not count.
    EXPECT_NEAR(preview.GetBlinkTimer(), 1.9f, 1e-5f);

    preview.SetDebug(true);
    EXPECT_EQ(preview.GetDebugCount(), 1);
    preview.SetDebug(false);
    EXPECT_EQ(preview.GetDebugCount(), 0);
}

TEST_F(MoveCoverPreviewTest, ADraggedFacingIsNormalisedOnTheGround)
{
    CoverPreviewFrame frame = Aim();
    // The height is dropped before normalising: (0, -3) over 3 gives (0, -1). Dividing by the full
    // length of about 5.83 would leave only -0.51. The result also differs from the default
    // direction (0.7071, 0.7071), so it shows that a dragged facing wins.
    frame.facing = {0.0f, 5.0f, -3.0f};
    AimAndCompute(frame);
    EXPECT_NEAR(world.lastFacing.x, 0.0f, 1e-6f);
    EXPECT_NEAR(world.lastFacing.y, -1.0f, 1e-6f);
}

TEST(MoveCoverPreviewQuarterTurnTest, FacesTheObjectFromTheSideTheMemberStandsOn)
{
    // a wall at (10, 0, 10) turned a quarter (its first row along world -z), 4 wide, 1 deep
    CoverPreviewCover cover;
    cover.type = kLight;
    cover.object = true;
    // With these rows the object's own x axis points along world -z and its own z axis along world
    // +x.
    cover.objectTransform.rows = {Math::Vector3f{0.0f, 0.0f, -1.0f},
                                  Math::Vector3f{0.0f, 1.0f, 0.0f},
                                  Math::Vector3f{1.0f, 0.0f, 0.0f}};
    cover.objectTransform.position = {10.0f, 0.0f, 10.0f};
    cover.halfWidth = 2.0f;
    // The half sizes set the diagonals that divide the four sides: z' = 0.25 x' rising and z' =
    // -0.25 x' falling. For the point (3, 0) they lie at 0.75 and -0.75, so it is below the first
    // and above the second.
    cover.halfDepth = 0.5f;
    struct Case
    {
        float localX;
        float localZ;
        float angle;
    };
    const float pi = 3.14159265f;
    const Case cases[] = {
        {3.0f, 0.0f, pi},           // below the rising diagonal, above the falling one
        {0.0f, -1.0f, -pi / 2.0f},  // below both
        {0.0f, 1.0f, pi / 2.0f},    // above both
        {-3.0f, 0.0f, 0.0f},        // above the rising, below the falling
    };
    for (const Case& c : cases)
    {
        // local (x', z') in world terms: position + x' row0 + z' row2
        const Math::Vector2f at{10.0f + c.localZ, 10.0f - c.localX};
        const std::array<Math::Vector3f, 3> rows = MoveCoverPreview::QuarterTurnAt(cover, at);
        // the first row is cos(a) row0 - sin(a) row2 of the object
        EXPECT_NEAR(rows[0].x, -std::sin(c.angle), 1e-5f) << c.localX << "," << c.localZ;
        // With row0 = (0, 0, -1) and row2 = (1, 0, 0) the turned first row is (-sin a, 0, -cos a);
        // for a = pi that is (0, 0, 1).
        EXPECT_NEAR(rows[0].z, -std::cos(c.angle), 1e-5f) << c.localX << "," << c.localZ;
        EXPECT_NEAR(rows[1].y, 1.0f, 1e-5f);
    }
    // an object of no width cannot be told apart by side: no turn, no division by zero
    cover.halfWidth = 0.0f;
    const std::array<Math::Vector3f, 3> rows = MoveCoverPreview::QuarterTurnAt(cover, {9.0f, 9.0f});
    // The result is the object's own first row, unchanged.
    EXPECT_NEAR(rows[0].z, -1.0f, 1e-6f);
}

struct CoverPreviewIconTest : ::testing::Test
{
    // The family manager is global, so it is destroyed after each test; otherwise the next one
    // would not begin without tuning. This body runs before the members are destroyed, so the
    // folder still exists at that point.
    ~CoverPreviewIconTest() override { FamilyManager::Destroy(); }
    testsupport::BlueprintFolder folder;
};

TEST_F(CoverPreviewIconTest, OutsideTheTableOrWithoutTuningNoIcon)
{
    // without any tuning group
    EXPECT_FALSE(GetCoverPreviewIcon(0, false).IsValid());

    // The position in type_cover is the cover type's index: tp_open is 0 and tp_light is 1. The
    // tuning then names its entries by these strings.
    folder.Write("attributes.attr", "type_cover = { \"tp_open\", \"tp_light\" }\n");
    folder.Write("Tuning/tuning.attr",
                 "cover = { cover_information = { tp_open = { },\n"
                 "  tp_light = { terrain_cover_preview_icon = \"art/ui/light_ground\" } } }\n");
    // The manager has to exist before the folder loads its files into it.
    ASSERT_TRUE(FamilyManager::Create(GameBlueprints::kBasePath));
    folder.Load();
    const ModTuning::CoverInfo* tuning = GetCoverTuningBag();
    ASSERT_NE(tuning, nullptr);
    ASSERT_EQ(tuning->coverTypes.size(), 2u);

    struct Case
    {
        int32_t index;
        bool object;
    };
    // -1 and 2 lie just outside the two types. The last two rows are inside the table but name no
    // icon: tp_open has none at all and tp_light has one for terrain, not for objects.
    const Case none[] = {
        {-1, false}, {2, false}, {2, true}, {1000000, false}, {0, false}, {1, true},
    };
    for (const Case& c : none)
    {
        EXPECT_FALSE(GetCoverPreviewIcon(c.index, c.object).IsValid())
            << c.index << " " << c.object;
    }
    // a named icon is the resource of that name
    const Inv::RefBase icon = GetCoverPreviewIcon(1, false);
    EXPECT_NE(icon.GetResource(), nullptr);
    EXPECT_TRUE(icon == MakeResourceRef("art/ui/light_ground"));
}

TEST_F(CoverPreviewIconTest, TheInterfaceSceneReadsTheTuningAndTheMirror)
{
    UIWorld mirror;
    // Built before any tuning is loaded and used again after it, so the scene has to look the
    // tuning up at each call instead of keeping what it found at construction.
    GameCoverPreviewScene scene(mirror, nullptr);
    EXPECT_TRUE(scene.PreviewIconName(0, false).empty()) << "no tuning yet";

    folder.Write("attributes.attr", "type_cover = { \"tp_open\", \"tp_light\" }\n");
    // tp_open has no entry here, and tp_light names just the object icon, the reverse of the test
    // above.
    folder.Write("Tuning/tuning.attr",
                 "cover = { cover_information = {\n"
                 "  tp_light = { object_cover_preview_icon = \"art/ui/light_object\" } } }\n");
    ASSERT_TRUE(FamilyManager::Create(GameBlueprints::kBasePath));
    folder.Load();
    EXPECT_EQ(scene.PreviewIconName(1, true), "art/ui/light_object");
    EXPECT_TRUE(scene.PreviewIconName(1, false).empty());
    EXPECT_TRUE(scene.PreviewIconName(2, true).empty());
    EXPECT_TRUE(scene.PreviewIconName(-1, true).empty());
    EXPECT_FALSE(scene.PreviewIconTexture(7, true).IsValid());
    // without a world the ground is flat; entities the mirror does not know give no cover
    EXPECT_EQ(scene.TerrainHeight(3.0f, 4.0f), 0.0f);
    EXPECT_FALSE(scene.HasObjectCover(12));
    scene.FlashCoverObject(12, 1);  // nothing to flash, nothing happens
    // Here the cover type is outside the table as well as the entity being unknown, and the call
    // must still do nothing.
    scene.FlashCoverObject(12, 99);
    EXPECT_FALSE(scene.IsPointerOverUI());
}
