// The control-group keys: their names, assigning, selecting (a quick second select centres the
// camera) and adding a group to the selection.
#include "game/gamemodui/bindings/bindingcontrolgroup.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "commandcardfixture.h"
#include "game/gamemodui/controlgroups.h"
#include "game/gamemodui/newselectioncl.h"

namespace
{
using commandcardtest::CommandCardFixture;

// The binding with the test's selection, clock and camera.
class TestControlGroup : public BindingControlGroup
{
public:
    TestControlGroup(BindingHost* host, int32_t group, int32_t mode, NewSelectionCL* selection)
        : BindingControlGroup(host, group, mode), m_selection(selection)
    {
    }
    std::vector<float> gaps;  // the seconds since the last select, one per select
    std::vector<Math::Vector3f> moves;
    bool playingBack = false;

protected:
    NewSelectionCL* GetSelection() const override { return m_selection; }
    bool IsPlayingBack() const override { return playingBack; }
    void MoveCamera(const Math::Vector3f& position) override { moves.push_back(position); }
    float TakeSecondsSinceLastSelect() override
    {
        const float gap = gaps.empty() ? 10.0f : gaps.front();
        if (!gaps.empty())
        {
            gaps.erase(gaps.begin());
        }
        return gap;
    }

private:
    NewSelectionCL* m_selection;
};

class ControlGroupTest : public CommandCardFixture
{
protected:
    void SetUp() override
    {
        CommandCardFixture::SetUp();
        // The selection's own recall clock steps a second a call, so it never centres itself.
        selection.SetClock([this] { return clock += 1.0; });
        a = MakeSquad(0.0f, 2);
        b = MakeSquad(10.0f, 2);
    }
    std::vector<uint32_t> Selected() const
    {
        std::vector<uint32_t> ids = selection.GetSelectedEntityIDs();
        std::sort(ids.begin(), ids.end());
        return ids;
    }
    std::vector<uint32_t> Members(std::initializer_list<const Squad*> squads) const
    {
        std::vector<uint32_t> ids;
        for (const Squad* squad : squads)
        {
            ids.insert(ids.end(), squad->GetMemberIDs().begin(), squad->GetMemberIDs().end());
        }
        std::sort(ids.begin(), ids.end());
        return ids;
    }

    double clock = 0.0;
    ControlGroups groups;
    NewSelectionCL selection{nullptr, nullptr, nullptr, &mirror.world, groups};
    Squad* a = nullptr;
    Squad* b = nullptr;
};

TEST_F(ControlGroupTest, EachModeReadsItsKeyByGroupNumber)
{
    ASSERT_TRUE(binder.LoadKeyText(
        R"(bindings = { hkgroup_set3 = "Ctrl+3", hkgroup_select3 = "3", hkgroup_shiftselect3 = "Shift+3" })",
        "keys"));
    for (int32_t mode = 0; mode < 3; ++mode)
    {
        SCOPED_TRACE(mode);
        BindingControlGroup binding(&host, 3, mode);
        ASSERT_EQ(binding.GetHotkeys().size(), 1u);
        EXPECT_TRUE(binding.GetHotkeys().front().IsSet());
        BindingControlGroup other(&host, 4, mode);
        EXPECT_FALSE(other.GetHotkeys().front().IsSet());
    }
    BindingUpdateContext observer(&sim.world, &mirror.world, nullptr, proxy.get());
    BindingControlGroup binding(&host, 0, 1);
    EXPECT_FALSE(binding.IsActive(observer));
    EXPECT_TRUE(binding.IsActive(*context));
}

// Two presses of the select key within 0.3 seconds select the group twice and centre the
// camera on it; a third after a pause only selects. Nothing happens while a replay plays.
TEST_F(ControlGroupTest, AQuickSecondSelectCentresTheCamera)
{
    TestControlGroup set(&host, 4, BindingControlGroup::Mode_Set, &selection);
    TestControlGroup select(&host, 4, BindingControlGroup::Mode_Select, &selection);
    selection.AddSquad(mirror.world.GetLookup().FindUISquad(b->GetID()));
    set.Execute(*context);
    selection.ClearSelection();

    select.gaps = {5.0f, 0.2f, 2.0f};
    select.Execute(*context);
    EXPECT_EQ(Selected(), Members({b}));
    EXPECT_TRUE(select.moves.empty());
    selection.ClearSelection();
    select.Execute(*context);
    EXPECT_EQ(Selected(), Members({b}));
    ASSERT_EQ(select.moves.size(), 1u);
    EXPECT_FLOAT_EQ(select.moves[0].x, 10.0f);  // where the group's units stand
    select.Execute(*context);
    EXPECT_EQ(select.moves.size(), 1u);

    selection.ClearSelection();
    select.playingBack = true;
    select.Execute(*context);
    EXPECT_TRUE(Selected().empty());
}

// The add key adds the group's units to the selection; when all of them are selected already
// it takes them out instead.
TEST_F(ControlGroupTest, TheAddKeyTogglesAFullySelectedGroup)
{
    TestControlGroup add(&host, 2, BindingControlGroup::Mode_Add, &selection);
    selection.AssignControlGroup(2, std::vector<uint32_t>(Members({b})));
    selection.AddSquad(mirror.world.GetLookup().FindUISquad(a->GetID()));
    ASSERT_EQ(Selected(), Members({a}));

    add.Execute(*context);
    EXPECT_EQ(Selected(), Members({a, b}));
    add.Execute(*context);
    EXPECT_EQ(Selected(), Members({a}));
}
}  // namespace
