// The animator visual's context: its name, marker transforms, the event route of
// "triggerevent" through the entered behaviour containers, and the contact channels.
#include "game/simvis/animatordcacontext.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/util/dcakey.h"
#include "game/simvis/animatorvisual.h"
#include "shared/dataconditionaction/actionfixture.h"
#include "shared/dataconditionaction/dcaactioncontainer.h"
#include "shared/dataconditionaction/dcabehaviourbpcontainer.h"
#include "shared/dataconditionaction/dcadata.h"

namespace
{
using dca::GetKey;

// A visual without attachments whose marker "hull" has the given matrix.
class MarkedVisual final : public AnimatorVisual
{
public:
    explicit MarkedVisual(const Math::Matrix43f& marker)
        : AnimatorVisual(-1, Inv::RefBase(), Math::Matrix43f::Identity(), 1u), m_marker(marker)
    {
    }
    // Handle 3 is the one number GetMarkerTransform below accepts, so the test fails if the
    // context passes on another handle than the one found here.
    int32_t FindMarker(const char* name) const override
    {
        return std::string(name) == "hull" ? 3 : -1;
    }
    // For another handle `out` is left as it was. The identity the test sees after a failed lookup
    // therefore has to be written by the context, not by this override.
    bool GetMarkerTransform(int32_t handle, Math::Matrix43f& out) const override
    {
        if (handle != 3)
        {
            return false;
        }
        out = m_marker;
        return true;
    }

private:
    Math::Matrix43f m_marker;
};

// A context may exist without a visual: it then answers with a placeholder name and counts as
// invisible. With a visual, visibility is read through at each call, so SetVisible(false) shows at
// once.
TEST(AnimatorDCAContext, NameComesFromTheVisual)
{
    AnimatorDCAContext alone(nullptr);
    EXPECT_STREQ("NULL AnimatorVisual", alone.GetName());
    EXPECT_FALSE(alone.IsVisible());
    MarkedVisual visual(Math::Matrix43f::Identity());
    EXPECT_STREQ("", visual.GetDCAContext().GetName());
    EXPECT_TRUE(visual.GetDCAContext().IsVisible());
    visual.SetVisible(false);
    EXPECT_FALSE(visual.GetDCAContext().IsVisible());
}

TEST(AnimatorDCAContext, MarkerTransforms)
{
    Math::Matrix43f degenerate = Math::Matrix43f::Identity();
    // The first row becomes all zero, so the 3x3 part has determinant 0 and no rotation can be
    // recovered from it.
    degenerate.m[0][0] = 0.0f;  // a flat rotation
    degenerate.SetRow(3, {1.0f, 2.0f, 3.0f});
    Math::Matrix43f tiny = Math::Matrix43f::Identity();
    // Half the 1e-6 limit and off the diagonal, where the expected matrix `at4` holds 0.
    tiny.m[1][0] = 5e-7f;
    tiny.SetRow(3, {4.0f, 0.0f, 0.0f});
    struct Case
    {
        const char* what;
        Math::Matrix43f marker;
        Math::Matrix43f expected;
    };
    Math::Matrix43f at123 = Math::Matrix43f::Identity();
    at123.SetRow(3, {1.0f, 2.0f, 3.0f});
    Math::Matrix43f at4 = Math::Matrix43f::Identity();
    at4.SetRow(3, {4.0f, 0.0f, 0.0f});
    const Case cases[] = {
        {"degenerate rotation: identity, position kept", degenerate, at123},
        {"elements below 1e-6 become 0", tiny, at4},
    };
    for (const Case& c : cases)
    {
        MarkedVisual visual(c.marker);
        AnimatorDCAContext& context = visual.GetDCAContext();
        const int32_t marker = context.FindMarker("hull");
        ASSERT_EQ(3, marker);
        Math::Matrix43f out;
        ASSERT_TRUE(context.GetMarkerTransform(marker, out)) << c.what;
        EXPECT_EQ(c.expected, out) << c.what;
        // `out` still holds the marker's matrix from the call above, so this also shows that a
        // failed lookup overwrites it.
        EXPECT_FALSE(context.GetMarkerTransform(context.FindMarker("missing"), out)) << c.what;
        EXPECT_EQ(Math::Matrix43f::Identity(), out) << c.what;
    }
    // The context itself without an executing action: identity, false.
    MarkedVisual visual(Math::Matrix43f::Identity());
    // Starts away from the identity, so that the check below proves the call wrote to it.
    Math::Matrix43f out = at123;
    EXPECT_FALSE(visual.GetDCAContext().GetMarkerTransform(-1, out));
    EXPECT_EQ(Math::Matrix43f::Identity(), out);
}

// "triggerevent" records what it is given; "other" is any other command.
constexpr const char* kTriggerCommands = R"(CommandBPDatabase = {
  { name = "triggerevent", parameters = { { name = "value" }, { name = "bind" } } },
})";

// Sets up one container whose single behaviour waits for the event "boom", attached to m_data. The
// test hands in a second Data as the caller's, so the pointer that gets recorded tells which route
// the command took.
class AnimatorDCAContextTriggerTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_folder.Write("config/CommandBPDatabase.lua", kTriggerCommands);
        // The alias has to exist before CommandBPDatabase::Create reads through "DCATEST:", and
        // the command has to be in the database before a function is registered for it.
        ASSERT_TRUE(fs::FilePath::AddAlias("DCATEST", "dcatest", m_folder.Path(), 100));
        ASSERT_TRUE(CommandBPDatabase::Create("DCATEST:"));
        ASSERT_NE(0, CommandBPDatabase::Instance()->RegisterFunction(
                         "triggerevent", new dcatest::RecordingFunction(m_record)));
        m_bp.AddEvent(GetKey("boom"));
        // The event is added before the tables are built, and the tables are built before m_data
        // is made from the blueprint.
        m_bp.BuildRuntimeTables();
        m_data = std::make_unique<dca::Data>(m_bp);
        dca::BehaviourBP behaviour;
        behaviour.name = "on_boom";
        dca::SubCondition boom;
        boom.type = dca::SubConditionType::Event;
        boom.name = GetKey("boom");
        behaviour.condition = {boom};
        m_behaviours.Add(behaviour);
        m_container = std::make_unique<dca::BehaviourContainer>(*m_data, m_behaviours, m_actions);
        m_container->AttachToData(*m_data);
    }
    void TearDown() override
    {
        // Members are destroyed only after TearDown, so without this reset the container would
        // outlive the command database released on the next line.
        m_container.reset();
        CommandBPDatabase::Release();
        fs::FilePath::RemoveAlias("DCATEST", "dcatest");
    }

    testsupport::TempFolder m_folder;
    dcatest::Record m_record;
    // Declaration order matters: m_data is made from m_bp, and m_container, which is attached to
    // m_data, comes last and so would be the first to be destroyed.
    dca::DataBP m_bp;
    std::unique_ptr<dca::Data> m_data;
    dca::BehaviourBPContainer m_behaviours;
    dca::ActionContainer m_actions;
    std::unique_ptr<dca::BehaviourContainer> m_container;
};

TEST_F(AnimatorDCAContextTriggerTest, TriggerEventGoesThroughTheEnteredContainers)
{
    // Made from the same blueprint as m_data, so both know "boom" and only the pointer tells them
    // apart.
    dca::Data callerData(m_bp);
    struct Case
    {
        const char* name;
        std::vector<std::string> arguments;
        bool entered;
        // True where the command must run on the container's m_data, false where it must stay with
        // the caller's data.
        bool containerRoute;
    };
    const Case cases[] = {
        {"triggerevent", {"boom", "x"}, true, true},
        {"TriggerEvent", {"boom", "x"}, true, true},
        {"TRIGGEREVENT", {"boom", "x"}, true, true},
        // One argument: the invalid key, which no container waits for.
        {"triggerevent", {"boom"}, true, false},
        {"triggerevent", {"quiet", "x"}, true, false},
        {"triggerevent", {"boom", "x"}, false, false},
    };
    for (const Case& c : cases)
    {
        AnimatorDCAContext context(nullptr);
        if (c.entered)
        {
            context.EnterContainer(*m_container);
            context.EnterContainer(*m_container);  // once
            EXPECT_EQ(1u, context.GetEnteredCount());
        }
        m_record.data.clear();
        // The command is always built under its lower-case name. Only the name given to
        // ExecuteCommand varies, so the mixed-case rows test the context's own comparison.
        const dca::ActionCommand command = dcatest::MakeCommand("triggerevent", c.arguments);
        context.ExecuteCommand(c.name, command, 0.0f, context, &callerData);
        // One record exactly: the command runs on one of the two data, never on both.
        ASSERT_EQ(1u, m_record.data.size()) << c.name << " " << c.arguments.size();
        EXPECT_EQ(c.containerRoute ? m_data.get() : &callerData, m_record.data[0])
            << c.name << " " << c.arguments[0];
        // One leave undoes both enters, so entries are not counted. In the last case the container
        // was never entered and the count simply stays at 0.
        context.LeaveContainer(*m_container);
        EXPECT_EQ(0u, context.GetEnteredCount());
    }
}

TEST(AnimatorDCAContext, SixteenContactChannelsWithIdsNeverReused)
{
    AnimatorDCAContext context(nullptr);
    int32_t last = -1;
    EXPECT_FALSE(context.LastOpened(last));
    // The failed call still writes: -1 has become 0, the id that stands for no channel.
    EXPECT_EQ(0, last);
    for (int32_t i = 1; i <= AnimatorDCAContext::kChannelCount; ++i)
    {
        EXPECT_EQ(i, context.OpenChannel());
    }
    EXPECT_EQ(0, context.OpenChannel());  // the 17th
    context.SetChannelValue(5, 1, 2.5f);
    EXPECT_EQ(2.5f, context.GetChannelValue(5, 1));
    context.SetChannelValue(5, 3, 1.0f);  // no such value: nothing
    context.CloseChannel(5);
    EXPECT_EQ(-1, context.FindChannel(5));
    // The refused 17th call used up no id, so the next one after 16 is 17.
    EXPECT_EQ(17, context.OpenChannel());
    // Channel 5 was the fifth opened and sat in slot 4, counted from 0. From here on a slot can't
    // be worked out from an id.
    EXPECT_EQ(4, context.FindChannel(17));  // the freed slot
    // The 2.5 that channel 5 left at this index is cleared when the slot is taken again.
    EXPECT_EQ(0.0f, context.GetChannelValue(17, 1));
    ASSERT_TRUE(context.LastOpened(last));
    EXPECT_EQ(17, last);
    context.CloseChannel(17);
    // Closing the newest channel doesn't fall back to an older one, although 15 are still open,
    // and `last` keeps 17.
    EXPECT_FALSE(context.LastOpened(last));
    EXPECT_EQ(17, last);
}
}  // namespace
