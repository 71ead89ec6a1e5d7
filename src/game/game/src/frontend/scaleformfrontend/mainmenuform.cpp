/*
 * Drives the main menu's screen: clip events come in through a table bound in Initialize, and
 * state goes out as named "Receive_" calls through Send. A click that leads to another part of the
 * game typically passes a refusal check, plays a sound and opens a wait box whose monitor carries
 * the transition. The frame update polls the player's name and online state, asks for
 * announcements until a ticker line arrives, and fills in the tooltip of the hovered button.
 * Questions put to the player are remembered by box id, because their answers come back through
 * delegates bound to this form; unloading and destruction both close those still open. Initialize
 * must run before the clicks count, since it binds the events and sets the button flags that the
 * handlers test.
 */
#include "game/game/src/frontend/scaleformfrontend/mainmenuform.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string_view>

#include "engine/base/utf.h"
#include "engine/debug/trace.h"
#include "engine/localizer/localizer.h"
#include "engine/platform/options.h"
#include "game/game/src/app/appconfig.h"
#include "game/game/src/app/gameapp.h"
#include "game/game/src/app/monitors/monitorservices.h"
#include "game/game/src/app/monitors/transitionmonitor.h"
#include "game/game/src/frontend/scaleformfrontend/fehelper.h"
#include "game/game/src/frontend/scaleformfrontend/fehelper/messageboxrefusal.h"
#include "game/game/src/frontend/scaleformfrontend/femessageboxmanager.h"
#include "game/game/src/frontend/scaleformfrontend/formmanager.h"
#include "game/game/src/frontend/scaleformfrontend/frontend.h"
#include "game/game/src/frontend/scaleformfrontend/frontendentry.h"
#include "game/game/src/frontend/scaleformfrontend/frontendsounds.h"
#include "game/game/src/frontend/scaleformfrontend/lobbylists.h"
#include "game/game/src/frontend/scaleformfrontend/startupmovies.h"
#include "game/game/src/frontend/scaleformfrontend/transitioncontrolform.h"
#include "game/gamemod/contentmanagement/contentmanager.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/propertybags/worldinfo.h"
#include "game/gamemodui/panels/tooltippanel.h"
#include "game/scaleform/panelmovieids.h"
#include "game/scaleform/sfcalls.h"
#include "game/scaleform/sfmoviemanager.h"
#include "kits/gfx/gfxvalue.h"
#include "shared/network/internal/interfaces/accountinterface.h"
#include "shared/network/internal/interfaces/networkmanager.h"
#include "shared/network/internal/interfaces/newsrecords.h"
#include "shared/network/internal/interfaces/onlinehelpers.h"
#include "shared/network/internal/interfaces/serviceinterfaces.h"

namespace
{
// The layer goes with the panel id in each lookup of the chat or credits movie; both lookups in
// Initialize and the one in OpenChatLobby must use the same pair.
constexpr int32_t kChatLobbyLayer = 3;
constexpr int32_t kCreditsLayer = 2;
// Room for a formatted movie path with its terminating zero, so the longest path that is marked as
// seen has 259 characters.
constexpr size_t kStartupMoviePathSize = 260;

// A button's tooltip: its label as title and a line of text.
struct ButtonTooltipText
{
    // Compared as a whole string with the argument of the pointer events, so it must match the
    // clip's path exactly, including the leading slash.
    const char* path;
    // Shown as it stands; only the line of text below it is a localizer id.
    const char16_t* title;
    uint32_t text;
};
constexpr ButtonTooltipText kButtonTooltips[] = {
    {"/button_options", u"Options", MainMenuForm::kOptionsTooltip},
    {"/button_credits", u"Credits", MainMenuForm::kCreditsTooltip},
    {"/button_quit", u"Quit", MainMenuForm::kQuitTooltip},
};

// The result points into the constant table, so it stays valid for the whole run. Null, an empty
// path and a button without an entry all give null, which the callers read as "no tooltip".
const ButtonTooltipText* ButtonTooltip(const char* path)
{
    if (path == nullptr)
    {
        return nullptr;
    }
    for (const ButtonTooltipText& tooltip : kButtonTooltips)
    {
        if (std::strcmp(tooltip.path, path) == 0)
        {
            return &tooltip;
        }
    }
    return nullptr;
}

// The default value of m_quit. Both the answered quit question and a declined licence reach the
// application through that member, with exit code 0.
void QuitApplication(int32_t exitCode)
{
    GameApp* app = GameApp::Instance();
    if (app == nullptr)
    {
        dbTracef("MainMenuForm - no application to quit");
        return;
    }
    app->Quit(exitCode);
}

// A localised whole number as wide text.
std::u16string LocalisedNumber(int32_t value)
{
    char16_t buffer[32] = {};
    // A number that cannot be converted gives an empty text, so the caller still gets a usable
    // string.
    if (!Localizer::ConvertNumber2Localized(value, buffer, std::size(buffer)))
    {
        return {};
    }
    return std::u16string(buffer);
}

}  // namespace

MainMenuForm::MainMenuForm(SFMovie* movie) : BaseForm(movie), m_quit(&QuitApplication) {}

MainMenuForm::~MainMenuForm()
{
    // The boxes that ask a question hold delegates to this object, so they are deactivated while
    // it still exists. After OnUnload the list is already empty and this does nothing.
    CloseMessageBoxes();
}

// An account set on the form takes precedence over the global one. Every account read of a form
// goes through here, so the name, the state and the popup menu agree on their source.
Net::AccountInterface& MainMenuForm::Account() const
{
    return m_account != nullptr ? *m_account : Net::GetAccountInterface();
}

// The movie is fetched anew at each call, so no pointer to it is kept here across a release of the
// screen. The result tells whether the call was made, though the senders in this form go on either
// way.
bool MainMenuForm::Send(const char* function, std::initializer_list<GFxValue> args)
{
    return SFCallInvoke(m_screen.GetMovie(), function, args);
}

bool MainMenuForm::RefusedForMessageBox(const char* handler)
{
    return FEHelper::IgnoredForMessageBox("MainMenuForm", handler);
}

// Takes ownership of the monitor and hands it to the box. Without a box manager the monitor is
// destroyed on return, so the transition it stands for does not begin. The box has no answer
// delegate and its id is not kept, so CloseMessageBoxes leaves it alone.
void MainMenuForm::OpenWaitBox(std::unique_ptr<MessageBoxStateMonitor> monitor)
{
    FEMessageBoxManager* boxes = FEMessageBoxManager::GetFrontEndMessageBoxManager();
    if (boxes == nullptr)
    {
        dbTracef("MainMenuForm - no message box manager for the wait box");
        return;
    }
    const LocString wait = Localizer::GetString(kWaitText);
    boxes->CreateMessageBox(wait, wait, 0, 0, {}, std::move(monitor));
}

// ---------------------------------------------------------------------------------------------
// Initialisation

void MainMenuForm::Initialize(const ChildRequest& request)
{
    m_screen.Show();
    // Pairs an event name of the clip with a member function. All handlers share one signature, so
    // a single loop can bind them; one that needs no argument ignores it.
    struct Binding
    {
        const char* event;
        void (MainMenuForm::*handler)(const char*);
    };
    static constexpr Binding kBindings[] = {
        {"OnClickCampaign", &MainMenuForm::OnClickCampaign},
        {"OnClickMultiplayer", &MainMenuForm::OnClickMultiplayer},
        {"OnClickOptions", &MainMenuForm::OnClickOptions},
        {"OnClickQuit", &MainMenuForm::OnClickQuit},
        {"OnClickCinematics", &MainMenuForm::OnClickCinematics},
        {"OnClickGuide", &MainMenuForm::OnClickOverlay},
        {"OnClickMatchMaking", &MainMenuForm::OnClickMatchMaking},
        {"OnClickBastion", &MainMenuForm::OnClickBastion},
        {"OnClickGameHistory", &MainMenuForm::OnClickGameHistory},
        {"OnClickLAN", &MainMenuForm::OnClickLAN},
        {"OnClickPrivateMatch", &MainMenuForm::OnClickPrivateMatch},
        {"OnClickPublicMatch", &MainMenuForm::OnClickPublicMatch},
        {"OnClickArmyPainter", &MainMenuForm::OnClickArmyPainter},
        {"OnPressEscape", &MainMenuForm::OnPressEscape},
        {"OnClickGamerTag", &MainMenuForm::OnClickGamerTag},
        {"OnClickAcceptEULA", &MainMenuForm::OnClickAcceptEULA},
        {"OnClickDeclineEULA", &MainMenuForm::OnClickDeclineEULA},
        {"OnClickSell", &MainMenuForm::OnClickSell},
        // Our screen's own: the credits button and the pointer over the buttons.
        {"OnClickCredits", &MainMenuForm::OnClickCredits},
        {"OnRollOver", &MainMenuForm::OnRollOver},
        {"OnRollOut", &MainMenuForm::OnRollOut},
    };
    for (const Binding& binding : kBindings)
    {
        m_screen.Bind(binding.event, fastdelegate::MakeDelegate(this, binding.handler));
    }
    // The menu music, as the front-end sounds play: only while the application has its front
    // end.
    if (const GameApp* app = GameApp::Instance(); app != nullptr && app->GetFrontEnd() != nullptr)
    {
        PlayFrontEndMusic();
    }
    // A request without data, or with data of another kind, gives null here and the clip keeps its
    // own expanded state.
    if (const auto* init = dynamic_cast<const InitData*>(request.initData.get()))
    {
        Send("Receive_SetExpandedState", {GFxValue::MakeNumber(init->expandedState)});
    }
    // All four buttons are switched on first, so a form initialised again does not keep earlier
    // flags; the command-line options then take some away.
    EnableButton(Button_Campaign, true);
    EnableButton(Button_Cinematics, true);
    EnableButton(Button_Bastion, true);
    EnableButton(Button_Multiplayer, true);
    // This option wins over "demo": with both given, multiplayer and the bastion are off but the
    // cinematics stay on, because the demo branch is not reached.
    if (Plat::Options::Exist("disable_mp_button"))
    {
        EnableButton(Button_Multiplayer, false);
        EnableButton(Button_Bastion, false);
    }
    else if (Plat::Options::Exist("demo"))
    {
        EnableButton(Button_Bastion, false);
        EnableButton(Button_Cinematics, false);
    }
    Send("Receive_SetProductIdentity", {GFxValue::MakeNumber(0.0)});
    if (Plat::Options::Exist("dev"))
    {
        Send("Receive_DevFlagOnInRTM", {});
    }
    // Forces the next RefreshGamerTag to send even when name and state are unchanged, since the
    // screen just shown has not been told them yet.
    m_gamerTagSent = false;
    RefreshGamerTag();
    SendVersion();
    OnMainMenuShown();  // the licence and the first-start messages
    MarkStartupMoviesSeen();

    SFMovie* chat = FindPanelMovie(PanelMovieIDs::kChatChannels, kChatLobbyLayer);
    if (chat != nullptr && !Plat::Options::Exist(kNoChatLobbySwitch))
    {
        // Credits can only hold back the rest when the chat movie exists and its switch is absent.
        // In that case neither the lobby, the question about old statistics nor the reset of the
        // sell text below happens in this call.
        const SFMovie* credits = FindPanelMovie(PanelMovieIDs::kCreditsScreen, kCreditsLayer);
        if (credits != nullptr && credits->IsVisible())
        {
            return;  // the credits roll first; the menu's start ends here
        }
        OpenChatLobby();
    }
    CheckImportingOldStats();
    // Empties the sell area until an announcement fills it. Announcements are loaded from Update,
    // not from here, so this does not wipe out one loaded after the start.
    Send("Receive_SetSellText", {GFxValue::MakeStringW(u""), GFxValue::MakeString("")});
}

void MainMenuForm::EnableButton(Button button, bool enabled)
{
    // Indexed by the Button value, so the names must stay in the order of that enumeration. A new
    // button needs its entry here, or the call name would be null.
    static constexpr const char* kCalls[Button_Count] = {
        "Receive_EnableCampaignButton",
        "Receive_EnableCinematicsButton",
        "Receive_EnableTheBastionButton",
        "Receive_EnableMultiplayerButton",
    };
    // The flag is kept as well as sent, because RefusedForDisabled tests it at click time and does
    // not rely on the clip to hold clicks back.
    m_enabled[button] = enabled;
    Send(kCalls[button], {GFxValue::MakeBool(enabled)});
}

// True means the handler must return at once. The handler's name serves only the trace.
bool MainMenuForm::RefusedForDisabled(Button button, const char* handler) const
{
    if (m_enabled[button])
    {
        return false;
    }
    dbTracef("MainMenuForm::%s - ignored. The button is disabled.", handler);
    return true;
}

void MainMenuForm::MarkStartupMoviesSeen()
{
    for (const std::string& name : FEHelpers::LoadStartupMovieList())
    {
        char path[kStartupMoviePathSize];
        // The return value is the length the full path would need, without its terminating zero.
        // At 260 or more the buffer holds a cut path, and a negative value means an error; both
        // are skipped so that no wrong name is marked as seen.
        const int written = std::snprintf(path, sizeof(path), kStartupMovieFormat, name.c_str());
        if (written > 0 && static_cast<size_t>(written) < sizeof(path))
        {
            FEHelper::MarkVideoSeen(path);
        }
    }
}

void MainMenuForm::OpenChatLobby()
{
    // The lobby stays in the front end next to the forms; the menu only opens it.
    if (SFMovie* chat = FindPanelMovie(PanelMovieIDs::kChatChannels, kChatLobbyLayer))
    {
        chat->SetVisible(true);
    }
}

void MainMenuForm::OnUnload()
{
    // With no hovered path OnUpdate finds no tooltip entry, so an unloaded menu asks for no
    // tooltip.
    m_hovered.clear();
    CloseMessageBoxes();
    OnMainMenuHidden();
    m_screen.Release();
}

void MainMenuForm::OnChildAdded(BaseForm* child)
{
    // The cinematics child is hidden as soon as it is added; other children keep their visibility.
    if (child != nullptr && child->GetFormId() == kCinematicsChild)
    {
        child->SetClipVisible(false);
    }
}

// Gives the horizontal offset, in the movie's own units, that centres the movie in the window. For
// a 1920 by 1080 window, scale 1 and a 1024 by 768 movie, s is 1080 / 768 = 1.40625, the movie
// covers 1440 pixels, 240 remain on each side, and 240 / 1.40625 is about 170.67.
double MainMenuForm::ComputeXOffset(int32_t width, int32_t height, float scale, int32_t movieWidth,
                                    int32_t movieHeight, float* factor)
{
    // Both heights are divisors below. The factor is still written, so a caller that passes a
    // pointer gets a defined value on this path too.
    if (height <= 0 || movieHeight <= 0)
    {
        if (factor != nullptr)
        {
            *factor = 1.0f;
        }
        return 0.0;
    }
    const float ratio = static_cast<float>(width) / static_cast<float>(height);
    // Below 4:3 the height times k equals 0.75 times the width, so the width sets the scale. At
    // 1280 by 1024 the ratio is 1.25 and k is 0.9375, which gives 960 instead of 1024. At exactly
    // 4:3 both branches give 1, so there is no jump.
    const float k = ratio < 4.0f / 3.0f ? 0.75f * ratio : 1.0f;
    if (factor != nullptr)
    {
        *factor = k;
    }
    const float s = static_cast<float>(height) * k * scale / static_cast<float>(movieHeight);
    // Written as a negation so that a NaN scale also ends here, as well as zero and negative ones;
    // the factor has already been stored by then.
    if (!(s > 0.0f))
    {
        return 0.0;
    }
    // Whole pixels: the scaled width loses its fraction and halving drops an odd pixel. A movie
    // wider than the window gives a negative offset, which moves it to the left.
    const int32_t offset =
        (width - static_cast<int32_t>(std::trunc(static_cast<float>(movieWidth) * s))) / 2;
    // Dividing by s turns window pixels back into movie units, since the clip applies its scale to
    // the value it receives.
    return static_cast<double>(1.0f / s) * static_cast<double>(offset);
}

// The stage size serves as the movie size. The left and top edges are not needed, because the
// offset comes from the sizes alone.
void MainMenuForm::OnLayout(int32_t width, int32_t height, float uiScale, int32_t /*left*/,
                            int32_t /*top*/, int32_t stageWidth, int32_t stageHeight)
{
    Send("Receive_SetXOffset",
         {GFxValue::MakeNumber(ComputeXOffset(width, height, uiScale, stageWidth, stageHeight))});
}

// ---------------------------------------------------------------------------------------------
// Online state

int32_t MainMenuForm::GetOnlineAccountState(const Net::AccountInterface& account)
{
    Net::ProfileInfo profile;
    const bool haveProfile = account.GetLocalUser(0, profile);
    if (account.IsConnected())
    {
        return 0;
    }
    return haveProfile && profile.userID != 0 && !profile.offline ? 1 : 2;
}

int32_t MainMenuForm::GetOnlineAccountState() const
{
    return GetOnlineAccountState(Account());
}

// True tells the caller to stop, false to go on. Only the text for state 1 varies by caller; the
// offline message is the same everywhere.
bool MainMenuForm::ShowOnlineStateNotice(int32_t state, uint32_t noServiceText)
{
    switch (state)
    {
        case 0:
            return false;
        case 1:
            ShowSimpleMessage(kNoServiceTitle, noServiceText);
            return true;
        case 2:
            ShowSimpleMessage(kOfflineTitle, kOfflineText);
            return true;
        default:
            return true;  // no known state: nothing starts
    }
}

void MainMenuForm::ShowSimpleMessage(uint32_t title, uint32_t text)
{
    // Without a manager the message is dropped silently, yet ShowOnlineStateNotice still reports
    // true, so the action stays blocked.
    if (FEMessageBoxManager* boxes = FEMessageBoxManager::GetFrontEndMessageBoxManager())
    {
        boxes->CreateSimpleMessageBox(Localizer::GetString(title), Localizer::GetString(text), 3,
                                      0);
    }
}

void MainMenuForm::CloseFrontEndPopups()
{
    if (FEMessageBoxManager* boxes = FEMessageBoxManager::GetFrontEndMessageBoxManager())
    {
        // Removes every front-end box, not just this form's. Ids left in m_openBoxes do no harm,
        // as CloseMessageBoxes looks each one up before touching it.
        boxes->DeleteAllMessageBoxes();
    }
    SFMovieManager* movies = SFMovieManager::Instance();
    // The cast yields null both for a missing movie and for one of another type, so one test
    // covers both.
    if (auto* popup = movies != nullptr ? dynamic_cast<PopupMenuManager*>(movies->FindMovie(
                                              GetPanelMovieID(PanelMovieIDs::kPopupMenuManager)))
                                        : nullptr)
    {
        popup->Close();
    }
}

// Called on every frame as well as at the start, so it compares with the last values sent and
// calls the clip only when the name or the state has changed.
void MainMenuForm::RefreshGamerTag()
{
    // The placeholder name stays when no local user can be read.
    std::u16string name = Localizer::GetString(kNoProfileName).GetText();
    Net::ProfileInfo profile;
    if (Account().GetLocalUser(0, profile))
    {
        name = profile.name;
    }
    const int32_t state = GetOnlineAccountState();
    if (state < 0 || state > 2)
    {
        return;
    }
    // The flag is needed besides the comparison: before the first send the stored name and state
    // say nothing about what the clip shows.
    if (m_gamerTagSent && name == m_gamerTag && state == m_onlineStatus)
    {
        return;
    }
    m_gamerTag = std::move(name);
    m_onlineStatus = state;
    m_gamerTagSent = true;
    Send("Receive_SetGamerTag",
         {GFxValue::MakeStringW(m_gamerTag.c_str()), GFxValue::MakeNumber(m_onlineStatus)});
}

std::u16string MainMenuForm::MakeVersionText(int32_t dataVersion)
{
    // Each number is converted on its own, so one that fails leaves an empty part while the three
    // dots stay in place.
    const std::u16string major = LocalisedNumber(kVersionMajor);
    const std::u16string minor = LocalisedNumber(kVersionMinor);
    const std::u16string data = LocalisedNumber(dataVersion);
    const std::u16string build = base::Utf8ToUtf16(kBuildText);
    return u"v" + major + u"." + minor + u"." + data + u"." + build;
}

void MainMenuForm::SendVersion()
{
    const ModTuning::WorldInfo* world = GetWorldTuningInfo();
    // Without the world tuning data the version still goes out, with 0 as its data part.
    const std::u16string text = MakeVersionText(world != nullptr ? world->dataVersion : 0);
    Send("Receive_Version", {GFxValue::MakeStringW(text.c_str())});
}

// ---------------------------------------------------------------------------------------------
// Announcements

bool MainMenuForm::UpdateNewsStatus(std::vector<Net::NewsItem>& items)
{
    // A news service set on the form is used first, else the network manager's. The language works
    // the same way: the form's, then the application's locale, then "english".
    Net::NewsInterface* news = m_news;
    if (news == nullptr)
    {
        Net::NetworkManager* network = Net::NetworkManager::Get();
        news = network != nullptr ? network->GetNewsInterface() : nullptr;
    }
    std::string language = m_newsLanguage;
    if (language.empty())
    {
        const AppConfig* config = AppConfig::Instance();
        language = config != nullptr ? config->GetLocaleName() : std::string("english");
    }
    GameApp* app = GameApp::Instance();
    std::u16string address;
    // False leaves the items untouched. The address lookup comes last in the test because it needs
    // the application and fills in the address used below.
    if (news == nullptr || app == nullptr ||
        !app->GetContentManager().GetNewsFeedURL(language, address))
    {
        return false;
    }
    // The address must be set before the news is asked for, as GetNews receives no address of its
    // own.
    news->SetNewsFeedAddress(address);
    std::u16string feedDate;
    return news->GetNews(items, feedDate);
}

bool MainMenuForm::LoadAnnouncements()
{
    std::vector<Net::NewsItem> items;
    // A source set on the form replaces the whole news path, including the lookup of service,
    // language and address.
    const bool fetched = m_announcements ? m_announcements(items) : UpdateNewsStatus(items);
    if (!fetched)
    {
        return false;
    }
    return ApplyAnnouncements(items);
}

// True only when at least one ticker line is stored, which ends the asking in Update. Of several
// marketing items the last one wins: each sends its text and overwrites the link. Items of other
// kinds are passed over.
bool MainMenuForm::ApplyAnnouncements(const std::vector<Net::NewsItem>& items)
{
    for (const Net::NewsItem& item : items)
    {
        if (item.kind == Net::NewsItem::kScrolling)
        {
            m_tickerLines.push_back(item.description);
        }
        else if (item.kind == Net::NewsItem::kMarketing)
        {
            m_sellLink = base::Utf16ToUtf8(item.link);
            // The icon from the announcement is not sent as it came; the clip gets the path that
            // ResolveSellImage returns for it.
            const std::string image = ResolveSellImage(item.icon.c_str());
            Send("Receive_SetSellText",
                 {GFxValue::MakeStringW(item.title.c_str()), GFxValue::MakeString(image.c_str())});
        }
    }
    return !m_tickerLines.empty();
}

// Brings the clip in line with two flags, loaded and shown. Loaded but not shown sends the ticker
// on, shown but no longer loaded takes it off and drops the lines, and when both agree nothing is
// sent.
void MainMenuForm::UpdateTicker()
{
    if (!m_tickerShown)
    {
        if (!m_tickerLoaded)
        {
            return;
        }
        m_tickerShown = true;
        Send("Receive_ShowTicker", {GFxValue::MakeBool(true)});
        std::string text;
        for (const std::u16string& line : m_tickerLines)
        {
            text += base::Utf16ToUtf8(line);
            // The separator follows every line, the last one included, so two lines A and B become
            // A, separator, B, separator.
            text += kTickerSeparator;
        }
        Send("Receive_SetTickerText", {GFxValue::MakeString(text.c_str())});
        return;
    }
    if (m_tickerLoaded)
    {
        return;
    }
    m_tickerShown = false;
    m_tickerLines.clear();
    Send("Receive_ShowTicker", {GFxValue::MakeBool(false)});
}

// ---------------------------------------------------------------------------------------------
// Buttons

void MainMenuForm::OnClickCampaign(const char* /*args*/)
{
    if (RefusedForDisabled(Button_Campaign, "OnClickCampaign") ||
        RefusedForMessageBox("OnClickCampaign"))
    {
        return;
    }
    // A movie that is not a form manager gives null and the click goes on; only a save selection
    // form that is found stops it.
    if (const auto* forms = dynamic_cast<const FormManager*>(GetMovie());
        forms != nullptr && forms->FindForm(kCampaignSaveSelection) != nullptr)
    {
        dbTracef(
            "MainMenuForm::OnClickCampaign - ignored. CampaignSaveGameSelectionForm is "
            "active.");
        return;
    }
    MonitorServices::Instance().PlayFrontEndSound(kClickSound);
    // Unlike the match buttons, this only informs: states 1 and 2 show their message and the
    // transition still starts.
    switch (GetOnlineAccountState())
    {
        case 1:
            ShowSimpleMessage(kNoServiceTitle, kNoServiceCampaignText);
            break;
        case 2:
            ShowSimpleMessage(kOfflineTitle, kOfflineText);
            break;
        default:
            break;
    }
    // The campaign goes on offline as well: the message stays over the wait box.
    OpenWaitBox(std::make_unique<WaitForCampaignTransition>());
}

void MainMenuForm::OnClickMultiplayer(const char* /*args*/)
{
    if (RefusedForDisabled(Button_Multiplayer, "OnClickMultiplayer") ||
        RefusedForMessageBox("OnClickMultiplayer"))
    {
        return;
    }
    MonitorServices& services = MonitorServices::Instance();
    services.PlayFrontEndSound(kClickSound);
    // Preset to 1 so that a setting that was never stored leads to the question; only a stored 0
    // goes straight to the game list.
    int32_t showDemo = 1;
    if (services.GetLocalSetting(kPvpDemoSetting, showDemo) && showDemo == 0)
    {
        OpenGameList();
        return;
    }
    FEMessageBoxManager* boxes = FEMessageBoxManager::GetFrontEndMessageBoxManager();
    if (boxes == nullptr)
    {
        dbTracef("MainMenuForm - no message box manager for the multiplayer question");
        return;
    }
    // The id is kept so that unloading the menu can close a question still waiting for its answer,
    // whose delegate points at this form.
    m_openBoxes.push_back(boxes->CreateMessageBox(
        Localizer::GetString(kMultiplayerTitle), Localizer::GetString(kMultiplayerText), 1, 2,
        fastdelegate::MakeDelegate(this, &MainMenuForm::OnClickMultiplayerResult), nullptr));
}

void MainMenuForm::OnClickMultiplayerResult(int32_t boxId, int32_t answer)
{
    // The answered box leaves the list first, so a later CloseMessageBoxes does not go after it.
    // An answer other than 1 opens nothing.
    ForgetBox(boxId);
    if (answer == 1)
    {
        OpenGameList();
    }
}

void MainMenuForm::OpenGameList()
{
    // Online play lists the online matches, anything else the local network's.
    if (GetOnlineAccountState() == 0)
    {
        OpenWaitBox(std::make_unique<WaitForPublicMatchTransition>());
        return;
    }
    OpenWaitBox(std::make_unique<WaitForLANMatchTransition>());
}

void MainMenuForm::OnClickOptions(const char* /*args*/)
{
    if (RefusedForMessageBox("OnClickOptions"))
    {
        return;
    }
    MonitorServices& services = MonitorServices::Instance();
    services.PlayFrontEndSound(kClickSound);
    services.PlayFrontEndSound(kJumpSound);
    TransitionToScreen(kOptionsScreen);
}

void MainMenuForm::OnClickCredits(const char* /*args*/)
{
    if (RefusedForMessageBox("OnClickCredits"))
    {
        return;
    }
    // The credits roll in place of the menu's screen, which shows again when they end.
    if (!ShowCreditsOverScreen(kFormId))
    {
        dbTracef("MainMenuForm::OnClickCredits - no credits screen");
    }
}

void MainMenuForm::OnClickQuit(const char* /*args*/)
{
    // The manager is looked up before the refusal check, so without one the quit goes through at
    // once instead of depending on that check.
    FEMessageBoxManager* boxes = FEMessageBoxManager::GetFrontEndMessageBoxManager();
    if (boxes == nullptr)
    {
        // Nobody can be asked; the player asked to quit.
        dbTracef("MainMenuForm::OnClickQuit - no message box, quitting");
        // The answer handler runs as if the player had agreed. The id -1 stands for no box, and
        // ForgetBox finds nothing under it.
        OnQuitCallback(-1, kQuitYes);
        return;
    }
    if (RefusedForMessageBox("OnClickQuit"))
    {
        return;
    }
    MonitorServices::Instance().PlayFrontEndSound(kClickSound);
    // OnPressEscape reads this id after the call to learn whether a question is open; every early
    // return above leaves it as it was.
    m_quitBoxId = boxes->CreateMessageBox(
        Localizer::GetString(kQuitTitle), Localizer::GetString(kQuitText), kQuitYes, kQuitNo,
        fastdelegate::MakeDelegate(this, &MainMenuForm::OnQuitCallback), nullptr);
    m_openBoxes.push_back(m_quitBoxId);
}

// Any answer resets both the id and the flag, so after a "no" the Escape key can ask again. Only
// kQuitYes goes on to the quit function.
void MainMenuForm::OnQuitCallback(int32_t boxId, int32_t answer)
{
    ForgetBox(boxId);
    m_quitBoxId = -1;  // the box closes after its answer
    m_quitPromptOpen = false;
    MonitorServices::Instance().PlayFrontEndSound(kClickSound);
    if (answer == kQuitYes)
    {
        dbTracef("MainMenuForm::OnQuitCallback: shutdown requested");
        if (m_quit)
        {
            m_quit(0);
        }
    }
}

void MainMenuForm::OnPressEscape(const char* args)
{
    if (m_quitPromptOpen)
    {
        return;
    }
    // Set before the call because OnClickQuit may run OnQuitCallback directly, which clears it
    // again; set afterwards, it would stay on with no box open.
    m_quitPromptOpen = true;
    OnClickQuit(args);
    // A question that did not open (another box is up) is not awaited: Escape asks again later.
    if (m_quitBoxId < 0)
    {
        m_quitPromptOpen = false;
    }
}

void MainMenuForm::OnClickCinematics(const char* /*args*/)
{
    // Only the button's flag is tested here; this handler has no message box check and plays no
    // sound of its own.
    if (RefusedForDisabled(Button_Cinematics, "OnClickCinematics"))
    {
        return;
    }
    OpenCinematics(*this);
}

// Bound to the event "OnClickGuide"; the trace of a refused click shows this handler's name, not
// the event's.
void MainMenuForm::OnClickOverlay(const char* /*args*/)
{
    if (RefusedForMessageBox("OnClickOverlay"))
    {
        return;
    }
    MonitorServices::Instance().PlayFrontEndSound(kClickSound);
    Net::OpenPlatformOverlay();
}

void MainMenuForm::OnClickMatchMaking(const char* /*args*/)
{
    if (RefusedForMessageBox("OnClickMatchMaking"))
    {
        return;
    }
    MonitorServices::Instance().PlayFrontEndSound(kClickSound);
    // Matchmaking needs a live connection: any state but 0 shows the notice and opens no wait box.
    // The click sound has played by then, so the player hears the button either way.
    if (ShowOnlineStateNotice(GetOnlineAccountState(), kNoServiceMatchText))
    {
        return;
    }
    OpenWaitBox(std::make_unique<WaitForMatchMakingTransition>());
}

void MainMenuForm::OnClickBastion(const char* /*args*/)
{
    if (RefusedForDisabled(Button_Bastion, "OnClickBastion") ||
        RefusedForMessageBox("OnClickBastion"))
    {
        return;
    }
    MonitorServices::Instance().PlayFrontEndSound(kClickSound);
    // The same online condition as matchmaking, on top of the button's own flag.
    if (ShowOnlineStateNotice(GetOnlineAccountState(), kNoServiceMatchText))
    {
        return;
    }
    OpenWaitBox(std::make_unique<WaitForBastionTransition>());
}

void MainMenuForm::OnClickGameHistory(const char* /*args*/)
{
    if (RefusedForMessageBox("OnClickGameHistory"))
    {
        return;
    }
    MonitorServices::Instance().PlayFrontEndSound(kClickSound);
    // The game history opens in every online state, as no account check stands before it.
    OpenWaitBox(std::make_unique<WaitForGameHistoryTransition>());
}

void MainMenuForm::OnClickLAN(const char* /*args*/)
{
    if (RefusedForMessageBox("OnClickLAN"))
    {
        return;
    }
    MonitorServices::Instance().PlayFrontEndSound(kClickSound);
    // Opens the same transition that OpenGameList picks when the player is not online, here
    // without asking for the state.
    OpenWaitBox(std::make_unique<WaitForLANMatchTransition>());
}

void MainMenuForm::OnClickPrivateMatch(const char* /*args*/)
{
    if (RefusedForMessageBox("OnClickPrivateMatch"))
    {
        return;
    }
    MonitorServices::Instance().PlayFrontEndSound(kClickSound);
    // No online notice here, in contrast to the public match button; the transition starts in any
    // state.
    OpenWaitBox(std::make_unique<WaitForPrivateMatchTransition>());
}

void MainMenuForm::OnClickPublicMatch(const char* /*args*/)
{
    if (RefusedForMessageBox("OnClickPublicMatch"))
    {
        return;
    }
    MonitorServices::Instance().PlayFrontEndSound(kClickSound);
    // Only state 0 goes on. This button does not fall back to the local network as OpenGameList
    // does.
    if (ShowOnlineStateNotice(GetOnlineAccountState(), kNoServiceMatchText))
    {
        return;
    }
    OpenWaitBox(std::make_unique<WaitForPublicMatchTransition>());
}

void MainMenuForm::OnClickArmyPainter(const char* /*args*/)
{
    if (RefusedForMessageBox("OnClickArmyPainter"))
    {
        return;
    }
    MonitorServices::Instance().PlayFrontEndSound(kClickSound);
    OpenWaitBox(std::make_unique<WaitForArmyPainterTransition>());
}

void MainMenuForm::OnClickGamerTag(const char* /*args*/)
{
    if (RefusedForMessageBox("OnClickGamerTag"))
    {
        return;
    }
    MonitorServices::Instance().PlayFrontEndSound(kClickSound);
    Net::ProfileInfo profile;
    // Without a local user there is no id to build a menu from, so the community overlay opens
    // instead.
    if (!Account().GetLocalUser(0, profile))
    {
        Net::OpenCommunityOverlay();
        return;
    }
    SFMovieManager* movies = SFMovieManager::Instance();
    auto* popup = movies != nullptr ? dynamic_cast<PopupMenuManager*>(movies->FindMovie(
                                          GetPanelMovieID(PanelMovieIDs::kPopupMenuManager)))
                                    : nullptr;
    if (popup == nullptr)
    {
        return;
    }
    PopupMenuInfo menu;
    menu.title = LocString(profile.name);
    FEHelpers::PopupMenuHelper::AddViewProfileItem(menu, profile.userID);
    // The profile entry is there for any local user, the statistics entry only for one who is
    // connected and not marked offline. The mode -1 asks for the default page.
    if (Account().IsConnected() && !profile.offline)
    {
        FEHelpers::PopupMenuHelper::AddPlayerStatsItem(menu, *this, profile.userID, -1);
    }
    popup->Show(menu);
}

void MainMenuForm::OnClickAcceptEULA(const char* /*args*/)
{
    Send("Receive_SetEULAVisible", {GFxValue::MakeBool(false)});
    // The licence panel is hidden by the call above; this step hands the acceptance on, outside
    // the form.
    AcceptApplicationLicence();
}

void MainMenuForm::OnClickDeclineEULA(const char* /*args*/)
{
    // As the close keys do: the program ends now, without a question or a sound.
    if (m_quit)
    {
        m_quit(0);
    }
}

void MainMenuForm::OnClickSell(const char* /*args*/)
{
    // The link is filled by a marketing announcement in ApplyAnnouncements; until one with a link
    // arrives, the click does nothing.
    if (m_sellLink.empty())
    {
        return;
    }
    // The platform overlay records the page asked for; no link reaches a shell or browser.
    Net::OpenWebPageOverlay(m_sellLink);
}

void MainMenuForm::OnRollOver(const char* args)
{
    // A path without a tooltip, or null, clears the hover, so the text of the previous button does
    // not linger. The path is copied, as the argument is needed again in later frames.
    m_hovered = ButtonTooltip(args) != nullptr ? args : "";
}

void MainMenuForm::OnRollOut(const char* args)
{
    // Only the button that is still hovered clears the path. If the pointer enters B before the
    // event for leaving A arrives, A does not match and B keeps its tooltip.
    if (m_hovered == args)
    {
        m_hovered.clear();
    }
}

// ---------------------------------------------------------------------------------------------
// Import of statistics of an earlier format

void MainMenuForm::CheckImportingOldStats()
{
    // Checked first, so a box already open, such as a message from the start of the menu,
    // postpones the question; nothing is stored and a later Initialize can ask again.
    if (RefusedForMessageBox("CheckImportingOldStats"))
    {
        return;
    }
    MonitorServices& services = MonitorServices::Instance();
    if (!services.NeedsOldStatsConversion())
    {
        return;
    }
    // Preset to 1, so the question comes up unless a 0 was stored by an earlier refusal.
    int32_t ask = 1;
    if (services.GetLocalSetting(kImportPromptSetting, ask) && ask == 0)
    {
        return;
    }
    FEMessageBoxManager* boxes = FEMessageBoxManager::GetFrontEndMessageBoxManager();
    if (boxes == nullptr)
    {
        return;
    }
    m_openBoxes.push_back(boxes->CreateMessageBox(
        Localizer::GetString(kImportTitle), Localizer::GetString(kImportText), 1, 2,
        fastdelegate::MakeDelegate(this, &MainMenuForm::OnImportOldStatsReply), nullptr));
}

void MainMenuForm::OnImportOldStatsReply(int32_t boxId, int32_t answer)
{
    ForgetBox(boxId);
    // Agreeing leaves the setting alone, so the question depends on NeedsOldStatsConversion the
    // next time. Any other answer stores 0, and CheckImportingOldStats then stays silent.
    if (answer == 1)
    {
        OpenWaitBox(std::make_unique<WaitForImportingOldStats>());
        return;
    }
    MonitorServices::Instance().SetLocalSetting(kImportPromptSetting, 0);
}

// ---------------------------------------------------------------------------------------------
// Frames

void MainMenuForm::Update(float /*seconds*/)
{
    // Runs before the early return below, so a change of name or connection reaches the clip even
    // after the ticker has been loaded.
    RefreshGamerTag();
    if (m_tickerLoaded)
    {
        return;
    }
    // Until the announcements give a ticker line, every frame asks again.
    m_tickerLoaded = LoadAnnouncements();
    if (m_tickerLoaded)
    {
        UpdateTicker();
    }
}

void MainMenuForm::OnUpdate(float seconds)
{
    Update(seconds);

    // The path is looked up again each frame; an empty one matches no entry and ends the work
    // below.
    const ButtonTooltipText* tooltip = ButtonTooltip(m_hovered.c_str());
    FormScreenMovie* screen = m_screen.GetMovie();
    SFMovieManager* movies = SFMovieManager::Instance();
    if (tooltip == nullptr || screen == nullptr || !screen->IsVisible() || movies == nullptr)
    {
        return;
    }
    // A box or menu drawn over the button takes the pointer: the button asks for nothing.
    if (movies->GetMovieUnderPointer() != screen->GetMovieId())
    {
        return;
    }
    // The request is shared by all movies, so it is filled only while its kind is none and must
    // not overwrite one already made.
    TooltipRequest& request = movies->GetTooltipRequest();
    if (request.kind != TooltipPanel::Kind_None)
    {
        return;  // a movie nearer the top asked first
    }
    request.movie = screen;
    request.SetIdentifier(m_hovered);
    request.widget = nullptr;  // beside the cursor
    request.kind = TooltipPanel::Kind_Generic;
    // The title is taken from the table as written, while the line below it goes through the
    // localizer.
    request.texts[0] = LocString(std::u16string_view(tooltip->title));
    request.texts[1] = Localizer::GetString(tooltip->text);
}

// ---------------------------------------------------------------------------------------------
// Boxes

void MainMenuForm::ForgetBox(int32_t boxId)
{
    // An id that is not in the list, such as the -1 of a quit without a box, is simply ignored.
    const auto found = std::find(m_openBoxes.begin(), m_openBoxes.end(), boxId);
    if (found != m_openBoxes.end())
    {
        m_openBoxes.erase(found);
    }
}

void MainMenuForm::CloseMessageBoxes()
{
    // The ids move to a local list before any box is touched, so an answer handler that ran during
    // the loop and called ForgetBox could not change the list being walked.
    const std::vector<int32_t> open = std::move(m_openBoxes);
    // A moved-from vector has no guaranteed content, so it is emptied explicitly. A second call
    // then finds nothing to close.
    m_openBoxes.clear();
    m_quitBoxId = -1;
    m_quitPromptOpen = false;
    FEMessageBoxManager* boxes = FEMessageBoxManager::GetFrontEndMessageBoxManager();
    for (const int32_t id : open)
    {
        // A box may already be gone, for example after CloseFrontEndPopups, so only ids the
        // manager still knows are deactivated.
        if (boxes != nullptr && boxes->FindBox(id) != nullptr)
        {
            boxes->DeactivateMessageBox(id);
        }
    }
}
