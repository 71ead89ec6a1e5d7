// Fuzz target: the readers of a network match's records (the description with its
// advertisement, slots, stations and players, the join data, swap requests) and the parsers of
// the match messages. Every record reader takes the whole input; a record that reads writes back
// to exactly as many bytes as it read, and those bytes read to a record that writes the same
// bytes again. Every parser takes the whole input as a received message; what it read builds a
// message that parses to a value building the same bytes again.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "fuzzcheck.h"
#include "messagerecordroundtrip.h"
#include "shared/assist/messagebuffer.h"
#include "shared/network/internal/interfaces/advertisementinfo.h"
#include "shared/network/internal/interfaces/matchinfo.h"
#include "shared/network/internal/interfaces/matchmessagebodies.h"
#include "shared/network/internal/interfaces/matchplayerinfo.h"
#include "shared/network/internal/interfaces/matchslotinfo.h"
#include "shared/network/internal/interfaces/peeraddinfo.h"
#include "shared/network/internal/interfaces/stationinfo.h"
#include "shared/network/internal/interfaces/swapslotrequest.h"

namespace
{
using fuzzsupport::Check;
using fuzzsupport::CheckMessageRecord;
using Bytes = std::vector<uint8_t>;
namespace Bodies = Net::MatchMessageBodies;

// `parse` reads a message into a reset value and answers whether it was accepted; `build` makes
// a message of the value. A value whose body would not write whole (a text read back over the
// writer's limit) is not built.
template <typename Value, typename Parse, typename Build>
void CheckMessage(const Bytes& message, Parse parse, Build build)
{
    Value value{};
    const auto writesWhole = [](const Value& read)
    {
        MessageBuffer probe;
        return read.Write(probe);
    };
    const std::optional<Bytes> built = fuzzsupport::CheckMessageBody(
        message, Bodies::kHeaderBytes, Bodies::GetType, parse, build, value, writesWhole);
    if (built.has_value())
    {
        MessageBuffer probe;
        Check(value.Write(probe));
        Check(built->size() == Bodies::kHeaderBytes + probe.GetBytes().size());
    }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const Bytes body(data, data + size);
    CheckMessageRecord<Net::MatchInfo>(body);
    CheckMessageRecord<Net::AdvertisementInfo>(body);
    CheckMessageRecord<Net::MatchSlotInfo>(body);
    CheckMessageRecord<Net::StationInfo>(body);
    CheckMessageRecord<Net::MatchPlayerInfo>(body);
    CheckMessageRecord<Net::PeerAddInfo>(body);
    CheckMessageRecord<Net::SwapSlotRequest>(body);

    CheckMessage<Net::MatchInfo>(body, Bodies::ParseMatchInfo, Bodies::BuildMatchInfo);
    CheckMessage<Net::MatchChatMessage>(body, Bodies::ParseChatMessage, Bodies::BuildChatMessage);
    CheckMessage<Net::PlayerReadyRequest>(body, Bodies::ParsePlayerReadyRequest,
                                          Bodies::BuildPlayerReadyRequest);
    CheckMessage<Net::PlayerSlotRequest>(body, Bodies::ParsePlayerSlotRequest,
                                         Bodies::BuildPlayerSlotRequest);
    CheckMessage<Net::SwapSlotRequest>(body, Bodies::ParseSwapSlotRequest,
                                       Bodies::BuildSwapSlotRequest);
    CheckMessage<Net::MatchInfoAck>(body, Bodies::ParseMatchInfoAck, Bodies::BuildMatchInfoAck);
    CheckMessage<Net::SwapSlotReplyToHost>(body, Bodies::ParseSwapSlotReplyToHost,
                                           Bodies::BuildSwapSlotReplyToHost);
    CheckMessage<Net::SwapSlotReplyToPlayer>(body, Bodies::ParseSwapSlotReplyToPlayer,
                                             Bodies::BuildSwapSlotReplyToPlayer);

    // The frame time comes only with both of its bytes; the migration's address is any text.
    uint16_t frame = 0;
    if (Bodies::ParseTimePerFrame(body, frame) && body.size() >= Bodies::kHeaderBytes + 2)
    {
        Check(frame == static_cast<uint16_t>(body[4] | (body[5] << 8)));
    }
    std::string url;
    Check(Bodies::ParseHostMigrationComplete(body, url) == (size >= Bodies::kHeaderBytes));
    return 0;
}
