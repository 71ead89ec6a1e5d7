#include <gtest/gtest.h>

#include <string>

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
    // Killed and started again on its port and folder: the user is still there.
    service.Kill();
    ASSERT_TRUE(service.Restart()) << service.Output();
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
