/*
 * Checks the quick match records and the messages that carry them, byte by byte and at each
 * shorter length. Records and messages treat missing bytes differently: a record refuses any
 * shorter prefix, while a message is accepted once its 4-byte type is there, and fields that
 * didn't arrive keep their earlier values. Builders make the full messages, Prefix cuts them, and
 * the parsers run on the result with destinations preset so that an untouched field can be
 * recognized. Where a refusal is expected to be traced, a temporary trace handler collects the
 * lines.
 */
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/debug/tracehandlers.h"
#include "shared/assist/messagebuffer.h"
#include "shared/network/internal/interfaces/advertisementinfo.h"
#include "shared/network/internal/interfaces/pingreport.h"
#include "shared/network/internal/interfaces/quickmatchbodies.h"
#include "shared/network/internal/interfaces/quickmatchpollstate.h"

namespace
{
using Bytes = std::vector<uint8_t>;
namespace Bodies = Net::QuickMatchBodies;

template <typename Record>
Bytes Save(const Record& record)
{
    MessageBuffer out;
    EXPECT_TRUE(record.Write(out));
    return out.GetBytes();
}

// The size must not exceed the length of the bytes, as the end iterator is not checked.
Bytes Prefix(const Bytes& bytes, size_t size)
{
    return Bytes(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(size));
}

// No field is left at its reset value, so a field that is skipped shows up in the comparison.
Net::QuickMatchPollState MakePollState()
{
    Net::QuickMatchPollState state;
    state.advertisementsFound = 0x01020304;
    state.candidates = 7;
    state.playersInMatch = 3;
    state.playersWanted = 4;
    state.state = Net::QuickMatchPollState::kJoining;
    state.starting = true;
    return state;
}

Net::PingReport MakePing()
{
    Net::PingReport ping;
    ping.id = 0x0000000100000002ull;
    ping.name = u"Ann\u00E9";
    ping.pingMS = 0x1234;
    ping.flag = true;
    return ping;
}

// A record's bytes, and whether a record reads them back to equal bytes, all of them used.
struct RecordCase
{
    const char* name;
    // Both byte strings are made when the case is built, so a failing write is reported before the
    // loop over the cases starts.
    Bytes saved;
    Bytes reset;
    size_t minWireBytes;
    std::function<bool(const Bytes&, Bytes&, size_t&)> loadAndSave;
};

// The record's type lives on in the lambda, which lets records of different types share one array.
// The lambda captures nothing and works from the bytes it is given.
template <typename Record>
RecordCase Case(const char* name, const Record& record)
{
    return {name, Save(record), Save(Record()), Record::kMinWireBytes,
            [](const Bytes& bytes, Bytes& again, size_t& used)
            {
                MessageBuffer in(bytes);
                Record loaded;
                if (!loaded.Read(in))
                {
                    return false;
                }
                // Set after a successful read; on failure both outputs keep their old values.
                used = in.GetPosition();
                again = Save(loaded);
                return true;
            }};
}

TEST(QuickMatchRecordTest, SaveLoadSaveAndShorterPrefixes)
{
    const RecordCase cases[] = {Case("QuickMatchPollState", MakePollState()),
                                Case("PingReport", MakePing())};
    for (const RecordCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        Bytes again;
        size_t used = 0;
        ASSERT_TRUE(c.loadAndSave(c.saved, again, used));
        EXPECT_EQ(used, c.saved.size());
        EXPECT_EQ(again, c.saved);
        for (size_t size = 0; size < c.saved.size(); ++size)
        {
            EXPECT_FALSE(c.loadAndSave(Prefix(c.saved, size), again, used)) << size;
        }
        // A reset record must match the declared minimum, since its strings are empty and its
        // numbers have a fixed width.
        EXPECT_EQ(c.reset.size(), c.minWireBytes);
    }
}

TEST(QuickMatchRecordTest, Bytes)
{
    // Four 4-byte counts, then one byte each for the state and the starting flag: 18 bytes.
    // Numbers go lowest byte first, so 0x01020304 starts with 4.
    EXPECT_EQ(Save(MakePollState()), (Bytes{4, 3, 2, 1, 7, 0, 0, 0, 3, 0, 0, 0, 4, 0, 0, 0, 2, 1}));
    EXPECT_EQ(Save(Net::QuickMatchPollState()), Bytes(18, 0));
    EXPECT_EQ(Save(MakePing()), (Bytes{2,   0, 0,   0, 1,   0, 0,    0, 4,    0,    0, 0,
                                       'A', 0, 'n', 0, 'n', 0, 0xE9, 0, 0x34, 0x12, 1}));
    EXPECT_EQ(Save(Net::PingReport()), Bytes(15, 0));

    // The state travels as its low byte.
    Net::QuickMatchPollState state;
    // Adding 256 changes just the bits above the low byte, so the state must come back as kIdle.
    state.state = 256 + Net::QuickMatchPollState::kIdle;
    const Bytes saved = Save(state);
    MessageBuffer in(saved);
    Net::QuickMatchPollState loaded;
    ASSERT_TRUE(loaded.Read(in));
    EXPECT_EQ(loaded.state, Net::QuickMatchPollState::kIdle);
}

TEST(QuickMatchBodiesTest, MessageBytes)
{
    const Bytes ones(8, 0xFF);
    // The change number travels in eight bytes. The high bit of 0x80000001 must not spread into
    // the upper four, which stay zero.
    EXPECT_EQ(Bodies::BuildStartGame(0x80000001u), (Bytes{0, 0, 0, 0, 1, 0, 0, 0x80, 0, 0, 0, 0}));
    Bytes poll = {1, 0, 0, 0};
    // The message is the type followed by the record's own bytes, with no length between them.
    const Bytes pollBody = Save(MakePollState());
    poll.insert(poll.end(), pollBody.begin(), pollBody.end());
    EXPECT_EQ(Bodies::BuildPollState(MakePollState()), poll);
    EXPECT_EQ(Bodies::BuildAbortJoinAttempt(0x0102030405060708ull),
              (Bytes{3, 0, 0, 0, 8, 7, 6, 5, 4, 3, 2, 1}));
    EXPECT_EQ(Bodies::BuildJoinAttemptResult({0x0102030405060708ull, true}),
              (Bytes{4, 0, 0, 0, 8, 7, 6, 5, 4, 3, 2, 1, 1}));
    // A reset result has an id of all ones and a false flag.
    EXPECT_EQ(Bodies::BuildJoinAttemptResult({}),
              (Bytes{4, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0}));
}

// Every message read back from its full bytes, then from each shorter length: under the 4-byte
// type it is refused; from there on it is accepted, a field cut short left at its reset value.
TEST(QuickMatchBodiesTest, ParsersAcceptTruncatedBodiesAndRefuseShortMessages)
{
    struct MessageCase
    {
        const char* name;
        Bytes message;
        // Parses into a reset destination; false when refused, else whether all of it arrived.
        std::function<bool(const Bytes&, bool& complete)> parse;
    };
    // Each parser starts from a fresh destination, so nothing from one length carries over to the
    // next.
    const MessageCase cases[] = {
        {"StartGame", Bodies::BuildStartGame(9),
         [](const Bytes& m, bool& complete)
         {
             uint64_t change = 0;
             const bool ok = Bodies::ParseStartGame(m, change);
             // The 9 fits in the first byte after the type, so a number assembled from partial
             // bytes would already look complete at length 5. The check for shorter lengths thus
             // proves that all eight bytes are needed.
             complete = change == 9;
             return ok;
         }},
        {"PollState", Bodies::BuildPollState(MakePollState()),
         [](const Bytes& m, bool& complete)
         {
             Net::QuickMatchPollState state;
             const bool ok = Bodies::ParsePollState(m, state);
             complete = state == MakePollState();
             // A short body fills what it holds and leaves the rest reset.
             if (ok && m.size() < 8)
             {
                 EXPECT_EQ(state, Net::QuickMatchPollState());
             }
             // Lengths 8 to 11 hold the first count but not the second.
             if (ok && m.size() >= 8 && m.size() < 12)
             {
                 EXPECT_EQ(state.advertisementsFound, 0x01020304u);
                 EXPECT_EQ(state.candidates, 0u);
             }
             return ok;
         }},
        {"AbortJoinAttempt", Bodies::BuildAbortJoinAttempt(42),
         [](const Bytes& m, bool& complete)
         {
             uint64_t id = 5;  // kept unless all eight bytes are there
             const bool ok = Bodies::ParseAbortJoinAttempt(m, id);
             complete = id == 42;
             EXPECT_TRUE(id == 5 || complete);
             return ok;
         }},
        {"JoinAttemptResult", Bodies::BuildJoinAttemptResult({42, true}),
         [](const Bytes& m, bool& complete)
         {
             Net::QuickMatchJoinAttemptResult result;
             const bool ok = Bodies::ParseJoinAttemptResult(m, result);
             complete = result == Net::QuickMatchJoinAttemptResult{42, true};
             // The type and the id take 12 bytes together. Below that the id is incomplete and the
             // result stays reset; at exactly 12 just the flag is missing.
             if (ok && m.size() < 12)
             {
                 EXPECT_EQ(result, Net::QuickMatchJoinAttemptResult());
             }
             return ok;
         }},
    };
    for (const MessageCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        bool complete = false;
        ASSERT_TRUE(c.parse(c.message, complete));
        EXPECT_TRUE(complete);
        for (size_t size = 0; size < c.message.size(); ++size)
        {
            SCOPED_TRACE(size);
            // Acceptance depends on the length of the type alone, so a true return doesn't tell a
            // caller that the body arrived in full.
            EXPECT_EQ(c.parse(Prefix(c.message, size), complete), size >= Bodies::kHeaderBytes);
            EXPECT_FALSE(complete);
        }
    }
}

// A join attempt's result too short for its type is traced as corrupt; a type with no body is
// not (it reads as a reset result).
TEST(QuickMatchBodiesTest, ShortJoinAttemptResultIsTracedAsCorrupt)
{
    const Bytes message = Bodies::BuildJoinAttemptResult({42, true});
    // Runs from empty up to exactly the type, the one length in this range that is accepted.
    for (size_t size = 0; size <= Bodies::kHeaderBytes; ++size)
    {
        std::vector<std::string> lines;
        // The handler holds a reference to lines, so it must be removed before lines goes out of
        // scope at the end of the pass.
        const int id =
            dbTrace::AddHandler([&lines](const char* line) { lines.emplace_back(line); });
        Net::QuickMatchJoinAttemptResult result;
        const bool accepted = Bodies::ParseJoinAttemptResult(Prefix(message, size), result);
        dbTrace::RemoveHandler(id);
        EXPECT_EQ(accepted, size == Bodies::kHeaderBytes) << size;
        // Exactly one line may appear, and it must contain this text; a second line would count as
        // a failure.
        const bool traced =
            lines.size() == 1 &&
            lines[0].find(
                "QuickMatchInternal::OnQMMT_JoinAttemptResult_To_Host - Corrupted join "
                "attempt result.") != std::string::npos;
        EXPECT_EQ(traced, !accepted) << size;
        EXPECT_EQ(result, Net::QuickMatchJoinAttemptResult());
    }
}

// The body frames the match advertisement and the match type behind it.
TEST(QuickMatchBodiesTest, AttemptJoinTakesTheMatchTypeOnlyAfterTheWholeAdvertisement)
{
    Net::AdvertisementInfo advertisement;
    advertisement.url = "lan://1";
    advertisement.compatibility.dataCRC = 0x0A0B0C0D;
    // Because it is written last, finding 7 after a read shows that the whole advertisement
    // arrived.
    advertisement.matchType = 7;  // the last field
    const Bytes adBytes = Save(advertisement);
    Bytes expected = {2, 0, 0, 0};
    expected.insert(expected.end(), adBytes.begin(), adBytes.end());
    expected.insert(expected.end(), {0x78, 0x56, 0x34, 0x12});
    const Bytes message = Bodies::BuildAttemptJoinAdvertisement(advertisement, 0x12345678u);
    ASSERT_EQ(message, expected);

    // Includes the full length, the one case in which the match type is replaced.
    for (size_t size = 0; size <= message.size(); ++size)
    {
        SCOPED_TRACE(size);
        std::vector<std::string> lines;
        const int id =
            dbTrace::AddHandler([&lines](const char* line) { lines.emplace_back(line); });
        Net::AdvertisementInfo loaded;
        // A starting value unlike the one sent, so an untouched output is recognizable.
        uint32_t matchType = 9;
        const bool accepted =
            Bodies::ParseAttemptJoinAdvertisement(Prefix(message, size), loaded, matchType);
        dbTrace::RemoveHandler(id);
        EXPECT_EQ(accepted, size >= Bodies::kHeaderBytes);
        // A refused message leaves one trace line. A cut advertisement is accepted and leaves
        // none.
        EXPECT_EQ(lines.size(), accepted ? 0u : 1u);
        EXPECT_EQ(matchType, size == message.size() ? 0x12345678u : 9u);
        // For the three lengths between the end of the advertisement and the full message, the
        // advertisement is whole while the outer match type still holds 9.
        EXPECT_EQ(loaded.matchType == 7, size >= Bodies::kHeaderBytes + adBytes.size());
    }

    // An advertisement that fails to write leaves the match type out.
    Net::AdvertisementInfo tooLong;
    // One character over the limit makes the write fail at the url, after the fields before it are
    // already in the buffer.
    tooLong.url.assign(MessageBuffer::kMaxBlobLength + 1, 'x');
    const Bytes cut = Bodies::BuildAttemptJoinAdvertisement(tooLong, 0x12345678u);
    Bytes expectedCut = {2, 0, 0, 0, 17, 0, 0, 0};   // the type, the version
    expectedCut.insert(expectedCut.end(), 8, 0xFF);  // the match id
    expectedCut.insert(expectedCut.end(), 12, 0);    // the host, the url's zero count
    // The message ends after 28 bytes: 8 for the type and version, 8 for the match id, 12 for the
    // host and the url's count. Appending the match type here would let a reader take it for part
    // of the advertisement.
    EXPECT_EQ(cut, expectedCut);
}

TEST(QuickMatchBodiesTest, TypeIsByteZero)
{
    uint32_t type = 77;
    // An empty message is the case that fails, and the output keeps its old value.
    EXPECT_FALSE(Bodies::GetType({}, type));
    EXPECT_EQ(type, 77u);
    // One byte is enough here, although the parsers want four. The bytes after the first are
    // ignored, so 3, 0xFF, 0xFF, 0xFF still gives type 3.
    const Bytes cases[] = {{4}, {1, 0, 0}, {3, 0xFF, 0xFF, 0xFF, 1}};
    for (const Bytes& message : cases)
    {
        ASSERT_TRUE(Bodies::GetType(message, type));
        EXPECT_EQ(type, message[0]);
    }
}
}  // namespace
