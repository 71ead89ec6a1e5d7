#include <gtest/gtest.h>
#include <httplib.h>

#include <string>

#include "engine/base/crc.h"
#include "services/afl2online/rawclient.h"
#include "support/onlineservice.h"
#include "support/tempfolder.h"

namespace
{
using namespace onlinetest;

TEST(OnlineProgramTest, StartsLogsInAndStopsOnSigterm)
{
    testsupport::TempFolder folder;
    const std::string seed =
        folder.Write("seed.txt", "user alice \"Alice\" region=eu country=DE\n");
    testsupport::OnlineServiceProcess service(AFL2ONLINE_PROGRAM, folder.File("online"), seed);
    ASSERT_TRUE(service.Start()) << service.Output();
    EXPECT_NE(service.Port(), 0);
    EXPECT_EQ(testsupport::ReadFile(folder.File("online/ports")),
              std::to_string(service.Port()) + "\n");
    {
        RawClient client;
        ASSERT_TRUE(client.Connect(service.Port()));
        const std::optional<HelloAnswer> hello = client.Login("alice");
        ASSERT_TRUE(hello.has_value());
        EXPECT_EQ(hello->result, CallResult::OK);
        EXPECT_EQ(hello->personaName, "Alice");
        // The HTTP side it printed is the one it announces.
        EXPECT_NE(service.HttpPort(), 0);
        EXPECT_EQ(hello->httpPort, service.HttpPort());
    }
    // "AFL2" version 3 without record kinds, registered over the HTTP side.
    const std::string schema("\x04\0\0\0AFL2\x03\0\0\0\0\0\0\0\0\0\0\0", 20);
    const std::string query =
        "?name=AFL2&version=3&crc=" + std::to_string(CRC32Update(0, schema.data(), schema.size()));
    {
        httplib::Client http("127.0.0.1", service.HttpPort());
        const httplib::Result uploaded =
            http.Put(("/reports/post_schema.php" + query).c_str(), schema, "");
        ASSERT_TRUE(uploaded);
        EXPECT_EQ(uploaded->get_header_value("schema-id"), "1");
    }
    // Killed and started again on its port and folder: the user and the schema are still there.
    service.Kill();
    ASSERT_TRUE(service.Restart()) << service.Output();
    {
        httplib::Client http("127.0.0.1", service.HttpPort());
        const httplib::Result found = http.Get(("/reports/get_schema_id.php" + query).c_str());
        ASSERT_TRUE(found);
        EXPECT_EQ(found->get_header_value("schema-id"), "1");
    }
    RawClient again;
    ASSERT_TRUE(again.Connect(service.Port()));
    const std::optional<HelloAnswer> hello = again.Login("alice");
    ASSERT_TRUE(hello.has_value());
    EXPECT_EQ(hello->result, CallResult::OK);
    EXPECT_EQ(service.Stop(), 0) << service.Output();

    // An address off this machine is refused with exit code 2.
    pid_t pid = 0;
    ASSERT_TRUE(testsupport::SpawnProgram(
        AFL2ONLINE_PROGRAM, {"--listen", "192.168.1.1:0", "--data", folder.Path()}, folder.Path(),
        folder.Path(), folder.File("out.log"), pid));
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 2);
    EXPECT_NE(testsupport::ReadFile(folder.File("out.log")).find("outside 127.0.0.0/8"),
              std::string::npos);
}
}  // namespace
