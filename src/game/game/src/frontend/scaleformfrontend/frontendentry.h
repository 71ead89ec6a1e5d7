#pragma once

// The front end's entry and screen routines: the main menu's start-up with the licence
// agreement; the return to the main menu and the credits; child panels, lists and prompts of
// forms; the isolation of one movie layer; and the campaign save list's texts, new campaigns
// and the entry into a saved campaign. Forms call these from their event handlers. Main
// thread; presentation only.
//
// The licence agreement (docs/formats/licenceagreement.md) is two files of our own under
// "data:CONFIG/OnlineConfig/": "eula_version.lua" (Data mode: `use`, `version`) and
// "EULA_<Language>.txt" (UTF-16 little-endian after a byte-order mark, at most
// kMaxLicenceTextBytes). The player's accepted version is the user setting
// "last_seen_eula_version". The agreement shows in a movie of its own, the licence box
// "ui\movies\front_end\eula_box", whose accept button raises "OnClickAcceptEULA".

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "game/game/src/frontend/scaleformfrontend/baseform.h"
#include "game/scaleform/sfmovie.h"

class CampaignManager;
class ConfigFile;
class FEMessageBoxManager;
class GFxMovieView;
class GameRecorder;
class InputBoxManager;
class LocString;
class SFMovieManager;

// ---- The licence agreement's files ------------------------------------------------------------

constexpr const char* kLicenceFolder = "data:CONFIG/OnlineConfig/";
constexpr const char* kLicenceVersionFile = "data:CONFIG/OnlineConfig/eula_version.lua";
constexpr const char* kLicenceFallbackLanguage = "English";
constexpr const char* kLastSeenLicenceKey = "last_seen_eula_version";
// The largest licence text file read; a larger one is damaged and gives no text.
constexpr size_t kMaxLicenceTextBytes = 256u * 1024u;
constexpr size_t kMaxLicenceVersionFileBytes = 4096;
// The versions a version file may give; any other makes the file damaged.
constexpr int32_t kMaxLicenceVersion = 1000000;

struct LicenceVersionFile
{
    bool use = false;
    int32_t version = -1;
};

// The version file's text: false, `out` unchanged, when it does not run as data, or when
// `use` is true and `version` is not a whole number 0 ... kMaxLicenceVersion.
bool ReadLicenceVersionText(std::string_view text, const char* chunkName, LicenceVersionFile& out);
// A licence text file's bytes: the byte-order mark 0xFEFF (little-endian), then UTF-16 units;
// each CR LF becomes LF. False, `out` emptied, without the mark, with an odd byte count, with
// more than kMaxLicenceTextBytes bytes or with a NUL unit.
bool ReadLicenceText(std::string_view bytes, std::u16string& out);

// What the agreement's files say, each read once and kept for the run.
class LicenceAgreement
{
public:
    // Files under `folder` (an aliased or disk path ending in a separator); `language` names
    // the text "EULA_<language>.txt" tried before the English one.
    LicenceAgreement(std::string folder, std::string language);

    // The version to accept; -1 when the version file cannot be read (traced).
    int32_t GetVersion();
    // Whether the version file asks for the agreement at all (false when it cannot be read).
    bool IsInUse();
    // The agreement text; empty when neither text file reads whole.
    const std::u16string& GetText();
    // Whether the player must accept now: in use, a text to show, and no stored version at
    // least the file's.
    bool IsNeeded(const ConfigFile& settings);
    // Stores the file's version as the accepted one.
    bool Accept(ConfigFile& settings);

    // The program's agreement: the data folder's files in the locale's language.
    static LicenceAgreement& Application();

private:
    void ReadVersion();

    std::string m_folder;
    std::string m_language;
    LicenceVersionFile m_versionFile;
    bool m_versionRead = false;
    std::u16string m_text;
    bool m_textRead = false;
};

// ---- The licence box --------------------------------------------------------------------------

class LicenceAgreementBox : public SFMovie
{
public:
    static constexpr const char* kMovieName = "ui\\movies\\front_end\\eula_box";
    static constexpr int32_t kLayer = 6;
    static constexpr const char* kAcceptEvent = "OnClickAcceptEULA";

    using AcceptDelegate = fastdelegate::FastDelegate<void(const char*)>;

    // Hidden; the movie by name through the loader, or around a view made elsewhere.
    explicit LicenceAgreementBox(AcceptDelegate accept);
    LicenceAgreementBox(GFxMovieView* view, AcceptDelegate accept);
    ~LicenceAgreementBox() override;

    // "Receive_SetEULAText" with the text and "Receive_SetEULAVisible" true; shows the movie.
    void ShowAgreement(const std::u16string& text);
    // "Receive_SetEULAVisible" false; hides the movie.
    void HideAgreement();
    bool IsShowingAgreement() const { return m_showing; }

    // The box lies over the menu screens, where the form manager's movie lies.
    void AdjustViewport(int32_t width, int32_t height, float scale, int32_t& left, int32_t& top,
                        int32_t& movieWidth, int32_t& movieHeight) override;

private:
    void BindAccept(AcceptDelegate accept);

    bool m_showing = false;
};

// ---- The main menu's start-up -----------------------------------------------------------------

// The render-device feature flag that asks for the video-hardware warning, and its text.
constexpr uint32_t kHardwareWarningDeviceFlag = 0x8;
constexpr uint32_t kHardwareWarningText = 9113102;

// What the start sequence works with; every pointer may be null (then that step does nothing).
struct MainMenuStart
{
    LicenceAgreement* agreement = nullptr;
    ConfigFile* settings = nullptr;
    LicenceAgreementBox* box = nullptr;
    FEMessageBoxManager* boxes = nullptr;
    uint32_t deviceFlags = 0;

    // The application's: its agreement, user settings, licence box (made in its layer when
    // missing), message boxes and render device.
    static MainMenuStart Application();
};

enum class MainMenuStartResult
{
    Nothing,
    LicenceShown,
    HardwareWarningShown,
};

// Shows the licence box when the agreement is needed (traced "FE -- Licence agreement <version>
// shown"); otherwise, for a device with the
// warning flag, plays front-end sound 2 and opens the hardware warning box (its handle goes
// to `warningBoxId`).
MainMenuStartResult RunMainMenuStart(const MainMenuStart& start, int32_t& warningBoxId);
// The accept button: stores the version (traced "FE -- Licence agreement <version> accepted"),
// hides the box and runs the start sequence again.
MainMenuStartResult AcceptLicence(const MainMenuStart& start, int32_t& warningBoxId);

// The licence accepted from a menu's own button: as the licence box's accept button.
void AcceptApplicationLicence();

// The main menu's calls: when it shows, and when it goes (the licence box hides, an open
// hardware warning closes).
void OnMainMenuShown();
void OnMainMenuHidden();

// ---- Returning and credits ------------------------------------------------------------------

constexpr const char* kMainMenuScreen = "main_menu";
constexpr const char* kNoChatLobbySwitch = "nochatlobby";

// Back to the main menu (the matchmaking screens' return): while the survival mode is active
// the match is left when one is connected, the survival mode deactivated, its inventory movie
// hidden and the form manager's shown, and the menu is told so (init value 2, else 0); the
// lobby chat panel is wanted; then the transition back to "main_menu" and front-end sound 17.
constexpr int32_t kMainMenuPlainReturn = 0;
constexpr int32_t kMainMenuSurvivalReturn = 2;
void ReturnToMainMenu();
// The credits over a screen (the options form's credits button): front-end sounds 2 and 14,
// the screen movie of `formId` hidden and the credits shown; when they end the credits hide
// and the screen shows again. False, nothing changed, without a credits screen.
bool ShowCreditsOverScreen(const std::string& formId);

// The campaign save selection's data when it opens after the campaign's credits.
struct CampaignSaveSelectionData : public BaseForm::InitInfoData
{
    explicit CampaignSaveSelectionData(std::string reason) : reason(std::move(reason)) {}
    std::string reason;
};
constexpr const char* kAfterCreditsReason = "credits";

// After the campaign's end: the manager's cached state saved (when there is a manager), then
// the credits; when they end (at once without a credits screen) they hide, the screen moves
// to "campaign_save_game_selection_form" with the reason "credits" and the form manager's
// movie shows again.
void ShowCreditsAfterCampaign(CampaignManager* manager);

// ---- Child panels and lists of forms ---------------------------------------------------------

constexpr const char* kCinematicsChild = "cinematics";
constexpr const char* kLeaderboardFrame = "leaderboard_frame";
constexpr const char* kUITextureFolder = "data:UI\\textures\\";

// The main menu's cinematics button: with a front-end message box showing it traces and does
// nothing; otherwise front-end sound 2 and the child "cinematics" shown. False when nothing
// was shown.
bool OpenCinematics(BaseForm& form);
// The leaderboard: the request for "leaderboard_frame" queued afresh (no data) and
// "Receive_ShowLeaderboard" sent.
bool OpenLeaderboard(BaseForm& form);
// The closing handlers of child panels; each hides the child's clip after its step:
// front-end sound 1 and "Receive_UpdateMapList" with the map list's entry numbers in order;
// the chat lobby shown; the button click sound ("ui/fe/x_x_ui_button_click", sound 2).
void CloseChildWithMapList(BaseForm& child, const std::vector<int32_t>& mapNumbers);
void CloseChildShowingChatLobby(BaseForm& child);
void CloseChildWithClick(BaseForm& child);
// The current profile's name as UTF-8; empty without a profile.
std::string GetCurrentProfileNameText();
// "data:UI\textures\" followed by the name.
std::string MakeUITexturePath(std::string_view name);

// One news announcement: three texts and the name of its picture.
struct NewsAnnouncement
{
    std::u16string texts[3];
    std::string textureName;
};
// "Receive_PopulateAnnouncements" with, per announcement in order, its three texts and the
// "img://" url of its picture.
bool PopulateAnnouncements(BaseForm& form, const std::vector<NewsAnnouncement>& announcements);

// ---- Prompts ----------------------------------------------------------------------------------

// The post-game form's replay name: the input box (title 9102996, text 9110573, at most 47
// characters) until a name is entered; the replay is then saved under it and the form's save
// button disabled ("Receive_SetSaveReplayEnabled" false). A cancel does nothing; a save that
// fails is traced and leaves the button as it was. The form, recorder and input box must
// outlive the prompt.
class ReplayNamePrompt
{
public:
    static constexpr uint32_t kTitle = 9102996;
    static constexpr uint32_t kText = 9110573;
    static constexpr int32_t kMaxNameLength = 47;

    // `inputs` null: the front end's input box.
    ReplayNamePrompt(BaseForm& form, GameRecorder* recorder, InputBoxManager* inputs = nullptr);

    // False when there is no input box to ask with.
    bool Ask();
    // The input box's answer.
    void OnAnswer(int32_t accepted, const LocString& text);
    // The saved replay's path; empty until a save succeeded.
    const std::string& GetSavedPath() const { return m_savedPath; }

private:
    BaseForm& m_form;
    GameRecorder* m_recorder;
    InputBoxManager* m_inputs;
    std::string m_savedPath;
};

// ---- Layer isolation --------------------------------------------------------------------------

// While requested, only the movie manager's layer 8 shows of the front end's layers 0 to 10;
// their visibility is saved first and restored after. The front end keeps one and calls
// Update every frame.
class LayerIsolation
{
public:
    static constexpr int32_t kIsolatedLayer = 8;
    static constexpr int32_t kLastLayer = 10;

    void SetRequested(bool requested) { m_requested = requested; }
    bool IsRequested() const { return m_requested; }
    bool HasSavedState() const { return m_saved; }

    // Requested and nothing saved: unless layer 8 shows already, saves layers 0 to 10 and
    // shows layer 8 alone. No longer requested with a saved state: when layer 8 shows, restores
    // the saved layers with layer 8 hidden; the saved state is cleared.
    void Update(SFMovieManager& movies);

private:
    uint32_t m_visibleBits = 0;  // bit n: layer n was visible
    bool m_saved = false;
    bool m_requested = false;
};

// ---- Campaign save list -----------------------------------------------------------------------

constexpr int32_t kCampaignSavesPerPage = 5;
constexpr uint32_t kCampaignPageText = 9105745;  // %1 to %2 of %3
constexpr size_t kMaxEnteredCampaignName = 1024;
constexpr size_t kMaxCampaignNameLength = 32;
constexpr uint32_t kNoCampaignSaveTitle = 562000;
constexpr uint32_t kNoCampaignSaveText = 9141255;
constexpr int32_t kDefaultCampaignDifficulty = 1;
constexpr const char* kPrologueCampaign = "xp2_prologue";
constexpr const char* kCampaignSelectionScreen = "campaign_selection_form";

struct CampaignPage
{
    int32_t first = 0;  // 1-based
    int32_t last = 0;
};

// The entries a page shows: first = page x 5 + 1, last = first + min(4, count - first).
// False for a page that is not a number, is negative or lies past the last save.
bool GetCampaignPage(std::string_view pageText, int32_t count, CampaignPage& out);
// Sends "SetPageText" with the page's text; false (nothing sent) for a page GetCampaignPage
// refuses.
bool SetPageText(BaseForm& form, std::string_view pageText, int32_t count);
// Sends "SetCampaignInfo": the number of saves, then each save's values; without
// `showProgress` no save reports a mid-mission save to resume.
bool SetCampaignInfo(BaseForm& form, const CampaignManager& manager, bool showProgress);

enum class NewCampaignResult
{
    NoManager,
    NoRoom,      // the box of kNoCampaignSaveTitle opened
    NameReset,   // "ResetNewCampaignName" sent
    NotCreated,  // the manager did not make the save
    Entered,
};

// Whether an entered name may name a campaign: 1 to 32 characters.
bool IsCampaignNameAccepted(std::u16string_view name);
// The new-campaign button: checks room and the name, asks the clip "GetDifficulty" (1 when
// it gives no number), creates the save of the current campaign and enters it (the War Room
// entry of `form`).
NewCampaignResult StartNewCampaign(BaseForm& form, CampaignManager& manager,
                                   std::u16string_view enteredName);
// Enters a campaign save: front-end sounds 2 and 14, the save selected, then the War Room
// entry (CampaignEntrySteps::EnterWarRoom) of `form` (may be null). False for an index of no save.
bool EnterCampaignSave(CampaignManager& manager, int32_t index, BaseForm* form = nullptr);
// The campaign selection's answer: 1 starts the prologue campaign (no name, difficulty 1) and
// enters it, 2 moves to "campaign_selection_form"; other answers do nothing.
bool OnCampaignChoice(CampaignManager& manager, int32_t answer, BaseForm* form = nullptr);
