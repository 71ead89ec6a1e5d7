/*
 * Tracks achievement progress and passes it to the achievement service. Game events arrive in
 * OnGameEvent, are filtered by player, game type and mode, and queue small writes that run later
 * on whichever tracker exists then; campaign and survival hooks write directly. Both paths end in
 * AddProgressByIndex or SetProgressByIndex, which check the right to write, the index and the
 * match role. Campaign progress is a bit mask with one bit per mission, extended in order by
 * SetMissionBit. Per-match values are cleared in OnGameStart, so it has to run before a match's
 * events are counted. Icons are requested by path and filled in when the service's event arrives.
 */
#include "game/gamemod/contentmanagement/modachievement.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <utility>

#include "engine/base/asciicase.h"
#include "engine/corvane/entity/entity.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/world.h"
#include "engine/debug/trace.h"
#include "engine/platform/options.h"
#include "game/gamemod/campaign/campaignmanager.h"
#include "game/gamemod/campaign/campaignnetwork.h"
#include "game/gamemod/campaign/campaignsquad.h"
#include "game/gamemod/campaign/campaignstate.h"
#include "game/gamemod/campaign/missionhistoryentry.h"
#include "game/gamemod/contentmanagement/bastionmanager.h"
#include "game/gamemod/contentmanagement/statlogging.h"
#include "game/gamemod/mod/modgameinterface.h"
#include "game/gamemod/mod/modmanager.h"
#include "game/gamemod/mod/modplayer.h"
#include "game/gamemod/mod/modsetup.h"
#include "game/gamemod/mod/modworld.h"
#include "game/gamemod/simulation/events/modgameevents.h"
#include "game/gamemod/simulation/extensions/combatext.h"
#include "game/gamemod/simulation/propertybags/abilitybag.h"
#include "game/gamemod/simulation/propertybags/achievementsdata.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/propertybags/weaponbag.h"
#include "game/gamemod/simulation/propertybags/weaponfamilybag.h"
#include "game/gamemod/simulation/weapon/weapon.h"
#include "shared/assist/taskinterface.h"
#include "shared/network/core/achievementevents.h"
#include "shared/network/core/achievementinterface.h"
#include "shared/network/internal/interfaces/networkmanager.h"

namespace
{
using Net::AchievementInterface;

// Bit-mask progress: every mission bit set is the target itself.
constexpr int32_t kBits = AchievementInterface::kProgressEqualsTarget;
// Counted progress: the achievement is due once the value reaches the target.
constexpr int32_t kCount = AchievementInterface::kProgressReachesTarget;
constexpr int32_t kMission = ModAchievement::kMissionTarget;

// Indices the tracker writes itself.
enum Index : int32_t
{
    // Each value is the position of a row in kAchievements and has to change with it; inserting a
    // row in the middle of the table shifts every index behind it.
    kKillMultipleEnemies = 0,
    kKillRetreating = 1,
    kCompleteCampaignEasy = 2,
    kCompleteCampaignNormal = 3,
    kCompleteCampaignHard = 4,
    kCompleteCampaignLegendary = 5,
    kCoopCompleteOneMission = 12,
    kCoopCompleteMissionsAsGuest = 13,
    kCoopCompleteCampaign = 14,
    kMaxOutDiscipline = 15,
    kWinForSalmant = 37,
    kWinForEbrisk = 38,
    kWinForMordrel = 39,
    kHoldVictoryPoints = 46,
    kSpammer = 48,
    kQuillanMultiplier = 61,
    kGeneralPointCap = 63,
    kGorrowMegaKill = 65,
    kKillWailers = 71,
    kHexcallerEnergyUsed = 69,
    kFlameEnemies = 70,
};

// The columns are service id, target and kind of progress. A target of 0 marks an achievement
// without a progress statistic, which is simply achieved or not.
const ModAchievement::AchievementRow kAchievements[ModAchievement::kAchievementCount] = {
    {"KillMultipleEnemies", 500, kCount},
    {"KillRetreating", 0, kCount},
    {"CompleteCampaignEasy", kMission, kBits},
    {"CompleteCampaignNormal", kMission, kBits},
    {"CompleteCampaignHard", kMission, kBits},
    {"CompleteCampaignLegendary", kMission, kBits},
    {"CompleteCampaignAsODV", kMission, kBits},
    {"CompleteCampaignAsGruknar", kMission, kBits},
    {"CompleteCampaignAsQeshari", kMission, kBits},
    {"CompleteCampaignASVyrmid", kMission, kBits},
    {"CompleteCampaignAsNethrax", kMission, kBits},
    {"CompleteCampaignAsIMK", kMission, kBits},
    {"Coop_CompleteOneMission", 0, kCount},
    {"Coop_CompleteMultipleMissionsAsGuest", 6, kCount},
    {"Coop_CompleteCampaign", kMission, kBits},
    {"MaxOutDisciplineInCampaign", 0, kCount},
    {"DefeatCorsane", 0, kCount},
    {"DefeatRenegadeIMKOnDolmara", 0, kCount},
    {"EscapeFromImperialFleet", 0, kCount},
    {"UnlockFinalMission", 0, kCount},
    {"UnlockAllUnitsInCampaign", 0, kCount},
    {"MP_Create3PlayerPartyAndPlayRanked", 0, kCount},
    {"MP_PlayMultipleRankedGames", 10, kCount},
    {"MP_ViewRecordedGame", 0, kCount},
    {"MP_MultipleRankedWins", 100, kCount},
    {"MP_MultipleQeshariGames", 20, kCount},
    {"MP_MultipleODVGames", 20, kCount},
    {"MP_MultipleGruknarGames", 20, kCount},
    {"MP_MultipleVyrmidGames", 20, kCount},
    {"MP_MultipleNethraxGames", 20, kCount},
    {"MP_MultipleIMKGames", 20, kCount},
    {"MP_EarnMultipleMVP", 20, kCount},
    {"MP_ReviveMultipleTimes", 30, kCount},
    {"MP_WinStreak", 0, kCount},
    {"MP_FlawlessVictory", 0, kCount},
    {"MP_PerfectVictory", 0, kCount},
    {"MP_UseArmyPainter", 0, kCount},
    {"MP_WinForSalmant", 0, kCount},
    {"MP_WinForEbrisk", 0, kCount},
    {"MP_WinForMordrel", 0, kCount},
    {"MP_WinRanked3v3WithAllNethraxHeroes", 0, kCount},
    {"MP_WinRanked3v3WithAllODVHeroes", 0, kCount},
    {"MP_WinRanked3v3WithAllQeshariHeroes", 0, kCount},
    {"MP_WinRanked3v3WithAllVyrmidHeroes", 0, kCount},
    {"MP_WinRanked3v3WithAllIMKHeroes", 0, kCount},
    {"MP_WinRanked3v3WithAllGruknarHeroes", 0, kCount},
    {"MP_FFA_HoldMultipleVictoryPoints", 0, kCount},
    {"MP_ConcedeAfterGG", 0, kCount},
    {"MP_Spammer", 0, kCount},
    {"MP_ReinforcementFromDifferentRaceUnit", 0, kCount},
    {"BN_HighScore01", 0, kCount},
    {"BN_HighScore02", 0, kCount},
    {"BN_HighScore03", 0, kCount},
    {"BN_HighScore04", 0, kCount},
    {"BN_HighScore05", 0, kCount},
    {"BN_MaxLevel", 0, kCount},
    {"BN_WinMaxWaveInMap01", 0, kCount},
    {"BN_WinMaxWaveInMap02", 0, kCount},
    {"BN_CaptainKills", 2500, kCount},
    {"BN_CaptainKillsInAMatch", 350, kCount},
    {"BN_QuillanRevives", 75, kCount},
    {"BN_QuillanMultiplier", 275, kCount},
    {"BN_GeneralKills", 2500, kCount},
    {"BN_GeneralPointCap", 10, kCount},
    {"BN_GorrowSuperheavyKills", 25, kCount},
    {"BN_GorrowMegaKill", 20, kCount},
    {"BN_BraskKills", 2500, kCount},
    {"BN_BraskKillsInAMatch", 350, kCount},
    {"BN_HexcallerCloneKiller", 0, kCount},
    {"BN_HexcallerEnergyUsed", 5000, kCount},
    {"FlameEnemies", 50, kCount},
    {"BN_KillWailers", 5, kCount},
    {"BN_FutureAchievementA", 100, kCount},
    {"BN_FutureAchievementB", 3, kCount},
    {"FutureAchievementC", 30, kCount},
};

// The campaign's missions in search order; rows 10 to 14 share the map that each race plays
// in its own way.
constexpr const char* kVyrmid = "xp2_vyrmid";
// The columns are race, map, bit and own achievement, with a null race for every race and -1 for
// no achievement. Bits must not decrease from row to row, because SetMissionBit stops at the first
// row that reaches the wanted bit. Together the bits make 4095.
const ModAchievement::MissionRow kMissions[] = {
    {nullptr, "ash_fields_vigil", 1, -1},       {nullptr, "ember_ford_hold", 2, 16},
    {nullptr, "cinder_hollow_raid", 4, -1},     {kVyrmid, "brood_depths", 8, -1},
    {nullptr, "slate_march_crossing", 16, -1},  {kVyrmid, "spire_ascent", 32, -1},
    {nullptr, "dolmara_renegades", 64, 17},     {nullptr, "glasswind_siege", 128, -1},
    {nullptr, "fleet_breakout", 256, 18},       {kVyrmid, "hive_heart", 512, -1},
    {"xp2_ordovar", "sundered_keep", 512, -1},  {"xp2_gruknar", "sundered_keep", 512, -1},
    {"xp2_qeshari", "sundered_keep", 512, -1},  {"xp2_nethrax", "sundered_keep", 512, -1},
    {"xp2_ironmark", "sundered_keep", 512, -1}, {nullptr, "last_ember_watch", 1024, -1},
    {nullptr, "ashfall_final", 2048, -1},
};

// Campaign race to its campaign achievement and its race id.
struct RaceCampaign
{
    const char* race;
    // An index into kAchievements, as are the numbers in the race match table below.
    int32_t achievement;
    uint8_t raceId;
};
const RaceCampaign kRaceCampaigns[] = {
    {"xp2_ordovar", 6, 1},  {"xp2_gruknar", 7, 3}, {"xp2_qeshari", 8, 2},
    {"xp2_nethrax", 10, 5}, {"xp2_vyrmid", 9, 4},  {"xp2_ironmark", 11, 6},
};

// Race id to the games-played and three-heroes achievements, ids 1 to 6.
constexpr std::array<std::pair<int32_t, int32_t>, 6> kRaceMatchAchievements = {{
    {26, 41},  // 1
    {25, 42},  // 2
    {27, 45},  // 3
    {28, 43},  // 4
    {29, 40},  // 5
    {30, 44},  // 6
}};

// Achievements are enabled only under these mod names, compared without regard to case.
constexpr const char* kAchievementMods[] = {"AFL2", "AFL2Multiplayer", "AFL2Bastion", "AFL2BNMP"};
constexpr const char* kFlameDamage[] = {
    "weapons\\weapon_damage\\core\\combustion",
    "weapons\\weapon_damage\\pvp\\flame_aoe_ability_pvp",
    "weapons\\weapon_damage\\pvp\\flame_pvp",
    "weapons\\weapon_damage\\xp2\\flame",
};
constexpr const char* kIconFolder = "DATA:UI\\textures\\fake_achievement_icon_path\\";
constexpr size_t kMaxIconPath = 255;
// Width and height in pixels. At four bytes a pixel an icon takes 64 * 64 * 4 = 16384 bytes, and
// other sizes are dropped.
constexpr int32_t kIconSize = 64;

// Game-type bits.
constexpr int32_t kOnlineTypes = 16 | 64 | 256 | 1024;
// A subset of the online types; holding victory points counts in these alone.
constexpr int32_t kOnlineFreeForAllTypes = 256 | 1024;
constexpr int32_t kPlaybackTypeBits = 2048;
constexpr size_t kHeldPointsGoal = 5;
constexpr int32_t kWorkhorseRace = 4;  // the hero race whose kills in a burst count
constexpr const char* kWailer = "ebps\\core\\race_qeshari\\wailer";
constexpr const char* kWailerScenario = "survive01";
constexpr int32_t kQuillanRace = 2;
constexpr int32_t kGeneralRace = 6;
constexpr int32_t kHexcallerRace = 5;

std::unique_ptr<ModAchievement> g_achievements;

int32_t GameType()
{
    const ModSetup* setup = ModSetup::Instance();
    // Without a setup the type is 0, which fails every bit test that asks for a certain game type.
    return setup != nullptr ? setup->GetRecord().gameType : 0;
}

bool InSurvival()
{
    const BastionManager* manager = BastionManager::Instance();
    return manager != nullptr && manager->IsActive();
}

// The scenario's file name without its folders and extension.
std::string_view ScenarioName()
{
    const ModSetup* setup = ModSetup::Instance();
    if (setup == nullptr)
    {
        return {};
    }
    std::string_view name = setup->GetRecord().scenarioFileName;
    // When no separator is found, npos + 1 wraps to 0 and the whole name is kept.
    name = name.substr(name.find_last_of("/\\:") + 1);
    // The name ends at its first dot, so "maps/survive01.ext" becomes "survive01". Without a dot,
    // npos keeps the rest.
    return name.substr(0, name.find('.'));
}

const ModPlayer* LocalPlayer()
{
    const ModGameInterface* game = ModGameInterface::Instance();
    // The cast gives null when the local player is not a ModPlayer, so callers need only one test
    // for a missing player.
    return game != nullptr ? dynamic_cast<const ModPlayer*>(game->GetLocalPlayer()) : nullptr;
}

// The race of the local player's hero in the survival mode: the local player's own race.
int32_t HeroRace()
{
    const ModPlayer* local = LocalPlayer();
    // -1 stands for no local player and equals none of the race ids the survival checks compare
    // with.
    return local != nullptr ? local->GetRaceID() : -1;
}

bool IsEnemyOfLocal(const World& world, const ModPlayer& local, const Player* other)
{
    return other != nullptr && world.QueryRelationship(local, *other) == WorldBase::REL_Enemy;
}

bool OnLocalTeam(const ModPlayer& local, const Player* player)
{
    // The local player is tested directly first, so the answer for that player does not depend on
    // what IsTeammate says about one's own id.
    return player != nullptr && (player == &local || local.IsTeammate(player->GetID()));
}

// Any weapon of the entity deals one of the flame damage types.
bool KillsWithFlame(const Entity& killer)
{
    // An entity without a combat extension has no weapons to examine and cannot count as a flame
    // killer.
    const CombatExt* combat = CombatExt::Of(killer);
    if (combat == nullptr)
    {
        return false;
    }
    return std::any_of(combat->GetActiveWeapons().begin(), combat->GetActiveWeapons().end(),
                       [](const Weapon* weapon)
                       {
                           const WeaponBag* bag =
                               weapon != nullptr ? weapon->GetWeaponBag() : nullptr;
                           // The damage type hangs on the weapon's family, so a weapon without a
                           // bag or a family does not count as flame.
                           return bag != nullptr && bag->familyBag != nullptr &&
                                  ModAchievement::IsFlameDamage(bag->familyBag->damageType);
                       });
}

// Whether the local machine's match role allows the write.
bool RoleAllows(int32_t role)
{
    // Writes open to any session pass before the network is touched, so they also work offline.
    if (role == ModAchievement::kAnySession)
    {
        return true;
    }
    Net::NetworkManager* network = Net::NetworkManager::Get();
    Net::MatchInterface* match = network != nullptr ? network->GetMatchInterface() : nullptr;
    Net::MatchInfo info;
    // Without a match there is neither host nor guest, so both of those roles are refused.
    if (match == nullptr || !match->GetMatchInfo(info))
    {
        return false;
    }
    // A role that is neither host nor guest falls through to false.
    return role == ModAchievement::kHostSession
               ? match->IsHost()
               : role == ModAchievement::kGuestSession && !match->IsHost();
}

bool IsGuestOfConnectedMatch()
{
    return RoleAllows(ModAchievement::kGuestSession);
}

// Work handed from the simulation thread to the presentation update: it runs on the tracker
// that exists then, if any.
class AchievementTask final : public TaskInterface::Task
{
public:
    // The work is moved into the task, which keeps the captured values alive until Execute runs.
    explicit AchievementTask(std::function<void(ModAchievement&)> work) : m_work(std::move(work)) {}
    int GetChannel() const override { return TaskInterface::TC_Presentation; }
    void Execute() override
    {
        // The tracker is looked up on execution instead of being captured, because it may have
        // been destroyed or replaced while the task waited.
        if (ModAchievement* tracker = ModAchievement::Instance())
        {
            m_work(*tracker);
        }
    }

private:
    std::function<void(ModAchievement&)> m_work;
};
}  // namespace

// ---- The kill window -----------------------------------------------------------------------

template <size_t N>
int32_t AchievementKillWindow<N>::CountKill(int32_t tick)
{
    // Counts a kill and returns the number of kills within the last N ticks. Kills of one tick
    // share a slot; a new tick takes the next slot in the ring and overwrites the oldest. N slots
    // are enough, since N ticks hold at most N different tick values. Ticks are expected not to go
    // backwards.
    if (m_pairs[m_index].tick == tick)
    {
        ++m_pairs[m_index].count;
    }
    else
    {
        m_index = (m_index + 1) % static_cast<int32_t>(N);
        m_pairs[m_index] = {tick, 1};
    }
    int32_t sum = 0;
    for (const Pair& pair : m_pairs)
    {
        // The window includes the current tick. For N = 10, with two kills at tick 100 and one at
        // 105, the sum at 105 is 3. A kill at 110 gives 2, because 110 - 100 is no longer below
        // 10.
        if (tick - pair.tick < static_cast<int32_t>(N))
        {
            sum += pair.count;
        }
    }
    return sum;
}

// CountKill is defined in this source file, so other files can link only to the sizes instantiated
// here. Another window size needs its own line.
template class AchievementKillWindow<10>;
template class AchievementKillWindow<50>;

// ---- Tables and life -----------------------------------------------------------------------

std::span<const ModAchievement::AchievementRow> ModAchievement::GetAchievementTable()
{
    return kAchievements;
}

std::span<const ModAchievement::MissionRow> ModAchievement::GetMissionTable()
{
    return kMissions;
}

int32_t ModAchievement::FindAchievementIndex(std::string_view id)
{
    for (int32_t i = 0; i < kAchievementCount; ++i)
    {
        if (id == kAchievements[i].id)
        {
            return i;
        }
    }
    // -1 is refused by the index checks of the progress methods, so an unknown id can be passed on
    // without writing anything.
    return -1;
}

std::string ModAchievement::GetProgressStatistic(int32_t index)
{
    // Achievements with target 0 have no statistic, and the empty string reports that to the
    // caller. The range test must come first because it protects the table access.
    if (index < 0 || index > kMaxAchievementIndex || kAchievements[index].target == 0)
    {
        return {};
    }
    return std::string("Progress_") + kAchievements[index].id;
}

ModAchievement* ModAchievement::Instance()
{
    return g_achievements.get();
}

bool ModAchievement::ShouldEnable(std::string_view modName)
{
    // The dev option turns achievements off for every mod, whatever its name.
    if (Plat::Options::Exist("dev"))
    {
        return false;
    }
    return std::any_of(std::begin(kAchievementMods), std::end(kAchievementMods),
                       [modName](const char* name) { return base::EqualsNoCase(modName, name); });
}

void ModAchievement::Create()
{
    const ModManager* mods = ModManager::Instance();
    const ModInfo* mod = mods != nullptr ? mods->GetCurrentMod() : nullptr;
    // With no current mod a tracker is still created, but disabled.
    Create(mod != nullptr && ShouldEnable(mod->name));
}

void ModAchievement::Create(bool enabled)
{
    // The hooks are detached before the old tracker goes, so they cannot call into a destroyed
    // object.
    CampaignAchievementHooks::Install(nullptr);
    // The old tracker is destroyed before the new one is built. Assigning directly would construct
    // the new one first, and both would exist for a moment.
    g_achievements.reset();
    g_achievements = std::make_unique<ModAchievement>(enabled);
    // The hooks receive a plain pointer, while g_achievements keeps the ownership.
    CampaignAchievementHooks::Install(g_achievements.get());
}

void ModAchievement::Destroy()
{
    // The same order as in Create: detach the hooks, then destroy.
    CampaignAchievementHooks::Install(nullptr);
    g_achievements.reset();
}

ModAchievement::ModAchievement(bool enabled) : m_enabled(enabled)
{
    AchievementInterface& service = AchievementInterface::Get();
    // The whole table is registered between BeginLoad and EndLoad, even for a disabled tracker, so
    // reading achievements does not depend on m_enabled.
    service.BeginLoad();
    for (int32_t i = 0; i < kAchievementCount; ++i)
    {
        service.Load(kAchievements[i].id, GetProgressStatistic(i).c_str(), kAchievements[i].target,
                     kAchievements[i].kind);
    }
    service.EndLoad();
}

ModAchievement::~ModAchievement()
{
    // The event system holds a pointer to this tracker, so a tracker destroyed during a match has
    // to remove itself first.
    OnGameEnd();
}

// ---- Match ---------------------------------------------------------------------------------

void ModAchievement::OnGameStart()
{
    GameEventSys* events = GameEventSys::Instance();
    // A second start without an end in between does not register the listener twice. The values
    // below are reset in either case.
    if (events != nullptr && !events->HasListener(this))
    {
        events->AddListener(this);
        m_listening = true;
    }
    m_heldVictoryPoints.clear();
    m_matchValues.clear();
    m_ggTime = 0.0f;
    m_pointCapCount = 0;
    m_multiplier = 0.0f;
    m_currentWave = 0;
    m_killWindow.Clear();
    m_killWindow50.Clear();
    int32_t best = 0;
    if (CanWrite() &&
        AchievementInterface::Get().GetProgress(kAchievements[kGorrowMegaKill].id, best))
    {
        // The best burst stored so far becomes the mark to beat, so a match writes only when it
        // improves on it. When it cannot be read, the mark starts at zero.
        m_matchValues[kGorrowMegaKill] = best;
    }
}

void ModAchievement::OnGameEnd()
{
    GameEventSys* events = GameEventSys::Instance();
    // Can be called repeatedly, as the destructor calls it again after a normal end. The listener
    // is removed only if this tracker added it and it is still registered.
    if (m_listening && events != nullptr && events->HasListener(this))
    {
        events->RemoveListener(this);
    }
    m_listening = false;
}

// Sends each event to its handler. A handler must not write to the service itself but go through
// QueueWrite or Queue, since events come from the simulation and progress is written in the
// presentation update.
void ModAchievement::OnGameEvent(const GameEventSys::Event& event)
{
    if (!m_enabled)
    {
        return;
    }
    switch (event.code)
    {
        case GameEventSys::GE_UpgradeComplete:
            // Only upgrades of the local player may set a patron mark. Requiring a player in the
            // event keeps two null pointers from comparing equal.
            if (const auto* upgrade = dynamic_cast<const UpgradeGameEvent*>(&event);
                upgrade != nullptr && upgrade->player != nullptr &&
                upgrade->player == LocalPlayer())
            {
                OnPatronBlueprint(upgrade->upgrade);
            }
            break;
        case GameEventSys::GE_SquadCreated:
            OnSquadCreated(event);
            break;
        case GameEventSys::GE_EntityKilled:
            OnEntityKilled(event);
            break;
        case GameEventSys::GE_StrategicPointChanged:
            OnStrategicPointChanged(event);
            break;
        case GameEventSys::GE_AbilityExecuted:
            OnAbilityExecuted(event);
            break;
        case GameEventSys::GE_SquadXPGained:
            // The campaign's squads are read on the main thread.
            if (CanWrite() && CampaignManager::Exists())
            {
                // The lambda captures nothing, so the squads are read in the state they have when
                // the task runs, not when the experience was gained.
                Queue([](ModAchievement& tracker) { tracker.CheckMaxDiscipline(); });
            }
            break;
        default:
            break;
    }
}

void ModAchievement::OnPatronBlueprint(const PropertyBagGroup* blueprint)
{
    const ModTuning::AchievementsData* tuning = GetAchievementsTuningBag();
    if (tuning == nullptr || blueprint == nullptr)
    {
        return;
    }
    // The order follows the index GetPatronIndex returns and must match the rows of kRules in
    // CheckPatronWin. It differs from the order of the achievement indices: patron 1 is
    // kWinForMordrel, 39, and patron 2 is kWinForEbrisk, 38.
    constexpr int32_t kPatronMarks[] = {kWinForSalmant, kWinForMordrel, kWinForEbrisk};
    const int32_t patron = tuning->GetPatronIndex(blueprint);
    if (patron >= 0)
    {
        // The mark only notes that the patron was used in this match. CheckPatronWin turns it into
        // progress, and OnGameStart clears it.
        m_matchValues[kPatronMarks[patron]] = 1;
    }
}

void ModAchievement::OnSquadCreated(const GameEventSys::Event& event)
{
    const auto* created = dynamic_cast<const SquadGameEvent*>(&event);
    const ModPlayer* local = LocalPlayer();
    const World* world = ModGameInterface::GetWorld();
    const Squad* squad =
        created != nullptr && world != nullptr ? world->GetSquadFromID(created->squadID) : nullptr;
    if (local == nullptr || squad == nullptr || squad->GetOwnerID() != local->GetID())
    {
        return;
    }
    // Patron marks are taken before the game type is tested, so they are set in every type of
    // game.
    OnPatronBlueprint(squad->GetBlueprint());
    const int32_t type = GameType();
    if ((type & kOnlineTypes) == 0 || (type & ModSetup::kSurvivalTypes) != 0)
    {
        return;
    }
    for (const uint32_t id : local->GetSquads())
    {
        const Squad* other = world->GetSquadFromID(id);
        // The new squad may already be in the player's list, so it is skipped by id. Otherwise it
        // would match its own blueprint.
        if (id != squad->GetID() && other != nullptr &&
            other->GetBlueprint() == squad->GetBlueprint())
        {
            QueueWrite(kSpammer, 1, false);
            // One match is enough, so a created squad queues at most one write however many squads
            // of its kind exist.
            return;
        }
    }
}

void ModAchievement::OnEntityKilled(const GameEventSys::Event& event)
{
    const auto* killed = dynamic_cast<const EntityKilledGameEvent*>(&event);
    const ModPlayer* local = LocalPlayer();
    const World* world = ModGameInterface::GetWorld();
    // Kills made while the letterbox is on do not count, and neither do kills without a local
    // player or a world.
    if (m_letterbox || killed == nullptr || local == nullptr || world == nullptr)
    {
        return;
    }
    const Entity* victim = world->GetEntityFromID(killed->entityID);
    const Entity* killer = world->GetEntityFromID(killed->killerID);
    // Either link is enough: the killing entity belongs to the local player, or the event names
    // that player as the killer. The second still credits a kill when the killing entity can no
    // longer be found.
    const bool byLocal = (killer != nullptr && killer->GetOwnerID() == local->GetID()) ||
                         killed->killerPlayerID == local->GetID();
    const bool enemy = IsEnemyOfLocal(*world, *local, killed->player);
    if (!byLocal || !enemy)
    {
        return;
    }
    const int32_t type = GameType();
    // This needs the killing entity itself, because its weapons are examined. A kill credited only
    // through the player id does not count here.
    if (type != kPlaybackTypeBits && killer != nullptr && KillsWithFlame(*killer))
    {
        QueueWrite(kFlameEnemies, 1, false);
    }
    const CampaignManager* campaign = CampaignManager::Instance();
    if ((type & ModSetup::kCampaignTypes) != 0 && campaign != nullptr &&
        campaign->GetNetwork() != nullptr)
    {
        // Each kill adds one to a counter whose target is 500.
        QueueWrite(kKillMultipleEnemies, 1, false);
    }
    else if (InSurvival())
    {
        if (HeroRace() == kWorkhorseRace)
        {
            // Kills are counted for this hero race only, and the window sees each one even when it
            // sets no new best.
            const int32_t burst = m_killWindow.CountKill(static_cast<int32_t>(world->GetTick()));
            // A burst of 12 after a best of 12 writes nothing, while 13 is written and becomes the
            // new mark. The service therefore gets rising values, not one write per kill.
            if (burst > m_matchValues[kGorrowMegaKill])
            {
                m_matchValues[kGorrowMegaKill] = burst;
                QueueWrite(kGorrowMegaKill, burst, true);
            }
        }
        const PropertyBagGroup* blueprint = victim != nullptr ? victim->GetBlueprint() : nullptr;
        // Both blueprint and scenario have to match, without regard to case. The victim may
        // already be gone from the world, in which case the kill does not count here.
        if (blueprint != nullptr && base::EqualsNoCase(blueprint->GetFilename(), kWailer) &&
            base::EqualsNoCase(ScenarioName(), kWailerScenario))
        {
            QueueWrite(kKillWailers, 1, false);
        }
    }
}

void ModAchievement::OnStrategicPointChanged(const GameEventSys::Event& event)
{
    const auto* change = dynamic_cast<const StrategicPointGameEvent*>(&event);
    const ModPlayer* local = LocalPlayer();
    if (change == nullptr || local == nullptr || (GameType() & kOnlineFreeForAllTypes) == 0 ||
        !OnLocalTeam(*local, change->player))
    {
        return;
    }
    if (change->kind == 0)
    {
        // A point reported again while it is in the list must not count twice towards the goal of
        // 5.
        if (std::find(m_heldVictoryPoints.begin(), m_heldVictoryPoints.end(), change->pointID) ==
            m_heldVictoryPoints.end())
        {
            m_heldVictoryPoints.push_back(change->pointID);
        }
        // The size is tested after each change of kind 0, so with the goal reached further changes
        // queue the write again.
        if (m_heldVictoryPoints.size() >= kHeldPointsGoal)
        {
            QueueWrite(kHoldVictoryPoints, 1, false);
        }
    }
    else if (change->kind == 3)
    {
        // Removing a point that is not in the list does nothing. Kinds other than 0 and 3 leave
        // the list alone.
        std::erase(m_heldVictoryPoints, change->pointID);
    }
}

void ModAchievement::OnAbilityExecuted(const GameEventSys::Event& event)
{
    const auto* used = dynamic_cast<const AbilityExecutedEvent*>(&event);
    const ModPlayer* local = LocalPlayer();
    if (used == nullptr || used->blueprint == nullptr || local == nullptr ||
        used->player != local || !InSurvival() || HeroRace() != kHexcallerRace)
    {
        return;
    }
    const AbilityBag* ability = RequireAbilityBag(*used->blueprint);
    // The cost depends on the squad that used the ability, and its fraction is dropped: a cost of
    // 37.5 adds 37 towards the target of 5000.
    const int32_t energy =
        ability != nullptr
            ? static_cast<int32_t>(ability->GetEnergyCostForSquad(used->user.GetSquad()))
            : 0;
    // Free abilities, and those costing less than one point, queue nothing.
    if (energy > 0)
    {
        QueueWrite(kHexcallerEnergyUsed, energy, false);
    }
}

void ModAchievement::QueueWrite(int32_t index, int32_t value, bool set)
{
    // Testing here saves a task that could do nothing. The progress methods test again when the
    // task runs, since the state may have changed by then.
    if (!CanWrite())
    {
        return;
    }
    Queue(
        [index, value, set](ModAchievement& tracker)
        {
            set ? tracker.SetProgressByIndex(index, value, kAnySession)
                : tracker.AddProgressByIndex(index, value, kAnySession);
        });
}

void ModAchievement::Queue(std::function<void(ModAchievement&)> work)
{
    // The task goes to the game's task interface, which takes ownership of it.
    const ModGameInterface* game = ModGameInterface::Instance();
    TaskInterface* tasks = game != nullptr ? game->GetTaskInterface() : nullptr;
    auto task = std::make_unique<AchievementTask>(std::move(work));
    if (tasks == nullptr)
    {
        // Without a task interface the work runs at once on the calling thread. It still goes
        // through the current tracker instance, so it is dropped when none is installed.
        task->Execute();
        return;
    }
    tasks->AddTask(std::move(task));
}

// ---- Progress ------------------------------------------------------------------------------

void ModAchievement::AddProgressByIndex(int32_t index, int32_t amount, int32_t role)
{
    if (!CanWrite() || index < 0 || index > kMaxAchievementIndex || !RoleAllows(role))
    {
        return;
    }
    // The service decides by the registered target whether this is progress or a grant; callers
    // pass 1 for achievements without a statistic.
    AchievementInterface::Get().SetProgressOrGrant(kAchievements[index].id, amount);
}

void ModAchievement::SetProgressByIndex(int32_t index, int32_t value, int32_t role)
{
    if (!CanWrite() || index < 0 || index > kMaxAchievementIndex || !RoleAllows(role))
    {
        return;
    }
    // The value replaces the stored one, so callers pass a total such as a mission mask or a best
    // result, not an increase.
    AchievementInterface::Get().SetProgress(kAchievements[index].id, value);
}

int32_t ModAchievement::GetProgress(int32_t index) const
{
    if (index < 0 || index > kMaxAchievementIndex)
    {
        return 0;
    }
    AchievementInterface& service = AchievementInterface::Get();
    int32_t value = 0;
    if (kAchievements[index].target != 0)
    {
        // A failed read counts as no progress.
        return service.GetProgress(kAchievements[index].id, value) ? value : 0;
    }
    bool achieved = false;
    // Achievements without a statistic report 1 when achieved and 0 otherwise, also when the
    // service cannot answer.
    return service.IsAchieved(kAchievements[index].id, achieved) && achieved ? 1 : 0;
}

int32_t ModAchievement::GetGuestMissionsProgress() const
{
    return GetProgress(kCoopCompleteMissionsAsGuest);
}

int32_t ModAchievement::GetRaceGamesAchievement(int32_t raceId)
{
    // Race ids start at 1 and the table at 0. Race 2 gives 25 here and 42 in
    // GetRaceHeroesAchievement; an unknown race gives -1, which the progress methods ignore.
    return raceId >= 1 && raceId <= 6 ? kRaceMatchAchievements[raceId - 1].first : -1;
}

int32_t ModAchievement::GetRaceHeroesAchievement(int32_t raceId)
{
    return raceId >= 1 && raceId <= 6 ? kRaceMatchAchievements[raceId - 1].second : -1;
}

// ---- Hooks ---------------------------------------------------------------------------------

void ModAchievement::CheckPatronWin(const PropertyBagGroup* blueprint)
{
    const ModTuning::AchievementsData* tuning = GetAchievementsTuningBag();
    // A missing tuning bag or blueprint is treated like a blueprint that belongs to no patron.
    const int32_t patron =
        tuning != nullptr && blueprint != nullptr ? tuning->GetPatronIndex(blueprint) : -1;
    // The patron's own mark and the marks that must be absent.
    constexpr std::array<std::array<int32_t, 3>, 3> kRules = {{
        {kWinForSalmant, kWinForEbrisk, kWinForMordrel},
        {kWinForMordrel, kWinForSalmant, kWinForEbrisk},
        {kWinForEbrisk, kWinForSalmant, kWinForMordrel},
    }};
    if (patron < 0)
    {
        return;
    }
    // The rows are in patron index order, the same as kPatronMarks in OnPatronBlueprint.
    const auto& rule = kRules[static_cast<size_t>(patron)];
    const auto marked = [this](int32_t index)
    {
        // Looked up with find because operator[] would add an entry for each index it is asked
        // about.
        const auto found = m_matchValues.find(index);
        return found != m_matchValues.end() && found->second != 0;
    };
    // The win counts only if neither of the other patrons was used in the match. The patron's own
    // mark is not required, since the blueprint passed in already names it.
    if (!marked(rule[1]) && !marked(rule[2]))
    {
        AddProgressByIndex(rule[0], 1, kAnySession);
    }
}

void ModAchievement::OnMissionCompleted(std::string_view missionName)
{
    const CampaignManager* campaign = CampaignManager::Instance();
    const CampaignState* state = campaign != nullptr ? campaign->GetCurrentState() : nullptr;
    if (state == nullptr)
    {
        return;
    }
    // A campaign network with a valid id is what makes the mission count as cooperative.
    OnMissionCompleted(missionName, campaign->GetCurrentCampaignKey(), state->GetDifficulty(),
                       CampaignNetworkHasValidID(campaign->GetNetwork()));
}

void ModAchievement::OnMissionCompleted(std::string_view missionName, std::string_view campaignRace,
                                        int32_t difficulty, bool cooperative)
{
    if (cooperative)
    {
        // Cooperative counts come before the table search, so a mission whose map is not in the
        // table still adds to them.
        AddProgressByIndex(kCoopCompleteOneMission, 1, kAnySession);
        if (IsGuestOfConnectedMatch())
        {
            AddProgressByIndex(kCoopCompleteMissionsAsGuest, 1, kGuestSession);
        }
    }
    const auto row = std::find_if(
        std::begin(kMissions), std::end(kMissions),
        [&](const MissionRow& mission)
        {
            // A shared map is told apart by race. "sundered_keep" finds the row of the campaign's
            // race, and a race without a row there finds none and ends the method below.
            return base::EqualsNoCase(mission.map, missionName) &&
                   (mission.race == nullptr || base::EqualsNoCase(mission.race, campaignRace));
        });
    if (row == std::end(kMissions))
    {
        return;
    }
    if (cooperative)
    {
        SetMissionBit(kCoopCompleteCampaign, row->bit, campaignRace);
    }
    const auto race = std::find_if(std::begin(kRaceCampaigns), std::end(kRaceCampaigns),
                                   [campaignRace](const RaceCampaign& entry)
                                   { return base::EqualsNoCase(entry.race, campaignRace); });
    // An unknown race loses only its own campaign achievement; the difficulty achievements below
    // still advance.
    if (race != std::end(kRaceCampaigns))
    {
        SetMissionBit(race->achievement, row->bit, campaignRace);
    }
    // Each difficulty counts for the ones below it too.
    for (int32_t level = std::clamp(difficulty, 0, 3); level >= 0; --level)
    {
        // Difficulty 2 updates the indices 4, 3 and 2. The clamp keeps an unexpected difficulty
        // within the four campaign rows.
        SetMissionBit(kCompleteCampaignEasy + level, row->bit, campaignRace);
    }
    // The race's whole campaign won: the statistics learn of it.
    int32_t raceProgress = 0;
    // The progress is read back after SetMissionBit, so the mission just completed is included.
    // Only a full mask passes, and a lower one reports nothing.
    if (race != std::end(kRaceCampaigns) && CanWrite() &&
        AchievementInterface::Get().GetProgress(kAchievements[race->achievement].id,
                                                raceProgress) &&
        (raceProgress & kMission) == kMission)
    {
        StatLogging::Instance().UpdateCampaignCompletionStat(difficulty, race->raceId);
    }
    // Some missions also have an achievement of their own, which does not depend on the order the
    // campaign was played in.
    if (row->achievement >= 0)
    {
        AddProgressByIndex(row->achievement, 1, kAnySession);
    }
}

void ModAchievement::SetMissionBit(int32_t achievement, int32_t bit, std::string_view campaignRace)
{
    // Adds a mission to a campaign mask, but only if this race's earlier missions are already in
    // it. A mission played out of order changes nothing, and a progress that cannot be read is
    // never overwritten.
    int32_t progress = 0;
    if (!CanWrite() ||
        !AchievementInterface::Get().GetProgress(kAchievements[achievement].id, progress))
    {
        return;
    }
    int32_t reached = 0;   // every row up to and including the mission's
    int32_t required = 0;  // this race's rows before it
    for (const MissionRow& row : kMissions)
    {
        // Takes the bits of all races, so missions this race never plays are filled in as it
        // passes them. Otherwise its mask could not become complete.
        reached |= row.bit;
        // The break comes before the required part, so the mission itself is not demanded. For bit
        // 16 and a race other than xp2_vyrmid, required is 1 + 2 + 4 = 7 and reached is 31: a
        // progress of 7 becomes 31, while a progress of 3 stays. For xp2_vyrmid, required is 15.
        if (row.bit >= bit)
        {
            break;
        }
        if (row.race == nullptr || base::EqualsNoCase(row.race, campaignRace))
        {
            required |= row.bit;
        }
    }
    // Replaying an earlier mission keeps the bits of the later ones.
    if ((progress & required) == required && (progress | reached) != progress)
    {
        SetProgressByIndex(achievement, progress | reached, kAnySession);
    }
}

void ModAchievement::CheckMaxDiscipline()
{
    const CampaignManager* campaign = CampaignManager::Instance();
    if (const CampaignState* state = campaign != nullptr ? campaign->GetCurrentState() : nullptr)
    {
        CheckMaxDiscipline(*state, CampaignNetworkHasValidID(campaign->GetNetwork()));
    }
}

void ModAchievement::CheckMaxDiscipline(const CampaignState& state, bool cooperative)
{
    // In a cooperative campaign only the host may write this; otherwise the session does not
    // matter.
    const int32_t role = cooperative ? kHostSession : kAnySession;
    for (int32_t i = 0; i < state.GetSquadCount(); ++i)
    {
        const CampaignSquad* squad = state.GetSquad(i);
        // A squad without a level table is passed over before its caps are asked for.
        if (squad == nullptr || squad->GetLevelTable() == nullptr)
        {
            continue;
        }
        for (uint32_t category = 0; category < 5; ++category)
        {
            const int32_t cap = squad->GetAttributeCap(category);
            // A cap of 0 means the category cannot be filled and must not count as reached with 0
            // points. The comparison is made in 64 bits so that signed and unsigned values do not
            // mix.
            if (cap > 0 && static_cast<int64_t>(squad->GetTotalAttributePoints(category)) >= cap)
            {
                AddProgressByIndex(kMaxOutDiscipline, 1, role);
                // One full category is enough for a squad, so its remaining ones are not examined.
                break;
            }
        }
    }
}

void ModAchievement::OnRetreatingKill()
{
    if (!m_letterbox && (GameType() & ModSetup::kCampaignTypes) != 0 && CampaignManager::Exists())
    {
        QueueWrite(kKillRetreating, 1, false);
    }
}

void ModAchievement::OnMultiplierChanged(float value)
{
    if (InSurvival() && HeroRace() == kQuillanRace)
    {
        // The value handed over is the current multiplier without its fraction, so 2.9 is passed
        // as 2.
        SetProgressByIndex(kQuillanMultiplier, static_cast<int32_t>(value), kAnySession);
    }
}

void ModAchievement::OnWaveAnnounced()
{
    // Counted in every mode and for every race, and set back to 0 in OnGameStart; only the write
    // below is restricted.
    ++m_pointCapCount;
    if (InSurvival() && HeroRace() == kGeneralRace)
    {
        SetProgressByIndex(kGeneralPointCap, m_pointCapCount, kAnySession);
    }
}

// ---- Icons ---------------------------------------------------------------------------------

std::string ModAchievement::MakeIconPath(std::string_view id, bool achieved)
{
    // The path doubles as the key of m_icons. Request and answer both build it here, so they
    // arrive at the same entry.
    std::string path =
        std::string(kIconFolder) + std::string(id) + (achieved ? "_achieved" : "_unachieved");
    path.resize(std::min(path.size(), kMaxIconPath));
    return path;
}

bool ModAchievement::GetAchievementIconPath(std::string_view id, std::string& out)
{
    AchievementInterface& service = AchievementInterface::Get();
    const std::string name(id);
    bool hasProgress = false;
    // An id the service does not know ends here, with the output and the icon table untouched.
    if (!service.GetAchievementInfo(name.c_str(), hasProgress))
    {
        return false;
    }
    bool achieved = false;
    service.IsAchieved(name.c_str(), achieved);
    out = MakeIconPath(id, achieved);
    // An entry without pixels is made before the icon is requested, so the path can already be
    // found while the answer is pending. An image that has arrived earlier is kept.
    m_icons.try_emplace(out);
    service.FetchIcon(name.c_str());
    return true;
}

void ModAchievement::OnAchievementEvent(const Net::AchievementEvent& event)
{
    // A load that failed does not enter this branch and is dropped by the kind test below.
    if (event.kindType == Net::AchievementEvent::AET_Loaded && event.succeeded)
    {
        // What the service holds: the achievements of the table it shows achieved.
        Net::AchievementInterface& service = Net::AchievementInterface::Get();
        std::string achieved;
        int32_t count = 0;
        for (const AchievementRow& row : kAchievements)
        {
            bool done = false;
            if (service.IsAchieved(row.id, done) && done)
            {
                // The first name follows a colon and later ones a comma, so the message reads "2
                // achieved: A, B", or ends after the number when there are none.
                achieved += std::string(count == 0 ? ": " : ", ") + row.id;
                ++count;
            }
        }
        dbTracef("ModAchievement - the player's achievements arrived: %d achieved%s",
                 static_cast<int>(count), achieved.c_str());
        return;
    }
    if (event.kindType != Net::AchievementEvent::AET_Icon)
    {
        return;
    }
    const Net::AchievementIconEvent* found = Net::EventAs<Net::AchievementIconEvent>(event);
    if (found == nullptr)
    {
        return;
    }
    const Net::AchievementIconRecord& icon = found->record;
    constexpr uint32_t kSide = kIconSize;
    // The size is tested before the pixels are stored, so a stored image has a fixed side length
    // and the reader need not scale it.
    if (!found->succeeded || icon.width != kSide || icon.height != kSide)
    {
        return;
    }
    const size_t bytes = static_cast<size_t>(kIconSize) * kIconSize * 4;
    const std::string_view pixels = icon.GetPixels();
    // The byte count is compared as well, because width and height alone do not prove that the
    // buffer is complete.
    if (pixels.size() != bytes)
    {
        return;
    }
    // Fills the entry made by the request, or makes one if the icon came unasked. The pixels are
    // copied, so the image does not depend on the event afterwards.
    IconImage& image = m_icons[MakeIconPath(icon.id, icon.achieved)];
    image.width = kIconSize;
    image.height = kIconSize;
    image.pixels.assign(pixels.begin(), pixels.end());
}

const ModAchievement::IconImage* ModAchievement::FindIconImage(std::string_view path) const
{
    const auto found = m_icons.find(std::string(path));
    // The pointer refers to an image the tracker owns, and null means the path was never requested
    // or received. An entry still waiting for its icon is returned too.
    return found != m_icons.end() ? &found->second : nullptr;
}

bool ModAchievement::IsFlameDamage(const PropertyBagGroup* damage)
{
    return damage != nullptr &&
           std::any_of(std::begin(kFlameDamage), std::end(kFlameDamage),
                       [damage](const char* name)
                       { return base::EqualsNoCase(damage->GetFilename(), name); });
}

// ---- The campaign's achievement system ---------------------------------------------------

void ModAchievement::SetCampaignOffline(bool offline)
{
    m_campaignOffline = offline;
    // Offline campaigns also set the suppressed flag, and going online again clears it.
    m_suppressed = offline;
    m_campaignCalls.push_back({CampaignAchievementCall::kSetOffline, offline, 0, {}});
}

void ModAchievement::CheckCampaign(const CampaignState& state)
{
    // The call is recorded with the campaign day before the check runs, whether or not the check
    // writes anything.
    m_campaignCalls.push_back(
        {CampaignAchievementCall::kCheckCampaign, m_campaignOffline, state.GetDay(), {}});
    // Squads level between updates.
    const CampaignManager* campaign = CampaignManager::Instance();
    CheckMaxDiscipline(state,
                       campaign != nullptr && CampaignNetworkHasValidID(campaign->GetNetwork()));
}

void ModAchievement::OnCampaignMissionCompleted(const MissionHistoryEntry& entry)
{
    // Recorded first, with day and mission id, so the call is noted even if the map is not in the
    // mission table.
    m_campaignCalls.push_back({CampaignAchievementCall::kMissionCompleted, m_campaignOffline,
                               entry.GetDayCompletedOn(), entry.GetId()});
    // A mission is played on the map named after it.
    OnMissionCompleted(entry.GetId());
}
