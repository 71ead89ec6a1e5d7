// Fuzz target: messages of the 'QCKM' channel fed to a quick match as the party's leader and as
// a member, in any search state. The input is a run of records: a byte choosing the receiver
// and its state (bit 0: the leader, bits 1-3: how far its search went), a byte choosing the
// sender (the party's host over the party's session, another station, the host over another
// session, the match's host), two bytes giving the length (low byte first), then the message.
// Nothing crashes; a member never acts on a message that did not come from its party's host;
// the search's state stays one of its six.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "fuzzcheck.h"
#include "shared/network/interfaces/quickmatchfakes.h"
#include "shared/network/internal/interfaces/quickmatchinternal.h"
#include "shared/network/internal/interfaces/quickmatchpollstate.h"

namespace
{
using fuzzsupport::Check;
using quickmatchtest::FakeMatch;
using quickmatchtest::FakeNeighbours;

constexpr uint32_t kType = 6;
constexpr uint64_t kPartyHost = 1;
const int g_partySession = 0;

struct Receiver
{
    explicit Receiver(uint8_t choice)
    {
        neighbours.match = &match;
        neighbours.leader = (choice & 1) != 0;
        neighbours.partyHost = kPartyHost;
        neighbours.partySession = &g_partySession;
        neighbours.members = {100, 101};
        quickMatch = std::make_unique<Net::QuickMatchInternal>(nullptr, &neighbours);
        quickMatch->SetEventSink([this](const Net::Event&) { ++events; });
        Net::AutomatchTuning tuning;
        tuning.EmptySlotBaseFactor = 10;
        tuning.MatchQualityFactor = 100;
        quickMatch->SetMatchTypeTuning(kType, tuning, -1);
        const int stage = (choice >> 1) & 7;
        if (stage == 0)
        {
            return;  // idle
        }
        Net::QuickMatchMap map;
        map.mapName = u"ash_fields";
        map.matchTypeID = kType;
        quickMatch->StartPolling(kType, 3, {map}, {u"alice", u"bob"});
        for (int i = 1; i < stage; ++i)
        {
            quickMatch->Process();
            neighbours.StepJobs();
        }
        if (stage >= 4)
        {
            match.Connect(77, 2, neighbours.leader);
            quickMatch->OnHostComplete(true);
            quickMatch->OnJoinComplete(match.info, true);
        }
    }

    FakeMatch match;
    FakeNeighbours neighbours;
    std::unique_ptr<Net::QuickMatchInternal> quickMatch;
    int events = 0;
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    size_t at = 0;
    while (size - at >= 4)
    {
        Receiver receiver(data[at]);
        const uint8_t senderChoice = data[at + 1] & 3;
        const size_t length = data[at + 2] | (size_t{data[at + 3]} << 8);
        at += 4;
        const size_t take = length < size - at ? length : size - at;
        const std::vector<uint8_t> message(data + at, data + at + take);
        at += take;

        uint64_t sender = kPartyHost;
        const void* origin = &g_partySession;
        if (senderChoice == 1)
        {
            sender = 2;
        }
        else if (senderChoice == 2)
        {
            origin = nullptr;
        }
        else if (senderChoice == 3)
        {
            sender = 9;
            origin = nullptr;
            receiver.neighbours.matchHost = 9;
        }
        const bool fromPartyHost = sender == kPartyHost && origin == &g_partySession;
        const Net::QuickMatchInternal::State before = receiver.quickMatch->GetState();
        const size_t joinsBefore = receiver.neighbours.joins.size();
        const size_t jobsBefore = receiver.neighbours.jobs.size();
        const int leavesBefore = receiver.match.leaves;
        const int eventsBefore = receiver.events;
        const uint32_t type = message.empty() ? 256 : message[0];
        receiver.quickMatch->Dispatch(sender, origin, message);

        if (!receiver.neighbours.leader && !fromPartyHost && type >= 1 && type <= 3)
        {
            Check(receiver.quickMatch->GetState() == before);
            Check(receiver.neighbours.joins.size() == joinsBefore);
            Check(receiver.neighbours.jobs.size() == jobsBefore);
            Check(receiver.match.leaves == leavesBefore);
            Check(receiver.events == eventsBefore);
        }
        if (!receiver.neighbours.leader && type == 4)
        {
            Check(receiver.quickMatch->GetState() == before);
        }
        Check(receiver.quickMatch->GetState() >= Net::QuickMatchPollState::kSearching &&
              receiver.quickMatch->GetState() <= Net::QuickMatchPollState::kIdle);
        // The search goes on from whatever the message left.
        receiver.quickMatch->Process();
        receiver.neighbours.StepJobs();
        receiver.quickMatch->Process();
    }
    return 0;
}
