/*
 * Carries out the steps the menus take around their screens: licence agreement and hardware
 * warning, credits, the return to the main menu, prompts, layer hiding and campaign saves. The
 * licence files are read once and their version is compared with the one in the user settings;
 * RunMainMenuStart picks what to show, and AcceptLicence runs it again so that the next message
 * can follow. The licence box, the warning box id and the screen under the credits are kept in
 * file-level variables, because callbacks that arrive later need them.
 */
#include "game/game/src/frontend/scaleformfrontend/frontendentry.h"
#include "game/game/src/frontend/scaleformfrontend/forms/campaignentrysteps.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <utility>

#include "engine/base/utf.h"
#include "engine/debug/trace.h"
#include "engine/localizer/localizer.h"
#include "engine/localizer/locstring.h"
#include "engine/murmel/murmel.h"
#include "engine/platform/options.h"
#include "engine/prismel/device.h"
#include "engine/util/configfile.h"
#include "engine/velloc/velloc.h"
#include "engine/velloc/vellocfile.h"
#include "engine/velloc/vellocsave.h"
#include "game/game/src/app/appconfig.h"
#include "game/game/src/app/campaigninfo.h"
#include "game/game/src/app/profile/playerprofile.h"
#include "game/game/src/app/profile/playerprofileman.h"
#include "game/game/src/frontend/scaleformfrontend/baseform.h"
#include "game/game/src/frontend/scaleformfrontend/creditsscreen.h"
#include "game/game/src/frontend/scaleformfrontend/fehelper.h"
#include "game/game/src/frontend/scaleformfrontend/fehelper/feoperations.h"
#include "game/game/src/frontend/scaleformfrontend/femessageboxmanager.h"
#include "game/game/src/frontend/scaleformfrontend/formmanager.h"
#include "game/game/src/frontend/scaleformfrontend/forms/panels/chatchannelspanel.h"
#include "game/game/src/frontend/scaleformfrontend/formscreenmovie.h"
#include "game/game/src/frontend/scaleformfrontend/frontendsounds.h"
#include "game/game/src/frontend/scaleformfrontend/inputboxmanager.h"
#include "game/game/src/frontend/scaleformfrontend/mainmenuform.h"
#include "game/game/src/frontend/scaleformfrontend/screenmoviecalls.h"
#include "game/game/src/frontend/scaleformfrontend/transitioncontrolform.h"
#include "game/game/src/gameobj/replay/replaylist.h"
#include "game/gamemod/campaign/campaignmanager.h"
#include "game/gamemod/contentmanagement/bastionmanager.h"
#include "game/scaleform/asutil.h"
#include "game/scaleform/panelmovieids.h"
#include "game/scaleform/sfcalls.h"
#include "game/scaleform/sfmoviemanager.h"
#include "kits/gfx/gfxvalue.h"
#include "shared/network/internal/interfaces/matchinterface.h"
#include "shared/network/internal/interfaces/networkmanager.h"

// ---------------------------------------------------------------------------------------------
// The licence agreement's files

bool ReadLicenceVersionText(std::string_view text, const char* chunkName, LicenceVersionFile& out)
{
    // The file runs in a Lua state of its own, so the globals it sets cannot reach other scripts
    // and vanish with the state.
    Velloc state("");
    if (!VellocSave::LoadLuaText(state, text, chunkName, VellocSave::Mode::Data))
    {
        return false;
    }
    lua_State* L = state.GetState();
    const int top = lua_gettop(L);
    // The values are gathered in a local copy and `out` is written only on success, so a refused
    // file leaves the caller's record as it was.
    LicenceVersionFile read;
    lua_getglobal(L, "use");
    // Only a real boolean true counts. lua_toboolean alone would also accept a number or a string,
    // even 0.
    read.use = lua_type(L, -1) == LUA_TBOOLEAN && lua_toboolean(L, -1) != 0;
    lua_getglobal(L, "version");
    bool versionOk = false;
    if (lua_type(L, -1) == LUA_TNUMBER)
    {
        const double number = lua_tonumber(L, -1);
        // The range is tested before the cast, since converting a NaN or an out-of-range double to
        // int32_t is undefined. A version of 2.5 fails because its floor is 2, and -1 fails the
        // lower bound.
        versionOk = std::isfinite(number) && number >= 0.0 &&
                    number <= static_cast<double>(kMaxLicenceVersion) &&
                    std::floor(number) == number;
        if (versionOk)
        {
            read.version = static_cast<int32_t>(number);
        }
    }
    lua_settop(L, top);
    // A file that does not ask for the agreement is accepted even with a missing or odd version,
    // and then keeps the default one.
    if (read.use && !versionOk)
    {
        return false;  // an agreement asked for without a version that can be stored
    }
    out = read;
    return true;
}

bool ReadLicenceText(std::string_view bytes, std::u16string& out)
{
    out.clear();
    // The text must be little-endian UTF-16 with its byte order mark FF FE and whole two-byte
    // units. A file of just the mark passes and gives an empty text, which IsNeeded takes as no
    // agreement to show.
    if (bytes.size() < 2 || bytes.size() > kMaxLicenceTextBytes || bytes.size() % 2 != 0 ||
        static_cast<uint8_t>(bytes[0]) != 0xFF || static_cast<uint8_t>(bytes[1]) != 0xFE)
    {
        return false;
    }
    std::u16string text;
    text.reserve((bytes.size() - 2) / 2);
    for (size_t i = 2; i < bytes.size(); i += 2)
    {
        // The low byte comes first: 41 00 gives 0x0041, the letter A. The casts to uint8_t keep a
        // byte above 0x7F from being sign-extended into the other half.
        const char16_t unit = static_cast<char16_t>(static_cast<uint8_t>(bytes[i]) |
                                                    (static_cast<uint8_t>(bytes[i + 1]) << 8));
        // ShowAgreement passes the text on as a C string, which would end at a zero unit, so such
        // a file is refused as a whole.
        if (unit == 0)
        {
            return false;
        }
        // CR LF becomes one LF by overwriting the CR already stored: "a", CR, LF, "b" gives "a",
        // LF, "b". A CR or LF on its own stays as it is.
        if (unit == u'\n' && !text.empty() && text.back() == u'\r')
        {
            text.back() = u'\n';
            continue;
        }
        text.push_back(unit);
    }
    out = std::move(text);
    return true;
}

namespace
{
// The whole file, or false when it does not open, cannot be read or is larger than `limit`.
bool ReadWholeFile(const std::string& path, size_t limit, std::string& out)
{
    std::string error;
    return velloc::ReadSourceFile(path, limit, out, error);
}

std::string CapitalisedLanguage(std::string language)
{
    // Changes one ASCII letter for use in the file name: "english" gives "English". An empty
    // string or one that already starts with a capital comes back unchanged.
    if (!language.empty() && language[0] >= 'a' && language[0] <= 'z')
    {
        language[0] = static_cast<char>(language[0] - 'a' + 'A');
    }
    return language;
}
}  // namespace

LicenceAgreement::LicenceAgreement(std::string folder, std::string language)
    : m_folder(std::move(folder)), m_language(std::move(language))
{
}

void LicenceAgreement::ReadVersion()
{
    if (m_versionRead)
    {
        return;
    }
    // Set before the read, so a missing or damaged file is tried and traced once, not on each
    // query.
    m_versionRead = true;
    const std::string path = m_folder + "eula_version.lua";
    std::string text;
    if (!ReadWholeFile(path, kMaxLicenceVersionFileBytes, text) ||
        !ReadLicenceVersionText(text, path.c_str(), m_versionFile))
    {
        dbTracef("EULA - Can't find file '%s'", path.c_str());
        m_versionFile = LicenceVersionFile{};
    }
}

int32_t LicenceAgreement::GetVersion()
{
    ReadVersion();
    return m_versionFile.version;
}

bool LicenceAgreement::IsInUse()
{
    ReadVersion();
    return m_versionFile.use;
}

const std::u16string& LicenceAgreement::GetText()
{
    // The text is read from disk at most once. After a failure it stays empty, and later calls
    // return the empty text.
    if (m_textRead)
    {
        return m_text;
    }
    m_textRead = true;
    std::string bytes;
    const std::string own = m_folder + "EULA_" + m_language + ".txt";
    const std::string fallback = m_folder + "EULA_" + kLicenceFallbackLanguage + ".txt";
    // One byte past the cap tells a file that is too large from one that fits.
    if (!ReadWholeFile(own, kMaxLicenceTextBytes + 1, bytes) &&
        !ReadWholeFile(fallback, kMaxLicenceTextBytes + 1, bytes))
    {
        dbTracef("Invalid eula files and unable to fallback to default.");
        return m_text;
    }
    // Only a file that cannot be read leads to the fallback language. One that reads but does not
    // decode leaves the text empty, because ReadLicenceText clears it first.
    if (!ReadLicenceText(bytes, m_text))
    {
        dbTracef("FE -- The licence agreement's text is damaged; no agreement is shown");
    }
    return m_text;
}

bool LicenceAgreement::IsNeeded(const ConfigFile& settings)
{
    // The version file is asked first, so the larger text file is not opened when no agreement is
    // in use.
    if (!IsInUse() || GetText().empty())
    {
        return false;
    }
    int32_t seen = 0;
    // The agreement is needed when no version is stored or the stored one is lower. With version 4
    // in the file, a stored 3 shows it, while 4 or 5 does not.
    return !(settings.GetInt(kLastSeenLicenceKey, seen) && seen >= GetVersion());
}

bool LicenceAgreement::Accept(ConfigFile& settings)
{
    // Stores the version and not just a yes, so a file with a higher version asks the player
    // again.
    return settings.SetInt(kLastSeenLicenceKey, GetVersion());
}

LicenceAgreement& LicenceAgreement::Application()
{
    // Built at the first call, which fixes the language for the rest of the run; a later change of
    // locale does not reach it.
    static LicenceAgreement agreement(kLicenceFolder, CapitalisedLanguage(Localizer::GetLocale()));
    return agreement;
}

// ---------------------------------------------------------------------------------------------
// The licence box

namespace
{
// The box the main menu's start-up made, from its creation (before the movie manager has
// taken it in) until the manager deletes it.
LicenceAgreementBox* g_applicationBox = nullptr;
}  // namespace

LicenceAgreementBox::LicenceAgreementBox(AcceptDelegate accept) : SFMovie(kMovieName)
{
    BindAccept(accept);
}

LicenceAgreementBox::LicenceAgreementBox(GFxMovieView* view, AcceptDelegate accept)
    : SFMovie(view, kMovieName)
{
    BindAccept(accept);
}

LicenceAgreementBox::~LicenceAgreementBox()
{
    // Clears the pointer so that FindApplicationBox never returns a deleted box. The comparison
    // matters because a box made elsewhere may be destroyed while the application's own still
    // lives.
    if (g_applicationBox == this)
    {
        g_applicationBox = nullptr;
    }
}

void LicenceAgreementBox::AdjustViewport(int32_t width, int32_t height, float scale, int32_t& left,
                                         int32_t& top, int32_t& movieWidth, int32_t& movieHeight)
{
    FormManager::FitViewport(width, height, scale, left, top, movieWidth, movieHeight);
}

void LicenceAgreementBox::BindAccept(AcceptDelegate accept)
{
    SetVisibleQuiet(false);
    AddCallback(Dictionary::Instance().GetKey(kAcceptEvent), accept);
}

void LicenceAgreementBox::ShowAgreement(const std::u16string& text)
{
    // The text goes in before the clip's agreement and then the movie are made visible, so the box
    // does not appear without its text.
    SFCallInvoke(this, "Receive_SetEULAText", {GFxValue::MakeStringW(text.c_str())});
    SFCallInvoke(this, "Receive_SetEULAVisible", {GFxValue::MakeBool(true)});
    m_showing = true;
    SetVisible(true);
}

void LicenceAgreementBox::HideAgreement()
{
    SFCallInvoke(this, "Receive_SetEULAVisible", {GFxValue::MakeBool(false)});
    m_showing = false;
    SetVisible(false);
}

// ---------------------------------------------------------------------------------------------
// The main menu's start-up

namespace
{
int32_t g_warningBoxId = -1;

void OnApplicationAccept(const char* /*args*/)
{
    // Settings, message boxes and the licence box are looked up anew at the click instead of being
    // kept from the time the box was shown.
    AcceptLicence(MainMenuStart::Application(), g_warningBoxId);
}

LicenceAgreementBox* FindApplicationBox()
{
    return g_applicationBox;
}

LicenceAgreementBox* AcquireApplicationBox()
{
    if (LicenceAgreementBox* box = FindApplicationBox())
    {
        return box;
    }
    SFMovieManager* movies = SFMovieManager::Instance();
    if (movies == nullptr)
    {
        return nullptr;
    }
    auto* box = new LicenceAgreementBox(
        fastdelegate::FastDelegate<void(const char*)>(&OnApplicationAccept));
    // Registered before AddMovie, so a lookup made while the movie is being added finds this box
    // and does not make a second one.
    g_applicationBox = box;
    movies->AddMovie(box, LicenceAgreementBox::kLayer);
    return box;
}

ConfigFile* ApplicationSettings()
{
    AppConfig* config = AppConfig::Instance();
    if (config == nullptr)
    {
        return nullptr;
    }
    config->GetLocalConfig().SelectSection("");
    return &config->GetLocalConfig();
}
}  // namespace

MainMenuStart MainMenuStart::Application()
{
    MainMenuStart start;
    start.agreement = &LicenceAgreement::Application();
    start.settings = ApplicationSettings();
    start.boxes = FEMessageBoxManager::GetFrontEndMessageBoxManager();
    if (pm::Device* device = pm::Device::Instance())
    {
        start.deviceFlags = device->GetCaps().featureFlags;
    }
    // The box is made only when the agreement is to be shown.
    if (start.agreement != nullptr && start.settings != nullptr &&
        start.agreement->IsNeeded(*start.settings))
    {
        start.box = AcquireApplicationBox();
    }
    else
    {
        // A box that already lives is still passed on, so AcceptLicence can hide it when the
        // agreement is no longer needed.
        start.box = FindApplicationBox();
    }
    return start;
}

MainMenuStartResult RunMainMenuStart(const MainMenuStart& start, int32_t& warningBoxId)
{
    // Without the user settings nothing could record the acceptance; the agreement waits for
    // a run that has them.
    if (start.agreement != nullptr && start.settings != nullptr &&
        start.agreement->IsNeeded(*start.settings))
    {
        if (start.box == nullptr)
        {
            dbTracef("FE -- The licence agreement is needed but there is no licence box");
            // A needed agreement that cannot be shown also holds back the hardware warning; the
            // next start of the menu tries again.
            return MainMenuStartResult::Nothing;
        }
        start.box->ShowAgreement(start.agreement->GetText());
        dbTracef("FE -- Licence agreement %d shown", start.agreement->GetVersion());
        return MainMenuStartResult::LicenceShown;
    }
    if ((start.deviceFlags & kHardwareWarningDeviceFlag) != 0 && start.boxes != nullptr)
    {
        // The id stays set after the player closes the warning, so the id alone does not show that
        // it is open; FindBox does. A stale id falls through and a new warning is made.
        if (warningBoxId >= 0 && start.boxes->FindBox(warningBoxId) != nullptr)
        {
            return MainMenuStartResult::Nothing;  // still open
        }
        PlayFrontEndSound(2);
        // The id goes back through the reference, which lets the next call notice an open warning
        // and lets OnMainMenuHidden close it.
        warningBoxId = start.boxes->CreateSimpleMessageBox(
            LocString(), Localizer::GetString(kHardwareWarningText), 1, 0);
        return MainMenuStartResult::HardwareWarningShown;
    }
    return MainMenuStartResult::Nothing;
}

MainMenuStartResult AcceptLicence(const MainMenuStart& start, int32_t& warningBoxId)
{
    // The version has to be stored before the start runs again below, otherwise IsNeeded would
    // still ask for the agreement just accepted.
    if (start.agreement != nullptr && start.settings != nullptr &&
        start.agreement->Accept(*start.settings))
    {
        dbTracef("FE -- Licence agreement %d accepted", start.agreement->GetVersion());
    }
    if (start.box != nullptr)
    {
        start.box->HideAgreement();
    }
    // Once the version is stored, the second run passes the agreement and the hardware warning
    // gets its turn. If the agreement is still needed, it is shown again.
    return RunMainMenuStart(start, warningBoxId);
}

void AcceptApplicationLicence()
{
    OnApplicationAccept("");
}

void OnMainMenuShown()
{
    RunMainMenuStart(MainMenuStart::Application(), g_warningBoxId);
}

void OnMainMenuHidden()
{
    if (LicenceAgreementBox* box = FindApplicationBox();
        box != nullptr && box->IsShowingAgreement())
    {
        box->HideAgreement();
    }
    FEMessageBoxManager* boxes = FEMessageBoxManager::GetFrontEndMessageBoxManager();
    if (boxes != nullptr && g_warningBoxId >= 0 && boxes->FindBox(g_warningBoxId) != nullptr)
    {
        boxes->DeactivateMessageBox(g_warningBoxId);
    }
    // Forgetting the id means that a device with the warning flag is warned again the next time
    // the menu shows.
    g_warningBoxId = -1;
}

// ---------------------------------------------------------------------------------------------
// Returning and credits

namespace
{
constexpr int32_t kChatLobbyLayer = 3;

// The screen the credits were shown over; shown again when they end.
std::string g_screenUnderCredits;

void OnCreditsOverScreenDone(int32_t reason)
{
    dbTracef("FE -- Credits over '%.64s' ended (%s)", g_screenUnderCredits.c_str(),
             reason == 1 ? "Escape" : "their end");
    if (SFMovie* credits = FindPanelMovie(PanelMovieIDs::kCreditsScreen))
    {
        credits->SetVisible(false);
    }
    // The screen is found by its id and not by a kept pointer, because its movie may have been
    // deleted while the credits ran; then nothing is shown.
    if (FormScreenMovie* screen = FormScreenMovie::Find(g_screenUnderCredits))
    {
        screen->SetVisible(true);
    }
    // Cleared last, since the trace and the lookup above still read it.
    g_screenUnderCredits.clear();
}

void OnCampaignCreditsDone(int32_t /*reason*/)
{
    if (SFMovie* credits = FindPanelMovie(PanelMovieIDs::kCreditsScreen))
    {
        credits->SetVisible(false);
    }
    // The War Room's state is reset here once the War Room is in the program.
    TransitionToScreenWithCallback(FEHelper::kCampaignSaveSelectionScreen,
                                   new CampaignSaveSelectionData(kAfterCreditsReason));
    if (SFMovie* forms = FindPanelMovie(PanelMovieIDs::kFormManager))
    {
        forms->SetVisible(true);
    }
}
}  // namespace

void ShowCreditsAfterCampaign(CampaignManager* manager)
{
    if (manager != nullptr)
    {
        // Saved before the credits start, so the campaign's state does not depend on the player
        // sitting through them.
        manager->SaveCachedCampaignState();
    }
    // dynamic_cast passes null through, so the one test below covers both a missing movie and a
    // movie of another type.
    auto* credits = dynamic_cast<CreditsScreen*>(FindPanelMovie(PanelMovieIDs::kCreditsScreen));
    if (credits == nullptr)
    {
        // Without a credits screen no finish callback would come, so its work is done at once and
        // the player still reaches the save selection.
        OnCampaignCreditsDone(0);
        return;
    }
    credits->Show(CreditsScreen::FinishedDelegate(&OnCampaignCreditsDone));
}

void ReturnToMainMenu()
{
    // The value tells the main menu what the player comes back from. It changes only when an
    // active bastion session is ended below.
    int32_t initValue = kMainMenuPlainReturn;
    if (BastionManager* bastion = BastionManager::Instance();
        bastion != nullptr && bastion->IsActive())
    {
        Net::NetworkManager* network = Net::NetworkManager::Get();
        // The conditional keeps GetMatchInterface from being called on a null network manager; a
        // missing or unconnected match needs no disconnect.
        if (Net::MatchInterface* match =
                network != nullptr ? network->GetMatchInterface() : nullptr;
            match != nullptr && match->IsConnected())
        {
            match->DisconnectAsync();
        }
        bastion->Deactivate();
        initValue = kMainMenuSurvivalReturn;
        if (SFMovie* inventory = FindPanelMovie(PanelMovieIDs::kSurvivalInventory))
        {
            inventory->SetVisible(false);
        }
        if (SFMovie* forms = FindPanelMovie(PanelMovieIDs::kFormManager))
        {
            forms->SetVisible(true);
        }
    }
    if (ChatChannelsPanel* chat = FEHelper::GetLobbyChatPanel())
    {
        chat->RequestVisible(true);
    }
    TransitionBackToScreen(kMainMenuScreen, new MainMenuForm::InitData(initValue));
    PlayFrontEndSound(17);
}

bool ShowCreditsOverScreen(const std::string& formId)
{
    auto* credits = dynamic_cast<CreditsScreen*>(FindPanelMovie(PanelMovieIDs::kCreditsScreen));
    if (credits == nullptr)
    {
        dbTracef("FE -- No credits screen to show over '%.64s'", formId.c_str());
        return false;
    }
    PlayFrontEndSound(2);
    PlayFrontEndSound(14);
    // The screen is only hidden, not released, so its form keeps its bound events and
    // OnCreditsOverScreenDone can simply show it again.
    if (FormScreenMovie* screen = FormScreenMovie::Find(formId))
    {
        screen->SetVisible(false);
    }
    // Kept before Show is called, so the finish callback has the id however soon it runs.
    g_screenUnderCredits = formId;
    credits->Show(CreditsScreen::FinishedDelegate(&OnCreditsOverScreenDone));
    return true;
}

// ---------------------------------------------------------------------------------------------
// Child panels and lists of forms

bool OpenCinematics(BaseForm& form)
{
    const FEMessageBoxManager* boxes = FEMessageBoxManager::GetFrontEndMessageBoxManager();
    // An open message box has to be answered first, so the click is refused. Without a box manager
    // there is nothing to block it.
    if (boxes != nullptr && boxes->HasMessageBoxes())
    {
        dbTracef("MainMenuForm::OnClickCinematics - ignored. There is a message box.");
        return false;
    }
    PlayFrontEndSound(2);
    BaseForm* cinematics = form.FindChildForm(kCinematicsChild);
    if (cinematics == nullptr)
    {
        return false;
    }
    cinematics->SetClipVisible(true);
    return true;
}

bool OpenLeaderboard(BaseForm& form)
{
    // Earlier requests for this frame are dropped first, so repeated clicks do not pile up in the
    // queue.
    form.CancelChildRequests(kLeaderboardFrame, "");
    form.QueueChildRequest(kLeaderboardFrame, nullptr);
    return form.ShowLeaderboard();
}

void CloseChildWithMapList(BaseForm& child, const std::vector<int32_t>& mapNumbers)
{
    PlayFrontEndSound(1);
    ASUtil::GFxValueCopyVector args;
    for (int32_t number : mapNumbers)
    {
        args.PushNumber(number);
    }
    // The numbers are sent before the clip is hidden, one value per map in the caller's order. An
    // empty list still makes the call, with a count of 0.
    child.Invoke("Receive_UpdateMapList", nullptr, args.Data(), static_cast<uint32_t>(args.Size()));
    child.SetClipVisible(false);
}

void CloseChildShowingChatLobby(BaseForm& child)
{
    if (SFMovie* chat = FindPanelMovie(PanelMovieIDs::kChatChannels, kChatLobbyLayer))
    {
        chat->SetVisible(true);
    }
    child.SetClipVisible(false);
}

void CloseChildWithClick(BaseForm& child)
{
    PlayFrontEndSound(2);
    child.SetClipVisible(false);
}

std::string GetCurrentProfileNameText()
{
    const PlayerProfileMan* profiles = PlayerProfileMan::Instance();
    const PlayerProfile* profile = profiles != nullptr ? profiles->GetCurrentProfile() : nullptr;
    // The profile's name is UTF-16 and is returned as UTF-8. A missing profile manager and a
    // missing current profile both give an empty string.
    return profile != nullptr ? base::Utf16ToUtf8(profile->GetName()) : std::string();
}

std::string MakeUITexturePath(std::string_view name)
{
    return std::string(kUITextureFolder) + std::string(name);
}

bool PopulateAnnouncements(BaseForm& form, const std::vector<NewsAnnouncement>& announcements)
{
    ASUtil::GFxValueCopyVector args;
    for (const NewsAnnouncement& announcement : announcements)
    {
        // The clip gets one flat list, in which an announcement with n texts takes n + 1 values,
        // its texture address last. With two texts each, the second announcement starts at index
        // 3.
        for (const std::u16string& text : announcement.texts)
        {
            args.PushStringW(text);
        }
        args.PushString(FEHelpers::MakeUITextureUrl(announcement.textureName));
    }
    return form.Invoke("Receive_PopulateAnnouncements", nullptr, args.Data(),
                       static_cast<uint32_t>(args.Size()));
}

// ---------------------------------------------------------------------------------------------
// Prompts

ReplayNamePrompt::ReplayNamePrompt(BaseForm& form, GameRecorder* recorder, InputBoxManager* inputs)
    : m_form(form), m_recorder(recorder), m_inputs(inputs)
{
}

bool ReplayNamePrompt::Ask()
{
    InputBoxManager* inputs = m_inputs;
    if (inputs == nullptr)
    {
        // The front end's input box is looked up at each question and not stored in m_inputs, so a
        // prompt that is kept for long does not hold on to an old one.
        inputs = FEHelper::GetFrontEndInputBox();
    }
    if (inputs == nullptr)
    {
        return false;
    }
    // The answer arrives later as a call on this object, so the prompt has to stay alive while the
    // input box is open.
    inputs->Show(Localizer::GetString(kTitle), Localizer::GetString(kText), kMaxNameLength,
                 InputBoxManager::ResultDelegate(this, &ReplayNamePrompt::OnAnswer));
    return true;
}

void ReplayNamePrompt::OnAnswer(int32_t accepted, const LocString& text)
{
    if (accepted == 0)
    {
        return;
    }
    const std::u16string name(text.GetText());
    // An accepted but empty name asks again; only a cancel, answer 0, ends the prompt without a
    // name.
    if (name.empty())
    {
        Ask();
        return;
    }
    std::string path;
    // Applies the input box's limit once more, counted in UTF-16 units. substr returns a shorter
    // name whole.
    const std::u16string_view cut =
        std::u16string_view(name).substr(0, static_cast<size_t>(kMaxNameLength));
    if (m_recorder == nullptr || !SaveReplay(*m_recorder, cut, nullptr, path))
    {
        dbTracef("FE -- The replay could not be saved");
        return;
    }
    m_savedPath = path;
    // Reached only after a successful save. After a failure the button stays as it was, so the
    // player can try again.
    m_form.SetSaveReplayEnabled(false);
}

// ---------------------------------------------------------------------------------------------
// Layer isolation

void LayerIsolation::Update(SFMovieManager& movies)
{
    // m_requested is the wish and m_saved tells whether the layers have been switched. Work is
    // done only when the two differ, so calling this every frame switches once in each direction.
    if (m_requested && !m_saved)
    {
        // While the isolated layer is already visible the request waits: nothing is saved, and the
        // next call tests again.
        if (movies.IsLayerVisible(kIsolatedLayer))
        {
            return;
        }
        m_visibleBits = 0;
        for (int32_t layer = 0; layer <= kLastLayer; ++layer)
        {
            if (movies.IsLayerVisible(layer))
            {
                // Bit n stands for layer n: with layers 0, 2 and 3 visible the value is 1 + 4 + 8
                // = 13. The bit must be taken before the call below overwrites the layer's state.
                m_visibleBits |= 1u << layer;
            }
            movies.SetLayerVisible(layer, layer == kIsolatedLayer);
        }
        m_saved = true;
    }
    else if (!m_requested && m_saved)
    {
        // When the isolated layer has been hidden by something else in the meantime, the saved
        // bits are dropped and the layers are left as they are.
        if (movies.IsLayerVisible(kIsolatedLayer))
        {
            for (int32_t layer = 0; layer <= kLastLayer; ++layer)
            {
                // The isolated layer is hidden on the way back, which matches its state when the
                // bits were taken, since switching waits until it is hidden.
                movies.SetLayerVisible(
                    layer, layer != kIsolatedLayer && (m_visibleBits & (1u << layer)) != 0);
            }
        }
        m_saved = false;
    }
}

// ---------------------------------------------------------------------------------------------
// Campaign save list

bool GetCampaignPage(std::string_view pageText, int32_t count, CampaignPage& out)
{
    int32_t page = 0;
    const char* end = pageText.data() + pageText.size();
    // from_chars accepts no leading space or plus sign and stops at the first character that is
    // not a digit, so comparing `rest` with the end refuses a text such as "2x".
    const auto [rest, error] = std::from_chars(pageText.data(), end, page);
    // Pages count from 0. If a page held 5 saves, 12 saves would give (12 - 1) / 5 = 2 as the last
    // page. The test of `count` is needed because the division gives 0 for no saves, which would
    // let page 0 pass.
    if (pageText.empty() || error != std::errc() || rest != end || page < 0 ||
        page > (count - 1) / kCampaignSavesPerPage || count <= 0)
    {
        return false;
    }
    out.first = page * kCampaignSavesPerPage + 1;
    // Save numbers count from 1 and both ends are included. With 5 to a page and 12 saves, page 2
    // starts at 11 and ends at 11 + min(4, 1) = 12.
    out.last = out.first + std::min(kCampaignSavesPerPage - 1, count - out.first);
    return true;
}

bool SetPageText(BaseForm& form, std::string_view pageText, int32_t count)
{
    CampaignPage page;
    if (!GetCampaignPage(pageText, count, page))
    {
        // A string_view need not end in a zero, so %s gets a bounded copy of it.
        dbTracef("FE -- No campaign save page '%.16s' of %d saves",
                 std::string(pageText.substr(0, 16)).c_str(), count);
        return false;
    }
    std::array<char16_t, 16> first{};
    std::array<char16_t, 16> last{};
    std::array<char16_t, 16> total{};
    Localizer::ConvertNumber2Localized(page.first, first.data(), first.size());
    Localizer::ConvertNumber2Localized(page.last, last.data(), last.size());
    Localizer::ConvertNumber2Localized(count, total.data(), total.size());
    LocString text;
    Localizer::FormatText(text, kCampaignPageText, first.data(), last.data(), total.data());
    return form.SetPageText(text.GetText());
}

bool SetCampaignInfo(BaseForm& form, const CampaignManager& manager, bool showProgress)
{
    ASUtil::GFxValueCopyVector args;
    BuildCampaignInfo(args, manager, showProgress);
    return form.Invoke("SetCampaignInfo", nullptr, args.Data(), static_cast<uint32_t>(args.Size()));
}

bool IsCampaignNameAccepted(std::u16string_view name)
{
    // The length counts UTF-16 units, so a character outside the basic plane takes two of them.
    return !name.empty() && name.size() <= kMaxCampaignNameLength;
}

NewCampaignResult StartNewCampaign(BaseForm& form, CampaignManager& manager,
                                   std::u16string_view enteredName)
{
    // Room is checked before the name, so the player is not sent back to correct a name that could
    // not be saved anyway.
    if (!manager.CanAddNewCampaignSaveFile())
    {
        if (FEMessageBoxManager* boxes = FEMessageBoxManager::GetFrontEndMessageBoxManager())
        {
            boxes->CreateSimpleMessageBox(Localizer::GetString(kNoCampaignSaveTitle),
                                          Localizer::GetString(kNoCampaignSaveText), 1, 0);
        }
        return NewCampaignResult::NoRoom;
    }
    const std::u16string_view name = enteredName.substr(0, kMaxEnteredCampaignName);
    if (!IsCampaignNameAccepted(name))
    {
        // An empty name or one over the accepted length creates nothing; the form's name field is
        // reset and the player enters another.
        form.ResetNewCampaignName();
        return NewCampaignResult::NameReset;
    }
    int32_t difficulty = kDefaultCampaignDifficulty;
    GFxValue answer;
    double number = 0.0;
    // The clip's answer replaces the default difficulty only when the call succeeds, gives a
    // number and fits an int32_t, as the cast would otherwise be undefined. A NaN fails both
    // comparisons; a fraction is cut, so 1.9 gives 1.
    if (form.Invoke("GetDifficulty", &answer, nullptr, 0) && SFAnswerNumber(answer, number) &&
        number >= -2147483648.0 && number <= 2147483647.0)
    {
        difficulty = static_cast<int32_t>(number);
    }
    const int32_t slot = manager.AddNewCampaign(manager.GetCurrentCampaignKey(),
                                                LocString(std::u16string(name)), difficulty);
    if (slot < 0)
    {
        dbTracef("FE -- The new campaign save could not be made");
        return NewCampaignResult::NotCreated;
    }
    EnterCampaignSave(manager, slot, &form);
    return NewCampaignResult::Entered;
}

bool EnterCampaignSave(CampaignManager& manager, int32_t index, BaseForm* form)
{
    // A bad index is refused before the sounds, so nothing is heard and the active save does not
    // change.
    if (index < 0 || index >= manager.GetSaveSlotCount())
    {
        return false;
    }
    PlayFrontEndSound(2);
    PlayFrontEndSound(14);
    manager.ActivateSaveSlot(index, false, false);
    // The activation's outcome is read from the manager's current state. Without one there is no
    // campaign to enter the War Room with, so the player stays on the present screen.
    if (manager.GetCurrentState() == nullptr)
    {
        dbTracef("FE -- Campaign save %d has no state to enter", index);
        return false;
    }
    dbTracef("FE -- Campaign save %d selected", index);
    CampaignEntrySteps::EnterWarRoom(form);
    return true;
}

bool OnCampaignChoice(CampaignManager& manager, int32_t answer, BaseForm* form)
{
    // Answer 1 makes a prologue save and enters it at once, and 2 leads to the campaign selection.
    // Other answers do nothing and return false.
    if (answer == 1)
    {
        manager.SetCurrentCampaignKey(kPrologueCampaign);
        // The prologue's save gets an empty name directly, past the name check that
        // StartNewCampaign makes. A negative slot means that no save was made, and then nothing is
        // entered.
        const int32_t slot =
            manager.AddNewCampaign(kPrologueCampaign, LocString(), kDefaultCampaignDifficulty);
        return slot >= 0 && EnterCampaignSave(manager, slot, form);
    }
    if (answer == 2)
    {
        TransitionToScreen(kCampaignSelectionScreen);
        return true;
    }
    return false;
}
