// Fuzz target: the readers of the set-up messages a network match sends before it starts (the
// host's match record and a joiner's player) and of the host's removal notice. A body either reads
// or is refused without reading past it; what reads writes back to a body that reads to the same
// record.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzzcheck.h"
#include "shared/network/session/directmatch.h"
#include "shared/network/session/networksession.h"

namespace
{
using fuzzsupport::Check;
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::vector<uint8_t> body(data, data + size);
    Net::OnlineMatchRecord record;
    if (Net::DirectMatch::DecodeMatch(body, record))
    {
        const std::vector<uint8_t> again = Net::DirectMatch::EncodeMatch(record);
        Net::OnlineMatchRecord reread;
        Check(Net::DirectMatch::DecodeMatch(again, reread));
        Check(Net::DirectMatch::EncodeMatch(reread) == again);
    }
    Net::JoinedPlayer player;
    if (Net::DirectMatch::DecodePlayer(body, player))
    {
        const std::vector<uint8_t> again = Net::DirectMatch::EncodePlayer(player);
        Net::JoinedPlayer reread;
        Check(Net::DirectMatch::DecodePlayer(again, reread));
        Check(Net::DirectMatch::EncodePlayer(reread) == again);
    }
    bool kicked = false;
    std::string reason;
    if (Net::NetworkSession::DecodeRemovalNotice(body, kicked, reason))
    {
        Check(reason.size() <= Net::NetworkSession::kMaxReasonLength);
        Check(Net::NetworkSession::EncodeRemovalNotice(kicked, reason) == body);
    }
    return 0;
}
