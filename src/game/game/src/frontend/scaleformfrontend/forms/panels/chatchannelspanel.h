#pragma once

// The front end's chat lobby ("ui\movies\front_end\chat_channels_panel"), a movie of its own
// beside the forms, found through panel slot 66. A minimised chat button with the number of
// players online, a small and a large window (channel tabs, user list with its count, a menu
// with channel list, help and options, an input line), a history of the last 300 lines per
// channel, the channels the player joined kept between runs in "Joined_Chat_Lobby.sav", and
// the four built-in channels joined and left as the player enters and leaves parties and
// matches. Presentation only. Main thread.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/platform/input.h"
#include "game/scaleform/sfmovie.h"
#include "shared/network/core/chatevents.h"
#include "shared/network/core/listener.h"

class SFButton;
class SFText;
class SFWidget;
struct GFxValue;

class ChatChannelsPanel : public SFMovie,
                          public Net::AccountListener,
                          public Net::AdvertisementListener,
                          public Net::ChatListener,
                          public Net::InvitationListener,
                          public Net::MatchListener
{
public:
    static constexpr const char* kMovieName = "ui\\movies\\front_end\\chat_channels_panel";
    static constexpr int32_t kPanelSlot = 66;
    static constexpr int32_t kLayer = 3;
    static constexpr uint64_t kNoChannel = ~uint64_t{0};
    // The built-in channels: match, party, team, banned.
    static constexpr uint64_t kMatchChannel = (uint64_t{1} << 32) | 1;
    static constexpr uint64_t kPartyChannel = (uint64_t{1} << 32) | 2;
    static constexpr uint64_t kTeamChannel = (uint64_t{1} << 32) | 3;
    static constexpr uint64_t kBannedChannel = (uint64_t{1} << 32) | 4;
    static constexpr size_t kMaxHistory = 300;
    static constexpr int32_t kMaxUserChannels = 10;
    // The kinds of a system message.
    enum SystemKind : int32_t
    {
        System_Text = 0,
        System_Joined = 1,
        System_BadName = 2,
        System_Failed = 3,
        System_NotInGroup = 4,
        System_TooManyChannels = 5,
    };
    // The option switches.
    enum Option : int32_t
    {
        Option_ProfanityFilter = 0,
        Option_JoinLeaveNotifications = 1,
        Option_Timestamps = 2,
        Option_Count = 3,
    };
    // The typed commands, in the order their words are compared.
    enum Command : int32_t
    {
        Command_Join = 0,
        Command_Team = 1,
        Command_Quit = 2,
        Command_Ban = 3,
        Command_Unban = 4,
        Command_BanList = 5,
        Command_Count = 6,
    };
    // The line kind of a channel line the panel sends and accepts.
    static constexpr uint8_t kChannelLine = 1;
    static constexpr uint8_t kTeamLine = 2;

    // What the panel asks of its movie: the root functions it calls and the events it binds.
    static constexpr const char* kMovieCalls[] = {"Receive_AddMessage",
                                                  "Receive_ClearChatBox",
                                                  "Receive_AddChannelTab",
                                                  "Receive_RemoveChannelTab",
                                                  "Receive_ClearChannelTabs",
                                                  "Receive_RefreshTabStates",
                                                  "Receive_AddUser",
                                                  "Receive_ClearUserList",
                                                  "Receive_ClearChannelList",
                                                  "Receive_AddChannelToList",
                                                  "Receive_AddChannelListCategoryHeader",
                                                  "Receive_PageUp",
                                                  "Receive_PageDown",
                                                  "Receive_ClearFocus",
                                                  "Receive_SetFocus",
                                                  "Receive_SetFocusLarge",
                                                  "Receive_GetInputText",
                                                  "Receive_GetInputTextLarge",
                                                  "Receive_CopyTextFromLarge",
                                                  "Receive_CopyTextToLarge"};
    static constexpr const char* kMovieEvents[] = {"OnClickUserName",       "OnContentPanelClosed",
                                                   "OnContentPanelOpened",  "OnJoinChannelFromList",
                                                   "OnRespondToInvitation", "OnSelectChannelTab",
                                                   "OnSendMessage"};

    struct MessageRecord
    {
        std::u16string sender;
        std::u16string text;
        std::u16string time;
        int32_t kind = 0;
        int32_t value1 = 0;
        int32_t value2 = 0;
    };
    struct ChannelHistory
    {
        uint64_t channelID = kNoChannel;
        std::vector<MessageRecord> records;
    };

    // The movie by name, or around a view made elsewhere (tests).
    ChatChannelsPanel();
    explicit ChatChannelsPanel(GFxMovieView* view);
    // Saves and leaves the joined channels and gives up panel slot 66.
    ~ChatChannelsPanel() override;

    // ---- Movie hooks
    bool HitTest(float x, float y) override;
    void OnUpdate(float dt) override;
    void AdjustViewport(int32_t width, int32_t height, float scale, int32_t& left, int32_t& top,
                        int32_t& movieWidth, int32_t& movieHeight) override;
    // Becoming visible reads the options again and restores the saved channels.
    void OnVisibilityChanged() override;
    // Page Up and Page Down on the keyboard page the message box and are consumed.
    bool OnInputEvent(const Plat::InputEvent& event, bool hitThisMovie, bool flag) override;

    // ---- Listeners
    void OnAccountEvent(const Net::AccountEvent& event) override;
    void OnAdvertisementEvent(const Net::AdvertisementEvent& event) override;
    void OnChatEvent(const Net::ChatEvent& event) override;
    void OnInvitationEvent(const Net::InvitationEvent& event) override;
    void OnMatchEvent(const Net::MatchEvent& event) override;

    // ---- Movie events (the argument text)
    void OnClickUserName(const char* args);
    void OnContentPanelClosed(const char* args);
    void OnContentPanelOpened(const char* args);
    void OnJoinChannelFromList(const char* args);
    void OnRespondToInvitation(const char* args);
    void OnSelectChannelTab(const char* args);
    void OnSendMessage(const char* args);
    void OnButtonPressed(SFWidget* widget, const char* args);
    void OnButtonReleased(SFWidget* widget, const char* args);

    // ---- Moderators
    // The deployment's moderator group: table "ChatModeration", key "moderator_group" of this
    // file, the community group's 64-bit id as a text (decimal, 0x hexadecimal or 0 octal).
    static constexpr const char* kModerationConfigFile = "data:config\\onlineconfig\\chat.lua";
    // The membership rank in the moderator group that makes a chat moderator.
    static constexpr uint32_t kModeratorRank = 5;
    // The group id of the file's setting; 0 (no group) when the file, the table or the key is
    // missing or the text is not a number.
    static uint64_t ReadModeratorGroup(const std::string& configFile);
    // Whether the friends service reports the user with rank kModeratorRank in the moderator
    // group of kModerationConfigFile. Only moderators ban, unban and list the bans.
    static bool IsModerator(uint64_t userID);

    // ---- Channels
    static bool IsSpecialChatChannel(uint64_t channelID);
    // Whether the chat interface lists the channel as joined; false for a channel not listed.
    static bool IsChatChannelJoined(uint64_t channelID);
    // Joined channels of the chat interface's list; built-in ones only when asked.
    int32_t CountJoinedChannels(bool includeBuiltIn) const;
    void JoinChannel(uint64_t channelID);
    void JoinChannelByName(const std::u16string& name);
    void LeaveChannel(uint64_t channelID);
    void SelectChannel(uint64_t channelID);
    // The outcome of a join request (a join event's result code).
    void OnJoinResult(uint64_t channelID, int32_t resultCode);
    // Party 2 exactly while in a party, team 3 while in a match and a party, match 1 while in
    // a match, banned 4 always: a join or leave request for each that differs.
    void EnforceBuiltInChannels(const std::vector<Net::ChatChannelEntry>& channels, bool inMatch,
                                bool inParty);
    // Shows the text as a system message of kind 0 in every joined built-in channel.
    void BroadcastSystemText(const std::u16string& text);
    void SetFocusWanted(bool wanted);
    // Whether a screen wants the panel shown; the panel then shows only when it is wanted and
    // the switch "nochatlobby" is not given (UpdateVisibility).
    void RequestVisible(bool wanted);
    bool IsVisibleRequested() const { return m_visibleRequested; }
    void UpdateVisibility();
    // The quit question's answer: 1 quits the program.
    void OnQuitCallback(int32_t boxId, int32_t answer);
    // Typed text that starts with "/" and whose first word (up to the first space) is one of
    // the command words, in any letter case: the command runs with the rest behind that space
    // and the text is consumed. Anything else is for the caller to send as a line.
    bool TryChatCommand(const std::u16string& text);
    void ExecuteChatCommand(int32_t command, const std::u16string& argument);
    // Shows and stores a system message of `kind` in `channelID`.
    void PostSystemMessage(int32_t kind, uint64_t channelID, const std::u16string& text);
    // Stores a line in the channel's history, the oldest dropped beyond 300.
    void AppendHistory(uint64_t channelID, MessageRecord record);
    void RemoveHistory(uint64_t channelID);
    // Leaves every joined channel, built-in ones included, and keeps the names of the others in
    // "Joined_Chat_Lobby.sav" (deleted when there are none) for the next run. A list that was
    // never read this run is kept as it was.
    void SaveAndLeaveAllJoinedChannels();
    // Stores switch `option`, shows it in both windows and in the profile.
    void SetOption(int32_t option, bool on);

    // The channel browser: every record is kept, the built-in ones are not shown, and a header
    // comes before each run of another category than the last header's (none before a first
    // run of category 0).
    void PopulateChannelList(const std::vector<Net::ChatChannelEntry>& channels);

    // ---- State
    uint64_t GetCurrentChannel() const { return m_currentChannel; }
    int32_t GetPendingRequests() const { return m_pendingRequests; }
    bool AreChannelsRestored() const { return m_channelsRestored; }
    bool GetOption(int32_t option) const { return m_options.at(static_cast<size_t>(option)); }
    bool IsLobbyOpen() const { return m_open; }
    void SetLobbyOpen(bool open) { m_open = open; }
    // The history of a channel, or null.
    const ChannelHistory* FindHistory(uint64_t channelID) const;
    // The user ids of the current channel in the order they were last written.
    const std::vector<uint64_t>& GetShownUsers() const { return m_shownUsers; }
    // The clip paths of the panel's widgets, in order of creation.
    std::vector<std::string> GetWidgetPaths() const;

private:
    struct WindowWidgets
    {
        SFWidget* window = nullptr;
        SFButton* closeChannel = nullptr;
        SFButton* switchSize = nullptr;  // maximise in the small window, minimise in the large
        SFText* usersOnline = nullptr;   // the large window only
        SFText* channelUsers = nullptr;
        SFWidget* channelUsersHolder = nullptr;
        SFWidget* menuPanel = nullptr;
        std::array<SFButton*, 3> menuButtons{};  // channel list, help, options
        std::array<SFWidget*, 3> menuContents{};
        SFButton* closeMenu = nullptr;
        std::array<SFButton*, Option_Count> tickBoxes{};
    };

    void Construct();
    void CreateWidgets();
    void CreateWindowWidgets(WindowWidgets& out, const std::string& root, bool large);
    template <typename Widget>
    Widget* MakeWidget(const std::string& path, bool visible);
    void BindEvents();

    void ReadOptions();
    void RestoreSavedChannels(const std::vector<Net::ChatChannelEntry>& channels);
    void EnsureChannelState(const std::vector<Net::ChatChannelEntry>& channels, uint64_t channelID,
                            bool wanted);

    void ShowMessage(const std::u16string& sender, const std::u16string& text, int32_t kind,
                     uint64_t senderID, const std::u16string* time);
    void OnLineReceived(const Net::ChatReceivedMessage& message);
    void RefreshUserList();
    void SetUserCount(size_t count, bool show);
    void ShowPlayersOnline(uint64_t count);
    void Collapse();
    void ShowWindow(bool large);
    void OpenMenu(int32_t menu);
    void CloseMenus();
    bool InvokeCall(const char* name, const GFxValue* args, uint32_t count,
                    GFxValue* result = nullptr);
    std::u16string ReadInputLine();

    std::vector<ChannelHistory> m_histories;
    std::vector<uint64_t> m_displayedChannels;
    std::vector<uint64_t> m_shownUsers;
    std::vector<SFWidget*> m_panelWidgets;  // owned by the movie
    SFButton* m_chatButton = nullptr;
    SFWidget* m_usersHolder = nullptr;
    SFText* m_usersOnline = nullptr;
    WindowWidgets m_small;
    WindowWidgets m_large;
    bool m_open = false;
    bool m_focusWanted = false;
    bool m_visibleRequested = false;
    bool m_menuOpen = false;
    std::array<bool, Option_Count> m_options{true, false, true};
    uint64_t m_currentChannel = kNoChannel;
    int32_t m_pendingRequests = 0;
    bool m_channelsRestored = false;
};
