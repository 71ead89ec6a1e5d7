// The executable's entry: the global application object and the entry routine.
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "engine/debug/content.h"
#include "engine/debug/tracehandlers.h"
#include "engine/memory/mmoverloads.h"
#include "engine/platform/options.h"
#include "game/game/src/app/appmain.h"
#include "game/game/src/app/campaignhubsettle.h"
#include "game/game/src/app/console/performancerecorder.h"
#include "game/game/src/app/gameapp.h"
#include "game/game/src/app/gameinfo/gameinfo.h"
#include "game/game/src/app/gamevis.h"
#include "game/game/src/app/init/appinit.h"
#include "game/game/src/app/stats/simstatsreport.h"
#include "game/game/src/gameobj/gameobj.h"
#include "game/game/src/gameobj/gameobjhost.h"
#include "game/game/src/gameobj/simulationcontroller.h"
#include "game/gamemod/ai/aihosttally.h"
#include "game/gamemod/contentmanagement/contentmanager.h"
#include "game/gamemod/mod/gamemod.h"
#include "game/gamemod/mod/modmanagers.h"
#include "shared/network/internal/interfaces/serviceinterfaces.h"

// Static initialisation, in this order: the allocation hooks bound to this module, then the
// application object. Both are destroyed at exit in reverse order.
namespace
{
int s_moduleAnchor;
MMOverloads s_memoryOverloads(MMAPIHook::ModuleFromAddress(&s_moduleAnchor));
GameApp s_gameApp;

// The last trace lines, shown on the terminal when the program ends with an error: the trace
// log may not exist then (no user folder, say).
constexpr size_t kShownTraceLines = 8;
std::mutex s_recentMutex;  // guards s_recent
std::deque<std::string> s_recent;

void RememberTraceLine(const char* line)
{
    std::lock_guard<std::mutex> lock(s_recentMutex);
    s_recent.emplace_back(line);
    if (s_recent.size() > kShownTraceLines)
    {
        s_recent.pop_front();
    }
}

// Each line of a description of lines joined by newlines, after the prefix.
void PrintLines(const char* prefix, const std::string& text)
{
    for (size_t begin = 0; begin < text.size();)
    {
        const size_t end = std::min(text.find('\n', begin), text.size());
        std::printf("%s%.*s\n", prefix, static_cast<int>(end - begin), text.c_str() + begin);
        begin = end + 1;
    }
}

// What a session's end code says, for the match-end line.
const char* EndCodeMeaning(int32_t code)
{
    switch (code)
    {
        case GameObj::kEndCodeRunning:
            return "game in progress";
        case GameObj::kEndCodeGameOver:
            return "game over";
        case GameObj::kEndCodeAbort:
            return "abort";
        case GameObj::kEndCodeConnectionLost:
            return "connection lost";
        case GameObj::kEndCodeKickedOut:
            return "kicked out";
        case GameObj::kEndCodeSyncError:
            return "sync error";
        case GameObj::kEndCodeLoadError:
            return "error loading";
        default:
            return "unknown";
    }
}

// The last simulation statistics report ("Match" rows) this run submitted; null for none.
// "2 (turns 1500 and 1500), commands 815, squads produced 12 and 11, attacks launched 4 and 4,
// points captured 2 and 1 (first capture frame 412, first attack frame 1290), structures built
// 1 and 0, player abilities cast 3 and 0, AI failures 0": the computer players of the last
// match, in player id order; a first frame that never came is left out of the brackets.
std::string DescribeComputerPlayers(uint32_t failures)
{
    const std::vector<AIHostRecord>& hosts = AIHostTally::GetRecords();
    std::string turns;
    std::string produced;
    std::string attacks;
    std::string points;
    std::string built;
    std::string cast;
    uint32_t commands = 0;
    for (size_t i = 0; i < hosts.size(); ++i)
    {
        const AIHostRecord& host = hosts[i];
        const char* joint = i == 0 ? "" : (i + 1 == hosts.size() ? " and " : ", ");
        turns += joint + std::to_string(host.thinkingTurns);
        produced += joint + std::to_string(host.squadsProduced);
        commands += host.commandsSent;
        attacks += joint + std::to_string(host.attacksLaunched);
        points += joint + std::to_string(host.pointsCaptured);
        built += joint + std::to_string(host.structuresBuilt);
        cast += joint + std::to_string(host.playerAbilitiesCast);
    }
    std::string firsts;
    const int32_t firstCapture = AIHostTally::GetFirstCaptureFrame();
    const int32_t firstAttack = AIHostTally::GetFirstAttackFrame();
    if (firstCapture != AIHostRecord::kNoFrame)
    {
        firsts = "first capture frame " + std::to_string(firstCapture);
    }
    if (firstAttack != AIHostRecord::kNoFrame)
    {
        firsts += (firsts.empty() ? "" : ", ") + std::string("first attack frame ") +
                  std::to_string(firstAttack);
    }
    if (!firsts.empty())
    {
        points += " (" + firsts + ")";
    }
    return std::to_string(hosts.size()) + " (turns " + turns + "), commands " +
           std::to_string(commands) + ", squads produced " + produced + ", attacks launched " +
           attacks + ", points captured " + points + ", structures built " + built +
           ", player abilities cast " + cast + ", AI failures " + std::to_string(failures);
}

// "AI_ForceAttack at frame 1800 (7 tasks removed), 1 squad locked; tactics started 41 (cover
// 16, retaliate 19, ability 6)": what the scenario scripts did to the computer players and the
// tactics their squads started; kinds other than those three are named when any started.
std::string DescribeScenarioControl()
{
    static constexpr const char* kTacticNames[AIHostRecord::kTacticTypes] = {
        "ability", "cover", "hold", "avoid", "vehicle", "force attack", "retaliate", "help"};
    static constexpr int32_t kAlwaysShown[] = {1, 6, 0};
    std::string kinds;
    for (const int32_t type : kAlwaysShown)
    {
        kinds += (kinds.empty() ? "" : ", ") + std::string(kTacticNames[type]) + " " +
                 std::to_string(AIHostTally::GetTacticsStarted(type));
    }
    for (int32_t type = 0; type < static_cast<int32_t>(AIHostRecord::kTacticTypes); ++type)
    {
        const uint32_t started = AIHostTally::GetTacticsStarted(type);
        if (started != 0 && std::find(std::begin(kAlwaysShown), std::end(kAlwaysShown), type) ==
                                std::end(kAlwaysShown))
        {
            kinds += ", " + std::string(kTacticNames[type]) + " " + std::to_string(started);
        }
    }
    return AIHostTally::FormatScenarioControl() + "; tactics started " +
           std::to_string(AIHostTally::GetTacticsStarted(-1)) + " (" + kinds + ")";
}

const char* PostStateName(int32_t state)
{
    switch (state)
    {
        case Net::StatsInterface::kPostQueued:
            return "kept, not posted";
        case Net::StatsInterface::kPostRunning:
            return "posting";
        case Net::StatsInterface::kPostAccepted:
            return "accepted";
        case Net::StatsInterface::kPostRefused:
            return "refused";
        default:
            return "unknown";
    }
}

double Seconds(const timeval& time)
{
    return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_usec) / 1e6;
}

// The processor time this run used, its share of the wall time since `start`.
void PrintCpuTime(std::chrono::steady_clock::time_point start)
{
    rusage usage{};
    if (getrusage(RUSAGE_SELF, &usage) != 0)
    {
        return;
    }
    const double user = Seconds(usage.ru_utime);
    const double system = Seconds(usage.ru_stime);
    const double wall =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf(
        "afl2: cpu time: %.2f s (user %.2f s, system %.2f s) in %.2f s of wall time, "
        "%.0f %% of a core\n",
        user + system, user, system, wall, wall > 0.0 ? 100.0 * (user + system) / wall : 0.0);
}
}  // namespace

MM_DEFINE_GLOBAL_OPERATORS();

int main(int argc, char** argv)
{
    const auto start = std::chrono::steady_clock::now();
    Plat::Options::SetCommandLine(argc, argv);
    AppInit::SetProcessArguments(argc, argv);
    InstallGameVisHooks();
    const int handler = dbTrace::AddHandler(&RememberTraceLine);
    const int result = AppEntry(nullptr);
    dbTrace::RemoveHandler(handler);
    if (!s_gameApp.GetLocale().empty())
    {
        std::printf("afl2: locale %s\n", s_gameApp.GetLocale().c_str());
    }
    // The start-up read the control file only after its signed catalog checked out.
    if (const ContentManager& content = s_gameApp.GetContentManager(); content.IsLoaded())
    {
        const RatingParameters unset;
        const bool ratings =
            content.GetRatingParameters(1) != unset || content.GetRatingParameters(4) != unset;
        std::printf("afl2: content catalog: verified (content.bin), rating parameters %s\n",
                    ratings ? "read" : "not given");
    }
    size_t blueprintGroups = 0;
    uint32_t dataChecksum = 0;
    if (s_gameApp.GetBlueprintSummary(blueprintGroups, dataChecksum))
    {
        std::printf("afl2: blueprints: %zu groups, data checksum %08X\n", blueprintGroups,
                    static_cast<unsigned>(dataChecksum));
        const std::string warnings = dbContent::GetLogPath();
        // Those of the data as loaded, then those the match met (messages of the running
        // simulation about what it met, such as an entity placed without a squad).
        std::printf("afl2: content errors: %zu when the mod loaded, %zu in all (warnings log %s)\n",
                    GetContentErrorsAtModLoad(), dbContent::GetErrorCount(),
                    warnings.empty() ? "none" : warnings.c_str());
    }
    if (s_gameApp.HasPlayedMatch())
    {
        const MatchSummary& match = s_gameApp.GetLastMatchSummary();
        std::printf("afl2: world: %s, %u players, %u squads, %u entities\n", match.scenario.c_str(),
                    match.players, match.squads, match.entities);
        PrintLines("afl2: game world: ", match.state);
        if (!match.gameOver.empty())
        {
            std::printf("afl2: game over: %s\n", match.gameOver.c_str());
        }
        PrintLines("afl2: presentation: ", match.presentation);
        if (!match.inGameUI.empty())
        {
            std::printf("afl2: in-game UI: %s\n", match.inGameUI.c_str());
        }
        if (!match.worldUI.empty())
        {
            std::printf("afl2: world ui: %s\n", match.worldUI.c_str());
        }
        if (!match.miniMap.empty())
        {
            std::printf("afl2: minimap: %s\n", match.miniMap.c_str());
        }
        if (!match.commandCard.empty())
        {
            std::printf("afl2: hud: %s\n", match.commandCard.c_str());
        }
        if (!match.playbackUI.empty())
        {
            std::printf("afl2: playback ui: %s\n", match.playbackUI.c_str());
        }
        if (!match.scriptedHud.empty())
        {
            std::printf("afl2: scripted hud: %s\n", match.scriptedHud.c_str());
        }
        if (!match.music.empty())
        {
            std::printf("afl2: music: %s\n", match.music.c_str());
        }
        if (!match.talkingHead.empty())
        {
            std::printf("afl2: talking head: %s\n", match.talkingHead.c_str());
        }
        if (!match.scriptedScene.empty())
        {
            std::printf("afl2: scripted scene: %s\n", match.scriptedScene.c_str());
        }
        if (const std::string& screen = s_gameApp.GetLoadScreenSummary(); !screen.empty())
        {
            std::printf("afl2: game load screen: %s\n", screen.c_str());
        }
        // The statistics where the run stopped: a recording, its playback and a run resumed
        // from its save print the same line for the same last frame.
        if (!match.statistics.empty())
        {
            std::printf("afl2: match statistics: %s\n", match.statistics.c_str());
        }
        if (!match.survival.empty())
        {
            std::printf("afl2: survival: %s\n", match.survival.c_str());
        }
        if (!match.survivalProgress.empty())
        {
            std::printf("afl2: survival progress at the start: %s\n",
                        match.survivalProgress.c_str());
        }
        if (match.gameType == GT_PLAYBACK)
        {
            std::printf(
                "afl2: playback: %u frames simulated, %u commands, %u frames verified, "
                "%u checksum errors\n",
                match.frames, match.commands, match.verifiedChecksums, match.syncErrors);
            if (match.resumedAtTick != 0)
            {
                std::printf("afl2: playback: resumed from a saved game at frame %u\n",
                            match.resumedAtTick);
            }
            if (match.replayIncomplete)
            {
                std::printf(
                    "afl2: playback: the replay is incomplete: its records hold %u of "
                    "its %u frames\n",
                    match.replayFrames, match.replayFrameCount);
            }
        }
        else
        {
            std::printf("afl2: match: %u frames simulated, %u commands, %u checksum errors\n",
                        match.frames, match.commands, match.syncErrors);
            std::printf("afl2: match end: end code %d (%s), statistics %s, %u chat lines\n",
                        static_cast<int>(match.endCode), EndCodeMeaning(match.endCode),
                        match.statisticsReported ? "reported" : "not reported", match.chatLines);
            SimStatsReport::Counts rows;
            int32_t post = 0;
            if (s_gameApp.GetLastMatchReport(rows, post) != 0)
            {
                // The rows leave out the deaths and productions of blueprints without a
                // localised name; the statistics line above counts every record.
                std::printf(
                    "afl2: stats report: match row, %d player rows (%s), %d deaths, %d "
                    "upgrades, %s\n",
                    static_cast<int>(rows.playerRows),
                    match.statisticsPlayers.empty() ? "no statistics"
                                                    : match.statisticsPlayers.c_str(),
                    static_cast<int>(rows.deaths), static_cast<int>(rows.upgrades),
                    PostStateName(post));
            }
            std::printf("afl2: speech: %u lines queued, %u played\n", match.speechQueued,
                        match.speechPlayed);
            if (!AIHostTally::GetRecords().empty())
            {
                std::printf("afl2: computer players: %s\n",
                            DescribeComputerPlayers(match.aiFailures).c_str());
                std::printf("afl2: scenario control: %s\n", DescribeScenarioControl().c_str());
            }
            for (const auto& [player, frame] : match.takeovers)
            {
                std::printf("afl2: player %d handed to a computer player at frame %u\n",
                            static_cast<int>(player), frame);
            }
        }
    }
    if (const CampaignSettlement& campaign = GetLastCampaignSettlement(); campaign.settled)
    {
        std::printf("afl2: campaign: %s\n", campaign.Describe().c_str());
    }
    if (s_gameApp.HasPlayedMatch())
    {
        const float rate = s_gameApp.GetLastMatchSummary().simRate;
        std::printf("afl2: sim rate: %g steps a second, %g times real time\n",
                    static_cast<double>(rate),
                    static_cast<double>(rate / SimulationController::kDefaultRate));
    }
    // The performance test's report, as its recording ended ("Performance Test Mode").
    if (const std::string& report = s_gameApp.GetPerformanceRecorder().GetLastReport();
        report.find("Performance Test Mode") != std::string::npos)
    {
        PrintLines("afl2: performance test: ", report);
    }
    if (!s_gameApp.GetSavedReplay().empty())
    {
        std::printf("afl2: replay saved: %s (%llu bytes)\n", s_gameApp.GetSavedReplay().c_str(),
                    static_cast<unsigned long long>(s_gameApp.GetSavedReplayBytes()));
    }
    std::printf("afl2: %d frames run (%d in the front end), exit code %d\n",
                s_gameApp.GetFrameCount(), s_gameApp.GetFrontEndFrameCount(), result);
    PrintCpuTime(start);
    if (!s_gameApp.GetTracePath().empty())
    {
        std::printf("afl2: trace log %s\n", s_gameApp.GetTracePath().c_str());
    }
    if (result != 0)
    {
        for (const std::string& error : ModManagers::GetFirstLoadErrors())
        {
            std::fprintf(stderr, "afl2: blueprint error: %s\n", error.c_str());
        }
        std::fprintf(stderr, "afl2: failed with exit code %d; the last trace lines:\n", result);
        std::lock_guard<std::mutex> lock(s_recentMutex);
        for (const std::string& line : s_recent)
        {
            std::fprintf(stderr, "  %s\n", line.c_str());
        }
    }
    return result;
}
