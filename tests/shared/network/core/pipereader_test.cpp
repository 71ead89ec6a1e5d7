// The downloader socket's reader: one message per read, within the buffer's bound, UTF-16 to
// UTF-8; and the text digest the account-management object compares login texts with.

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "shared/network/internal/interfaces/automatchinternal.h"
#include "shared/network/internal/interfaces/automatchrecords.h"
#include "shared/network/internal/interfaces/onlinehelpers.h"

namespace
{
// The wire form: little-endian UTF-16 units.
std::vector<uint8_t> Units(const std::u16string& text)
{
    // The bytes are split by hand, low byte first, so the wire form does not depend on the host's
    // byte order: 0xD800 becomes 00 D8.
    std::vector<uint8_t> bytes;
    for (const char16_t unit : text)
    {
        bytes.push_back(static_cast<uint8_t>(unit));
        bytes.push_back(static_cast<uint8_t>(unit >> 8));
    }
    return bytes;
}

class PipeReaderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // SOCK_SEQPACKET keeps message boundaries, so one send is one read at the other end. On a
        // stream socket the odd byte of one case could run into the message sent after it.
        int ends[2] = {-1, -1};
        ASSERT_EQ(socketpair(AF_UNIX, SOCK_SEQPACKET, 0, ends), 0);
        m_peer = ends[1];
        // The reader works on ends[0] and the test writes to ends[1]. The handler appends to
        // m_got, so that vector shows both what was delivered and in which order.
        m_reader = std::make_unique<Net::PipeReader>(
            ends[0], [this](Net::PipeReader&, const std::string& text) { m_got.push_back(text); });
    }
    void TearDown() override
    {
        // A test that closed the peer itself leaves -1 here, and then there is nothing to close.
        if (m_peer >= 0)
        {
            close(m_peer);
        }
    }

    void Send(const std::vector<uint8_t>& bytes)
    {
        ASSERT_EQ(send(m_peer, bytes.data(), bytes.size(), 0), static_cast<ssize_t>(bytes.size()));
    }

    int m_peer = -1;
    std::unique_ptr<Net::PipeReader> m_reader;
    std::vector<std::string> m_got;
};

TEST_F(PipeReaderTest, DeliversEachWellFormedMessageAndRefusesTheRest)
{
    struct Case
    {
        const char* what;
        std::vector<uint8_t> wire;
        std::vector<std::string> delivered;
    };
    // Three whole units plus one byte make 7 bytes, which cannot be UTF-16.
    std::vector<uint8_t> odd = Units(u"ack");
    odd.push_back('x');
    // An empty `delivered` means the message is dropped whole: for "a", 0xD800, "b" not even the
    // leading "a" arrives. The bound counts bytes with the terminator included: 4,096 units are
    // 8,192 bytes and pass, one more unit makes 8,194 and the message is refused.
    const Case cases[] = {
        {"terminated", Units(std::u16string(u"all getstatus") + u'\0'), {"all getstatus"}},
        {"unterminated", Units(u"ack"), {"ack"}},
        {"text after the terminator is not read", Units(std::u16string(u"a\0b", 3)), {"a"}},
        {"non-ASCII and a surrogate pair",
         Units(u"Gr\u00fc\u00dfe \U0001F600"),
         {"Gr\xc3\xbc\xc3\x9f"
          "e \xf0\x9f\x98\x80"}},
        {"zero bytes call no handler", {}, {}},
        {"odd byte count", odd, {}},
        {"lone high surrogate", Units(std::u16string(u"a") + char16_t(0xD800) + u"b"), {}},
        {"lone low surrogate", Units(std::u16string(1, char16_t(0xDC00))), {}},
        {"8,192 bytes end in the kept room",
         Units(std::u16string(4096, u'a')),
         {std::string(4096, 'a')}},
        {"8,194 bytes exceed the bound", Units(std::u16string(4096, u'a') + u'\0'), {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        m_got.clear();
        Send(c.wire);
        // A good message follows each case. It has to arrive even after a refused or zero-length
        // one, so neither may stop the pump or be taken for a closed peer.
        Send(Units(u"next"));
        EXPECT_TRUE(Net::PumpPipeMessages(*m_reader));
        std::vector<std::string> expected = c.delivered;
        expected.push_back("next");
        EXPECT_EQ(m_got, expected);
        // After the queue is drained a read stays issued, ready for the next message.
        EXPECT_TRUE(m_reader->IsReadIssued());
    }
}

TEST_F(PipeReaderTest, NothingWaitingAnswersTrueAndAClosedPeerFalse)
{
    // Building the reader issues no read; that is left to the pump.
    EXPECT_FALSE(m_reader->IsReadIssued());
    EXPECT_TRUE(Net::PumpPipeMessages(*m_reader));
    EXPECT_TRUE(m_got.empty());

    // Messages sent before the close still arrive, then the pump fails.
    Send(Units(u"dlmanager shutdown"));
    close(m_peer);
    // Marks the descriptor as closed. TearDown would otherwise close the same number again, which
    // may by then belong to something else.
    m_peer = -1;
    EXPECT_FALSE(Net::PumpPipeMessages(*m_reader));
    EXPECT_EQ(m_got, std::vector<std::string>{"dlmanager shutdown"});
}

TEST(DigestTextTest, SignedDecimalBytesOfTheUtf8Md5)
{
    struct Case
    {
        std::u16string text;
        const char* digest;
    };
    // The 16 digest bytes are printed as signed numbers with nothing between them. For "abc" the
    // first bytes 0x90, 0x01, 0x50 give -112, 1 and 80, hence "-112180"; 0xC8 gives 200 - 256 =
    // -56. The length therefore varies with the text.
    const Case cases[] = {
        {u"abc", "-112180-10460-4679-80-42-1066312540-31127114"},
        {u"", "-4429-116-39-1130-784-23-1289-104-20-866126"},
        // First byte 0xC8 (200).
        {u"pw373", "-56-103-123-72115255-71-310089-105-23-354-66"},
        // Every byte below 128: digits only.
        {u"pw22866", "1061491095095761094089555371145980"},
        {u"\u00dcn\u00efcode", "10881-5223113418969241471121109-54-112-61"},
    };
    for (const Case& c : cases)
    {
        // The old content must be replaced, not appended to.
        std::string out = "stale";
        EXPECT_TRUE(Net::DigestText(c.text, out));
        EXPECT_EQ(out, c.digest);
    }
    std::string abc;
    Net::DigestText(u"abc", abc);
    EXPECT_EQ(abc.size(), 44u);
}

TEST(AutomatchRecordResetTest, DescriptionAndCompletion)
{
    Net::AutomatchSettings settings;
    // The fields get values of their own first, so that a reset which skips one shows in the
    // comparison with a default object.
    settings.matchType = 3;
    settings.teamID = 1;
    settings.factionID = 2;
    settings.raceID = 0;
    settings.maps = {u"Ridge"};
    settings.searchText = "ranked";
    settings.teamCount = 2;
    settings.teamSize = 3;
    Net::AutomatchPollCompleteEvent completion(2, settings);
    completion.text = u"done";

    Net::ResetAutomatchDescription(settings);
    EXPECT_EQ(settings, Net::AutomatchSettings());
    // The empty description is not all zeros: the match type goes back to 255, the team size to 0.
    EXPECT_EQ(settings.matchType, 255);
    EXPECT_EQ(settings.teamSize, 0);

    Net::ResetAutomatchCompletion(completion);
    // The completion was built with result 2, so the 3 comes from the reset.
    EXPECT_EQ(completion.result, 3);
    EXPECT_EQ(completion.settings, Net::AutomatchSettings());
    EXPECT_TRUE(completion.text.empty());
}
}  // namespace
