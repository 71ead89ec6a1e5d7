// What lies under the pointer (the hovered unit's blueprint, the ground point inside the world)
// and the heading of an object on the ground plane.
#include "game/gamemodui/panels/hoverinfo.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>

#include "game/gamemod/simulation/simworld.h"
#include "game/gamemodui/controlgroups.h"
#include "game/gamemodui/newmodentityfilter.h"
#include "game/gamemodui/newselectioncl.h"
#include "selectiontestmirror.h"

namespace
{
constexpr float kPi = std::numbers::pi_v<float>;

// The pointer's pick and ground point set by hand.
class PointedSelection final : public NewSelectionCL
{
public:
    // The base class gets null for its first two arguments, so the test needs just a filter, a
    // world and control groups; the pick and the ground point come from the overrides below.
    PointedSelection(UIEntityFilter* filter, UIWorld* world, ControlGroups& ids)
        : NewSelectionCL(nullptr, nullptr, filter, world, ids)
    {
    }
    Visual* PickUnderCursor(int32_t /*mode*/) override { return pointed; }
    // The point is written even when hit is false, so a caller has to go by the return value. The
    // third case below relies on this: a valid-looking point with no hit must not reach the info.
    bool GroundPointUnderCursor(Math::Vector3f& point) override
    {
        point = ground;
        return hit;
    }

    Visual* pointed = nullptr;
    Math::Vector3f ground;
    bool hit = false;
};

TEST(HoverInfo, TheHoveredBlueprintAndTheGroundPointInsideTheWorld)
{
    simtest::SimWorld sim;
    sim.world.GetCollisionSystem().SetPlayArea(100.0f, 100.0f);
    const PropertyBagGroup* bunker = sim.blueprints.Make("bunker", {"health_ext"});
    selectiontest::Mirror mirror;
    UIEntity* entity = mirror.WorldEntity(7, bunker, mirror.own);
    NewModEntityFilter filter(&mirror.world.GetLookup(), SelectionWorldView{});
    ControlGroups ids;
    PointedSelection selection(&filter, &mirror.world, ids);

    HoverInfo info;
    FillHoverInfo(selection, info);
    EXPECT_EQ(info.blueprint, nullptr);
    EXPECT_FALSE(info.hasPosition);

    selection.pointed = mirror.VisualOf(entity);
    // The pointed visual has to be set before Update. The loop then changes only ground and hit
    // without another Update, so FillHoverInfo must ask for the ground point again on each call.
    selection.Update();
    struct Case
    {
        Math::Vector3f ground;
        bool hit;
        bool hasPosition;
    };
    // With a play area of 100 by 100, z = -20 is inside and x = 70 is outside, as for an area
    // reaching 50 each way from the origin.
    for (const Case& c : {Case{{10.0f, 3.0f, -20.0f}, true, true},
                          Case{{70.0f, 0.0f, 0.0f}, true, false},  // outside the world
                          Case{{10.0f, 0.0f, 10.0f}, false, false}})
    {
        selection.ground = c.ground;
        selection.hit = c.hit;
        // The same info is filled again for each case, so a miss must also clear the position that
        // the first case left there.
        FillHoverInfo(selection, info);
        EXPECT_EQ(info.blueprint, bunker);
        EXPECT_FALSE(info.fromRegistry);
        EXPECT_EQ(info.hasPosition, c.hasPosition) << c.ground.x;
        const Math::Vector3f expected = c.hasPosition ? c.ground : Math::Vector3f{};
        EXPECT_EQ(info.position, expected) << c.ground.x;
    }
}

TEST(HoverInfo, GroundHeadingsFromPlusZTowardsPlusX)
{
    struct Case
    {
        Math::Vector3f forward;
        Math::Vector3f up;
        float heading;
    };
    // The heading behaves like atan2(x, z) wrapped into one positive turn: forward (-1, 0, 0)
    // gives -pi/2, and adding 2 pi makes 3 pi/2.
    const Case cases[] = {
        {{0.0f, 0.0f, 1.0f}, {0.0f, 1.0f, 0.0f}, 0.0f},
        {{1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, kPi / 2.0f},
        {{-1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, 3.0f * kPi / 2.0f},
        {{0.0f, 0.0f, -1.0f}, {0.0f, 1.0f, 0.0f}, kPi},
        {{0.0f, 0.5f, 2.0f}, {0.0f, 1.0f, 0.0f}, 0.0f},        // tilted: its ground part counts
        {{0.0f, 1.0f, 0.0f}, {1.0f, 0.0f, 0.0f}, kPi / 2.0f},  // vertical: the up axis
        {{0.0f, 1.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, 0.0f},        // nothing on the ground
    };
    for (const Case& c : cases)
    {
        Math::Matrix43f transform;
        transform.SetRow(1, c.up);
        transform.SetRow(2, c.forward);
        const float heading = GetGroundHeading(transform);
        EXPECT_NEAR(heading, c.heading, 1e-5f) << c.forward.x << " " << c.forward.z;
        // The near check alone would accept a tiny negative value for a heading of 0; these bounds
        // hold the result to zero up to, but not including, a full turn.
        EXPECT_GE(heading, 0.0f);
        EXPECT_LT(heading, 2.0f * kPi);
    }
}
}  // namespace
