// Fuzz target: messages of the party's 'PRTY' channel fed to a party object as host and as
// member, over a real session on the datagram hub (a host and one member, set up once). The
// input is a run of records: a byte choosing the receiver (bit 0 set: the host) and whether the
// message is stamped with the party's id (bit 1 set), a byte choosing the sender (the host's
// station, the member's, a third one, or a station the session does not know), two bytes giving
// the length (low byte first), then the message. A member's record never changes from a
// station other than its host, nothing crashes, and the distribution that follows the run still
// settles.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "fuzzcheck.h"
#include "shared/network/party/partymachine.h"

namespace
{
using fuzzsupport::Check;
using partytest::kParty;
using partytest::Machine;

std::vector<uint8_t> Bytes(const Net::PartyInfo& info)
{
    MessageBuffer out;
    info.Write(out);
    std::vector<uint8_t> bytes;
    out.CopyBytes(bytes);
    return bytes;
}

struct Stage
{
    Stage() : hub(clock, 7), netClock(clock)
    {
        Net::NetworkClock::Install(&netClock);
        host = std::make_unique<Machine>(hub, 11, [](const Net::Event&) {});
        member = std::make_unique<Machine>(hub, 22, [](const Net::Event&) {});
        // A migration notice moves nothing: the member only records it.
        member->platform.party = nullptr;
        Check(host->StartHost(4));
        Run(400);
        Check(member->StartJoin(*host));
        Run(3000);
        Check(member->party->IsConnected(kParty));
        Check(host->Info()->stations.size() == 2);
        hostInfo = *host->Info();
        memberInfo = *member->Info();
    }

    void Run(uint32_t ms)
    {
        for (uint32_t done = 0; done < ms; done += 20)
        {
            clock.Advance(20);
            partytest::StepMachine(*host);
            partytest::StepMachine(*member);
        }
    }

    SteamKit::VirtualDatagramClock clock;
    SteamKit::DatagramHub hub;
    testsupport::HubClock netClock;
    std::unique_ptr<Machine> host;
    std::unique_ptr<Machine> member;
    Net::PartyInfo hostInfo;
    Net::PartyInfo memberInfo;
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
    // Every input starts from the same records, under the change numbers reached.
    for (auto [machine, saved] : {std::pair{stage.host.get(), &stage.hostInfo},
                                  std::pair{stage.member.get(), &stage.memberInfo}})
    {
        Net::PartyInfo* info = machine->Info();
        Check(info != nullptr);
        const uint32_t change = info->changeNumber;
        *info = *saved;
        info->changeNumber = change;
        machine->Context().lastReportedChange = static_cast<int32_t>(change);
        machine->Context().swapRequests.clear();
    }
    const uint64_t hostStation = stage.host->Station();
    const uint64_t memberStation = stage.member->Station();
    const uint64_t senders[] = {hostStation, memberStation, 3, 0x1234};

    size_t at = 0;
    while (at + 4 <= size)
    {
        const bool toHost = (data[at] & 1) != 0;
        const bool stamped = (data[at] & 2) != 0;
        const uint64_t sender = senders[data[at + 1] % 4];
        const size_t wanted = data[at + 2] | (static_cast<size_t>(data[at + 3]) << 8);
        const size_t length = std::min<size_t>(wanted, size - at - 4);
        std::vector<uint8_t> message(data + at + 4, data + at + 4 + length);
        at += 4 + length;
        if (stamped && message.size() >= 12)
        {
            for (int i = 0; i < 8; ++i)
            {
                message[4 + i] = static_cast<uint8_t>(kParty >> (8 * i));
            }
        }
        Machine& receiver = toHost ? *stage.host : *stage.member;
        Check(receiver.Info() != nullptr);
        const std::vector<uint8_t> before = Bytes(*receiver.Info());
        receiver.party->Dispatch(sender, message, &receiver.Session());
        Check(receiver.Info() != nullptr);
        if (!toHost && sender != hostStation)
        {
            Check(Bytes(*receiver.Info()) == before);
        }
    }
    // Whatever the host took, its next record reaches the member.
    stage.host->party->UpdatePartyInfo(stage.host->Context());
    stage.Run(300);
    Check(stage.member->Info() != nullptr);
    Check(stage.member->Info()->changeNumber == stage.host->Info()->changeNumber);
    return 0;
}
