/*
 * Checks how a Steam id packs its parts into 64 bits, and how an address made from such an id or
 * from an IPv4 socket is parsed, written, compared and hashed. Tables of cases drive the larger
 * tests: a text goes through the string constructor or StringToAddress, and the kind, id, channel,
 * written text and trace lines are compared with the table. IsLocal and Equals also depend on a
 * static local-machine pointer, which a fixture installs before its test and clears afterwards.
 * The last test measures the network memory pool around the life of one address.
 */
#include "shared/network/steam/steamaddress.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/memory/mempool.h"
#include "kits/steam/steamid.h"
#include "support/tracecapture.h"

namespace
{
using Net::SteamAddress;

constexpr uint32_t kUser = CSteamID::kAccountTypeIndividual;
constexpr uint32_t kChat = CSteamID::kAccountTypeChat;
constexpr uint32_t kPub = CSteamID::kUniversePublic;

// Takes a valid dotted IPv4 text and a port in host order; both end up in network byte order, as
// sockaddr_in needs them.
sockaddr_in Socket(const char* dotted, uint16_t port)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    inet_pton(AF_INET, dotted, &address.sin_addr);
    return address;
}

TEST(SteamID, PartsSitInTheirBits)
{
    // From the top the fields are universe (8 bits), account type (4), instance (20) and account
    // id (32), so the hexadecimal digits read 42, 7, ABCDE, 12345678.
    const CSteamID id(0x12345678, 0xABCDE, 7, 0x42);
    EXPECT_EQ(id.ToUint64(), 0x427ABCDE12345678ull);
    EXPECT_EQ(CSteamID(id.ToUint64()), id);
    EXPECT_EQ(id.GetAccountID(), 0x12345678u);
    EXPECT_EQ(id.GetAccountInstance(), 0xABCDEu);
    EXPECT_EQ(id.GetAccountType(), 7u);
    EXPECT_EQ(id.GetUniverse(), 0x42u);
    // Parts wider than their fields are cut, never spill into the next field.
    EXPECT_EQ(CSteamID(1, 0xFFFFFFFF, 0xFF, 1).ToUint64(), 0x01FFFFFF00000001ull);
}

// Which ids are valid, and a kind-4 address is valid exactly when its id is.
TEST(SteamID, ValidityRule)
{
    struct Case
    {
        CSteamID id;
        bool valid;
    };
    // Most of the bad rows change one part of a good id, so each shows a single rule. Universe 5
    // passes and 6 does not, which marks the upper end of the range.
    const Case cases[] = {
        {CSteamID(12345, 1, kUser, kPub), true},
        {CSteamID(12345, 2, kUser, 5), true},
        {CSteamID(), false},
        {CSteamID(12345, 1, kUser, 0), false},  // universe "invalid"
        {CSteamID(12345, 1, kUser, 6), false},  // no such universe
        {CSteamID(12345, 1, 0, kPub), false},   // type "invalid"
        {CSteamID(12345, 0, 9, kPub), false},   // the unnamed type
        {CSteamID(12345, 0, 11, kPub), false},  // no such type
        {CSteamID(0, 1, kUser, kPub), false},   // account id 0
        {CSteamID(3, 0, CSteamID::kAccountTypeClan, kPub), true},
        {CSteamID(3, 1, CSteamID::kAccountTypeClan, kPub), false},  // a clan's instance is 0
        {CSteamID(3, 0x40000, kChat, kPub), true},                  // lobby
        {CSteamID(3, 0x60000, kChat, kPub), true},                  // matchmaking lobby
        {CSteamID(3, 0x20000, kChat, kPub), false},  // matchmaking flag without the lobby flag
        {CSteamID(3, 0x40001, kUser, kPub), false},  // chat flags on a user
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.id.ToUint64());
        EXPECT_EQ(c.id.IsValid(), c.valid);
        EXPECT_EQ(SteamAddress(c.id, SteamAddress::kChannelMatch).IsValid(), c.valid);
    }
    // A socket address is valid even when its address and port are all zero, whereas a text that
    // does not parse leaves no kind and so no validity.
    EXPECT_TRUE(SteamAddress(Socket("0.0.0.0", 0)).IsValid());
    EXPECT_FALSE(SteamAddress(std::string("nonsense")).IsValid());
}

// Every text form: what it parses to, what it writes back, and that the written text parses
// to an equal address that writes the same text.
TEST(SteamAddress, TextForms)
{
    struct Case
    {
        const char* text;
        SteamAddress::Kind kind;
        CSteamID id;
        uint32_t channel;
        const char* written;
    };
    // The prefix decides the channel: steam 0, match 77, party 80. Case is ignored and names may
    // be shortened, but the written text is lower case with full names. A missing instance is 1
    // for a user and the type's flags for a lobby, and such a default is not written back. Given
    // instances are combined with the flags: mms with :5 is 0x60000 | 5 = 0x60005. A port of 0 is
    // likewise left out.
    const Case cases[] = {
        {"STEAM://PUB/USER/12345", SteamAddress::kKindSteamID, CSteamID(12345, 1, kUser, kPub), 0,
         "steam://pub/user/12345"},
        {"match://pub/user/12345:2", SteamAddress::kKindSteamID, CSteamID(12345, 2, kUser, kPub),
         77, "match://pub/user/12345:2"},
        {"party://p/u/12345", SteamAddress::kKindSteamID, CSteamID(12345, 1, kUser, kPub), 80,
         "party://pub/user/12345"},
        {"steam://pub/lobby/777", SteamAddress::kKindSteamID, CSteamID(777, 0x40000, kChat, kPub),
         0, "steam://pub/lobby/777"},
        {"steam://pub/mms/777:5", SteamAddress::kKindSteamID, CSteamID(777, 0x60005, kChat, kPub),
         0, "steam://pub/mms/777:5"},
        {"steam://pub/chat/5:3", SteamAddress::kKindSteamID, CSteamID(5, 3, kChat, kPub), 0,
         "steam://pub/chat/5:3"},
        // "m" names the matchmaking lobby before "multi"; "c" names "content" before "clan".
        {"steam://pub/m/1", SteamAddress::kKindSteamID, CSteamID(1, 0x60000, kChat, kPub), 0,
         "steam://pub/mms/1"},
        {"steam://rc/c/1", SteamAddress::kKindSteamID, CSteamID(1, 0, 6, 5), 0,
         "steam://rc/content/1"},
        // Empty segments: universe "invalid", type "lobby", account id 0, instance 0.
        {"steam:////", SteamAddress::kKindSteamID, CSteamID(0, 0x40000, kChat, 0), 0,
         "steam://invalid/lobby/0"},
        {"steam://pub/user/12345:", SteamAddress::kKindSteamID, CSteamID(12345, 0, kUser, kPub), 0,
         "steam://pub/user/12345:0"},
        // Too large for 32 bits: the largest account id; instances keep their 20 bits.
        {"steam://pub/user/99999999999:99999999999", SteamAddress::kKindSteamID,
         CSteamID(0xFFFFFFFF, 0xFFFFF, kUser, kPub), 0, "steam://pub/user/4294967295:1048575"},
        {"lan://192.168.1.20", SteamAddress::kKindSocket, CSteamID(), 0, "lan://192.168.1.20"},
        {"lan://192.168.1.20:6112", SteamAddress::kKindSocket, CSteamID(), 0,
         "lan://192.168.1.20:6112"},
        {"LAN://10.0.0.1:0", SteamAddress::kKindSocket, CSteamID(), 0, "lan://10.0.0.1"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        testsupport::TraceCapture trace("SteamAddress::");
        const SteamAddress address{std::string(c.text)};
        // Nothing is traced for any accepted text, not even for empty segments or numbers that are
        // cut to the largest value.
        EXPECT_EQ(trace.Size(), 0u);
        EXPECT_EQ(address.GetKind(), c.kind);
        EXPECT_EQ(address.GetSteamID(), c.id);
        EXPECT_EQ(address.GetChannel(), c.channel);
        // The socket part has its family set for both kinds, so it can be read even when the
        // address holds a Steam id.
        EXPECT_EQ(address.GetSocketAddress().sin_family, AF_INET);
        EXPECT_EQ(address.ToString(), c.written);

        // The written form is stable: parsing it gives the same id, instance included, and writing
        // it again changes nothing.
        const SteamAddress again{address.ToString()};
        EXPECT_TRUE(again.Equals(address));
        EXPECT_EQ(again.GetSteamID(), address.GetSteamID());
        EXPECT_EQ(again.ToString(), c.written);
    }
    EXPECT_EQ(SteamAddress(std::string("lan://1.2.3.4:6112")).GetSocketAddress().sin_port,
              htons(6112));
}

// Ids that have no names are written as numbers (and such texts do not parse back).
TEST(SteamAddress, UnnamedPartsWriteAsNumbers)
{
    // Universe 6 and type 9 have no names, so their numbers appear, followed by account id 1. In
    // the next line the universe has a name and just the type, 12, is a number.
    EXPECT_EQ(SteamAddress(CSteamID(1, 0, 9, 6), 0).ToString(), "steam://6/9/1");
    EXPECT_EQ(SteamAddress(CSteamID(1, 0, 12, 1), 80).ToString(), "party://pub/12/1");
    // The parser accepts names and not numbers for these parts, so the text is refused.
    EXPECT_EQ(SteamAddress(std::string("steam://6/9/1")).GetKind(), SteamAddress::kKindNone);
}

TEST(SteamAddress, TextsThatDoNotParse)
{
    struct Case
    {
        const char* text;
        const char* trace;  // the whole trace line from its prefix on; empty: no trace
    };
    const Case cases[] = {
        {"", ""},
        {"http://pub/user/1", "SteamAddress::StringToAddress: prefix not found: http://pub/user/1"},
        {"steam://pubx/user/1",
         "SteamAddress::StringToAddress: unrecognized universe: steam://pubx/user/1"},
        {"steam://pub", "SteamAddress::StringToAddress: unrecognized universe: steam://pub"},
        {"steam://pub/usr/1",
         "SteamAddress::StringToAddress: unrecognized account type: steam://pub/usr/1"},
        {"steam://pub/user",
         "SteamAddress::StringToAddress: unrecognized account type: steam://pub/user"},
        {"steam://pub/user/12345x",
         "SteamAddress::StringToAddress: invalid account ID: steam://pub/user/12345x"},
        {"steam://pub/user/-1",
         "SteamAddress::StringToAddress: invalid account ID: steam://pub/user/-1"},
        {"steam://pub/user/1:2:3",
         "SteamAddress::StringToAddress: invalid account instance (flags=0): "
         "steam://pub/user/1:2:3"},
        {"party://pub/lobby/1:2a",
         "SteamAddress::StringToAddress: invalid account instance (flags=40000): "
         "party://pub/lobby/1:2a"},
        {"lan://1.2.3",
         "SteamAddress::StringToAddress: unable to parse socket address (error 22): lan://1.2.3"},
        {"lan://1.2.3.4:70000",
         "SteamAddress::StringToAddress: unable to parse socket address "
         "(error 22): lan://1.2.3.4:70000"},
        {"lan://1.2.3.4:",
         "SteamAddress::StringToAddress: unable to parse socket address "
         "(error 22): lan://1.2.3.4:"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        testsupport::TraceCapture trace("SteamAddress::");
        // A parse that fails leaves nothing of what the address named before.
        SteamAddress address(CSteamID(5, 1, kUser, kPub), SteamAddress::kChannelMatch);
        // The address starts as a real user on the match channel, so any part that a failed parse
        // left behind would show in the checks below.
        EXPECT_FALSE(address.StringToAddress(c.text));
        EXPECT_EQ(address.GetKind(), SteamAddress::kKindNone);
        EXPECT_EQ(address.GetSteamID(), CSteamID());
        EXPECT_EQ(address.GetChannel(), 0u);
        EXPECT_EQ(address.ToString(), "");
        // An address of no kind is equal to nothing, itself included.
        EXPECT_FALSE(address.Equals(address));
        if (*c.trace == '\0')
        {
            EXPECT_EQ(trace.Size(), 0u);
        }
        else
        {
            EXPECT_EQ(trace.Lines(), std::vector<std::string>{c.trace});
        }
    }
}

TEST(SteamAddress, EqualsAndHashValue)
{
    struct Case
    {
        const char* a;
        const char* b;
        bool equal;
    };
    const Case cases[] = {
        {"party://pub/user/5", "steam://pub/user/5", true},  // no channel matches any
        {"party://pub/user/5", "match://pub/user/5", false},
        {"match://pub/user/5", "match://pub/user/6", false},
        {"match://pub/user/5", "match://pub/user/5:2", false},
        {"match://pub/user/5", "match://beta/user/5", false},
        {"lan://1.2.3.4:6112", "lan://1.2.3.4:6112", true},
        {"lan://1.2.3.4:6112", "lan://1.2.3.4:6113", false},
        {"lan://1.2.3.4:6112", "lan://1.2.3.5:6112", false},
        {"lan://0.0.0.5", "steam://pub/user/5", false},  // kinds differ, hashes agree
        {"", "", false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.a) + " / " + c.b);
        const SteamAddress a{std::string(c.a)};
        const SteamAddress b{std::string(c.b)};
        // Compared in both directions, because equality must not depend on which side lacks a
        // channel.
        EXPECT_EQ(a.Equals(b), c.equal);
        EXPECT_EQ(b.Equals(a), c.equal);
        // Equal addresses must share an identifier. Unequal ones may share one too, so nothing is
        // asked of them.
        if (c.equal)
        {
            EXPECT_EQ(a.GetIdentifier(), b.GetIdentifier());
        }
    }
    // The identifier is the account id alone: instance 2 and the channel do not enter it. Equal
    // addresses may differ in channel, so a channel in it would break the rule above.
    EXPECT_EQ(SteamAddress(std::string("match://pub/user/12345:2")).GetIdentifier(), 12345u);
    const sockaddr_in socket = Socket("10.1.2.3", 6112);
    // For a socket it is the IPv4 address as stored, in network byte order, without the port.
    EXPECT_EQ(SteamAddress(socket).GetIdentifier(), socket.sin_addr.s_addr);
    EXPECT_TRUE(SteamAddress(socket).IsLocalNetwork());
    EXPECT_FALSE(SteamAddress(std::string("steam://pub/user/5")).IsLocalNetwork());
}

// The base has the same name and is reached through its qualified form. The two values are public
// so that a test can change who is signed in between checks.
class LocalMachine : public SteamAddress::LocalMachine
{
public:
    CSteamID GetLocalSteamID() const override { return steamID; }
    uint32_t GetLocalIPv4() const override { return ipv4; }

    CSteamID steamID = CSteamID(5, 1, kUser, kPub);
    uint32_t ipv4 = Socket("10.0.0.7", 0).sin_addr.s_addr;
};

class SteamAddressLocal : public testing::Test
{
protected:
    void SetUp() override { SteamAddress::SetLocalMachine(&m_machine); }
    // The pointer refers to a member of the fixture, so it is cleared before the fixture is
    // destroyed.
    void TearDown() override { SteamAddress::SetLocalMachine(nullptr); }

    LocalMachine m_machine;
};

TEST_F(SteamAddressLocal, TheSignedInUserAndTheLocalSocketAreLocal)
{
    struct Case
    {
        const char* text;
        bool local;
    };
    const Case cases[] = {
        {"match://pub/user/5", true},   {"steam://pub/user/5:2", false},
        {"lan://10.0.0.7:6112", true},  {"lan://10.0.0.7", true},
        {"lan://10.0.0.8:6112", false}, {"nonsense", false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(SteamAddress(std::string(c.text)).IsLocal(), c.local);
    }

    // Two names of this machine are equal, unless their channels disagree.
    const SteamAddress socket{std::string("lan://10.0.0.7:6112")};
    // The kinds differ, but both sides are local. The socket's channel is 0, which matches any.
    EXPECT_TRUE(socket.Equals(SteamAddress(std::string("match://pub/user/5"))));
    // Both name the same user, yet party is channel 80 and match is 77, so being local does not
    // make them equal.
    EXPECT_FALSE(SteamAddress(std::string("party://pub/user/5"))
                     .Equals(SteamAddress(std::string("match://pub/user/5"))));

    // Signed out, with the address unknown, nothing is local (not even the nil id).
    m_machine.steamID = CSteamID();
    m_machine.ipv4 = 0;
    EXPECT_FALSE(SteamAddress(CSteamID(), 0).IsLocal());
    EXPECT_FALSE(SteamAddress(Socket("0.0.0.0", 0)).IsLocal());
    // With no local machine set, nothing is local, even an id that would have matched before.
    SteamAddress::SetLocalMachine(nullptr);
    EXPECT_FALSE(SteamAddress(std::string("match://pub/user/5")).IsLocal());
}

TEST(SteamAddress, LivesInTheNetworkPool)
{
    // The usage is taken first and compared as a difference, so blocks that others hold in the
    // pool do not matter.
    const size_t before = MemPoolStatistics(Net::NetworkMemoryPool::GetPool()).inUseBytes;
    std::unique_ptr<Net::Address> address(new SteamAddress(Socket("10.0.0.1", 6112)));
    ASSERT_NE(address, nullptr);
    // A plain new expression draws on the pool, and the usage grows by exactly the size of the
    // object.
    EXPECT_EQ(MemPoolStatistics(Net::NetworkMemoryPool::GetPool()).inUseBytes,
              before + sizeof(SteamAddress));
    EXPECT_EQ(address->ToString(), "lan://10.0.0.1:6112");
    // The object is deleted through a pointer to its base, and its block still has to go back to
    // the same pool in full.
    address.reset();
    EXPECT_EQ(MemPoolStatistics(Net::NetworkMemoryPool::GetPool()).inUseBytes, before);
}
}  // namespace
