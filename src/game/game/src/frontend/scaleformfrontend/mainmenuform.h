#pragma once

// The main menu ("main_menu"): the front end's home screen. Its screen movie has the buttons
// of the campaign, the online modes (match-making, survival, private, public and local-network
// matches), the army painter, the game history, the cinematics, the options, the credits and
// quit, the player's gamer tag, the sell button and the announcement ticker.
//
// On initialisation the menu binds its buttons, starts the menu music, enables its buttons
// (the switches "disable_mp_button" and "demo" disable some again), sends the gamer tag with
// the online state, sends the version line, marks the start-up movies seen, opens the chat
// lobby (unless the switch "nochatlobby" is given or the credits are up) and asks whether
// statistics of an earlier format should be imported. Every button handler refuses while a
// front-end message box is open ("MainMenuForm::<handler> - ignored. There is a message box.").
// The online buttons first check the online state: 0 online, 1 signed in but the service is
// not available, 2 no online account. The multiplayer button asks first (unless the local
// setting "show_pvp_demo" is 0) and then opens the game list, online or of the local network. Quit
// (and Escape) asks with a front-end message box; yes ends the program with exit code 0. Every
// frame the gamer tag is sent again when its name or state changed, and the announcements are asked
// for until one gives a ticker line: the ticker then shows its lines, each followed by five blanks.
// The sell button hands the sell announcement's link to the platform overlay, which records it and
// opens nothing; an empty link does nothing. A box still open when the menu goes is closed with it.
// While the pointer is over a button the menu asks the tooltip panel for that button's tooltip. The
// menu wants the transition form's 3D background with its model. Main thread.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "game/game/src/frontend/scaleformfrontend/baseform.h"
#include "game/game/src/frontend/scaleformfrontend/formscreenmovie.h"
#include "game/game/src/frontend/scaleformfrontend/popupmenumanager.h"
#include "kits/gfx/gfxvalue.h"

class MessageBoxStateMonitor;

namespace Net
{
class AccountInterface;
class NewsInterface;
struct NewsItem;
}  // namespace Net

class MainMenuForm : public BaseForm
{
public:
    static constexpr const char* kFormId = "main_menu";
    static constexpr const char* kOptionsScreen = "options_form";
    static constexpr const char* kCinematicsChild = "cinematics";
    static constexpr const char* kCampaignSaveSelection = "campaign_save_game_selection_form";
    static constexpr const char* kStartupMovieFormat = "movies:%s.lua";

    // The quit question: its title and text, and its buttons yes (1) and no (2).
    static constexpr uint32_t kQuitTitle = 9098813;
    static constexpr uint32_t kQuitText = 9098814;
    static constexpr int32_t kQuitYes = 1;
    static constexpr int32_t kQuitNo = 2;
    // The wait box of the screens that need online work first.
    static constexpr uint32_t kWaitText = 562070;
    // The online availability messages: (title, text) for availability 1 and 2.
    static constexpr uint32_t kNoServiceTitle = 9110549;
    static constexpr uint32_t kNoServiceMatchText = 9148557;
    static constexpr uint32_t kNoServiceCampaignText = 9150582;
    static constexpr uint32_t kOfflineTitle = 9109868;
    static constexpr uint32_t kOfflineText = 9141200;
    // The import question of statistics of an earlier format.
    static constexpr uint32_t kImportTitle = 9157595;
    static constexpr uint32_t kImportText = 9157596;
    static constexpr const char* kImportPromptSetting = "show_import_stats_confimration";
    // The gamer tag's popup menu items.
    static constexpr uint32_t kOnlineProfileItem = 9150124;
    static constexpr uint32_t kPlayerStatsItem = 9101450;
    // The buttons' tooltip lines.
    static constexpr uint32_t kOptionsTooltip = 7300004;
    static constexpr uint32_t kCreditsTooltip = 7300005;
    static constexpr uint32_t kQuitTooltip = 7300006;
    // The gamer tag's name without a profile.
    static constexpr uint32_t kNoProfileName = 9108522;
    // The multiplayer question: its title and text, and its buttons.
    static constexpr uint32_t kMultiplayerTitle = 9110903;
    static constexpr uint32_t kMultiplayerText = 9110914;
    // The local setting that, at 0, turns the multiplayer question off.
    static constexpr const char* kPvpDemoSetting = "show_pvp_demo";
    // The version line: "v<major>.<minor>.<data version>.<build>".
    static constexpr int32_t kVersionMajor = 3;
    static constexpr int32_t kVersionMinor = 19;
    static constexpr const char* kBuildText = "6123";
    // What follows every ticker line.
    static constexpr const char* kTickerSeparator = "     ";
    // Front-end sounds of a button click and of a screen jump.
    static constexpr int32_t kClickSound = 2;
    static constexpr int32_t kJumpSound = 14;

    // A screen transition to "main_menu" may carry the menu's expanded state.
    class InitData : public BaseForm::InitInfoData
    {
    public:
        explicit InitData(int32_t expandedState) : expandedState(expandedState) {}
        int32_t expandedState;
    };

    explicit MainMenuForm(SFMovie* movie);
    ~MainMenuForm() override;

    // Shows the screen movie and runs the menu's start (see above).
    void Initialize(const ChildRequest& request) override;
    // Closes the boxes it opened and hides the screen movie.
    void OnUnload() override;
    void OnChildAdded(BaseForm* child) override;
    // Sends the horizontal offset that centres the 4:3 layout ("Receive_SetXOffset").
    void OnLayout(int32_t width, int32_t height, float uiScale, int32_t left, int32_t top,
                  int32_t stageWidth, int32_t stageHeight) override;
    // Update(), then fills the frame's tooltip request while a button is under the pointer
    // (no other movie over it) and nothing else asked for one.
    void OnUpdate(float seconds) override;
    // The per-frame update: the gamer tag, then, until the ticker is loaded, the
    // announcements and the ticker.
    void Update(float seconds);
    bool IsHomeScreen() const override { return true; }
    bool KeepsSessionView() const override { return true; }
    // The menu stands over the transition form's 3D background with its unit.
    bool ShowsBackdrop() const override { return true; }
    bool ShowsBackdropSquad() const override { return true; }

    // The 4:3 layout's offset in movie units for a window of width x height, the UI scale and
    // the movie's stage; `factor` receives k (0.75 x the ratio below 4:3, else 1).
    static double ComputeXOffset(int32_t width, int32_t height, float scale, int32_t movieWidth,
                                 int32_t movieHeight, float* factor = nullptr);

    // 0 online play is available; 1 a signed-in online account without the service; 2 none.
    static int32_t GetOnlineAccountState(const Net::AccountInterface& account);
    int32_t GetOnlineAccountState() const;
    // A one-button box with the localised title and text.
    static void ShowSimpleMessage(uint32_t title, uint32_t text);
    // Closes every front-end message box, then the open popup menu.
    static void CloseFrontEndPopups();

    // ---- The buttons' events
    void OnClickCampaign(const char* args);
    void OnClickMultiplayer(const char* args);
    void OnClickOptions(const char* args);
    void OnClickCredits(const char* args);
    void OnClickQuit(const char* args);
    void OnClickCinematics(const char* args);
    // "OnClickGuide": the platform overlay.
    void OnClickOverlay(const char* args);
    void OnClickMatchMaking(const char* args);
    void OnClickBastion(const char* args);
    void OnClickGameHistory(const char* args);
    void OnClickLAN(const char* args);
    void OnClickPrivateMatch(const char* args);
    void OnClickPublicMatch(const char* args);
    void OnClickArmyPainter(const char* args);
    void OnPressEscape(const char* args);
    void OnClickGamerTag(const char* args);
    void OnClickAcceptEULA(const char* args);
    void OnClickDeclineEULA(const char* args);
    void OnClickSell(const char* args);
    // The pointer enters or leaves a clip of the screen (its path).
    void OnRollOver(const char* args);
    void OnRollOut(const char* args);

    // ---- Answers of the menu's questions
    // Forgets the box, clears the pending quit prompt and plays the click; button 1 ends the
    // program with exit code 0 (traced "MainMenuForm::OnQuitCallback: shutdown requested").
    void OnQuitCallback(int32_t boxId, int32_t answer);
    // Forgets the box; button 1 opens the game list (OpenGameList).
    void OnClickMultiplayerResult(int32_t boxId, int32_t answer);
    // The multiplayer button's way on: the wait box, then the game list of the online
    // matches while online play is available (state 0), else of the local network's.
    void OpenGameList();
    void OnImportOldStatsReply(int32_t boxId, int32_t answer);
    // Asks about statistics of an earlier format when there are any and the player did not
    // turn the question off.
    void CheckImportingOldStats();

    // The announcements: the feed of the locale's language handed to the news interface, then
    // its cached items. False when the catalog has no feed for it or there is no news
    // interface.
    bool UpdateNewsStatus(std::vector<Net::NewsItem>& items);
    // Reads the announcements (UpdateNewsStatus, or the source a test gave) and applies them;
    // whether the ticker has lines. False when they cannot be had.
    bool LoadAnnouncements();
    // Shows the loaded ticker ("Receive_ShowTicker" true and the lines, each followed by five
    // blanks, as one UTF-8 text), or hides a shown one whose lines went.
    void UpdateTicker();
    // Sends the gamer tag when its name (the profile's, else string 9108522) or the online
    // state changed.
    void RefreshGamerTag();
    // "Receive_Version" with "v3.19.<data version>.6123", the numbers localised.
    void SendVersion();
    // The version line for a data version.
    static std::u16string MakeVersionText(int32_t dataVersion);
    // Closes every box the menu opened and still waits on.
    void CloseMessageBoxes();

    // ---- State
    const std::string& GetHoveredButton() const { return m_hovered; }
    // The id of the open quit question, or -1.
    int32_t GetQuitBoxId() const { return m_quitBoxId; }
    bool IsQuitPromptOpen() const { return m_quitPromptOpen; }
    bool IsTickerLoaded() const { return m_tickerLoaded; }
    bool IsTickerShown() const { return m_tickerShown; }
    const std::vector<int32_t>& GetOpenMessageBoxes() const { return m_openBoxes; }
    const std::u16string& GetGamerTag() const { return m_gamerTag; }
    int32_t GetOnlineStatus() const { return m_onlineStatus; }
    const std::vector<std::u16string>& GetTickerLines() const { return m_tickerLines; }
    const std::string& GetSellLink() const { return m_sellLink; }
    void SetSellLink(std::string link) { m_sellLink = std::move(link); }
    const FormScreen& GetScreen() const { return m_screen; }
    // The buttons that the switches may disable.
    enum Button : int32_t
    {
        Button_Campaign,
        Button_Cinematics,
        Button_Bastion,
        Button_Multiplayer,
        Button_Count,
    };
    bool IsButtonEnabled(Button button) const { return m_enabled[button]; }

    // ---- What the menu reaches (tests replace them)
    // What a yes to the quit question and the licence decline do with the exit code; by
    // default the application quits with it.
    using QuitHandler = std::function<void(int32_t exitCode)>;
    void SetQuitHandler(QuitHandler quit) { m_quit = std::move(quit); }
    // Where the announcements come from (UpdateNewsStatus when empty).
    using AnnouncementSource = std::function<bool(std::vector<Net::NewsItem>& items)>;
    void SetAnnouncementSource(AnnouncementSource source) { m_announcements = std::move(source); }
    // The account interface (the program's by default).
    void SetAccount(Net::AccountInterface* account) { m_account = account; }
    // The news interface and the feed's language (the network manager's and the locale's by
    // default).
    void SetNews(Net::NewsInterface* news, std::string language)
    {
        m_news = news;
        m_newsLanguage = std::move(language);
    }

private:
    Net::AccountInterface& Account() const;
    // Calls a root function of the screen movie.
    bool Send(const char* function, std::initializer_list<GFxValue> args);
    // Traces the refusal when a front-end message box is open.
    static bool RefusedForMessageBox(const char* handler);
    // Sound 2 and the wait box with the monitor.
    static void OpenWaitBox(std::unique_ptr<MessageBoxStateMonitor> monitor);
    void EnableButton(Button button, bool enabled);
    // Traces the refusal of a disabled button's click.
    bool RefusedForDisabled(Button button, const char* handler) const;
    void MarkStartupMoviesSeen();
    void OpenChatLobby();
    // Applies announcements in feed order: a scrolling item's description becomes a ticker
    // line; a marketing item's link is kept as the sell link and its title and icon sent as
    // the sell text (each one: the last link stays). Whether the ticker has lines.
    bool ApplyAnnouncements(const std::vector<Net::NewsItem>& items);
    // Forgets the first occurrence of the box; the others keep their order.
    void ForgetBox(int32_t boxId);
    // The notices of online states 1 and 2; false for state 0, which goes on.
    static bool ShowOnlineStateNotice(int32_t state, uint32_t noServiceText);

    FormScreen m_screen{kFormId};
    // Fields of the menu
    std::u16string m_gamerTag;
    int32_t m_onlineStatus = 2;
    bool m_quitPromptOpen = false;
    bool m_tickerLoaded = false;
    bool m_tickerShown = false;
    std::vector<std::u16string> m_tickerLines;
    std::vector<int32_t> m_openBoxes;
    std::string m_sellLink;

    bool m_enabled[Button_Count] = {true, true, true, true};
    int32_t m_quitBoxId = -1;
    bool m_gamerTagSent = false;
    std::string m_hovered;
    QuitHandler m_quit;
    AnnouncementSource m_announcements;
    Net::AccountInterface* m_account = nullptr;
    Net::NewsInterface* m_news = nullptr;
    std::string m_newsLanguage;
};
