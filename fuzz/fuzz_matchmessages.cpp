// Fuzz target: the readers of the match's chat, set-up, mod and match-making messages over
// arbitrary bodies. Every reader must accept or refuse a body without reading past it, and
// whatever it accepts must write back to a body that reads to the same value.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "fuzzcheck.h"
#include "game/game/src/gameobj/messages/gamemsgchat.h"
#include "game/game/src/gameobj/messages/matchmakingmessage.h"
#include "game/game/src/gameobj/messages/modmessage.h"
#include "game/game/src/gameobj/messages/setupmessage.h"

namespace
{
using fuzzsupport::Check;

// Takes one body through a reader and its matching writer: read a value, write it into a fresh
// message, read that message again and compare the two values. Message and Value are named by the
// caller because no argument can supply them, while Read and Write are deduced from the lambdas.
// Value needs a default state and operator==.
template <typename Message, typename Value, typename Read, typename Write>
void RoundTrip(const std::vector<uint8_t>& body, Read read, Write write)
{
    Value value{};
    // A refused body ends only this pair's check; the caller goes on to the next pair with the
    // same bytes.
    if (!read(Message(body), value))
    {
        return;
    }
    // Only values are compared, never the bytes of the copy with those of the body, so a body that
    // spells the same value differently still passes.
    Message copy;
    write(copy, value);
    // Starts from a default value rather than a copy of the first, so a reader that accepts but
    // fills nothing in is caught: a countdown of 5 must come back as 5, not as the initial 0.
    Value again{};
    Check(read(copy, again));
    Check(again == value);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // An input of size 0 gives an empty body, which still goes to every reader below.
    const std::vector<uint8_t> body(data, data + size);
    // Writers that report success have their result checked here, so refusing a value their own
    // reader accepted counts as a failure.
    RoundTrip<GameMsgChat, GameMsgChat::Line>(
        body, [](const GameMsgChat& m, GameMsgChat::Line& v) { return m.ReadLine(v); },
        [](GameMsgChat& m, const GameMsgChat::Line& v) { Check(m.WriteLine(v)); });
    RoundTrip<SetupMessage, SetupMessage::StartRecord>(
        body, [](const SetupMessage& m, SetupMessage::StartRecord& v) { return m.ReadStart(v); },
        [](SetupMessage& m, const SetupMessage::StartRecord& v) { Check(m.WriteStart(v)); });
    RoundTrip<SetupMessage, int32_t>(
        body, [](const SetupMessage& m, int32_t& v) { return m.ReadCountdown(v); },
        [](SetupMessage& m, int32_t v) { m.WriteCountdown(v); });
    RoundTrip<SetupMessage, uint32_t>(
        body, [](const SetupMessage& m, uint32_t& v) { return m.ReadRequestAck(v); },
        [](SetupMessage& m, uint32_t v) { m.WriteRequestAck(v); });
    RoundTrip<SetupMessage, uint64_t>(
        body, [](const SetupMessage& m, uint64_t& v) { return m.ReadAck(v); },
        [](SetupMessage& m, uint64_t v) { m.WriteAck(v); });
    // Same message and value types as the pair above, so the compiler would not notice a reader
    // matched with the wrong writer.
    RoundTrip<SetupMessage, uint64_t>(
        body, [](const SetupMessage& m, uint64_t& v) { return m.ReadRequestCountdownStop(v); },
        [](SetupMessage& m, uint64_t v) { m.WriteRequestCountdownStop(v); });
    RoundTrip<ModMessage, ModMessage::PlayerData>(
        body, [](const ModMessage& m, ModMessage::PlayerData& v) { return m.ReadPlayerData(v); },
        [](ModMessage& m, const ModMessage::PlayerData& v) { Check(m.WritePlayerData(v)); });
    RoundTrip<ModMessage, ModMessage::KickVote>(
        body, [](const ModMessage& m, ModMessage::KickVote& v) { return m.ReadKickVote(v); },
        [](ModMessage& m, const ModMessage::KickVote& v) { m.WriteKickVote(v); });
    RoundTrip<ModMessage, uint64_t>(
        body, [](const ModMessage& m, uint64_t& v) { return m.ReadLowFrameRate(v); },
        [](ModMessage& m, uint64_t v) { m.WriteLowFrameRate(v); });
    RoundTrip<ModMessage, ModMessage::PlayerLeaving>(
        body,
        [](const ModMessage& m, ModMessage::PlayerLeaving& v) { return m.ReadPlayerLeaving(v); },
        [](ModMessage& m, const ModMessage::PlayerLeaving& v) { m.WritePlayerLeaving(v); });
    RoundTrip<ModMessage, ModMessage::Concede>(
        body, [](const ModMessage& m, ModMessage::Concede& v) { return m.ReadConcede(v); },
        [](ModMessage& m, const ModMessage::Concede& v) { m.WriteConcede(v); });
    RoundTrip<MatchMakingMessage, uint32_t>(
        body, [](const MatchMakingMessage& m, uint32_t& v) { return m.ReadModeSelection(v); },
        [](MatchMakingMessage& m, uint32_t v) { m.WriteModeSelection(v); });
    RoundTrip<MatchMakingMessage, uint64_t>(
        body,
        [](const MatchMakingMessage& m, uint64_t& v) { return m.ReadRequestModeSelection(v); },
        [](MatchMakingMessage& m, uint64_t v) { m.WriteRequestModeSelection(v); });
    // libFuzzer expects 0 here even when every reader refused the body.
    return 0;
}
