// The multi-selection row: the binding group's run of its children, when the row is active,
// and which squad the pointer is over.
#include "game/gamemodui/bindings/bindingmultiselectgroup.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/platform/input.h"
#include "game/gamemodui/bindings/bindingmultiselectportrait.h"
#include "game/scaleform/sfbutton.h"
#include "portraitfixture.h"

namespace
{
using Log = std::vector<std::string>;

// A child that logs the host's protocol and takes the input it is told to.
class ChildProbe : public Binding
{
public:
    ChildProbe(BindingHost* host, Log& log, std::string name)
        : Binding(host), m_log(log), m_name(std::move(name))
    {
    }
    ~ChildProbe() override { m_log.push_back(m_name + " deleted"); }
    bool IsActive(const BindingUpdateContext& /*context*/) override { return active; }
    bool Bind() override
    {
        m_log.push_back(m_name + " bind");
        return true;
    }
    void Unbind() override { m_log.push_back(m_name + " unbind"); }
    void Update(const BindingUpdateContext& /*context*/) override
    {
        m_log.push_back(m_name + " update");
    }
    bool OnInput(const Plat::InputEvent* /*event*/) override
    {
        m_log.push_back(m_name + " input");
        return takesInput;
    }
    bool active = true;
    bool takesInput = false;

private:
    // Held by reference, so the probes of one test write into a single log and their relative
    // order can be compared. The log must outlive each probe, because the destructor writes to it
    // too.
    Log& m_log;
    std::string m_name;
};

class BindingMultiSelectGroupTest : public portraittest::PortraitFixture
{
protected:
    // The group is both added to the host and registered as its MultiSelectGroup field. The raw
    // pointer kept here is only for looking at it.
    void SetUp() override
    {
        PortraitFixture::SetUp();
        group = new BindingMultiSelectGroup(&host);
        host.AddBinding(group);
        host.SetFieldBinding(BindingHostField::MultiSelectGroup, group);
    }
    // Gives null if the child at that place is not a portrait. The index is not checked, so
    // callers keep it below the number of children.
    BindingMultiSelectPortrait* Mini(size_t index) const
    {
        return dynamic_cast<BindingMultiSelectPortrait*>(group->GetChildren()[index].get());
    }
    Squad* Line(float x) { return MakeSquad(lineBlueprint, member, 2, x); }

    BindingMultiSelectGroup* group = nullptr;  // owned by the host
    // sim belongs to the base fixture, which is constructed before these initialisers run, so both
    // blueprints can be made here.
    const PropertyBagGroup* member = sim.blueprints.Make("ebps\\trooper", {});
    const PropertyBagGroup* lineBlueprint = sim.SquadBlueprint("sbps\\line");
};

TEST_F(BindingMultiSelectGroupTest, AGroupRunsItsChildrenThroughTheHostsProtocol)
{
    Log log;
    {
        // The host lives in an inner scope so that its destruction, and the children's with it,
        // happens before the last check of the log.
        BindingHost own(nullptr, nullptr);
        auto* outer = new BindingGroup(&own);
        own.AddBinding(outer);
        auto first = std::make_unique<ChildProbe>(&own, log, "a");
        auto second = std::make_unique<ChildProbe>(&own, log, "b");
        // The raw pointers are taken before the moves, which leave the unique_ptrs empty.
        ChildProbe* a = first.get();
        ChildProbe* b = second.get();
        outer->AddChild(std::move(first));
        outer->AddChild(std::move(second));
        // A null child is dropped, not stored: the count below stays at two.
        outer->AddChild(nullptr);
        ASSERT_EQ(outer->GetChildren().size(), 2u);

        // An inactive child is neither bound nor updated, so only "a" appears, bound before its
        // first update.
        b->active = false;
        own.Update(context);
        EXPECT_EQ(log, (Log{"a bind", "a update"}));
        log.clear();
        // "a" is bound already and just updates; "b" is bound and updated within the same frame.
        b->active = true;
        own.Update(context);
        EXPECT_EQ(log, (Log{"a update", "b bind", "b update"}));
        log.clear();
        // A child that turns inactive is unbound in the next update and gets no update of its own
        // in that frame.
        a->active = false;
        own.Update(context);
        EXPECT_EQ(log, (Log{"a unbind", "b update"}));
        EXPECT_FALSE(a->IsBound());

        // Input goes to the bound children in order until one takes it.
        const Plat::InputEvent event{};
        log.clear();
        // "a" is unbound and is not asked. "b" is asked but declines, so the host reports the
        // event as not taken.
        EXPECT_FALSE(own.OnInput(&event));
        EXPECT_EQ(log, (Log{"b input"}));
        b->takesInput = true;
        EXPECT_TRUE(own.OnInput(&event));

        // The group going unbinds its bound children with it.
        log.clear();
        // "a" was unbound earlier and must not be unbound twice, so "b" alone is logged.
        BindingHost::ForceUnbind(*outer);
        EXPECT_EQ(log, (Log{"b unbind"}));
        EXPECT_FALSE(b->IsBound());
        log.clear();
    }
    // Destruction adds no further unbind, since nothing was bound any more, and the children go in
    // the order they were added.
    EXPECT_EQ(log, (Log{"a deleted", "b deleted"}));
}

TEST_F(BindingMultiSelectGroupTest, TheRowIsActiveForSeveralSquadsOrOneEntityTheyMayCommand)
{
    // Before anything is selected the row already has its eight portraits, each with its place as
    // index, no squad and panel slot 0.
    ASSERT_EQ(group->GetChildren().size(), 8u);
    for (size_t i = 0; i < 8; ++i)
    {
        ASSERT_NE(Mini(i), nullptr);
        EXPECT_EQ(Mini(i)->GetIndex(), static_cast<int32_t>(i));
        EXPECT_EQ(Mini(i)->GetSquadID(), Squad::InvalidID);
        EXPECT_EQ(Mini(i)->GetPanelSlot(), 0);
    }
    Squad* first = Line(0.0f);
    Squad* second = Line(10.0f);
    Entity* loose = MakeEntity(member, 20.0f);
    Squad* theirs = sim.SpawnSquad(lineBlueprint, member, simtest::kEnemy, 1, 30.0f, 0.0f);
    // This squad is spawned through sim directly, so its squad and one member are entered in the
    // mirror world by hand; Select and the UI lookups work on mirrored squads.
    mirror.AddSquad(theirs->GetID(), {mirror.AddEntity(theirs->GetMemberIDs()[0], {})});
    struct Case
    {
        const char* name;
        std::vector<const Squad*> squads;
        const Entity* entity;
        bool active;
    };
    const Case cases[] = {
        {"nothing", {}, nullptr, false},
        {"one squad", {first}, nullptr, false},
        {"two squads", {first, second}, nullptr, true},
        {"an entity", {}, loose, true},
        {"another player's squads", {first, theirs}, nullptr, false},
    };
    // The cases share one group, so their order also covers the changes: the row binds at "two
    // squads", stays bound for "an entity" and must unbind and drop its widget at the last case.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Select(c.squads, c.entity);
        Frame();
        EXPECT_EQ(group->IsBound(), c.active);
        EXPECT_EQ(group->GetGroupWidget() != nullptr, c.active);
        // The row's portraits stand for its squads: the first runs while there is one, the
        // last of eight never for fewer squads.
        const bool firstRuns = c.active && !c.squads.empty();
        EXPECT_EQ(Mini(0)->IsBound(), firstRuns);
        EXPECT_EQ(Mini(0)->GetButton() != nullptr, firstRuns);
        EXPECT_FALSE(Mini(7)->IsBound());
    }
    // The same two squads made the row active above. With the context's last two arguments null,
    // the group is not active for them.
    BindingUpdateContext observer(&sim.world, &mirror.world, nullptr, nullptr);
    UISquadGroupTemp both;
    both.Add(mirror.world.FindUISquad(first->GetID()));
    both.Add(mirror.world.FindUISquad(second->GetID()));
    observer.Update(UIEntityGroupTemp(), both, UIEntityGroupTemp());
    EXPECT_FALSE(group->IsActive(observer));
}

TEST_F(BindingMultiSelectGroupTest, TheHoveredSquadIsThatOfTheMiniPortraitUnderThePointer)
{
    Squad* first = Line(0.0f);
    Squad* second = Line(10.0f);
    Select({first, second});
    Frame();
    ASSERT_NE(Mini(1)->GetButton(), nullptr);
    // Portraits follow the order of the selection, so index 1 stands for the second squad.
    EXPECT_EQ(Mini(1)->GetSquadID(), second->GetID());
    EXPECT_EQ(group->GetHoveredSquad(), nullptr) << "the pointer is over no mini portrait";

    SFButton* button = Mini(1)->GetButton();
    // No Frame runs from here on, so the squad IDs set by hand stay as they are. The hovered index
    // is kept even when the portrait under the pointer has no squad.
    Mini(1)->SetSquadID(Squad::InvalidID);
    button->OnRollOver();
    EXPECT_EQ(group->GetHoveredIndex(), 1);
    EXPECT_EQ(group->GetHoveredSquad(), nullptr) << "the portrait stands for no squad";
    Mini(1)->SetSquadID(second->GetID());
    // The squad is looked up at the time of the call: a new ID shows at once, without another
    // roll-over.
    EXPECT_EQ(group->GetHoveredSquad(), second);
    EXPECT_EQ(host.GetHoverCursorKey(), Dictionary::Key::INVALID) << "no qualified cursor";
    Mini(1)->SetSquadID(987654);
    EXPECT_EQ(group->GetHoveredSquad(), nullptr) << "a squad that is gone";
    button->OnRollOut();
    EXPECT_EQ(group->GetHoveredIndex(), -1);
    EXPECT_EQ(group->GetHoveredSquad(), nullptr);

    // Index 8 is one past the last portrait, 7, and must give null instead of reading beyond the
    // children.
    group->SetHoveredIndex(8);
    EXPECT_EQ(group->GetHoveredSquad(), nullptr);
}
}  // namespace
