// The threat arrow: the wish a script leaves in the binding reaches the screen-edge arrow panel
// each frame, blue as the objective clip and otherwise as the threat clip; a target that is gone
// hides the arrow at the next frame while the wish stays; hiding leaves the objective arrow to
// its own binding.
#include "game/gamemodui/bindings/bindingthreatarrows.h"

#include <gtest/gtest.h>

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/squad/squad.h"
#include "game/gamemod/simulation/simworld.h"
#include "game/gamemodui/bindingupdatecontext.h"

namespace
{
// The arrow panel's fields as the binding writes them; the objective arrow starts as the
// objectives binding left it.
struct FakeArrowPanel : ThreatArrowPanelTarget
{
    void SetArrowTarget(const Math::Vector3f& position) override { target = position; }
    void SetObjectiveWanted(bool wanted) override { objective = wanted; }
    void SetInward(bool value) override { inward = value; }
    void SetThreatWanted(bool wanted) override { threat = wanted; }

    Math::Vector3f target{0.0f, 0.0f, 0.0f};
    bool objective = false;
    bool inward = false;
    bool threat = false;
};

class ThreatArrowsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        BindingThreatArrows::SetPanelFinder([this] { return &panel; });
        member = sim.blueprints.Make("raider", {});
        squad = sim.SpawnSquad(sim.SquadBlueprint("squad\\raiders"), member, 1002, 2, 40.0f, 8.0f,
                               2.0f);
        loner = sim.Spawn(member, 1002, -30.0f, 5.0f);
    }
    void TearDown() override { BindingThreatArrows::SetPanelFinder({}); }
    void Frame() { arrows.Update(context); }

    simtest::SimWorld sim;
    const PropertyBagGroup* member = nullptr;
    Squad* squad = nullptr;
    Entity* loner = nullptr;
    FakeArrowPanel panel;
    BindingThreatArrows arrows{nullptr};
    BindingUpdateContext context{&sim.world, nullptr, nullptr, nullptr};
};

TEST_F(ThreatArrowsTest, TheWishChoosesTheClipAndTheTargetsPlace)
{
    struct Case
    {
        const char* name;
        bool squadTarget;
        bool inward;
        bool blue;
        bool objective;
        bool threat;
        Math::Vector3f target;
    } cases[] = {
        {"threat at a squad's centre", true, false, false, false, true, {41.0f, 0.0f, 8.0f}},
        {"threat pointing inward", true, true, false, false, true, {41.0f, 0.0f, 8.0f}},
        {"blue: the objective clip", true, false, true, true, false, {41.0f, 0.0f, 8.0f}},
        {"an entity, blue and inward", false, true, true, true, false, {-30.0f, 0.0f, 5.0f}},
    };
    for (const Case& c : cases)
    {
        panel = FakeArrowPanel();
        if (c.squadTarget)
        {
            arrows.SetSquadArrow(squad->GetID(), true, c.inward, c.blue);
        }
        else
        {
            arrows.SetEntityArrow(loner->GetID(), c.inward, c.blue);
        }
        Frame();
        EXPECT_EQ(panel.objective, c.objective) << c.name;
        EXPECT_EQ(panel.threat, c.threat) << c.name;
        EXPECT_EQ(panel.inward, c.inward) << c.name;
        EXPECT_EQ(panel.target, c.target) << c.name;
    }
    EXPECT_TRUE(arrows.IsActive(context));
}

TEST_F(ThreatArrowsTest, ADeadSquadsArrowGoesAtTheNextFrameAndTheWishStays)
{
    arrows.SetSquadArrow(squad->GetID(), true, true, true);
    Frame();
    ASSERT_TRUE(panel.objective);
    for (const uint32_t id : squad->GetMemberIDs())
    {
        sim.world.GetEntityFromID(id)->ClearEntityFlag(Entity::EF_Alive);
    }
    Frame();
    EXPECT_FALSE(panel.objective);
    EXPECT_FALSE(panel.threat);
    EXPECT_FALSE(panel.inward);
    EXPECT_TRUE(arrows.IsArrowActive());

    // An entity id that names nothing is gone as well.
    arrows.SetEntityArrow(987654, false, false);
    panel.threat = true;
    Frame();
    EXPECT_FALSE(panel.threat);
}

TEST_F(ThreatArrowsTest, HidingLeavesTheObjectiveArrowToItsBinding)
{
    arrows.SetSquadArrow(squad->GetID(), true, true, false);
    Frame();
    ASSERT_TRUE(panel.threat);
    arrows.HideArrow();
    panel.objective = true;  // the objectives binding points at its objective
    Frame();
    EXPECT_FALSE(panel.threat);
    EXPECT_FALSE(panel.inward);
    EXPECT_TRUE(panel.objective);
    EXPECT_EQ(arrows.GetTargetId(), squad->GetID());

    // A squad wish with show false hides as well.
    arrows.SetSquadArrow(squad->GetID(), false, false, false);
    panel.threat = true;
    Frame();
    EXPECT_FALSE(panel.threat);
}

TEST_F(ThreatArrowsTest, WithoutAPanelNothingIsWritten)
{
    BindingThreatArrows::SetPanelFinder([]() -> ThreatArrowPanelTarget* { return nullptr; });
    arrows.SetSquadArrow(squad->GetID(), true, false, false);
    Frame();
    BindingThreatArrows::SetPanelFinder({});
    Frame();
    EXPECT_FALSE(panel.threat);
}
}  // namespace
