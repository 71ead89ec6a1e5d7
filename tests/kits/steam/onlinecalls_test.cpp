/*
 * Checks the bodies of the online protocol's calls, answers and notices from both sides: what
 * WriteBody accepts must read back equal, and what is out of range must be refused by writer and
 * reader alike. Reader checks use bytes built by hand through Raw, since the writer would refuse
 * to make them. Buffers start with a marker byte, which shows that writers append and that a
 * refused write leaves nothing behind. The later tests hold the separate lobby list functions to
 * the same results as the general ones.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "engine/base/bytewriter.h"
#include "kits/steam/protocol/calls.h"

namespace
{
using namespace SteamKit::Protocol;

// Holds a value at the full kMaxValueBytes, one member with data and one without, so that the
// nested lists are tested both filled and empty. Later tests rely on its two data entries and two
// members, and on the size of the long value.
LobbyState SampleLobby()
{
    LobbyState lobby;
    lobby.id = 0x0186000000000007ULL;
    lobby.owner = 0x0110000100000002ULL;
    lobby.type = LobbyType::FriendsOnly;
    lobby.joinable = false;
    lobby.memberLimit = 8;
    lobby.data = {{"type", "match"}, {"options", std::string(kMaxValueBytes, 'o')}};
    lobby.members = {{0x0110000100000002ULL, {{"ready", "1"}}}, {0x0110000100000003ULL, {}}};
    return lobby;
}

// Writes `body`, reads it back equal, and refuses every cut of it and a byte too many.
template <typename T>
void ExpectRoundTrip(const T& body, const char* name)
{
    // If the writer replaced the contents instead of appending, erasing the first byte would
    // remove part of the body and the read below would fail.
    std::vector<uint8_t> bytes = {0xEE};  // the writer appends
    ASSERT_TRUE(WriteBody(bytes, body)) << name;
    bytes.erase(bytes.begin());
    T read{};
    ASSERT_TRUE(ReadBody(bytes, read)) << name;
    EXPECT_TRUE(read == body) << name;
    // Tries each length below 64, then widens the step by one for each further 64 bytes: 2 from
    // 64, 3 from 128. A 128 KiB chunk then takes some hundreds of cuts instead of 131072. An empty
    // body has no cuts and skips the loop.
    for (size_t cut = 0; cut < bytes.size(); cut += 1 + cut / 64)
    {
        T partial{};
        EXPECT_FALSE(ReadBody({bytes.data(), cut}, partial)) << name << " cut at " << cut;
    }
    // A body must be used up exactly, so a longer one is refused and its tail isn't ignored.
    bytes.push_back(0);
    EXPECT_FALSE(ReadBody(bytes, read)) << name << " with a byte left over";
}

// Many of the values sit at a limit or are empty on purpose, to show that the limits themselves
// are still accepted. The writers' refusals follow further down, and the largest stats answer is
// measured against the frame size at the end.
TEST(OnlineCallBodiesTest, EveryBodyRoundTripsAndRefusesCutsAndLeftovers)
{
    const LobbyState lobby = SampleLobby();
    ExpectRoundTrip(HelloRequest{"alice", 4040}, "hello");
    ExpectRoundTrip(
        HelloAnswer{CallResult::OK, 0x0110000100000001ULL, "Alice", "DE", "eu", 99, 41234},
        "hello answer");
    ExpectRoundTrip(GetFriendsRequest{}, "friends");
    ExpectRoundTrip(GetFriendsAnswer{{{2, Relationship::Friend, kPersonaOnline, 4040, "Bob"},
                                      {3, Relationship::RequestInitiator, kPersonaOffline, 0, ""}},
                                     {{7, "Ash Wardens", "AW", 5}}},
                    "friends answer");
    ExpectRoundTrip(RequestUserInformationRequest{3}, "user information");
    ExpectRoundTrip(RequestUserInformationAnswer{true, 3, "Carol"}, "user information answer");
    ExpectRoundTrip(SetPresenceRequest{{{"status", "In a match"}, {"connect", ""}}}, "presence");
    ExpectRoundTrip(ResultAnswer{CallResult::AccessDenied}, "result");
    ExpectRoundTrip(RequestLobbyListRequest{{{"type", "match", LobbyComparison::NotEqual}},
                                            {{"version", -16, LobbyComparison::EqualToOrLessThan}},
                                            {{"rating", 1500}},
                                            2,
                                            LobbyDistance::Far,
                                            kMaxLobbyListResults},
                    "lobby list");
    // The second lobby is default-made, so a lobby without data or members has to pass as well.
    ExpectRoundTrip(RequestLobbyListAnswer{{lobby, LobbyState{}}}, "lobby list answer");
    ExpectRoundTrip(CreateLobbyRequest{LobbyType::Invisible, 250}, "create");
    ExpectRoundTrip(LobbyAnswer{CallResult::OK, lobby}, "create answer");
    ExpectRoundTrip(LobbyRequest{lobby.id}, "join");
    ExpectRoundTrip(JoinLobbyAnswer{EnterResponse::Full, {}}, "join answer");
    ExpectRoundTrip(RequestLobbyDataAnswer{true, lobby}, "lobby data answer");
    ExpectRoundTrip(SetLobbyDataRequest{lobby.id, std::string(kMaxKeyBytes, 'k'), ""}, "data");
    ExpectRoundTrip(LobbyUserRequest{lobby.id, 3}, "owner");
    ExpectRoundTrip(SetLobbyMemberLimitRequest{lobby.id, 1}, "limit");
    ExpectRoundTrip(SetLobbyTypeRequest{lobby.id, LobbyType::Private}, "type");
    ExpectRoundTrip(SetLobbyJoinableRequest{lobby.id, false}, "joinable");
    ExpectRoundTrip(SendLobbyChatMessageRequest{lobby.id, "gg"}, "chat");
    // A hundred zero bytes show that file data is carried by its length and isn't ended by a zero.
    ExpectRoundTrip(FileWriteRequest{"Saves/One.dat", 131072, false, std::string(100, '\0')},
                    "file write");
    ExpectRoundTrip(FileAnswer{FileResult::QuotaExceeded}, "file answer");
    ExpectRoundTrip(FileReadRequest{"a", 0, static_cast<uint32_t>(kMaxFileChunkBytes)}, "read");
    ExpectRoundTrip(FileReadAnswer{FileResult::OK, 3, "abc"}, "read answer");
    // One byte over kMaxFileNameBytes and still accepted: the body layer doesn't enforce this
    // limit, unlike the limits on keys and values.
    ExpectRoundTrip(FileNameRequest{std::string(kMaxFileNameBytes + 1, 'n')}, "name");
    ExpectRoundTrip(FileStatAnswer{FileResult::Missing, 0, 0}, "stat answer");
    ExpectRoundTrip(FileListRequest{}, "list");
    ExpectRoundTrip(FileListAnswer{{{"a.txt", 0, 5}, {"b.txt", 12, -1}}}, "list answer");
    ExpectRoundTrip(GetQuotaRequest{}, "quota");
    ExpectRoundTrip(GetQuotaAnswer{100, 40}, "quota answer");
    ExpectRoundTrip(LobbyDataChangedNotice{lobby.id, lobby}, "data notice");
    ExpectRoundTrip(LobbyMembershipChangedNotice{3, 2, kMemberLeft | kMemberDisconnected, lobby},
                    "members");
    ExpectRoundTrip(LobbyChatMessageNotice{lobby.id, 2, "hello"}, "chat notice");
    ExpectRoundTrip(LobbyOwnerChangedNotice{lobby.id, 2, 3}, "owner notice");
    ExpectRoundTrip(PersonaChangedNotice{2, kPersonaChangeComeOnline | kPersonaChangeGamePlayed,
                                         "Bob", kPersonaOnline, 4040, Relationship::Friend},
                    "persona notice");
    ExpectRoundTrip(FriendshipRequestNotice{3, "Carol"}, "friendship notice");
    ExpectRoundTrip(LoggedInElsewhereNotice{}, "elsewhere notice");
    ExpectRoundTrip(LobbyKickedNotice{lobby.id, 0, true}, "kicked notice");
    ExpectRoundTrip(LobbyInviteNotice{lobby.id, 2}, "invite notice");

    StatEntry rate{"PlayRate", StatType::AverageRate, 0, 0.0f, 4.5, 3600.0};
    // The name is at its longest, and negative zero is an acceptable float, in contrast to the NaN
    // refused below.
    StatEntry rating{std::string(kMaxStatNameBytes, 'r'), StatType::Float, 0, -0.0f, 0.0, 0.0};
    StatEntry wins{"Wins", StatType::Int, -7, 0.0f, 0.0, 0.0};
    ExpectRoundTrip(RequestCurrentStatsRequest{}, "current stats");
    ExpectRoundTrip(RequestUserStatsRequest{3}, "user stats");
    ExpectRoundTrip(UserStatsAnswer{CallResult::OK,
                                    3,
                                    {rate, rating, wins},
                                    {{"FirstWin", true, 1800000000, "First Win", "Win a match."},
                                     {"Veteran", false, 0, "", ""}}},
                    "stats answer");
    ExpectRoundTrip(StoreStatsRequest{{wins, rate}, {{"FirstWin", false}}}, "store");
    ExpectRoundTrip(FindLeaderboardRequest{std::string(kMaxLeaderboardNameBytes, 'n'), true, 1, 3},
                    "find");
    ExpectRoundTrip(FindLeaderboardAnswer{true, 9, 2, 0, 100000}, "find answer");
    ExpectRoundTrip(FindLeaderboardAnswer{}, "not found");
    // The range may start below zero: here it runs from ten places before the user to ten after.
    ExpectRoundTrip(DownloadEntriesRequest{9, LeaderboardRequest::AroundUser, -10, 10}, "download");
    ExpectRoundTrip(
        DownloadEntriesAnswer{
            CallResult::OK,
            9,
            {{3, 1, 500, std::vector<int32_t>(kMaxLeaderboardDetails, -1)}, {2, 2, 400, {}}}},
        "download answer");
    ExpectRoundTrip(UploadScoreRequest{9, UploadMethod::ForceUpdate, -5, {1, 2, 3}}, "upload");
    ExpectRoundTrip(UploadScoreAnswer{true, 9, 500, true, 1, 0}, "upload answer");
    ExpectRoundTrip(NumberOfCurrentPlayersRequest{}, "players");
    // The largest count accepted; one more, 0x80000000, is refused below because it doesn't fit a
    // signed 32-bit value.
    ExpectRoundTrip(NumberOfCurrentPlayersAnswer{0x7FFFFFFF}, "players answer");

    // What the writers refuse, as the readers do.
    std::vector<uint8_t> out;
    const StatEntry nan{"Rating", StatType::Float, 0, std::nanf(""), 0.0, 0.0};
    const StatEntry backwards{"PlayRate", StatType::AverageRate, 0, 0.0f, 1.0, -1.0};
    EXPECT_FALSE(WriteBody(out, StoreStatsRequest{{nan}, {}}));
    EXPECT_FALSE(WriteBody(out, StoreStatsRequest{{backwards}, {}}));
    EXPECT_FALSE(WriteBody(out, StoreStatsRequest{{StatEntry{}}, {}}));       // no name
    EXPECT_FALSE(WriteBody(out, NumberOfCurrentPlayersAnswer{0x80000000u}));  // not an int32
    EXPECT_FALSE(WriteBody(out, RequestUserStatsRequest{0}));
    // The numbers go with the flag before them: true with 1 and 3 round-trips above, while true
    // with a 0 and false with 2 and 1 are both refused.
    EXPECT_FALSE(WriteBody(out, FindLeaderboardRequest{"board", true, 0, 1}));
    EXPECT_FALSE(WriteBody(out, FindLeaderboardRequest{"board", false, 2, 1}));
    EXPECT_FALSE(
        WriteBody(out, UploadScoreRequest{9, UploadMethod::KeepBest, 1,
                                          std::vector<int32_t>(kMaxLeaderboardDetails + 1, 0)}));
    EXPECT_FALSE(WriteBody(out, UploadScoreRequest{9, static_cast<UploadMethod>(0), 1, {}}));
    EXPECT_TRUE(out.empty());

    // The largest catalog a seed may hold, at its longest texts, fits one frame.
    UserStatsAnswer largest{CallResult::OK, 3, {}, {}};
    // Fills both lists to their maximum count with texts of maximum length. Raising one of these
    // limits without regard to kMaxBodyBytes makes the check below fail, before a server could
    // meet an answer it can't send.
    for (size_t i = 0; i < kMaxStats; ++i)
    {
        StatEntry stat{
            std::string(kMaxStatNameBytes, 's'), StatType::AverageRate, 0, 0.0f, 1.0, 2.0};
        largest.stats.push_back(stat);
    }
    for (size_t i = 0; i < kMaxAchievements; ++i)
    {
        largest.achievements.push_back({std::string(kMaxStatNameBytes, 'a'), true, 1,
                                        std::string(kMaxAchievementNameBytes, 'n'),
                                        std::string(kMaxAchievementDescriptionBytes, 'd')});
    }
    EXPECT_TRUE(WriteBody(out, largest));
    EXPECT_LE(out.size(), kMaxBodyBytes);
}

// A body a peer may send, field by field, regardless of the limits.
std::vector<uint8_t> Raw(const std::function<void(base::ByteWriter&)>& write)
{
    std::vector<uint8_t> bytes;
    base::ByteWriter writer(bytes);
    write(writer);
    return bytes;
}

TEST(OnlineCallBodiesTest, OutOfRangeValuesAreRefusedByTheWriterAndTheReader)
{
    // std::function lets one table hold lambdas for different body types, as the type appears only
    // inside them.
    struct Case
    {
        const char* name;
        std::function<bool(std::vector<uint8_t>&)> write;  // our writer, on a body it refuses
        std::vector<uint8_t> sent;                         // the same body from a peer
        std::function<bool(const std::vector<uint8_t>&)> read;
    };
    // The argument serves only to name the type: readAs(HelloRequest{}) yields a function that
    // reads its bytes as a HelloRequest and reports whether that worked.
    auto readAs = []<typename T>(T)
    {
        return [](const std::vector<uint8_t>& bytes)
        {
            T body{};
            return ReadBody(bytes, body);
        };
    };
    LobbyState tooManyMembers = SampleLobby();
    tooManyMembers.members.assign(kMaxLobbyMembers + 1, LobbyMember{});
    // Writes a lobby with id 1, owner 2 and no data or members. Mind the order: limit comes before
    // joinable in the parameters but after it in the bytes. joinable is a uint8_t and not a bool
    // so that a value such as 2 can be written.
    const auto lobbyRaw = [](base::ByteWriter& w, uint32_t type, uint32_t limit, uint8_t joinable)
    {
        w.WriteU64(1);
        w.WriteU64(2);
        w.WriteU32(type);
        w.WriteU8(joinable);
        w.WriteU32(limit);
        w.WriteU32(0);
        w.WriteU32(0);
    };
    // Some bodies can't be expressed through our own types: a bool can't hold 2, a count comes
    // from the list's size, and a notice's type from its struct. For those the write entry simply
    // returns false and only the reader is really tested.
    const Case cases[] = {
        {"empty user name",
         [](auto& out) {
             return WriteBody(out, HelloRequest{"", 1});
         },
         Raw([](auto& w) { w.WriteByteArray(""), w.WriteU32(1); }), readAs(HelloRequest{})},
        {"user name over 255 bytes",
         [](auto& out) {
             // One byte over the limit of 255, so the check has to be exact to catch it.
             return WriteBody(out, HelloRequest{std::string(256, 'u'), 1});
         },
         Raw([](auto& w) { w.WriteByteArray(std::string(256, 'u')), w.WriteU32(1); }),
         readAs(HelloRequest{})},
        {"lobby type 4",
         [](auto& out) {
             // The cast-like braces put a number into the enum that none of its names has, as a
             // wrong value in a caller would.
             return WriteBody(out, CreateLobbyRequest{LobbyType{4}, 2});
         },
         Raw([](auto& w) { w.WriteU32(4), w.WriteU32(2); }), readAs(CreateLobbyRequest{})},
        {"member limit 0",
         [](auto& out) {
             // A limit of 0 is refused here and 251 below, while the round trips above accept 1
             // and 250.
             return WriteBody(out, CreateLobbyRequest{LobbyType::Public, 0});
         },
         Raw([](auto& w) { w.WriteU32(2), w.WriteU32(0); }), readAs(CreateLobbyRequest{})},
        {"member limit 251",
         [](auto& out) {
             return WriteBody(out, SetLobbyMemberLimitRequest{1, 251});
         },
         Raw([](auto& w) { w.WriteU64(1), w.WriteU32(251); }),
         readAs(SetLobbyMemberLimitRequest{})},
        {"251 members",
         [&](auto& out) {
             return WriteBody(out, LobbyAnswer{CallResult::OK, tooManyMembers});
         },
         Raw(
             [](auto& w)
             {
                 // The call result comes first, then the lobby: id 1, owner 2, type 2, joinable,
                 // limit 8.
                 w.WriteU32(1);
                 w.WriteU64(1), w.WriteU64(2), w.WriteU32(2), w.WriteU8(1), w.WriteU32(8);
                 w.WriteU32(0);
                 // No data entries, then a count of 251 with that many real members following, so
                 // the bytes are all present and the count itself is what is wrong.
                 w.WriteU32(251);
                 for (int i = 0; i < 251; ++i)
                 {
                     w.WriteU64(9), w.WriteU32(0);
                 }
             }),
         readAs(LobbyAnswer{})},
        {"bool byte 2", [](auto&) { return false; },
         Raw([&](auto& w) { w.WriteU32(1), lobbyRaw(w, 2, 8, 2); }),
         readAs(RequestLobbyListAnswer{})},
        {"a count over the bytes present", [](auto&) { return false; },
         Raw([](auto& w) { w.WriteU32(3), w.WriteU64(1); }), readAs(RequestLobbyListAnswer{})},
        {"empty data key",
         [](auto& out) {
             return WriteBody(out, SetLobbyDataRequest{1, "", "v"});
         },
         Raw([](auto& w) { w.WriteU64(1), w.WriteByteArray(""), w.WriteByteArray("v"); }),
         readAs(SetLobbyDataRequest{})},
        {"data value over 8 KiB",
         [](auto& out) {
             // 8 KiB is 8192 bytes, so 8193 is the smallest length over it.
             return WriteBody(out, SetLobbyDataRequest{1, "k", std::string(8193, 'v')});
         },
         Raw([](auto& w)
             { w.WriteU64(1), w.WriteByteArray("k"), w.WriteByteArray(std::string(8193, 'v')); }),
         readAs(SetLobbyDataRequest{})},
        {"string filter with a number comparison",
         [](auto& out)
         {
             // Strings can be compared for equality or inequality, and NotEqual round-trips above;
             // an ordering such as GreaterThan is kept for number filters.
             RequestLobbyListRequest request;
             request.stringFilters = {{"k", "v", LobbyComparison::GreaterThan}};
             return WriteBody(out, request);
         },
         Raw(
             [](auto& w)
             {
                 // One string filter whose comparison is 1. The next line closes the body with two
                 // empty filter lists and the remaining three fields, so nothing is missing from
                 // it.
                 w.WriteU32(1), w.WriteByteArray("k"), w.WriteByteArray("v"), w.WriteI32(1);
                 w.WriteU32(0), w.WriteU32(0), w.WriteU32(0), w.WriteU32(1), w.WriteU32(0);
             }),
         readAs(RequestLobbyListRequest{})},
        {"distance 4",
         [](auto& out)
         {
             RequestLobbyListRequest request;
             request.distance = LobbyDistance{4};
             return WriteBody(out, request);
         },
         Raw([](auto& w)
             { w.WriteU32(0), w.WriteU32(0), w.WriteU32(0), w.WriteU32(0), w.WriteU32(4); }),
         readAs(RequestLobbyListRequest{})},
        {"33 number filters",
         [](auto& out)
         {
             RequestLobbyListRequest request;
             // The writer's list is sized from the constant but the peer's bytes say 33 outright,
             // so a change to kMaxLobbyFilters has to be matched by hand below.
             request.numberFilters.assign(kMaxLobbyFilters + 1, {"k", 1, LobbyComparison::Equal});
             return WriteBody(out, request);
         },
         Raw(
             [](auto& w)
             {
                 w.WriteU32(0), w.WriteU32(33);
                 for (int i = 0; i < 33; ++i)
                 {
                     w.WriteByteArray("k"), w.WriteI64(1), w.WriteI32(0);
                 }
                 w.WriteU32(0), w.WriteU32(0), w.WriteU32(1), w.WriteU32(0);
             }),
         readAs(RequestLobbyListRequest{})},
        {"file chunk over 128 KiB",
         [](auto& out)
         {
             // The offset is 0 and the name is short, so the chunk's length is the only thing over
             // a limit.
             return WriteBody(
                 out, FileWriteRequest{"f", 0, true, std::string(kMaxFileChunkBytes + 1, 'x')});
         },
         Raw(
             [](auto& w)
             {
                 w.WriteByteArray("f"), w.WriteU32(0), w.WriteU8(1);
                 w.WriteByteArray(std::string(kMaxFileChunkBytes + 1, 'x'));
             }),
         readAs(FileWriteRequest{})},
        {"file offset past 1 MiB",
         [](auto& out)
         {
             // The chunk is empty, so the offset is refused for its own value and not for where
             // the data would end.
             return WriteBody(
                 out, FileWriteRequest{"f", static_cast<uint32_t>(kMaxFileBytes) + 1, true, ""});
         },
         Raw(
             [](auto& w)
             {
                 w.WriteByteArray("f"), w.WriteU32(static_cast<uint32_t>(kMaxFileBytes) + 1);
                 w.WriteU8(1), w.WriteByteArray("");
             }),
         readAs(FileWriteRequest{})},
        {"quota available over total",
         [](auto& out) {
             // The total comes first: 1 byte in all with 2 available can't be true, though each
             // number alone is valid.
             return WriteBody(out, GetQuotaAnswer{1, 2});
         },
         Raw([](auto& w) { w.WriteU64(1), w.WriteU64(2); }), readAs(GetQuotaAnswer{})},
        {"unknown call result",
         [](auto& out) { return WriteBody(out, ResultAnswer{CallResult{3}}); },
         Raw([](auto& w) { w.WriteU32(3); }), readAs(ResultAnswer{})},
        {"membership bit 0x20",
         [](auto& out) {
             return WriteBody(out, LobbyMembershipChangedNotice{1, 1, 0x20, {}});
         },
         Raw(
             [&](auto& w)
             {
                 // A notice begins with its 16-bit type, then the two ids and the change bits. The
                 // lobby behind them is well formed, which leaves 0x20 as the value at fault.
                 w.WriteU16(2), w.WriteU64(1), w.WriteU64(1), w.WriteU32(0x20);
                 lobbyRaw(w, 0, 1, 1);
             }),
         readAs(LobbyMembershipChangedNotice{})},
        {"a notice of another type", [](auto&) { return false; },
         Raw([](auto& w) { w.WriteU16(8), w.WriteU32(6); }), readAs(LoggedInElsewhereNotice{})},
    };
    for (const Case& c : cases)
    {
        // The 7 must be the only content afterwards: a refused write has to undo what it had
        // already appended, as a caller may be adding to a buffer that holds other bytes.
        std::vector<uint8_t> written = {7};
        EXPECT_FALSE(c.write(written)) << c.name;
        EXPECT_EQ(written, std::vector<uint8_t>{7}) << c.name;
        EXPECT_FALSE(c.read(c.sent)) << c.name;
    }
}

TEST(OnlineCallBodiesTest, NoticeTypesAndTheLobbyBudget)
{
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(WriteBody(bytes, LobbyInviteNotice{5, 6}));
    EXPECT_EQ(ReadNoticeType(bytes), NoticeType::LobbyInvite);
    // 0 and 10 fall outside the known types and a single byte is too short for the 16-bit field.
    // All three give an empty result, so a caller can pass over a notice it doesn't know.
    EXPECT_EQ(ReadNoticeType(Raw([](auto& w) { w.WriteU16(0); })), std::nullopt);
    EXPECT_EQ(ReadNoticeType(Raw([](auto& w) { w.WriteU16(10); })), std::nullopt);
    EXPECT_EQ(ReadNoticeType(std::vector<uint8_t>{1}), std::nullopt);

    // The budget counts what the body takes: a lobby at the budget fits one frame.
    LobbyState lobby = SampleLobby();
    bytes.clear();
    ASSERT_TRUE(WriteBody(bytes, LobbyDataChangedNotice{lobby.id, lobby}));
    // The notice puts a 2-byte type and an 8-byte lobby id before the lobby, and what remains must
    // equal the computed size. If a field is added to the lobby but not to LobbyStateBytes, this
    // fails.
    EXPECT_EQ(LobbyStateBytes(lobby), bytes.size() - 2 - 8);
    // The 64 bytes leave room for the fields that surround a lobby in an answer or notice. Being a
    // static_assert, it stops the build and not just the test.
    static_assert(kMaxLobbyStateBytes + 64 < kMaxBodyBytes);
}
// WriteListedLobby writes one lobby without its members' data, and WriteLobbyListAnswer joins such
// pieces behind a count. The result must match, byte for byte, WriteBody on lobbies whose member
// data was cleared first, so a lobby's bytes can be made once and used in many lists.
TEST(OnlineCallBodiesTest, AListOfLobbiesWrittenAloneIsTheAnswerOfTheirCopiesWithoutMemberData)
{
    LobbyState second = SampleLobby();
    second.id += 1;
    second.type = LobbyType::Public;
    // The second member now has data too, so the data dropped is not only the owner's.
    second.members[1].data = {{"team", "2"}, {"slot", "3"}};
    RequestLobbyListAnswer copies;
    std::vector<std::vector<uint8_t>> alone;
    // The loop variable is a copy. It is written with its member data still in place and cleared
    // only afterwards, so the equal sizes show that the writer itself left the data out.
    for (LobbyState lobby : {SampleLobby(), second})
    {
        alone.emplace_back(1, 0xEE);  // appended after what is there
        ASSERT_TRUE(WriteListedLobby(alone.back(), lobby));
        alone.back().erase(alone.back().begin());
        for (LobbyMember& member : lobby.members)
        {
            member.data.clear();
        }
        EXPECT_EQ(alone.back().size(), LobbyStateBytes(lobby));
        copies.lobbies.push_back(lobby);
    }
    std::vector<uint8_t> expected = {0xEE};
    ASSERT_TRUE(WriteBody(expected, copies));
    std::vector<uint8_t> written = {0xEE};
    // The spans only point into `alone`, which must stay unchanged while they are in use.
    const std::vector<std::span<const uint8_t>> listed = {alone[0], alone[1]};
    ASSERT_TRUE(WriteLobbyListAnswer(written, listed));
    EXPECT_EQ(written, expected);
    written = {0xEE};
    ASSERT_TRUE(WriteLobbyListAnswer(written, {}));
    // An empty list is still a body: the marker, then a 32-bit count of zero.
    EXPECT_EQ(written, (std::vector<uint8_t>{0xEE, 0, 0, 0, 0}));

    // Refused as WriteBody refuses the copies, and nothing is left appended.
    LobbyState unlimited = SampleLobby();
    unlimited.memberLimit = 0;
    written = {0xEE};
    EXPECT_FALSE(WriteListedLobby(written, unlimited));
    EXPECT_EQ(written, std::vector<uint8_t>{0xEE});
    struct Case
    {
        const char* name;
        size_t lobbies;
    };
    // Each copied lobby holds one value of kMaxValueBytes, so the second count is sure to overflow
    // a frame. With a body of 100 and values of 30, say, 100 / 30 + 1 is 4, and 4 values take 120.
    const Case refused[] = {
        {"more lobbies than a list holds", kMaxLobbyListResults + 1},
        {"more bytes than a frame holds", kMaxBodyBytes / kMaxValueBytes + 1},
    };
    for (const Case& c : refused)
    {
        const RequestLobbyListAnswer answer{std::vector<LobbyState>(c.lobbies, copies.lobbies[0])};
        written = {0xEE};
        EXPECT_FALSE(WriteBody(written, answer)) << c.name;
        EXPECT_EQ(written, std::vector<uint8_t>{0xEE}) << c.name;
        // The same piece is listed repeatedly, which makes a huge answer without storing it;
        // WriteBody above needs real copies.
        const std::vector<std::span<const uint8_t>> many(c.lobbies, alone[0]);
        EXPECT_FALSE(WriteLobbyListAnswer(written, many)) << c.name;
        EXPECT_EQ(written, std::vector<uint8_t>{0xEE}) << c.name;
    }
}

// ReadLobbyListAnswerOver reads into an answer that already has contents, so leftovers of the
// earlier read must not show through in lobbies, data or members.
TEST(OnlineCallBodiesTest, AListReadOverAnotherIsReadAsIfFresh)
{
    LobbyState other = SampleLobby();
    other.id += 1;
    // Three data entries and one member against the sample's two and two, so lists at the same
    // position have to grow in one place and shrink in another.
    other.data = {{"a", "1"}, {"b", std::string(40, 'b')}, {"c", "3"}};
    other.members = {{0x0110000100000009ULL, {{"x", "y"}, {"z", ""}}}};
    const RequestLobbyListAnswer large{{other, SampleLobby(), other}};
    RequestLobbyListAnswer small{{SampleLobby()}};
    small.lobbies[0].data.pop_back();
    small.lobbies[0].members.pop_back();
    const RequestLobbyListAnswer none{};
    // Each read over what the one before left, shrinking and growing every list.
    const RequestLobbyListAnswer* order[] = {&large, &small, &large, &none, &small};
    // Kept across the whole loop on purpose. The lobby counts go 3, 1, 3, 0, 1, and a fresh object
    // per pass would test nothing that ReadBody doesn't.
    RequestLobbyListAnswer over;
    for (const RequestLobbyListAnswer* answer : order)
    {
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(WriteBody(bytes, *answer));
        ASSERT_TRUE(ReadLobbyListAnswerOver(bytes, over));
        EXPECT_TRUE(over == *answer) << answer->lobbies.size();
        bytes.push_back(0);
        // After a refused read the contents of `over` aren't checked, but the next pass reads over
        // them, so a failed read must not spoil a later good one.
        EXPECT_FALSE(ReadLobbyListAnswerOver(bytes, over)) << "a byte left over";
        // The first removal takes off the extra zero and the second a byte of the body itself.
        // Even the empty list has four bytes of count to lose one from.
        bytes.pop_back();
        bytes.pop_back();
        EXPECT_FALSE(ReadLobbyListAnswerOver(bytes, over)) << "a byte short";
    }
}
}  // namespace
