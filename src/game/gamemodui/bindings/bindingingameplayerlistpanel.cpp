/*
 * Fills a fixed set of movie rows with the match's players, gives observers the rows left over,
 * and shows who is talking. Each Refresh assigns the rows anew: players claim theirs in m_taken,
 * RefreshObservers takes from what remains, and the marks are then cleared. Voice is looked at in
 * every refresh, connections and players' pings only when the clock's second changes. While the
 * list is minimised, a row slides in when its player talks and out afterwards, with the movie's
 * fade events finishing each slide; while maximised, the rows stand at their saved places. Match
 * data comes through PlayerListSource, and IsActive must note the local player before Bind runs
 * its forced refresh.
 */
#include "game/gamemodui/bindings/bindingingameplayerlistpanel.h"

#include <algorithm>
#include <ctime>
#include <utility>

#include "engine/debug/trace.h"
#include "engine/localizer/localizer.h"
#include "engine/util/dictionary.h"
#include "engine/util/systemconfig.h"
#include "game/gamemod/mod/modalliance.h"
#include "game/gamemod/mod/modplayer.h"
#include "game/gamemod/mod/modsetup.h"
#include "game/gamemod/mod/modworld.h"
#include "game/gamemod/mod/voicechatmanager.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/propertybags/racebag.h"
#include "game/gamemodui/bindings/bindingbutton.h"
#include "game/gamemodui/bindings/movieevents.h"
#include "game/gamemodui/bindings/voicebuttons.h"
#include "game/gamemodui/bindingupdatecontext.h"
#include "game/gamemodui/hudmatchsession.h"
#include "game/gamemodui/hudqueries.h"
#include "game/gamemodui/panels/ingameplayerlistpanel.h"
#include "game/scaleform/sfbutton.h"
#include "game/scaleform/sfcalls.h"
#include "game/scaleform/sfimage.h"
#include "game/scaleform/sfmovie.h"
#include "game/scaleform/sftext.h"
#include "game/scaleform/sfwidget.h"
#include "kits/steam/steamfriends.h"

namespace
{
using Panel = InGamePlayerListPanel;

constexpr int32_t kNoVoice = VoiceChatManager::kNoVoice;
constexpr int32_t kHasVoice = VoiceChatManager::kHasVoice;
constexpr int32_t kTalking = VoiceChatManager::kTalking;

// Bind and Unbind pass this same table, so the handlers removed are exactly those that were added.
constexpr MovieEvent<BindingInGamePlayerListPanel> kEvents[] = {
    {"OnVoiceAnimLooping", &BindingInGamePlayerListPanel::OnVoiceAnimLooping},
    {"OnFadeInDone", &BindingInGamePlayerListPanel::OnFadeInDone},
    {"OnFadeOutDone", &BindingInGamePlayerListPanel::OnFadeOutDone},
};

Dictionary::Key Key(const std::string& path)
{
    return Dictionary::Instance().GetKey(path.c_str());
}

// Rows count from 0 here but from 1 in the movie's paths: row 0 asks for RowPath(1, element).
Dictionary::Key RowKey(int32_t row, Panel::RowElement element)
{
    return Key(Panel::RowPath(row + 1, element));
}

// Like the helpers below, this accepts null, so callers can pass a row's widgets without testing
// whether the movie had them.
void SetTooltipText(SFWidget* widget, uint32_t stringId)
{
    if (widget != nullptr)
    {
        widget->GetTooltip().SetText1(Localizer::GetString(stringId).c_str());
    }
}

void Show(SFWidget* widget, bool shown)
{
    if (widget != nullptr)
    {
        widget->SetVisible(shown);
    }
}

void SetLabel(SFWidget* widget, const char* label, bool play)
{
    if (widget != nullptr)
    {
        widget->SetFrameLabel(label, play);
    }
}

void SetRowY(SFWidget* clip, float y)
{
    if (clip != nullptr)
    {
        SFCallSetMovieClipY(clip->GetClipPath(), clip, y);
    }
}

// The running match: the world's players, the session's members and the voice-chat manager.
class MatchPlayerListSource : public PlayerListSource
{
public:
    uint32_t GetGameType() const override
    {
        return static_cast<uint32_t>(HUDQueries::GetSetupGameType());
    }

    std::vector<PlayerListPlayer> GetPlayers() const override
    {
        std::vector<PlayerListPlayer> players;
        const ModWorld* world = ModWorld::Instance();
        if (world == nullptr)
        {
            return players;
        }
        const ModSetup* setup = ModSetup::Instance();
        for (size_t i = 0; i < world->GetPlayerCount(); ++i)
        {
            const Player* player = world->GetPlayerAt(i);
            // Null entries are skipped, so a position in the returned list need not equal the
            // player's index in the world.
            if (player == nullptr)
            {
                continue;
            }
            PlayerListPlayer entry;
            entry.id = player->GetID();
            entry.name = player->GetName().GetText();
            entry.team = static_cast<int32_t>(world->GetAlliance().GetGameTeamID(entry.id));
            // An id of 0 means no online user; Refresh then never counts the player as connected.
            entry.userId = setup != nullptr ? setup->GetPlayerOnlineId(entry.id) : 0;
            const auto* modPlayer = dynamic_cast<const ModPlayer*>(player);
            // For a player that is no ModPlayer, or whose race group has no RaceBag, the icon and
            // race name stay empty and SetRaceIcon hides the icon.
            if (const RaceBag* race = modPlayer != nullptr
                                          ? QueryOfGroupType<RaceBag>(modPlayer->GetRaceGroup())
                                          : nullptr)
            {
                entry.raceIcon = race->imageFilename;
                entry.raceName = race->raceNameText.GetText();
            }
            players.push_back(std::move(entry));
        }
        return players;
    }

    bool IsMember(uint64_t userId) const override
    {
        const HUDMatchSession* session = HUDMatchSession::Instance();
        return session != nullptr && session->IsMember(userId);
    }
    uint32_t GetPingMs(uint64_t userId) const override
    {
        const HUDMatchSession* session = HUDMatchSession::Instance();
        return session != nullptr ? session->GetPingMs(userId) : 0;
    }
    std::vector<HUDMatchObserver> GetObservers() const override
    {
        const HUDMatchSession* session = HUDMatchSession::Instance();
        return session != nullptr ? session->GetObservers() : std::vector<HUDMatchObserver>{};
    }

    int32_t GetVoiceState(uint64_t userId) const override
    {
        const VoiceChatManager* voice = VoiceChatManager::Instance();
        return voice != nullptr ? voice->GetUserVoiceState(userId) : kNoVoice;
    }
    int32_t GetVoiceOption(uint64_t userId) const override
    {
        const VoiceChatManager* voice = VoiceChatManager::Instance();
        return voice != nullptr ? voice->GetVoiceOption(userId) : 0;
    }
    bool IsPushToTalk() const override
    {
        // The initialised test has to come first, because it guards the access to the
        // configuration's instance.
        return SystemConfig::IsInitialized() &&
               SystemConfig::Instance().GetSetting(Dictionary::Instance().GetKey("PushToTalk")) ==
                   1;
    }
    bool IsPushToTalkHeld() const override
    {
        const HUDMatchSession* session = HUDMatchSession::Instance();
        return session != nullptr && session->IsPushToTalkHeld();
    }
    int64_t GetTimeSeconds() const override { return static_cast<int64_t>(std::time(nullptr)); }

    void OpenProfile(uint64_t userId) override
    {
        if (ISteamFriends* friends = SteamFriends())
        {
            friends->ActivateGameOverlayToUser("steamid", userId);
        }
    }
    // The leading :: picks the free function. Without it the name would resolve to this member,
    // which would call itself without end.
    void RunVoiceButtonAction(uint64_t userId, bool sameTeam) override
    {
        ::RunVoiceButtonAction(userId, sameTeam);
    }
    void PlaySound(const char* name) override { PlayHUDSound(name); }
};
}  // namespace

std::unique_ptr<PlayerListSource> PlayerListSource::MakeDefault()
{
    return std::make_unique<MatchPlayerListSource>();
}

BindingInGamePlayerListPanel::BindingInGamePlayerListPanel(BindingHost* host)
    : BindingInGamePlayerListPanel(host, PlayerListSource::MakeDefault())
{
}

// Takes ownership of the source, which every method uses without a null test, so it must not be
// null.
BindingInGamePlayerListPanel::BindingInGamePlayerListPanel(BindingHost* host,
                                                           std::unique_ptr<PlayerListSource> source)
    : Binding(host), m_source(std::move(source))
{
    SetPanelSlot(kPanelSlot);
}

BindingInGamePlayerListPanel::~BindingInGamePlayerListPanel() = default;

bool BindingInGamePlayerListPanel::IsActive(const BindingUpdateContext& context)
{
    // Noted here, since the binding's first pass runs at bind, before any update.
    const ModPlayer* local = context.GetLocalPlayer();
    // Written before either test below, so the id falls back to InvalidID when there is no local
    // player instead of keeping an old one.
    m_localPlayerId = local != nullptr ? local->GetID() : Player::InvalidID;
    if (local == nullptr)
    {
        return false;
    }
    const SFMovie* movie = ResolveMovie();
    return movie != nullptr && movie->IsVisible();
}

// Widgets come first, then the per-row state, then the movie events and the minimised look. The
// forced refresh runs last because it reads all of these.
bool BindingInGamePlayerListPanel::Bind()
{
    const bool freeForAll = (m_source->GetGameType() & kFreeForAllGameTypes) != 0;
    FindWidget(Key(Panel::kListPath), m_list);
    FindWidget(Key(Panel::kAllPlayersPath), m_allPlayers);
    FindButton(Key(Panel::kMinimisePath), m_minimise);
    FindButton(Key(Panel::kMaximisePath), m_maximise);
    FindWidget(Key(Panel::kBackgroundPath), m_background);
    const std::pair<SFButton*, void (BindingInGamePlayerListPanel::*)(SFWidget*, const char*)>
        buttons[] = {{m_minimise, &BindingInGamePlayerListPanel::OnMinimisePressed},
                     {m_maximise, &BindingInGamePlayerListPanel::OnMaximisePressed}};
    for (const auto& [button, handler] : buttons)
    {
        if (button != nullptr)
        {
            button->SetPressDelegate(SFWidget::Press_Release,
                                     SFWidget::PressDelegate(this, handler));
            button->SetHoverDelegate(SFWidget::Hover_RollOver,
                                     SFWidget::HoverDelegate(&PlayRollOverSound));
        }
    }
    SetTooltipText(m_minimise, kMinimiseTooltip);
    SetTooltipText(m_maximise, kMaximiseTooltip);

    for (int32_t i = 0; i < kRows; ++i)
    {
        PlayerListRow& row = m_rows[static_cast<size_t>(i)];
        // Every row starts hidden and unshown, so that its first voice update sends.
        row.voiceState = kNoVoice;
        // UpdateVoice sends nothing when both state and option equal the row's. An unconnected
        // player is sent as kNoVoice with option 0, so starting at option 0 would swallow that
        // first update; 4 differs and lets it through.
        row.voiceOption = 4;
        row.animating = false;
        row.slideY = 0;
        row.slidIn = false;
        FindWidget(RowKey(i, Panel::RowClip), row.clip);
        FindButton(RowKey(i, Panel::RowNameButton), row.nameButton);
        FindText(RowKey(i, Panel::RowLocalName), row.localName);
        FindText(RowKey(i, Panel::RowRemoteName), row.remoteName);
        FindWidget(RowKey(i, Panel::RowPingClip), row.pingClip);
        FindText(RowKey(i, Panel::RowSlowPing), row.slowPing);
        FindText(RowKey(i, Panel::RowMediumPing), row.mediumPing);
        FindText(RowKey(i, Panel::RowFastPing), row.fastPing);
        FindImage(RowKey(i, Panel::RowRaceIcon), row.raceIcon);
        FindButton(RowKey(i, Panel::RowVoiceButton), row.voiceButton);
        FindWidget(RowKey(i, Panel::RowBackground), row.background);
        if (row.nameButton != nullptr)
        {
            row.nameButton->SetPressDelegate(
                SFWidget::Press_Release,
                SFWidget::PressDelegate(this, &BindingInGamePlayerListPanel::OnNamePressed));
        }
        if (row.voiceButton != nullptr)
        {
            row.voiceButton->SetPressDelegate(
                SFWidget::Press_Release,
                SFWidget::PressDelegate(this, &BindingInGamePlayerListPanel::OnVoicePressed));
        }
        SetTooltipText(row.pingClip, kPingTooltip);
        // Without two teams to tell apart, the row backgrounds are left out.
        if (freeForAll)
        {
            Show(row.background, false);
        }
        if (row.clip != nullptr)
        {
            float x = 0.0f;
            // Sliding moves the clip later, so its resting height is read now for
            // OnMaximisePressed to restore. The call also yields x, which is not needed.
            SFCallGetMovieClipPosition(row.clip->GetClipPath(), row.clip, x, row.savedY);
        }
        Show(row.clip, false);
    }
    const PlayerListRow& first = m_rows[0];
    // All rows are taken to be as high as the first one. The fraction is cut off, and without a
    // clip the height counts as 1.
    m_rowHeight =
        first.clip != nullptr
            ? static_cast<int32_t>(SFCallGetMovieClipHeight(first.clip->GetClipPath(), first.clip))
            : 1;
    RegisterMovieEvents(ResolveMovie(), this, kEvents, true, m_eventsAdded);
    SetLabel(m_list, "minimized", false);
    SetLabel(m_allPlayers, "minimized", false);
    m_maximised = false;
    // Forced, so that names, race icons and voice states are written even where nothing has
    // changed since the rows were last filled.
    Refresh(true);
    return true;
}

void BindingInGamePlayerListPanel::Unbind()
{
    // The movie is looked up only if handlers were added to it; otherwise null is passed.
    RegisterMovieEvents(m_eventsAdded ? ResolveMovie() : nullptr, this, kEvents, false,
                        m_eventsAdded);
    for (PlayerListRow& row : m_rows)
    {
        ReleaseWidget(row.clip);
        ReleaseWidget(row.nameButton);
        ReleaseWidget(row.localName);
        ReleaseWidget(row.remoteName);
        ReleaseWidget(row.pingClip);
        ReleaseWidget(row.slowPing);
        ReleaseWidget(row.mediumPing);
        ReleaseWidget(row.fastPing);
        ReleaseWidget(row.raceIcon);
        ReleaseWidget(row.voiceButton);
        ReleaseWidget(row.background);
    }
    ReleaseWidget(m_list);
    ReleaseWidget(m_allPlayers);
    ReleaseWidget(m_minimise);
    ReleaseWidget(m_maximise);
    ReleaseWidget(m_background);
    Binding::Unbind();
}

void BindingInGamePlayerListPanel::Update(const BindingUpdateContext& /*context*/)
{
    Refresh(false);
}

// Team 0, and everyone in a free-for-all, searches from row 0; any other team starts at
// kRowsPerTeam. With no earlier overflow, the third player of team 1 gets row kRowsPerTeam + 2.
// The search runs to the last row, so a full team 0 spills into the second half, while the other
// team never wraps back to the first. Returns -1 when nothing is free from the start row on. The
// claim lasts until Refresh clears m_taken.
int32_t BindingInGamePlayerListPanel::AssignRow(int32_t team)
{
    const bool freeForAll = (m_source->GetGameType() & kFreeForAllGameTypes) != 0;
    const int32_t first = freeForAll || team == 0 ? 0 : kRowsPerTeam;
    for (int32_t row = first; row < kRows; ++row)
    {
        if (!m_taken[static_cast<size_t>(row)])
        {
            m_taken[static_cast<size_t>(row)] = true;
            return row;
        }
    }
    return -1;
}

void BindingInGamePlayerListPanel::Refresh(bool force)
{
    bool slowTick = false;
    const int64_t now = m_source->GetTimeSeconds();
    // Tests for a different second, not a later one, so a clock set back also triggers a tick.
    // Several updates within one second give a single tick.
    if (now != m_lastSlowRefresh)
    {
        m_lastSlowRefresh = now;
        slowTick = true;
    }
    const std::vector<PlayerListPlayer> players = m_source->GetPlayers();
    // The local team needs a pass of its own: players listed before the local one are already
    // compared with it in the loop below.
    for (const PlayerListPlayer& player : players)
    {
        if (player.id == m_localPlayerId)
        {
            m_localTeam = player.team;
        }
    }
    for (const PlayerListPlayer& player : players)
    {
        const int32_t index = AssignRow(player.team);
        if (index < 0)
        {
            TraceWithoutRow(player.id, false);
            continue;
        }
        PlayerListRow& row = m_rows[static_cast<size_t>(index)];
        const bool local = player.id == m_localPlayerId;
        const bool sameTeam = player.team == m_localTeam;
        row.playerId = player.id;
        row.userId = player.userId;
        row.team = player.team;
        // Can become true only on a slow tick. Between ticks row.connected keeps its last value,
        // so a lost connection may show up to a second late.
        bool changed = false;
        if (slowTick)
        {
            const bool connected = player.userId != 0 && m_source->IsMember(player.userId);
            changed = connected != row.connected;
            row.connected = connected;
        }
        // A connection change rewrites the name as well, because SetPlayerName chooses the tooltip
        // by row.connected, which must therefore be set before this call.
        if ((slowTick && changed) || force)
        {
            SetPlayerName(player.name, index, local);
        }
        if (row.connected)
        {
            // The local player's and team mates' races are always shown; only for others does
            // hidesRace count. Set here because SetRaceIcon reads it further down in the same
            // pass.
            row.hideRace = local || sameTeam ? false : player.hidesRace;
            UpdateVoice(index, m_source->GetVoiceState(player.userId),
                        m_source->GetVoiceOption(player.userId), sameTeam, local);
            if (slowTick)
            {
                UpdatePing(index, m_source->GetPingMs(player.userId));
            }
        }
        else if (changed || force)
        {
            // Runs once when a player drops out: on the next tick connected equals row.connected
            // again, so changed is false and the row is left alone.
            UpdateVoice(index, kNoVoice, 0, false, false);
            HidePings(row);
        }
        if (force)
        {
            SetRaceIcon(player, index);
        }
    }
    // Must follow the player loop, since observers may take only rows that no player claimed.
    RefreshObservers(m_source->GetObservers());
    // Cleared only after the observers are placed. Marks left standing would make the next refresh
    // find these rows occupied.
    m_taken.fill(false);
}

void BindingInGamePlayerListPanel::RefreshObservers(const std::vector<HUDMatchObserver>& observers)
{
    // The previous pass's marks are copied before they are reset, so that the last loop can tell
    // which rows have lost their observer.
    const std::array<bool, kRows> before = m_observerRows;
    m_observerRows.fill(false);
    for (const HUDMatchObserver& observer : observers)
    {
        // Observers ignore the team halves and take the first gap. With m_taken starting true,
        // true, false, the index becomes 2.
        const auto free = std::find(m_taken.begin(), m_taken.end(), false);
        if (free == m_taken.end())
        {
            TraceWithoutRow(observer.userId, true);
            continue;
        }
        *free = true;
        const auto index = static_cast<int32_t>(free - m_taken.begin());
        PlayerListRow& row = m_rows[static_cast<size_t>(index)];
        m_observerRows[static_cast<size_t>(index)] = true;
        // InvalidID marks the row as holding no player, whatever player held it before.
        row.playerId = Player::InvalidID;
        row.userId = observer.userId;
        row.connected = true;
        if (row.raceIcon != nullptr)
        {
            row.raceIcon->SetImage(kObserverIcon);
            row.raceIcon->SetVisible(true);
        }
        SetPlayerName(observer.name, index, false);
        UpdatePing(index, observer.pingMs);
    }
    // The row of an observer who left empties, unless a player took it.
    for (int32_t i = 0; i < kRows; ++i)
    {
        PlayerListRow& row = m_rows[static_cast<size_t>(i)];
        if (before[static_cast<size_t>(i)] && !m_taken[static_cast<size_t>(i)])
        {
            row.playerId = Player::InvalidID;
            row.userId = 0;
            row.connected = false;
            Show(row.clip, false);
        }
    }
}

// A row has separate text fields for the local player and for others. One is filled and the other
// hidden, so a row that changes hands never shows two names.
void BindingInGamePlayerListPanel::SetPlayerName(const std::u16string& name, int32_t index,
                                                 bool local)
{
    PlayerListRow& row = m_rows[static_cast<size_t>(index)];
    SFText* shown = local ? row.localName : row.remoteName;
    SFText* hidden = local ? row.remoteName : row.localName;
    if (shown != nullptr)
    {
        shown->SetText(name.c_str());
        shown->SetVisible(true);
    }
    Show(hidden, false);
    SetTooltipText(row.nameButton, row.connected ? kConnectedNameTooltip : kNameTooltip);
}

void BindingInGamePlayerListPanel::HidePings(PlayerListRow& row)
{
    Show(row.slowPing, false);
    Show(row.mediumPing, false);
    Show(row.fastPing, false);
}

// All three texts are hidden first, because a ping that moves to another speed class is written to
// a different widget and the old number would remain beside it.
void BindingInGamePlayerListPanel::UpdatePing(int32_t index, uint32_t ms)
{
    PlayerListRow& row = m_rows[static_cast<size_t>(index)];
    HidePings(row);
    // Zero is what the source returns without a session, so it is treated as no measurement and
    // nothing is shown.
    if (ms == 0)
    {
        return;
    }
    // Both limits are exclusive: a ping of exactly kFastPingBelow is medium, and one of exactly
    // kMediumPingBelow is slow.
    SFText* text = ms < kFastPingBelow     ? row.fastPing
                   : ms < kMediumPingBelow ? row.mediumPing
                                           : row.slowPing;
    if (text == nullptr)
    {
        return;
    }
    // The largest 32-bit value has ten digits, which leaves room for separators and the
    // terminator. The size passed on counts characters, not bytes.
    char16_t number[32] = {};
    Localizer::ConvertNumber2Localized(ms, number, std::size(number));
    text->SetText(number);
    text->SetVisible(true);
}

void BindingInGamePlayerListPanel::SetRaceIcon(const PlayerListPlayer& player, int32_t index)
{
    PlayerListRow& row = m_rows[static_cast<size_t>(index)];
    if (row.raceIcon == nullptr)
    {
        return;
    }
    if (!player.raceIcon.empty())
    {
        std::string path = std::string(kRaceIconFolder) + player.raceIcon;
        // Longer paths lose their end, so the string handed to SetImage never exceeds kMaxIconPath
        // characters.
        if (path.size() > kMaxIconPath)
        {
            path.resize(kMaxIconPath);
        }
        row.raceIcon->SetImage(path.c_str());
    }
    row.raceIcon->GetTooltip().SetText1(player.raceName.c_str());
    // With an empty icon name SetImage was skipped and the widget may still hold an earlier
    // picture, so it has to be hidden.
    row.raceIcon->SetVisible(!row.hideRace && !player.raceIcon.empty());
}

// Works out the state to show, starts a slide if the list is minimised, and tells the movie only
// when state or option changed. The state may be altered on the way, so the comparison with the
// row has to come after those adjustments.
void BindingInGamePlayerListPanel::UpdateVoice(int32_t index, int32_t state, int32_t option,
                                               bool sameTeam, bool local)
{
    PlayerListRow& row = m_rows[static_cast<size_t>(index)];
    // A talking row stays so until the movie's talking animation has run to its loop.
    if (row.voiceState == kTalking && state == kHasVoice)
    {
        return;
    }
    // The setting and the key belong to this machine, so they say something about the local row
    // only.
    const bool pushToTalkRow = local && m_source->IsPushToTalk();
    const bool held = pushToTalkRow && m_source->IsPushToTalkHeld();
    if (!m_maximised)
    {
        // The local push-to-talk row talks only while the key is held.
        if (pushToTalkRow && !held && state == kTalking)
        {
            state = kHasVoice;
        }
        if (state == kTalking && row.voiceState != kTalking)
        {
            SlideIn(index);
        }
    }
    else if (pushToTalkRow)
    {
        // In the maximised list the key alone decides for this row, whatever state was reported.
        state = held ? kTalking : kHasVoice;
    }
    // An option change alone must get through too, since the voice button's tooltip depends on it.
    if (state == row.voiceState && option == row.voiceOption)
    {
        return;
    }
    // A row still sliding in is not reversed halfway; OnFadeInDone checks the voice state and
    // starts the way out then.
    if (!m_maximised && row.slidIn && !row.animating && state != kTalking)
    {
        SetLabel(row.clip, "out", true);
        row.slidIn = false;
        row.animating = true;
    }
    row.voiceState = state;
    row.voiceOption = option;
    if (SFMovie* movie = ResolveMovie())
    {
        // The movie function receives the row counted from 0, unlike the widget paths, which count
        // from 1.
        SFCallInvoke(movie, "Receive_UpdateVoice",
                     {GFxValue::MakeNumber(static_cast<double>(index)),
                      GFxValue::MakeNumber(static_cast<double>(state))});
    }
    SetVoiceButtonTooltip(row.voiceButton, option, sameTeam, local);
}

// Stacks talking rows from the top in the order they begin to talk; slideY 0 means that the row
// has no place yet. If the row height were 20 and the gap 5, the first row would go to 5, the
// second to 5 + 20 + 5 = 30 and the third to 55.
void BindingInGamePlayerListPanel::SlideIn(int32_t index)
{
    PlayerListRow& row = m_rows[static_cast<size_t>(index)];
    if (row.slideY == 0)
    {
        bool othersIn = false;
        int32_t lowest = 0;
        for (int32_t i = 0; i < kRows; ++i)
        {
            const PlayerListRow& other = m_rows[static_cast<size_t>(i)];
            if (i != index)
            {
                othersIn = othersIn || other.slidIn;
                lowest = std::max(lowest, other.slideY);
            }
        }
        row.slideY = othersIn ? lowest + m_rowHeight + kSlideGap : kSlideGap;
        SetRowY(row.clip, static_cast<float>(row.slideY));
    }
    // A player who talks again during the fade-out still has a slideY, so the row keeps its place
    // and just plays "in" once more.
    if (!row.slidIn)
    {
        Show(row.clip, true);
        SetLabel(row.clip, "in", true);
        row.slidIn = true;
        row.animating = true;
    }
}

// Ends the hold that UpdateVoice puts on a talking row. With the state reset to kNoVoice, the next
// kHasVoice report is no longer ignored: it differs from the row's state, is sent to the movie and
// lets the row slide out. If the player is still talking, the next report sets kTalking again.
void BindingInGamePlayerListPanel::OnVoiceAnimLooping(const char* argument)
{
    int32_t index = 0;
    if (ParseMovieIndex(argument, kRows, index))
    {
        m_rows[static_cast<size_t>(index)].voiceState = kNoVoice;
    }
}

void BindingInGamePlayerListPanel::OnFadeInDone(const char* argument)
{
    int32_t index = 0;
    if (!ParseMovieIndex(argument, kRows, index))
    {
        return;
    }
    PlayerListRow& row = m_rows[static_cast<size_t>(index)];
    row.animating = false;
    // A player who stopped talking while the row still slid in would otherwise stay listed.
    if (!m_maximised && row.slidIn && row.voiceState != kTalking)
    {
        SetLabel(row.clip, "out", true);
        row.slidIn = false;
        row.animating = true;
    }
}

// Frees the row's place in the stack and closes the gap. With rows at 5, 30 and 55 and a step of
// 25, the end of the first one moves the others to 5 and 30.
void BindingInGamePlayerListPanel::OnFadeOutDone(const char* argument)
{
    int32_t index = 0;
    if (!ParseMovieIndex(argument, kRows, index))
    {
        return;
    }
    PlayerListRow& row = m_rows[static_cast<size_t>(index)];
    // Rests the hidden clip at "in" without playing it, ready for the next slide.
    SetLabel(row.clip, "in", false);
    Show(row.clip, false);
    row.animating = false;
    for (int32_t i = 0; i < kRows; ++i)
    {
        PlayerListRow& other = m_rows[static_cast<size_t>(i)];
        // Only rows further down move; those above the freed place keep their position.
        if (i != index && other.slideY > row.slideY)
        {
            other.slideY -= m_rowHeight + kSlideGap;
            SetRowY(other.clip, static_cast<float>(other.slideY));
        }
    }
    // Reset after the loop, which still compares against the old value. From here on SlideIn gives
    // the row a new place.
    row.slideY = 0;
}

void BindingInGamePlayerListPanel::OnMinimisePressed(SFWidget* widget, const char* argument)
{
    if (!IsMovieEvent(widget, argument))
    {
        return;
    }
    m_source->PlaySound(HUDSounds::kButtonClick);
    SetLabel(m_list, "minimized", false);
    SetLabel(m_allPlayers, "minimized", false);
    // All places in the stack are given up together, so the next player to talk starts again at
    // the top.
    for (PlayerListRow& row : m_rows)
    {
        Show(row.clip, false);
        row.slideY = 0;
        row.slidIn = false;
    }
    m_maximised = false;
}

void BindingInGamePlayerListPanel::OnMaximisePressed(SFWidget* widget, const char* argument)
{
    if (!IsMovieEvent(widget, argument))
    {
        return;
    }
    m_source->PlaySound(HUDSounds::kButtonClick);
    SetLabel(m_list, "maximized", false);
    SetLabel(m_allPlayers, "maximized", false);
    for (int32_t i = 0; i < kRows; ++i)
    {
        PlayerListRow& row = m_rows[static_cast<size_t>(i)];
        // Rows that hold neither a player nor an observer stay hidden.
        if (!IsPlayerRow(i) && !IsObserverRow(i))
        {
            continue;
        }
        // Undoes the slide: the clip returns to the height read in Bind and stands still at "out",
        // whatever frame its animation had reached.
        SetRowY(row.clip, row.savedY);
        SetLabel(row.clip, "out", false);
        Show(row.clip, true);
    }
    m_maximised = true;
}

void BindingInGamePlayerListPanel::OnNamePressed(SFWidget* widget, const char* argument)
{
    if (!m_maximised || !IsMovieEvent(widget, argument))
    {
        return;
    }
    const int32_t index = FindRowOf(widget, false);
    if (index < 0)
    {
        return;
    }
    const uint64_t userId = m_rows[static_cast<size_t>(index)].userId;
    // Membership is asked again at the press, since row.connected is renewed only on slow ticks
    // and may be out of date.
    if (userId != 0 && m_source->IsMember(userId))
    {
        m_source->OpenProfile(userId);
    }
}

void BindingInGamePlayerListPanel::OnVoicePressed(SFWidget* widget, const char* argument)
{
    if (!m_maximised || !IsMovieEvent(widget, argument))
    {
        return;
    }
    const int32_t index = FindRowOf(widget, true);
    // Voice actions apply to players only, although an observer's row has a user id as well.
    if (index < 0 || IsObserverRow(index) || !IsPlayerRow(index))
    {
        return;
    }
    const PlayerListRow& row = m_rows[static_cast<size_t>(index)];
    // The local player's own voice button does nothing.
    if (row.playerId == m_localPlayerId)
    {
        return;
    }
    m_source->RunVoiceButtonAction(row.userId, row.team == m_localTeam);
}

// One handler serves all rows, so the pressed row is found by comparing widget pointers. The null
// test matters because a row without the button stores null, which a null widget would match.
// Returns -1 when no row owns the widget.
int32_t BindingInGamePlayerListPanel::FindRowOf(const SFWidget* widget, bool voiceButton) const
{
    for (int32_t i = 0; i < kRows; ++i)
    {
        const PlayerListRow& row = m_rows[static_cast<size_t>(i)];
        const SFWidget* button = voiceButton ? row.voiceButton : row.nameButton;
        if (widget != nullptr && button == widget)
        {
            return i;
        }
    }
    return -1;
}

bool BindingInGamePlayerListPanel::IsPlayerRow(int32_t row) const
{
    return !IsObserverRow(row) && m_rows[static_cast<size_t>(row)].playerId != Player::InvalidID;
}

// Refresh comes here again in every pass while the rows are full, so each player or observer is
// logged once and remembered. Bit 63 keeps the two kinds of id apart: player 5 is stored as
// 0x8000000000000005, observer 5 as 5.
void BindingInGamePlayerListPanel::TraceWithoutRow(uint64_t who, bool observer)
{
    const uint64_t key = observer ? who : (uint64_t{1} << 63) | who;
    if (std::find(m_tracedWithoutRow.begin(), m_tracedWithoutRow.end(), key) !=
        m_tracedWithoutRow.end())
    {
        return;
    }
    m_tracedWithoutRow.push_back(key);
    if (observer)
    {
        dbTracef("UI -- player list: no free row for an observer");
    }
    else
    {
        dbTracef("UI -- player list: no free row for player %u", static_cast<unsigned>(who));
    }
}
