/*
 * Runs the end-of-match debriefing: when the match is decided, it fills a page of squad summaries,
 * optionally a level-up page, then leaves the match. IsActive reads the result that Bind later
 * relies on; Bind finds the widgets, fills them, reports the stats and starts a countdown. From
 * there the continue button, the movie's events and Update move m_phase from summary through
 * level-up to closing, and both the end of the closing animation and the countdown end in Leave.
 * Everything outside the widgets is reached through a BastionDebriefWorld, whose implementation
 * for the running match is defined here.
 */
#include "game/gamemodui/bindings/bindingbastiondebrief.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <utility>

#include "engine/corvane/playermanager.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/corvane/world.h"
#include "engine/debug/content.h"
#include "engine/localizer/localizer.h"
#include "engine/murmel/murmel.h"
#include "engine/murmel/pooledcontainer.h"
#include "engine/platform/time.h"
#include "engine/util/dictionary.h"
#include "game/gamemod/contentmanagement/bastionherorecord.h"
#include "game/gamemod/contentmanagement/bastionmanager.h"
#include "game/gamemod/contentmanagement/bastionstate.h"
#include "game/gamemod/contentmanagement/playerstatsentry.h"
#include "game/gamemod/contentmanagement/statlogging.h"
#include "game/gamemod/mod/modplayer.h"
#include "game/gamemod/mod/modsetup.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/propertybags/bastiondata.h"
#include "game/gamemod/simulation/propertybags/racebag.h"
#include "game/gamemod/simulation/propertybags/squaduiextinfo.h"
#include "game/gamemod/simulation/propertybags/wargear.h"
#include "game/gamemodui/bindings/bindingabilitybuttonmanager.h"
#include "game/gamemodui/bindings/movieevents.h"
#include "game/gamemodui/bindingupdatecontext.h"
#include "game/gamemodui/hudqueries.h"
#include "game/gamemodui/modui.h"
#include "game/gamemodui/panels/timelinepanel.h"
#include "game/gamemodui/panels/tooltippanel.h"
#include "game/gamemodui/uicreationcontext.h"
#include "game/gamemodui/uiinterface.h"
#include "game/scaleform/sfbutton.h"
#include "game/scaleform/sfcalls.h"
#include "game/scaleform/sfimage.h"
#include "game/scaleform/sfmovie.h"
#include "game/scaleform/sftext.h"
#include "game/scaleform/sfwidget.h"
#include "kits/steam/steamfriends.h"
#include "shared/network/internal/interfaces/accountinterface.h"
#include "shared/network/internal/interfaces/matchinfo.h"
#include "shared/network/internal/interfaces/matchinterface.h"
#include "shared/network/internal/interfaces/networkmanager.h"

namespace
{
// Joined directly with the badge and gem names in ShowLevelUp, so the trailing slash is needed.
constexpr const char* kRankImagePrefix = "DATA:UI/textures/";
constexpr int32_t kTooltipKindWargear = 3;
// PortraitOf allows twice this many characters, so a portrait path is cut at 510.
constexpr size_t kMaxPathStep = 255;

Dictionary::Key Key(const char* path)
{
    return Dictionary::Instance().GetKey(path);
}

// Builds the path of a widget inside one summary; the index is padded to two digits, so index 1
// with "/portrait" gives "/debriefing/body/squad_summary/squad_01/portrait". An empty rest names
// the summary clip itself. A path beyond 159 characters would be cut by snprintf and name a
// different widget.
Dictionary::Key SummaryKey(int32_t index, const char* rest)
{
    char path[160];
    std::snprintf(path, sizeof(path), "/debriefing/body/squad_summary/squad_%02d%s", index, rest);
    return Key(path);
}

// Moves a clip to a named frame, with play passed on to the movie call. Like Show and SetText it
// ignores a null widget, so the pages can be filled even if the movie lacks some of the clips.
void SendLabel(SFWidget* clip, const char* label, bool play)
{
    if (clip != nullptr)
    {
        SFCallSetFrameLabel(clip->GetClipPath(), clip, label, play);
    }
}

void Show(SFWidget* widget, bool visible)
{
    if (widget != nullptr)
    {
        widget->SetVisible(visible);
    }
}

void SetText(SFText* text, const LocString& value)
{
    if (text != nullptr)
    {
        text->SetText(value.c_str());
    }
}

// The buffer starts zeroed and the string is read up to its first zero, so it must hold the
// localized number including any separators the localizer adds.
LocString Number(int64_t value)
{
    char16_t digits[33] = {};
    Localizer::ConvertNumber2Localized(value, digits, std::size(digits));
    return LocString(std::u16string_view(digits));
}

LocString Formatted(uint32_t format, int64_t value)
{
    LocString out;
    Localizer::FormatText(out, format, Number(value));
    return out;
}

// Drops the fraction towards zero: 12.9 gives 12 and -3.7 gives -3. NaN and infinities give 0, and
// the clamp to two billion either way keeps the cast inside the int32_t range, since casting a
// float outside that range is undefined.
int32_t Truncated(float value)
{
    if (!std::isfinite(value))
    {
        return 0;
    }
    return static_cast<int32_t>(std::clamp(std::trunc(value), -2.0e9f, 2.0e9f));
}

// A whole-number argument of a movie event; false for anything else.
bool ParseInteger(const char* text, int32_t& out)
{
    if (text == nullptr || *text == '\0')
    {
        return false;
    }
    // from_chars takes no leading spaces and no plus sign, and needs the end of the text passed to
    // it.
    const char* end = text + std::strlen(text);
    const std::from_chars_result parsed = std::from_chars(text, end, out);
    // The whole text must be consumed: "12" is accepted, "12a" is not. In the second case out
    // already holds 12, so callers must not use it after a false return.
    return parsed.ec == std::errc() && parsed.ptr == end;
}

// The path is asked for with an empty name, and a hero without the UI bag gives an empty path. The
// length is capped after the copy, so the bag's own data is not touched.
std::string PortraitOf(const PropertyBagGroup* hero)
{
    const SquadUIExtInfo* ui = QueryOfGroupType<SquadUIExtInfo>(hero);
    if (ui == nullptr)
    {
        return {};
    }
    std::string path = ui->GetPortraitPath(u"");
    path.resize(std::min(path.size(), kMaxPathStep * 2));
    return path;
}

// ---- The running match ---------------------------------------------------------------------

class MatchBastionDebriefWorld final : public BastionDebriefWorld
{
public:
    MatchBastionDebriefWorld() = default;
    ~MatchBastionDebriefWorld() override
    {
        // The handle is given back only while the sound system still runs, as this object may be
        // destroyed after it has shut down.
        if (m_barSound && murmel::initialized())
        {
            murmel::free(m_barSound, 1);
        }
    }
    // Copying is ruled out because the destructor frees m_barSound; two copies would free the same
    // sound.
    MatchBastionDebriefWorld(const MatchBastionDebriefWorld&) = delete;
    MatchBastionDebriefWorld& operator=(const MatchBastionDebriefWorld&) = delete;

    BastionDebriefResult ReadResult(const BindingUpdateContext& context) override
    {
        // The world is stored even if there is no local player yet; in that case the result stays
        // unknown and IsActive reports false.
        m_world = context.GetWorld();
        BastionDebriefResult result;
        const ModPlayer* player = context.GetLocalPlayer();
        if (player == nullptr)
        {
            return result;
        }
        m_localPlayer = player;
        result.known = true;
        result.playerId = player->GetID();
        result.won = player->HasPlayerWon();
        // A win takes precedence: a player who has won and is also killed counts as a winner, so
        // won and lost are never both set.
        result.lost = !result.won && player->IsKilled();
        return result;
    }
    bool IsSurvivalActive() override
    {
        const BastionManager* manager = BastionManager::Instance();
        return manager != nullptr && manager->IsActive();
    }
    BastionState* GetState() override
    {
        BastionManager* manager = BastionManager::Instance();
        return manager != nullptr ? manager->GetState() : nullptr;
    }
    // Lists the user ids in slot order, so FillSummaries can index them by slot. On false the
    // caller's list is left as it was.
    bool GetMatchUsers(std::vector<uint64_t>& users) override
    {
        Net::NetworkManager* network = Net::NetworkManager::Get();
        const Net::MatchInterface* match =
            network != nullptr ? network->GetMatchInterface() : nullptr;
        Net::MatchInfo info;
        if (match == nullptr || !match->GetMatchInfo(info))
        {
            return false;
        }
        users.clear();
        for (const Net::MatchSlotInfo& slot : info.slots)
        {
            users.push_back(slot.userID);
        }
        return true;
    }
    int32_t GetLocalMatchSlot() override { return HUDQueries::GetLocalMatchSlotIndex(); }
    uint32_t GetSlotPlayerId(int32_t slot) override
    {
        // The slot is tested before the cast, as -1 would otherwise become 4294967295. Player id 0
        // stands for no player.
        const ModSetup* setup = ModSetup::Instance();
        return setup != nullptr && slot >= 0 ? setup->GetPlayerIDAt(static_cast<uint32_t>(slot))
                                             : 0;
    }
    LocString GetPlayerName(uint32_t playerId) override
    {
        const Player* player = m_world != nullptr ? m_world->GetPlayerFromID(playerId) : nullptr;
        return player != nullptr ? player->GetName() : LocString();
    }
    bool GetPlayerStats(uint32_t playerId, BastionDebriefPlayerStats& out) override
    {
        // On a missing entry the output is untouched, so the caller keeps the values its struct
        // started with.
        const PlayerStatsEntry* entry = StatLogging::Instance().FindPlayerEntry(playerId);
        if (entry == nullptr)
        {
            return false;
        }
        out.kills = entry->kills;
        out.deaths = entry->heroesLost;
        out.waveReached = entry->bastionWave;
        // Guards against dividing by zero; with no heroes lost the ratio is 0, and FillSummary
        // shows a text in its place.
        out.killsPerDeath = entry->heroesLost > 0 ? entry->kills / entry->heroesLost : 0;
        return true;
    }
    bool GetLifetimeStats(int32_t heroIndex, BastionStatsRecord& out) override
    {
        // The lifetime record is looked up by the online id of the signed-in user, not by the
        // match's player id, so it fails when no local user is available.
        Net::ProfileInfo profile;
        if (!Net::GetAccountInterface().GetLocalUser(0, profile))
        {
            return false;
        }
        return StatLogging::Instance().GetBastionHeroStats(profile.userID, heroIndex, out);
    }
    void PlayResultMusic(bool won) override
    {
        const PropertyBagGroup* race =
            m_localPlayer != nullptr ? m_localPlayer->GetRaceGroup() : nullptr;
        const RaceBag* bag = race != nullptr ? Query<RaceBag>(*race) : nullptr;
        // A missing player, race or race bag all lead to an empty name and so to the same logged
        // error. The log call must therefore cope with a null race, for which it passes a null
        // file name.
        const std::string name =
            bag != nullptr ? (won ? bag->victoryMusic : bag->defeatMusic) : std::string();
        if (name.empty())
        {
            dbContent::LogMessage(dbContent::MT_Error, dbContent::CT_Blueprint,
                                  race != nullptr ? race->GetFilename().c_str() : nullptr,
                                  "The victory/defeat music for this race is undefined!");
            return;
        }
        murmel::playMusic(name.c_str(), 0.0f, 0.0f);
    }
    void PlaySound(const char* name) override
    {
        if (murmel::initialized())
        {
            murmel::PooledHandle handle;
            murmel::play(name, handle, -1);
        }
    }
    // Keeps one bar sound at a time: the handle of the previous one is freed before the new sound
    // is played into it. Starting a sound without the free would lose the only handle to the old
    // one.
    void PlayBarSound(const char* name) override
    {
        if (!murmel::initialized())
        {
            return;
        }
        if (m_barSound)
        {
            murmel::free(m_barSound, 1);
        }
        murmel::play(name, m_barSound, -1);
    }
    void ReportAndLeaveSession() override
    {
        if (UIInterface* game = GameUI())
        {
            game->ReportStats();
        }
        // The session's own leave (QuitToMenu) takes the machine out of the online match, and
        // the session pumps the network every frame.
    }
    void QuitToMenu() override
    {
        if (UIInterface* game = GameUI())
        {
            game->LeaveMatch(false);
        }
    }
    void OpenProfile(uint32_t playerId) override
    {
        const ModSetup* setup = ModSetup::Instance();
        // An id of 0 means the player has no online account here, and SteamFriends gives null when
        // Steam is not running; either way nothing opens.
        const uint64_t steamId = setup != nullptr ? setup->GetPlayerOnlineId(playerId) : 0;
        ISteamFriends* friends = SteamFriends();
        if (steamId != 0 && friends != nullptr)
        {
            friends->ActivateGameOverlayToUser("steamid", steamId);
        }
    }
    void ShowWargearTooltip(SFWidget* anchor, const PropertyBagGroup* wargear) override
    {
        if (TooltipPanel* tooltips = TooltipPanel::Instance())
        {
            tooltips->ShowWargearTooltip(anchor, wargear, false, LocString(), 0);
        }
    }
    void HideTooltip() override
    {
        if (TooltipPanel* tooltips = TooltipPanel::Instance())
        {
            tooltips->Hide(kTooltipKindWargear);
        }
    }
    double GetSeconds() override
    {
        // The division is done in double, so the fractions of a second that Update compares are
        // kept.
        return static_cast<double>(Plat::Time::GetTimeMilliseconds64()) / 1000.0;
    }

private:
    // Looked up on each call instead of being stored, so a ModUI that is gone gives null and the
    // callers skip their work.
    static UIInterface* GameUI()
    {
        ModUI* ui = ModUI::Instance();
        return ui != nullptr ? ui->GetCreationContext().gameUI : nullptr;
    }

    // Both pointers are borrowed from the update context and refreshed by ReadResult; nothing here
    // deletes them.
    const World* m_world = nullptr;
    const ModPlayer* m_localPlayer = nullptr;
    murmel::PooledHandle m_barSound;
};

// Ties the event names sent by the movie to their handlers. RegisterEvents uses the same table for
// adding and removing, so an entry added here is also taken off again.
constexpr MovieEvent<BindingBastionDebrief> kEvents[] = {
    {"OnSquadSummaryFadeIn", &BindingBastionDebrief::OnSquadSummaryFadeIn},
    {"OnDebriefingCloseAnimEnd", &BindingBastionDebrief::OnDebriefingCloseAnimEnd},
    {"OnBadgePanelShown", &BindingBastionDebrief::OnBadgePanelShown},
    {"OnRewardPanelSwap", &BindingBastionDebrief::OnRewardPanelSwap},
    {"OnRewardPanelAnimEnded", &BindingBastionDebrief::OnRewardPanelAnimEnded},
    {"OnStartXPAnimSound", &BindingBastionDebrief::OnStartXPAnimSound},
    {"OnXPBarFlip", &BindingBastionDebrief::OnXPBarFlip},
};
}  // namespace

BindingBastionDebrief::BindingBastionDebrief(BindingHost* host)
    : BindingBastionDebrief(host, std::make_unique<MatchBastionDebriefWorld>())
{
}

// Publishes this object as the open debriefing, so it can be reached through BastionHudDebrief.
// The other constructor comes through here too, with the world of the running match; a caller may
// supply its own.
BindingBastionDebrief::BindingBastionDebrief(BindingHost* host,
                                             std::unique_ptr<BastionDebriefWorld> world)
    : Binding(host), m_world(std::move(world))
{
    BastionHudDebrief::SetOpen(this);
}

BindingBastionDebrief::~BindingBastionDebrief()
{
    // Clears the shared pointer only if it still names this object; a debriefing created later may
    // have replaced it and must stay reachable.
    if (BastionHudDebrief::GetOpen() == this)
    {
        BastionHudDebrief::SetOpen(nullptr);
    }
    RegisterEvents(false);
}

// ---- The scripts' calls --------------------------------------------------------------------

void BindingBastionDebrief::AddTotalExperience(int32_t amount)
{
    // The sum is made in 64 bits and then held at the int32_t limits, so it cannot wrap:
    // 2147483600 plus 100 gives 2147483647. Bind reads the total, so amounts added after it do not
    // change the texts already shown.
    const int64_t sum = static_cast<int64_t>(m_experienceEarned) + amount;
    m_experienceEarned = static_cast<int32_t>(std::clamp<int64_t>(sum, INT32_MIN, INT32_MAX));
}

void BindingBastionDebrief::SetScore(int64_t score)
{
    m_score = score;
}

// ---- Activity ------------------------------------------------------------------------------

bool BindingBastionDebrief::IsActive(const BindingUpdateContext& context)
{
    // Cheap tests come first; outside an active survival match the result is not read at all.
    if (!IsBastionGameType() || !m_world->IsSurvivalActive())
    {
        return false;
    }
    const BastionDebriefResult result = m_world->ReadResult(context);
    if (!result.known)
    {
        return false;
    }
    // Kept for Bind, which picks the music and the header clips by m_won. Both fields keep their
    // old values while the result is unknown.
    m_won = result.won;
    m_localPlayerId = result.playerId;
    // A defeat opens the debriefing at once, while a victory waits until its timeline has ended.
    return result.lost || (result.won && m_victoryTimelineEnded);
}

// Null without a bastion state or a selected hero, so each caller tests it. It is looked up afresh
// on every use and not kept in a field.
const BastionHeroRecord* BindingBastionDebrief::LocalHero() const
{
    const BastionState* state = m_world->GetState();
    return state != nullptr ? state->GetSelectedHero() : nullptr;
}

// Levels count from 0, so a table of 20 levels gives 19; without a state the result is 0.
int32_t BindingBastionDebrief::LastLevelIndex() const
{
    const BastionState* state = m_world->GetState();
    return state != nullptr ? state->GetTuning().GetLevelCount() - 1 : 0;
}

// Counts how many level thresholds lie between the experience without amount and the record's
// present level. With thresholds 0, 100, 250 and 450, a record at level 3 with 500 experience and
// an amount of 300 had 200 before: 450 and 250 lie above that, 100 does not, so the count is 2.
// The walk goes down and stops at the first threshold already met, which relies on thresholds
// rising with the level. Level 0 is never counted.
int32_t BindingBastionDebrief::CountLevelsGained(const BastionHeroRecord& record, float amount,
                                                 const BastionState& state)
{
    int32_t count = 0;
    const float before = record.GetExperience() - amount;
    for (int32_t level = record.GetLevel(); level >= 1; --level)
    {
        if (!(before < state.GetTuning().GetLevelThreshold(level)))
        {
            break;
        }
        ++count;
    }
    return count;
}

// ---- Widgets -------------------------------------------------------------------------------

void BindingBastionDebrief::FindWidgets()
{
    // Looks up each widget by its path in the movie and sets the press and hover delegates. Bind
    // calls it before writing texts, since the fill methods only reach widgets stored here. A
    // widget added here also needs its release in ReleaseWidgets.
    FindWidget(Key("/debriefing"), m_root);
    FindWidget(Key("/debriefing/body/squad_summary"), m_squadSummary);
    FindWidget(Key("/fade_to_black"), m_fade);
    // The two lists run in parallel: standard, light, header. ShowResults picks clips by these
    // positions, so the order matters.
    const char* victory[] = {"/debriefing/standard_victory", "/debriefing/light_victory",
                             "/debriefing/header_victory"};
    const char* defeat[] = {"/debriefing/standard_defeat", "/debriefing/light_defeat",
                            "/debriefing/header_defeat"};
    for (size_t i = 0; i < m_victoryClips.size(); ++i)
    {
        FindImage(Key(victory[i]), m_victoryClips[i]);
        FindImage(Key(defeat[i]), m_defeatClips[i]);
    }
    FindWidget(Key("/debriefing/body"), m_body);
    FindWidget(Key("/debriefing/body_level_up"), m_levelUpPage);
    FindButton(Key("/debriefing/body/continue_btn"), m_continue);
    FindWidget(Key("/debriefing/header_squad_summary"), m_header);
    FindText(Key("/debriefing/body/squad_summary/score_mc/score_container/score_txt"), m_scoreText);
    FindText(Key("/debriefing/body/squad_summary/xp_mc/xp_container/xp_earned_txt"),
             m_experienceText);
    FindText(Key("/debriefing/header_squad_summary/wave_txt/txt"), m_headerWaveText);
    FindText(Key("/debriefing/header_defeat/wave_txt/txt"), m_defeatWaveText);
    for (int32_t i = 0; i < kSummaries; ++i)
    {
        Summary& summary = m_summaries[static_cast<size_t>(i)];
        FindWidget(SummaryKey(i, ""), summary.clip);
        FindButton(SummaryKey(i, "/gamertag_mc"), summary.gamertag);
        FindText(SummaryKey(i, "/gamertag_mc/gamertag_txt"), summary.gamertagText);
        FindImage(SummaryKey(i, "/portrait"), summary.portrait);
        FindWidget(SummaryKey(i, "/xp"), summary.xp);
        FindText(SummaryKey(i, "/xp/xp_text"), summary.xpText);
        FindText(SummaryKey(i, "/xp/level_text"), summary.levelText);
        FindWidget(SummaryKey(i, "/lvl_up_back"), summary.levelUpBack);
        FindWidget(SummaryKey(i, "/lvl_up_arrows"), summary.levelUpArrows);
        FindText(SummaryKey(i, "/attr_0"), summary.attributes[0]);
        FindText(SummaryKey(i, "/attr_1"), summary.attributes[1]);
        FindText(SummaryKey(i, "/attr_2"), summary.attributes[2]);
        // The summaries share one handler; OnGamertag finds out which was pressed by comparing the
        // widget pointers.
        if (summary.gamertag != nullptr)
        {
            summary.gamertag->SetPressDelegate(
                SFWidget::Press_Release,
                SFWidget::PressDelegate(this, &BindingBastionDebrief::OnGamertag));
        }
    }
    FindImage(Key("/debriefing/body_level_up/squad/portrait"), m_levelUpPortrait);
    FindText(Key("/debriefing/body_level_up/rank_txt"), m_rankText);
    // The order must match the values array in ShowLevelUp, which fills these texts by index.
    const char* lifetime[] = {
        "/debriefing/body_level_up/squad/lifetime_kills_txt",
        "/debriefing/body_level_up/squad/lifetime_deaths_txt",
        "/debriefing/body_level_up/squad/lifetime_revivals_txt",
        "/debriefing/body_level_up/squad/highest_wave_txt",
        "/debriefing/body_level_up/squad/highest_score_txt",
    };
    for (size_t i = 0; i < m_lifetimeTexts.size(); ++i)
    {
        FindText(Key(lifetime[i]), m_lifetimeTexts[i]);
    }
    // Nothing of the debriefing has a leaderboard failure to tell: the text stays hidden.
    FindText(Key("/debriefing/body_level_up/squad/leaderboard_fail_txt"), m_leaderboardFailText);
    Show(m_leaderboardFailText, false);
    FindWidget(Key("/debriefing/body_level_up/current_rank_img_mc"), m_rankClip);
    FindImage(Key("/debriefing/body_level_up/current_rank_img_mc/badge_mc"), m_badge);
    FindImage(Key("/debriefing/body_level_up/current_rank_img_mc/gem_mc"), m_gem);
    FindWidget(Key("/debriefing/body_level_up/reward_panel_mc"), m_rewardClip);
    FindWidget(Key("/debriefing/body_level_up/reward_panel_mc/reward_hit_area"), m_rewardHitArea);
    FindImage(Key("/debriefing/body_level_up/reward_panel_mc/reward_panel/item_icon"),
              m_rewardIcon);
    FindText(Key("/debriefing/body_level_up/reward_panel_mc/reward_panel/item_name_txt"),
             m_rewardName);
    FindText(Key("/debriefing/return_txt"), m_returnText);

    if (m_continue != nullptr)
    {
        m_continue->SetPressDelegate(
            SFWidget::Press_Release,
            SFWidget::PressDelegate(this, &BindingBastionDebrief::OnContinue));
        m_continue->SetHoverDelegate(
            SFWidget::Hover_RollOver,
            SFWidget::HoverDelegate(this, &BindingBastionDebrief::OnContinueRollOver));
    }
    if (m_rewardHitArea != nullptr)
    {
        m_rewardHitArea->SetHoverDelegate(
            SFWidget::Hover_RollOver,
            SFWidget::HoverDelegate(this, &BindingBastionDebrief::OnRewardRollOver));
        m_rewardHitArea->SetHoverDelegate(
            SFWidget::Hover_RollOut,
            SFWidget::HoverDelegate(this, &BindingBastionDebrief::OnRewardRollOut));
    }
    // Both start hidden: SetReturnCountdown shows the text on the first update, and ShowLevelUp
    // shows its page when it is reached.
    Show(m_returnText, false);
    Show(m_levelUpPage, false);
}

// Counterpart of FindWidgets. The loops take references so that ReleaseWidget works on the stored
// pointers and not on copies of them.
void BindingBastionDebrief::ReleaseWidgets()
{
    ReleaseWidget(m_root);
    ReleaseWidget(m_squadSummary);
    ReleaseWidget(m_fade);
    for (size_t i = 0; i < m_victoryClips.size(); ++i)
    {
        ReleaseWidget(m_victoryClips[i]);
        ReleaseWidget(m_defeatClips[i]);
    }
    ReleaseWidget(m_body);
    ReleaseWidget(m_levelUpPage);
    ReleaseWidget(m_continue);
    ReleaseWidget(m_header);
    ReleaseWidget(m_scoreText);
    ReleaseWidget(m_experienceText);
    ReleaseWidget(m_headerWaveText);
    ReleaseWidget(m_defeatWaveText);
    for (Summary& summary : m_summaries)
    {
        ReleaseWidget(summary.clip);
        ReleaseWidget(summary.gamertag);
        ReleaseWidget(summary.gamertagText);
        ReleaseWidget(summary.portrait);
        ReleaseWidget(summary.xp);
        ReleaseWidget(summary.xpText);
        ReleaseWidget(summary.levelText);
        ReleaseWidget(summary.levelUpBack);
        ReleaseWidget(summary.levelUpArrows);
        for (SFText*& attribute : summary.attributes)
        {
            ReleaseWidget(attribute);
        }
    }
    ReleaseWidget(m_levelUpPortrait);
    ReleaseWidget(m_rankText);
    for (SFText*& text : m_lifetimeTexts)
    {
        ReleaseWidget(text);
    }
    ReleaseWidget(m_leaderboardFailText);
    ReleaseWidget(m_rankClip);
    ReleaseWidget(m_badge);
    ReleaseWidget(m_gem);
    ReleaseWidget(m_rewardClip);
    ReleaseWidget(m_rewardHitArea);
    ReleaseWidget(m_rewardIcon);
    ReleaseWidget(m_rewardName);
    ReleaseWidget(m_returnText);
}

void BindingBastionDebrief::RegisterEvents(bool add)
{
    // The movie is resolved only if events are to be added or m_eventsAdded says some are in
    // place. This lets the destructor call it again after Unbind.
    RegisterMovieEvents(add || m_eventsAdded ? ResolveMovie() : nullptr, this, kEvents, add,
                        m_eventsAdded);
}

// ---- Bind ----------------------------------------------------------------------------------

bool BindingBastionDebrief::Bind()
{
    // The movie is shown before its widgets are used; OnDebriefingCloseAnimEnd hides it again.
    if (SFMovie* movie = ResolveMovie())
    {
        movie->SetVisible(true);
    }
    SetTimelinesPlaying(true);
    FindWidgets();
    RegisterEvents(true);
    m_world->PlayResultMusic(m_won);
    ShowHeaderClips();

    SetText(m_scoreText, Number(m_score));
    LocString experience;
    Localizer::FormatText(experience, kExperienceText, Number(m_experienceEarned));
    SetText(m_experienceText, experience);

    const BastionState* state = m_world->GetState();
    const BastionHeroRecord* local = LocalHero();
    // Must be settled before FillSummaries: FillSummary subtracts the count from the level text
    // and may clear the flag, which in turn decides whether the continue button leads to the
    // level-up page.
    m_localLevelsGained =
        state != nullptr && local != nullptr
            ? CountLevelsGained(*local, static_cast<float>(m_experienceEarned), *state)
            : 0;
    m_localLevelledUp = m_localLevelsGained > 0;
    FillSummaries();
    // Comes after FillSummaries, so the hero records already hold the experience of this match
    // when the stats are reported.
    m_world->ReportAndLeaveSession();

    // Starts the countdown from zero for this showing. Update measures against this time, so it
    // must be set before the first update.
    m_countdownStart = m_world->GetSeconds();
    m_lastTick = 0.0;
    m_phase = kPhaseSummary;
    ShowResults();
    return true;
}

void BindingBastionDebrief::ShowHeaderClips()
{
    for (size_t i = 0; i < m_victoryClips.size(); ++i)
    {
        Show(m_victoryClips[i], m_won);
        Show(m_defeatClips[i], !m_won);
    }
    // The fade clip stays hidden until OnContinue shows it and plays its closing animation.
    Show(m_header, false);
    Show(m_fade, false);
}

// Assigns match slots to summaries with the local player first. If the local player is in slot 1,
// slot 0 goes to summary 1, slot 1 to summary 0 and slot 2 to summary 2.
void BindingBastionDebrief::FillSummaries()
{
    m_summariesShown = 0;
    BastionState* state = m_world->GetState();
    std::vector<uint64_t> users;
    const bool hasMatch = m_world->GetMatchUsers(users);
    const int32_t localSlot = m_world->GetLocalMatchSlot();
    // A summary shows only once a slot fills it: none is left over from an earlier match or
    // stands empty when the local player holds none of the three slots.
    for (Summary& summary : m_summaries)
    {
        Show(summary.clip, false);
    }
    int32_t nextIndex = 1;
    for (int32_t slot = 0; slot < kSummaries; ++slot)
    {
        const int32_t index = slot == localSlot ? 0 : nextIndex++;
        BastionHeroRecord* hero = state != nullptr ? state->GetPlayerHeroRecord(slot) : nullptr;
        if (hero == nullptr || hero->GetBlueprint() == nullptr)
        {
            Show(m_summaries[static_cast<size_t>(slot)].clip, false);
            continue;
        }
        if (index >= kSummaries)
        {
            // The local player sits beyond the three summaries: this slot has no summary left.
            continue;
        }
        Summary& summary = m_summaries[static_cast<size_t>(index)];
        const uint64_t user =
            static_cast<size_t>(slot) < users.size() ? users[static_cast<size_t>(slot)] : 0;
        // A user id of 0 marks an empty slot, but only when the match could be read; without match
        // information the hero record alone decides.
        if (hasMatch && user == 0)
        {
            Show(summary.clip, false);
            continue;
        }
        FillSummary(summary, slot, *hero, *state);
    }
}

// Fills one summary from the state after the match, then adds the earned experience to the real
// record. Each call adds it once more, so a slot should be filled once per match.
void BindingBastionDebrief::FillSummary(Summary& summary, int32_t slot, BastionHeroRecord& hero,
                                        BastionState& state)
{
    ++m_summariesShown;
    Show(summary.clip, true);
    // The figures shown are worked out on a copy, which leaves the record at its earlier level and
    // experience until the end of this method.
    BastionHeroRecord copy = hero;
    if (m_localLevelledUp && !(copy.GetLevel() < LastLevelIndex()))
    {
        m_localLevelledUp = false;
    }
    const float earned = static_cast<float>(m_experienceEarned);
    copy.AddExperience(earned);

    summary.playerId = m_world->GetSlotPlayerId(slot);
    SetText(summary.gamertagText, m_world->GetPlayerName(summary.playerId));
    if (summary.portrait != nullptr)
    {
        summary.portrait->SetImage(PortraitOf(copy.GetBlueprint()).c_str());
    }

    const int32_t level = copy.GetLevel();
    const BastionTuning& tuning = state.GetTuning();
    // The bar text compares the experience with the threshold of the next level; at the highest
    // level it uses that level's own threshold, as there is none above.
    const int32_t nextLevel = std::min(copy.GetMaxLevel(), level + 1);
    LocString experience;
    Localizer::FormatText(experience, kExperienceBarText, Number(Truncated(copy.GetExperience())),
                          Number(Truncated(tuning.GetLevelThreshold(nextLevel))));
    SetText(summary.xpText, experience);
    // With a level-up the text starts below the new level: level 7 with 2 levels gained starts at
    // 5. OnXPBarFlip then counts up the first summary.
    SetText(summary.levelText, Number(m_localLevelledUp ? level - m_localLevelsGained : level));

    BastionDebriefPlayerStats stats;
    // The return value is not needed: without an entry the numbers shown are those the struct
    // starts with.
    m_world->GetPlayerStats(summary.playerId, stats);
    SetText(summary.attributes[0], Number(stats.kills));
    SetText(summary.attributes[1], Number(stats.deaths));
    SetText(summary.attributes[2],
            stats.deaths > 0 ? Number(stats.killsPerDeath) : Localizer::GetString(kNoDeathsText));
    Show(summary.levelUpArrows, false);
    Show(summary.levelUpBack, false);

    // Progress and levels gained are stored rather than sent, because the movie asks for them
    // later through OnSquadSummaryFadeIn.
    summary.levelProgress = copy.GetLevelProgress();
    summary.levelsGained = CountLevelsGained(copy, earned, state);
    summary.levelledUp = summary.levelsGained > 0;
    if (!m_localLevelledUp)
    {
        summary.levelsGained = 0;
        summary.levelledUp = false;
    }
    const LocString wave = Formatted(kWaveText, stats.waveReached);
    SetText(m_headerWaveText, wave);
    SetText(m_defeatWaveText, wave);
    hero.AddExperience(earned);
}

void BindingBastionDebrief::ShowResults()
{
    // Plays the standard and the header clip of the winning or losing set; position 1, the light
    // clip, gets no label.
    const std::array<SFImage*, 3>& trio = m_won ? m_victoryClips : m_defeatClips;
    SendLabel(trio[0], "opening", true);
    SendLabel(trio[2], "opening", true);
    SendLabel(m_fade, "opened", false);
    SendLabel(m_root, "opening", true);
    SendLabel(m_body, "summary_fade_in", true);
}

void BindingBastionDebrief::SetTimelinesPlaying(bool playing)
{
    // The cast gives null both for a missing movie and for one that is not a TimelinePanel, and
    // then nothing happens.
    if (auto* panel = dynamic_cast<TimelinePanel*>(ResolveMovie()))
    {
        panel->SetPlaying(playing);
    }
}

void BindingBastionDebrief::Unbind()
{
    // The events are taken off before the widgets are released, because their handlers use those
    // widgets. The base class comes last.
    SetTimelinesPlaying(false);
    RegisterEvents(false);
    ReleaseWidgets();
    Binding::Unbind();
}

// ---- Pages ---------------------------------------------------------------------------------

void BindingBastionDebrief::OnContinue(SFWidget* widget, const char* args)
{
    // The button drives the phases: summary goes to level-up if the local hero gained a level,
    // otherwise straight to closing, and level-up goes to closing. In the closing phase a further
    // press only clicks, so the fade cannot be started twice.
    if (!IsMovieEvent(widget, args))
    {
        return;
    }
    m_world->PlaySound(kClickSound);
    if (m_phase == kPhaseSummary && m_localLevelledUp)
    {
        m_phase = kPhaseLevelUp;
        ShowLevelUp();
    }
    else if (m_phase == kPhaseSummary || m_phase == kPhaseLevelUp)
    {
        Show(m_fade, true);
        SendLabel(m_fade, "closing", true);
        m_phase = kPhaseClosing;
    }
}

void BindingBastionDebrief::OnContinueRollOver(SFWidget* /*widget*/)
{
    m_world->PlaySound(kRollOverSound);
}

void BindingBastionDebrief::ShowLevelUp()
{
    // Hiding the summaries also makes a late OnSquadSummaryFadeIn return without starting the
    // bars.
    Show(m_squadSummary, false);
    const BastionState* state = m_world->GetState();
    const BastionHeroRecord* hero = LocalHero();
    const int32_t level = hero != nullptr ? hero->GetLevel() : 0;
    SetText(m_rankText, Formatted(kRankText, level));

    // Without a state or a hero the row is -1, which is passed on to the lifetime query.
    const int32_t heroIndex =
        state != nullptr && hero != nullptr ? state->FindHeroRow(hero->GetBlueprint()) : -1;
    BastionStatsRecord stats;
    const bool read = m_world->GetLifetimeStats(heroIndex, stats);
    const int64_t values[] = {stats.totalKills, stats.totalDeaths, stats.totalRevivals,
                              stats.highestWave, stats.highestScore};
    // If the record could not be read, all of these texts show the failure text instead of zeros
    // that could be taken for real results.
    for (size_t i = 0; i < m_lifetimeTexts.size(); ++i)
    {
        SetText(m_lifetimeTexts[i],
                read ? Number(values[i]) : Localizer::GetString(kStatsFailedText));
    }
    const PropertyBagGroup* blueprint = hero != nullptr ? hero->GetBlueprint() : nullptr;
    if (m_levelUpPortrait != nullptr)
    {
        m_levelUpPortrait->SetImage(PortraitOf(blueprint).c_str());
    }
    const ModTuning::BastionData* tuning = GetBastionTuningBag();
    const int32_t prestige = hero != nullptr ? hero->GetPrestigeLevel() : 0;
    // The badge depends on the level and the gem on the prestige level. Without the tuning bag
    // only the prefix is left as the path.
    if (m_badge != nullptr)
    {
        const std::string badge =
            tuning != nullptr ? tuning->GetLevelImage(blueprint, level, false, false) : "";
        m_badge->SetImage((std::string(kRankImagePrefix) + badge).c_str());
    }
    if (m_gem != nullptr)
    {
        const std::string gem =
            tuning != nullptr ? tuning->GetLevelImage(blueprint, prestige, false, true) : "";
        m_gem->SetVisible(true);
        m_gem->SetImage((std::string(kRankImagePrefix) + gem).c_str());
    }
    // The label is picked by the prestige level, held between 0 and kMaxPrestigeLevel: -1 gives
    // "elite0". The array needs an entry for each value in that range, so raising the maximum
    // means adding labels.
    const char* elite[] = {"elite0", "elite1", "elite2", "elite3"};
    SendLabel(m_rankClip, elite[std::clamp(prestige, 0, BastionHeroRecord::kMaxPrestigeLevel)],
              false);
    ShowLevelReward(level);
    Show(m_levelUpPage, true);
    SendLabel(m_levelUpPage, "start", true);
}

// Shows the wargear for a level and remembers it for the tooltip. A level without wargear returns
// early, which leaves the icon, name and tooltip of the previous reward in place.
void BindingBastionDebrief::ShowLevelReward(int32_t level)
{
    const BastionHeroRecord* hero = LocalHero();
    const ModTuning::BastionData* tuning = GetBastionTuningBag();
    const PropertyBagGroup* wargear = hero != nullptr && tuning != nullptr
                                          ? tuning->GetLevelWargear(hero->GetBlueprint(), level)
                                          : nullptr;
    const ::Wargear* bag = wargear != nullptr ? QueryOfGroupType<::Wargear>(wargear) : nullptr;
    if (bag == nullptr)
    {
        return;
    }
    if (m_rewardIcon != nullptr)
    {
        m_rewardIcon->SetImage(bag->iconPath.c_str());
    }
    m_rewardWargear = wargear;
    SetText(m_rewardName, bag->name);
}

void BindingBastionDebrief::OnRewardRollOver(SFWidget* widget)
{
    // The tooltip needs a reward set by ShowLevelReward, and it is limited to the level-up page;
    // otherwise there is no sound either.
    if (m_phase != kPhaseLevelUp || m_rewardWargear == nullptr)
    {
        return;
    }
    m_world->ShowWargearTooltip(widget, m_rewardWargear);
    m_world->PlaySound(kRollOverSound);
}

void BindingBastionDebrief::OnRewardRollOut(SFWidget* /*widget*/)
{
    m_world->HideTooltip();
}

void BindingBastionDebrief::OnGamertag(SFWidget* widget, const char* args)
{
    if (!IsMovieEvent(widget, args))
    {
        return;
    }
    m_world->PlaySound(kClickSound);
    // Finds the pressed summary and opens the profile of the player stored when it was filled. The
    // null test keeps a summary without a gamertag from matching a null widget.
    for (const Summary& summary : m_summaries)
    {
        if (summary.gamertag != nullptr && summary.gamertag == widget)
        {
            m_world->OpenProfile(summary.playerId);
            return;
        }
    }
}

// ---- The movie's events --------------------------------------------------------------------

void BindingBastionDebrief::OnSquadSummaryFadeIn(const char* /*args*/)
{
    // Hands the bar data to the movie. Nothing is sent while the movie has no view or the summary
    // page is hidden, for instance after the change to the level-up page.
    SFMovie* movie = ResolveMovie();
    if (movie == nullptr || !movie->HasMovieView() || m_squadSummary == nullptr ||
        !m_squadSummary->IsVisible())
    {
        return;
    }
    std::vector<GFxValue> numbers;
    // Each summary adds its progress and then its levels gained, so two summaries send progress 0,
    // gained 0, progress 1, gained 1.
    for (int32_t i = 0; i < std::min(m_summariesShown, kSummaries); ++i)
    {
        const Summary& summary = m_summaries[static_cast<size_t>(i)];
        numbers.push_back(GFxValue::MakeNumber(static_cast<double>(summary.levelProgress)));
        numbers.push_back(GFxValue::MakeNumber(static_cast<double>(summary.levelsGained)));
    }
    // One, two or three summaries give 2, 4 or 6 numbers. With none shown the function is still
    // called, without arguments.
    switch (numbers.size())
    {
        case 2:
            SFCallInvoke(movie, "StartSquadXPAnimation", {numbers[0], numbers[1]});
            break;
        case 4:
            SFCallInvoke(movie, "StartSquadXPAnimation",
                         {numbers[0], numbers[1], numbers[2], numbers[3]});
            break;
        case 6:
            SFCallInvoke(movie, "StartSquadXPAnimation",
                         {numbers[0], numbers[1], numbers[2], numbers[3], numbers[4], numbers[5]});
            break;
        default:
            SFCallInvoke(movie, "StartSquadXPAnimation", {});
            break;
    }
}

void BindingBastionDebrief::OnBadgePanelShown(const char* /*args*/)
{
    SendLabel(m_rewardClip, "opening", true);
}

// Changes the panel's content to the reward m_rewardStep levels above the hero's level;
// OnRewardPanelAnimEnded advances that step.
void BindingBastionDebrief::OnRewardPanelSwap(const char* /*args*/)
{
    const BastionHeroRecord* hero = LocalHero();
    ShowLevelReward((hero != nullptr ? hero->GetLevel() : 0) + m_rewardStep);
}

void BindingBastionDebrief::OnRewardPanelAnimEnded(const char* /*args*/)
{
    // The step rises before the test, so the next swap uses the new value. From step 0 with three
    // levels gained, the panel opens again at steps 1 and 2 and stops at 3. The second condition
    // also stops it past the last level of the table.
    ++m_rewardStep;
    const BastionHeroRecord* hero = LocalHero();
    const int32_t level = hero != nullptr ? hero->GetLevel() : 0;
    if (m_rewardStep < m_localLevelsGained && level + m_rewardStep <= LastLevelIndex())
    {
        SendLabel(m_rewardClip, "opening2", true);
    }
}

void BindingBastionDebrief::OnStartXPAnimSound(const char* args)
{
    int32_t n = 0;
    if (!ParseInteger(args, n))
    {
        return;
    }
    // The argument 1 selects the bar sound and any other whole number the completion sound; text
    // that is not a number plays nothing.
    m_world->PlayBarSound(n == 1 ? kBarSound : kBarCompleteSound);
}

void BindingBastionDebrief::OnXPBarFlip(const char* args)
{
    int32_t n = 0;
    const BastionHeroRecord* hero = LocalHero();
    if (!ParseInteger(args, n) || hero == nullptr)
    {
        return;
    }
    // Counts the level text up as the bar wraps: at level 7 with 2 levels gained, n = 1 shows 6
    // and n = 2 shows 7. Summary 0 is the local player's, as FillSummaries arranges.
    SetText(m_summaries[0].levelText, Number(hero->GetLevel() - m_localLevelsGained + n));
}

void BindingBastionDebrief::OnDebriefingCloseAnimEnd(const char* /*args*/)
{
    if (SFMovie* movie = ResolveMovie())
    {
        // Hidden before leaving, so the faded-out movie does not remain on screen during the exit.
        movie->SetVisible(false);
    }
    Leave();
}

// Shared by the closing animation and the countdown. With the phase at none, the continue button
// no longer changes pages.
void BindingBastionDebrief::Leave()
{
    m_world->QuitToMenu();
    m_phase = kPhaseNone;
}

// ---- Every frame ---------------------------------------------------------------------------

void BindingBastionDebrief::Update(const BindingUpdateContext& /*context*/)
{
    // Time is measured from the clock and not summed per frame, so the countdown does not depend
    // on the frame rate.
    const double elapsed = m_world->GetSeconds() - m_countdownStart;
    // Ticks are at least a second apart, as m_lastTick takes the real time of the tick: one at
    // 1.02 seconds puts the next no earlier than 2.02. None sounds once the time is up.
    if (elapsed - m_lastTick >= 1.0 && elapsed < kCountdownSeconds)
    {
        m_world->PlaySound(kCountdownSound);
        m_lastTick = elapsed;
    }
    if (elapsed >= kCountdownSeconds)
    {
        Leave();
    }
    // Whole seconds are cut, not rounded: 4.6 seconds left shows 4. The lower limit keeps the
    // number at 0 once the time has run out.
    SetReturnCountdown(
        static_cast<int32_t>(std::max(0.0, std::trunc(kCountdownSeconds - elapsed))));
}

void BindingBastionDebrief::SetReturnCountdown(int32_t seconds)
{
    LocString text;
    Localizer::FormatText(text, kReturnText, Number(seconds));
    SetText(m_returnText, text);
    // Shown on each call because FindWidgets hides the text; it becomes visible only after a
    // number has been written into it.
    Show(m_returnText, true);
}
