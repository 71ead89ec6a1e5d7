/*
 * Connects the chat movie to the chat service: clicks and typed lines become requests, and the
 * service's events become tabs, lines, user rows and counts. Joining and leaving are asynchronous:
 * a request raises m_pendingRequests, and the tabs and selection change in OnChatEvent when the
 * answer arrives. Lines are kept by channel in m_histories, and SelectChannel replays them into
 * the one chat box. OnUpdate restores the saved channels and, while no request is outstanding,
 * matches the built-in channels to the match and party state. The small and large windows are twin
 * widget sets whose menus and options change together.
 */
#include "game/game/src/frontend/scaleformfrontend/forms/panels/chatchannelspanel.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <utility>

#include "engine/base/utf.h"
#include "engine/debug/trace.h"
#include "engine/filesystem/filepath.h"
#include "engine/localizer/localeformat.h"
#include "engine/localizer/localizer.h"
#include "engine/platform/options.h"
#include "engine/velloc/velloc.h"
#include "engine/velloc/vellocsave.h"
#include "game/game/src/app/appswitches.h"
#include "game/game/src/app/gameapp.h"
#include "game/game/src/app/profile/playerprofile.h"
#include "game/game/src/app/profile/playerprofileman.h"
#include "game/game/src/frontend/scaleformfrontend/fehelper/chattext.h"
#include "game/game/src/frontend/scaleformfrontend/fehelper/joinedchatlobby.h"
#include "game/game/src/frontend/scaleformfrontend/fehelper/messageboxrefusal.h"
#include "game/game/src/frontend/scaleformfrontend/formmanager.h"
#include "game/game/src/frontend/scaleformfrontend/frontend.h"
#include "game/game/src/frontend/scaleformfrontend/frontendentry.h"
#include "game/game/src/frontend/scaleformfrontend/frontendsounds.h"
#include "game/gamemod/campaign/campaignmanager.h"
#include "game/gamemod/contentmanagement/contentmanager.h"
#include "game/gamemodui/panels/chatfloodguard.h"
#include "game/gamemodui/panels/messageboxmanager.h"
#include "game/scaleform/panelmovieids.h"
#include "game/scaleform/sfbutton.h"
#include "game/scaleform/sftext.h"
#include "game/scaleform/sfwidget.h"
#include "kits/gfx/gfx.h"
#include "kits/gfx/gfxvalue.h"
#include "shared/network/core/invitationevents.h"
#include "shared/network/internal/interfaces/accountinterface.h"
#include "shared/network/internal/interfaces/match/matchevents.h"
#include "shared/network/internal/interfaces/matchinfo.h"
#include "shared/network/internal/interfaces/matchinterface.h"
#include "shared/network/internal/interfaces/networkmanager.h"
#include "shared/network/internal/interfaces/serviceinterfaces.h"

namespace
{
constexpr const char* kSmallRoot = "/root_mc/chat_lobby_mc";
constexpr const char* kLargeRoot = "/root_mc/chat_lobby_lrg_mc";
constexpr const char* kOptionsTable = "chat_options";
// The order is that of the option indices: the same index picks the key here, the value in
// m_options and the tick box in both windows, so a new option must be added at the same place in
// each.
constexpr const char* kOptionKeys[ChatChannelsPanel::Option_Count] = {
    "profanity_filter", "join_leave_notifications", "timestamps"};
// These names build the clip paths of the menu buttons and contents. Their order matters too:
// OpenMenu fills the channel browser when entry 0 opens.
constexpr const char* kMenuNames[3] = {"channel_list", "help", "options"};

// The texts.
constexpr uint32_t kJoinedFormat = 9154606;
constexpr uint32_t kBadNameText = 9156631;
constexpr uint32_t kFailedFormat = 9157381;
constexpr uint32_t kNotInGroupFormat = 9157382;
constexpr uint32_t kTooManyChannelsText = 9160107;
constexpr uint32_t kOneUserFormat = 9157043;
constexpr uint32_t kUsersFormat = 9157042;
constexpr uint32_t kPlayersOnlineFormat = 9159981;
constexpr uint32_t kKickedText = 9160102;
constexpr int32_t kButtonSound = 2;
// The channel browser's header text of each channel category.
constexpr std::pair<int32_t, uint32_t> kCategoryHeaders[] = {
    {1, 9100607}, {2, 9160017}, {3, 608014}, {4, 9160018}};
constexpr uint32_t kUserJoinedFormat = 556003;
constexpr uint32_t kUserLeftFormat = 556004;
constexpr uint32_t kUserBannedFormat = 9160112;
// The reason a user left a channel when the service put him out.
constexpr int32_t kLeftBanned = 2;
// A request to join, an invitation to a match, an invitation to a channel.
constexpr uint32_t kInvitationFormats[3] = {9157348, 9157349, 9157238};

// The command words' texts, in command order.
constexpr uint32_t kCommandTexts[ChatChannelsPanel::Command_Count] = {9156612, 9156735, 9160108,
                                                                      9160114, 9160115, 9160116};
constexpr uint32_t kJoinWithoutNameText = 9160132;
constexpr uint32_t kTeamOutsideMatchText = 9157549;
constexpr uint32_t kQuitTitle = 9098813;
constexpr uint32_t kQuitText = 9098814;
constexpr uint32_t kBanUsageText = 9160133;
constexpr uint32_t kBanDurationText = 9160134;
constexpr uint32_t kUnbanUsageText = 9160135;
constexpr uint32_t kBannedFormat = 9160165;
constexpr uint32_t kUnbannedFormat = 9160166;
constexpr uint32_t kBanListFormat = 9160172;
// The high half of an individual account's id, which a name look-up needs.
constexpr uint64_t kIndividualAccount = uint64_t{0x01100001} << 32;
constexpr uint8_t kNoTeam = 255;

// The event arguments read: a 64-bit id or a small number, nothing more.
constexpr size_t kMaxArgumentBytes = 32;

Net::ChatInterface* Chat()
{
    Net::NetworkManager* network = Net::NetworkManager::Get();
    return network != nullptr ? network->GetChatInterface() : nullptr;
}

Net::AccountInterface* Account()
{
    Net::NetworkManager* network = Net::NetworkManager::Get();
    return network != nullptr ? network->GetAccountInterface() : nullptr;
}

// An empty list alone does not tell whether the service has no channels or could not answer;
// `available` does. Callers that would act on missing channels, such as the restore and the save,
// test it first.
std::vector<Net::ChatChannelEntry> ListChannels(bool& available)
{
    std::vector<Net::ChatChannelEntry> channels;
    Net::ChatInterface* chat = Chat();
    available = chat != nullptr && chat->GetChannels(channels);
    return channels;
}

// The result points into `channels`, so the caller must keep that vector alive and unchanged while
// it uses the entry.
const Net::ChatChannelEntry* FindChannel(const std::vector<Net::ChatChannelEntry>& channels,
                                         uint64_t channelID)
{
    for (const Net::ChatChannelEntry& channel : channels)
    {
        if (channel.channelID == channelID)
        {
            return &channel;
        }
    }
    return nullptr;
}

bool IsJoined(const std::vector<Net::ChatChannelEntry>& channels, uint64_t channelID)
{
    const Net::ChatChannelEntry* channel = FindChannel(channels, channelID);
    return channel != nullptr && channel->joined;
}

// A whole unsigned decimal number of the event's text; false keeps `out`.
template <typename Number>
bool ParseDecimal(const char* args, Number& out)
{
    if (args == nullptr)
    {
        return false;
    }
    // One byte more than the limit is scanned, so an overlong text shows up as 33 characters and
    // is refused below instead of being cut to a different, valid number.
    const std::string_view text(args, strnlen(args, kMaxArgumentBytes + 1));
    if (text.empty() || text.size() > kMaxArgumentBytes)
    {
        return false;
    }
    Number value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be consumed: "12a" stops at the letter and is refused. A number too
    // large for the type comes back as an error, and `out` is written only after both tests.
    if (error != std::errc() || end != text.data() + text.size())
    {
        return false;
    }
    out = value;
    return true;
}

std::u16string Decimal(uint64_t value)
{
    char text[24];
    std::snprintf(text, sizeof(text), "%llu", static_cast<unsigned long long>(value));
    return base::Utf8ToUtf16(text);
}

std::u16string LocalisedNumber(uint64_t value)
{
    char16_t text[64] = {};
    // When the localizer cannot convert the value, plain digits are used so that the text is not
    // left empty.
    if (!Localizer::ConvertNumber2Localized(value, text, 64))
    {
        return Decimal(value);
    }
    return text;
}

std::u16string NowText()
{
    char16_t text[32] = {};
    Localizer::GetLocalizedTime(Localizer::GetCurrentDateTime(), text, 32);
    return text;
}

std::u16string Text(uint32_t id)
{
    return Localizer::GetString(id).GetText();
}

template <typename... Args>
std::u16string Format(uint32_t id, const Args&... args)
{
    LocString out;
    Localizer::FormatText(out, id, args...);
    return out.GetText();
}

// An unsigned 64-bit number of the whole text: "0x" and hexadecimal digits, a leading zero and
// octal digits, or decimal digits. No sign, no spaces; false on overflow.
bool ParseAutoBase(std::u16string_view text, uint64_t& out)
{
    // The prefix chooses the base: "0x1F" gives 31, "017" gives 15 and "17" gives 17. A lone "0"
    // stays decimal, and "0x" without digits falls to the octal branch, where the "x" is refused.
    unsigned base = 10;
    if (text.size() > 2 && text[0] == u'0' && (text[1] == u'x' || text[1] == u'X'))
    {
        base = 16;
        text.remove_prefix(2);
    }
    else if (text.size() > 1 && text[0] == u'0')
    {
        base = 8;
        text.remove_prefix(1);
    }
    if (text.empty())
    {
        return false;
    }
    uint64_t value = 0;
    for (const char16_t c : text)
    {
        // 16 stands for "not a digit": it is at least as large as each of the three bases, so the
        // test below refuses it together with digits too big for the base, such as the 8 in "08".
        unsigned digit = 16;
        if (c >= u'0' && c <= u'9')
        {
            digit = static_cast<unsigned>(c - u'0');
        }
        else if (c >= u'a' && c <= u'f')
        {
            digit = static_cast<unsigned>(c - u'a') + 10;
        }
        else if (c >= u'A' && c <= u'F')
        {
            digit = static_cast<unsigned>(c - u'A') + 10;
        }
        // The limit is tested before multiplying, since an overflowing product would wrap
        // silently. The division turns value * base + digit <= maximum into a test that cannot
        // overflow itself.
        if (digit >= base || value > (~uint64_t{0} - digit) / base)
        {
            return false;
        }
        value = value * base + digit;
    }
    out = value;
    return true;
}

// A ban duration in seconds: exactly "0" (for good), or decimal digits followed by one unit
// letter (d, h, m or w in either case) and nothing else. A duration the 32-bit seconds of the
// ban cannot hold is refused rather than cut short.
bool ParseBanDuration(std::u16string_view text, uint32_t& seconds)
{
    if (text == u"0")
    {
        seconds = 0;
        return true;
    }
    if (text.size() < 2)
    {
        return false;
    }
    uint64_t unit = 0;
    switch (text.back())
    {
        case u'd':
        case u'D':
            unit = 86400;
            break;
        case u'h':
        case u'H':
            unit = 3600;
            break;
        case u'm':
        case u'M':
            unit = 60;
            break;
        case u'w':
        case u'W':
            unit = 604800;
            break;
        default:
            return false;
    }
    text.remove_suffix(1);
    uint64_t count = 0;
    for (const char16_t c : text)
    {
        if (c < u'0' || c > u'9')
        {
            return false;
        }
        count = count * 10 + static_cast<uint64_t>(c - u'0');
        // Testing after each digit keeps `count` small enough that the 64-bit product cannot wrap,
        // however long the text. For weeks, 7101 gives 4294684800 seconds and fits, while 7102
        // gives 4295289600 and is refused.
        if (count * unit > UINT32_MAX)
        {
            return false;
        }
    }
    seconds = static_cast<uint32_t>(count * unit);
    return true;
}

// Splits at every space; two spaces in a row give an empty token.
std::vector<std::u16string_view> SplitAtSpaces(std::u16string_view text)
{
    std::vector<std::u16string_view> tokens;
    size_t start = 0;
    while (true)
    {
        const size_t end = text.find(u' ', start);
        // With no further space, npos as the length takes the rest of the text. An empty text
        // therefore gives one empty token, and "a  b" gives three, which the ban command refuses
        // because it wants exactly two.
        tokens.push_back(text.substr(start, end == std::u16string_view::npos ? end : end - start));
        if (end == std::u16string_view::npos)
        {
            return tokens;
        }
        start = end + 1;
    }
}

// The name of a chat user by id, empty when unknown.
std::u16string UserName(uint64_t userID)
{
    std::u16string name;
    if (Net::AccountInterface* account = Account())
    {
        // Moderators may type just the low half of an id; the OR adds the account part the look-up
        // needs and changes nothing when those bits are already set.
        account->GetUserNameByID(userID | kIndividualAccount, name);
    }
    return name;
}

// A team line counts when its sender sits on the local user's team, a known one. Without the
// local user or the match's description it cannot be checked and is let through; a match with
// no slots lets nothing through.
bool IsTeammateLine(uint64_t senderID)
{
    Net::NetworkManager* network = Net::NetworkManager::Get();
    const Net::MatchInterface* match = network != nullptr ? network->GetMatchInterface() : nullptr;
    const Net::MatchInfo* info = match != nullptr ? match->GetMatchInfo() : nullptr;
    Net::AccountInterface* account = Account();
    uint64_t own = 0;
    if (info == nullptr || account == nullptr || !account->GetLocalUserID(0, own))
    {
        return true;
    }
    const auto teamOf = [&](uint64_t userID)
    {
        // The first slot with this user's id decides. A user without a slot gets kNoTeam, the same
        // value as a slot with no team.
        for (const Net::MatchSlotInfo& slot : info->slots)
        {
            if (slot.userID == userID)
            {
                return slot.teamID;
            }
        }
        return kNoTeam;
    };
    const uint8_t ownTeam = teamOf(own);
    // The first test matters when both users have no team: their values would be equal, yet they
    // are not teammates.
    return ownTeam != kNoTeam && teamOf(senderID) == ownTeam;
}

// A channel's label: "#" and a built-in channel's own text, else the chat service's name for
// it (empty when it has none); at most 255 characters.
std::u16string ChannelLabel(uint64_t channelID)
{
    constexpr uint32_t kBuiltInNames[4] = {9160012, 9160011, 503308, 2933};
    std::u16string label;
    if (ChatChannelsPanel::IsSpecialChatChannel(channelID))
    {
        // IsSpecialChatChannel has already limited the low half to 1 to 4, so subtracting 1 gives
        // a valid index: the channel with low half 3 takes entry 2.
        const std::u16string name = Text(kBuiltInNames[static_cast<uint32_t>(channelID) - 1]);
        char16_t buffer[kWide256];
        label.assign(buffer, FormatWide256(buffer, u"#%s", name.c_str()));
    }
    else if (Net::ChatInterface* chat = Chat())
    {
        chat->GetChannelName(channelID, label);
    }
    return label.substr(0, 255);
}

// Folds the letters A to Z only. Accented and non-Latin letters keep their case, both in the user
// list's sorting and in command words.
char16_t FoldCase(char16_t c)
{
    return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c;
}

bool LessNoCase(const std::u16string& a, const std::u16string& b)
{
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                        [](char16_t x, char16_t y)
                                        { return FoldCase(x) < FoldCase(y); });
}

}  // namespace

ChatChannelsPanel::ChatChannelsPanel() : SFMovie(kMovieName)
{
    Construct();
}

ChatChannelsPanel::ChatChannelsPanel(GFxMovieView* view) : SFMovie(view, kMovieName)
{
    Construct();
}

void ChatChannelsPanel::Construct()
{
    m_currentChannel = kNoChannel;
    SetPanelMovieID(kPanelSlot, GetMovieId());
    BindEvents();
    // The widgets must exist before the player count is shown below, since ShowPlayersOnline
    // writes straight into two of them.
    CreateWidgets();
    if (Net::ChatInterface* chat = Chat())
    {
        if (GameApp* app = GameApp::Instance())
        {
            chat->SetDefaultChannelNames(app->GetContentManager().GetPublicChatChannels());
        }
        uint64_t players = 0;
        // The count known now fills the texts at once; later changes arrive as
        // UpdateNumberOfPlayersEvent.
        if (chat->GetNumberOfCurrentPlayers(players))
        {
            ShowPlayersOnline(players);
        }
    }
}

ChatChannelsPanel::~ChatChannelsPanel()
{
    // Comes first because it still calls into the movie and needs the service's list of joined
    // channels to know what to save.
    SaveAndLeaveAllJoinedChannels();
    // The slot is cleared only while it still holds this movie's id, so a panel that has
    // registered itself there since then keeps its entry.
    if (GetPanelMovieID(kPanelSlot) == GetMovieId())
    {
        ClearPanelMovieID(kPanelSlot);
    }
}

void ChatChannelsPanel::BindEvents()
{
    using Handler = void (ChatChannelsPanel::*)(const char*);
    const std::pair<const char*, Handler> events[] = {
        {"OnClickUserName", &ChatChannelsPanel::OnClickUserName},
        {"OnContentPanelClosed", &ChatChannelsPanel::OnContentPanelClosed},
        {"OnContentPanelOpened", &ChatChannelsPanel::OnContentPanelOpened},
        {"OnJoinChannelFromList", &ChatChannelsPanel::OnJoinChannelFromList},
        {"OnRespondToInvitation", &ChatChannelsPanel::OnRespondToInvitation},
        {"OnSelectChannelTab", &ChatChannelsPanel::OnSelectChannelTab},
        {"OnSendMessage", &ChatChannelsPanel::OnSendMessage},
    };
    // The movie's event names are turned into dictionary keys, and the handlers share one
    // signature, so a new event needs just a row in the table above.
    for (const auto& [name, handler] : events)
    {
        AddCallback(Dictionary::Instance().GetKey(name), fastdelegate::MakeDelegate(this, handler));
    }
}

template <typename Widget>
Widget* ChatChannelsPanel::MakeWidget(const std::string& path, bool visible)
{
    auto* widget = new Widget(this, path.c_str());
    AddWidget(widget);
    // This list records the panel's own widgets in creation order for GetWidgetPaths.
    m_panelWidgets.push_back(widget);
    widget->Bind(this);
    // All widgets report to the same two handlers; OnButtonReleased finds out which one it was by
    // comparing pointers.
    widget->SetPressDelegate(SFWidget::Press_Press,
                             fastdelegate::MakeDelegate(this, &ChatChannelsPanel::OnButtonPressed));
    widget->SetPressDelegate(
        SFWidget::Press_Release,
        fastdelegate::MakeDelegate(this, &ChatChannelsPanel::OnButtonReleased));
    widget->SetVisible(visible);
    return widget;
}

void ChatChannelsPanel::CreateWidgets()
{
    m_chatButton = MakeWidget<SFButton>("/root_mc/chat_minimized_mc/chat_btn", true);
    m_usersHolder = MakeWidget<SFWidget>("/root_mc/chat_minimized_mc/steam_users_mc", true);
    m_usersOnline =
        MakeWidget<SFText>("/root_mc/chat_minimized_mc/steam_users_mc/steam_users_txt", true);
    CreateWindowWidgets(m_small, kSmallRoot, false);
    CreateWindowWidgets(m_large, kLargeRoot, true);
}

void ChatChannelsPanel::CreateWindowWidgets(WindowWidgets& out, const std::string& root, bool large)
{
    out.window = MakeWidget<SFWidget>(root, false);
    out.closeChannel = MakeWidget<SFButton>(root + "/channel_close_btn", true);
    out.switchSize = MakeWidget<SFButton>(root + (large ? "/minimize_btn" : "/maximize_btn"), true);
    // The large window alone has its own text for the players online, so m_small.usersOnline is
    // not set here and must not be used.
    if (large)
    {
        out.usersOnline = MakeWidget<SFText>(root + "/steam_users_txt", true);
    }
    // The holder starts hidden and the text inside it visible; SetUserCount switches the holder,
    // which carries the text with it.
    out.channelUsersHolder = MakeWidget<SFWidget>(root + "/user_list_mc/num_users_mc", false);
    out.channelUsers = MakeWidget<SFText>(root + "/user_list_mc/num_users_mc/num_users_txt", true);
    const std::string menu = root + "/menu_content_panel_mc";
    out.menuPanel = MakeWidget<SFWidget>(menu, true);
    for (size_t i = 0; i < 3; ++i)
    {
        out.menuButtons[i] =
            MakeWidget<SFButton>(menu + "/menu_mc/" + kMenuNames[i] + "_btn", true);
        out.menuContents[i] = MakeWidget<SFWidget>(menu + "/" + kMenuNames[i] + "_mc", false);
    }
    out.closeMenu = MakeWidget<SFButton>(menu + "/panel_mc/close_btn", true);
    for (size_t i = 0; i < Option_Count; ++i)
    {
        char name[32];
        // The two-digit number is part of the clip's name: option 1 of the small window is
        // "/root_mc/chat_lobby_mc/menu_content_panel_mc/options_mc/tick_box_01".
        std::snprintf(name, sizeof(name), "/options_mc/tick_box_%02d", static_cast<int>(i));
        out.tickBoxes[i] = MakeWidget<SFButton>(menu + name, true);
    }
}

std::vector<std::string> ChatChannelsPanel::GetWidgetPaths() const
{
    std::vector<std::string> paths;
    for (const SFWidget* widget : m_panelWidgets)
    {
        paths.push_back(widget->GetClipPath());
    }
    return paths;
}

// ---- Movie hooks

bool ChatChannelsPanel::HitTest(float x, float y)
{
    // With the button and both windows hidden the movie reports no hit, whatever the base class
    // would find at that point.
    const bool anyShown =
        m_chatButton->IsVisible() || m_small.window->IsVisible() || m_large.window->IsVisible();
    return anyShown && SFMovie::HitTest(x, y);
}

void ChatChannelsPanel::AdjustViewport(int32_t width, int32_t height, float scale, int32_t& left,
                                       int32_t& top, int32_t& movieWidth, int32_t& movieHeight)
{
    FormManager::FitViewport(width, height, scale, left, top, movieWidth, movieHeight);
}

void ChatChannelsPanel::OnVisibilityChanged()
{
    if (!IsVisible())
    {
        return;
    }
    // Options are read again each time the panel appears, so a profile chosen while it was hidden
    // takes effect.
    ReadOptions();
    bool available = false;
    const std::vector<Net::ChatChannelEntry> channels = ListChannels(available);
    if (available)
    {
        // This is only an early attempt: if the list or the saved file is not there yet, OnUpdate
        // tries again.
        RestoreSavedChannels(channels);
    }
}

void ChatChannelsPanel::OnUpdate(float /*dt*/)
{
    Net::NetworkManager* network = Net::NetworkManager::Get();
    const Net::MatchInterface* match = network != nullptr ? network->GetMatchInterface() : nullptr;
    Net::PartyInterface* party = network != nullptr ? network->GetPartyInterface() : nullptr;
    const bool inMatch = match != nullptr && match->GetMatchInfo() != nullptr;
    const bool inParty = party != nullptr && party->IsConnected(Net::PartyInterface::kPartyID);
    bool available = false;
    const std::vector<Net::ChatChannelEntry> channels = ListChannels(available);
    if (available)
    {
        // Runs before the built-in channels are checked, so the joins it sends count as pending
        // and hold that check back until they are answered.
        RestoreSavedChannels(channels);
        // The joined flags are compared only when no request is open. Otherwise a join still on
        // its way would look like a missing channel and be sent again on each update.
        if (m_pendingRequests == 0)
        {
            EnforceBuiltInChannels(channels, inMatch, inParty);
        }
        if (m_menuOpen)
        {
            // The browser is refilled only when the service lists an id that is not yet in
            // m_displayedChannels. Refilling on each update would clear and rebuild the movie's
            // list over and over.
            const bool missing = std::any_of(
                channels.begin(), channels.end(),
                [&](const Net::ChatChannelEntry& channel)
                {
                    return std::find(m_displayedChannels.begin(), m_displayedChannels.end(),
                                     channel.channelID) == m_displayedChannels.end();
                });
            if (missing)
            {
                PopulateChannelList(channels);
            }
        }
    }
    // The focus call is repeated on each update while it is wanted, so a window that opens later
    // still receives it. SetFocusWanted(false) ends this.
    if (m_focusWanted)
    {
        if (m_small.window->IsVisible())
        {
            InvokeCall("Receive_SetFocus", nullptr, 0);
        }
        if (m_large.window->IsVisible())
        {
            InvokeCall("Receive_SetFocusLarge", nullptr, 0);
        }
    }
}

void ChatChannelsPanel::EnforceBuiltInChannels(const std::vector<Net::ChatChannelEntry>& channels,
                                               bool inMatch, bool inParty)
{
    EnsureChannelState(channels, kPartyChannel, inParty);
    // The team channel needs both a match and a party; a match without a party leaves it, and so
    // does a party outside a match.
    EnsureChannelState(channels, kTeamChannel, inMatch && inParty);
    EnsureChannelState(channels, kMatchChannel, inMatch);
    EnsureChannelState(channels, kBannedChannel, true);
}

// Sends a request only when the wanted and the actual state differ, so calling it again with
// nothing changed costs no request.
void ChatChannelsPanel::EnsureChannelState(const std::vector<Net::ChatChannelEntry>& channels,
                                           uint64_t channelID, bool wanted)
{
    const bool joined = IsJoined(channels, channelID);
    if (wanted && !joined)
    {
        JoinChannel(channelID);
    }
    else if (!wanted && joined)
    {
        LeaveChannel(channelID);
    }
}

// ---- Options

void ChatChannelsPanel::ReadOptions()
{
    // These defaults stand when no profile is loaded; their order is that of kOptionKeys.
    const bool defaults[Option_Count] = {true, false, true};
    PlayerProfile* profile = PlayerProfileMan::Current();
    for (int32_t i = 0; i < Option_Count; ++i)
    {
        bool value = defaults[i];
        if (profile != nullptr)
        {
            profile->GetBool(kOptionsTable, kOptionKeys[i], value);
        }
        // Going through SetOption brings the tick boxes and the chat service's filter in line as
        // well, and writes the value back to the profile.
        SetOption(i, value);
    }
}

void ChatChannelsPanel::SetOption(int32_t option, bool on)
{
    // The index is used on plain arrays below, so a value out of range is dropped here.
    if (option < 0 || option >= Option_Count)
    {
        return;
    }
    const auto index = static_cast<size_t>(option);
    m_options[index] = on;
    // Both windows get the new state, including the hidden one, so switching size shows the same
    // ticks.
    m_small.tickBoxes[index]->SetToggledOn(on);
    m_large.tickBoxes[index]->SetToggledOn(on);
    if (option == Option_ProfanityFilter)
    {
        // The profanity filter works in the chat service, so it has to be told; the other two
        // options are read from m_options when a line is shown or a user comes or goes.
        if (Net::ChatInterface* chat = Chat())
        {
            chat->SetFilterEnabled(on);
        }
    }
    if (PlayerProfile* profile = PlayerProfileMan::Current())
    {
        profile->SetBool(kOptionsTable, kOptionKeys[index], on);
    }
}

// ---- Saved channels

void ChatChannelsPanel::RestoreSavedChannels(const std::vector<Net::ChatChannelEntry>& channels)
{
    // Makes the restore happen once, although OnUpdate calls this method repeatedly. A ban change
    // clears the flag to run it again.
    if (m_channelsRestored)
    {
        return;
    }
    const bool ready = std::any_of(channels.begin(), channels.end(),
                                   [](const Net::ChatChannelEntry& channel)
                                   { return channel.channelID == kBannedChannel; }) ||
                       !channels.empty();
    Net::AccountInterface* account = Account();
    // An empty channel list counts as not loaded yet: restoring against it would find no match for
    // a saved name and join each one by name.
    if (!ready || account == nullptr)
    {
        return;
    }
    const std::u16string file = JoinedChatLobby::kFileName;
    const uint32_t size = account->GetUserFileSize(file);
    if (size == 0)
    {
        return;  // nothing saved yet: asked again later
    }
    // Set before the file is read, so a damaged or unreadable file is reported once and not again
    // on each update.
    m_channelsRestored = true;
    const std::string fileName = base::Utf16ToUtf8(file);
    // The size is checked before the buffer is allocated, so a damaged length cannot ask for a
    // large block of memory.
    if (size > JoinedChatLobby::kMaxFileBytes)
    {
        dbTracef("ChatChannelsPanel -- %s is damaged (%u bytes); no channel restored",
                 fileName.c_str(), size);
        return;
    }
    std::vector<uint8_t> bytes(size);
    // A short read counts as a failure, since the parser would otherwise see the unread zero bytes
    // as content.
    if (account->ReadUserFile(file, bytes.data(), size) != size)
    {
        dbTracef("ChatChannelsPanel -- failed to get user title data in [%s]", fileName.c_str());
        return;
    }
    std::vector<std::u16string> names;
    std::string error;
    if (!JoinedChatLobby::Read(bytes, names, error))
    {
        dbTracef("ChatChannelsPanel -- %s is damaged (%s); no channel restored", fileName.c_str(),
                 error.c_str());
        return;
    }
    // A saved name that is in the service's list is joined by id, unless it is joined already. The
    // others are joined by name, which covers channels the list does not contain.
    for (const std::u16string& name : names)
    {
        bool matched = false;
        for (const Net::ChatChannelEntry& channel : channels)
        {
            if (channel.name == name)
            {
                if (!channel.joined)
                {
                    JoinChannel(channel.channelID);
                }
                // Set for a channel that is already joined too; otherwise it would be requested a
                // second time by name below.
                matched = true;
            }
        }
        if (!matched)
        {
            JoinChannelByName(name);
        }
    }
}

void ChatChannelsPanel::SaveAndLeaveAllJoinedChannels()
{
    bool available = false;
    const std::vector<Net::ChatChannelEntry> channels = ListChannels(available);
    std::vector<std::u16string> names;
    for (const Net::ChatChannelEntry& channel : channels)
    {
        if (!channel.joined)
        {
            continue;
        }
        // Built-in channels are left but not saved: EnforceBuiltInChannels joins them again from
        // the match and party state.
        if (!IsSpecialChatChannel(channel.channelID))
        {
            names.push_back(channel.name);
        }
        LeaveChannel(channel.channelID);
    }
    // The selection is dropped here and not in the leave events, which arrive later, if the panel
    // is still there to hear them.
    m_currentChannel = kNoChannel;
    const std::u16string none = Decimal(kNoChannel);
    const GFxValue args[] = {GFxValue::MakeStringW(none.c_str())};
    InvokeCall("Receive_RefreshTabStates", args, 1);
    Net::AccountInterface* account = Account();
    // Without an answer from the service `names` is empty for the wrong reason, and without a
    // restore it may lack the saved channels. Writing it in either case would lose the player's
    // list.
    if (account == nullptr || !available || !m_channelsRestored)
    {
        return;  // an unread list is kept as it was
    }
    const std::vector<uint8_t> bytes = JoinedChatLobby::Write(names);
    // With no bytes to store the file is removed, so channels the player has left are not restored
    // from an older list.
    if (bytes.empty())
    {
        account->DeleteUserFile(JoinedChatLobby::kFileName);
        return;
    }
    // The account's storage replaces the file whole (written aside, then renamed).
    bool success = false;
    account->WriteUserFile(JoinedChatLobby::kFileName, bytes.data(),
                           static_cast<uint32_t>(bytes.size()), success);
    if (!success)
    {
        dbTracef("ChatChannelsPanel::SaveAndLeaveAllJoinedChannels -- failed to save channels.");
    }
}

// ---- Channels

bool ChatChannelsPanel::IsSpecialChatChannel(uint64_t channelID)
{
    const uint32_t low = static_cast<uint32_t>(channelID);
    // A built-in id has 1 in its high half and 1 to 4 in its low half. Both halves are tested,
    // since a user channel's id may well have a small low half.
    return (channelID >> 32) == 1 && low >= 1 && low <= 4;
}

bool ChatChannelsPanel::IsChatChannelJoined(uint64_t channelID)
{
    bool available = false;
    return IsJoined(ListChannels(available), channelID);
}

int32_t ChatChannelsPanel::CountJoinedChannels(bool includeBuiltIn) const
{
    bool available = false;
    const std::vector<Net::ChatChannelEntry> channels = ListChannels(available);
    return static_cast<int32_t>(std::count_if(
        channels.begin(), channels.end(),
        [&](const Net::ChatChannelEntry& channel) {
            // Without the built-in channels this is the number the kMaxUserChannels limit applies
            // to; with them it tells whether there is a tab left to show.
            return channel.joined && (includeBuiltIn || !IsSpecialChatChannel(channel.channelID));
        }));
}

void ChatChannelsPanel::JoinChannel(uint64_t channelID)
{
    if (Net::ChatInterface* chat = Chat())
    {
        chat->JoinChannel(channelID);
        // Counted only when a service took the request, since without one no answer would arrive
        // to lower the count again and the built-in channels would stay unchecked.
        ++m_pendingRequests;
    }
}

void ChatChannelsPanel::JoinChannelByName(const std::u16string& name)
{
    if (Net::ChatInterface* chat = Chat())
    {
        chat->JoinChannelByName(name);
        ++m_pendingRequests;
    }
}

void ChatChannelsPanel::LeaveChannel(uint64_t channelID)
{
    if (Net::ChatInterface* chat = Chat())
    {
        chat->LeaveChannel(channelID);
        // A leave is counted like a join: until its answer arrives the channel may still be listed
        // as joined, and OnUpdate would ask to leave it again.
        ++m_pendingRequests;
    }
}

void ChatChannelsPanel::SelectChannel(uint64_t channelID)
{
    // Set first, because RefreshUserList below reads the current channel rather than taking it as
    // an argument.
    m_currentChannel = channelID;
    // The movie has one chat box for all channels, so the old channel's lines are cleared before
    // the new one's history is replayed.
    InvokeCall("Receive_ClearChatBox", nullptr, 0);
    if (const ChannelHistory* history = FindHistory(channelID))
    {
        for (const MessageRecord& record : history->records)
        {
            // The recorded time is passed on, so replayed lines show when they arrived and not
            // when the tab was clicked.
            ShowMessage(record.sender, record.text, record.kind, kNoChannel, &record.time);
        }
    }
    RefreshUserList();
    const std::u16string id = Decimal(channelID);
    const GFxValue args[] = {GFxValue::MakeStringW(id.c_str())};
    InvokeCall("Receive_RefreshTabStates", args, 1);
}

void ChatChannelsPanel::OnJoinResult(uint64_t channelID, int32_t resultCode)
{
    switch (resultCode)
    {
        case Net::kJoinResultJoined:
        {
            const std::u16string id = Decimal(channelID);
            std::u16string shownName = ChannelLabel(channelID);
            // The name can come from other players, so it is escaped for the movie; the id stays
            // plain digits because OnSelectChannelTab parses it back.
            EscapeChatText(shownName);
            const GFxValue args[] = {GFxValue::MakeStringW(id.c_str()),
                                     GFxValue::MakeStringW(shownName.c_str()),
                                     GFxValue::MakeBool(!IsSpecialChatChannel(channelID))};
            // The tab is added before SelectChannel refreshes the tab states, so the new tab
            // exists when it is to be marked as current.
            InvokeCall("Receive_AddChannelTab", args, 3);
            SelectChannel(channelID);
            PostSystemMessage(System_Joined, channelID, u"");
            // A join answered while the chat is collapsed opens the small window. A window that is
            // already open keeps its size.
            if (CountJoinedChannels(true) > 0 && !m_small.window->IsVisible() &&
                !m_large.window->IsVisible())
            {
                ShowWindow(false);
            }
            break;
        }
        case Net::kJoinResultAlreadyJoined:
            // No new tab is added, since the channel already has one from its first join; it is
            // just brought to the front.
            SelectChannel(channelID);
            break;
        case Net::kJoinResultBadName:
            // A refused name goes to the channel the player is looking at; with no current channel
            // PostSystemMessage drops it.
            PostSystemMessage(System_BadName, m_currentChannel, u"");
            break;
        case Net::kJoinResultNotInGroup:
            PostSystemMessage(System_NotInGroup, channelID, u"");
            break;
        case Net::kJoinResultFailed:
            PostSystemMessage(System_Failed, channelID, u"");
            break;
        default:
            break;
    }
}

void ChatChannelsPanel::BroadcastSystemText(const std::u16string& text)
{
    bool available = false;
    // The text goes to the joined built-in channels only, so the players' own channels stay free
    // of it. Those not on screen keep it in their history.
    for (const Net::ChatChannelEntry& channel : ListChannels(available))
    {
        if (channel.joined && IsSpecialChatChannel(channel.channelID))
        {
            PostSystemMessage(System_Text, channel.channelID, text);
        }
    }
}

void ChatChannelsPanel::SetFocusWanted(bool wanted)
{
    m_focusWanted = wanted;
    // Only withdrawing the focus calls the movie at once; granting it is left to OnUpdate, which
    // knows which window is visible.
    if (!wanted)
    {
        InvokeCall("Receive_ClearFocus", nullptr, 0);
    }
}

void ChatChannelsPanel::RequestVisible(bool wanted)
{
    // The wish is stored apart from the actual visibility, so an account event can show the panel
    // later without the caller asking again.
    m_visibleRequested = wanted;
    UpdateVisibility();
}

void ChatChannelsPanel::UpdateVisibility()
{
    // The chat needs a signed-in user with a profile, or a match being played, joined or hosted
    // outside a campaign.
    Net::NetworkManager* network = Net::NetworkManager::Get();
    const Net::AccountInterface* account = Account();
    const Net::MatchInterface* match = network != nullptr ? network->GetMatchInterface() : nullptr;
    const bool signedIn =
        account != nullptr && account->IsSignedIn(0) && account->IsProfileSelected();
    const CampaignManager* campaigns = CampaignManager::Instance();
    // A campaign closes only the match route to the chat; a signed-in user with a profile still
    // sees it there.
    const bool inCampaign = campaigns != nullptr && campaigns->GetCurrentState() != nullptr;
    const bool inMatch =
        match != nullptr && !inCampaign &&
        (match->GetMatchInfo() != nullptr || match->IsConnected() || match->IsHost());
    // The command-line switch overrides everything else: with it the panel stays hidden whatever
    // was requested.
    SetVisible(m_visibleRequested && (signedIn || inMatch) &&
               !Plat::Options::Exist(kNoChatLobbySwitch));
}

void ChatChannelsPanel::OnQuitCallback(int32_t /*boxId*/, int32_t answer)
{
    // Only answer 1 quits; another answer leaves the game running.
    if (answer != 1)
    {
        return;
    }
    dbTracef("ChatChannelsPanel::OnQuitCallback: shutdown requested");
    GameApp* app = GameApp::Instance();
    FrontEnd* frontEnd = app != nullptr ? app->GetFrontEnd() : nullptr;
    if (frontEnd != nullptr)
    {
        frontEnd->Quit();
    }
}

// ---- Typed commands

uint64_t ChatChannelsPanel::ReadModeratorGroup(const std::string& configFile)
{
    Velloc state("chat");
    std::string value;
    // The tests run in this order for a reason: the file is loaded only if it exists as a plain
    // file, and the table is looked up only in a loaded file. A failure returns before PopTable,
    // which therefore runs only after a successful push.
    if (fs::FilePath::GetFileType(configFile) != fs::FileTypeFile ||
        !VellocSave::LoadLua(state, configFile.c_str(), VellocSave::Mode::Data) ||
        !state.PushTable("ChatModeration"))
    {
        return 0;
    }
    const bool found = state.GetString("moderator_group", value);
    state.PopTable();
    uint64_t group = 0;
    const std::u16string wide(value.begin(), value.end());
    // A missing or malformed number gives 0, which IsModerator takes as "no group", so a broken
    // configuration makes nobody a moderator.
    return found && ParseAutoBase(wide, group) ? group : 0;
}

bool ChatChannelsPanel::IsModerator(uint64_t userID)
{
    Net::NetworkManager* network = Net::NetworkManager::Get();
    Net::RelationshipInterface* friends =
        network != nullptr ? network->GetRelationshipInterface() : nullptr;
    const uint64_t group = friends != nullptr ? ReadModeratorGroup(kModerationConfigFile) : 0;
    Net::GroupMembershipRecord membership;
    // A group other than 0 also proves that `friends` is not null, because it was read only in
    // that case. This test must therefore stay in front of the call. The rank must match exactly;
    // a different rank does not count.
    return group != 0 && friends->GetGroupMembership(userID, group, membership) &&
           membership.rank == kModeratorRank;
}

bool ChatChannelsPanel::TryChatCommand(const std::u16string& text)
{
    // False tells OnSendMessage to treat the line as ordinary chat, which also happens to a line
    // whose first word matches no command.
    if (text.empty() || text[0] != u'/')
    {
        return false;
    }
    const size_t space = text.find(u' ');
    // The slash stays in the word, so the command texts must contain it to match. "/word a b"
    // splits into "/word" and "a b": only the first space separates, and the argument may contain
    // more.
    const std::u16string word = text.substr(0, space);
    const std::u16string argument =
        space == std::u16string::npos ? std::u16string() : text.substr(space + 1);
    for (int32_t command = 0; command < Command_Count; ++command)
    {
        const std::u16string commandWord = Text(kCommandTexts[command]);
        // The sizes are compared first because this form of std::equal takes no end for the second
        // range and would read past a shorter command word. An empty text, as from a missing
        // translation, is skipped.
        if (!commandWord.empty() && word.size() == commandWord.size() &&
            std::equal(word.begin(), word.end(), commandWord.begin(),
                       [](char16_t a, char16_t b) { return FoldCase(a) == FoldCase(b); }))
        {
            ExecuteChatCommand(command, argument);
            return true;
        }
    }
    return false;
}

void ChatChannelsPanel::ExecuteChatCommand(int32_t command, const std::u16string& argument)
{
    Net::ChatInterface* chat = Chat();
    switch (command)
    {
        case Command_Join:
            if (argument.empty())
            {
                PostSystemMessage(System_Text, m_currentChannel, Text(kJoinWithoutNameText));
            }
            else if (CountJoinedChannels(false) >= kMaxUserChannels)
            {
                PostSystemMessage(System_TooManyChannels, m_currentChannel, u"");
            }
            else
            {
                JoinChannelByName(argument);
            }
            return;
        case Command_Team:
            if (argument.empty())
            {
                return;
            }
            // A team line travels through the match channel with its own flag. OnLineReceived
            // looks at that flag and shows the line only if the sender is a teammate.
            if (m_currentChannel == kMatchChannel && chat != nullptr)
            {
                chat->SendChannelText(kMatchChannel, kTeamLine, argument);
            }
            else
            {
                PostSystemMessage(System_Text, m_currentChannel, Text(kTeamOutsideMatchText));
            }
            return;
        case Command_Quit:
            // An open message box blocks a second quit question; the command then does nothing.
            if (!FEHelper::IsFrontEndMessageBoxOpen())
            {
                if (MessageBoxManager* boxes = MessageBoxManager::GetFrontEnd())
                {
                    boxes->CreateMessageBox(
                        Localizer::GetString(kQuitTitle), Localizer::GetString(kQuitText), 1, 2,
                        fastdelegate::MakeDelegate(this, &ChatChannelsPanel::OnQuitCallback),
                        nullptr);
                }
            }
            return;
        default:
            break;
    }
    uint64_t own = 0;
    Net::AccountInterface* account = Account();
    // The three commands above are open to everybody. This one check covers all the ban commands
    // below, so a new moderator command belongs after it.
    if (chat == nullptr || account == nullptr || !account->GetLocalUserID(0, own) ||
        !IsModerator(own))
    {
        return;  // the ban commands are for moderators only
    }
    // Posts the result with both the name and the number, so the line still identifies the user
    // when the name look-up finds nothing.
    const auto postNamed = [&](uint32_t format, uint64_t userID)
    {
        const std::u16string name = UserName(userID);
        const std::u16string number = LocalisedNumber(userID);
        PostSystemMessage(System_Text, m_currentChannel,
                          Format(format, LocString(std::u16string_view(name)),
                                 LocString(std::u16string_view(number))));
    };
    if (command == Command_Ban)
    {
        const std::vector<std::u16string_view> tokens = SplitAtSpaces(argument);
        uint64_t userID = 0;
        // Exactly an id and a duration are wanted, so "0x1F 2h" bans user 31 for 7200 seconds. A
        // doubled space adds an empty token and leads to the usage text, as does the id 0.
        if (tokens.size() != 2 || !ParseAutoBase(tokens[0], userID) || userID == 0)
        {
            PostSystemMessage(System_Text, m_currentChannel, Text(kBanUsageText));
            return;
        }
        uint32_t seconds = 0;
        if (!ParseBanDuration(tokens[1], seconds))
        {
            PostSystemMessage(System_Text, m_currentChannel, Text(kBanDurationText));
            return;
        }
        chat->BanUser(userID, seconds);
        postNamed(kBannedFormat, userID);
    }
    else if (command == Command_Unban)
    {
        uint64_t userID = 0;
        // The whole argument must be the number, so a trailing space or a second word brings up
        // the usage text.
        if (!ParseAutoBase(argument, userID) || userID == 0)
        {
            PostSystemMessage(System_Text, m_currentChannel, Text(kUnbanUsageText));
            return;
        }
        chat->UnbanUser(userID);
        postNamed(kUnbannedFormat, userID);
    }
    else if (command == Command_BanList)
    {
        std::vector<Net::ChatBanListEntry> bans;
        chat->GetBanList(bans);
        // One line is posted for each ban; an empty list posts nothing.
        for (const Net::ChatBanListEntry& ban : bans)
        {
            const std::u16string bannedName = UserName(ban.bannedID);
            const std::u16string bannedNumber = LocalisedNumber(ban.bannedID);
            const std::u16string ownerName = UserName(ban.ownerID);
            const std::u16string ownerNumber = LocalisedNumber(ban.ownerID);
            char16_t when[256] = {};
            // The expiry is converted to local time first, so the moderator reads it in the time
            // of his own machine.
            Localizer::GetLocalizedDateTime(loc::LocalDateTime(ban.expiry), when, 256);
            PostSystemMessage(System_Text, m_currentChannel,
                              Format(kBanListFormat, LocString(std::u16string_view(bannedName)),
                                     LocString(std::u16string_view(bannedNumber)),
                                     LocString(std::u16string_view(ownerName)),
                                     LocString(std::u16string_view(ownerNumber)),
                                     LocString(std::u16string_view(when))));
        }
    }
}

// ---- Lines and history

void ChatChannelsPanel::PostSystemMessage(int32_t kind, uint64_t channelID,
                                          const std::u16string& text)
{
    // With no channel there is neither a box nor a history for the line, so it is dropped. Callers
    // rely on this and pass m_currentChannel without a test.
    if (channelID == kNoChannel)
    {
        return;
    }
    std::u16string name;
    if (Net::ChatInterface* chat = Chat())
    {
        chat->GetChannelName(channelID, name);
    }
    const LocString channelName{std::u16string_view(name)};
    std::u16string shown;
    switch (kind)
    {
        case System_Joined:
            // The joined line uses the label with its "#", as the tab does; the failure lines use
            // the service's plain name.
            shown = Format(kJoinedFormat, LocString(std::u16string_view(ChannelLabel(channelID))));
            break;
        case System_BadName:
            shown = Text(kBadNameText);
            break;
        case System_Failed:
            shown = Format(kFailedFormat, channelName);
            break;
        case System_NotInGroup:
            shown = Format(kNotInGroupFormat, channelName);
            break;
        case System_TooManyChannels:
            shown = Text(kTooManyChannelsText);
            break;
        default:
            shown = text;
            break;
    }
    MessageRecord record;
    record.text = shown;
    record.time = NowText();
    // All system lines share this movie kind; which system message it was is kept in value1.
    record.kind = 3;
    record.value1 = kind;
    // Shown before the record is moved into the history below. A line for another channel goes to
    // its history only and appears when that tab is selected.
    if (channelID == m_currentChannel)
    {
        ShowMessage(u"", shown, record.kind, kNoChannel, &record.time);
    }
    AppendHistory(channelID, std::move(record));
}

void ChatChannelsPanel::ShowMessage(const std::u16string& sender, const std::u16string& text,
                                    int32_t kind, uint64_t senderID, const std::u16string* time)
{
    std::u16string shownSender = sender;
    std::u16string shownText = text;
    // Escaping works on copies made just for the movie. The history keeps the raw text, so a
    // replayed line is not escaped twice.
    EscapeChatText(shownSender);
    EscapeChatText(shownText);
    const std::u16string id = LocalisedNumber(senderID);
    // A caller that passes a time is replaying or has just recorded the line; null stamps it with
    // the present time.
    const std::u16string when = time != nullptr ? time->substr(0, 32) : NowText();
    const GFxValue args[] = {GFxValue::MakeStringW(shownSender.c_str()),
                             GFxValue::MakeStringW(shownText.c_str()),
                             GFxValue::MakeNumber(kind),
                             GFxValue::MakeStringW(id.c_str()),
                             GFxValue::MakeBool(m_options[Option_Timestamps]),
                             GFxValue::MakeStringW(when.c_str())};
    InvokeCall("Receive_AddMessage", args, 6);
}

void ChatChannelsPanel::AppendHistory(uint64_t channelID, MessageRecord record)
{
    auto found =
        std::find_if(m_histories.begin(), m_histories.end(),
                     [&](const ChannelHistory& history) { return history.channelID == channelID; });
    if (found == m_histories.end())
    {
        m_histories.push_back({channelID, {}});
        // Adding an element may move the vector's storage, so the iterator is taken anew instead
        // of reusing the old end.
        found = m_histories.end() - 1;
    }
    found->records.push_back(std::move(record));
    // Each call adds one record, so dropping the oldest one is enough to keep the history at
    // kMaxHistory.
    if (found->records.size() > kMaxHistory)
    {
        found->records.erase(found->records.begin());
    }
}

void ChatChannelsPanel::RemoveHistory(uint64_t channelID)
{
    // Called once the player has left the channel, so joining it again starts with an empty box.
    std::erase_if(m_histories,
                  [&](const ChannelHistory& history) { return history.channelID == channelID; });
}

const ChatChannelsPanel::ChannelHistory* ChatChannelsPanel::FindHistory(uint64_t channelID) const
{
    for (const ChannelHistory& history : m_histories)
    {
        if (history.channelID == channelID)
        {
            return &history;
        }
    }
    return nullptr;
}

void ChatChannelsPanel::OnLineReceived(const Net::ChatReceivedMessage& message)
{
    // Ordinary channel lines pass. Team lines pass only from a teammate, and lines with another
    // flag are ignored, without being recorded.
    if (message.flag != kChannelLine &&
        (message.flag != kTeamLine || !IsTeammateLine(message.senderID)))
    {
        return;
    }
    MessageRecord record;
    record.sender = message.senderName;
    record.text = message.text;
    record.time = NowText();
    record.kind = message.flag;
    // As with system lines, other channels only record the line. It must be shown before the move
    // below empties the record.
    if (message.channelID == m_currentChannel)
    {
        ShowMessage(record.sender, record.text, record.kind, kNoChannel, &record.time);
    }
    AppendHistory(message.channelID, std::move(record));
}

// ---- Users and counts

void ChatChannelsPanel::RefreshUserList()
{
    // The old rows go first, so a failure below leaves an empty list and not the users of the
    // previous channel.
    InvokeCall("Receive_ClearUserList", nullptr, 0);
    m_shownUsers.clear();
    std::vector<Net::ProfileInfo> users;
    Net::ChatInterface* chat = Chat();
    if (m_currentChannel == kNoChannel || chat == nullptr ||
        !chat->GetChannelUsers(m_currentChannel, users))
    {
        // Without a channel, a service or an answer the counter is hidden instead of showing a
        // zero.
        SetUserCount(0, false);
        return;
    }
    SetUserCount(users.size(), !users.empty());
    // When ids are displayed the rows are sorted by id. Otherwise they are sorted by name without
    // regard to case, and the stable sort keeps equal names in the service's order.
    if (AppSwitches::Exist("show_steam_ids"))
    {
        std::stable_sort(users.begin(), users.end(),
                         [](const Net::ProfileInfo& a, const Net::ProfileInfo& b)
                         { return a.userID < b.userID; });
    }
    else
    {
        std::stable_sort(users.begin(), users.end(),
                         [](const Net::ProfileInfo& a, const Net::ProfileInfo& b)
                         { return LessNoCase(a.name, b.name); });
    }
    for (const Net::ProfileInfo& user : users)
    {
        std::u16string name = user.name;
        EscapeChatText(name);
        // Plain digits are sent because OnClickUserName gets this id back and parses it as a
        // decimal number.
        const std::u16string id = Decimal(user.userID);
        const GFxValue args[] = {GFxValue::MakeStringW(id.c_str()),
                                 GFxValue::MakeStringW(name.c_str())};
        InvokeCall("Receive_AddUser", args, 2);
        // Filled in the same order as the rows in the movie, so an entry's position is its row.
        m_shownUsers.push_back(user.userID);
    }
}

void ChatChannelsPanel::SetUserCount(size_t count, bool show)
{
    const LocString number{std::u16string_view(LocalisedNumber(count))};
    // Zero also takes the singular format, but both callers hide the counter in that case, so it
    // is not seen.
    const std::u16string text = Format(count < 2 ? kOneUserFormat : kUsersFormat, number);
    for (WindowWidgets* window : {&m_small, &m_large})
    {
        window->channelUsers->SetText(text.c_str());
        window->channelUsersHolder->SetVisible(show);
    }
}

void ChatChannelsPanel::ShowPlayersOnline(uint64_t count)
{
    const LocString number{std::u16string_view(LocalisedNumber(count))};
    const std::u16string text = Format(kPlayersOnlineFormat, number);
    // The count appears on the collapsed bar and in the large window; the small window has no text
    // for it.
    m_usersOnline->SetText(text.c_str());
    m_large.usersOnline->SetText(text.c_str());
}

// ---- Windows and menus

void ChatChannelsPanel::Collapse()
{
    // Clearing the selection first makes RefreshUserList take its "no channel" path, which empties
    // the user rows and hides the counter.
    m_currentChannel = kNoChannel;
    RefreshUserList();
    InvokeCall("Receive_ClearChannelTabs", nullptr, 0);
    InvokeCall("Receive_ClearChatBox", nullptr, 0);
    m_small.window->SetVisible(false);
    m_large.window->SetVisible(false);
    // The button is the way back: its release calls ShowWindow, which hides it again.
    m_chatButton->SetVisible(true);
}

void ChatChannelsPanel::ShowWindow(bool large)
{
    WindowWidgets& shown = large ? m_large : m_small;
    WindowWidgets& hidden = large ? m_small : m_large;
    // Must be read before the other window is hidden in the next line, since it decides below
    // whether there is text to take over.
    const bool wasOtherShown = hidden.window->IsVisible();
    hidden.window->SetVisible(false);
    shown.window->SetVisible(true);
    m_chatButton->SetVisible(false);
    InvokeCall("Receive_ClearFocus", nullptr, 0);
    // The menu may have been opened or closed in the other size, so the panel that now appears is
    // set to the frame matching m_menuOpen.
    shown.menuPanel->SetFrameLabel(m_menuOpen ? "close" : "open", true);
    if (wasOtherShown)
    {
        // Changing size carries the text over to the new window. Opening from the collapsed state
        // skips this, as no window was open to copy from.
        InvokeCall(large ? "Receive_CopyTextToLarge" : "Receive_CopyTextFromLarge", nullptr, 0);
    }
}

void ChatChannelsPanel::OpenMenu(int32_t menu)
{
    // A second click on an open menu closes it. Asking the small window is enough, even while the
    // large one is shown, because both are changed together below.
    const bool alreadyOpen = m_small.menuContents[static_cast<size_t>(menu)]->IsVisible();
    for (WindowWidgets* window : {&m_small, &m_large})
    {
        for (size_t i = 0; i < 3; ++i)
        {
            // At most one menu is open: choosing another one closes the present one in the same
            // pass.
            const bool open = !alreadyOpen && static_cast<int32_t>(i) == menu;
            window->menuContents[i]->SetVisible(open);
            window->menuButtons[i]->SetToggledOn(open);
        }
        // The label names the action the panel offers next, so an opened menu shows "close" and a
        // closed one "open".
        window->menuPanel->SetFrameLabel(alreadyOpen ? "open" : "close", true);
    }
    m_menuOpen = !alreadyOpen;
    if (m_menuOpen && menu == 0)
    {
        bool available = false;
        // The browser is filled when it opens; while it stays open OnUpdate refills it if new
        // channels appear.
        PopulateChannelList(ListChannels(available));
    }
}

void ChatChannelsPanel::CloseMenus()
{
    // Cleared so that OnUpdate stops watching for new channels and the next ShowWindow shows the
    // closed frame.
    m_menuOpen = false;
    for (WindowWidgets* window : {&m_small, &m_large})
    {
        for (size_t i = 0; i < 3; ++i)
        {
            window->menuContents[i]->SetVisible(false);
            window->menuButtons[i]->SetToggledOn(false);
        }
        window->menuPanel->SetFrameLabel("open", true);
    }
}

void ChatChannelsPanel::PopulateChannelList(const std::vector<Net::ChatChannelEntry>& channels)
{
    m_displayedChannels.clear();
    InvokeCall("Receive_ClearChannelList", nullptr, 0);
    int32_t headerCategory = 0;
    for (const Net::ChatChannelEntry& channel : channels)
    {
        // Built-in channels are recorded here although they get no row. OnUpdate compares the
        // service's full list with this one and would otherwise find them missing and refill the
        // browser on each update.
        m_displayedChannels.push_back(channel.channelID);
        if (IsSpecialChatChannel(channel.channelID))
        {
            continue;
        }
        // A header is written whenever the category differs from that of the previous row, so the
        // service's order decides the grouping: types 1, 1, 2 give two headers, while 1, 2, 1
        // would give three.
        if (channel.channelType != headerCategory)
        {
            headerCategory = channel.channelType;
            const auto found =
                std::find_if(std::begin(kCategoryHeaders), std::end(kCategoryHeaders),
                             [&](const auto& header) { return header.first == headerCategory; });
            // A category without an entry in the table gets an empty header, which still separates
            // it from the rows before it.
            const std::u16string header =
                found != std::end(kCategoryHeaders) ? Text(found->second) : std::u16string();
            const GFxValue headerArgs[] = {GFxValue::MakeStringW(header.c_str())};
            InvokeCall("Receive_AddChannelListCategoryHeader", headerArgs, 1);
        }
        std::u16string name = channel.name;
        EscapeChatText(name);
        // The id goes back to the panel in "OnJoinChannelFromList": plain digits.
        const std::u16string id = Decimal(channel.channelID);
        // A negative member count is raised to 0 first; cast directly to unsigned it would turn
        // into an enormous number.
        const std::u16string users =
            LocalisedNumber(static_cast<uint64_t>(std::max(channel.memberCount, 0)));
        const GFxValue args[] = {GFxValue::MakeStringW(id.c_str()),
                                 GFxValue::MakeStringW(name.c_str()),
                                 GFxValue::MakeStringW(users.c_str())};
        InvokeCall("Receive_AddChannelToList", args, 3);
    }
}

// ---- Movie events

void ChatChannelsPanel::OnButtonPressed(SFWidget* /*widget*/, const char* /*args*/) {}

void ChatChannelsPanel::OnButtonReleased(SFWidget* widget, const char* /*args*/)
{
    // While a message box is open the release is ignored, so the box has to be answered before the
    // chat reacts.
    if (widget == nullptr ||
        FEHelper::IgnoredForMessageBox("ChatChannelsPanel", "OnButtonReleased"))
    {
        return;
    }
    PlayFrontEndSound(kButtonSound);
    if (widget == m_chatButton)
    {
        // The window opens at once, without waiting for the default channel; its tab follows with
        // the join answer.
        ShowWindow(false);
        if (Net::ChatInterface* chat = Chat())
        {
            chat->JoinDefaultChannel();
        }
        return;
    }
    for (WindowWidgets* window : {&m_small, &m_large})
    {
        if (widget == window->switchSize)
        {
            // The button switches to the other size: pressed in the small window it passes true
            // and opens the large one.
            ShowWindow(window == &m_small);
            return;
        }
        if (widget == window->closeChannel)
        {
            // With no channel left the button closes the window. Otherwise it leaves the current
            // channel, and the tab disappears only when the leave is confirmed. Built-in channels
            // stay, as OnUpdate would join them again anyway.
            if (CountJoinedChannels(true) == 0)
            {
                Collapse();
            }
            else if (m_currentChannel != kNoChannel && !IsSpecialChatChannel(m_currentChannel))
            {
                LeaveChannel(m_currentChannel);
            }
            return;
        }
        if (widget == window->closeMenu)
        {
            if (m_menuOpen)
            {
                CloseMenus();
            }
            return;
        }
        for (size_t i = 0; i < 3; ++i)
        {
            if (widget == window->menuButtons[i])
            {
                OpenMenu(static_cast<int32_t>(i));
                return;
            }
        }
        for (size_t i = 0; i < Option_Count; ++i)
        {
            if (widget == window->tickBoxes[i])
            {
                // The new value is derived from m_options and not from the widget, and SetOption
                // then sets the tick in both windows.
                SetOption(static_cast<int32_t>(i), !m_options[i]);
                return;
            }
        }
    }
}

void ChatChannelsPanel::OnClickUserName(const char* args)
{
    if (FEHelper::IgnoredForMessageBox("ChatChannelsPanel", "OnClickUserName"))
    {
        return;
    }
    uint64_t userID = 0;
    std::vector<Net::ProfileInfo> users;
    Net::ChatInterface* chat = Chat();
    if (!ParseDecimal(args, userID) || chat == nullptr || m_currentChannel == kNoChannel ||
        !chat->GetChannelUsers(m_currentChannel, users))
    {
        return;
    }
    for (const Net::ProfileInfo& user : users)
    {
        if (user.userID == userID)
        {
            dbTracef("ChatChannelsPanel::OnClickUserName - %s",
                     base::Utf16ToUtf8(user.name).c_str());
            return;
        }
    }
}

void ChatChannelsPanel::OnContentPanelClosed(const char* /*args*/)
{
    if (!FEHelper::IgnoredForMessageBox("ChatChannelsPanel", "OnContentPanelClosed"))
    {
        CloseMenus();
    }
}

void ChatChannelsPanel::OnContentPanelOpened(const char* /*args*/)
{
    if (!FEHelper::IgnoredForMessageBox("ChatChannelsPanel", "OnContentPanelOpened"))
    {
        // The movie has opened the panel itself, so only the flag follows; it lets OnUpdate keep
        // the browser current and gives ShowWindow the right frame.
        m_menuOpen = true;
    }
}

void ChatChannelsPanel::OnJoinChannelFromList(const char* args)
{
    if (FEHelper::IgnoredForMessageBox("ChatChannelsPanel", "OnJoinChannelFromList"))
    {
        return;
    }
    uint64_t channelID = 0;
    if (!ParseDecimal(args, channelID))
    {
        return;
    }
    bool available = false;
    const std::vector<Net::ChatChannelEntry> channels = ListChannels(available);
    // The id is looked up in a fresh list, since the row may have been sent a while ago; a channel
    // that has gone meanwhile is ignored.
    const Net::ChatChannelEntry* channel = FindChannel(channels, channelID);
    if (channel == nullptr)
    {
        return;
    }
    // Choosing a channel that is already joined only switches to its tab and needs no free place.
    if (channel->joined)
    {
        SelectChannel(channelID);
        return;
    }
    // Built-in channels pass without regard to the limit, since the count leaves them out too.
    if (IsSpecialChatChannel(channelID) || CountJoinedChannels(false) < kMaxUserChannels)
    {
        JoinChannel(channelID);
        return;
    }
    PostSystemMessage(System_TooManyChannels, m_currentChannel, u"");
}

void ChatChannelsPanel::OnRespondToInvitation(const char* args)
{
    if (FEHelper::IgnoredForMessageBox("ChatChannelsPanel", "OnRespondToInvitation") ||
        args == nullptr)
    {
        return;
    }
    // "<message kind>:<inviter id>", both decimal; anything else is no answer.
    const std::string_view text(args, strnlen(args, kMaxArgumentBytes + 1));
    const size_t colon = text.find(':');
    // A text over the limit is refused whole, as cutting it could leave a shorter but valid id
    // behind.
    if (text.size() > kMaxArgumentBytes || colon == std::string_view::npos)
    {
        return;
    }
    // Copies are needed because ParseDecimal expects text that ends in a null, and the part before
    // the colon does not.
    const std::string kindText(text.substr(0, colon));
    const std::string idText(text.substr(colon + 1));
    int32_t messageKind = 0;
    uint64_t inviterID = 0;
    if (!ParseDecimal(kindText.c_str(), messageKind) || !ParseDecimal(idText.c_str(), inviterID))
    {
        dbTracef("ChatChannelsPanel::OnRespondToInvitation -- ignored answer [%s]", args);
        return;
    }
    int32_t invitationKind = 0;
    // Reverses the mapping in OnInvitationEvent, where invitation kind 1 was shown as message kind
    // 5, 2 as 6 and 4 as 4. The two switches must be changed together.
    switch (messageKind)
    {
        case 4:
            invitationKind = 4;
            break;
        case 5:
            invitationKind = 1;
            break;
        case 6:
            invitationKind = 2;
            break;
        default:
            break;
    }
    Net::NetworkManager* network = Net::NetworkManager::Get();
    if (Net::InvitationInterface* invitations =
            network != nullptr ? network->GetInvitationInterface() : nullptr)
    {
        invitations->ReplyToInvitation(invitationKind, inviterID, Net::kInvitationAccept);
    }
}

void ChatChannelsPanel::OnSelectChannelTab(const char* args)
{
    if (FEHelper::IgnoredForMessageBox("ChatChannelsPanel", "OnSelectChannelTab"))
    {
        return;
    }
    uint64_t channelID = 0;
    // A click on the current tab is ignored, since selecting it again would clear and replay the
    // whole box. The channel must still be joined, as its tab may outlive the membership for a
    // moment.
    if (ParseDecimal(args, channelID) && channelID != m_currentChannel &&
        IsChatChannelJoined(channelID))
    {
        SelectChannel(channelID);
    }
}

void ChatChannelsPanel::OnSendMessage(const char* /*args*/)
{
    if (FEHelper::IgnoredForMessageBox("ChatChannelsPanel", "OnSendMessage"))
    {
        return;
    }
    const std::u16string text = ReadInputLine();
    // Commands are taken out before the flood guard, so they neither count towards it nor are
    // refused by it.
    if (text.empty() || TryChatCommand(text))
    {
        return;
    }
    if (IsChatFlooding(text))
    {
        // The refusal is shown to the player in his own window only; the line itself is not sent.
        PostSystemMessage(System_Text, m_currentChannel, Text(kChatFloodRefusedTextID));
        return;
    }
    Net::ChatInterface* chat = Chat();
    if (chat != nullptr && m_currentChannel != kNoChannel)
    {
        // Nothing is written to the box here: a line appears when it comes in through
        // OnLineReceived.
        chat->SendChannelText(m_currentChannel, kChannelLine, text);
    }
}

std::u16string ChatChannelsPanel::ReadInputLine()
{
    GFxValue answer;
    // Each window has its own input field, so the visible one must be asked. With the small window
    // hidden the large one is taken.
    const char* call =
        m_small.window->IsVisible() ? "Receive_GetInputText" : "Receive_GetInputTextLarge";
    // The type and the pointer are both tested before use. A failure gives an empty line, which
    // OnSendMessage does not send.
    if (!InvokeCall(call, nullptr, 0, &answer) || !answer.IsStringW() || answer.stringW == nullptr)
    {
        return {};
    }
    return answer.stringW;
}

bool ChatChannelsPanel::InvokeCall(const char* name, const GFxValue* args, uint32_t count,
                                   GFxValue* result)
{
    const GFxPtr<GFxMovieView> view(GetMovieView());
    // Without a view the call is dropped and false returned, so callers need not check whether the
    // movie is loaded.
    if (!view)
    {
        return false;
    }
    // Takes the answer when the caller does not want it, so that Invoke gets a place to write to
    // in either case.
    GFxValue ignored;
    return view->Invoke(name, result != nullptr ? result : &ignored, args, count);
}

bool ChatChannelsPanel::OnInputEvent(const Plat::InputEvent& event, bool hitThisMovie, bool flag)
{
    // A key can arrive both as a key press and as a character, and both forms are caught. Releases
    // and all other keys go on to the base class.
    const bool keyAction =
        event.type == Plat::InputEvent_KeyPress || event.type == Plat::InputEvent_Character;
    if (event.device == Plat::InputDevice_Keyboard && keyAction &&
        (event.key == Plat::Key_PageUp || event.key == Plat::Key_PageDown))
    {
        InvokeCall(event.key == Plat::Key_PageUp ? "Receive_PageUp" : "Receive_PageDown", nullptr,
                   0);
        // True marks the event as handled, so the base class does not see the paging keys.
        return true;
    }
    return SFMovie::OnInputEvent(event, hitThisMovie, flag);
}

// ---- Listeners

void ChatChannelsPanel::OnAccountEvent(const Net::AccountEvent& event)
{
    constexpr int32_t kConnected = 2;
    constexpr int32_t kProfileSelected = 5;
    // After these two events the signed-in test in UpdateVisibility may give a different result,
    // so a request made earlier can now take effect.
    if (event.type == kConnected || event.type == kProfileSelected)
    {
        UpdateVisibility();
    }
}

void ChatChannelsPanel::OnAdvertisementEvent(const Net::AdvertisementEvent& /*event*/) {}

void ChatChannelsPanel::OnChatEvent(const Net::ChatEvent& event)
{
    if (const auto* line = Net::EventAs<Net::ChatReceivedEvent>(event))
    {
        OnLineReceived(line->message);
    }
    else if (const auto* join = Net::EventAs<Net::JoinChannelEvent>(event))
    {
        // The count stops at 0 because answers can arrive for joins that were not counted, such as
        // the default channel's. A negative count would keep the built-in channels unchecked,
        // since OnUpdate tests for exactly 0.
        m_pendingRequests = std::max(0, m_pendingRequests - 1);
        // When the answer names no channel, the requested id is used, so the message still refers
        // to the right one.
        OnJoinResult(join->channelID != kNoChannel ? join->channelID : join->requestedID,
                     join->resultCode);
    }
    else if (const auto* left = Net::EventAs<Net::LeaveChannelEvent>(event))
    {
        m_pendingRequests = std::max(0, m_pendingRequests - 1);
        // A failed leave still counts as answered, so the count drops before this test; the tab
        // and the history stay.
        if (left->succeeded == 0)
        {
            return;
        }
        const std::u16string id = Decimal(left->channelID);
        const GFxValue args[] = {GFxValue::MakeStringW(id.c_str())};
        InvokeCall("Receive_RemoveChannelTab", args, 1);
        RemoveHistory(left->channelID);
        // Asked before the selection is repaired: with no channel joined there is nothing to
        // select, and the window collapses. Otherwise the first joined channel in the service's
        // order takes the place of the one just left.
        if (CountJoinedChannels(true) == 0)
        {
            Collapse();
        }
        else if (left->channelID == m_currentChannel)
        {
            bool available = false;
            for (const Net::ChatChannelEntry& channel : ListChannels(available))
            {
                if (channel.joined)
                {
                    SelectChannel(channel.channelID);
                    break;
                }
            }
        }
    }
    else if (const auto* entered = Net::EventAs<Net::UserJoinedChannelEvent>(event))
    {
        // Only the current channel's users are on display. Other channels need no update here,
        // since selecting them fetches their list anew, and their comings and goings are not
        // recorded.
        if (entered->channelID == m_currentChannel)
        {
            RefreshUserList();
            if (m_options[Option_JoinLeaveNotifications])
            {
                PostSystemMessage(
                    System_Text, entered->channelID,
                    Format(kUserJoinedFormat, LocString(std::u16string_view(entered->userName))));
            }
        }
    }
    else if (const auto* gone = Net::EventAs<Net::UserLeftChannelEvent>(event))
    {
        if (gone->channelID == m_currentChannel)
        {
            RefreshUserList();
            if (m_options[Option_JoinLeaveNotifications])
            {
                // The reason picks the wording: somebody put out by a ban gets a different line
                // from somebody who left by himself.
                PostSystemMessage(
                    System_Text, gone->channelID,
                    Format(gone->reason == kLeftBanned ? kUserBannedFormat : kUserLeftFormat,
                           LocString(std::u16string_view(gone->userName))));
            }
        }
    }
    else if (Net::EventAs<Net::BanStateChangedEvent>(event) != nullptr)
    {
        // A lifted or new ban changes the channels open to the player: the saved ones are
        // joined again from the fresh list.
        bool available = false;
        const std::vector<Net::ChatChannelEntry> channels = ListChannels(available);
        if (available)
        {
            // Clearing the flag is what lets the restore run again. If the saved file cannot be
            // read now, OnUpdate keeps trying.
            m_channelsRestored = false;
            RestoreSavedChannels(channels);
        }
    }
    else if (const auto* players = Net::EventAs<Net::UpdateNumberOfPlayersEvent>(event))
    {
        // Tested before the cast to unsigned; a failed or negative answer leaves the last known
        // number on display.
        if (players->succeeded != 0 && players->count >= 0)
        {
            ShowPlayersOnline(static_cast<uint64_t>(players->count));
        }
    }
}

void ChatChannelsPanel::OnInvitationEvent(const Net::InvitationEvent& event)
{
    if (event.type == 1)
    {
        PostSystemMessage(System_Failed, m_currentChannel, u"");
        return;
    }
    if (event.type != 3 || m_currentChannel == kNoChannel)
    {
        return;
    }
    const Net::InvitationDetails& details = event.details;
    size_t form = 0;
    int32_t kind = 0;
    // The invitation's value chooses both the text and the message kind. The kind comes back from
    // the movie in OnRespondToInvitation, and values without a case here show nothing.
    switch (details.value)
    {
        case 1:
            form = 0;
            kind = 5;
            break;
        case 2:
            form = 1;
            kind = 6;
            break;
        case 4:
        {
            if (IsChatChannelJoined(details.group))
            {
                return;  // already in the channel the invitation is for
            }
            form = 2;
            kind = 4;
            break;
        }
        default:
            return;
    }
    std::u16string channelName;
    if (Net::ChatInterface* chat = Chat())
    {
        chat->GetChannelName(details.group, channelName);
    }
    MessageRecord record;
    // All three formats receive the same arguments: the sender, the channel's name and his
    // message. The name is left empty when there is no chat service.
    record.text =
        Format(kInvitationFormats[form], LocString(std::u16string_view(details.senderName)),
               LocString(std::u16string_view(channelName)),
               LocString(std::u16string_view(details.message)));
    record.time = NowText();
    record.kind = kind;
    // Shown before the record is moved. The invitation is written into whichever channel is
    // current, as it belongs to none.
    ShowMessage(u"", record.text, kind, details.sender, &record.time);
    AppendHistory(m_currentChannel, std::move(record));
}

void ChatChannelsPanel::OnMatchEvent(const Net::MatchEvent& event)
{
    const auto* removed = Net::EventAs<Net::RemovePlayerEvent>(event);
    uint64_t own = 0;
    Net::AccountInterface* account = Account();
    // Only the local player's own removal counts, and only when he was kicked; leaving by himself
    // or another player's departure writes no line.
    if (removed != nullptr && account != nullptr && account->GetLocalUserID(0, own) &&
        removed->departure.userID == own &&
        removed->departure.reasonKind == Net::MemberRemovedInfo::kReasonKicked)
    {
        PostSystemMessage(System_Text, m_currentChannel, Text(kKickedText));
    }
}
