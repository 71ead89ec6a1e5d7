// Fuzz target: join data fed to the admission question of a hosting match object, over a real
// session on the datagram hub (a host alone in its match of four open slots, set up once). The
// input is the joiner's custom data. Whatever the bytes: nothing crashes; bytes that do not read
// whole as join data are refused with 113 and change nothing; a refusal changes no slot and no
// station; an admission changes no station and holds at most seats for the joiner's group.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "fuzzcheck.h"
#include "matchhubstage.h"
#include "shared/network/internal/interfaces/joinvalidation.h"

namespace
{
using fuzzsupport::Check;
using matchtest::Machine;

struct Stage : fuzzsupport::MatchHubStage
{
    Stage() : MatchHubStage(7)
    {
        host = std::make_unique<Machine>(hub, 11);
        Check(host->StartHost(4, 1));
        Run(400, {host.get()});
        Check(host->match->IsHost() && host->match->GetMatchInfo() != nullptr);
        saved = *host->match->GetMatchInfo();
    }

    std::unique_ptr<Machine> host;
    Net::MatchInfo saved;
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
    Net::MatchInfo* info = stage.host->match->GetMatchInfo();
    Check(info != nullptr);
    *info = stage.saved;
    const std::vector<uint8_t> bytes(data, data + size);

    Net::SessionReason reason;
    const bool admitted = stage.host->match->ValidateCustomData(bytes, 9, 0, reason);
    Net::PeerAddInfo join;
    const bool readable = Net::JoinValidation::Decode(bytes, join);
    const Net::MatchInfo* after = stage.host->match->GetMatchInfo();
    Check(after != nullptr);
    Check(after->stations == stage.saved.stations);
    Check(after->slots.size() == stage.saved.slots.size());
    if (!readable)
    {
        Check(!admitted && reason.code == Net::JoinRefusal::kAppVerification);
    }
    for (size_t index = 0; index < after->slots.size(); ++index)
    {
        Net::MatchSlotInfo slot = after->slots[index];
        const Net::MatchSlotInfo& before = stage.saved.slots[index];
        if (slot.reservedByUserID != before.reservedByUserID)
        {
            // Only an admitted group leader holds seats, and only for his group.
            Check(admitted && !join.groupUserIDs.empty() &&
                  slot.reservedByUserID == join.groupUserIDs.front());
            slot.reservedByUserID = before.reservedByUserID;
        }
        Check(slot == before);
    }
    return 0;
}
