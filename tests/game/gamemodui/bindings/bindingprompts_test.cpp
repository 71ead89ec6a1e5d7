// The prompt bindings: the resources and scripted prompts bind only in campaign games, the
// notices' texts and their "start", "CenterText" after the texts, two prompts in one frame, and
// the requirement prompt's text sent once for the same text while "requirement" plays each time.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/localizer/localizer.h"
#include "engine/localizer/stringtablesource.h"
#include "game/gamemod/simulation/queries/modmatchrules.h"
#include "game/gamemodui/bindings/bindinghost.h"
#include "game/gamemodui/bindings/bindingresourceerrorprompt.h"
#include "game/gamemodui/bindings/bindingresourcespromptdialog.h"
#include "game/gamemodui/bindings/bindingscriptedpromptdialog.h"
#include "game/gamemodui/bindingupdatecontext.h"
#include "game/gamemodui/panels/resourceerrorpromptpanel.h"
#include "game/gamemodui/panels/resourcespromptdialogpanel.h"
#include "game/gamemodui/panels/scriptedpromptdialogpanel.h"
#include "game/scaleform/panelmovieids.h"
#include "game/scaleform/sfmoviemanager.h"
#include "game/scaleform/sftext.h"
#include "kits/gfx/recordingmovieview.h"

namespace
{
// Reports the game type from a public field, so a test can change it between two frames.
class GameTypeRules : public ModMatchRules
{
public:
    // A campaign type, so tests that do not set it have all three prompts bound after a frame.
    uint32_t gameType = 2;
    uint32_t GetGameType() const override { return gameType; }
};

// One entry per line: number, tab, text. The amount replaces %1%, so 150 turns the first into
// "+150 requisition".
constexpr const char* kStrings = "9140729\t+%1% requisition\n9140730\t+%1% power\n";

// Puts the three prompt panels and their bindings in one host, each panel on a view of its own.
// Tests set the game type, run a frame so the bindings bind or unbind, call a prompt directly, and
// then read the widgets or the view's journal.
class BindingPromptsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The rules are global and point at a member of this fixture, so TearDown has to set them
        // back to null before the fixture goes.
        ModMatchRules::SetInstance(&m_rules);
        std::vector<uint8_t> bytes;
        std::string error;
        // A fatal failure here ends SetUp early, and the framework then skips the test body, which
        // would otherwise meet null panels and bindings.
        ASSERT_TRUE(loc::StringTableSource::Compile(kStrings, bytes, &error)) << error;
        ASSERT_TRUE(Localizer::ResLoadFromMemory(bytes, "prompts", &error)) << error;
        SFMovieManager::Create();
        m_resources = new ResourcesPromptDialogPanel(m_resourcesView.Get());
        m_scripted = new ScriptedPromptDialogPanel(m_scriptedView.Get());
        m_requirement = new ResourceErrorPromptPanel(m_requirementView.Get());
        SFMovieManager::Instance()->AddMovie(m_resources, ResourcesPromptDialogPanel::kLayer);
        SFMovieManager::Instance()->AddMovie(m_scripted, ScriptedPromptDialogPanel::kLayer);
        SFMovieManager::Instance()->AddMovie(m_requirement, ResourceErrorPromptPanel::kLayer);
        // The panels are only queued by the calls above; this adds them before the bindings first
        // update.
        SFMovieManager::Instance()->ProcessRequestQueue();
        m_resourcesBinding = new BindingResourcesPromptDialog(&m_host);
        m_scriptedBinding = new BindingScriptedPromptDialog(&m_host);
        m_requirementBinding = new BindingResourceErrorPrompt(&m_host);
        m_host.AddBinding(m_resourcesBinding);
        m_host.AddBinding(m_scriptedBinding);
        m_host.AddBinding(m_requirementBinding);
    }
    void TearDown() override
    {
        SFMovieManager::Destroy();
        for (const int32_t slot :
             {ResourcesPromptDialogPanel::kPanelSlot, ScriptedPromptDialogPanel::kPanelSlot,
              ResourceErrorPromptPanel::kPanelSlot})
        {
            // The slots are not part of the manager, so each panel's slot is emptied separately.
            ClearPanelMovieID(slot);
        }
        ModMatchRules::SetInstance(nullptr);
    }

    void Frame() { m_host.Update(m_context); }
    // The views are held by their base type but come from a recording definition, which makes the
    // cast valid.
    static RecordingMovieView& Recording(GFxPtr<GFxMovieView>& view)
    {
        return static_cast<RecordingMovieView&>(*view);
    }
    // The names of the calls on a clip ("Receive_SetText", "start", ...: a frame label stands
    // for its call), and the root calls by name, in order.
    static std::vector<std::string> Calls(GFxPtr<GFxMovieView>& view, const std::string& clip)
    {
        std::vector<std::string> calls;
        Recording(view).Journal().ForEach(
            [&](const GFxJournalEntry& entry)
            {
                // The journal holds other kinds of entry as well; just the calls into the movie
                // count here.
                if (entry.kind != GFxJournalKind::Invoke)
                {
                    return;
                }
                // A call on a clip carries the clip's path as its first argument. The emptiness
                // and type checks must come first, as some calls have no arguments or a different
                // kind.
                const bool onClip = !entry.args.empty() &&
                                    entry.args[0].GetType() == GFxValue::String &&
                                    entry.args[0].GetString() == clip;
                // The layout call belongs to the root, so it is listed just when the caller passes
                // an empty clip name.
                if (entry.name == "CenterText" && clip.empty())
                {
                    calls.push_back("CenterText");
                }
                else if (onClip && entry.name == "Receive_SetFrame" && entry.args.size() > 1 &&
                         entry.args[1].GetType() == GFxValue::String)
                {
                    // The label itself goes into the list, so a test can compare with "start" or
                    // "requirement".
                    calls.push_back(entry.args[1].GetString());
                }
                else if (onClip && entry.name == "Receive_SetText")
                {
                    // Records that a text was sent, not which one; tests read the wording from the
                    // text widgets.
                    calls.push_back("text");
                }
            });
        return calls;
    }

    GameTypeRules m_rules;
    GFxPtr<RecordingMovieDef> m_definition{GFxNew<RecordingMovieDef>("prompt.uid", 600.0f, 200.0f)};
    // Three instances of one definition, so each prompt has a separate journal.
    GFxPtr<GFxMovieView> m_resourcesView{m_definition->CreateInstance(true)};
    GFxPtr<GFxMovieView> m_scriptedView{m_definition->CreateInstance(true)};
    GFxPtr<GFxMovieView> m_requirementView{m_definition->CreateInstance(true)};
    ResourcesPromptDialogPanel* m_resources = nullptr;
    ScriptedPromptDialogPanel* m_scripted = nullptr;
    ResourceErrorPromptPanel* m_requirement = nullptr;
    // Declared after the rules and the views, so it is destroyed before them.
    BindingHost m_host{nullptr, nullptr};
    BindingUpdateContext m_context{nullptr, nullptr, nullptr, nullptr};
    BindingResourcesPromptDialog* m_resourcesBinding = nullptr;
    BindingScriptedPromptDialog* m_scriptedBinding = nullptr;
    BindingResourceErrorPrompt* m_requirementBinding = nullptr;
};

// The rows run unbound, bound, bound, unbound on the same host, so the bindings must follow a
// change of game type in both directions. The requirement prompt is bound throughout.
TEST_F(BindingPromptsTest, OnlyCampaignGamesBindTheResourcesAndScriptedPrompts)
{
    const struct
    {
        uint32_t gameType;
        bool bound;
    } cases[] = {{4, false}, {2, true}, {8, true}, {64, false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.gameType);
        m_rules.gameType = c.gameType;
        Frame();
        EXPECT_EQ(m_resourcesBinding->IsBound(), c.bound);
        EXPECT_EQ(m_scriptedBinding->IsBound(), c.bound);
        EXPECT_TRUE(m_requirementBinding->IsBound());
    }
}

TEST_F(BindingPromptsTest, ASkirmishNoticeShowsNothingACampaignOneItsTextAndStart)
{
    m_rules.gameType = 4;
    // The game type takes effect on the bindings with an update, so a frame follows each change.
    Frame();
    m_resourcesBinding->ShowNotification(150, BindingResourcesPromptDialog::kRequisition);
    m_scriptedBinding->ShowPrompt(LocString(std::u16string_view(u"hello")));
    EXPECT_TRUE(Calls(m_resourcesView, "/resource_req").empty());
    EXPECT_TRUE(Calls(m_scriptedView, "/container").empty());

    m_rules.gameType = 2;
    Frame();
    m_resourcesBinding->ShowNotification(150, BindingResourcesPromptDialog::kRequisition);
    m_resourcesBinding->ShowNotification(150, BindingResourcesPromptDialog::kRequisition);
    m_resourcesBinding->ShowNotification(20, BindingResourcesPromptDialog::kPower);
    m_resourcesBinding->ShowNotification(20, 7);  // no such notice: only the layout
    // The same notice twice starts the box twice, even though its text did not change.
    EXPECT_EQ(Calls(m_resourcesView, "/resource_req"),
              (std::vector<std::string>{"start", "start"}));
    EXPECT_EQ(Calls(m_resourcesView, "/resource_power"), (std::vector<std::string>{"start"}));
    EXPECT_EQ(m_resourcesBinding->GetRequisitionText()->GetText().GetText(), u"+150 requisition");
    EXPECT_EQ(m_resourcesBinding->GetPowerText()->GetText().GetText(), u"+20 power");
    // Every notice lays the panel out again, the skirmish one too (it changes nothing visible).
    EXPECT_EQ(Calls(m_resourcesView, "").size(), 5u);

    // Both: the texts, the layout, then the box.
    Recording(m_resourcesView).Journal().Clear();
    // Uses a box with two texts of its own, apart from those of the single notices.
    m_resourcesBinding->ShowRequisitionAndPower(5, 6);
    EXPECT_EQ(m_resourcesBinding->GetBothRequisitionText()->GetText().GetText(), u"+5 requisition");
    EXPECT_EQ(m_resourcesBinding->GetBothPowerText()->GetText().GetText(), u"+6 power");
    // Calls looks at one clip at a time, but this order runs across the root and a clip, so the
    // journal is read directly. Just the two names are kept, so the texts do not appear in it.
    std::vector<std::string> order;
    Recording(m_resourcesView)
        .Journal()
        .ForEach(
            [&](const GFxJournalEntry& entry)
            {
                if (entry.name == "CenterText" || entry.name == "Receive_SetFrame")
                {
                    order.push_back(entry.name);
                }
            });
    // The layout has to come before the frame starts, so that the box opens already arranged for
    // the new texts.
    EXPECT_EQ(order, (std::vector<std::string>{"CenterText", "Receive_SetFrame"}));
}

// No frame lies between the two prompts, so they act at once and are not queued: the second text
// replaces the first, and the clip is started again.
TEST_F(BindingPromptsTest, TwoPromptsInOneFrameKeepTheSecondTextAndStartTwice)
{
    Frame();
    m_scriptedBinding->ShowPrompt(LocString(std::u16string_view(u"first")));
    m_scriptedBinding->ShowPrompt(LocString(std::u16string_view(u"second")));
    EXPECT_EQ(m_scriptedBinding->GetPromptText()->GetText().GetText(), u"second");
    EXPECT_EQ(Calls(m_scriptedView, "/container"), (std::vector<std::string>{"start", "start"}));
}

TEST_F(BindingPromptsTest, TheSameRequirementSendsItsTextOnceAndPlaysRequirementTwice)
{
    // A type that leaves the other two prompts unbound, to show that this one works there too.
    m_rules.gameType = 4;
    Frame();
    ASSERT_NE(m_requirementBinding->GetRequirementBox(), nullptr);
    EXPECT_FALSE(m_requirementBinding->GetRequirementBox()->IsVisible());
    // Drops what binding itself sent, so the counts below belong to the two calls that follow.
    Recording(m_requirementView).Journal().Clear();
    const LocString text(std::u16string_view(u"Not enough requisition"));
    m_requirementBinding->ShowRequirement(text);
    m_requirementBinding->ShowRequirement(text);
    EXPECT_TRUE(m_requirementBinding->GetRequirementBox()->IsVisible());
    // The second call finds the text unchanged and does not send it, while the box's frame is
    // played again so the player sees the notice anew.
    EXPECT_EQ(Calls(m_requirementView, "/completed/objectivebg/text"),
              (std::vector<std::string>{"text"}));
    EXPECT_EQ(Calls(m_requirementView, "/completed"),
              (std::vector<std::string>{"requirement", "requirement"}));
    // Unbound, a requirement is dropped.
    m_requirementBinding->Unbind();
    m_requirementBinding->ShowRequirement(LocString(std::u16string_view(u"other")));
    // Still the two from before, as the journal was not cleared. A third would mean the dropped
    // requirement had played.
    EXPECT_EQ(Calls(m_requirementView, "/completed").size(), 2u);
}
}  // namespace
