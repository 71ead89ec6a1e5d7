/*
 * Checks the byte format of world commands from both sides: commands are encoded and decoded back,
 * and hand-written records are decoded to pin forms the encoder does not write. MakeCommand builds
 * the sample commands and RoundTrip sends one through encoder and decoder, so most cases compare
 * exact bytes as well as the decoded command. Encoding appends to its buffer, which lets several
 * records form one item and makes clearing necessary wherever a single record is wanted. The later
 * cases cover refusals, where the output must stay as it was or come back empty.
 */
#include "game/game/src/gameobj/replay/worldcommandcodec.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/corvane/player.h"
#include "engine/corvane/testworld.h"
#include "engine/corvane/tracecapture.h"
#include "engine/corvane/worldcommand.h"
#include "support/asvector.h"

namespace
{
using Bytes = std::vector<uint8_t>;
constexpr uint32_t kBase = Player::Base_PlayerID;

// Receivers cycle through types 0 to 3, with values from 0x0FFFFFF0 to 0x0FFFFFFF, the top of the
// 28 bits a receiver value has, so a lost high bit shows up in the comparison. A customLength of 0
// still attaches custom data, which is not the same as none; pass withCustomData false for that.
WorldCommand MakeCommand(size_t receivers, size_t customLength, bool withCustomData = true)
{
    WorldCommand command(33, WorldCommand::PT_Immediate, kBase + 3);
    for (size_t i = 0; i < receivers; ++i)
    {
        command.AddReceiver(static_cast<uint32_t>(i % 4),
                            static_cast<uint32_t>(0x0FFFFFF0 + i % 16));
    }
    if (withCustomData)
    {
        Bytes data(customLength);
        for (size_t i = 0; i < customLength; ++i)
        {
            // Wraps modulo 256, so long data still varies from byte to byte.
            data[i] = static_cast<uint8_t>(i * 7);
        }
        command.SetCustomDataRaw(24, data.data(), data.size());
    }
    command.SetReserved({9, 8, 7, 6});
    return command;
}

std::unique_ptr<WorldCommand> RoundTrip(const WorldCommand& command, Bytes& encoded)
{
    // Encode appends, so bytes left from an earlier case would end up in front of this record.
    encoded.clear();
    EXPECT_TRUE(WorldCommandCodec::Encode(command, encoded));
    size_t length = 0;
    auto decoded = WorldCommandCodec::DecodeRecord(encoded.data(), encoded.size(), length);
    // The decoder reports how many bytes the record took; here it must be the whole buffer. A null
    // result is left for the caller to assert on.
    EXPECT_EQ(length, encoded.size());
    return decoded;
}

// The receiver forms, by count: the bytes that start the receiver field (after the 8 fixed
// bytes) and the record's total size.
TEST(WorldCommandCodecTest, ReceiverFormsByCount)
{
    struct Case
    {
        size_t count;
        Bytes head;
        size_t size;
    };
    // The cap follows from the 16-bit record length. With 32767 bytes of custom data, 8188
    // receivers give 8 + 2 + 32752 + 1 + 2 + 32767 = 65532 bytes; one more receiver would make
    // 65536, which 16 bits cannot hold.
    const size_t cap = WorldCommandCodec::kMaxReceivers;
    EXPECT_EQ(cap, 8188u);
    // The top two bits of the first byte choose the form: 0 is a lone receiver, 1 has the count in
    // the low six bits, 2 has a 14-bit count, high byte first. So 63 gives 0x7F, 64 gives 0x80
    // 0x40, and 8188 (0x1FFC) gives 0x9F 0xFC.
    const Case cases[] = {
        {0, {0x40}, 8 + 1 + 1},
        {1, {0x0F, 0xFF, 0xFF, 0xF0}, 8 + 4 + 1},            // kind 0, one big-endian value
        {2, {0x42, 0xF0, 0xFF, 0xFF, 0x0F}, 8 + 1 + 8 + 1},  // then little-endian values
        {63, {0x7F}, 8 + 1 + 63 * 4 + 1},
        {64, {0x80, 0x40}, 8 + 2 + 64 * 4 + 1},
        {cap, {0x9F, 0xFC}, 8 + 2 + cap * 4 + 1},
    };
    for (const Case& c : cases)
    {
        const WorldCommand command = MakeCommand(c.count, 0, false);
        Bytes encoded;
        const auto decoded = RoundTrip(command, encoded);
        ASSERT_NE(decoded, nullptr) << c.count;
        // Asserted before the slice below, which reads past the fixed bytes.
        ASSERT_EQ(encoded.size(), c.size) << c.count;
        // The record starts with its own total size, low byte first.
        EXPECT_EQ(encoded[0] | (encoded[1] << 8), static_cast<int>(c.size));
        EXPECT_EQ(Bytes(encoded.begin() + 8, encoded.begin() + 8 + c.head.size()), c.head)
            << c.count;
        EXPECT_EQ(encoded.back(), WorldCommand::kNoCustomData);
        EXPECT_TRUE(decoded->IsSameCommand(command)) << c.count;
        EXPECT_FALSE(decoded->IsTrusted());
    }
}

TEST(WorldCommandCodecTest, CustomDataLengthForms)
{
    struct Case
    {
        bool present;
        size_t length;
        Bytes lengthBytes;  // after the type byte
    };
    const size_t max = WorldCommand::kMaxCustomDataSize;
    // Lengths up to 127 take one byte. Longer ones set the top bit and use 15 bits, high byte
    // first: 128 becomes 0x80 0x80, and the maximum, 0x7FFF, becomes 0xFF 0xFF. Absent data has no
    // length byte at all, while empty data has a zero one.
    const Case cases[] = {
        {false, 0, {}},
        {true, 0, {0x00}},
        {true, 127, {0x7F}},
        {true, 128, {0x80, 0x80}},
        {true, max, {0xFF, 0xFF}},
    };
    for (const Case& c : cases)
    {
        const WorldCommand command = MakeCommand(1, c.length, c.present);
        Bytes encoded;
        const auto decoded = RoundTrip(command, encoded);
        ASSERT_NE(decoded, nullptr) << c.length;
        // A lone receiver takes four bytes, so the type byte sits at 12 in each case.
        const size_t typeAt = 8 + 4;
        EXPECT_EQ(encoded[typeAt], c.present ? 24 : WorldCommand::kNoCustomData);
        EXPECT_EQ(Bytes(encoded.begin() + typeAt + 1,
                        encoded.begin() + typeAt + 1 + c.lengthBytes.size()),
                  c.lengthBytes);
        EXPECT_EQ(encoded.size(), typeAt + 1 + c.lengthBytes.size() + c.length);
        EXPECT_TRUE(decoded->IsSameCommand(command)) << c.length;
    }

    // The largest record: the receiver cap with the largest custom data fits 16 bits.
    Bytes encoded;
    const WorldCommand largest = MakeCommand(WorldCommandCodec::kMaxReceivers, max);
    const auto decoded = RoundTrip(largest, encoded);
    ASSERT_NE(decoded, nullptr);
    EXPECT_LE(encoded.size(), WorldCommandCodec::kMaxRecordSize);
    EXPECT_TRUE(decoded->IsSameCommand(largest));
}

TEST(WorldCommandCodecTest, PlayerByteAndProcessType)
{
    struct Case
    {
        uint32_t playerId;
        WorldCommand::ProcessType type;
        uint8_t byte;
    };
    // The low seven bits hold the player's offset from kBase and the top bit means queued, so
    // offset 5 queued is 0x80 + 5 = 0x85. The value 127 stands for no player, which leaves 126 as
    // the highest offset.
    const Case cases[] = {
        {kBase, WorldCommand::PT_Immediate, 0x00},
        {kBase + 126, WorldCommand::PT_Immediate, 126},
        {kBase + 5, WorldCommand::PT_Queued, 0x85},
        {Player::InvalidID, WorldCommand::PT_Immediate, 127},
        {Player::InvalidID, WorldCommand::PT_Queued, 0xFF},
    };
    for (const Case& c : cases)
    {
        WorldCommand command(7, c.type, c.playerId);
        Bytes encoded;
        const auto decoded = RoundTrip(command, encoded);
        ASSERT_NE(decoded, nullptr);
        EXPECT_EQ(encoded[3], c.byte);
        EXPECT_EQ(decoded->GetPlayerID(), c.playerId);
        EXPECT_EQ(decoded->GetProcessType(), c.type);
    }
}

TEST(WorldCommandCodecTest, TheEncoderRefusesWhatTheRecordCannotCarry)
{
    // Each entry breaks one limit: the receiver cap, a command number above 255, offset 127 (taken
    // by "no player"), an id below the base, a process type needing a second bit, a receiver type
    // above 3, and a receiver value that needs a 29th bit.
    std::vector<WorldCommand> refused;
    refused.push_back(MakeCommand(WorldCommandCodec::kMaxReceivers + 1, 0, false));
    refused.emplace_back(256, WorldCommand::PT_Immediate, kBase);
    refused.emplace_back(1, WorldCommand::PT_Immediate, kBase + 127);
    refused.emplace_back(1, WorldCommand::PT_Immediate, kBase - 1);
    refused.emplace_back(1, static_cast<WorldCommand::ProcessType>(2), kBase);
    refused.emplace_back(1, WorldCommand::PT_Immediate, kBase);
    refused.back().AddReceiver(4, 1);
    refused.emplace_back(1, WorldCommand::PT_Immediate, kBase);
    refused.back().AddReceiver(WorldCommandReceiver::RT_Squad, 1u << 28);
    for (const WorldCommand& command : refused)
    {
        // Starts with bytes in it because a refused command must not disturb records already
        // appended to the same buffer.
        Bytes out = {1, 2, 3};
        EXPECT_FALSE(WorldCommandCodec::Encode(command, out));
        EXPECT_EQ(out, (Bytes{1, 2, 3}));
    }

    // A process type beyond the wire's one bit is refused with a trace.
    corvanetest::TraceCapture trace;
    Bytes out;
    EXPECT_FALSE(WorldCommandCodec::Encode(
        WorldCommand(9, static_cast<WorldCommand::ProcessType>(2), kBase), out));
    EXPECT_EQ(trace.Count("Not encoding command 9: process type 2"), 1u);
}

// Kind 0 means no custom data: an empty kind-0 record decodes as none and encodes as 0xFF.
TEST(WorldCommandCodecTest, AnEmptyKindZeroRecordReadsAsNone)
{
    // Eleven bytes: no receivers (0x40), then kind 0 and length 0. Encoding it again gives ten,
    // since the end marker needs no length byte.
    const Bytes kindZero = {11, 0, 1, 0, 0, 0, 0, 0, 0x40, 0, 0};
    size_t length = 0;
    const auto decoded = WorldCommandCodec::DecodeRecord(kindZero.data(), kindZero.size(), length);
    ASSERT_NE(decoded, nullptr);
    EXPECT_FALSE(decoded->HasCustomData());
    Bytes encoded;
    ASSERT_TRUE(WorldCommandCodec::Encode(*decoded, encoded));
    EXPECT_EQ(encoded, (Bytes{10, 0, 1, 0, 0, 0, 0, 0, 0x40, WorldCommand::kNoCustomData}));
}

TEST(WorldCommandCodecTest, ResolvingAgainstTheWorldDropsWhatItDoesNotKnow)
{
    // Passing the world to the decoder makes it check ids. Of the three receivers only the player
    // kBase is known here, so the other two vanish while the command itself survives.
    corvanetest::TestWorld world(2);
    WorldCommand command(1, WorldCommand::PT_Immediate, kBase + 1);
    command.AddReceiver(WorldCommandReceiver::RT_Player, kBase + 9);
    command.AddReceiver(WorldCommandReceiver::RT_Player, kBase);
    command.AddReceiver(WorldCommandReceiver::RT_Entity, 44);
    Bytes encoded;
    ASSERT_TRUE(WorldCommandCodec::Encode(command, encoded));
    size_t length = 0;
    auto decoded = WorldCommandCodec::DecodeRecord(encoded.data(), encoded.size(), length, &world);
    ASSERT_NE(decoded, nullptr);
    EXPECT_EQ(decoded->GetPlayerID(), kBase + 1);
    EXPECT_EQ(testsupport::AsVector(decoded->GetReceivers()),
              (std::vector<WorldCommand::Receiver>{{WorldCommandReceiver::RT_Player, kBase}}));

    // Offset 50 fits the player byte, so encoding succeeds; the unknown sender then costs the
    // command its player, not its decoding.
    WorldCommand stranger(1, WorldCommand::PT_Immediate, kBase + 50);
    encoded.clear();
    ASSERT_TRUE(WorldCommandCodec::Encode(stranger, encoded));
    decoded = WorldCommandCodec::DecodeRecord(encoded.data(), encoded.size(), length, &world);
    ASSERT_NE(decoded, nullptr);
    EXPECT_FALSE(decoded->HasPlayer());
}

TEST(WorldCommandCodecTest, AnItemDecodesRecordByRecordAndAcceptsTheFourByteCount)
{
    Bytes item;
    ASSERT_TRUE(WorldCommandCodec::Encode(MakeCommand(3, 5), item));
    ASSERT_TRUE(WorldCommandCodec::Encode(MakeCommand(1, 200), item));
    // Two receivers in the four-byte count form, which the encoder does not write.
    const Bytes fourByteCount = {18, 0, 9, 127, 0, 0, 0, 0, 0xC0, 0,   0,
                                 2,  1, 0, 0,   0, 2, 0, 0, 0x20, 0xFF};
    Bytes sized = fourByteCount;
    // Overwrites the length byte with the real size, 21.
    sized[0] = static_cast<uint8_t>(sized.size());
    item.insert(item.end(), sized.begin(), sized.end());

    std::vector<std::unique_ptr<WorldCommand>> commands;
    ASSERT_TRUE(WorldCommandCodec::DecodeItem(item, commands));
    ASSERT_EQ(commands.size(), 3u);
    EXPECT_TRUE(commands[0]->IsSameCommand(MakeCommand(3, 5)));
    EXPECT_TRUE(commands[1]->IsSameCommand(MakeCommand(1, 200)));
    EXPECT_EQ(testsupport::AsVector(commands[2]->GetReceivers()),
              (std::vector<WorldCommand::Receiver>{{0, 1}, {2, 2}}));

    // An empty item is valid and also clears the three commands left from the call above.
    EXPECT_TRUE(WorldCommandCodec::DecodeItem({}, commands));
    EXPECT_TRUE(commands.empty());
}

// Hostile records: each is refused, and with it the whole item, also when a good record came
// first.
TEST(WorldCommandCodecTest, HostileBytesAreRefusedWithoutACrash)
{
    Bytes good;
    ASSERT_TRUE(WorldCommandCodec::Encode(MakeCommand(1, 3), good));
    // Writes the true size into the record, so that it is refused for its contents and not for a
    // wrong length.
    auto withLength = [](Bytes record)
    {
        record[0] = static_cast<uint8_t>(record.size());
        record[1] = static_cast<uint8_t>(record.size() >> 8);
        return record;
    };
    // A record claiming many receivers with none of them present.
    Bytes manyReceivers = {0, 0, 1, 0, 0, 0, 0, 0, 0x9F, 0xFC, 0xFF};
    // 10,000 receivers, more than the cap although they fit the 16-bit length.
    Bytes overCap = {0, 0, 1, 0, 0, 0, 0, 0, 0xA7, 0x10};
    overCap.resize(overCap.size() + size_t{10000} * 4, 0);
    overCap.push_back(0xFF);

    // The entries without withLength are the ones whose length is itself the fault, such as 0x20
    // claiming 32 bytes where ten exist.
    const std::vector<Bytes> hostile = {
        {0x00},                                                  // no length
        {0x00, 0x00},                                            // length 0
        {0x01, 0x00, 0x01},                                      // length 1
        withLength({0, 0, 1, 0, 0, 0, 0, 0, 0x40}),              // below the minimum
        {0x20, 0x00, 1, 0, 0, 0, 0, 0, 0x40, 0xFF},              // longer than the item
        withLength({0, 0, 1, 0, 0, 0, 0, 0, 0x10, 0x00, 0xFF}),  // single receiver cut short
        withLength(manyReceivers),
        withLength(overCap),
        withLength({0, 0, 1, 0, 0, 0, 0, 0, 0x41, 0, 0, 0, 0x40, 0xFF}),  // kind bits above 3
        withLength({0, 0, 1, 0, 0, 0, 0, 0, 0x40, 5, 4, 1, 2, 3}),        // data cut short
        withLength({0, 0, 1, 0, 0, 0, 0, 0, 0x40, 5, 0x80}),              // length cut short
        withLength({0, 0, 1, 0, 0, 0, 0, 0, 0x40, 5, 0xFF, 0xFF, 1}),     // beyond the record
        withLength({0, 0, 1, 0, 0, 0, 0, 0, 0x40, 0xFF, 0}),     // a byte after the end marker
        withLength({0, 0, 1, 0, 0, 0, 0, 0, 0x40, 0, 1, 7}),     // kind 0 with bytes
        withLength({0, 0, 1, 0, 0, 0, 0, 0, 0x40, 5, 1, 9, 9}),  // a byte after the data
        withLength({0, 0, 1, 0, 0, 0, 0, 0, 0xC0, 0, 0}),        // four-byte count cut short
    };
    for (size_t i = 0; i < hostile.size(); ++i)
    {
        std::vector<std::unique_ptr<WorldCommand>> commands;
        EXPECT_FALSE(WorldCommandCodec::DecodeItem(hostile[i], commands)) << i;
        EXPECT_TRUE(commands.empty()) << i;

        // The good record decodes before the bad one is reached, so this shows that a late failure
        // leaves no partial result behind.
        Bytes item = good;
        item.insert(item.end(), hostile[i].begin(), hostile[i].end());
        EXPECT_FALSE(WorldCommandCodec::DecodeItem(item, commands)) << i;
        EXPECT_TRUE(commands.empty()) << i;
    }
}
}  // namespace
