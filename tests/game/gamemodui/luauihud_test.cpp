// The "modui" functions of the HUD's bars, prompts, letterbox and saving, over the in-game
// interface of a campaign match: the save switch's counter and its error, the boss bar's tasks
// (the custom clamp, nothing for a nil target, segment 3), the prompts and notices reaching their
// bindings, the selection alpha, the interface's letterbox (its counted levels end a targeting)
// and a letterbox panel of the test's, and the paused caption the session asks for.
#include "game/gamemodui/luauihud.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/localizer/localizer.h"
#include "engine/localizer/stringtablesource.h"
#include "engine/util/systemconfig.h"
#include "engine/velloc/velloc.h"
#include "game/gamemod/mod/modgameinterface.h"
#include "game/gamemod/mod/modsetup.h"
#include "game/gamemod/simulation/events/gameeventsys.h"
#include "game/gamemod/simulation/queries/modmatchrules.h"
#include "game/gamemodui/bindings/binding.h"
#include "game/gamemodui/bindings/bindingabilitybuttonmanager.h"
#include "game/gamemodui/bindings/bindingbosshealth.h"
#include "game/gamemodui/bindings/bindinghost.h"
#include "game/gamemodui/bindings/bindingoptionspanel.h"
#include "game/gamemodui/bindings/bindingpressdemosplashscreen.h"
#include "game/gamemodui/bindings/bindingresourcespromptdialog.h"
#include "game/gamemodui/bindings/bindingscriptedpromptdialog.h"
#include "game/gamemodui/luaui.h"
#include "game/gamemodui/modui.h"
#include "game/gamemodui/panels/bosshealthpanel.h"
#include "game/gamemodui/panels/concedematchpanel.h"
#include "game/gamemodui/panels/letterboxpanel.h"
#include "game/gamemodui/panels/optionspanel.h"
#include "game/gamemodui/panels/pausedtextpanel.h"
#include "game/gamemodui/panels/pressdemosplashpanel.h"
#include "game/gamemodui/panels/selectionrings.h"
#include "game/scaleform/panelmovieids.h"
#include "game/scaleform/sfmovie.h"
#include "game/scaleform/sfmoviemanager.h"
#include "game/scaleform/sftext.h"
#include "support/queuedtasks.h"
#include "support/quietgameui.h"
#include "support/uiinputroad.h"

namespace
{
constexpr const char* kSource = "luauihud_test";

// A letterbox panel that counts its openings.
class FakeLetterbox : public SFMovie, public ScriptLetterbox
{
public:
    FakeLetterbox() : SFMovie(nullptr, "letterbox")
    {
        SetPanelMovieID(ScriptLetterbox::kPanelSlot, GetMovieId());
    }
    ~FakeLetterbox() override { ClearPanelMovieID(ScriptLetterbox::kPanelSlot); }
    void PlayLetterbox(bool open) override
    {
        plays.push_back(open);
        open ? ++opened : --opened;
    }
    bool IsLetterboxOpen() const override { return opened > 0; }

    std::vector<bool> plays;
    int opened = 0;
};

class CampaignRules : public ModMatchRules
{
public:
    uint32_t GetGameType() const override { return 2; }
};

class LuaUIHudTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(LuaUI::Instance().Register(m_state));
        CreateModGameInterface().SetTaskInterface(&m_tasks);
    }
    void TearDown() override
    {
        if (m_interface)
        {
            ModUI::Destroy();
            ModSetup::SetInstance(nullptr);
            ModMatchRules::SetInstance(nullptr);
            SystemConfig::Shutdown();
            testsupport::CloseUIInputRoad(kSource);
        }
        LuaUI::Instance().Unregister(m_state);
        DestroyModGameInterface();
        GameEventSys::SetInstance(nullptr);
    }

    // The in-game interface of a campaign match.
    void OpenInterface()
    {
        ASSERT_NO_FATAL_FAILURE(testsupport::OpenUIInputRoad(kSource));
        SystemConfig::Initialize();
        m_setup.Reset();
        m_setup.SetGameType(2);
        ModSetup::SetInstance(&m_setup);
        ModMatchRules::SetInstance(&m_rules);
        m_context.gameUI = &m_gameUI;
        ASSERT_NE(ModUI::Create(nullptr, nullptr, m_context), nullptr);
        m_interface = true;
    }
    std::string Error(const char* text)
    {
        return m_state.RunString(text, false) ? std::string() : m_state.GetLastError();
    }
    static BindingBossHealth* Boss()
    {
        return FindHUDBinding<BindingBossHealth>(BindingHostField::BossHealth);
    }
    static SFMovie* BossPanel()
    {
        return SFMovieManager::Instance()->FindMovieInLayer(
            GetPanelMovieID(BossHealthPanel::kPanelSlot), BossHealthPanel::kLayer);
    }

    Velloc m_state{"modui hud test", true};
    testsupport::QueuedTasks m_tasks;
    ModSetup m_setup;
    CampaignRules m_rules;
    testsupport::QuietGameUI m_gameUI;
    UICreationContext m_context;
    bool m_interface = false;
};

TEST_F(LuaUIHudTest, EnablingSaveMoreOftenThanDisablingIsAnError)
{
    EXPECT_EQ(Error("UI_EnableSave(false) UI_EnableSave(false)"), "");
    EXPECT_EQ(GetScriptSaveDisableCount(), 2);
    EXPECT_EQ(Error("UI_EnableSave(true) UI_EnableSave(true)"), "");
    EXPECT_EQ(GetScriptSaveDisableCount(), 0);
    const std::string third = Error("UI_EnableSave(true)");
    EXPECT_NE(
        third.find("UI_EnableSave: Failed to enable saving because saving is already enabled!"),
        std::string::npos)
        << third;
    EXPECT_EQ(GetScriptSaveDisableCount(), 0);
    EXPECT_EQ(m_tasks.Pending(), 0u);  // acts at once, no task
}

TEST_F(LuaUIHudTest, TheBossBarsCallsAreTasksForTheBinding)
{
    ASSERT_NO_FATAL_FAILURE(OpenInterface());
    ASSERT_NE(Boss(), nullptr);
    ASSERT_NE(BossPanel(), nullptr);
    EXPECT_FALSE(BossPanel()->IsVisible());  // hidden after the set-up
    // The other panels scripts drive are in their layers, shown.
    const struct
    {
        int32_t slot;
        int32_t layer;
    } panels[] = {{4, 1}, {24, 6}, {25, 6}, {26, 1}};
    for (const auto& panel : panels)
    {
        const SFMovie* movie =
            SFMovieManager::Instance()->FindMovieInLayer(GetPanelMovieID(panel.slot), panel.layer);
        ASSERT_NE(movie, nullptr) << panel.slot;
        EXPECT_TRUE(movie->IsVisible()) << panel.slot;
        EXPECT_TRUE(movie->HasMovieView()) << panel.slot;  // the description was read
    }

    // A nil target is the argument error and queues nothing.
    for (const char* call : {"UI_ShowBossHealth(true, nil)", "UI_ShowHeroHealthEntity(true, nil)"})
    {
        EXPECT_NE(Error(call).find("Invalid parameter 2"), std::string::npos) << call;
    }
    EXPECT_EQ(m_tasks.Pending(), 0u);

    ASSERT_EQ(Error("UI_ShowCustomBossHealth(true, 77, 50)"), "");
    EXPECT_FALSE(BossPanel()->IsVisible());  // nothing inside the script's step
    m_tasks.RunAll();
    EXPECT_TRUE(BossPanel()->IsVisible());
    EXPECT_EQ(Boss()->GetMode(), BossHealthMode::Custom);
    const struct
    {
        const char* call;
        float stored;
    } cases[] = {
        {"UI_SetCustomBossHealth(-5)", 0.0f},
        {"UI_SetCustomBossHealth(80)", 50.0f},
        {"UI_SetCustomBossHealth(12.5)", 12.5f},
        {"UI_ShowBossArmourUISegmentVisible(3, false, false)", 12.5f},
    };
    for (const auto& c : cases)
    {
        ASSERT_EQ(Error(c.call), "") << c.call;
        m_tasks.RunAll();
        EXPECT_FLOAT_EQ(Boss()->GetCustomHealth(), c.stored) << c.call;
    }
    EXPECT_EQ(m_tasks.channels, std::vector<int>(5, TaskInterface::TC_Presentation));
    ASSERT_EQ(Error("UI_ShowCustomBossHealth(false, 77, 50)"), "");
    m_tasks.RunAll();
    EXPECT_FALSE(BossPanel()->IsVisible());
}

TEST_F(LuaUIHudTest, PromptsAndNoticesReachTheirBindingsInACampaign)
{
    ASSERT_NO_FATAL_FAILURE(OpenInterface());
    std::vector<uint8_t> bytes;
    std::string error;
    ASSERT_TRUE(loc::StringTableSource::Compile("9140729\t+%1% requisition\n", bytes, &error));
    ASSERT_TRUE(Localizer::ResLoadFromMemory(bytes, "luauihud", &error)) << error;
    ModUI::Instance()->Update(0.0f, false);  // the bindings bind
    auto* scripted =
        FindHUDBinding<BindingScriptedPromptDialog>(BindingHostField::ScriptedPromptDialog);
    auto* resources =
        FindHUDBinding<BindingResourcesPromptDialog>(BindingHostField::ResourcesPromptDialog);
    ASSERT_NE(scripted, nullptr);
    ASSERT_NE(resources, nullptr);
    ASSERT_TRUE(scripted->IsBound());
    ASSERT_NE(scripted->GetPromptText(), nullptr);

    ASSERT_EQ(Error("UI_DisplayPromptDialog('first') UI_DisplayPromptDialog('second')"
                    " UI_DisplayRequisitionNotification(150)"),
              "");
    m_tasks.RunAll();
    EXPECT_EQ(scripted->GetPromptText()->GetText().GetText(), u"second");
    ASSERT_NE(resources->GetRequisitionText(), nullptr);
    EXPECT_EQ(resources->GetRequisitionText()->GetText().GetText(), u"+150 requisition");
}

TEST_F(LuaUIHudTest, SelectionAlphaAndTheLetterbox)
{
    ASSERT_NO_FATAL_FAILURE(OpenInterface());
    // The global abilities' switch reaches the ability buttons through the Grakka meter.
    auto* buttons =
        FindHUDBinding<BindingAbilityButtonManager>(BindingHostField::AbilityButtonManager);
    ASSERT_NE(buttons, nullptr);
    ASSERT_EQ(Error("UI_SetGrakkaAndGlobalAbilitiesVisible(false)"
                    " UI_EnableGlobalAbilityCoopOffset(true)"),
              "");
    EXPECT_TRUE(buttons->AreGlobalAbilitiesVisible());
    m_tasks.RunAll();
    EXPECT_FALSE(buttons->AreGlobalAbilitiesVisible());
    ASSERT_EQ(Error("Game_SetSelectionAlphaScale(0.25) Game_Letterbox(true)"), "");
    EXPECT_FLOAT_EQ(GetSelectionAlphaScale(), 1.0f);
    m_tasks.RunAll();
    EXPECT_FLOAT_EQ(GetSelectionAlphaScale(), 0.25f);
    // The interface's own letterbox shows its bars and hides the HUD until the leave.
    SFMovieManager::Instance()->ProcessRequestQueue();
    EXPECT_FALSE(SFMovieManager::Instance()->IsLayerVisible(0));
    EXPECT_EQ(Error("assert(Game_IsLetterboxed() == true) Game_Letterbox(false)"), "");
    m_tasks.RunAll();
    SFMovieManager::Instance()->ProcessRequestQueue();
    EXPECT_EQ(Error("assert(Game_IsLetterboxed() == false)"), "");
    EXPECT_TRUE(SFMovieManager::Instance()->IsLayerVisible(0));
    SetSelectionAlphaScale(1.0f);

    // With a letterbox panel in its layer the task plays it and the query reads it.
    auto* letterbox = new FakeLetterbox();
    SFMovieManager::Instance()->AddMovie(letterbox, ScriptLetterbox::kLayer);
    SFMovieManager::Instance()->ProcessRequestQueue();
    ASSERT_EQ(Error("Game_Letterbox(true)"), "");
    EXPECT_EQ(Error("assert(Game_IsLetterboxed() == false)"), "");  // not before the task ran
    m_tasks.RunAll();
    EXPECT_EQ(Error("assert(Game_IsLetterboxed() == true) Game_Letterbox(false)"), "");
    m_tasks.RunAll();
    EXPECT_EQ(letterbox->plays, (std::vector<bool>{true, false}));
    EXPECT_EQ(Error("assert(Game_IsLetterboxed() == false)"), "");
}
// A binding that only notes the end of its targeting.
class TargetingBinding : public Binding
{
public:
    using Binding::Binding;
    void EndTargeting() override { ++ends; }
    int ends = 0;
};

TEST_F(LuaUIHudTest, TheInterfacesLetterboxEndsTargetingAndThePausedCaptionShows)
{
    ASSERT_NO_FATAL_FAILURE(OpenInterface());
    ModUI* ui = ModUI::Instance();
    BindingHost* host = ui->GetBindingHost();
    ASSERT_NE(host, nullptr);
    LetterboxPanel* letterbox = LetterboxPanel::Find();
    ASSERT_NE(letterbox, nullptr);
    EXPECT_TRUE(letterbox->HasMovieView());  // the description was read
    // The options dialog waits hidden for the menu, with its binding; the concede notice is
    // there for its binding.
    const OptionsPanel* options = OptionsPanel::Find();
    ASSERT_NE(options, nullptr);
    EXPECT_TRUE(options->HasMovieView());
    EXPECT_FALSE(options->IsVisible());
    size_t optionsBindings = 0;
    for (Binding* binding : host->GetBindings())
    {
        optionsBindings += dynamic_cast<BindingOptionsPanel*>(binding) != nullptr ? 1 : 0;
    }
    EXPECT_EQ(optionsBindings, 1u);
    ASSERT_NE(ConcedeMatchPanel::Find(), nullptr);
    EXPECT_TRUE(ConcedeMatchPanel::Find()->HasMovieView());

    // Two enters and one leave keep the letterbox; only the first enter ends the targeting.
    TargetingBinding targeting(host);
    host->SetTargetingBinding(&targeting);
    letterbox->SetLetterbox(true);
    EXPECT_EQ(host->GetTargetingBinding(), nullptr);
    EXPECT_EQ(targeting.ends, 1);
    host->SetTargetingBinding(&targeting);
    letterbox->SetLetterbox(true);
    letterbox->SetLetterbox(false);
    EXPECT_EQ(host->GetTargetingBinding(), &targeting) << "not a new level";
    EXPECT_TRUE(letterbox->IsLetterboxed());
    EXPECT_EQ(ui->GetLetterboxLevel(), 1);
    letterbox->SetLetterbox(false);
    EXPECT_EQ(ui->GetLetterboxLevel(), 0);
    host->SetTargetingBinding(nullptr);

    // The session's "paused" line by its string id, or as written: shown by the next update,
    // hidden again on request.
    std::vector<uint8_t> bytes;
    std::string error;
    ASSERT_TRUE(loc::StringTableSource::Compile("1750\tPaused\n", bytes, &error)) << error;
    ASSERT_TRUE(Localizer::ResLoadFromMemory(bytes, "paused", &error)) << error;
    PausedTextPanel* paused = PausedTextPanel::Find();
    ASSERT_NE(paused, nullptr);
    EXPECT_FALSE(paused->IsVisible()) << "hidden after the set-up";
    const auto* text = dynamic_cast<const SFText*>(paused->FindWidget(PausedTextPanel::kTextPath));
    ASSERT_NE(text, nullptr);
    const struct
    {
        const char* line;
        std::u16string shown;
    } lines[] = {{"1750", u"Paused"}, {"Waiting for players", u"Waiting for players"}};
    for (const auto& l : lines)
    {
        SCOPED_TRACE(l.line);
        ui->ShowHudLine(l.line);
        EXPECT_FALSE(paused->IsVisible());
        ui->Update(0.0f, false);
        EXPECT_TRUE(paused->IsVisible());
        EXPECT_EQ(std::u16string(text->GetText().c_str()), l.shown);
        ui->HidePausedText();
        EXPECT_FALSE(paused->IsVisible());
    }
    // A hide before the update drops the request.
    ui->ShowHudLine("1750");
    ui->HidePausedText();
    ui->Update(0.0f, false);
    EXPECT_FALSE(paused->IsVisible());
}

TEST_F(LuaUIHudTest, TheClosingScreensRequestReachesItsBindingAsATask)
{
    ASSERT_NO_FATAL_FAILURE(OpenInterface());
    auto* splash =
        FindHUDBinding<BindingPressDemoSplashScreen>(BindingHostField::PressDemoSplashScreen);
    ASSERT_NE(splash, nullptr);
    const SFMovie* panel = SFMovieManager::Instance()->FindMovieInLayer(
        GetPanelMovieID(PressDemoSplashPanel::kPanelSlot), PressDemoSplashPanel::kLayer);
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->HasMovieView());  // the description was read
    ModUI::Instance()->Update(0.0f, false);
    EXPECT_FALSE(panel->IsVisible());  // hidden after the set-up, nothing asked yet
    EXPECT_FALSE(splash->IsBound());

    ASSERT_EQ(Error("UI_ShowPressDemoSplashScreen()"), "");
    EXPECT_FALSE(splash->IsRequested());  // nothing inside the script's step
    m_tasks.RunAll();
    EXPECT_TRUE(splash->IsRequested());
    ModUI::Instance()->Update(0.0f, false);
    EXPECT_TRUE(splash->IsBound());
    EXPECT_TRUE(panel->IsVisible());
}
}  // namespace
