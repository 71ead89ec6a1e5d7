/*
 * Holds the description of one match: its player slots, options, win conditions, team rules, seed
 * and identifier. A GameInfo starts in the state Reset defines, is filled through its setters and
 * is then read by the code that starts the match. Slots are addressed by index, and the Find
 * methods turn a user ID, station address or player ID into an index, or -1 when there is none.
 * The setters keep the rules between fields, such as the size limits and the exclusion of
 * automatic teams by free-for-all. Win conditions are checked against the program's ModSetup when
 * one exists.
 */
#include "game/game/src/app/gameinfo/gameinfo.h"

#include <sys/random.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <random>

#include "engine/debug/fatal.h"
#include "engine/platform/options.h"
#include "game/gamemod/mod/modsetup.h"

bool GameInfo::IsPerson(PlayerKind kind)
{
    // The lookups by user ID and address rely on this test to pass over computer, open and closed
    // slots.
    return kind == LocalHuman || kind == LocalObserver || kind == RemoteHuman ||
           kind == RemoteObserver;
}

bool GameInfo::FieldsArmy(PlayerKind kind)
{
    // Observers are people but have no army, and computers the reverse; only the two human kinds
    // satisfy both this test and IsPerson.
    return kind == LocalHuman || kind == LocalComputer || kind == RemoteHuman ||
           kind == RemoteComputer;
}

bool GameInfo::IsValidKind(PlayerKind kind)
{
    // The range test relies on the enumerators from LocalHuman to RemoteObserver being
    // consecutive. GetParticipantCount relies on it too.
    return (kind >= LocalHuman && kind <= RemoteObserver) || kind == Open || kind == Closed;
}

GameInfo::GameInfo()
{
    // Room for the largest count SetPlayerCount accepts; the clear in Reset keeps this capacity.
    m_players.reserve(kMaxPlayers);
    Reset();
}

// Also defines the initial state, since the constructor calls it. A new field needs a line here,
// or a reused object would carry its value into the next match.
void GameInfo::Reset()
{
    m_gameType = 0;
    m_sessionName.clear();
    m_scenario = ScenarioInfo();
    m_players.clear();
    m_options.clear();
    m_winConditions.clear();
    m_randomSeed = 0;
    m_autoTeams = false;
    m_teamCount = 0;
    m_freeForAll = false;
    m_teamsByRace = false;
    m_legacyFlag = false;
    m_matchId = 0;
    m_matchFlag = false;
    m_matchType = -1;
    m_ranked = false;
    m_campaignHostFlag = 0;
    m_matchStatsReported = false;
    m_simStatsReported = false;
    m_spareFlag = false;
    m_playerStatsRead = false;
    m_hudNoticeSwitch = false;
    m_midMissionSaveCount = 0;
    m_startingWave = 1;
    m_recordGame = true;
    m_replayName.clear();
    m_replayHeaderValue = 0;
    m_perfTestMode = false;
    m_gameDifficulty = 0;
    m_onlineId = 0;
    m_missionKey.clear();
    m_loadResult = kLoadOk;
    m_guid = kEmptyGuid;
    // Read from the program's options on each reset, so a level set elsewhere does not survive
    // one.
    m_syncCheckLevel = Plat::Options::Exist("sync_high") ? 1 : 0;
}

GameInfo::PlayerInfo& GameInfo::GetPlayer(size_t index)
{
    // A -1 from a Find method, cast to size_t, is larger than any slot count and is caught here as
    // well.
    if (index >= m_players.size())
    {
        dbFatalf("GAME -- Player index <%d> out of Range", static_cast<int32_t>(index));
    }
    return m_players[index];
}

const GameInfo::PlayerInfo& GameInfo::GetPlayer(size_t index) const
{
    if (index >= m_players.size())
    {
        dbFatalf("GAME -- Player index <%d> out of Range", static_cast<int32_t>(index));
    }
    return m_players[index];
}

// Existing slots keep their contents. Growing from 2 to 4 resets slots 2 and 3 to Open, and
// shrinking drops the last ones. A count above kMaxPlayers changes nothing and returns false.
bool GameInfo::SetPlayerCount(size_t count)
{
    if (count > kMaxPlayers)
    {
        return false;
    }
    const size_t previous = m_players.size();
    m_players.resize(count);
    for (size_t i = previous; i < count; ++i)
    {
        ResetPlayer(i, Open);
    }
    return true;
}

void GameInfo::ResetPlayer(size_t index, PlayerKind kind)
{
    PlayerInfo& player = GetPlayer(index);
    player.kind = kind;
    player.name.clear();
    player.raceName.clear();
    player.team = 0;
    player.stationAddress = 0;
    player.userId = 0;
    player.playerId = 0;
    player.computerDifficulty = 0;
    player.ready = false;
    // 255 and the -1 values in this function mark "nothing chosen", since 0 could be a real index.
    player.raceId = 255;
    player.heroIndex = -1;
    player.wasRandom = false;
    player.onlineLevel = -1;
    player.referee = false;
    player.heroLoadout = SlotHeroLoadout();
}

int32_t GameInfo::GetLocalPlayerIndex() const
{
    // A playback has no local player, whatever kinds its recorded slots carry.
    if (m_gameType == GT_PLAYBACK)
    {
        return -1;
    }
    // Runs from the end, so with several local humans the last slot wins. The condition tests i
    // before lowering it, which lets the unsigned counter stop at 0 without wrapping.
    for (size_t i = m_players.size(); i-- > 0;)
    {
        if (m_players[i].kind == LocalHuman)
        {
            return static_cast<int32_t>(i);
        }
    }
    return -1;
}

int32_t GameInfo::GetLocalObserverIndex() const
{
    if (m_gameType == GT_PLAYBACK)
    {
        return -1;
    }
    for (size_t i = 0; i < m_players.size(); ++i)
    {
        if (m_players[i].kind == LocalObserver)
        {
            return static_cast<int32_t>(i);
        }
    }
    return -1;
}

int32_t GameInfo::FindPlayerIndexByUserId(uint64_t userId) const
{
    for (size_t i = 0; i < m_players.size(); ++i)
    {
        // Without the test of the kind, a search for user ID 0 would stop at the first open slot,
        // because ResetPlayer stores 0 there.
        if (IsPerson(m_players[i].kind) && m_players[i].userId == userId)
        {
            return static_cast<int32_t>(i);
        }
    }
    return -1;
}

int32_t GameInfo::FindPlayerIndexByAddress(uint64_t stationAddress) const
{
    for (size_t i = 0; i < m_players.size(); ++i)
    {
        if (IsPerson(m_players[i].kind) && m_players[i].stationAddress == stationAddress)
        {
            return static_cast<int32_t>(i);
        }
    }
    return -1;
}

int32_t GameInfo::FindPlayerIndexById(int32_t playerId) const
{
    for (size_t i = 0; i < m_players.size(); ++i)
    {
        // The kind is not tested here, so computer players are found. Reset slots carry ID 0, and
        // a search for 0 returns the first of them.
        if (m_players[i].playerId == playerId)
        {
            return static_cast<int32_t>(i);
        }
    }
    return -1;
}

const GameInfo::PlayerInfo* GameInfo::FindPlayerByUserId(uint64_t userId) const
{
    const int32_t index = FindPlayerIndexByUserId(userId);
    // The pointer leads into the slot vector, so it must not be kept across a change of the player
    // count.
    return index < 0 ? nullptr : &m_players[static_cast<size_t>(index)];
}

const GameInfo::PlayerInfo* GameInfo::FindPlayerByAddress(uint64_t stationAddress) const
{
    const int32_t index = FindPlayerIndexByAddress(stationAddress);
    return index < 0 ? nullptr : &m_players[static_cast<size_t>(index)];
}

const GameInfo::PlayerInfo* GameInfo::FindPlayerById(int32_t playerId) const
{
    const int32_t index = FindPlayerIndexById(playerId);
    return index < 0 ? nullptr : &m_players[static_cast<size_t>(index)];
}

std::optional<uint64_t> GameInfo::GetPlayerSteamID(int32_t playerId) const
{
    const PlayerInfo* player = FindPlayerById(playerId);
    // An empty result means there is no such player. A player found without an account gives the
    // stored value, which is 0 after ResetPlayer.
    if (player == nullptr)
    {
        return std::nullopt;
    }
    return player->userId;
}

void GameInfo::CountPlayersByKind(uint32_t (&counts)[kKindCounters]) const
{
    // The caller's array need not be initialised; it is cleared before counting.
    for (uint32_t& count : counts)
    {
        count = 0;
    }
    for (const PlayerInfo& player : m_players)
    {
        // A kind read from a damaged file may lie outside the counters.
        if (player.kind >= 0 && static_cast<size_t>(player.kind) < kKindCounters)
        {
            ++counts[player.kind];
        }
    }
}

uint32_t GameInfo::GetPlayerKindCount(PlayerKind kind) const
{
    uint32_t counts[kKindCounters];
    CountPlayersByKind(counts);
    return (kind >= 0 && static_cast<size_t>(kind) < kKindCounters) ? counts[kind] : 0;
}

uint32_t GameInfo::GetParticipantCount() const
{
    uint32_t counts[kKindCounters];
    CountPlayersByKind(counts);
    uint32_t total = 0;
    // Open and Closed slots are left out: two humans, one computer and one open slot give 3.
    for (int32_t kind = LocalHuman; kind <= RemoteObserver; ++kind)
    {
        total += counts[kind];
    }
    return total;
}

void GameInfo::SetAutoTeams(bool on, uint32_t count)
{
    // Fewer than two teams make no division, so a request with count 1 is stored as off with count
    // 0. When on is false from the start, the count is stored as given.
    if (on && count < 2)
    {
        on = false;
        count = 0;
    }
    m_autoTeams = on;
    m_teamCount = count;
    if (on)
    {
        m_freeForAll = false;
    }
}

void GameInfo::SetFreeForAll(bool on)
{
    m_freeForAll = on;
    // Free-for-all excludes both kinds of team assignment. Turning it off only clears the flag and
    // does not bring the earlier team settings back.
    if (on)
    {
        m_autoTeams = false;
        m_teamCount = 0;
        m_teamsByRace = false;
    }
}

const GameInfo::Option* GameInfo::FindOption(uint32_t id, size_t* index) const
{
    for (size_t i = 0; i < m_options.size(); ++i)
    {
        if (m_options[i].id == id)
        {
            // The index is written only on a match, so a caller's variable keeps its value when
            // the option is absent.
            if (index != nullptr)
            {
                *index = i;
            }
            return &m_options[i];
        }
    }
    return nullptr;
}

void GameInfo::SetOption(uint32_t id, uint32_t choice)
{
    size_t index = 0;
    // An ID appears at most once, because a known one is overwritten. Once kMaxOptions are stored
    // a new ID is dropped without notice, while known ones can still be changed.
    if (FindOption(id, &index) != nullptr)
    {
        m_options[index].choice = choice;
    }
    else if (m_options.size() < kMaxOptions)
    {
        m_options.push_back(Option{id, choice});
    }
}

const GameInfo::Option* GameInfo::GetOptionAt(size_t index) const
{
    return index < m_options.size() ? &m_options[index] : nullptr;
}

void GameInfo::SetWinConditions(const std::vector<WinCondition>& winConditions)
{
    m_winConditions = winConditions;
    // The clean-up comes before the cut, so that invalid and repeated entries do not take places
    // from valid ones.
    RemoveInvalidWinConditions();
    if (m_winConditions.size() > kMaxWinConditions)
    {
        m_winConditions.resize(kMaxWinConditions);
    }
}

void GameInfo::RemoveInvalidWinConditions()
{
    const ModSetup* setup = ModSetup::Instance();
    size_t i = 0;
    while (i < m_winConditions.size())
    {
        const uint32_t id = m_winConditions[i].id;
        bool invalid = id == 0;
        // Without a ModSetup the IDs cannot be looked up, so only zeros and repeats are removed.
        if (!invalid && setup != nullptr)
        {
            const int32_t index = setup->FindWinConditionByCRC(id);
            invalid = index < 0 || setup->GetWinConditionName(index).empty();
        }
        if (invalid)
        {
            m_winConditions.erase(m_winConditions.begin() + static_cast<ptrdiff_t>(i));
            // i stays where it is, because the next entry has moved into this place.
            continue;
        }
        // The first of several equal IDs stays. Going from the back, an erase moves only entries
        // already checked. With 7 and 9 valid, the list 7, 0, 9, 7 first loses its last 7 and then
        // the 0, which leaves 7, 9.
        for (size_t later = m_winConditions.size(); later-- > i + 1;)
        {
            if (m_winConditions[later].id == id)
            {
                m_winConditions.erase(m_winConditions.begin() + static_cast<ptrdiff_t>(later));
            }
        }
        ++i;
    }
}

bool GameInfo::IsRecording() const
{
    // The type is compared as a whole, so only the plain campaign type is excluded from recording.
    return m_gameType != GT_SINGLEPLAYER_CAMPAIGN && m_recordGame;
}

uint32_t GameInfo::PickRandomSeed()
{
    uint32_t seed = 0;
    if (const char* value = Plat::Options::Get("randSeed"))
    {
        const long long number = std::strtoll(value, nullptr, 10);
        // "42" gives 42. Text without a leading number, a negative value or one above INT32_MAX
        // gives 0, and the clock is not used instead.
        seed = (number > 0 && number <= INT32_MAX) ? static_cast<uint32_t>(number) : 0;
    }
    else
    {
        const std::time_t now = std::time(nullptr);
        std::tm local{};
        localtime_r(&now, &local);
        // Only minutes and seconds count, so the seed repeats each hour: 12:34:56 gives 34 * 60 +
        // 56 = 2096.
        seed = static_cast<uint32_t>(local.tm_min * 60 + local.tm_sec);
    }
    m_randomSeed = seed;
    return seed;
}

void GameInfo::SetSessionName(std::u16string_view name)
{
    // Longer names are cut without notice; the limit counts UTF-16 units.
    m_sessionName = name.substr(0, kMaxSessionNameLength);
}

std::array<uint8_t, 16> GameInfo::NewGuidBytes()
{
    std::array<uint8_t, 16> bytes{};
    size_t filled = 0;
    while (filled < bytes.size())
    {
        // The call may deliver fewer bytes than asked for, so the loop continues after those
        // already filled. A signal interrupting it (EINTR) only causes another try.
        const ssize_t got = getrandom(bytes.data() + filled, bytes.size() - filled, 0);
        if (got > 0)
        {
            filled += static_cast<size_t>(got);
        }
        else if (got < 0 && errno != EINTR)
        {
            // No entropy call (a very old kernel): the library's device instead.
            std::random_device source;
            // All sixteen bytes are written again, including any that getrandom had already
            // delivered.
            for (uint8_t& byte : bytes)
            {
                byte = static_cast<uint8_t>(source());
            }
            break;
        }
    }
    // Only the upper four bits are replaced, so 0xAB becomes 0x4B. In the next line the upper two
    // bits are set, and 0xFF becomes 0xBF.
    bytes[6] = static_cast<uint8_t>((bytes[6] & 0x0F) | 0x40);  // version 4
    bytes[8] = static_cast<uint8_t>((bytes[8] & 0x3F) | 0x80);  // variant 1
    return bytes;
}

std::string GameInfo::FormatGuidText(const std::array<uint8_t, 16>& bytes)
{
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(36);
    for (size_t i = 0; i < bytes.size(); ++i)
    {
        // The dashes fall before these bytes and give groups of 8, 4, 4, 4 and 12 digits. With 32
        // digits and 4 dashes the text has the 36 characters reserved above.
        if (i == 4 || i == 6 || i == 8 || i == 10)
        {
            text.push_back('-');
        }
        text.push_back(kDigits[bytes[i] >> 4]);
        text.push_back(kDigits[bytes[i] & 0xF]);
    }
    return text;
}

std::string GameInfo::NewGuidText()
{
    return FormatGuidText(NewGuidBytes());
}

void GameInfo::SetGuid(const char* guid)
{
    // A null pointer keeps the current identifier, while an empty string clears it.
    if (guid == nullptr)
    {
        return;
    }
    m_guid = std::string_view(guid).substr(0, kMaxGuidLength);
}

void GetFirstWinConditionName(std::u16string& out, const GameInfo& gameInfo)
{
    // Cleared first, so the caller gets an empty text when there is no setup, no win condition or
    // an unknown ID.
    out.clear();
    const ModSetup* setup = ModSetup::Instance();
    const std::vector<GameInfo::WinCondition>& winConditions = gameInfo.GetWinConditions();
    if (setup == nullptr || winConditions.empty())
    {
        return;
    }
    const int32_t index = setup->FindWinConditionByCRC(winConditions.front().id);
    if (index >= 0)
    {
        setup->GetWinConditionTitle(out, index);
    }
}
