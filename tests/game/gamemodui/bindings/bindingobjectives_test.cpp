// The objective list and its pop-ups: which objectives get rows, the rows' animations and
// titles with the stored counter texts, the completed pop-up, the target buttons and the
// objective arrow, the pop-ups one after another, the refused box and skirmish games.
#include "game/gamemodui/bindings/bindingobjectives.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "engine/base/utf.h"
#include "engine/corvane/target/target.h"
#include "engine/platform/clock.h"
#include "engine/platform/time.h"
#include "engine/velloc/velloc.h"
#include "game/gamemod/mod/modgameinterface.h"
#include "game/gamemod/mod/modsetup.h"
#include "game/gamemod/mod/objectivemanager.h"
#include "game/gamemod/simulation/events/gameeventsys.h"
#include "game/gamemodui/bindings/bindinghost.h"
#include "game/gamemodui/bindings/bindingobjectivesdialog.h"
#include "game/gamemodui/bindingupdatecontext.h"
#include "game/gamemodui/panels/objectivearrowpanel.h"
#include "game/gamemodui/panels/objectivedialogpanel.h"
#include "game/gamemodui/panels/objectivepanel.h"
#include "game/scaleform/panelmovieids.h"
#include "game/scaleform/sfbutton.h"
#include "game/scaleform/sfmoviemanager.h"
#include "game/scaleform/sftext.h"
#include "kits/gfx/recordingmovieview.h"
#include "support/queuedtasks.h"
#include "support/tracecapture.h"

namespace
{
// A binding that targets, so that the tests see targeting end.
class TargetingBinding : public Binding
{
public:
    using Binding::Binding;
    // Counts the calls and ends nothing itself, so a test can tell that one press ended targeting
    // exactly once.
    void EndTargeting() override { ++ended; }
    int ended = 0;
};

// Runs both objective bindings against real panels whose movies are recording views. A test
// changes m_objectives, calls Frame() so that the host updates the bindings, and reads the outcome
// from the widgets, the bindings or the journal of movie calls. A visibility change the HUD asks
// for lands in m_orders and reaches the table when BeforeStep() applies it.
class BindingObjectivesTest : public ::testing::Test
{
protected:
    // The order counts: the setup, clock and game interface come first, then the movie manager
    // with its three panels, and last the host with the bindings that work on them.
    void SetUp() override
    {
        m_previousSetup = ModSetup::Instance();
        // Both bindings bind for type 2. The skirmish test below switches to 4, where they do not
        // bind, and then to 8, where they do.
        m_setup.SetGameType(2);
        ModSetup::SetInstance(&m_setup);
        // Time moves only when a test calls Seconds(), so the pop-up durations do not depend on
        // how fast the test runs.
        Plat::Time::SetClock(&m_clock);
        // A match's holder with its event system: the HUD must not send game events itself.
        CreateModGameInterface().SetTaskInterface(&m_tasks);
        // A fatal failure here leaves SetUp() early; gtest then skips the test body but still runs
        // TearDown().
        ASSERT_NE(GameEventSys::Instance(), nullptr);
        SFMovieManager::Create();
        // The visibility orders wait for the next step, where the simulation carries them out.
        SetObjectiveVisibleSender(
            [this](int32_t id, bool visible)
            {
                // Returning true reports the order as sent. The table stays as it is, which lets a
                // test check that the HUD did not change it directly.
                m_orders.emplace_back(id, visible);
                return true;
            });
        // The fixture does not delete the three panels. They go to the movie manager below, which
        // TearDown() destroys while the views, being members, still exist.
        m_list = new ObjectivePanel(m_listView.Get());
        m_prompts = new ObjectiveDialogPanel(m_promptsView.Get());
        m_arrow = new ObjectiveArrowPanel(m_arrowView.Get());
        // Whatever the world position, the projector reports success with the same screen point,
        // so the arrow needs no camera. The comma expression assigns both coordinates and then
        // yields true as the return value.
        m_arrow->SetProjector([](const Math::Vector3f&, float& sx, float& sy)
                              { return sx = 2.0f, sy = 0.5f, true; });
        // The casts give the braced list one element type; three different panel pointers would
        // not deduce to a single one.
        for (SFMovie* movie : {static_cast<SFMovie*>(m_list), static_cast<SFMovie*>(m_prompts),
                               static_cast<SFMovie*>(m_arrow)})
        {
            SFMovieManager::Instance()->AddMovie(movie, 1);
        }
        // Carried out before the bindings are made, so that the panels are already in place at the
        // first Frame().
        SFMovieManager::Instance()->ProcessRequestQueue();
        // Both bindings ask this for the table, so they read the same m_objectives that the tests
        // change.
        auto source = [this] { return &m_objectives; };
        m_binding = new BindingObjectives(&m_host, source);
        m_dialog = new BindingObjectivesDialog(&m_host, source);
        m_host.AddBinding(m_binding);
        m_host.AddBinding(m_dialog);
        // The two bindings get no pointer to each other here. What they share is the host, where
        // the dialog is registered under this field, and the table behind source.
        m_host.SetFieldBinding(BindingHostField::ObjectivesDialog, m_dialog);
        m_targeting = new TargetingBinding(&m_host);
        m_host.AddBinding(m_targeting);
    }
    void TearDown() override
    {
        // The sender's lambda captures this fixture, so it is taken out first; a request made
        // later would otherwise write to a destroyed m_orders.
        SetObjectiveVisibleSender({});
        SFMovieManager::Destroy();
        // The ids are cleared so that the next test does not start with slots that refer to the
        // panels just destroyed.
        ClearPanelMovieID(ObjectivePanel::kPanelSlot);
        ClearPanelMovieID(ObjectiveDialogPanel::kPanelSlot);
        Plat::Time::SetClock(nullptr);
        DestroyModGameInterface();
        // m_setup dies with the fixture, so the instance pointer must go back to what it was
        // before SetUp().
        ModSetup::SetInstance(m_previousSetup);
    }

    // One HUD update. It neither advances the clock nor runs tasks or orders; tests do that
    // through Seconds() and BeforeStep().
    void Frame() { m_host.Update(m_context); }
    // The table changes a script makes, in the simulation.
    int32_t Create(int32_t type)
    {
        // The scope lasts until the function returns, so the whole change is made as the
        // simulation. Frame() opens no such scope, which keeps the HUD's side apart.
        const GameEventSys::SimulationScope simulation;
        return m_objectives.Create(type);
    }
    void SetState(int32_t id, int32_t state)
    {
        const GameEventSys::SimulationScope simulation;
        m_objectives.SetState(id, state);
    }
    void SetVisible(int32_t id, bool visible)
    {
        const GameEventSys::SimulationScope simulation;
        m_objectives.SetVisible(id, visible);
    }
    // The tasks due before the next step, then the step's orders.
    void BeforeStep()
    {
        // The tasks run before the loop, so an order that one of them sends is still applied in
        // this step.
        m_tasks.RunAll();
        for (const auto& [id, visible] : m_orders)
        {
            SetVisible(id, visible);
        }
        // Emptied so that the next step does not apply the same orders again and undo later
        // changes to the table.
        m_orders.clear();
    }
    // A shown objective of the type in the state.
    int32_t Add(int32_t type, const char* title, int32_t state = ObjectiveData::OS_Incomplete)
    {
        const int32_t id = Create(type);
        m_objectives.SetTitle(id, LocString(std::u16string_view(base::Utf8ToUtf16(title))));
        SetState(id, state);
        // An objective starts hidden, as the pop-up test shows with one made by Create() alone, so
        // it has to be shown explicitly to get a row.
        SetVisible(id, true);
        return id;
    }
    // Builds the clip path with a two-digit row: row 1 gives "/objective01/" followed by the
    // panel's own name for the kind.
    static std::string Path(int32_t row, int32_t kind)
    {
        char path[64];
        std::snprintf(path, sizeof(path), "/objective%02i/%s", row,
                      ObjectivePanel::GetKindName(kind));
        return path;
    }
    // The labels played on a clip of a view, oldest first.
    static std::vector<std::string> Labels(GFxMovieView& view, const std::string& clip)
    {
        std::vector<std::string> labels;
        static_cast<RecordingMovieView&>(view).Journal().ForEach(
            [&](const GFxJournalEntry& entry)
            {
                // The size is tested before the arguments are read. The second argument must be a
                // string, so a jump to a frame given as a number does not count as a label.
                if (entry.kind == GFxJournalKind::Invoke && entry.name == "Receive_SetFrame" &&
                    entry.args.size() > 1 && entry.args[0].GetString() == clip &&
                    entry.args[1].GetType() == GFxValue::String)
                {
                    labels.push_back(entry.args[1].GetString());
                }
            });
        return labels;
    }
    std::vector<std::string> ListLabels(int32_t row, int32_t kind)
    {
        return Labels(*m_listView, Path(row, kind));
    }
    bool Shown(int32_t row, int32_t kind) const
    {
        const SFWidget* container = m_binding->GetRow(row).entries[kind].container;
        // A missing container counts as not shown, so an expectation of false also holds where the
        // row has no widget of that kind.
        return container != nullptr && container->IsVisible();
    }
    std::u16string Title(int32_t row, int32_t kind) const
    {
        const SFText* text = m_binding->GetRow(row).entries[kind].titleText;
        // The "?" makes a missing text widget fail the comparison with the expected title instead
        // of crashing the test.
        return text != nullptr ? text->GetText().GetText() : u"?";
    }
    // The clock counts microseconds: 4.9 seconds advance it by 4900000.
    void Seconds(double seconds) { m_clock.Advance(static_cast<int64_t>(seconds * 1e6)); }

    ModSetup* m_previousSetup = nullptr;
    ModSetup m_setup;
    Plat::VirtualClock m_clock{1000000};
    // Members are initialised in the order they are declared, so each movie definition must stand
    // before the view that is created from it.
    GFxPtr<RecordingMovieDef> m_listDef{GFxNew<RecordingMovieDef>("objective_list", 600, 300)};
    GFxPtr<GFxMovieView> m_listView{m_listDef->CreateInstance(true)};
    GFxPtr<RecordingMovieDef> m_promptsDef{GFxNew<RecordingMovieDef>("prompts", 800, 400)};
    GFxPtr<GFxMovieView> m_promptsView{m_promptsDef->CreateInstance(true)};
    GFxPtr<RecordingMovieDef> m_arrowDef{GFxNew<RecordingMovieDef>("arrow", 64, 64)};
    GFxPtr<GFxMovieView> m_arrowView{m_arrowDef->CreateInstance(true)};
    ObjectivePanel* m_list = nullptr;
    ObjectiveDialogPanel* m_prompts = nullptr;
    ObjectiveArrowPanel* m_arrow = nullptr;
    testsupport::QueuedTasks m_tasks;
    std::vector<std::pair<int32_t, bool>> m_orders;  // the visibility orders sent
    ObjectiveManager m_objectives;
    // Declared after m_objectives and therefore destroyed before it, so the table outlives the
    // host whose bindings read it.
    BindingHost m_host{nullptr, nullptr};
    BindingUpdateContext m_context{nullptr, nullptr, nullptr, nullptr};
    BindingObjectives* m_binding = nullptr;
    BindingObjectivesDialog* m_dialog = nullptr;
    TargetingBinding* m_targeting = nullptr;
};

// Four visible objectives compete for three rows. The primaries p1 and p2 go first in creation
// order, then s1; s2 is visible too but has to wait for a free row.
TEST_F(BindingObjectivesTest, PrimariesComeFirstInAtMostThreeRows)
{
    const int32_t s1 = Add(ObjectiveData::OT_Secondary, "s1");
    const int32_t p1 = Add(ObjectiveData::OT_Primary, "p1");
    const int32_t hidden = Add(ObjectiveData::OT_Primary, "hidden");
    SetVisible(hidden, false);
    const int32_t s2 = Add(ObjectiveData::OT_Secondary, "s2");
    const int32_t p2 = Add(ObjectiveData::OT_Primary, "p2");
    Frame();
    // The second update changes nothing in the table. The single "in" expected below shows that a
    // row keeping its objective does not replay its intro.
    Frame();
    const struct
    {
        int32_t id;
        int32_t kind;
        const char16_t* title;
    } rows[] = {{p1, 0, u"p1"}, {p2, 0, u"p2"}, {s1, 1, u"s1"}};
    for (int32_t r = 0; r < 3; ++r)
    {
        SCOPED_TRACE(r);
        EXPECT_EQ(m_binding->GetRow(r).objectiveId, rows[r].id);
        EXPECT_TRUE(Shown(r, rows[r].kind));
        // The kinds used here are 0 and 1, so 1 minus the kind is the other one: a row shows one
        // of its two entries at a time.
        EXPECT_FALSE(Shown(r, 1 - rows[r].kind));
        EXPECT_EQ(Title(r, rows[r].kind), rows[r].title);
        EXPECT_EQ(ListLabels(r, rows[r].kind), std::vector<std::string>{"in"});
    }

    // The rows beyond the last objective are hidden; a later objective there plays "in" again.
    SetState(p2, ObjectiveData::OS_Failed);
    // A failed objective and one that is off both lose their rows. That leaves p1 for row 0 and s2
    // for row 1, and nothing for row 2.
    SetState(s1, ObjectiveData::OS_Off);
    Frame();
    EXPECT_FALSE(Shown(2, 0));
    EXPECT_FALSE(Shown(2, 1));
    EXPECT_EQ(m_binding->GetRow(1).objectiveId, s2);  // moved up
    // Back in play, s1 takes its place ahead of s2 again because it was created earlier, and s2
    // moves down to row 2.
    SetState(s1, ObjectiveData::OS_Incomplete);
    Frame();
    EXPECT_EQ(m_binding->GetRow(1).objectiveId, s1);
    EXPECT_EQ(m_binding->GetRow(2).objectiveId, s2);
    // The first "in" was for s1 at the start and the second for s2, after the row had been hidden
    // in between.
    EXPECT_EQ(ListLabels(2, 1), (std::vector<std::string>{"in", "in"}));
}

TEST_F(BindingObjectivesTest, TheStoredCounterTextFollowsTheTitleInParentheses)
{
    const int32_t counted = Add(ObjectiveData::OT_Primary, "Hold the gate");
    const int32_t empty = Add(ObjectiveData::OT_Primary, "Scout");
    Add(ObjectiveData::OT_Primary, "Survive");  // no counter function
    // The script function has an empty body and serves only as something to refer to; the callback
    // passed to RefreshCounterTexts() supplies the texts.
    Velloc state{"counters", true};
    ASSERT_TRUE(state.RunString("function F() end", false));
    for (const int32_t id : {counted, empty})
    {
        m_objectives.SetObjectiveFunction(id, 3, state.CreateRefFunction("F"));
    }
    // The step's answers; the HUD only reads what was stored.
    int calls = 0;
    m_objectives.RefreshCounterTexts(
        [&](const Velloc::RefFunction&, int32_t id, LocString& out)
        {
            ++calls;
            // The empty answer covers the title that must stay bare: "Scout", not "Scout ()".
            out = LocString(std::u16string_view(id == counted ? u"T" : u""));
            return true;
        });
    Frame();
    Frame();
    // One call for each of the two objectives with a function and none for "Survive". The count is
    // taken after both frames, so it also shows that the HUD asks for no text itself.
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(Title(0, 0), u"Hold the gate (T)");
    EXPECT_EQ(Title(1, 0), u"Scout");
    EXPECT_EQ(Title(2, 0), u"Survive");
}

TEST_F(BindingObjectivesTest, ACompletedObjectiveQueuesOnePopupAndLeavesAtTheAnimationsEnd)
{
    const int32_t shown = Add(ObjectiveData::OT_Primary, "a");
    const int32_t quiet = Add(ObjectiveData::OT_Secondary, "b");
    m_objectives.SetCompletionText(shown, LocString(std::u16string_view(u"Done")));
    // With its animation switched off this one queues no pop-up, yet its row still plays
    // "obj_completed" and its id still joins the completed list.
    m_objectives.SetShowCompletedAnim(quiet, false);
    Frame();
    SetState(shown, ObjectiveData::OS_Complete);
    SetState(quiet, ObjectiveData::OS_Complete);
    // Three updates after one change of state: the label must be played once and the pop-up queued
    // once, however often the completed state is seen.
    Frame();
    Frame();
    Frame();
    EXPECT_EQ(ListLabels(0, 0), (std::vector<std::string>{"in", "obj_completed"}));
    EXPECT_EQ(ListLabels(1, 1), (std::vector<std::string>{"in", "obj_completed"}));
    EXPECT_EQ(m_binding->GetCompletedIds(), (std::vector<int32_t>{shown, quiet}));
    // One completed pop-up, shown at once with the completion text.
    EXPECT_TRUE(m_dialog->GetPopups().empty());
    // The queue is empty because the pop-up left it when it was shown; the dialog stays busy until
    // the movie reports the end of the animation.
    EXPECT_TRUE(m_dialog->IsBusy());
    EXPECT_EQ(Labels(*m_promptsView, "/completed"), std::vector<std::string>{"completed"});
    ASSERT_NE(m_dialog->GetCompletedBox(), nullptr);
    EXPECT_TRUE(m_dialog->GetCompletedBox()->IsVisible());

    // The list's animation end hides the oldest completed objective.
    static_cast<RecordingMovieView&>(*m_listView).RaiseFSCommand("OnCompleteAnimEnd", "");
    bool visible = true;
    ASSERT_TRUE(m_objectives.GetVisible(shown, visible));
    EXPECT_TRUE(visible);  // the table changes by the order in the next step, not from the HUD
    BeforeStep();
    ASSERT_TRUE(m_objectives.GetVisible(shown, visible));
    EXPECT_FALSE(visible);
    Frame();
    // The secondary moves up to row 0. It is complete as well, but one animation end hides one
    // objective, the oldest in the completed list.
    EXPECT_EQ(m_binding->GetRow(0).objectiveId, quiet);
    // The same command name as above, raised by the other movie: from the list it hides an
    // objective, from the prompts it frees the dialog.
    static_cast<RecordingMovieView&>(*m_promptsView).RaiseFSCommand("OnCompleteAnimEnd", "");
    EXPECT_FALSE(m_dialog->IsBusy());
}

TEST_F(BindingObjectivesTest, TargetButtonsPickARowOnlyAfterItsIntroAndAlwaysEndTargeting)
{
    const int32_t first = Add(ObjectiveData::OT_Primary, "a");
    m_host.SetTargetingBinding(m_targeting);
    Frame();
    // Row 1 has its widgets although there is just one objective, so a press can arrive for a row
    // that shows nothing.
    SFButton* button = m_binding->GetRow(1).entries[0].targetButton;
    ASSERT_NE(button, nullptr);
    button->OnPress("");  // row 1 has played no intro
    EXPECT_EQ(m_binding->GetSelectedRow(), -1);
    EXPECT_TRUE(ListLabels(1, 0).empty());
    // The press picked no row but still ended targeting, and the host no longer holds a targeting
    // binding.
    EXPECT_EQ(m_targeting->ended, 1);
    EXPECT_EQ(m_host.GetTargetingBinding(), nullptr);

    const int32_t second = Add(ObjectiveData::OT_Primary, "b");
    Frame();
    button->OnPress("elsewhere");  // a press carrying an argument of its own
    EXPECT_EQ(m_binding->GetSelectedRow(), -1);
    button->OnPress("");
    EXPECT_EQ(m_binding->GetSelectedRow(), 1);
    EXPECT_EQ(ListLabels(1, 0), (std::vector<std::string>{"in", "press"}));
    button->OnRollOver();
    button->OnRollOut();
    EXPECT_EQ(ListLabels(1, 0), (std::vector<std::string>{"in", "press", "over", "out"}));
    EXPECT_EQ(m_binding->GetRow(1).objectiveId, second);
    EXPECT_NE(first, second);
}

TEST_F(BindingObjectivesTest, TheArrowFollowsThePickedRowsFirstTarget)
{
    const int32_t a = Add(ObjectiveData::OT_Primary, "a");
    Target gate;
    gate.SetPosition(Math::Vector3f{40.0f, 0.0f, 5.0f});
    Frame();
    EXPECT_FALSE(m_arrow->IsObjectiveWanted());  // no target yet
    m_objectives.AddTarget(a, gate);
    // Hidden by hand, so that the visibility expected below can come only from the update.
    m_arrow->SetVisible(false);
    Frame();
    EXPECT_TRUE(m_arrow->IsObjectiveWanted());
    EXPECT_TRUE(m_arrow->IsVisible());
    EXPECT_EQ(m_arrow->GetTarget().x, 40.0f);
    EXPECT_EQ(m_binding->GetArrowTarget().z, 5.0f);

    // Without targets the flag is cleared, and the same first target does not set it again.
    m_objectives.RemoveTarget(a, gate);
    Frame();
    EXPECT_FALSE(m_arrow->IsObjectiveWanted());
    // The binding remembers the last target it passed on. The gate equals it, so the update sees
    // no change and leaves the flag cleared.
    m_objectives.AddTarget(a, gate);
    Frame();
    EXPECT_FALSE(m_arrow->IsObjectiveWanted());
    Target other;
    other.SetPosition(Math::Vector3f{41.0f, 0.0f, 5.0f});
    // There is no update between adding the new target and removing the gate, so the binding next
    // sees a first target at 41 where it remembers 40, and sets the flag again.
    m_objectives.AddTarget(a, other);
    m_objectives.RemoveTarget(a, gate);
    Frame();
    EXPECT_TRUE(m_arrow->IsObjectiveWanted());
    EXPECT_EQ(m_arrow->GetTarget().x, 41.0f);
}

TEST_F(BindingObjectivesTest, PopupsShowOneAfterAnotherAndRevealTheirObjective)
{
    // Made with Create() and not Add(), so the objective stays hidden until its pop-up ends.
    const int32_t id = Create(ObjectiveData::OT_Primary);
    SetState(id, ObjectiveData::OS_Incomplete);
    // Box 0 plays on "/primary" and box 1 on "/secondary". The last argument is the objective to
    // reveal at the end; the second pop-up passes 0 and reveals none.
    ASSERT_TRUE(m_dialog->QueuePopup(LocString(std::u16string_view(u"New")),
                                     LocString(std::u16string_view(u"Go east")), 0, id));
    ASSERT_TRUE(m_dialog->QueuePopup(LocString(std::u16string_view(u"Side")),
                                     LocString(std::u16string_view(u"Look")), 1, 0));
    Frame();
    EXPECT_TRUE(m_dialog->IsShowing());
    EXPECT_EQ(m_dialog->GetPopups().size(), 1u);
    EXPECT_EQ(Labels(*m_promptsView, "/primary"), std::vector<std::string>{"in"});
    const auto* title =
        dynamic_cast<SFText*>(m_prompts->FindWidget("/primary/objectivebg/primary_obj_text"));
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->GetText().GetText(), u"New");
    // With the step of 0.2 below this brackets the display time: at 4.9 seconds the box still
    // stands, at 5.1 it has started to leave.
    Seconds(4.9);
    Frame();
    EXPECT_EQ(Labels(*m_promptsView, "/primary"), std::vector<std::string>{"in"});
    Seconds(0.2);
    Frame();
    // A further update while "out" is playing must neither play it again nor start the second
    // pop-up.
    Frame();
    EXPECT_EQ(Labels(*m_promptsView, "/primary"), (std::vector<std::string>{"in", "out"}));
    EXPECT_EQ(m_dialog->GetPopups().size(), 1u);  // the second waits
    EXPECT_TRUE(Labels(*m_promptsView, "/secondary").empty());

    // The end of "out" reveals the objective and frees the dialog for the next one.
    bool visible = false;
    m_objectives.GetVisible(id, visible);
    EXPECT_FALSE(visible);
    static_cast<RecordingMovieView&>(*m_promptsView).RaiseFSCommand("OnOutAnimEnd", "");
    // The HUD has sent an order and nothing more; the table follows when BeforeStep() carries it
    // out.
    EXPECT_EQ(m_orders, (std::vector<std::pair<int32_t, bool>>{{id, true}}));
    BeforeStep();
    m_objectives.GetVisible(id, visible);
    EXPECT_TRUE(visible);
    Frame();
    EXPECT_EQ(Labels(*m_promptsView, "/secondary"), std::vector<std::string>{"in"});
    EXPECT_EQ(m_dialog->GetShownObjectiveId(), 0);  // reveals nothing at its end
    Seconds(5.0);
    Frame();
    static_cast<RecordingMovieView&>(*m_promptsView).RaiseFSCommand("OnOutAnimEnd", "");
    EXPECT_FALSE(m_dialog->IsBusy());
    EXPECT_EQ(m_objectives.GetCount(), 1u);
}

TEST_F(BindingObjectivesTest, APopupForAnotherBoxIsRefused)
{
    const struct
    {
        int32_t box;
        bool accepted;
    } cases[] = {{0, true}, {1, true}, {-1, false}, {2, false}, {7, false}};
    size_t queued = 0;
    for (const auto& c : cases)
    {
        // A new capture for each case, so that its count covers one call: a refusal leaves exactly
        // one trace and an accepted pop-up none.
        testsupport::TraceCapture trace("objective pop-up");
        // The table is empty, so no objective 3 exists; the box alone decides whether the pop-up
        // is taken.
        EXPECT_EQ(m_dialog->QueuePopup(LocString(), LocString(), c.box, 3), c.accepted) << c.box;
        queued += c.accepted ? 1 : 0;
        EXPECT_EQ(m_dialog->GetPopups().size(), queued) << c.box;
        EXPECT_EQ(trace.Count("refused"), c.accepted ? 0u : 1u) << c.box;
    }
    m_dialog->QueueCompletedPopup(3);
    // A completed pop-up carries box -1, the value that QueuePopup() refused above, so the kind
    // has to tell the two sorts apart.
    EXPECT_EQ(m_dialog->GetPopups().back().box, -1);
    EXPECT_EQ(m_dialog->GetPopups().back().kind, ObjectivePopup::kCompleted);
}

TEST_F(BindingObjectivesTest, SkirmishGamesShowNoObjectives)
{
    m_setup.SetGameType(4);
    Add(ObjectiveData::OT_Primary, "a");
    // Queueing works while the dialog is unbound. The pop-up waits in the queue and is shown by
    // the first update after the game type allows binding.
    m_dialog->QueuePopup(LocString(), LocString(), 0, 1);
    Frame();
    EXPECT_FALSE(m_binding->IsBound());
    EXPECT_FALSE(m_dialog->IsBound());
    EXPECT_EQ(m_dialog->GetPopups().size(), 1u);
    m_setup.SetGameType(8);
    Frame();
    EXPECT_TRUE(m_binding->IsBound());
    EXPECT_TRUE(m_dialog->IsShowing());
}
// The order's flags carry the id and the wish; ids the flags cannot carry send nothing.
TEST(ObjectiveVisibleFlags, CarryTheIdAndTheWish)
{
    // The lowest bit is the wish and the id sits above it: 7 * 2 + 1 = 15 to show, 7 * 2 = 14 to
    // hide, and id 0 to show gives 1.
    uint32_t flags = 0;
    ASSERT_TRUE(MakeObjectiveVisibleFlags(7, true, flags));
    EXPECT_EQ(flags, 15u);
    ASSERT_TRUE(MakeObjectiveVisibleFlags(7, false, flags));
    EXPECT_EQ(flags, 14u);
    ASSERT_TRUE(MakeObjectiveVisibleFlags(0, true, flags));
    EXPECT_EQ(flags, 1u);
    EXPECT_FALSE(MakeObjectiveVisibleFlags(-1, true, flags));
    // Without an interface nothing leaves.
    EXPECT_FALSE(RequestObjectiveVisible({}, 7, true));
}
}  // namespace
