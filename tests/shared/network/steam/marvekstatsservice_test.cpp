#include "shared/network/steam/marvekstatsservice.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "engine/filesystem/filepath.h"
#include "kits/steam/online/onlineservice.h"
#include "kits/steam/steamclient.h"
#include "onlinelobbyfixture.h"
#include "services/afl2online/onlineservice.h"
#include "shared/network/core/asyncjobdriver.h"
#include "shared/network/core/httprequestasync.h"
#include "shared/network/core/httptestserver.h"
#include "shared/network/core/poststatsasync.h"
#include "support/tempfolder.h"

namespace
{
using Net::MarvekStatsService;

// What the statistics server saw of one request.
struct Seen
{
    std::string method;
    std::string path;
    std::string query;  // the decoded "name", or "schemaID"
    std::string body;
    bool operator==(const Seen&) const = default;
};

// A statistics server whose answers a test sets: a header value, or nullopt for no field.
class FakeStatsServer
{
public:
    std::optional<std::string> lookupId = "0";
    std::optional<std::string> uploadId = "9";
    std::optional<std::string> completed = "1";
    std::optional<std::string> level = "2";
    std::string failingPath;  // this path answers "Failure-Code: 4"

    FakeStatsServer()
    {
        Route("GET", "/reports/get_schema_id.php", "schema-id", &lookupId);
        Route("PUT", "/reports/post_schema.php", "schema-id", &uploadId);
        Route("PUT", "/reports/post_report.php", "completed", &completed);
        Route("GET", "/reports/get_statslevel.php", "statslevel", &level);
        server.Start();
    }
    std::vector<Seen> Requests()
    {
        std::lock_guard lock(mutex);
        return seen;
    }

    std::mutex mutex;
    std::vector<Seen> seen;
    httptest::TestServer server;

private:
    void Route(const std::string& method, const std::string& path, const std::string& field,
               const std::optional<std::string>* value)
    {
        auto handler = [this, method, path, field, value](const httplib::Request& request,
                                                          httplib::Response& response)
        {
            std::lock_guard lock(mutex);
            const std::string query = request.has_param("schemaID")
                                          ? request.get_param_value("schemaID")
                                          : request.get_param_value("name") + "/" +
                                                request.get_param_value("version") + "/" +
                                                request.get_param_value("crc");
            seen.push_back({method, path, query, request.body});
            if (path == failingPath)
            {
                response.set_header("Failure-Code", "4");
            }
            else if (value->has_value())
            {
                response.set_header(field, **value);
            }
        };
        if (method == "GET")
        {
            server.server.Get(path, handler);
        }
        else
        {
            server.server.Put(path, handler);
        }
    }
};

class MarvekStatsServiceTest : public ::testing::Test
{
protected:
    // The configuration file is read where the program reads it, from DATA.
    void SetUp() override
    {
        ASSERT_TRUE(fs::FilePath::AddAlias("DATA", kSource, folder.Path(), 100));
    }
    void TearDown() override
    {
        fs::FilePath::RemoveAlias("DATA", kSource);
        Net::HttpRequestAsync::SetCallbacksOff(false);
    }

    void WriteConfig(const std::string& text)
    {
        folder.Write("config/onlineconfig/stats.lua", text);
    }
    MarvekStatsService::Settings SettingsFor(const std::string& statsServer)
    {
        WriteConfig("StatsServer = { stats_server = \"" + statsServer + "\" }\n");
        MarvekStatsService::Settings settings;
        settings.httpDriver = &driver;
        return settings;
    }

    static constexpr const char* kSource = "marvekstats-test";
    // Steps the driver until `job` has left it (or, with null, until the driver is empty).
    bool RunUntilDone(const Net::AsyncJob* job)
    {
        return httptest::StepUntil(
            [&]
            {
                driver.Step(false);
                Net::AsyncJobDriver::JobList running;
                driver.CollectJobs(running, nullptr);
                const bool done = job != nullptr ? !driver.HasJob(job) : running.empty();
                return done ? Net::kJobFinished : Net::kJobWaiting;
            });
    }
    // Posts one report through `service` and answers whether it was accepted.
    bool Post(MarvekStatsService& service)
    {
        Net::OwnedJob job =
            service.Create_PostStatsAsync(schema.data(), uint32_t(schema.size()), record.data(),
                                          uint32_t(record.size()), "AFL2 match&x", 3, 0xC0FFEEu);
        auto* post = dynamic_cast<Net::PostStatsAsync*>(job.get());
        EXPECT_NE(post, nullptr);
        if (post == nullptr)
        {
            return false;
        }
        driver.RegisterJob(post);
        EXPECT_TRUE(RunUntilDone(post));
        return post->IsAccepted();
    }

    httptest::VirtualClock clock;
    testsupport::TempFolder folder;
    Net::AsyncJobDriver driver;
    std::vector<uint8_t> schema = {'A', 'F', 'L', '2', 3, 0, 0, 0};
    std::vector<uint8_t> record = {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
};

TEST_F(MarvekStatsServiceTest, AReportRegistersItsSchemaOnlyWhenTheServerDoesNotKnowIt)
{
    const std::string query = "AFL2 match&x/3/12648430";
    const std::string schemaBody(schema.begin(), schema.end());
    const std::string recordBody(record.begin(), record.end());
    const Seen lookup{"GET", "/reports/get_schema_id.php", query, ""};
    const Seen upload{"PUT", "/reports/post_schema.php", query, schemaBody};
    struct Case
    {
        const char* label;
        std::optional<std::string> lookupId;
        std::optional<std::string> uploadId;
        std::optional<std::string> completed;
        std::string failingPath;
        std::vector<Seen> requests;
        bool accepted;
    };
    const Case cases[] = {
        {"a known schema sends no upload",
         "5",
         "9",
         "1",
         "",
         {lookup, {"PUT", "/reports/post_report.php", "5", recordBody}},
         true},
        {"schema-id 0 leads to an upload",
         "0",
         "9",
         "1",
         "",
         {lookup, upload, {"PUT", "/reports/post_report.php", "9", recordBody}},
         true},
        {"no schema-id in the lookup leads to an upload",
         std::nullopt,
         "7",
         "1",
         "",
         {lookup, upload, {"PUT", "/reports/post_report.php", "7", recordBody}},
         true},
        {"an upload answer without schema-id fails",
         "0",
         std::nullopt,
         "1",
         "",
         {lookup, upload},
         false},
        {"an upload answering schema-id 0 fails", "0", "0", "1", "", {lookup, upload}, false},
        {"completed 0 is not accepted",
         "5",
         "9",
         "0",
         "",
         {lookup, {"PUT", "/reports/post_report.php", "5", recordBody}},
         false},
        {"no completed is not accepted",
         "5",
         "9",
         std::nullopt,
         "",
         {lookup, {"PUT", "/reports/post_report.php", "5", recordBody}},
         false},
        {"a failure code on the lookup ends the job",
         "5",
         "9",
         "1",
         "/reports/get_schema_id.php",
         {lookup},
         false},
        {"a failure code on the report is not accepted",
         "5",
         "9",
         "1",
         "/reports/post_report.php",
         {lookup, {"PUT", "/reports/post_report.php", "5", recordBody}},
         false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        FakeStatsServer server;
        server.lookupId = c.lookupId;
        server.uploadId = c.uploadId;
        server.completed = c.completed;
        server.failingPath = c.failingPath;
        MarvekStatsService service(SettingsFor(server.server.HostPort()), "AFL2", nullptr);
        ASSERT_TRUE(RunUntilDone(nullptr));  // the level lookup
        const bool accepted = Post(service);
        EXPECT_EQ(accepted, c.accepted);
        std::vector<Seen> requests = server.Requests();
        ASSERT_FALSE(requests.empty());
        EXPECT_EQ(requests.front().path, "/reports/get_statslevel.php");
        requests.erase(requests.begin());
        EXPECT_EQ(requests, c.requests);
    }
}

TEST_F(MarvekStatsServiceTest, TheLevelLookupGoesToTheConfiguredHostAtConstruction)
{
    struct Case
    {
        const char* label;
        std::optional<std::string> level;
        bool failing;
        std::vector<uint32_t> levels;
    };
    const Case cases[] = {
        {"a level", "2", false, {2}},
        {"level 0 leaves the level", "0", false, {}},
        {"no level field", std::nullopt, false, {}},
        {"a failure code", "2", true, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        FakeStatsServer server;
        server.level = c.level;
        server.failingPath = c.failing ? "/reports/get_statslevel.php" : "";
        std::vector<uint32_t> levels;
        {
            MarvekStatsService service(SettingsFor(server.server.HostPort()), "AFL2",
                                       [&](uint32_t level) { levels.push_back(level); });
            ASSERT_TRUE(RunUntilDone(nullptr));
        }
        EXPECT_EQ(levels, c.levels);
        EXPECT_EQ(server.Requests(),
                  (std::vector<Seen>{{"GET", "/reports/get_statslevel.php", "AFL2//", ""}}));
        // The service's end switched the HTTP callbacks off.
        EXPECT_TRUE(Net::HttpRequestAsync::AreCallbacksOff());
    }
}

TEST_F(MarvekStatsServiceTest, AllFourRequestsUseTheConfiguredHost)
{
    FakeStatsServer server;
    std::vector<uint32_t> levels;
    MarvekStatsService service(SettingsFor(server.server.HostPort()), "AFL2",
                               [&](uint32_t level) { levels.push_back(level); });
    EXPECT_TRUE(Post(service));
    ASSERT_TRUE(RunUntilDone(nullptr));
    std::vector<std::string> paths;
    for (const Seen& seen : server.Requests())
    {
        paths.push_back(seen.path);
    }
    std::sort(paths.begin(), paths.end());
    EXPECT_EQ(paths,
              (std::vector<std::string>{"/reports/get_schema_id.php", "/reports/get_statslevel.php",
                                        "/reports/post_report.php", "/reports/post_schema.php"}));
    EXPECT_EQ(levels, std::vector<uint32_t>{2});
}

TEST_F(MarvekStatsServiceTest, WithoutAServerTheJobsFailAtOnce)
{
    const char* sourceDir = std::getenv("AFL2_SOURCE_DIR");
    ASSERT_TRUE(fs::FilePath::AddAlias(
        "STATSSHIPPED", "marvekstats-shipped",
        std::string(sourceDir != nullptr ? sourceDir : ".") + "/data/GameAssets/Data", 100));
    struct Case
    {
        const char* label;
        const char* configText;  // null: no file
        std::string configFile;
    };
    const Case cases[] = {
        {"the shipped file names the online service, which announced none", nullptr,
         "statsshipped:config\\onlineconfig\\stats.lua"},
        {"no file: the online service", nullptr, MarvekStatsService::kConfigFile},
        {"no table", "Other = { stats_server = \"x\" }\n", MarvekStatsService::kConfigFile},
        {"not a host", "StatsServer = { stats_server = \"h/x?y\" }\n",
         MarvekStatsService::kConfigFile},
        {"a user part", "StatsServer = { stats_server = \"u@h\" }\n",
         MarvekStatsService::kConfigFile},
        {"a bad port", "StatsServer = { stats_server = \"h:99999\" }\n",
         MarvekStatsService::kConfigFile},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        std::filesystem::remove_all(folder.File("config"));
        if (c.configText != nullptr)
        {
            WriteConfig(c.configText);
        }
        MarvekStatsService::Settings settings;
        settings.httpDriver = &driver;
        settings.configFile = c.configFile;
        bool levelSet = false;
        MarvekStatsService service(settings, "AFL2", [&](uint32_t) { levelSet = true; });
        Net::OwnedJob job =
            service.Create_PostStatsAsync(schema.data(), uint32_t(schema.size()), record.data(),
                                          uint32_t(record.size()), "AFL2", 3, 1);
        auto* post = dynamic_cast<Net::PostStatsAsync*>(job.get());
        ASSERT_NE(post, nullptr);
        EXPECT_EQ(post->Process(), Net::kJobFinished);
        EXPECT_FALSE(post->IsAccepted());
        // The level lookup ended in its first step, without a request.
        driver.Step(false);
        Net::AsyncJobDriver::JobList running;
        driver.CollectJobs(running, nullptr);
        EXPECT_TRUE(running.empty());
        EXPECT_FALSE(levelSet);
    }
    EXPECT_EQ(MarvekStatsService::ReadServerSetting("statsshipped:config\\onlineconfig\\stats.lua"),
              MarvekStatsService::kServiceHost);
    fs::FilePath::RemoveAlias("STATSSHIPPED");
}

// With the online service as the host, the lookup made before the online client logged in
// waits for the login, at most 180 s; then it asks the service's HTTP side, or fails at once
// when the service announced none.
TEST_F(MarvekStatsServiceTest, TheLevelLookupWaitsForTheOnlineClientsLogin)
{
    struct Case
    {
        const char* label;
        bool logsIn;
        bool httpSide;
        std::vector<uint32_t> levels;
    };
    const Case cases[] = {
        {"logged in within the wait", true, true, {6}},
        {"logged in, no HTTP side", true, false, {}},
        {"never logged in", false, true, {}},
    };
    const std::string seed = folder.Write("online/seed.txt",
                                          "user alice \"Alice\"\n"
                                          "statslevel AFL2 6\n");
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        std::filesystem::remove_all(folder.File("online/data"));
        steamtest::SharedClock online;
        Afl2Online::OnlineService service(online);
        std::string error;
        ASSERT_TRUE(service.Start({"127.0.0.1:0", folder.File("online/data"), seed,
                                   c.httpSide ? std::optional<uint16_t>(0) : std::nullopt},
                                  error))
            << error;
        SteamKit::SetClockForTesting(&online);
        SteamKit::SetOnlineService("127.0.0.1", service.GetPort(), "alice");
        SteamKit::Online::StartClient();
        SteamKit::Online::OnlineClient* client = SteamKit::Online::GetClient();
        ASSERT_NE(client, nullptr);
        std::vector<uint32_t> levels;
        {
            MarvekStatsService::Settings settings;  // no file: the online service
            settings.httpDriver = &driver;
            MarvekStatsService stats(settings, "AFL2",
                                     [&](uint32_t level) { levels.push_back(level); });
            for (int pass = 0; pass < 4; ++pass)
            {
                driver.Step(false);
                clock.now += pass < 3 ? 60000 : 0;  // 180 s on the network clock
            }
            Net::AsyncJobDriver::JobList running;
            driver.CollectJobs(running, nullptr);
            EXPECT_EQ(running.size(), 1u);
            if (c.logsIn)
            {
                for (int pass = 0; pass < 100 && !client->IsLoggedOn(); ++pass)
                {
                    service.RunOnce(0);
                    SteamKit::Online::PumpClient();
                    online.now += 50;
                }
                ASSERT_TRUE(client->IsLoggedOn());
            }
            else
            {
                clock.now += 1;
            }
            driver.Step(false);
            running.clear();
            driver.CollectJobs(running, nullptr);
            // Ended without a request, or the lookup and its request to the service's HTTP side
            // run.
            EXPECT_EQ(running.size(), c.levels.empty() ? 0u : 2u);
            EXPECT_TRUE(RunUntilDone(nullptr));
        }
        EXPECT_EQ(levels, c.levels);
        SteamKit::Online::StopClient();
        SteamKit::SetOnlineService("", 0, "");
        SteamKit::SetClockForTesting(nullptr);
        service.Stop();
    }
}

TEST_F(MarvekStatsServiceTest, TheSettingIsReadAsData)
{
    struct Case
    {
        const char* text;
        std::string setting;
    };
    const Case cases[] = {
        {"StatsServer = { stats_server = \"127.0.0.1:8080\" }\n", "127.0.0.1:8080"},
        {"StatsServer = {}\n", MarvekStatsService::kServiceHost},
        {"StatsServer = { stats_server = \"\" }\n", MarvekStatsService::kServiceHost},
        // Data only: no library is there to call, and a file that never ends is stopped.
        {"os.exit(1)\nStatsServer = { stats_server = \"evil\" }\n",
         MarvekStatsService::kServiceHost},
        {"while true do end\n", MarvekStatsService::kServiceHost},
    };
    for (const Case& c : cases)
    {
        WriteConfig(c.text);
        EXPECT_EQ(MarvekStatsService::ReadServerSetting(MarvekStatsService::kConfigFile), c.setting)
            << c.text;
    }
}
}  // namespace
