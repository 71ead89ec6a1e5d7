// The options dialog's binding over its panel in layer 6 and a menu in the menu's slot: a
// slider's move is stored at once and every way of closing but save puts the slider settings
// back, a setting never stored shows its default, the steps of each slider, the movie's answers
// outside their ranges, the save batch of the drop-down and the radio pairs, and a dialog
// destroyed while bound.
#include "game/gamemodui/bindings/bindingoptionspanel.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/util/systemconfig.h"
#include "game/gamemodui/bindings/bindinghost.h"
#include "game/gamemodui/bindingupdatecontext.h"
#include "game/gamemodui/panels/optionspanel.h"
#include "game/gamemodui/radiobuttongroup.h"
#include "game/scaleform/panelmovieids.h"
#include "game/scaleform/sfmoviemanager.h"
#include "kits/gfx/recordingmovieview.h"

namespace
{
constexpr const char* kMasterVolume = "MasterVolume";

int32_t Setting(const char* name)
{
    return SystemConfig::Instance().GetSetting(Dictionary::Instance().GetKey(name));
}
void Store(const char* name, int32_t value)
{
    SystemConfig::Instance().SetSetting(Dictionary::Instance().GetKey(name), value);
}

class BindingOptionsPanelTest : public ::testing::Test
{
public:  // the table's closing ways reach the helpers
    void SetUp() override
    {
        SystemConfig::Initialize();
        SFMovieManager::Create();
        m_panel = new OptionsPanel(m_view.Get());
        m_panel->SetVisibleQuiet(false);
        m_menu = new SFMovie(m_menuView.Get(), "menu");
        SetPanelMovieID(BindingOptionsPanel::kMenuPanelSlot, m_menu->GetMovieId());
        SFMovieManager::Instance()->AddMovie(m_panel, OptionsPanel::kLayer);
        SFMovieManager::Instance()->AddMovie(m_menu, BindingOptionsPanel::kMenuLayer);
        SFMovieManager::Instance()->ProcessRequestQueue();
        m_binding = new BindingOptionsPanel(&m_host);
        m_host.AddBinding(m_binding);
    }
    void TearDown() override
    {
        SFMovieManager::Destroy();
        ClearPanelMovieID(OptionsPanel::kPanelSlot);
        ClearPanelMovieID(BindingOptionsPanel::kMenuPanelSlot);
        SystemConfig::Shutdown();
    }

    RecordingMovieView& Recording() { return static_cast<RecordingMovieView&>(*m_view); }
    void Frame() { m_host.Update(m_context); }
    // What the menu's game-options button does, then the update that binds.
    void OpenDialog()
    {
        m_menu->SetPointerInputEnabled(false);
        m_panel->SetVisible(true);
        Frame();
        ASSERT_TRUE(m_binding->IsBound());
    }
    void MoveSlider(size_t slider, const char* position)
    {
        Recording().RaiseFSCommand(
            (std::string("Send_OnSliderPositionChanged") + OptionsPanel::kSliderPaths[slider])
                .c_str(),
            position);
    }
    void Release(const char* path) { Recording().RaiseFSCommand("OnRelease", path); }
    // The position the dialog showed last on a slider; -1 when none was sent.
    double ShownPosition(size_t slider)
    {
        double shown = -1.0;
        Recording().GetJournal().ForEach(
            [&](const GFxJournalEntry& entry)
            {
                if (entry.kind == GFxJournalKind::Invoke &&
                    entry.name == "Receive_SliderSetPosition" && entry.args.size() == 2 &&
                    entry.args[0].GetString() == OptionsPanel::kSliderPaths[slider])
                {
                    shown = entry.args[1].GetNumber();
                }
            });
        return shown;
    }

    GFxPtr<RecordingMovieDef> m_definition{
        GFxNew<RecordingMovieDef>("ingame_game_options.uid", 800.0f, 600.0f)};
    GFxPtr<GFxMovieView> m_view{m_definition->CreateInstance(true)};
    GFxPtr<GFxMovieView> m_menuView{m_definition->CreateInstance(true)};
    OptionsPanel* m_panel = nullptr;  // owned by the movie manager
    SFMovie* m_menu = nullptr;        // owned by the movie manager
    BindingHost m_host{nullptr, nullptr};
    BindingOptionsPanel* m_binding = nullptr;  // owned by the host
    BindingUpdateContext m_context{nullptr, nullptr, nullptr, nullptr};
};

TEST_F(BindingOptionsPanelTest, TheVolumeChangesAtOnceAndOnlySaveKeepsIt)
{
    const struct
    {
        const char* way;
        std::function<void(BindingOptionsPanelTest&)> close;
        int32_t volumeAfter;
    } cases[] = {
        {"cancel", [](BindingOptionsPanelTest& t) { t.Release(OptionsPanel::kCancelButton); }, 200},
        {"save", [](BindingOptionsPanelTest& t) { t.Release(OptionsPanel::kSaveButton); }, 128},
        {"dialog hidden", [](BindingOptionsPanelTest& t) { t.m_panel->SetVisible(false); }, 200},
        {"menu closed",
         [](BindingOptionsPanelTest& t)
         {
             t.m_menu->SetVisible(false);
             t.m_panel->SetVisible(false);
         },
         200},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.way);
        Store(kMasterVolume, 200);
        m_menu->SetVisible(true);
        ASSERT_NO_FATAL_FAILURE(OpenDialog());
        EXPECT_DOUBLE_EQ(ShownPosition(OptionsPanel::kMasterVolume), 200.0 / 255.0);
        // Save reads the slider from the movie, which holds what was moved.
        Recording().SetAnswer("Receive_SliderGetPosition",
                              GFxStoredValue::String(OptionsPanel::kSliderPaths[3]),
                              GFxStoredValue::Number(0.5));
        MoveSlider(OptionsPanel::kMasterVolume, "0.5");
        EXPECT_EQ(Setting(kMasterVolume), 128) << "heard at once";
        c.close(*this);
        Frame();
        EXPECT_FALSE(m_binding->IsBound());
        EXPECT_FALSE(m_panel->IsVisible());
        EXPECT_EQ(Setting(kMasterVolume), c.volumeAfter);
        Recording().ClearAnswers();
    }
}

TEST_F(BindingOptionsPanelTest, CancelAndSaveGiveTheMenuItsInputBack)
{
    for (const char* button : {OptionsPanel::kCancelButton, OptionsPanel::kSaveButton})
    {
        SCOPED_TRACE(button);
        m_menu->SetVisibleQuiet(false);
        ASSERT_NO_FATAL_FAILURE(OpenDialog());
        EXPECT_FALSE(m_menu->IsPointerInputEnabled());
        Release(button);
        EXPECT_TRUE(m_menu->IsPointerInputEnabled());
        EXPECT_FALSE(m_panel->IsVisible());
        // Cancel brings a hidden menu back; save leaves it as it is.
        EXPECT_EQ(m_menu->IsVisible(), button == std::string(OptionsPanel::kCancelButton));
        // The menu's buttons hear a release at no place.
        size_t ups = 0;
        m_menuView->GetJournal().ForEach(
            [&](const GFxJournalEntry& entry)
            {
                ups += entry.kind == GFxJournalKind::Event && !entry.args.empty() &&
                               entry.args[0].GetNumber() == static_cast<double>(GFxEvent::MouseUp)
                           ? 1
                           : 0;
            });
        EXPECT_GE(ups, 1u);
        Frame();
    }
}

TEST_F(BindingOptionsPanelTest, ASettingNeverStoredReadsMinusOneAndShowsItsDefault)
{
    EXPECT_EQ(Setting("ScreenGamma"), -1);
    Store("GridKeys", 1);
    ASSERT_NO_FATAL_FAILURE(OpenDialog());
    const struct
    {
        size_t slider;
        double shown;
    } sliders[] = {
        {OptionsPanel::kMouseScrollSpeed, 128.0 / 255.0},
        {OptionsPanel::kBrightness, 3.0 / 13.0},
        {OptionsPanel::kMasterVolume, 1.0},
        {OptionsPanel::kMusicVolume, 192.0 / 255.0},
    };
    for (const auto& s : sliders)
    {
        EXPECT_DOUBLE_EQ(ShownPosition(s.slider), s.shown) << s.slider;
    }
    EXPECT_EQ(m_binding->GetSavedSliderValues()[OptionsPanel::kBrightness], -1);
    // Camera panning shows on without a setting; the other pairs keep their state unless set.
    EXPECT_EQ(m_panel->GetRadioGroup(OptionsPanel::kCameraPanning)->GetSelected(), 1);
    EXPECT_EQ(m_panel->GetRadioGroup(OptionsPanel::kStickySelection)->GetSelected(), -1);
    EXPECT_EQ(m_panel->GetRadioGroup(OptionsPanel::kGridKeys)->GetSelected(), 1);
    // Closing puts the never-stored settings back to never stored.
    MoveSlider(OptionsPanel::kBrightness, "0.9");
    EXPECT_EQ(Setting("ScreenGamma"), 12);
    Release(OptionsPanel::kCancelButton);
    EXPECT_EQ(Setting("ScreenGamma"), -1);
}

TEST_F(BindingOptionsPanelTest, EachSliderStoresItsStepsAndAnswersOutsideTheRangeAreClamped)
{
    ASSERT_NO_FATAL_FAILURE(OpenDialog());
    const struct
    {
        size_t slider;
        const char* position;
        const char* setting;
        int32_t stored;
    } cases[] = {
        {OptionsPanel::kBrightness, "0.5", "ScreenGamma", 7},
        {OptionsPanel::kBrightness, "1", "ScreenGamma", 13},
        {OptionsPanel::kBrightness, "0.03", "ScreenGamma", 0},
        {OptionsPanel::kMouseScrollSpeed, "0.5", "CameraPanSpeed", 128},
        {OptionsPanel::kMouseAcceleration, "0.25", "CameraPanAcc", 64},
        {OptionsPanel::kMusicVolume, "1", "MusicVolume", 255},
        {OptionsPanel::kSpeechVolume, "0", "SpeechVolume", 0},
        {OptionsPanel::kSfxVolume, "0.1", "SfxVolume", 26},
        // The movie's answers beyond 0..1 never reach the store as such.
        {OptionsPanel::kMasterVolume, "1.7", kMasterVolume, 255},
        {OptionsPanel::kMasterVolume, "-0.4", kMasterVolume, 0},
        {OptionsPanel::kBrightness, "40", "ScreenGamma", 13},
    };
    for (const auto& c : cases)
    {
        MoveSlider(c.slider, c.position);
        EXPECT_EQ(Setting(c.setting), c.stored) << c.setting << " at " << c.position;
    }
    // Not a number: nothing is stored.
    MoveSlider(OptionsPanel::kMasterVolume, "loud");
    EXPECT_EQ(Setting(kMasterVolume), 0);
}

TEST_F(BindingOptionsPanelTest, SaveWritesThePairsAndTheDropDownButNoEntryOutsideTheList)
{
    Store("EffectsDensity", 2);
    Store("PushToTalk", 0);
    ASSERT_NO_FATAL_FAILURE(OpenDialog());
    // The drop-down got its four entries, the first selected, then the stored one.
    EXPECT_EQ(Recording().InvokeCount("Receive_DropDownBoxAddItem"), 4u);
    const auto* selected = Recording().LastInvokeArgs("Receive_DropDownBoxSelectItem");
    ASSERT_NE(selected, nullptr);
    EXPECT_EQ((*selected)[1].GetNumber(), 2.0);
    EXPECT_EQ(m_panel->GetRadioGroup(OptionsPanel::kPushToTalk)->GetSelected(), 0);

    // A click on a pair's "on" button selects it; save stores the pairs' and the drop-down's
    // choices with the sliders.
    Recording().RaiseFSCommand("Send_OnButtonRelease/radioStickySelectionOn_btn", "");
    EXPECT_EQ(m_panel->GetRadioGroup(OptionsPanel::kStickySelection)->GetSelected(), 1);
    const struct
    {
        double answer;
        int32_t stored;
    } entries[] = {{3.0, 3}, {9.0, 3}, {-1.0, 3}, {0.0, 0}};
    for (const auto& e : entries)
    {
        SCOPED_TRACE(e.answer);
        Recording().SetAnswer("Receive_DropDownBoxGetSelectedItem",
                              GFxStoredValue::String(OptionsPanel::kDropDownPath),
                              GFxStoredValue::Number(e.answer));
        OpenDialog();
        Release(OptionsPanel::kSaveButton);
        EXPECT_EQ(Setting("EffectsDensity"), e.stored) << "an entry outside the list is ignored";
        EXPECT_EQ(Setting("StickySelection"), 1);
        EXPECT_EQ(Setting("PushToTalk"), 0);
        EXPECT_EQ(Setting("CameraPanning"), 1);
        EXPECT_EQ(Setting("GridKeys"), -1) << "a pair never chosen stores nothing";
        Frame();
    }
}

TEST_F(BindingOptionsPanelTest, ADialogDestroyedWhileBoundFreesItsSlotAndTheBindingGoes)
{
    Store(kMasterVolume, 90);
    ASSERT_NO_FATAL_FAILURE(OpenDialog());
    MoveSlider(OptionsPanel::kMasterVolume, "0.2");
    EXPECT_EQ(Setting(kMasterVolume), 51);
    SFMovieManager::Instance()->Clear();
    EXPECT_EQ(GetPanelMovieID(OptionsPanel::kPanelSlot), PanelMovieIDs::kNoMovie);
    Frame();
    EXPECT_FALSE(m_binding->IsBound());
    EXPECT_EQ(Setting(kMasterVolume), 90);
}
}  // namespace
