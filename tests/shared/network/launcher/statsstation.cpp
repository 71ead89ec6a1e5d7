// One machine of the statistics tests with the online service, run as its own process by the
// launcher test: the program's network manager over the Steam service set (stationstack.h),
// logged in to the online service on 127.0.0.1:PORT as LOGIN, then one of:
//
//   --grant ID        registers the achievement ID of the service's catalog, waits for the
//                     local statistics and grants it; prints "granted ID <1|0>" once the
//                     platform answered.
//   --check ID        registers ID, waits for the local statistics and prints
//                     "achieved ID <1|0>".
//   --board NAME SCORE  uploads SCORE to the board NAME (created when missing, highest first,
//                     keep best), prints "uploaded <1|0> <score> <rank>" and writes
//                     "uploaded.<index>"; once every station of <count> wrote its file it
//                     downloads the board's ranks 1 to 10 and prints "entry <user> <rank>
//                     <score>" for each row, then "entries <n>".
//   --report          builds a match report of the application's shape ("AFL2" version 3: a
//                     "Match" row with two "Player" rows) through the statistics interface,
//                     submits it and prints "report <post state>" once it is accepted or
//                     refused.
//   --news FILE       hands the news interface the English feed of the content catalog's
//                     control file FILE, reads the news until the feed arrived and prints
//                     "news <count> <channel date>", then "item <kind> <title>" for each item.
//
// Every station prints "user <id>" once logged in. It ends with 0 when it got its answers, 2
// when an answer did not come within the patience, 3 when the login did not come.
//
//   afl2_stats_station <folder> <index> <count> <frames (unused)> --online PORT --login LOGIN
//                      (--grant ID | --check ID | --board NAME SCORE | --report | --news FILE)

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/base/utf.h"
#include "engine/debug/trace.h"
#include "engine/debug/tracehandlers.h"
#include "game/gamemod/contentmanagement/contentmanager.h"
#include "kits/steam/steamtypes.h"
#include "shared/network/core/achievementevents.h"
#include "shared/network/core/achievementinterface.h"
#include "shared/network/core/leaderboardevents.h"
#include "shared/network/core/leaderboardinterface.h"
#include "shared/network/core/listener.h"
#include "shared/network/core/newsevents.h"
#include "shared/network/internal/interfaces/serviceinterfaces.h"
#include "shared/network/launcher/stationstack.h"

namespace
{
constexpr auto kPatience = std::chrono::seconds(30);

// Pumps the stack until `done` holds or the patience runs out; whether it held.
bool PumpUntil(launchertest::OnlineStack& stack, const std::function<bool()>& done)
{
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    while (!done())
    {
        if (std::chrono::steady_clock::now() >= deadline)
        {
            return false;
        }
        stack.Pump();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// The achievement events this station heard.
class AchievementWitness : public Net::AchievementListener
{
public:
    void OnAchievementEvent(const Net::AchievementEvent& event) override
    {
        if (event.type == Net::AchievementEvent::AET_Loaded)
        {
            loaded = true;
        }
        else if (const auto* granted = Net::EventAs<Net::AchievementGrantedEvent>(event))
        {
            grants.emplace_back(granted->id, granted->succeeded != 0);
        }
    }

    bool loaded = false;
    std::vector<std::pair<std::string, bool>> grants;
};

// The answers of the leaderboard requests this station made.
class LeaderboardWitness : public Net::LeaderboardListener
{
public:
    void OnLeaderboardEvent(const Net::LeaderboardEvent& event) override
    {
        if (const auto* upload = Net::EventAs<Net::UploadSteamLeaderboardEvent>(event))
        {
            uploads.push_back(*upload);
        }
        else if (const auto* download = Net::EventAs<Net::GetSteamLeaderboardEvent>(event))
        {
            downloads.push_back(*download);
        }
    }

    std::vector<Net::UploadSteamLeaderboardEvent> uploads;
    std::vector<Net::GetSteamLeaderboardEvent> downloads;
};

// Registers `id` and waits for the local user's statistics.
bool LoadAchievement(launchertest::OnlineStack& stack, const AchievementWitness& witness,
                     Net::AchievementInterface& achievements, const std::string& id)
{
    achievements.BeginLoad();
    achievements.LoadAchievement(id.c_str());
    achievements.EndLoad();
    if (!PumpUntil(stack, [&] { return witness.loaded && achievements.AreStatsReady(); }))
    {
        std::fprintf(stderr, "the local statistics did not arrive\n");
        return false;
    }
    return true;
}

int Grant(launchertest::OnlineStack& stack, const std::string& id)
{
    AchievementWitness witness;
    Net::AchievementInterface* achievements = stack.Network().GetAchievementInterface();
    if (achievements == nullptr || !LoadAchievement(stack, witness, *achievements, id))
    {
        return 2;
    }
    achievements->Grant(id.c_str());
    if (!PumpUntil(stack, [&] { return !witness.grants.empty(); }))
    {
        std::fprintf(stderr, "no grant event\n");
        return 2;
    }
    std::printf("granted %s %d\n", witness.grants.front().first.c_str(),
                witness.grants.front().second ? 1 : 0);
    return 0;
}

int Check(launchertest::OnlineStack& stack, const std::string& id)
{
    AchievementWitness witness;
    Net::AchievementInterface* achievements = stack.Network().GetAchievementInterface();
    if (achievements == nullptr || !LoadAchievement(stack, witness, *achievements, id))
    {
        return 2;
    }
    bool achieved = false;
    if (!achievements->IsAchieved(id.c_str(), achieved))
    {
        std::fprintf(stderr, "%s is not known\n", id.c_str());
        return 2;
    }
    std::printf("achieved %s %d\n", id.c_str(), achieved ? 1 : 0);
    return 0;
}

int Board(launchertest::OnlineStack& stack, const std::filesystem::path& folder, int index,
          int count, const std::string& name, int32_t score)
{
    LeaderboardWitness witness;
    Net::LeaderboardInterface* boards = stack.Network().GetLeaderboardInterface();
    if (boards == nullptr)
    {
        return 2;
    }
    const Net::QueryId upload = boards->UploadLeaderboardDetails(
        name, k_ELeaderboardSortMethodDescending, k_ELeaderboardDisplayTypeNumeric,
        Net::LeaderboardInterface::kKeepBest, score, std::vector<int32_t>{score % 7});
    if (!PumpUntil(stack, [&] { return !witness.uploads.empty(); }))
    {
        std::fprintf(stderr, "no upload event\n");
        return 2;
    }
    const Net::UploadSteamLeaderboardEvent& uploaded = witness.uploads.front();
    std::printf("uploaded %d %d %d\n", uploaded.requestId == upload && uploaded.succeeded != 0,
                uploaded.score, uploaded.globalRankNew);
    std::fflush(stdout);
    std::ofstream(folder / ("uploaded." + std::to_string(index))) << "1\n";
    const auto allUploaded = [&]
    {
        for (int other = 0; other < count; ++other)
        {
            if (!std::filesystem::exists(folder / ("uploaded." + std::to_string(other))))
            {
                return false;
            }
        }
        return true;
    };
    if (!PumpUntil(stack, allUploaded))
    {
        std::fprintf(stderr, "not every station uploaded\n");
        return 2;
    }
    const Net::QueryId download =
        boards->RequestLeaderboard(name, 1, 1, 10, Net::LeaderboardInterface::kRequestGlobal);
    if (!PumpUntil(stack, [&] { return !witness.downloads.empty(); }))
    {
        std::fprintf(stderr, "no download event\n");
        return 2;
    }
    const Net::GetSteamLeaderboardEvent& rows = witness.downloads.front();
    if (rows.requestId != download || rows.succeeded == 0)
    {
        std::fprintf(stderr, "the download failed\n");
        return 2;
    }
    for (const Net::LeaderboardEntry& entry : rows.entries)
    {
        std::printf("entry %llu %d %d\n", static_cast<unsigned long long>(entry.steamID),
                    entry.globalRank, entry.score);
    }
    std::printf("entries %d\n", static_cast<int>(rows.entries.size()));
    return 0;
}

// A report of the application's match report's shape: a top-level "Match" with its fields and
// nested "Player" rows.
int Report(launchertest::OnlineStack& stack)
{
    Net::StatsInterface* stats = stack.Network().GetStatsInterface();
    if (stats == nullptr || !stats->BeginReport(stack.GetUser()))
    {
        std::fprintf(stderr, "no statistics interface\n");
        return 2;
    }
    using S = Net::StatsInterface;
    bool ok = stats->SetReportName("AFL2", 3);
    const int32_t match = stats->AddTable(S::kTopLevel, "Match");
    const int32_t onlineId = stats->AddField(match, "OnlineID", S::kTypeUnsignedInt64);
    const int32_t scenario = stats->AddField(match, "ScenarioName", S::kTypeString);
    const int32_t duration = stats->AddField(match, "Duration", S::kTypeInt);
    const int32_t player = stats->AddTable(match, "Player");
    const int32_t user = stats->AddField(player, "OnlineID", S::kTypeUnsignedInt64);
    const int32_t team = stats->AddField(player, "Team", S::kTypeInt);
    const int32_t rating = stats->AddField(player, "Rating", S::kTypeFloat);
    uint32_t crc = 0;
    ok = ok && match >= 0 && onlineId >= 0 && scenario >= 0 && duration >= 0 && player >= 0 &&
         user >= 0 && team >= 0 && rating >= 0 && stats->FinishSchema(crc);
    ok = ok && stats->BeginRow(match) && stats->SetUnsignedInt64(onlineId, 4242) &&
         stats->SetString(scenario, "ridge") && stats->SetInt(duration, 600);
    for (int32_t i = 0; ok && i < 2; ++i)
    {
        ok = stats->BeginRow(player) &&
             stats->SetUnsignedInt64(user, stack.GetUser() + static_cast<uint64_t>(i)) &&
             stats->SetInt(team, i) && stats->SetFloat(rating, 1500.5f + static_cast<float>(i)) &&
             stats->EndRow();
    }
    ok = ok && stats->EndRow();
    if (!stats->EndReport(ok) || !ok)
    {
        std::fprintf(stderr, "the report was refused while it was built\n");
        return 2;
    }
    const uint32_t submission = stats->GetLastSubmission();
    const auto posted = [&]
    {
        const S::PostState state = stats->GetPostState(submission);
        return state == S::kPostAccepted || state == S::kPostRefused;
    };
    if (!PumpUntil(stack, posted))
    {
        std::fprintf(stderr, "the report's post did not end (state %d)\n",
                     static_cast<int>(stats->GetPostState(submission)));
        return 2;
    }
    std::printf("report %s crc %u\n",
                stats->GetPostState(submission) == S::kPostAccepted ? "accepted" : "refused",
                static_cast<unsigned>(crc));
    return 0;
}
// The news events this station heard.
class NewsWitness : public Net::NewsListener
{
public:
    void OnNewsEvent(const Net::NewsEvent& event) override
    {
        if (Net::EventAs<Net::GetNewsEvent>(event) != nullptr)
        {
            ++arrivals;
        }
    }

    int arrivals = 0;
};

int News(launchertest::OnlineStack& stack, const std::string& controlFile)
{
    ContentManager content;
    Net::NewsInterface* news = stack.Network().GetNewsInterface();
    if (news == nullptr || !content.ReadControlFile(controlFile))
    {
        std::fprintf(stderr, "no news interface, or %s does not read\n", controlFile.c_str());
        return 2;
    }
    content.ApplyNewsFeed(*news, "english");
    NewsWitness witness;
    std::vector<Net::NewsItem> items;
    std::u16string date;
    news->GetNews(items, date);
    if (!PumpUntil(stack, [&] { return witness.arrivals > 0; }))
    {
        std::fprintf(stderr, "the news did not arrive\n");
        return 2;
    }
    news->GetNews(items, date);
    std::printf("news %d %s\n", static_cast<int>(items.size()), base::Utf16ToUtf8(date).c_str());
    for (const Net::NewsItem& item : items)
    {
        std::printf("item %d %s\n", item.kind, base::Utf16ToUtf8(item.title).c_str());
    }
    return 0;
}
}  // namespace

int main(int argc, char** argv)
{
    if (argc < 10 || std::string(argv[5]) != "--online" || std::string(argv[7]) != "--login")
    {
        std::fprintf(stderr,
                     "usage: %s <folder> <index> <count> <frames> --online PORT --login LOGIN "
                     "(--grant ID | --check ID | --board NAME SCORE | --report | --news FILE)\n",
                     argv[0]);
        return 1;
    }
    const std::filesystem::path folder = argv[1];
    const int index = std::atoi(argv[2]);
    const int count = std::atoi(argv[3]);
    const std::string mode = argv[9];
    const std::string argument = argc >= 11 ? argv[10] : "";
    if ((mode != "--report" && argument.empty()) || (mode == "--board" && argc < 12))
    {
        std::fprintf(stderr, "%s lacks its value\n", mode.c_str());
        return 1;
    }
    dbTrace::OpenTraceFile((folder / ("trace." + std::to_string(index))).string());
    std::unique_ptr<launchertest::OnlineStack> stack = launchertest::OnlineStack::Create(
        static_cast<uint16_t>(std::atoi(argv[6])), argv[8], kPatience, u"stats station");
    if (stack == nullptr)
    {
        return 3;
    }
    std::printf("user %llu\n", static_cast<unsigned long long>(stack->GetUser()));
    std::fflush(stdout);
    int code = 1;
    if (mode == "--grant")
    {
        code = Grant(*stack, argument);
    }
    else if (mode == "--check")
    {
        code = Check(*stack, argument);
    }
    else if (mode == "--board")
    {
        code = Board(*stack, folder, index, count, argument, std::atoi(argv[11]));
    }
    else if (mode == "--report")
    {
        code = Report(*stack);
    }
    else if (mode == "--news")
    {
        code = News(*stack, argument);
    }
    else
    {
        std::fprintf(stderr, "unknown mode %s\n", mode.c_str());
    }
    std::fflush(stdout);
    return code;
}
