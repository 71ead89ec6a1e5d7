// The match's small messages: byte-exact round trips of every type, the 65,535-entry limits
// of lists and strings, and bodies cut short or carrying a wrong type.

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "game/game/src/gameobj/messages/gamemsgchat.h"
#include "game/game/src/gameobj/messages/matchmakingmessage.h"
#include "game/game/src/gameobj/messages/messagelists.h"
#include "game/game/src/gameobj/messages/modmessage.h"
#include "game/game/src/gameobj/messages/setupmessage.h"

namespace
{
// Checks the wire form of the match messages in three ways: a written body is compared with bytes
// spelled out by hand, it is read back into a record that must equal the one written, and readers
// are given bodies they must refuse. Numbers are little-endian, a body opens with a four-byte
// type, and lists and strings carry a four-byte count before their entries.
// ExpectEveryPrefixRefused cuts a body at every length short of the full one, which catches a
// reader that does not check what is left before a field.
constexpr size_t kLimit = MessageLists::kMaxListEntries;

// Every proper prefix of a body must be refused by its reader.
template <typename Message, typename Read>
void ExpectEveryPrefixRefused(const std::vector<uint8_t>& body, Read read)
{
    // Starts at the empty body and stops one byte short of the whole, since the whole must be
    // accepted.
    for (size_t size = 0; size < body.size(); ++size)
    {
        const Message cut(
            std::vector<uint8_t>(body.begin(), body.begin() + static_cast<std::ptrdiff_t>(size)));
        EXPECT_FALSE(read(cut)) << "prefix of " << size << " bytes";
    }
}

std::vector<uint8_t> Bytes(std::initializer_list<int> values)
{
    std::vector<uint8_t> out;
    for (const int value : values)
    {
        out.push_back(static_cast<uint8_t>(value));
    }
    return out;
}
}  // namespace

TEST(MatchMessagesTest, ChatLineRoundTripsByteExactAndRefusesEveryPrefix)
{
    GameMsgChat::Line line{7, true, u"hi", u"Bo", {3, 4}};
    GameMsgChat message;
    ASSERT_TRUE(message.WriteLine(line));
    // 37 bytes: type 0, the number 7, the flag in one byte, then the two strings and the list,
    // each behind its count. Strings are counted in 16-bit units, so "hi" is a count of 2 and four
    // bytes.
    const std::vector<uint8_t> expected =
        Bytes({0, 0, 0,   0, 7,   0, 0, 0, 1, 2, 0, 0, 0, 'h', 0, 'i', 0, 2, 0,
               0, 0, 'B', 0, 'o', 0, 2, 0, 0, 0, 3, 0, 0, 0,   4, 0,   0, 0});
    EXPECT_EQ(message.GetBody(), expected);
    GameMsgChat::Line read;
    // Reads the hand-written bytes rather than the writer's output, so matching mistakes in writer
    // and reader cannot cancel out.
    ASSERT_TRUE(GameMsgChat(expected).ReadLine(read));
    EXPECT_EQ(read, line);
    ExpectEveryPrefixRefused<GameMsgChat>(expected,
                                          [](const GameMsgChat& m)
                                          {
                                              GameMsgChat::Line out;
                                              return m.ReadLine(out);
                                          });
}

TEST(MatchMessagesTest, ListsAndStringsStopAt65535Entries)
{
    struct Case
    {
        size_t excluded;
        size_t textUnits;
        bool writes;
    };
    // Each limit is tried at its last accepted value and one above, with the other field kept
    // small.
    for (const Case& c :
         {Case{kLimit, 1, true}, Case{kLimit + 1, 1, false}, Case{0, MessageLists::kMaxBytes, true},
          Case{0, MessageLists::kMaxBytes + 1, false}})
    {
        GameMsgChat::Line line;
        line.excluded.assign(c.excluded, 9);
        line.text.assign(c.textUnits, u'x');
        GameMsgChat message;
        EXPECT_EQ(message.WriteLine(line), c.writes) << c.excluded << " " << c.textUnits;
        GameMsgChat::Line read;
        const bool readBack = GameMsgChat(message.GetBody()).ReadLine(read);
        EXPECT_TRUE(readBack);  // a failed write leaves a count of 0, which reads
        if (c.writes)
        {
            EXPECT_EQ(read, line);
        }
    }
    // A count of 65,536 in the data is refused whatever follows.
    std::vector<uint8_t> body = Bytes({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    // The 17 zero bytes before are the type, the number, the flag and two empty strings (4 + 4 + 1
    // + 4 + 4), so these four are the list's count: 00 00 01 00 is 65,536.
    body.insert(body.end(), {0x00, 0x00, 0x01, 0x00});
    // Enough data for 65,536 four-byte entries, so the refusal comes from the limit and not from
    // missing bytes.
    body.resize(body.size() + 4 * (kLimit + 1), 0);
    GameMsgChat::Line read;
    EXPECT_FALSE(GameMsgChat(body).ReadLine(read));
}

TEST(MatchMessagesTest, SetupMessagesRoundTripAndRefuseWrongTypesAndPrefixes)
{
    SetupMessage::StartRecord start;
    start.startTime = 0x01020304;
    for (size_t i = 0; i < start.guid.size(); ++i)
    {
        start.guid[i] = static_cast<uint8_t>(i + 1);
    }
    // One station with two list entries and one with none, so the reader has to take each list's
    // length from its own count.
    start.stations = {{0x1111222233334444ULL, {1, 2}}, {5, {}}};
    start.descriptionValue = 9;
    start.setupKind = 4;
    SetupMessage message;
    ASSERT_TRUE(message.WriteStart(start));
    // 62 bytes: type, time, guid and station count take 28, the stations 20 and 12 with their own
    // lists, and the last two fields one byte each.
    EXPECT_EQ(message.GetBody().size(), 4u + 4 + 16 + 4 + (8 + 4 + 8) + (8 + 4) + 2);
    SetupMessage::StartRecord read;
    ASSERT_TRUE(SetupMessage(message.GetBody()).ReadStart(read));
    EXPECT_EQ(read, start);
    ExpectEveryPrefixRefused<SetupMessage>(message.GetBody(),
                                           [](const SetupMessage& m)
                                           {
                                               SetupMessage::StartRecord out;
                                               return m.ReadStart(out);
                                           });

    SetupMessage countdown;
    countdown.WriteCountdown(-1);
    // -1 goes out as two's complement, four bytes of 0xFF, and has to come back signed.
    EXPECT_EQ(countdown.GetBody(), Bytes({0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}));
    int32_t seconds = 0;
    ASSERT_TRUE(countdown.ReadCountdown(seconds));
    EXPECT_EQ(seconds, -1);
    uint64_t user = 0;
    EXPECT_FALSE(countdown.ReadAck(user));  // wrong type

    SetupMessage ack;
    ack.WriteAck(0x0102030405060708ULL);
    // Distinct bytes in the value show the order: the lowest, 8, is written first.
    EXPECT_EQ(ack.GetBody(), Bytes({4, 0, 0, 0, 8, 7, 6, 5, 4, 3, 2, 1}));
    ASSERT_TRUE(ack.ReadAck(user));
    EXPECT_EQ(user, 0x0102030405060708ULL);
    SetupMessage stop;
    stop.WriteRequestCountdownStop(77);
    ASSERT_TRUE(stop.ReadRequestCountdownStop(user));
    EXPECT_EQ(user, 77u);

    // The 8 bytes after the seconds of an ack request may hold anything.
    SetupMessage request(Bytes({3, 0, 0, 0, 12, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8}));
    uint32_t left = 0;
    ASSERT_TRUE(request.ReadRequestAck(left));
    EXPECT_EQ(left, 12u);
    SetupMessage written;
    written.WriteRequestAck(12);
    // The writer fills with zeros the bytes that the reader ignores, so equal requests give equal
    // bodies.
    EXPECT_EQ(written.GetBody(), Bytes({3, 0, 0, 0, 12, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));

    // A station count that cannot fit in the bytes left is refused before allocation.
    std::vector<uint8_t> huge = message.GetBody();
    // Offset 24 is the station count, after type, time and guid (4 + 4 + 16). The two bytes make
    // it 65,535; at 12 bytes or more per station that needs at least 786,420, and the body has 62.
    huge[24] = 0xFF;
    huge[25] = 0xFF;
    EXPECT_FALSE(SetupMessage(huge).ReadStart(read));
}

TEST(MatchMessagesTest, ModMessagesRoundTripWithThePayloadLimits)
{
    struct Case
    {
        size_t payload;
        size_t recipients;
        bool writes;
    };
    for (const Case& c : {Case{1, 1, true}, Case{1024, 2, true}, Case{1025, 1, false},
                          Case{0, 1, false}, Case{1, kLimit, true}, Case{1, kLimit + 1, false}})
    {
        ModMessage::PlayerData data{5, std::vector<uint32_t>(c.recipients, 2),
                                    std::vector<uint8_t>(c.payload, 0xAB)};
        ModMessage message;
        EXPECT_EQ(message.WritePlayerData(data), c.writes) << c.payload << " " << c.recipients;
        ModMessage::PlayerData read;
        // Unlike a chat line, player data whose write was refused leaves a body that does not read
        // either.
        EXPECT_EQ(ModMessage(message.GetBody()).ReadPlayerData(read), c.writes);
        if (c.writes)
        {
            EXPECT_EQ(read, data);
        }
    }

    ModMessage vote;
    vote.WriteKickVote({0x0A0B, 0, 1, true});
    // 18 bytes: type 1, 0x0A0B in eight bytes, 0 in one, 1 in four, and the flag in one.
    EXPECT_EQ(vote.GetBody(), Bytes({1, 0, 0, 0, 0x0B, 0x0A, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 1}));
    ModMessage::KickVote kick;
    ASSERT_TRUE(vote.ReadKickVote(kick));
    EXPECT_EQ(kick, (ModMessage::KickVote{0x0A0B, 0, 1, true}));
    ExpectEveryPrefixRefused<ModMessage>(vote.GetBody(),
                                         [](const ModMessage& m)
                                         {
                                             ModMessage::KickVote out;
                                             return m.ReadKickVote(out);
                                         });

    ModMessage leaving;
    leaving.WritePlayerLeaving({3, 4, 2});
    ModMessage::PlayerLeaving left;
    ASSERT_TRUE(leaving.ReadPlayerLeaving(left));
    EXPECT_EQ(left, (ModMessage::PlayerLeaving{3, 4, 2}));
    EXPECT_EQ(leaving.GetBody().size(), 4u + 8 + 8 + 1);
    ExpectEveryPrefixRefused<ModMessage>(leaving.GetBody(),
                                         [](const ModMessage& m)
                                         {
                                             ModMessage::PlayerLeaving out;
                                             return m.ReadPlayerLeaving(out);
                                         });

    ModMessage concede;
    concede.WriteConcede({1002, true});
    // 1002 is 0x03EA, hence 0xEA, 0x03; the flag follows in a single byte.
    EXPECT_EQ(concede.GetBody(), Bytes({4, 0, 0, 0, 0xEA, 0x03, 0, 0, 1}));
    ModMessage::Concede agreed;
    ASSERT_TRUE(concede.ReadConcede(agreed));
    EXPECT_EQ(agreed, (ModMessage::Concede{1002, true}));
    uint64_t station = 0;
    EXPECT_FALSE(concede.ReadLowFrameRate(station));
    ModMessage slow;
    slow.WriteLowFrameRate(66);
    ASSERT_TRUE(slow.ReadLowFrameRate(station));
    EXPECT_EQ(station, 66u);
}

TEST(MatchMessagesTest, MatchMakingMessagesRoundTrip)
{
    MatchMakingMessage selection;
    selection.WriteModeSelection(3);
    EXPECT_EQ(selection.GetBody(), Bytes({0, 0, 0, 0, 3, 0, 0, 0}));
    uint32_t mode = 0;
    ASSERT_TRUE(selection.ReadModeSelection(mode));
    EXPECT_EQ(mode, 3u);
    uint64_t user = 0;
    EXPECT_FALSE(selection.ReadRequestModeSelection(user));
    MatchMakingMessage request;
    // Bits set in both halves show that the value is not cut to 32 bits.
    request.WriteRequestModeSelection(0xFFFFFFFF00000001ULL);
    ASSERT_TRUE(request.ReadRequestModeSelection(user));
    EXPECT_EQ(user, 0xFFFFFFFF00000001ULL);
    EXPECT_EQ(request.GetTypeByte(), 1);
    // A default-made message reports -1, which no type byte from 0 to 255 can equal.
    EXPECT_EQ(MatchMakingMessage().GetTypeByte(), -1);
}
