#pragma once

// The online service run in the test's process on an ephemeral port, on a thread of its own,
// with a virtual clock the test moves, and its database in a temporary folder.

#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "services/afl2online/clock.h"
#include "services/afl2online/onlineservice.h"
#include "support/tempfolder.h"

namespace onlinetest
{
class VirtualClock : public Afl2Online::Clock
{
public:
    int64_t NowMs() const override { return m_ms.load(); }
    int64_t NowSeconds() const override { return 1'800'000'000 + m_ms.load() / 1000; }
    void Advance(int64_t ms) { m_ms += ms; }

private:
    std::atomic<int64_t> m_ms{0};
};

// The users of most tests: alice and bob friends in "eu", carol in "na" who asked alice,
// dave in "asia", erin blocked by alice; one clan (alice of rank 5 in it); statistics level 1 for
// "AFL2"; carol moderates the chat ban boards.
inline const char* const kTestSeed = R"(quota 1572864
region eu close=na far=asia
region na close=eu
user alice "Alice" region=eu country=DE
user bob "Bob" region=eu country=FR
user carol "Carol" region=na country=US
user dave "Dave" region=asia country=JP
user erin "Erin" region=eu country=SE
friends alice bob
request carol alice
block alice erin
clan 7 "Ash Wardens" AW alice bob
rank 7 alice 5
statslevel AFL2 1
moderator carol
)";

class InProcessService
{
public:
    explicit InProcessService(const std::string& seed = kTestSeed) : m_seed(seed) {}
    ~InProcessService() { Stop(); }

    // Starts on a free port with the seed; false with the service's error in `error`.
    bool Start(std::string& error)
    {
        Afl2Online::ServiceOptions options;
        options.listen = "127.0.0.1:0";
        options.dataFolder = m_folder.File("data");
        options.seedFile = m_folder.Write("seed.txt", m_seed);
        options.cutAfterBytes = cutAfterBytes;
        m_service = std::make_unique<Afl2Online::OnlineService>(m_clock);
        if (!m_service->Start(options, error))
        {
            return false;
        }
        m_stop = false;
        m_thread = std::thread(
            [this]
            {
                while (!m_stop)
                {
                    m_service->RunOnce(2);
                }
            });
        return true;
    }
    void Stop()
    {
        m_stop = true;
        if (m_thread.joinable())
        {
            m_thread.join();
        }
        if (m_service)
        {
            m_service->Stop();
        }
    }
    uint16_t Port() const { return m_service->GetPort(); }
    uint16_t HttpPort() const { return m_service->GetHttpPort(); }
    VirtualClock& Clock() { return m_clock; }
    std::string DataFolder() const { return m_folder.File("data"); }
    // Writes a file into the seed file's folder; its path.
    std::string WriteBesideSeed(const std::string& name, const std::string& text)
    {
        return m_folder.Write(name, text);
    }
    // The seed file's folder; its "files" folder is served under "/files/".
    const testsupport::TempFolder& Folder() const { return m_folder; }

    // Set before Start: the service's --cut-after.
    std::optional<uint64_t> cutAfterBytes;

private:
    std::string m_seed;
    testsupport::TempFolder m_folder;
    VirtualClock m_clock;
    std::unique_ptr<Afl2Online::OnlineService> m_service;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
};
}  // namespace onlinetest
