// The selection control: control groups, recall, sub-selection, new entities and the hover.
#include "game/gamemodui/newselectioncl.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "game/gamemodui/controlgroups.h"
#include "game/gamemodui/newmodentityfilter.h"
#include "testvisual.h"
#include "uitargetfixture.h"

namespace
{
using uitargettest::Mirror;

// Answers the pointer from a hand-set visual in place of the camera's pick.
class TestSelection : public NewSelectionCL
{
public:
    // The base gets null for its first two arguments; the test supplies time, camera moves and the
    // pick itself. Both callbacks capture this, so the object must stay at one address, as it does
    // behind the fixture's unique_ptr.
    TestSelection(UIEntityFilter* filter, UIWorld* world, ControlGroups& ids)
        : NewSelectionCL(nullptr, nullptr, filter, world, ids)
    {
        SetClock([this] { return now; });
        SetCentreCamera(
            [this](const Math::Vector3f& at)
            {
                ++centred;
                centre = at;
            });
    }
    Visual* PickUnderCursor(int32_t /*mode*/) override { return pointed; }

    double now = 10.0;
    int centred = 0;
    Math::Vector3f centre;
    Visual* pointed = nullptr;
};

// Tallies the notifications and ignores their arguments. The first two count visuals one by one,
// the other two count whole changes, so one Select of five visuals raises changed by one.
class Counter : public INewSelectionObserver
{
public:
    void OnVisualSelected(const Visual* /*visual*/) override { ++selected; }
    void OnVisualDeselected(const Visual* /*visual*/) override { ++deselected; }
    void OnSelectionReplaced(bool /*nonEmpty*/) override { ++replaced; }
    void OnSelectionChanged(bool /*nonEmpty*/) override { ++changed; }
    int selected = 0;
    int deselected = 0;
    int replaced = 0;
    int changed = 0;
};

// Six entities with ids 1 to 6, so index i holds id i + 1, each standing at x = id. Ids 1 and 2
// form squad 50, ids 3 and 4 squad 51, and ids 5 and 6 have no squad.
struct Fixture
{
    Fixture() : filter(&mirror.world.GetLookup(), SelectionWorldView{})
    {
        for (uint32_t id = 1; id <= 6; ++id)
        {
            entities.push_back(mirror.AddEntity(id, {static_cast<float>(id), 0.0f, 0.0f}));
        }
        squadA = mirror.AddSquad(50, {entities[0], entities[1]});
        squadB = mirror.AddSquad(51, {entities[2], entities[3]});
        selection = std::make_unique<TestSelection>(&filter, &mirror.world, ids);
    }
    std::vector<Visual*> VisualsOf(std::initializer_list<size_t> indices) const
    {
        std::vector<Visual*> out;
        for (size_t i : indices)
        {
            out.push_back(mirror.VisualOf(entities[i]));
        }
        return out;
    }

    // Declaration order matters: the filter is built from the mirror's lookup, and the selection,
    // which is handed the filter, the world and the ids, comes last so that it is destroyed first.
    Mirror mirror;
    NewModEntityFilter filter;
    ControlGroups ids;
    std::vector<UIEntity*> entities;
    UISquad* squadA = nullptr;
    UISquad* squadB = nullptr;
    std::unique_ptr<TestSelection> selection;
};

TEST(NewSelectionCL, AVisualBelongsToOneControlGroup)
{
    Fixture f;
    f.selection->AssignControlGroup(3, f.VisualsOf({0, 1, 4}));
    EXPECT_EQ(f.ids.GetGroup(3), (std::vector<uint32_t>{1, 2, 5}));
    f.selection->AssignControlGroup(5, f.VisualsOf({1, 5}));
    // Id 2 (index 1) moved to group 5 along with id 6, so it has left group 3, while 1 and 5 stay
    // there.
    EXPECT_EQ(f.ids.GetGroup(3), (std::vector<uint32_t>{1, 5}));
    EXPECT_EQ(f.ids.GetGroup(5), (std::vector<uint32_t>{2, 6}));
    EXPECT_EQ(f.selection->GetControlGroup(3).size(), 2u);
    EXPECT_TRUE(f.selection->GetControlGroup(5).Contains(f.mirror.VisualOf(f.entities[1])));
    // Squad 50 is now split, id 1 in group 3 and id 2 in group 5, so both groups are reported.
    EXPECT_EQ(f.selection->GetControlGroupsOfSquad(f.squadA), (std::vector<int32_t>{3, 5}));
    // Beyond the groups: an empty group; assigning grows the list.
    EXPECT_TRUE(f.selection->GetControlGroup(12).empty());
    f.selection->AssignControlGroup(11, f.VisualsOf({2}));
    EXPECT_EQ(f.selection->GetControlGroupCount(), 12u);
}

TEST(NewSelectionCL, RecallSelectsThenADoublePressCentres)
{
    Fixture f;
    f.selection->AssignControlGroup(2, f.VisualsOf({0, 4}));
    Counter counter;
    f.selection->AttachObserver(&counter);

    struct Press
    {
        double at;
        int centred;
        int replaced;
    };
    // Member 1 brings its whole squad (entity 2); the third press is too late to centre.
    const Press presses[] = {{10.0, 0, 1}, {10.2, 1, 1}, {10.5, 1, 2}, {11.0, 1, 3}};
    // The press at 10.2 comes 0.2 s after the first: it moves the camera and replaces nothing, so
    // replaced stays at 1. At 10.5 and 11.0 the gaps are 0.3 s and 0.5 s, and both presses select
    // again.
    for (const Press& press : presses)
    {
        f.selection->now = press.at;
        f.selection->RecallControlGroup(2);
        EXPECT_EQ(f.selection->centred, press.centred) << press.at;
        EXPECT_EQ(counter.replaced, press.replaced) << press.at;
    }
    EXPECT_EQ(f.selection->GetSelectedEntityIDs(), (std::vector<uint32_t>{1, 2, 5}));
    // The centre averages all three selected entities, including id 2, which is not in the group
    // but came with its squad: (1 + 5 + 2) / 3 is about 2.67.
    EXPECT_FLOAT_EQ(f.selection->centre.x, (1.0f + 5.0f + 2.0f) / 3.0f);
    f.selection->RecallControlGroup(40);  // nothing
    EXPECT_EQ(counter.replaced, 3);
    // The counter is declared after the fixture and so is destroyed before it; detaching keeps the
    // selection from holding a pointer to it.
    f.selection->DetachObserver(&counter);
}

TEST(NewSelectionCL, DeadMembersAreNotRecalled)
{
    Fixture f;
    f.selection->AssignControlGroup(1, f.VisualsOf({4, 5}));
    // The change comes after the assignment, so it is the recall that has to leave id 6 out.
    f.entities[5]->SetFlagsInAllSlots(UIEntityState::kFlagSpawned);
    f.selection->RecallControlGroup(1);
    EXPECT_EQ(f.selection->GetSelectedEntityIDs(), std::vector<uint32_t>{5});
}

// The search runs from 1 to 9, tries 0 last and gives -1 when all ten are used. Groups promised to
// scripted squads count as used: with 1 and 2 filled and 3 promised the answer is 4.
TEST(NewSelectionCL, FreeControlGroupOrder)
{
    struct Case
    {
        std::vector<int32_t> taken;
        std::vector<int32_t> scripted;
        int32_t expected;
    };
    const Case cases[] = {
        {{}, {}, 1},
        {{1, 2}, {3}, 4},
        {{1, 2, 3, 4, 5}, {6, 7, 8, 9}, 0},
        {{1, 2, 3, 4, 5, 6, 7, 8, 9}, {0}, -1},
        {{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, {}, -1},
    };
    for (const Case& c : cases)
    {
        Fixture f;
        for (int32_t group : c.taken)
        {
            // An entity belongs to one group, so each taken group gets an entity of its own; ids
            // from 100 stay clear of the fixture's 1 to 6.
            const auto id = 100u + static_cast<uint32_t>(group);
            f.mirror.AddEntity(id, {});
            f.selection->AssignControlGroup(static_cast<size_t>(group), std::vector<uint32_t>{id});
        }
        for (int32_t group : c.scripted)
        {
            f.selection->SetSquadControlGroup(900u + static_cast<uint32_t>(group), group);
        }
        EXPECT_EQ(f.selection->FindFreeControlGroup(), c.expected);
    }
}

TEST(NewSelectionCL, ScriptedGroupWaitsForItsSquad)
{
    Fixture f;
    f.selection->SetSquadControlGroup(60, 4);
    f.selection->SetSquadControlGroup(60, 7);  // updated, not added
    f.selection->SetSquadControlGroup(61, 8);
    EXPECT_EQ(f.selection->GetPreAssignmentCount(), 2u);
    f.selection->Update();
    EXPECT_EQ(f.selection->GetPreAssignmentCount(), 2u);

    UIEntity* member = f.mirror.AddEntity(20, {});
    f.mirror.AddSquad(60, {member});
    // Squad 60 now exists: its member goes to group 7, the later of the two requests, and the
    // entry is removed, leaving the one for squad 61.
    f.selection->Update();
    EXPECT_EQ(f.ids.GetGroup(7), std::vector<uint32_t>{20});
    EXPECT_EQ(f.selection->GetPreAssignmentCount(), 1u);
    // Two updates have run, so counting from 3 up to but not including kPreAssignmentWait brings
    // the total to one short of the limit: 2 + 1197 = 1199 for a limit of 1200.
    for (uint32_t i = 3; i < NewSelectionCL::kPreAssignmentWait; ++i)
    {
        f.selection->Update();
    }
    EXPECT_EQ(f.selection->GetPreAssignmentCount(), 1u);
    f.selection->Update();  // the 1200th wait: dropped
    EXPECT_EQ(f.selection->GetPreAssignmentCount(), 0u);
}

TEST(NewSelectionCL, AReinforcementJoinsItsSelectedSquad)
{
    Fixture f;
    f.selection->Select(f.VisualsOf({2, 3}));
    UIEntity* fresh = f.mirror.AddEntity(30, {});
    f.squadB->AddMember(fresh, true);
    // Queueing only records the id; the next Update sees that its squad is selected and adds it.
    f.selection->QueueNewEntity(30);
    EXPECT_FALSE(f.selection->IsIDSelected(30));
    f.selection->Update();
    EXPECT_TRUE(f.selection->IsIDSelected(30));
    EXPECT_TRUE(f.selection->IsSquadSelected(f.squadB));
    EXPECT_EQ(f.selection->GetSelectedSquadIDs(), std::vector<uint32_t>{51});
}

TEST(NewSelectionCL, SavedGroupsComeBackOnceTheMirrorHasEntities)
{
    Fixture f;
    // The pending list is static and outlives a fixture. Its index is the group number, so ids 3
    // and 40 belong to group 2; 40 is not in the mirror yet.
    ControlGroups::GetPending() = {{}, {}, {3, 40}};
    f.selection->RequestControlGroupRestore();
    f.selection->Update();
    EXPECT_TRUE(ControlGroups::GetPending().empty());
    EXPECT_EQ(f.selection->GetControlGroup(2).size(), 1u);
    // The member not in the mirror yet joins when it appears.
    f.mirror.AddEntity(40, {});
    f.selection->QueueNewEntity(40);
    f.selection->Update();
    EXPECT_EQ(f.selection->GetControlGroup(2).size(), 2u);
}

TEST(NewSelectionCL, ADeadHoverClearsSilently)
{
    Fixture f;
    auto visual = std::make_unique<uitest::TestVisual>(99);
    f.selection->pointed = visual.get();
    f.selection->Update();
    EXPECT_EQ(f.selection->GetHoveredVisual(), visual.get());
    Counter counter;
    f.selection->AttachObserver(&counter);
    f.selection->pointed = nullptr;
    // No Update runs after the visual dies, so the hover must notice the death itself and return
    // null, not a stale pointer. Observers hear nothing, since a deselect call would carry a
    // visual that is gone.
    visual.reset();
    EXPECT_EQ(f.selection->GetHoveredVisual(), nullptr);
    EXPECT_EQ(counter.deselected, 0);
    f.selection->DetachObserver(&counter);
}

TEST(NewSelectionCL, SubSelectionFollowsTheAdvancedSetting)
{
    struct Case
    {
        bool advanced;
        size_t subSelected;
    };
    // With the setting off only squad 50 is sub-selected, ids 1 and 2; with it on all five visuals
    // are.
    for (const Case c : {Case{false, 2u}, Case{true, 5u}})
    {
        Fixture f;
        f.selection->SetAdvancedSubSelection(c.advanced);
        Counter counter;
        f.selection->AttachObserver(&counter);
        f.selection->Select(f.VisualsOf({0, 1, 2, 3, 4}));
        EXPECT_EQ(f.selection->GetSubSelection().size(), c.subSelected) << c.advanced;
        EXPECT_TRUE(f.selection->IsSquadSubSelected(f.squadA));
        EXPECT_EQ(f.selection->IsSquadSubSelected(f.squadB), c.advanced);
        EXPECT_EQ(counter.changed, 1);
        EXPECT_EQ(counter.replaced, 1);
        // Removing the active squad hands the sub-selection on.
        f.selection->RemoveSquad(f.squadA);
        EXPECT_FALSE(f.selection->IsSquadSubSelected(f.squadA));
        EXPECT_TRUE(f.selection->IsSquadSubSelected(f.squadB));
        f.selection->ClearSelection();
        EXPECT_TRUE(f.selection->GetSubSelection().empty());
        // The totals balance once everything is cleared, counting the visuals that RemoveSquad
        // took out earlier.
        EXPECT_EQ(counter.selected, counter.deselected);
        f.selection->DetachObserver(&counter);
    }
}

TEST(NewSelectionCL, ToggleAndSingleChanges)
{
    Fixture f;
    // The return value tells the new state: true when the squad ends up selected, false when it
    // was taken out or is null.
    EXPECT_TRUE(f.selection->ToggleSquad(f.squadA));
    EXPECT_TRUE(f.selection->IsSquadSelected(f.squadA));
    f.selection->AddEntity(f.entities[4]);
    EXPECT_EQ(f.selection->GetSelectedUnitCount(), 3);
    f.selection->RemoveEntity(f.entities[0]);  // takes its whole squad
    EXPECT_EQ(f.selection->GetSelectedEntityIDs(), std::vector<uint32_t>{5});
    EXPECT_TRUE(f.selection->ToggleSquad(f.squadB));
    EXPECT_FALSE(f.selection->ToggleSquad(f.squadB));
    EXPECT_EQ(f.selection->GetSelectedEntityIDs(), std::vector<uint32_t>{5});
    EXPECT_FALSE(f.selection->ToggleSquad(nullptr));
    EXPECT_FALSE(f.selection->IsSquadSelected(nullptr));
}
}  // namespace

namespace
{
TEST(NewSelectionCL, AFollowedSquadIsSelectedOnceItExists)
{
    Fixture f;
    // Squad 70 does not exist yet, so only its id can be kept; a later Update has to find the
    // squad.
    f.selection->SelectSquadWhenReady(70);
    f.selection->Update();
    EXPECT_TRUE(f.selection->GetSelection().empty());
    UIEntity* member = f.mirror.AddEntity(40, {});
    UISquad* squad = f.mirror.AddSquad(70, {member});
    f.selection->Update();
    EXPECT_TRUE(f.selection->IsSquadSelected(squad));
    // Once all of it was selected it is no longer followed.
    f.selection->ClearSelection();
    EXPECT_FALSE(f.selection->IsSquadSelected(squad));
}

TEST(NewSelectionCL, LocalSelectionObserversHearOfTheActivePart)
{
    Fixture f;
    Counter counter;
    // Attached with a group tag and not through AttachObserver, so this observer hears changed but
    // not replaced, where one from AttachObserver hears both.
    f.selection->Attach(&counter, UIGroupTags::Make('S', 'P', 'C', 'M'));
    f.selection->Select(f.VisualsOf({4}));
    EXPECT_EQ(counter.changed, 1);
    EXPECT_EQ(counter.replaced, 0);  // only the active part's changes go this way
    f.selection->Detach(&counter);
}
TEST(NewSelectionCL, ACommittedPreviewReplacesTheSelection)
{
    Fixture f;
    f.selection->Select(f.VisualsOf({4}));
    EXPECT_FALSE(f.selection->PreviewVisual(nullptr));
    ASSERT_TRUE(f.selection->PreviewVisual(f.mirror.VisualOf(f.entities[5])));
    f.selection->CommitPreview(true);
    EXPECT_TRUE(f.selection->GetPreview().empty());
    EXPECT_EQ(f.selection->GetSelectedEntityIDs(), std::vector<uint32_t>{6});
    // Without a camera a box finds nothing.
    EXPECT_FALSE(f.selection->PreviewBox({0.0f, 1.0f, 0.0f, 1.0f}));
    // Starts away from zero so that the last check shows the point is reset when the call fails.
    Math::Vector3f ground{1.0f, 1.0f, 1.0f};
    EXPECT_FALSE(f.selection->GroundPointUnderCursor(ground));
    EXPECT_FLOAT_EQ(ground.x, 0.0f);
}
}  // namespace
