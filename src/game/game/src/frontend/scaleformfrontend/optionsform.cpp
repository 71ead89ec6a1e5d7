/*
 * Connects the options movie to the settings logic. Screen events arrive as text, are refused
 * while a message box is open, and are then parsed and passed to OptionsSettings, which answers
 * through the OptionsMovieSink made in Initialize. Two pieces of state span several calls:
 * LoadSettings fills m_atOpen for OnClickBack to restore, and OnClickAccept leaves its
 * continuation in m_confirmed until OnConfirmAnswer takes it or OnUnload drops it. Changes in the
 * settings store come in through OnSettingChanged, from the registration in Initialize until
 * OnUnload.
 */
#include "game/game/src/frontend/scaleformfrontend/optionsform.h"

#include "engine/debug/trace.h"
#include "engine/localizer/localizer.h"
#include "engine/platform/options.h"
#include "engine/util/dictionary.h"
#include "game/game/src/app/console/performancerecorder.h"
#include "game/game/src/app/gameapp.h"
#include "game/game/src/frontend/scaleformfrontend/femessageboxmanager.h"
#include "game/game/src/frontend/scaleformfrontend/forms/panels/gameoptionspanel.h"
#include "game/game/src/frontend/scaleformfrontend/frontendentry.h"
#include "game/game/src/frontend/scaleformfrontend/frontendsounds.h"
#include "game/game/src/frontend/scaleformfrontend/optionssettings.h"
#include "game/game/src/frontend/scaleformfrontend/transitioncontrolform.h"
#include "game/gamemod/contentmanagement/bastionmanager.h"
#include "game/gamemod/contentmanagement/bastionsavefile.h"
#include "game/gamemod/contentmanagement/statlogging.h"
#include "game/scaleform/panelmovieids.h"
#include "game/scaleform/sfmoviemanager.h"
#include "kits/gfx/gfx.h"
#include "shared/network/internal/interfaces/accountinterface.h"

namespace
{
// The confirmation boxes' buttons: the first one confirms.
constexpr int32_t kConfirmKind = 1;
constexpr int32_t kDeclineKind = 2;
// OptionsSettings plays the same index through its sink as a literal 2, so a different click sound
// has to be set in both places.
constexpr int32_t kSoundClick = 2;
constexpr int32_t kChatLobbyLayer = 3;
// Localizer text ids: one title shared by the import boxes, then the question, then the messages
// for old files found and for none.
constexpr uint32_t kImportTitle = 9157595;
constexpr uint32_t kImportQuestion = 9157596;
constexpr uint32_t kImportFilesThere = 9157643;
constexpr uint32_t kImportNothing = 9157644;

// The keys whose changes the screen follows while it shows.
constexpr const char* kWatchedKeys[] = {
    "ScreenWidth",  "ScreenHeight",    "SoundSpeakerConfig", "envReverbChannels",
    "SoundVoices",  "SoftParticles",   "PostProcessing",     "ShaderQuality",
    "ModelQuality", "EffectsFidelity", "AntiAliasing",
};

// Refuses a handler while a front-end message box is open.
bool RefusedForMessageBox(const char* handler)
{
    const FEMessageBoxManager* boxes = FEMessageBoxManager::GetFrontEndMessageBoxManager();
    if (boxes != nullptr && boxes->HasMessageBoxes())
    {
        dbTracef("OptionsForm::%s - ignored. There is a message box.", handler);
        return true;
    }
    return false;
}

// Statistics of an earlier format that the player's statistics or survival records would gain.
bool HasOlderFormatStatistics()
{
    const BastionManager* bastion = BastionManager::Instance();
    return StatLogging::Instance().HasLegacyProgress() ||
           (bastion != nullptr && bastion->HasNewerLegacyProgress());
}
}  // namespace

OptionsForm::OptionsForm(SFMovie* movie) : BaseForm(movie) {}

// Defined here because the header only forward-declares OptionsMovieSink and OptionsSettings, and
// unique_ptr needs the complete types to delete them.
OptionsForm::~OptionsForm() = default;

void OptionsForm::Initialize(const ChildRequest& /*request*/)
{
    // Binding comes before Show, so the handlers are in place once the clip can be seen.
    // m_settings is created further down, which is why the handlers that use it test it for null.
    m_screen.Bind("OnClickBack", fastdelegate::MakeDelegate(this, &OptionsForm::OnClickBack));
    m_screen.Bind("OnClickAccept", fastdelegate::MakeDelegate(this, &OptionsForm::OnClickAccept));
    m_screen.Bind("OnClickCredits", fastdelegate::MakeDelegate(this, &OptionsForm::OnClickCredits));
    m_screen.Bind("OnSelectDropDownItem",
                  fastdelegate::MakeDelegate(this, &OptionsForm::OnSelectDropDownItem));
    m_screen.Bind("OnSliderPositionChanged",
                  fastdelegate::MakeDelegate(this, &OptionsForm::OnSliderPositionChanged));
    m_screen.Bind("OnAutomaticSettings",
                  fastdelegate::MakeDelegate(this, &OptionsForm::OnAutomaticSettings));
    m_screen.Bind("OnRememberSelection",
                  fastdelegate::MakeDelegate(this, &OptionsForm::OnRememberSelection));
    m_screen.Bind("OnAllowCustomBadges",
                  fastdelegate::MakeDelegate(this, &OptionsForm::OnAllowCustomBadges));
    m_screen.Bind("OnPerformanceTest",
                  fastdelegate::MakeDelegate(this, &OptionsForm::OnPerformanceTest));
    m_screen.Bind("OnImportStats", fastdelegate::MakeDelegate(this, &OptionsForm::OnImportStats));
    m_screen.Bind("OnPresetChanged",
                  fastdelegate::MakeDelegate(this, &OptionsForm::OnPresetChanged));
    m_screen.Show();

    m_callbackId = -1;
    if (SystemConfig::IsInitialized())
    {
        std::vector<Dictionary::Key> keys;
        for (const char* name : kWatchedKeys)
        {
            keys.push_back(Dictionary::Instance().GetKey(name));
        }
        // Registered before m_settings exists, so OnSettingChanged has to accept a null there.
        m_callbackId = SystemConfig::Instance().RegisterCallback(this, keys);
    }

    // The sink looks the movie up on each call instead of keeping a pointer to it. It is made
    // first because OptionsSettings takes it by reference, and it is declared first in the class
    // so that it is destroyed after the settings that write to it.
    m_sink = std::make_unique<OptionsMovieSink>([this] { return m_screen.GetMovie(); });
    m_settings = std::make_unique<OptionsSettings>(*m_sink, OptionsSettings::EnvironmentOfDevice());
    LoadSettings();
    m_settings->LoadProfileFlags();
    InvokeScreen("Receive_SetRememberSelectionToggledOn",
                 {GFxValue::MakeBool(m_settings->GetRememberRaceSelection())});
    InvokeScreen("Receive_SetCustomBadgesToggledOn",
                 {GFxValue::MakeBool(m_settings->GetAllowCustomBadges())});
    // Drop-down 0 (SquadControl) is hidden, yet it was filled like the others, so accept still
    // writes its selected value back.
    InvokeScreen("Receive_SetDropDownVisible",
                 {GFxValue::MakeNumber(0), GFxValue::MakeBool(false)});
    // Taking the flag also clears it, so one test result pops up once.
    if (TakePerformanceTestResultPending())
    {
        ShowPerformanceTestResult();
    }
    if (!Plat::Options::Exist(kNoChatLobbySwitch))
    {
        if (SFMovie* chat = FindPanelMovie(PanelMovieIDs::kChatChannels, kChatLobbyLayer))
        {
            chat->SetVisible(false);
        }
    }
}

void OptionsForm::LoadSettings()
{
    if (!m_settings)
    {
        return;
    }
    // The ids are rows of the slider table in OptionsSettings. Calling this again records the
    // values anew and so moves the point that OnClickBack returns to.
    m_atOpen.gamma = OptionsSettings::ReadClampedSliderSetting(1);
    m_atOpen.masterVolume = OptionsSettings::ReadClampedSliderSetting(2);
    m_atOpen.musicVolume = OptionsSettings::ReadClampedSliderSetting(3);
    m_atOpen.speechVolume = OptionsSettings::ReadClampedSliderSetting(4);
    m_atOpen.sfxVolume = OptionsSettings::ReadClampedSliderSetting(5);
    m_settings->PopulateOptionControls();
}

void OptionsForm::ShowPerformanceTestResult()
{
    GameApp* app = GameApp::Instance();
    if (app == nullptr)
    {
        return;
    }
    PerformanceRecorder& record = app->GetPerformanceRecorder();
    // The computed spread replaces the one in the record before it is shown; without a profile or
    // any kept maxima the record's own value comes back unchanged.
    record.SetDeviation(PerformanceDeviation(record.GetMatchSize(), record.GetDeviation()));
    InvokeScreen("Receive_ShowPerformanceTestPopup",
                 {GFxValue::MakeNumber(static_cast<double>(record.GetAverageFps())),
                  GFxValue::MakeNumber(static_cast<double>(record.GetMinFps())),
                  GFxValue::MakeNumber(static_cast<double>(record.GetMaxFps())),
                  GFxValue::MakeNumber(static_cast<double>(record.GetDeviation()))});
}

void OptionsForm::InvokeScreen(const char* function, const std::vector<GFxValue>& args)
{
    FormScreenMovie* movie = m_screen.GetMovie();
    GFxMovieView* view = movie != nullptr ? movie->GetMovieView() : nullptr;
    if (view == nullptr)
    {
        return;
    }
    GFxValue ignored;
    view->Invoke(function, &ignored, args.data(), static_cast<uint32_t>(args.size()));
    // Gives back the view obtained from GetMovieView; the early return above has none to release.
    view->Release();
}

void OptionsForm::OnSettingChanged(Dictionary::Key key, int32_t /*oldValue*/, int32_t /*newValue*/)
{
    if (m_settings)
    {
        // Only the key is passed on, since OptionsSettings reads the store again. Changes made
        // from this screen can arrive here too: SoftParticles is watched, and OptionsSettings may
        // store it as off while the screen is open.
        m_settings->OnStoredSettingChanged(Dictionary::Instance().GetString(key));
    }
}

void OptionsForm::OnUnload()
{
    if (SystemConfig::IsInitialized() && m_callbackId != -1)
    {
        SystemConfig::Instance().UnregisterCallback(m_callbackId);
    }
    m_callbackId = -1;
    // An open question goes with the screen: its answer must not reach a form that is gone.
    m_confirmed = nullptr;
    if (m_confirmBoxId >= 0)
    {
        // The box may have closed already, so its id is looked up before it is deactivated.
        FEMessageBoxManager* boxes = FEMessageBoxManager::GetFrontEndMessageBoxManager();
        if (boxes != nullptr && boxes->FindBox(m_confirmBoxId) != nullptr)
        {
            boxes->DeactivateMessageBox(m_confirmBoxId);
        }
        m_confirmBoxId = -1;
    }
    m_screen.Release();
}

void OptionsForm::OnClickBack(const char* /*args*/)
{
    if (RefusedForMessageBox("OnClickBack"))
    {
        return;
    }
    StopSpeechPreview();
    if (SystemConfig::IsInitialized())
    {
        // One at a time, in this order: each change reaches the device or Murmel as it is made.
        // An unset value (-1) is unset again.
        SystemConfig& config = SystemConfig::Instance();
        Dictionary& names = Dictionary::Instance();
        // With MasterVolume 200 at opening and the slider dragged to 90, the store already holds
        // 90 and this puts 200 back. A stored 300 was clamped when read, so it returns as 255.
        config.SetSetting(names.GetKey("ScreenGamma"), m_atOpen.gamma);
        config.SetSetting(names.GetKey("MasterVolume"), m_atOpen.masterVolume);
        config.SetSetting(names.GetKey("MusicVolume"), m_atOpen.musicVolume);
        config.SetSetting(names.GetKey("SpeechVolume"), m_atOpen.speechVolume);
        config.SetSetting(names.GetKey("SfxVolume"), m_atOpen.sfxVolume);
    }
    ReturnToMainMenu();
}

void OptionsForm::OnClickAccept(const char* /*args*/)
{
    if (RefusedForMessageBox("OnClickAccept") || !m_settings)
    {
        return;
    }
    StopSpeechPreview();
    FEMessageBoxManager* boxes = FEMessageBoxManager::GetFrontEndMessageBoxManager();
    // An id whose box no longer exists does not block: the question is then asked afresh.
    if (m_confirmBoxId >= 0 && boxes != nullptr && boxes->FindBox(m_confirmBoxId) != nullptr)
    {
        return;  // asked already
    }
    // Captures by value because OptionsSettings copies this callback into its second warning,
    // which may be asked from OnConfirmAnswer, long after this function has returned.
    const auto confirm = [this, boxes](int32_t textId, std::function<void()> confirmed)
    {
        if (boxes == nullptr)
        {
            return;  // nobody can be asked: nothing is applied
        }
        m_confirmed = std::move(confirmed);
        m_confirmBoxId = boxes->CreateMessageBox(
            LocString::EmptyString(), Localizer::GetString(static_cast<uint32_t>(textId)),
            kConfirmKind, kDeclineKind,
            fastdelegate::MakeDelegate(this, &OptionsForm::OnConfirmAnswer), nullptr);
    };
    m_settings->ApplyWithWarnings(confirm,
                                  [this]
                                  {
                                      // Runs at once when no warning applies, otherwise after the
                                      // last confirmation. Declining any question leaves both the
                                      // settings and the screen as they are.
                                      m_settings->ApplyOptionControls();
                                      TransitionBackToScreen(kBackScreen, nullptr);
                                  });
}

void OptionsForm::OnConfirmAnswer(int32_t /*boxId*/, int32_t buttonKind)
{
    m_confirmBoxId = -1;  // the box closes after its answer
    // Moved out before it runs, because the continuation may ask the second question, which fills
    // m_confirmed and m_confirmBoxId again; clearing them afterwards would lose that question. A
    // moved-from std::function has no guaranteed content, hence the explicit null.
    std::function<void()> confirmed = std::move(m_confirmed);
    m_confirmed = nullptr;
    if (buttonKind == kConfirmKind && confirmed)
    {
        confirmed();
    }
}

void OptionsForm::OnSelectDropDownItem(const char* args)
{
    if (RefusedForMessageBox("OnSelectDropDownItem"))
    {
        return;
    }
    int32_t id = 0;
    int32_t index = 0;
    // For example "8;2" chooses the third entry of ShaderQuality, whose drop-down id is 8.
    if (m_settings && ParseIntPair(args, id, index))
    {
        m_settings->OnSelectDropDownItem(id, index);
    }
}

void OptionsForm::OnSliderPositionChanged(const char* args)
{
    if (RefusedForMessageBox("OnSliderPositionChanged"))
    {
        return;
    }
    int32_t id = 0;
    double position = 0.0;
    if (m_settings && ParseSliderEvent(args, id, position))
    {
        m_settings->OnSliderPositionChanged(id, static_cast<float>(position));
    }
}

void OptionsForm::OnPresetChanged(const char* args)
{
    if (!RefusedForMessageBox("OnPresetChanged") && m_settings)
    {
        // Null becomes empty text, which counts as a restore because only "lower" lowers the
        // levels.
        m_settings->OnPresetChanged(args != nullptr ? args : "");
    }
}

void OptionsForm::OnClickCredits(const char* /*args*/)
{
    if (!RefusedForMessageBox("OnClickCredits"))
    {
        StopSpeechPreview();
        ShowCreditsOverScreen(kFormId);
    }
}

void OptionsForm::OnAutomaticSettings(const char* /*args*/)
{
    if (RefusedForMessageBox("OnAutomaticSettings") || !m_settings)
    {
        return;
    }
    PlayFrontEndSound(kSoundClick);
    // Selects the levels worked out when the controls were filled; they reach the store on accept.
    m_settings->ApplyDefaultLevels();
}

void OptionsForm::OnRememberSelection(const char* /*args*/)
{
    if (RefusedForMessageBox("OnRememberSelection") || !m_settings)
    {
        return;
    }
    PlayFrontEndSound(kSoundClick);
    // The new state comes from OptionsSettings, not from the clip, and is sent back so that both
    // show the same.
    m_settings->SetRememberRaceSelection(!m_settings->GetRememberRaceSelection());
    InvokeScreen("Receive_SetRememberSelectionToggledOn",
                 {GFxValue::MakeBool(m_settings->GetRememberRaceSelection())});
}

void OptionsForm::OnAllowCustomBadges(const char* /*args*/)
{
    if (RefusedForMessageBox("OnAllowCustomBadges") || !m_settings)
    {
        return;
    }
    PlayFrontEndSound(kSoundClick);
    m_settings->SetAllowCustomBadges(!m_settings->GetAllowCustomBadges());
    InvokeScreen("Receive_SetCustomBadgesToggledOn",
                 {GFxValue::MakeBool(m_settings->GetAllowCustomBadges())});
}

void OptionsForm::OnPerformanceTest(const char* /*args*/)
{
    if (!RefusedForMessageBox("OnPerformanceTest") && m_settings)
    {
        // Starting the test stores the controls without the confirmations that accept asks for.
        m_settings->StartPerformanceTest();
    }
}

void OptionsForm::OnPerformanceTestAnswer(int32_t answer)
{
    if (m_settings)
    {
        m_settings->OnPerformanceTestAnswer(answer);
    }
}

void OptionsForm::OnImportStats(const char* /*args*/)
{
    if (RefusedForMessageBox("OnImportStats"))
    {
        return;
    }
    PlayFrontEndSound(kSoundClick);
    FEMessageBoxManager* boxes = FEMessageBoxManager::GetFrontEndMessageBoxManager();
    if (boxes == nullptr)
    {
        return;
    }
    if (HasOlderFormatStatistics())
    {
        boxes->CreateMessageBox(
            Localizer::GetString(kImportTitle), Localizer::GetString(kImportQuestion), kConfirmKind,
            kDeclineKind, fastdelegate::MakeDelegate(this, &OptionsForm::OnImportAnswer), nullptr);
        return;
    }
    const Net::AccountInterface& account = Net::GetAccountInterface();
    // Reached when no statistics would be gained. A non-zero size of either old file selects the
    // message that the files are there, otherwise the one that there is nothing.
    const bool filesThere = account.GetUserFileSize(StatLogging::kLegacyFile00) != 0 ||
                            account.GetUserFileSize(BastionLegacyFile::kFileName) != 0;
    boxes->CreateSimpleMessageBox(
        Localizer::GetString(kImportTitle),
        Localizer::GetString(filesThere ? kImportFilesThere : kImportNothing), 0, 3);
}

void OptionsForm::OnImportAnswer(int32_t /*boxId*/, int32_t buttonKind)
{
    if (buttonKind != kConfirmKind)
    {
        return;
    }
    PlayFrontEndSound(kSoundClick);
    StatLogging& stats = StatLogging::Instance();
    bool written = stats.ImportLegacyProgress();
    if (BastionManager* bastion = BastionManager::Instance())
    {
        // The call stands on the left of || on purpose: with written first, a successful import of
        // the statistics would skip the survival records.
        written = bastion->ImportLegacyProgress() || written;
    }
    if (written)
    {
        // One commit covers both imports, so it has to follow them.
        stats.CommitStats();
    }
    dbTracef("FE -- Options: statistics of an earlier format %s",
             written ? "imported" : "left as they were");
}
