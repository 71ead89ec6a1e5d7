// Fuzz target: messages of the match's 'GSTP' channel fed to a match object as host and as
// client, over a real session on the datagram hub (a host and one joiner, set up once). The
// input is a run of records: a byte choosing the receiver (even: the client, odd: the host),
// a byte choosing the sender (the host's station, the client's, a third one, or a station the
// session does not know), two bytes giving the length (low byte first), then the message. A
// client's description never changes from a station other than its host, nothing crashes, and the
// distribution that follows the run still settles.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "fuzzcheck.h"
#include "matchhubstage.h"

namespace
{
using fuzzsupport::Check;
using matchtest::Machine;

struct Stage : fuzzsupport::MatchHubStage
{
    Stage() : MatchHubStage(5)
    {
        host = std::make_unique<Machine>(hub, 11);
        client = std::make_unique<Machine>(hub, 22);
        Check(host->StartHost(4, 1));
        Run(400);
        Check(client->StartJoin(*host));
        Run(3000);
        Check(client->match->IsConnected());
        Check(host->match->GetMatchInfo()->stations.size() == 2);
        hostInfo = *host->match->GetMatchInfo();
        clientInfo = *client->match->GetMatchInfo();
    }

    void Run(uint32_t ms) { MatchHubStage::Run(ms, {host.get(), client.get()}); }

    std::unique_ptr<Machine> host;
    std::unique_ptr<Machine> client;
    Net::MatchInfo hostInfo;
    Net::MatchInfo clientInfo;
};

Stage& GetStage()
{
    static Stage stage;
    return stage;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Stage& stage = GetStage();
    // Every input starts from the same descriptions, under the change numbers reached.
    for (auto [machine, saved] : {std::pair{stage.host.get(), &stage.hostInfo},
                                  std::pair{stage.client.get(), &stage.clientInfo}})
    {
        Net::MatchInfo* info = machine->match->GetMatchInfo();
        Check(info != nullptr);
        const int32_t change = info->changeNumber;
        *info = *saved;
        info->changeNumber = change;
    }
    const uint64_t hostStation = stage.host->Station();
    const uint64_t clientStation = stage.client->Station();
    const uint64_t senders[] = {hostStation, clientStation, 3, 0x1234};

    size_t at = 0;
    while (at + 4 <= size)
    {
        const bool toHost = (data[at] & 1) != 0;
        const uint64_t sender = senders[data[at + 1] % 4];
        const size_t wanted = data[at + 2] | (static_cast<size_t>(data[at + 3]) << 8);
        const size_t length = std::min<size_t>(wanted, size - at - 4);
        const std::vector<uint8_t> message(data + at + 4, data + at + 4 + length);
        at += 4 + length;
        Machine& receiver = toHost ? *stage.host : *stage.client;
        const Net::MatchInfo before = *receiver.match->GetMatchInfo();
        receiver.match->Dispatch(sender, message);
        const Net::MatchInfo* after = receiver.match->GetMatchInfo();
        Check(after != nullptr);
        if (!toHost && sender != hostStation)
        {
            Check(*after == before);
        }
    }
    // Whatever the host took, its next distribution reaches the client.
    stage.host->match->UpdateMatchInfo();
    stage.Run(200);
    Check(stage.client->match->GetMatchInfo()->changeNumber ==
          stage.host->match->GetMatchInfo()->changeNumber);
    return 0;
}
