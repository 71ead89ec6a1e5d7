/*
 * Works on two stores: the network match that the stations share, and the application's own match
 * description. The lobby helpers read the match through GetMatchInfo and publish choices with
 * SetSlot; PopulateGameInfo later turns the agreed start values into the description. Random picks
 * share one generator, and a drawn race and hero travel in the slot's metadata while the slot
 * itself still says random, so DrawRandomSlotChoices belongs before the start. PopulateGameInfo
 * reseeds that generator, which makes later draws follow the match's seed. Functions handed a null
 * match fall back to the one FEHelper supplies.
 */
#include "game/game/src/frontend/scaleformfrontend/fehelper/matchsetuphelpers.h"

#include <algorithm>
#include <string>

#include "engine/base/utf.h"
#include "engine/debug/trace.h"
#include "engine/localizer/localizer.h"
#include "engine/util/random.h"
#include "engine/velloc/velloc.h"
#include "engine/velloc/vellocsave.h"
#include "game/game/src/app/gameapp.h"
#include "game/game/src/app/gameinfo/gameinfo.h"
#include "game/game/src/app/gameinfo/gameinfobuilders.h"
#include "game/game/src/app/gameinfo/gameinfoslotmetadata.h"
#include "game/game/src/app/profile/playerprofileman.h"
#include "game/game/src/frontend/scaleformfrontend/fehelper/onlineinterfaces.h"
#include "game/game/src/frontend/scaleformfrontend/fehelper/rankmanager.h"
#include "game/game/src/frontend/scaleformfrontend/herodisplay.h"
#include "game/gameengine/worldmanager.h"
#include "game/gamemod/contentmanagement/statlogging.h"
#include "game/gamemod/mod/teamcolourmanager.h"
#include "shared/assist/messagebuffer.h"
#include "shared/network/internal/interfaces/matchinterface.h"

namespace
{
// The description lives inside the application object, so the pointer is borrowed. It is null
// without an application, which PopulateGameInfo tests before filling anything.
GameInfo* ProgramGameInfo()
{
    GameApp* app = GameApp::Instance();
    return app != nullptr ? &app->GetGameInfo() : nullptr;
}

// An empty path is taken as a failed lookup; this is what sends FindSetupScenario on to its second
// list.
bool IsValidScenario(const ScenarioInfo& scenario)
{
    return !scenario.GetPath().empty();
}

// The chapter of the race at the index (a negative index: the race's first one) as the army
// colours a slot publishes; empty colours without the team-colour manager.
ArmyColours ChapterColours(uint8_t race, int32_t chapter)
{
    const TeamColourManager* colours = TeamColourManager::Instance();
    if (colours == nullptr)
    {
        return ArmyColours();
    }
    // The clamp comes before the cast, because -1 converted straight to size_t would be an
    // enormous index.
    return colours->ToColourRecord(
        colours->GetChapterAt(race, static_cast<size_t>(std::max(chapter, 0))));
}

// A random one of the race's default chapters (drawn from the set-up generator) as the army
// colours a slot publishes; the race's first chapter when it has no default one.
ArmyColours RandomChapterColours(uint8_t race)
{
    const TeamColourManager* colours = TeamColourManager::Instance();
    if (colours == nullptr)
    {
        return ArmyColours();
    }
    const std::vector<Chapter> chapters = colours->GetDefaultChapterList(race);
    if (chapters.empty())
    {
        return colours->ToColourRecord(colours->GetChapterAt(race, 0));
    }
    // The empty list has been handled above, so the bound is at least 1. The result is used
    // directly as an index and therefore has to stay below the bound.
    const uint32_t pick =
        MatchSetupHelpers::GetSetupRandom().GetMax(static_cast<uint32_t>(chapters.size()));
    return colours->ToColourRecord(chapters[pick]);
}

// Bytes are copied only after the write has succeeded, so a failed write yields an empty vector
// and not part of a record.
std::vector<uint8_t> EncodeSlotMetaData(const SlotMetaData& metaData)
{
    MessageBuffer buffer;
    std::vector<uint8_t> bytes;
    if (WriteSlotArmyColours(buffer, metaData))
    {
        buffer.CopyBytes(bytes);
    }
    return bytes;
}

// The last used chapter of the race, the race's first when it has none yet.
int32_t DefaultChapter(uint8_t race)
{
    const TeamColourManager* colours = TeamColourManager::Instance();
    return colours != nullptr ? std::max(colours->LookupIndex(race), 0) : 0;
}
}  // namespace

// Works in stages and stops at the first failure. Once the builder has run, false no longer means
// an untouched description: a computer slot out of range is found after the seed, GUID and match
// values have been stored. A caller must not start from the description after false.
bool PopulateGameInfo(uint32_t seed, const std::array<uint8_t, 16>& guid,
                      const ComputerAssignments& computerAssignments, int32_t syncLevel,
                      int32_t gameKind, Net::MatchInterface* match)
{
    // Seeding precedes the checks, so even a refused call restarts the shared generator's
    // sequence.
    MatchSetupHelpers::GetSetupRandom().SetSeed(seed);
    if (gameKind < kSetupKindSkirmish || gameKind > kSetupKindFreeForAll)
    {
        dbTracef("PopulateGameInfo - unknown game kind %d", gameKind);
        return false;
    }
    GameInfo* info = ProgramGameInfo();
    if (match == nullptr)
    {
        match = FEHelper::GetMatchInterface();
    }
    if (info == nullptr || match == nullptr)
    {
        dbTracef("PopulateGameInfo - no match description or no match");
        return false;
    }
    bool filled = false;
    // The range check above leaves only kinds 0, 1 and 4 for the default branch. A new kind needs
    // both the range and this switch extended, or it is refused or built as a skirmish.
    switch (gameKind)
    {
        case kSetupKindCoopCampaign:
            filled = BuildCoopCampaignGameInfo(*info);
            break;
        case kSetupKindSurvival:
            filled = BuildBastionGameInfo(*info, 1);
            break;
        default:
            filled = BuildGameInfoFromMatch(*info, 1);
            break;
    }
    if (!filled)
    {
        return false;
    }
    // Stored after the builder has run, so the agreed values replace whatever it left in these
    // fields.
    info->SetRandomSeed(seed);
    const std::string guidText = "{" + GameInfo::FormatGuidText(guid) + "}";
    if (guidText.size() > 255)
    {
        return false;
    }
    info->SetGuid(guidText.c_str());
    info->SetSyncCheckLevel(syncLevel);

    // The local station's id decides further down which computer players are simulated on this
    // machine.
    Net::StationInfo local;
    match->GetLocalStation(local);
    Net::MatchInfo matchInfo;
    match->GetMatchInfo(matchInfo);
    info->SetMatchFlag(matchInfo.serviceType == Net::AdvertisementInfo::kServiceLobby);
    info->SetMatchId(matchInfo.matchID);
    info->SetRanked(matchInfo.isRanked);
    info->SetMatchType(static_cast<int32_t>(matchInfo.matchTypeID));
    info->SetMatchStatsReported(false);

    const std::u16string computerText = Localizer::GetString(kComputerNameText).GetText();
    for (const SetupMessage::StationAssignment& entry : computerAssignments)
    {
        for (const uint32_t slot : entry.slots)
        {
            // The start record came from the host: a slot outside the description is refused
            // here rather than stopping the program.
            if (slot >= info->GetPlayerCount())
            {
                dbTracef("PopulateGameInfo - computer slot %u outside the description", slot);
                return false;
            }
            GameInfo::PlayerInfo& player = info->GetPlayerAt(slot);
            player.stationAddress = entry.station;
            // The kind is relative to this machine: where the local station is 7, an entry for
            // station 7 becomes LocalComputer and one for station 9 RemoteComputer. Station 9 sees
            // the reverse, while stationAddress is the same on both.
            player.kind = entry.station == local.stationID ? GameInfo::LocalComputer
                                                           : GameInfo::RemoteComputer;
            char16_t number[32] = {};
            // Slots count from 0 and the displayed number from 1, so slot 2 shows 3. The suffix
            // extends the name the builder left in the player.
            Localizer::ConvertNumber2Localized(slot + 1, number, std::size(number));
            std::u16string name = player.name + u" " + computerText + number;
            // The limit is 255 char16_t units. Taking the minimum matters for short names, which a
            // plain resize to 255 would pad with null characters.
            name.resize(std::min<size_t>(name.size(), 255));
            player.name = std::move(name);
        }
    }
    dbTracef("PopulateGameInfo - random seed:[%u], guid:[%s], sync level:[%d]", seed,
             guidText.c_str(), syncLevel);
    return true;
}

// A success takes exactly one draw from the set-up generator and a failure takes none. The result
// depends on the order of the candidate list as well as on the seed.
uint8_t GetRandomRaceID(uint32_t flags)
{
    const std::vector<uint8_t> candidates =
        FEHelpers::HeroListSource::Instance().GetRandomRaceCandidates(
            (flags & kRandomRacePlayable) != 0);
    if (candidates.empty())
    {
        dbTracef("GetRandomRaceID failed -- no available races!");
        return kNoRaceAvailable;
    }
    const uint32_t pick =
        MatchSetupHelpers::GetSetupRandom().GetMax(static_cast<uint32_t>(candidates.size()));
    return candidates[pick];
}

namespace MatchSetupHelpers
{
// Created on first use and then shared by every caller. It is returned by reference so that each
// draw advances the common state; a copy would repeat the same numbers.
Random& GetSetupRandom()
{
    static Random generator = []
    {
        // The 0 is only a starting value, replaced by SetRandomSeed before anyone can draw.
        Random seeded(0);
        seeded.SetRandomSeed();
        return seeded;
    }();
    return generator;
}

bool AreAllPlayersReady(int32_t allowStationFlag, const Net::MatchInterface* match)
{
    if (match == nullptr)
    {
        match = FEHelper::GetMatchInterface();
    }
    if (match == nullptr || !match->IsHost())
    {
        return false;
    }
    Net::MatchInfo info;
    if (!match->GetMatchInfo(info))
    {
        return false;
    }
    const int64_t revision = static_cast<int64_t>(info.changeNumber);
    std::vector<Net::MatchPlayerInfo> players;
    match->GetPlayers(players);
    // A lone player never counts as ready, and an empty player list is refused here too, before
    // the loop could pass it as having nobody unready.
    if (players.size() < 2)
    {
        return false;
    }
    for (const Net::MatchPlayerInfo& player : players)
    {
        Net::StationInfo station;
        if (!match->GetStation(player.stationID, station))
        {
            return false;
        }
        // The station flag can stand in for the ready mark, but not for the acknowledgement tested
        // next.
        const bool ready = player.slot.isReady || (allowStationFlag == 1 && station.stationFlag);
        // Being ready is not enough: with the match at change 12, a ready player whose station has
        // acknowledged only 11 has not confirmed the latest settings, so the answer is false.
        if (!ready || station.ackedChangeNumber != revision)
        {
            return false;
        }
    }
    return true;
}

// The file is loaded before the match is looked up, so a failed load ends the call with no slot or
// map changed. Slots are then chosen from the match info read before the map was set.
void ApplyDemoSetup(Net::MatchInterface* match)
{
    Velloc config("pvp_demo");
    if (!VellocSave::LoadLua(config, kDemoSetupFile, VellocSave::Mode::Data))
    {
        dbTracef("MatchSetupHelpers - Can't load file '%s'", kDemoSetupFile);
        return;
    }
    if (match == nullptr)
    {
        match = FEHelper::GetMatchInterface();
    }
    Net::MatchInfo info;
    if (match == nullptr || !match->GetMatchInfo(info))
    {
        return;
    }
    std::u16string map;
    // The map is optional: without the key the match keeps its map and the slots are still set.
    if (config.GetString("DemoMap", map))
    {
        match->SetMapName(map);
    }
    // Clamping comes before the cast because converting a double outside the byte range is
    // undefined. So -3 gives 0, 300 gives 255, and 2.9 is cut to 2.
    const auto number = [&](const char* key)
    {
        double value = 0.0;
        config.GetNumber(key, value);
        return static_cast<uint8_t>(std::clamp(value, 0.0, 255.0));
    };
    const uint8_t playerRace = number("DemoPlayerRace");
    const uint8_t playerHero = number("DemoPlayerHero");
    const uint8_t enemyRace = number("DemoEnemyRace");
    const uint8_t enemyHero = number("DemoEnemyHero");
    std::vector<uint8_t> playerMeta;
    std::vector<uint8_t> enemyMeta;
    // Both records are built before the loop, so the vectors stay alive for the SetSlot calls that
    // take their addresses.
    BuildSlotMetaData({&playerMeta, playerRace, Net::kSlotPlayer, DefaultChapter(playerRace)});
    BuildSlotMetaData({&enemyMeta, enemyRace, Net::kSlotComputer, DefaultChapter(enemyRace)});

    // Each flag lets only the first slot of its team be filled. With teams 0, 0, 1, 1 the first
    // and third slots are used, and the second and fourth are closed.
    bool playerPlaced = false;
    bool enemyPlaced = false;
    for (const Net::MatchSlotInfo& slot : info.slots)
    {
        if (!playerPlaced && slot.teamID == 0)
        {
            playerPlaced = true;
            match->SetSlot(slot.slotIndex, Net::kSlotPlayer, 0, playerHero, playerRace, 0,
                           &playerMeta, false, false);
        }
        else if (!enemyPlaced && slot.teamID == 1)
        {
            enemyPlaced = true;
            match->SetSlot(slot.slotIndex, Net::kSlotComputer, 1, enemyHero, enemyRace, 0,
                           &enemyMeta, false, false);
        }
        else
        {
            match->SetSlot(slot.slotIndex, Net::kSlotClosed, Net::kNoRace, Net::kNoRace,
                           Net::kNoRace, 0, nullptr, false, false);
        }
    }
}

bool PickRandomRaceAndHero(int32_t slotStatus, uint8_t& outRace, uint8_t& outHero)
{
    // Setting the failure values first keeps both outputs defined on every early return. They
    // change together at the end, so a race never comes back without a hero.
    outRace = kNoRaceAvailable;
    outHero = kNoRaceAvailable;
    const uint8_t race =
        GetRandomRaceID(slotStatus == Net::kSlotComputer ? kRandomRacePlayable
                                                         : kRandomRacePlayable | kRandomRaceAny);
    if (race == kNoRaceAvailable)
    {
        return false;
    }
    FEHelpers::HeroDisplayList heroes;
    FEHelpers::HeroListSource::Instance().GetRaceHeroList(race, heroes);
    // The hero index must fit a byte and stay clear of 254 and 255, which mean random and none. At
    // the limit of 254 heroes the indices run from 0 to 253.
    if (heroes.empty() || heroes.size() > 254)
    {
        dbTracef("PickRandomRaceAndHero - race %u has no hero to draw", race);
        return false;
    }
    outRace = race;
    // The race is drawn first and the hero second; swapping the draws would change what a given
    // seed produces.
    outHero = static_cast<uint8_t>(GetSetupRandom().GetMax(static_cast<uint32_t>(heroes.size())));
    return true;
}

bool BuildSlotMetaData(const SlotMetaDataRequest& request)
{
    // Tested before anything is drawn, so a request without an output does not advance the
    // generator.
    if (request.out == nullptr)
    {
        return false;
    }
    if (request.raceId == Net::kNoRace)
    {
        return true;
    }
    SlotMetaData metaData;
    uint8_t race = request.raceId;
    if (race == Net::kRandomRace)
    {
        if (!PickRandomRaceAndHero(request.slotKind, metaData.randomRaceId,
                                   metaData.randomHeroIndex))
        {
            return false;
        }
        // From here on the drawn race replaces 254. If race 3 and hero 1 were drawn, the record
        // holds 3 and 1, the colours of a chapter of race 3, and the user's rank with race 3.
        race = metaData.randomRaceId;
        metaData.colours = RandomChapterColours(race);
    }
    else
    {
        metaData.colours = ChapterColours(race, request.chapterIndex);
    }
    metaData.onlineLevel = GetLocalRaceRank(race);
    *request.out = EncodeSlotMetaData(metaData);
    return true;
}

void PopulateSlotsWithComputerPlayers(Net::MatchInterface* match)
{
    if (match == nullptr)
    {
        match = FEHelper::GetMatchInterface();
    }
    Net::MatchInfo info;
    if (match == nullptr || !match->IsHost() || !match->GetMatchInfo(info))
    {
        return;
    }
    Net::ProfileInfo local;
    FEHelper::GetLocalProfile(local);
    for (const Net::MatchSlotInfo& slot : info.slots)
    {
        // Open means no user: a slot held by anyone, the local user above all, stays.
        if (slot.status != Net::kSlotPlayer || slot.userID != 0 ||
            (local.userID != 0 && slot.userID == local.userID))
        {
            continue;
        }
        std::vector<uint8_t> metaData;
        // The metadata is built before the slot is touched, so a failed draw leaves this slot and
        // the later ones open, while slots filled earlier in the loop stay filled. Each slot makes
        // its own draw. The chapter index of -1 goes unread, since the race is random.
        if (!BuildSlotMetaData({&metaData, Net::kRandomRace, Net::kSlotComputer, -1}))
        {
            dbTracef("MatchSetupHelpers - no race for a computer player of slot %d",
                     slot.slotIndex);
            return;
        }
        // The match may keep a slot open (its last one): that slot stays as it is.
        if (match->SetSlot(slot.slotIndex, Net::kSlotComputer, slot.teamID, Net::kRandomRace,
                           Net::kRandomRace, 1, &metaData, false, false) != Net::kSlotComputer)
        {
            dbTracef("MatchSetupHelpers - the match kept slot %d open", slot.slotIndex);
        }
    }
}

uint8_t GetLastUsedRaceID()
{
    const PlayerProfile* profile = PlayerProfileMan::Current();
    int32_t stored = Net::kNoRace;
    // The range is checked on the full integer before narrowing: a stored 257 cast to a byte would
    // become 1 and pass for a real race.
    if (profile != nullptr &&
        profile->ReadSettingInt(kLastUsedRaceTable, kLastUsedRaceKey, stored) && stored >= 0 &&
        stored < Net::kNoRace)
    {
        const std::vector<uint8_t> playable =
            FEHelpers::HeroListSource::Instance().GetRandomRaceCandidates(true);
        // A race can be remembered and no longer be playable, so the stored value counts only
        // while it is among the candidates.
        if (std::find(playable.begin(), playable.end(), static_cast<uint8_t>(stored)) !=
            playable.end())
        {
            return static_cast<uint8_t>(stored);
        }
    }
    // Only this fallback advances the set-up generator; returning a remembered race draws nothing.
    return GetRandomRaceID(kRandomRacePlayable);
}

void SaveLastUsedRaceID(uint8_t raceId)
{
    PlayerProfile* profile = PlayerProfileMan::Current();
    // Race 255 does get stored, and GetLastUsedRaceID reads it back as no remembered race.
    if (profile != nullptr && raceId != Net::kRandomRace)
    {
        profile->SetSettingInt(kLastUsedRaceTable, kLastUsedRaceKey, raceId);
    }
}

// False is also the answer when there is no match or its info cannot be read, so it does not prove
// that another mode was chosen.
bool IsFreeForAllSetup(const Net::MatchInterface* match)
{
    if (match == nullptr)
    {
        match = FEHelper::GetMatchInterface();
    }
    Net::MatchInfo info;
    if (match == nullptr || !match->GetMatchInfo(info))
    {
        return false;
    }
    return IsFreeForAllMatch(info);
}

ScenarioInfo FindSetupScenario(std::u16string_view mapName)
{
    const WorldManager* world = WorldManager::Instance();
    if (world == nullptr)
    {
        return ScenarioInfo::Empty();
    }
    // The match holds map names as UTF-16, while the world manager is searched with UTF-8.
    const std::string name = base::Utf16ToUtf8(mapName);
    ScenarioInfo scenario = world->FindScenarioByFileName(name, true);
    if (!IsValidScenario(scenario))
    {
        scenario = world->FindScenarioInList(WorldManager::ScenarioList::TestAndMultiplayer, name);
    }
    return scenario;
}

ScenarioInfo FindFreeForAllScenario(std::u16string_view mapName)
{
    const WorldManager* world = WorldManager::Instance();
    if (world == nullptr)
    {
        return ScenarioInfo::Empty();
    }
    // No second list is tried here, so a caller has to check the scenario before using it.
    return world->FindScenarioInList(WorldManager::ScenarioList::FreeForAll,
                                     base::Utf16ToUtf8(mapName));
}

// Calling this again draws nothing for slots already done, because the published record then names
// a race. On failure, slots handled earlier in the loop keep their draws.
bool DrawRandomSlotChoices(Net::MatchInterface* match)
{
    if (match == nullptr)
    {
        match = FEHelper::GetMatchInterface();
    }
    Net::MatchInfo info;
    if (match == nullptr || !match->IsHost() || !match->GetMatchInfo(info))
    {
        return true;  // only the host draws
    }
    for (const Net::MatchSlotInfo& slot : info.slots)
    {
        // A player slot without a user is merely open and gets no draw.
        const bool holdsArmy = slot.status == Net::kSlotComputer ||
                               (slot.status == Net::kSlotPlayer && slot.userID != 0);
        if (!holdsArmy || slot.raceID != Net::kRandomRace)
        {
            continue;
        }
        SlotMetaData metaData;
        MessageBuffer buffer(slot.metaData);
        // Reading moves the buffer's position past the colour record; that position later marks
        // where the bytes to keep begin.
        const bool readable = ReadSlotArmyColours(buffer, metaData);
        if (readable && metaData.randomRaceId != Net::kNoRace)
        {
            continue;  // drawn when the choice was made
        }
        uint8_t race = kNoRaceAvailable;
        uint8_t hero = kNoRaceAvailable;
        if (!PickRandomRaceAndHero(slot.status, race, hero))
        {
            dbTracef("MatchSetupHelpers - no race available for the random choice of slot %d",
                     slot.slotIndex);
            return false;
        }
        // The draw goes into the slot's metadata, where every builder reads a random choice;
        // the slot keeps its random race, so the lobby does not count it as a change. What
        // follows the colours (a survival hero's loadout) stays as it was.
        std::vector<uint8_t> rest;
        if (readable)
        {
            // In metadata of 60 bytes whose colour record takes 48, the last 12 are carried over
            // and appended after the new record.
            rest.assign(slot.metaData.begin() + buffer.GetPosition(), slot.metaData.end());
        }
        else
        {
            // After a failed read the fields cannot be relied on, so the record starts afresh with
            // colours of the race just drawn. Nothing is carried over, since the end of the old
            // record is unknown.
            metaData = SlotMetaData();
            metaData.colours = ChapterColours(race, DefaultChapter(race));
        }
        // In a readable record only these two fields change; the colours and level published
        // earlier stay.
        metaData.randomRaceId = race;
        metaData.randomHeroIndex = hero;
        std::vector<uint8_t> bytes = EncodeSlotMetaData(metaData);
        bytes.insert(bytes.end(), rest.begin(), rest.end());
        match->SetSlot(slot.slotIndex, slot.status, Net::kNoRace, Net::kNoRace, Net::kNoRace,
                       slot.raceStat1, &bytes, false, false);
    }
    return true;
}
uint8_t GetLocalRaceRank(uint8_t raceId)
{
    const RankManager* ranks = RankManager::Instance();
    if (ranks == nullptr)
    {
        return 0;
    }
    const int32_t experience = StatLogging::Instance().GetLocalPvpExperience(raceId);
    // Negative experience becomes 0 before the cast, since -1 as an unsigned value would be
    // 4294967295 and look like a vast amount.
    const uint32_t rank = ranks->GetRank(static_cast<uint32_t>(std::max(experience, 0)));
    // The cap is applied at full width, before the rank is narrowed to a byte.
    return static_cast<uint8_t>(std::min<uint32_t>(rank, RankManager::kTopRank));
}

}  // namespace MatchSetupHelpers
