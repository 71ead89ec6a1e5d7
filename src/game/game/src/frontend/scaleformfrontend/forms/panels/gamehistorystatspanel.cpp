/*
 * Shows one user's ranked or survival statistics and lets drop-downs choose the race, mode and
 * hero. Each accepted choice is stored and ends in Refresh, which asks the leaderboard for the
 * record or, once m_received is set, makes the answer itself. Both ways lead to
 * OnLeaderboardEvent, which reads the figures for the current mode through StatLogging and sends
 * them to the movie, or shows the failure message. m_pendingRequest ties an answer to the open
 * request, and a user id of 0 stops requests altogether. ResetStatistics must run before ranked
 * data is loaded, as it creates the race entries that loading fills.
 */
#include "game/game/src/frontend/scaleformfrontend/forms/panels/gamehistorystatspanel.h"

#include <algorithm>
#include <ctime>
#include <vector>

#include "engine/debug/trace.h"
#include "engine/localizer/localeformat.h"
#include "engine/localizer/localizer.h"
#include "game/game/src/app/monitors/monitorservices.h"
#include "game/game/src/frontend/scaleformfrontend/fehelper/feoperations.h"
#include "game/game/src/frontend/scaleformfrontend/fehelper/rankmanager.h"
#include "game/game/src/frontend/scaleformfrontend/formmanager.h"
#include "game/game/src/frontend/scaleformfrontend/forms/panels/chatchannelspanel.h"
#include "game/game/src/frontend/scaleformfrontend/forms/panels/gamehistoryhelpers.h"
#include "game/game/src/frontend/scaleformfrontend/forms/panels/gameoptionspanel.h"
#include "game/game/src/frontend/scaleformfrontend/frontendraces.h"
#include "game/game/src/frontend/scaleformfrontend/herodisplay.h"
#include "game/game/src/frontend/scaleformfrontend/lobbylists.h"
#include "game/game/src/frontend/scaleformfrontend/optionssettings.h"
#include "game/game/src/frontend/scaleformfrontend/screenmoviecalls.h"
#include "game/gamemod/contentmanagement/statlogging.h"
#include "game/gamemod/simulation/propertybags/factionraceids.h"
#include "game/scaleform/sfcalls.h"
#include "kits/gfx/gfxvalue.h"
#include "shared/network/core/leaderboardinterface.h"
#include "shared/network/internal/interfaces/accountinterface.h"

namespace
{
constexpr int32_t kClickSound = 2;
// The statistics' game size of each mode (the survival mode has none).
constexpr int32_t kGameSizeOfMode[] = {0, 1, 2, -1, 3, 4};

GFxValue Number(int32_t value)
{
    // A double holds every 32-bit integer exactly, so no figure is rounded on its way to the
    // movie.
    return GFxValue::MakeNumber(static_cast<double>(value));
}

std::u16string Text(uint32_t id)
{
    return Localizer::GetString(id).GetText();
}

std::u16string FormatNumber(uint32_t pattern, uint32_t value)
{
    LocString text;
    Localizer::FormatText(text, pattern, value);
    return text.GetText();
}

// The favourite hero's name and portrait of a race; empty for an index outside its list.
const FEHelpers::HeroDisplay* FindRaceHero(uint8_t raceId, int32_t hero,
                                           FEHelpers::HeroDisplayList& heroes)
{
    // The result points into the caller's list, so that list must outlive the pointer and stay
    // unchanged while it is used.
    FEHelpers::HeroListSource::Instance().GetRaceHeroList(raceId, heroes);
    return hero >= 0 && static_cast<size_t>(hero) < heroes.size()
               ? &heroes[static_cast<size_t>(hero)]
               : nullptr;
}

// The form of that id when its clip is shown and it takes the failure's answer.
GameHistoryStatsPanel::FailureReceiver* VisibleReceiver(const FormManager* forms,
                                                        const char* formId)
{
    BaseForm* form = forms != nullptr ? forms->FindForm(formId) : nullptr;
    if (form == nullptr || !form->IsClipVisible())
    {
        return nullptr;
    }
    // The cast gives null for a visible form that does not implement FailureReceiver, which
    // callers treat like a form that was not found.
    return dynamic_cast<GameHistoryStatsPanel::FailureReceiver*>(form);
}
}  // namespace

GameHistoryStatsPanel::GameHistoryStatsPanel(SFMovie* movie) : BaseForm(movie)
{
    // The Nethrax faction's race; game data without it starts on the first race offered.
    const std::vector<FrontEndRace> races = FrontEndRaceSource::Instance().GetRaces();
    const FrontEndRace* race =
        FindFrontEndRace(races, FactionRaceIds::Get(FactionRaceIds::kNethraxOrdovars));
    // Runs only when the lookup above found nothing, and stops at the first race that is not the
    // excluded one.
    for (size_t i = 0; race == nullptr && i < races.size(); ++i)
    {
        if (races[i].raceId != GetExcludedRaceId())
        {
            race = &races[i];
        }
    }
    if (race != nullptr)
    {
        // At most kMaxRaceFilter characters are kept. LoadRankedStatistics and PopulateHeader
        // compare the filter with a race's whole name key, so a key has to fit within that length
        // to be found again.
        m_raceFilter.assign(race->nameKey, 0, kMaxRaceFilter);
    }
}

GameHistoryStatsPanel::~GameHistoryStatsPanel() = default;

void GameHistoryStatsPanel::Initialize(const ChildRequest& request)
{
    bool survival = false;
    // The opener can name the user and ask for the survival page. Without such data the local user
    // is taken, or 0 when there is none.
    if (const auto* init = dynamic_cast<const InitData*>(request.initData.get()))
    {
        m_userId = init->userId;
        survival = init->survival;
    }
    else
    {
        Net::ProfileInfo profile;
        m_userId = Net::GetAccountInterface().GetLocalUser(0, profile) ? profile.userID : 0;
    }
    m_screen.Bind("OnClickPlayerName",
                  fastdelegate::MakeDelegate(this, &GameHistoryStatsPanel::OnClickPlayerName));
    m_screen.Bind("OnSelectDropDownItem",
                  fastdelegate::MakeDelegate(this, &GameHistoryStatsPanel::OnSelectDropDownItem));
    m_screen.Show();

    SFMovie* movie = m_screen.GetMovie();
    std::vector<FEHelper::DropDownEntry> races;
    FEHelper::GetRaceDropDownEntries(races);
    const std::u16string noTitle;
    // The call's name first: making it fills the arguments, which the call then reads.
    std::vector<GFxValue> args;
    const char* raceCall =
        FEHelper::MakeDropDownListCall(kRaceDropDown, noTitle, races, true, args);
    SFCallInvoke(movie, raceCall, args);
    PopulateModeDropDown();
    const std::vector<FEHelper::DropDownEntry> heroes = FEHelper::GetBastionHeroDropDownEntries();
    const char* heroCall =
        FEHelper::MakeDropDownListCall(kHeroDropDown, noTitle, heroes, false, args);
    SFCallInvoke(movie, heroCall, args);
    SFCallInvoke(movie, "Receive_SetDropDownVisible",
                 {Number(kHeroDropDown), GFxValue::MakeBool(false)});
    SFCallInvoke(movie, "Receive_SetHeroTitleVisible", {GFxValue::MakeBool(false)});

    // With no user only the name is sent, which is then empty. No statistics are reset or
    // requested.
    if (m_userId == 0)
    {
        SendPlayerName();
    }
    else
    {
        ResetStatistics();
        // The record is read before SendPlayerName because GetPlayerName prefers the name found in
        // it.
        if (Net::LeaderboardInterface* leaderboards = StatLogging::GetLeaderboard())
        {
            leaderboards->GetUserStats(m_userId, 0, m_stats);
        }
        SendPlayerName();
        // Sets the drop-downs and titles for mode 0, and through Refresh may already send a
        // request.
        SelectMode(0);
        // The first answer serves the mode chosen below.
        m_pendingRequest = Net::kNoQuery;
        // With both fields cleared, the Refresh below neither stops at an open request nor serves
        // a record that has already arrived; it asks anew. If the first request had id 7 and the
        // new one has 8, the answer to 7 no longer matches and is ignored.
        m_received = false;
        if (survival)
        {
            SelectMode(kModeSurvival);
        }
        else
        {
            Refresh();
        }
    }
    if (ChatChannelsPanel* chat = FEHelper::GetLobbyChatPanel())
    {
        chat->SetLobbyOpen(false);
    }
}

void GameHistoryStatsPanel::PopulateModeDropDown()
{
    std::vector<FEHelper::DropDownEntry> modes;
    modes.reserve(kModeTexts.size());
    // A mode's number is its position in kModeTexts, which is also the range SelectMode accepts,
    // so the order of the texts must match kGameSizeOfMode.
    for (const uint32_t text : kModeTexts)
    {
        modes.push_back({Localizer::GetString(text).GetText(), {}});
    }
    const std::u16string noTitle;
    std::vector<GFxValue> args;
    const char* function =
        FEHelper::MakeDropDownListCall(kModeDropDown, noTitle, modes, false, args);
    SFCallInvoke(m_screen.GetMovie(), function, args);
}

std::u16string GameHistoryStatsPanel::GetPlayerName() const
{
    std::u16string name = m_stats.name;
    // The account interface is asked only when the record holds no name. If it finds none either,
    // the result can be empty.
    if (name.empty() && m_userId != 0)
    {
        Net::GetAccountInterface().GetUserNameByID(m_userId, name);
    }
    return name;
}

void GameHistoryStatsPanel::SendPlayerName()
{
    const std::u16string name = GetPlayerName();
    SFCallInvoke(m_screen.GetMovie(), "Receive_SetPlayerName",
                 {GFxValue::MakeStringW(name.c_str())});
}

// ---------------------------------------------------------------------------------------------
// Selections

uint8_t GameHistoryStatsPanel::GetExcludedRaceId()
{
    // This race is left out of the race filter: SelectRaceFilter steps over it and the constructor
    // does not fall back to it.
    return FactionRaceIds::Get(FactionRaceIds::kIronmark);
}

void GameHistoryStatsPanel::OnSelectDropDownItem(const char* text)
{
    int32_t dropDown = 0;
    int32_t selection = 0;
    // The text holds the drop-down's number followed by the chosen entry. Text that does not parse
    // changes nothing.
    if (!ParseIntPair(text, dropDown, selection))
    {
        return;
    }
    switch (dropDown)
    {
        case kRaceDropDown:
            SelectRaceFilter(selection);
            break;
        case kModeDropDown:
            SelectMode(selection);
            break;
        case kHeroDropDown:
            SetSurvivalHero(selection);
            break;
        default:
            break;
    }
}

void GameHistoryStatsPanel::SelectRaceFilter(int32_t selection)
{
    const std::vector<FrontEndRace> races = FrontEndRaceSource::Instance().GetRaces();
    const int32_t excluded = FindFrontEndRaceIndex(races, GetExcludedRaceId());
    // The drop-down lacks the excluded race, so selections from its place on are shifted by one.
    // With the excluded race at index 2, selection 1 stays 1, 2 becomes 3 and 3 becomes 4. When
    // the race is not in the list the index is negative and nothing shifts.
    const int32_t index = excluded >= 0 && selection >= excluded ? selection + 1 : selection;
    // The selection is tested for the lower bound and the shifted index for the upper one, since
    // the shift can carry the last value past the end.
    if (selection < 0 || index >= static_cast<int32_t>(races.size()))
    {
        dbTracef("GameHistoryStatsPanel - no race for the race filter selection %d", selection);
        return;
    }
    const std::string& key = races[static_cast<size_t>(index)].nameKey;
    m_raceFilter.assign(key, 0, kMaxRaceFilter);
    Refresh();
}

void GameHistoryStatsPanel::SelectMode(int32_t mode)
{
    // Without a user the choice is dropped before m_mode changes, so the visible drop-downs stay
    // as they are too.
    if (m_userId == 0 || mode < 0 || static_cast<size_t>(mode) >= kModeTexts.size())
    {
        return;
    }
    m_mode = mode;
    SFMovie* movie = m_screen.GetMovie();
    const bool survival = mode == kModeSurvival;
    // The drop-down that goes is hidden before the one that comes is shown.
    const int32_t shown = survival ? kHeroDropDown : kRaceDropDown;
    const int32_t hidden = survival ? kRaceDropDown : kHeroDropDown;
    SFCallInvoke(movie, "Receive_SetDropDownVisible", {Number(hidden), GFxValue::MakeBool(false)});
    SFCallInvoke(movie, "Receive_SetDropDownVisible", {Number(shown), GFxValue::MakeBool(true)});
    SFCallInvoke(movie, "Receive_SetRaceTitleVisible", {GFxValue::MakeBool(!survival)});
    SFCallInvoke(movie, "Receive_SetHeroTitleVisible", {GFxValue::MakeBool(survival)});
    // The free-for-all modes (4 and 5) have no true skill.
    const bool trueSkill = !survival && mode != 4 && mode != 5;
    SFCallInvoke(movie, "Receive_ToggleTrueSkillVisible", {GFxValue::MakeBool(trueSkill)});
    // Comes last because an already received record is answered inside this call, and
    // OnLeaderboardEvent picks ranked or survival by m_mode.
    Refresh();
}

void GameHistoryStatsPanel::SetSurvivalHero(int32_t hero)
{
    FEHelpers::HeroDisplayList heroes;
    FEHelpers::HeroListSource::Instance().GetSurvivalHeroList(heroes);
    if (hero < 0 || static_cast<size_t>(hero) >= heroes.size())
    {
        return;
    }
    // The hero is an index into the survival hero list and is passed on as such to
    // GetBastionHeroStats. The choice is stored in any mode, but the figures are looked up by it
    // only in the survival mode.
    m_hero = hero;
    Refresh();
}

// ---------------------------------------------------------------------------------------------
// Requests and answers

void GameHistoryStatsPanel::Refresh()
{
    if (m_userId == 0)
    {
        return;
    }
    // Changing a filter after the first good answer therefore costs no new request; the figures
    // are read again from StatLogging with the new choice.
    if (m_received)
    {
        // Served from the record that arrived: the answer is made here, not asked for.
        const Net::ReceivedUserStatsExtEvent served(true, m_pendingRequest, m_userId);
        // An accepted answer resets m_pendingRequest to kNoQuery and the event made above carries
        // that same value, so it passes the id check like a real answer.
        OnLeaderboardEvent(served);
        return;
    }
    // One request at a time. A choice made while waiting is not lost, because the answer is
    // evaluated with the mode, race and hero set when it arrives.
    if (m_pendingRequest != Net::kNoQuery)
    {
        return;
    }
    if (Net::LeaderboardInterface* leaderboard = StatLogging::GetLeaderboard())
    {
        // Without a leaderboard no request is made, m_pendingRequest stays kNoQuery, and the next
        // choice tries again.
        m_pendingRequest = leaderboard->RequestUserStats(m_userId);
    }
}

void GameHistoryStatsPanel::OnLeaderboardEvent(const Net::LeaderboardEvent& event)
{
    const auto* answer = Net::EventAs<Net::ReceivedUserStatsExtEvent>(event);
    // Answers of another type or to an earlier request are ignored without a message and leave the
    // open request waiting.
    if (event.type != Net::kLeaderboardReceivedUserStatsExt || answer == nullptr ||
        answer->requestId != m_pendingRequest)
    {
        return;
    }
    // Cleared before the outcome is known, so a failed answer does not block the next request.
    m_pendingRequest = Net::kNoQuery;
    m_stats.Reset();
    if (Net::LeaderboardInterface* leaderboards = StatLogging::GetLeaderboard())
    {
        leaderboards->GetUserStats(m_userId, 0, m_stats);
    }
    bool received = false;
    if (answer->succeeded != 0)
    {
        if (m_mode == kModeSurvival)
        {
            // The answer's user is passed along and compared with m_userId there;
            // LoadRankedStatistics makes the same check for the ranked modes.
            received = SendSurvivalStats(answer->steamID);
        }
        else if (LoadRankedStatistics(*answer))
        {
            PopulateHeader();
            PopulateStats();
            received = true;
        }
    }
    // Failure also clears a flag set earlier, so after an error the next choice sends a real
    // request instead of serving the record again.
    m_received = received;
    if (received)
    {
        TraceLastUpdatedTime();
    }
    else
    {
        ShowFailureMessage();
    }
}

void GameHistoryStatsPanel::ResetStatistics()
{
    m_stats.name.clear();
    m_raceStats.clear();
    // Creates one entry for each race on offer. LoadRankedStatistics only walks the entries
    // present here and adds none, so a race missing now gets no figures later.
    for (const FrontEndRace& race : FrontEndRaceSource::Instance().GetRaces())
    {
        m_raceStats[race.raceId] = RaceStats();
    }
    m_playerStats = PvpStatsRecord();
    m_mostPlayedRace = StatLogging::kNoRaceId;
    m_favouriteHero = 0;
    m_survivalStats = BastionStatsRecord();
}

bool GameHistoryStatsPanel::LoadRankedStatistics(const Net::ReceivedUserStatsExtEvent& event)
{
    // The mode's range is tested before the table is read. A negative game size marks a mode
    // without ranked figures, so the survival mode is turned away here.
    if (event.succeeded == 0 || event.steamID != m_userId || m_mode < 0 ||
        static_cast<size_t>(m_mode) >= std::size(kGameSizeOfMode) ||
        kGameSizeOfMode[static_cast<size_t>(m_mode)] < 0)
    {
        return false;
    }
    const std::vector<FrontEndRace> races = FrontEndRaceSource::Instance().GetRaces();
    const bool known =
        std::any_of(races.begin(), races.end(),
                    [this](const FrontEndRace& race) { return race.nameKey == m_raceFilter; });
    // The filter has to name a race on offer, because PopulateHeader looks up its figures by that
    // name.
    if (!known)
    {
        return false;
    }
    const int32_t size = kGameSizeOfMode[static_cast<size_t>(m_mode)];
    StatLogging& logging = StatLogging::Instance();
    // No race earns the bonus of the race being played.
    m_mostPlayedRace = logging.GetFavoriteRace(m_userId, size, StatLogging::kNoRaceId);
    m_playerStats = PvpStatsRecord();
    // The favourite race found above is an input to this query, so it has to be determined first.
    if (!logging.GetPVPPlayerStats(m_userId, size, m_mostPlayedRace, m_playerStats))
    {
        return false;
    }
    const PvpStatsRecord& picks = m_playerStats;
    // The first hero must beat both others outright, and the second must beat the third. Picks of
    // 5, 5 and 3 give hero 1, while 4, 4 and 4, or no picks at all, give hero 2.
    if (picks.heroAPicks > picks.heroBPicks && picks.heroAPicks > picks.heroCPicks)
    {
        m_favouriteHero = 0;
    }
    else
    {
        m_favouriteHero = picks.heroBPicks > picks.heroCPicks ? 1 : 2;
    }
    for (auto& [raceId, stats] : m_raceStats)
    {
        stats.record = PvpStatsRecord();
        // The first race that cannot be read ends the load, with earlier races already
        // overwritten. The mixed state is not sent, because the caller populates the screen only
        // after true, and the next load fills each entry again.
        if (!logging.GetPVPRaceStats(m_userId, size, raceId, stats.record))
        {
            return false;
        }
        // Unlike the record above, the favourite hero is asked for without a game size.
        stats.favouriteHero = logging.GetFavoriteHeroSlot(m_userId, raceId);
    }
    return true;
}

void GameHistoryStatsPanel::PopulateHeader()
{
    const std::vector<FrontEndRace> races = FrontEndRaceSource::Instance().GetRaces();
    uint8_t raceId = StatLogging::kNoRaceId;
    for (const FrontEndRace& race : races)
    {
        if (race.nameKey == m_raceFilter)
        {
            raceId = race.raceId;
            break;
        }
    }
    // A filter that matches no race leaves the id at kNoRaceId. If that has no entry, the header
    // is built from an empty record rather than failing.
    const auto found = m_raceStats.find(raceId);
    const RaceStats noStats;
    const RaceStats& stats = found != m_raceStats.end() ? found->second : noStats;
    // Negative experience is raised to 0 before the cast, since as an unsigned value it would
    // become enormous and give a far too high rank.
    const uint32_t experience = static_cast<uint32_t>(std::max(stats.record.pvpExperience, 0));

    // Stands in when no rank manager exists, so the calls below need no null checks.
    const RankManager noRanks;
    const RankManager& ranks =
        RankManager::Instance() != nullptr ? *RankManager::Instance() : noRanks;
    const uint32_t rank = ranks.GetRank(experience);
    const uint32_t into = ranks.GetExpIntoRank(experience);
    // The progress bar gets the experience within the rank and the rank's width. With 300 into a
    // rank 1000 wide, 700 are left to go; with a width of 0, any amount gives 0.
    const uint32_t span = ranks.GetRankSpan(rank);
    const std::u16string name = GetPlayerName();
    const std::u16string rankText = FormatNumber(kRankPattern, rank);
    const std::u16string nextText =
        rank < RankManager::kTopRank ? FormatNumber(kRankPattern, rank + 1) : std::u16string();
    // Beyond the last threshold the span is 0: nothing is left to go rather than a wrapped
    // difference.
    const std::u16string toGoText = FormatNumber(kToNextRankPattern, span > into ? span - into : 0);
    // Declared here because the hero pointer refers into this list until the portrait address has
    // been made.
    FEHelpers::HeroDisplayList heroes;
    const FEHelpers::HeroDisplay* hero = FindRaceHero(raceId, stats.favouriteHero, heroes);
    const std::string portrait =
        hero != nullptr ? FEHelpers::MakeUITextureUrl(hero->image) : std::string();
    SFCallInvoke(m_screen.GetMovie(), "Receive_PopulateHeader",
                 {Number(1), GFxValue::MakeStringW(name.c_str()),
                  GFxValue::MakeStringW(rankText.c_str()), GFxValue::MakeStringW(nextText.c_str()),
                  GFxValue::MakeNumber(into), GFxValue::MakeNumber(span),
                  GFxValue::MakeStringW(toGoText.c_str()), GFxValue::MakeString(portrait.c_str())});
}

void GameHistoryStatsPanel::PopulateStats()
{
    const PvpStatsRecord& stats = m_playerStats;
    int32_t updated = 0;
    // A failed query may have written to the variable, so it is set back to 0, which then stands
    // for no known time.
    if (!StatLogging::Instance().GetLastUpdatedTime(m_userId, updated))
    {
        updated = 0;
    }
    char16_t when[256] = {};
    Localizer::GetLocalizedDateTime(loc::LocalDateTime(updated), when, std::size(when));
    LocString updatedText;
    Localizer::FormatText(updatedText, kLastUpdatedPattern, std::u16string_view(when));
    const std::u16string updatedWide = updatedText.GetText();

    const std::vector<FrontEndRace> races = FrontEndRaceSource::Instance().GetRaces();
    // The text for "no value" stays for both race and hero when no most played race is known. A
    // known race whose hero is not in its list gets an empty hero name instead.
    const std::u16string noValue = Text(kNoValueText);
    std::u16string raceName = noValue;
    std::u16string heroName = noValue;
    if (const FrontEndRace* race = FindFrontEndRace(races, m_mostPlayedRace))
    {
        raceName = race->displayName;
        FEHelpers::HeroDisplayList heroes;
        const FEHelpers::HeroDisplay* hero = FindRaceHero(race->raceId, m_favouriteHero, heroes);
        heroName = hero != nullptr ? hero->name : std::u16string();
    }

    // The movie reads these values by position: 13 leading ones, then four for each race, then
    // nine closing ones. With seven races that makes 13 + 28 + 9 = 50. Adding or removing one
    // shifts everything after it.
    std::vector<GFxValue> args = {
        Number(1),
        GFxValue::MakeStringW(updatedWide.c_str()),
        Number(std::max(stats.eloHighestDisplayRating, stats.eloDisplayRating)),
        Number(stats.eloDisplayRating),
        Number(stats.restPoints),
        Number(stats.gamesPlayed),
        Number(stats.wins),
        Number(stats.losses),
        Number(std::max(stats.streak, 0)),
        GFxValue::MakeStringW(raceName.c_str()),
        GFxValue::MakeStringW(heroName.c_str()),
        Number(stats.mvpAwards),
        Number(stats.disconnects),
    };
    // The texts live until the call: reserved, so that they never move.
    std::vector<std::u16string> pairs;
    // One text at most is added per race, so this capacity is enough. A reallocation would move
    // the strings and leave the pointers taken by c_str() dangling.
    pairs.reserve(races.size());
    for (const FrontEndRace& race : races)
    {
        if (race.raceId == StatLogging::kNoRaceId)
        {
            continue;
        }
        const auto found = m_raceStats.find(race.raceId);
        // A race without an entry is still sent, with an empty record, so that only kNoRaceId
        // shortens the argument list.
        const PvpStatsRecord record =
            found != m_raceStats.end() ? found->second.record : PvpStatsRecord();
        pairs.push_back(FormatStatPair(record.raceWins, record.raceLosses));
        args.push_back(GFxValue::MakeString(race.nameKey.c_str()));
        args.push_back(Number(record.raceWins));
        args.push_back(Number(record.raceLosses));
        args.push_back(GFxValue::MakeStringW(pairs.back().c_str()));
    }
    args.push_back(Number(stats.heroesKilled));
    args.push_back(Number(stats.unitsKilled));
    args.push_back(Number(stats.heroesLost));
    args.push_back(Number(stats.unitsProduced));
    // No team mates in 1v1.
    args.push_back(m_mode == 0 ? GFxValue::MakeStringW(noValue.c_str())
                               : Number(stats.matesRevived));
    args.push_back(Number(stats.structuresBuilt));
    args.push_back(Number(stats.pointsLost));
    args.push_back(Number(stats.pointsSeized));
    args.push_back(Number(stats.wargearPurchased));
    SFCallInvoke(m_screen.GetMovie(), "Receive_PopulateStats", args);
}

bool GameHistoryStatsPanel::SendSurvivalStats(uint64_t eventUser)
{
    m_survivalStats = BastionStatsRecord();
    // This refers to the member and is not a copy, so it shows what GetBastionHeroStats writes
    // below.
    const BastionStatsRecord& stats = m_survivalStats;
    // An answer for another user is turned down before the query. As the record was emptied above,
    // a failure leaves no figures of the previous hero behind.
    if (eventUser != m_userId ||
        !StatLogging::Instance().GetBastionHeroStats(m_userId, m_hero, m_survivalStats))
    {
        return false;
    }
    SFMovie* movie = m_screen.GetMovie();
    SFCallInvoke(movie, "Receive_PopulateBastionHeader",
                 {Number(stats.gamesPlayed), Number(stats.highestScore), Number(stats.highestWave),
                  Number(stats.experience), Number(stats.prestigeLevel)});
    SFCallInvoke(movie, "Receive_PopulateBastionStats",
                 {Number(stats.mostKills), Number(stats.mostRevivals), Number(stats.totalKills),
                  Number(stats.totalDeaths), Number(stats.totalRevivals),
                  GFxValue::MakeNumber(static_cast<double>(stats.averageWave))});
    return true;
}

void GameHistoryStatsPanel::TraceLastUpdatedTime() const
{
    int32_t seconds = 0;
    // A time of 0 counts as unknown even when the query succeeds, and is not printed as a date in
    // 1970.
    if (!StatLogging::Instance().GetLastUpdatedTime(m_userId, seconds) || seconds == 0)
    {
        dbTracef("LastUpdatedTime : no time info yet.");
        return;
    }
    const std::time_t when = static_cast<std::time_t>(seconds);
    std::tm local{};
    char text[64] = {};
    // localtime_r fills the caller's own struct rather than a shared one. strftime returns 0 when
    // the text does not fit; the usual 19 characters and the terminator are well within 64.
    if (localtime_r(&when, &local) == nullptr ||
        std::strftime(text, sizeof(text), "%Y-%m-%d %H:%M:%S", &local) == 0)
    {
        dbTracef("LastUpdatedTime : no time info yet.");
        return;
    }
    dbTracef("LastUpdatedTime : %s", text);
}

std::u16string GameHistoryStatsPanel::FormatStatPair(int32_t first, int32_t second)
{
    LocString text;
    // The order and separator of the two numbers come from the localized pattern, not from code.
    Localizer::FormatText(text, kPairPattern, first, second);
    return text.GetText();
}

// ---------------------------------------------------------------------------------------------
// The failure message

void GameHistoryStatsPanel::ShowFailureMessage()
{
    // The box reports back to OnFailureAnswer, which passes the answer on to a visible form.
    m_failureBox.Open(kFailureTitle, kFailureText, 3, 0,
                      fastdelegate::MakeDelegate(this, &GameHistoryStatsPanel::OnFailureAnswer));
}

void GameHistoryStatsPanel::OnFailureAnswer(int32_t /*boxId*/, int32_t answer)
{
    // The box is marked as answered before the answer is passed on, so the receiver runs after
    // this panel is done with it.
    m_failureBox.Answered();
    MonitorServices::Instance().PlayFrontEndSound(kClickSound);
    // The cast gives null when the movie is not a form manager. VisibleReceiver accepts that, and
    // the answer then goes nowhere.
    const auto* forms = dynamic_cast<const FormManager*>(GetMovie());
    FailureReceiver* receiver =
        VisibleReceiver(forms, FEHelpers::PopupMenuHelper::kPlayerStatsFrame);
    // The player statistics popup is asked first and the game history form only as a fallback, so
    // just one form gets the answer even when both are visible.
    if (receiver == nullptr)
    {
        receiver = VisibleReceiver(forms, kGameHistoryForm);
    }
    if (receiver != nullptr)
    {
        receiver->OnStatsFailureAnswer(answer);
    }
}

// ---------------------------------------------------------------------------------------------
// The player popup

void GameHistoryStatsPanel::OnClickPlayerName(const char* /*text*/)
{
    MonitorServices::Instance().PlayFrontEndSound(kClickSound);
    // The name comes straight from the leaderboard record, without the account lookup that
    // GetPlayerName falls back to.
    GameHistory::ShowGamerCardPopup(m_stats.name, m_userId);
}
