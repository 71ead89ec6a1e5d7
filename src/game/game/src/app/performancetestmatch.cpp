/*
 * Builds the skirmish of the performance test from the UI tuning: one local human against local
 * computers on a fixed map, with a fixed seed and listed races. SetUpPerformanceTestMatch reads
 * the entry, finds its scenario, and passes BuildPerformanceTestGameInfo the player's name and a
 * race lookup, so the builder itself needs neither profiles nor the mod. The caller's description
 * is replaced only when all of this has worked.
 */
#include "game/game/src/app/performancetestmatch.h"

#include <algorithm>

#include "engine/debug/trace.h"
#include "engine/localizer/localizer.h"
#include "game/game/src/app/gameinfo/gameinfo.h"
#include "game/game/src/app/profile/playerprofile.h"
#include "game/game/src/app/profile/playerprofileman.h"
#include "game/gameengine/scenarioinfo.h"
#include "game/gameengine/worldmanager.h"
#include "game/gamemod/mod/modsetup.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/propertybags/uiinfo.h"

namespace
{
constexpr const char* kNoScenario = "Couldn't find scenario for performance test!";
constexpr uint32_t kComputerNameText = 1500;
}  // namespace

// Resets `gameInfo` before anything else, so a refusal leaves it reset and not as it was; a caller
// that needs the old contents must pass a separate object.
bool BuildPerformanceTestGameInfo(GameInfo& gameInfo, const ScenarioInfo& scenario,
                                  const PerformanceTestEntry& entry, std::u16string_view playerName,
                                  const PerformanceRaceLookup& raceOf)
{
    gameInfo.Reset();
    // Taking the smaller of the two counts also keeps `entry.races[slot]` in range below.
    const int32_t maxPlayers =
        std::min<int32_t>(scenario.GetMaxPlayers(), static_cast<int32_t>(entry.races.size()));
    if (maxPlayers <= 0 || !gameInfo.SetPlayerCount(static_cast<size_t>(maxPlayers)))
    {
        gameInfo.Reset();
        return false;
    }
    gameInfo.SetGameType(GT_SINGLEPLAYER_SKIRMISH);
    gameInfo.SetScenario(scenario);
    const std::u16string& name = scenario.GetName();
    gameInfo.SetSessionName(std::u16string_view(name).substr(0, GameInfo::kMaxSessionNameLength));
    gameInfo.SetGuid(GameInfo::NewGuidText().c_str());
    gameInfo.SetRandomSeed(static_cast<uint32_t>(entry.seed));
    gameInfo.SetPerfTestMode(true);
    for (int32_t i = 0; i < maxPlayers; ++i)
    {
        const auto slot = static_cast<size_t>(i);
        gameInfo.ResetPlayer(slot, i == 0 ? GameInfo::LocalHuman : GameInfo::LocalComputer);
        GameInfo::PlayerInfo& player = gameInfo.GetPlayer(slot);
        player.ready = true;
        uint8_t raceId = ModSetup::kUnknownRace;
        std::string raceName;
        // Without a lookup, or when it refuses the index, the player keeps the race that
        // ResetPlayer left it.
        if (raceOf && raceOf(entry.races[slot], raceId, raceName))
        {
            player.raceId = raceId;
            player.raceName = raceName.substr(0, GameInfo::kMaxRaceNameLength);
        }
        if (i == 0)
        {
            player.name = playerName.empty() ? u"Local Human" : std::u16string(playerName);
            player.team = 0;
            continue;
        }
        LocString text;
        Localizer::FormatText(text, kComputerNameText, i);
        player.name = text.GetText();
        // Splits the slots into halves, the lower one with the human on team 0. With 8 players
        // slots 4 to 7 are team 1; with 5, slots 0 to 2 are team 0 and slots 3 and 4 team 1, so an
        // odd player goes to the human's side.
        player.team = 2 * i >= maxPlayers ? 1u : 0u;
    }
    return true;
}

bool ReadPerformanceTestEntry(PerformanceTestEntry& entry)
{
    const ModTuning::UIInfo* tuning = GetUITuningBag();
    if (tuning == nullptr)
    {
        return false;
    }
    entry.scenario = tuning->performanceTestMap;
    entry.seed = tuning->performanceTestSeed;
    // The two lists may differ in length: only the common part is copied, and further entries keep
    // the values they had.
    const size_t count = std::min(entry.races.size(), tuning->perfTestRaces.size());
    std::copy_n(tuning->perfTestRaces.begin(), count, entry.races.begin());
    return true;
}

bool SetUpPerformanceTestMatch(GameInfo& gameInfo)
{
    PerformanceTestEntry entry;
    const WorldManager* worlds = WorldManager::Instance();
    ScenarioInfo scenario;
    // The entry must be read first, since that call fills the scenario name tested at the end.
    if (ReadPerformanceTestEntry(entry) && worlds != nullptr && !entry.scenario.empty())
    {
        scenario =
            worlds->FindScenarioInList(WorldManager::ScenarioList::PerformanceTest, entry.scenario);
    }
    // One test for the several ways to end up without a map: no tuning, no world manager, or no
    // name in the entry all skip the search and leave `scenario` as constructed.
    if (scenario.GetFileName().empty())
    {
        dbTracef("%s", kNoScenario);
        return false;
    }
    const PlayerProfileMan* profiles = PlayerProfileMan::Instance();
    const PlayerProfile* profile = profiles != nullptr ? profiles->GetCurrentProfile() : nullptr;
    const ModSetup* setup = ModSetup::Instance();
    // The tuning gives a position in the mod's race list, not a race id, so it is checked against
    // the race count and then converted: with 4 races, 0 to 3 pass and 4 is refused. `id` may be
    // written even when the answer is false, so the caller uses it only on true.
    const auto raceOf = [setup](int32_t index, uint8_t& id, std::string& name)
    {
        if (setup == nullptr || index < 0 || static_cast<size_t>(index) >= setup->GetRaceCount())
        {
            return false;
        }
        id = setup->GetRaceIDAt(static_cast<size_t>(index));
        name = setup->GetRaceName(id);
        return !name.empty();
    };
    // Built aside, so that a refused scenario leaves the description as it was.
    GameInfo built;
    if (!BuildPerformanceTestGameInfo(built, scenario, entry,
                                      profile != nullptr ? profile->GetName() : u"", raceOf))
    {
        dbTracef("%s", kNoScenario);
        return false;
    }
    gameInfo = built;
    return true;
}
