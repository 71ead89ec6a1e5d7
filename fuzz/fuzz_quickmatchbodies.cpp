// Fuzz target: the parsers of the quick-match messages. Every parser takes the whole input as a
// received message; what it read builds a message that parses to the same values and builds the
// same bytes again, and the input cut to the built message's length reads to the same values.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "fuzzcheck.h"
#include "messagerecordroundtrip.h"
#include "shared/assist/messagebuffer.h"
#include "shared/network/internal/interfaces/advertisementinfo.h"
#include "shared/network/internal/interfaces/quickmatchbodies.h"
#include "shared/network/internal/interfaces/quickmatchpollstate.h"

namespace
{
using fuzzsupport::Check;
using Bytes = std::vector<uint8_t>;
namespace Bodies = Net::QuickMatchBodies;

// `parse` reads a message into a reset value and answers whether it was accepted; `build` makes
// a message of the value.
template <typename Value, typename Parse, typename Build>
void CheckMessage(const Bytes& message, Parse parse, Build build)
{
    Value value{};
    const std::optional<Bytes> built =
        fuzzsupport::CheckMessageBody(message, Bodies::kHeaderBytes, Bodies::GetType, parse, build,
                                      value, [](const Value&) { return true; });
    if (!built.has_value())
    {
        return;
    }
    Value again{};
    Check(parse(*built, again));
    Check(again == value);
    // Bytes after the body are not read.
    if (message.size() > built->size())
    {
        Value head{};
        Check(parse(
            Bytes(message.begin(), message.begin() + static_cast<std::ptrdiff_t>(built->size())),
            head));
        Check(head == value);
    }
}

// The join attempt's framing around the match advertisement: a message whose advertisement read
// builds one that reads back to the same bytes.
template <typename Advertisement>
void CheckAttemptJoin(const Bytes& message)
{
    Advertisement advertisement;
    uint32_t matchType = 0;
    Check(Bodies::ParseAttemptJoinAdvertisement(message, advertisement, matchType) ==
          (message.size() >= Bodies::kHeaderBytes));
    MessageBuffer probe;
    if (!advertisement.Write(probe))
    {
        return;  // a text read back over the writer's limit
    }
    const Bytes built = Bodies::BuildAttemptJoinAdvertisement(advertisement, matchType);
    Advertisement again;
    uint32_t matchTypeAgain = 1;
    Check(Bodies::ParseAttemptJoinAdvertisement(built, again, matchTypeAgain));
    Check(matchTypeAgain == matchType);
    Check(Bodies::BuildAttemptJoinAdvertisement(again, matchTypeAgain) == built);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const Bytes message(data, data + size);
    // The start message carries the change number zero-extended: only the low half builds back.
    CheckMessage<uint64_t>(
        message,
        [](const Bytes& m, uint64_t& change)
        {
            const bool accepted = Bodies::ParseStartGame(m, change);
            change &= 0xFFFFFFFFu;
            return accepted;
        },
        [](uint64_t change) { return Bodies::BuildStartGame(static_cast<uint32_t>(change)); });
    CheckMessage<Net::QuickMatchPollState>(message, Bodies::ParsePollState,
                                           [](const Net::QuickMatchPollState& state)
                                           {
                                               // The state travels as one byte, so a value read
                                               // back is already below 256.
                                               Check(state.state >= 0 && state.state < 256);
                                               return Bodies::BuildPollState(state);
                                           });
    CheckMessage<uint64_t>(message, Bodies::ParseAbortJoinAttempt, Bodies::BuildAbortJoinAttempt);
    CheckMessage<Net::QuickMatchJoinAttemptResult>(
        message,
        [](const Bytes& m, Net::QuickMatchJoinAttemptResult& result)
        {
            result.Reset();
            const bool accepted = Bodies::ParseJoinAttemptResult(m, result);
            return accepted;
        },
        Bodies::BuildJoinAttemptResult);
    CheckAttemptJoin<Net::AdvertisementInfo>(message);
    return 0;
}
