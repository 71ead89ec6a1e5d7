#pragma once

// The main menu ("main_menu"): the front end's home screen. Its screen movie has the buttons
// of the campaign, the online modes (match-making, survival, private, public and local-network
// matches), the army painter, the game history, the cinematics, the options, the credits and
// quit, the player's gamer tag, the sell button and the announcement ticker.
//
// On initialisation the menu binds its buttons, starts the menu music, enables its buttons
// (the switches "disable_mp_button" and "demo" disable some again), sends the gamer tag with
// the online availability, marks the start-up movies seen, opens the chat lobby (unless the
// switch "nochatlobby" is given or the credits are up) and asks whether statistics of an
// earlier format should be imported. Every button handler refuses while a front-end message
// box is open ("MainMenuForm::<handler> - ignored. There is a message box."). The online
// buttons first check the online availability: 0 online, 1 signed in but the service is not
// available, 2 no online account. Quit (and Escape) asks with a front-end message box, yes
// quits. The sell button hands the sell announcement's link to the platform overlay, which
// records it and opens nothing; an empty link does nothing. A box still open when the menu
// goes is closed with it. While the pointer is over a button the menu asks the tooltip panel
// for that button's tooltip. Main thread.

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
    // Front-end sound of a button click.
    static constexpr int32_t kClickSound = 2;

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
    // Refreshes the gamer tag and runs the ticker; fills the frame's tooltip request while a
    // button is under the pointer (no other movie over it) and nothing else asked for one.
    void OnUpdate(float seconds) override;
    bool IsHomeScreen() const override { return true; }
    bool KeepsSessionView() const override { return true; }

    // The 4:3 layout's offset in movie units for a window of width x height, the UI scale and
    // the movie's stage; `factor` receives k (0.75 x the ratio below 4:3, else 1).
    static double ComputeXOffset(int32_t width, int32_t height, float scale, int32_t movieWidth,
                                 int32_t movieHeight, float* factor = nullptr);

    // 0 online play is available; 1 a signed-in online account without the service; 2 none.
    static int32_t GetOnlineAvailability(const Net::AccountInterface& account);
    int32_t GetOnlineAvailability() const;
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
    void OnClickGuide(const char* args);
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
    void OnQuitCallback(int32_t boxId, int32_t answer);
    void OnMultiplayerReply(int32_t boxId, int32_t answer);
    void OnImportOldStatsReply(int32_t boxId, int32_t answer);
    // Asks about statistics of an earlier format when there are any and the player did not
    // turn the question off.
    void CheckImportingOldStats();

    // The announcements of the news ticker: the feed of the locale's language handed to the
    // news interface, then its cached items. False when the catalog has no feed for it.
    bool FetchAnnouncements(std::vector<Net::NewsItem>& items, std::u16string& feedDate);
    // The ticker's texts and the sell button from announcements: scrolling items feed the
    // ticker, the first marketing item gives the sell text and link.
    void ApplyAnnouncements(const std::vector<Net::NewsItem>& items);
    // Sends the gamer tag when it or the online availability changed.
    void RefreshGamerTag();

    // ---- State
    const std::string& GetHoveredButton() const { return m_hovered; }
    // The id of the open quit question, or -1.
    int32_t GetQuitBoxId() const { return m_quitBoxId; }
    bool IsQuitPromptOpen() const { return m_quitPromptOpen; }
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
    // What a yes to the quit question and the licence decline do; by default the
    // application's front end is asked to quit.
    void SetQuitHandler(std::function<void()> quit) { m_quit = std::move(quit); }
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
    // The gamer tag's popup items.
    static int32_t OnOnlineProfileItem(int32_t index, PopupMenuInfo::ItemData* data);
    int32_t OnPlayerStatsItem(int32_t index, PopupMenuInfo::ItemData* data);
    void EnableButton(Button button, bool enabled);
    // Traces the refusal of a disabled button's click.
    bool RefusedForDisabled(Button button, const char* handler) const;
    void MarkStartupMoviesSeen();
    void OpenChatLobby();
    void CloseOpenBoxes();
    void ForgetBox(int32_t boxId);
    void ShowTicker();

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
    std::u16string m_sellText;

    bool m_enabled[Button_Count] = {true, true, true, true};
    int32_t m_quitBoxId = -1;
    bool m_gamerTagSent = false;
    std::string m_hovered;
    std::function<void()> m_quit;
    Net::AccountInterface* m_account = nullptr;
    Net::NewsInterface* m_news = nullptr;
    std::string m_newsLanguage;
};
