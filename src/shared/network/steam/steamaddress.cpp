/*
 * Converts peer addresses to and from text, and decides when two of them mean the same peer.
 * StringToAddress clears the object, chooses the socket or Steam form by prefix, and assigns a
 * newly built address once the whole text has parsed, so a failure leaves kind none. ToString
 * writes the same grammar and leaves out an instance that the parser would fill in by itself.
 * Equals and IsLocal also depend on one process-wide LocalMachine pointer, so their answers can
 * change when a machine is installed or removed.
 */
#include "shared/network/steam/steamaddress.h"

#include <arpa/inet.h>
#include <strings.h>

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <optional>
#include <string_view>

#include "engine/debug/trace.h"

namespace Net
{
namespace
{
// The socket part is the 16-byte IPv4 form: family, port, address, zero padding.
static_assert(sizeof(sockaddr_in) == 16);

// The atomic covers the pointer, not the object behind it: a thread that has loaded it goes on to
// call the object, which must therefore outlive such calls.
std::atomic<const SteamAddress::LocalMachine*> g_localMachine{nullptr};

constexpr std::string_view kLanPrefix = "lan://";
// StringToAddress cuts this many characters whichever of the three prefixes matched, so a prefix
// of another length would need its own cut.
constexpr size_t kSteamPrefixLength = 8;  // "steam://", "match://" and "party://"

// Universe names by value; a universe above the last is written as its number.
constexpr const char* kUniverseNames[] = {"invalid", "pub", "beta", "int", "dev", "rc"};
// Account type names by value; type 9 has none. Types without a name are written as numbers.
constexpr const char* kAccountTypeNames[] = {"invalid", "user",    "multi",   "gamesrv",
                                             "anonsrv", "pending", "content", "clan",
                                             "chat",    nullptr,   "anonuser"};
constexpr const char* kLobbyTypeName = "lobby";
constexpr const char* kMMSLobbyTypeName = "mms";

bool StartsWithNoCase(std::string_view text, std::string_view prefix)
{
    // The length test must come first: a string_view need not end in a null, and a shorter text
    // would be read past its end.
    return text.size() >= prefix.size() &&
           strncasecmp(text.data(), prefix.data(), prefix.size()) == 0;
}

// Whether `segment` is a leading part of `name` (any case); an empty segment matches any name.
bool AbbreviatesNoCase(std::string_view segment, std::string_view name)
{
    // The arguments are swapped on purpose: the segment is the prefix and the name is the text.
    // "pu" matches "pub", while "public" does not, being longer than the name.
    return StartsWithNoCase(name, segment);
}

// A decimal number that fills the whole text: digits only, an empty text reads 0, a value
// beyond 32 bits reads 4294967295.
std::optional<uint32_t> ReadDecimal(std::string_view text)
{
    uint64_t value = 0;
    for (const char c : text)
    {
        if (c < '0' || c > '9')
        {
            return std::nullopt;
        }
        value = value * 10 + static_cast<uint64_t>(c - '0');
        if (value > UINT32_MAX)
        {
            // The loop goes on after the limit so that a later non-digit still fails the text.
            // From 4294967296 the next digit gives at most 42949672969, which fits in 64 bits and
            // is cut back again.
            value = UINT32_MAX + uint64_t{1};  // stays above the limit, cannot wrap
        }
    }
    return value > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(value);
}

// A dotted IPv4 address with an optional ":port" (decimal, up to 65535).
bool ParseSocketAddress(std::string_view text, sockaddr_in& out)
{
    std::string_view host = text;
    uint16_t port = 0;
    const size_t colon = text.find(':');
    if (colon != std::string_view::npos)
    {
        host = text.substr(0, colon);
        const std::string_view portText = text.substr(colon + 1);
        const std::optional<uint32_t> value = ReadDecimal(portText);
        if (portText.empty() || !value || *value > UINT16_MAX)
        {
            return false;
        }
        port = static_cast<uint16_t>(*value);
    }
    in_addr address{};
    // inet_pton reads up to the first null, so a null inside the host would hide whatever follows
    // it. The copy into a std::string supplies the terminator that the view lacks.
    if (host.find('\0') != std::string_view::npos ||
        inet_pton(AF_INET, std::string(host).c_str(), &address) != 1)
    {
        return false;
    }
    out = sockaddr_in{};
    out.sin_family = AF_INET;
    out.sin_port = htons(port);
    out.sin_addr = address;
    return true;
}

void AppendName(std::string& out, const char* const* names, size_t count, uint32_t value)
{
    // The range test guards the lookup and must precede it. A gap in the table is handled like a
    // value past its end: account type 9 is written as "9".
    if (value < count && names[value] != nullptr)
    {
        out += names[value];
    }
    else
    {
        out += std::to_string(value);
    }
}
}  // namespace

void SteamAddress::SetLocalMachine(const LocalMachine* machine)
{
    g_localMachine.store(machine);
}

SteamAddress::SteamAddress(CSteamID steamID, uint32_t channel)
    : m_kind(kKindSteamID), m_steamID(steamID), m_channel(channel)
{
    m_socketAddress.sin_family = AF_INET;
}

SteamAddress::SteamAddress(const sockaddr_in& socketAddress, uint32_t channel)
    : m_kind(kKindSocket), m_channel(channel)
{
    // Copying the two fields instead of the whole struct keeps the padding zero, whatever the
    // caller's struct held there.
    m_socketAddress.sin_family = AF_INET;
    m_socketAddress.sin_port = socketAddress.sin_port;
    m_socketAddress.sin_addr = socketAddress.sin_addr;
}

SteamAddress::SteamAddress(const std::string& text)
{
    // The return value is dropped, so a caller learns of a failure from the kind or from IsValid.
    StringToAddress(text);
}

void SteamAddress::Clear()
{
    m_kind = kKindNone;
    m_steamID = CSteamID();
    m_channel = kChannelNone;
    m_socketAddress = sockaddr_in{};
    m_socketAddress.sin_family = AF_INET;
}

std::string SteamAddress::ToString() const
{
    std::string out;
    if (m_kind == kKindSocket)
    {
        char dotted[INET_ADDRSTRLEN] = {};
        inet_ntop(AF_INET, &m_socketAddress.sin_addr, dotted, sizeof(dotted));
        out.append(kLanPrefix).append(dotted);
        // The port is stored in network byte order and must be converted before it is printed as a
        // number.
        const uint16_t port = ntohs(m_socketAddress.sin_port);
        if (port != 0)
        {
            out.append(":").append(std::to_string(port));
        }
        return out;
    }
    if (m_kind != kKindSteamID)
    {
        return out;
    }
    out = m_channel == kChannelMatch   ? "match://"
          : m_channel == kChannelParty ? "party://"
                                       : "steam://";
    AppendName(out, kUniverseNames, std::size(kUniverseNames), m_steamID.GetUniverse());
    out += "/";
    const uint32_t type = m_steamID.GetAccountType();
    uint32_t instance = m_steamID.GetAccountInstance();
    // The flag bits are compared as a whole. A chat id with some other combination of them is
    // written as "chat", and its flags stay in the instance number.
    const uint32_t chatFlags = instance & CSteamID::kChatInstanceFlags;
    if (type == CSteamID::kAccountTypeChat && chatFlags == CSteamID::kChatInstanceFlagLobby)
    {
        out += kLobbyTypeName;
        // The name "lobby" already implies this bit and the parser adds it again. With it removed,
        // a plain lobby has instance 0 and is written without a ":" part.
        instance &= ~CSteamID::kChatInstanceFlagLobby;
    }
    else if (type == CSteamID::kAccountTypeChat && chatFlags == CSteamID::kChatInstanceFlags)
    {
        out += kMMSLobbyTypeName;
        instance &= ~CSteamID::kChatInstanceFlags;
    }
    else
    {
        AppendName(out, kAccountTypeNames, std::size(kAccountTypeNames), type);
    }
    out += "/";
    out += std::to_string(m_steamID.GetAccountID());
    const uint32_t defaultInstance =
        type == CSteamID::kAccountTypeIndividual ? CSteamID::kDefaultUserInstance : 0;
    // This default must match the one in StringToAddress, or an omitted instance would read back
    // as a different id.
    if (instance != defaultInstance)
    {
        out += ":";
        out += std::to_string(instance);
    }
    return out;
}

bool SteamAddress::StringToAddress(const std::string& text)
{
    // Clearing first means that each failing return below leaves kind none rather than the
    // previous address.
    Clear();
    const std::string_view rest(text);
    if (StartsWithNoCase(rest, kLanPrefix))
    {
        sockaddr_in socketAddress{};
        if (!ParseSocketAddress(rest.substr(kLanPrefix.size()), socketAddress))
        {
            dbTracef("SteamAddress::StringToAddress: unable to parse socket address (error %d): %s",
                     EINVAL, text.c_str());
            return false;
        }
        *this = SteamAddress(socketAddress);
        return true;
    }

    uint32_t channel = kChannelNone;
    if (StartsWithNoCase(rest, "steam://"))
    {
        channel = kChannelNone;
    }
    else if (StartsWithNoCase(rest, "match://"))
    {
        channel = kChannelMatch;
    }
    else if (StartsWithNoCase(rest, "party://"))
    {
        channel = kChannelParty;
    }
    else
    {
        if (!text.empty())
        {
            dbTracef("SteamAddress::StringToAddress: prefix not found: %s", text.c_str());
        }
        return false;
    }

    // universe "/" type "/" account id [":" instance]
    std::string_view body = rest.substr(kSteamPrefixLength);
    size_t slash = body.find('/');
    std::optional<uint32_t> universe;
    if (slash != std::string_view::npos)
    {
        // The first match in value order wins: "p" gives pub, "in" gives invalid, and int needs
        // all three letters. An empty segment matches the first name, so it reads as universe 0.
        for (uint32_t value = 0; value < std::size(kUniverseNames) && !universe; ++value)
        {
            if (AbbreviatesNoCase(body.substr(0, slash), kUniverseNames[value]))
            {
                universe = value;
            }
        }
    }
    if (!universe)
    {
        dbTracef("SteamAddress::StringToAddress: unrecognized universe: %s", text.c_str());
        return false;
    }
    // A universe is set only when a slash was found, so slash is a real position here.
    body = body.substr(slash + 1);

    slash = body.find('/');
    std::optional<uint32_t> type;
    uint32_t flags = 0;
    if (slash != std::string_view::npos)
    {
        const std::string_view segment = body.substr(0, slash);
        // The lobby names are tried before the table, and a hit keeps the loop below from running.
        // So "m" means mms while "mu" means multi, and an empty segment reads as lobby.
        if (AbbreviatesNoCase(segment, kLobbyTypeName))
        {
            type = CSteamID::kAccountTypeChat;
            flags = CSteamID::kChatInstanceFlagLobby;
        }
        else if (AbbreviatesNoCase(segment, kMMSLobbyTypeName))
        {
            type = CSteamID::kAccountTypeChat;
            flags = CSteamID::kChatInstanceFlags;
        }
        for (uint32_t value = 0; value < std::size(kAccountTypeNames) && !type; ++value)
        {
            // The null test must come before the call, because a string_view cannot be made from a
            // null pointer.
            if (kAccountTypeNames[value] != nullptr &&
                AbbreviatesNoCase(segment, kAccountTypeNames[value]))
            {
                type = value;
            }
        }
    }
    if (!type)
    {
        dbTracef("SteamAddress::StringToAddress: unrecognized account type: %s", text.c_str());
        return false;
    }
    body = body.substr(slash + 1);

    const size_t colon = body.find(':');
    // Without a colon the count is npos and the rest of the text is taken. An empty account id
    // reads as 0.
    const std::optional<uint32_t> accountID = ReadDecimal(body.substr(0, colon));
    if (!accountID)
    {
        dbTracef("SteamAddress::StringToAddress: invalid account ID: %s", text.c_str());
        return false;
    }
    uint32_t instance =
        *type == CSteamID::kAccountTypeIndividual ? CSteamID::kDefaultUserInstance : 0;
    if (colon != std::string_view::npos)
    {
        const std::optional<uint32_t> value = ReadDecimal(body.substr(colon + 1));
        if (!value)
        {
            dbTracef("SteamAddress::StringToAddress: invalid account instance (flags=%x): %s",
                     flags, text.c_str());
            return false;
        }
        instance = *value;
    }

    *this = SteamAddress(CSteamID(*accountID, instance | flags, *type, *universe), channel);
    return true;
}

bool SteamAddress::Equals(const Address& other) const
{
    const auto* steam = dynamic_cast<const SteamAddress*>(&other);
    if (steam == nullptr)
    {
        return false;
    }
    // Two local addresses skip the kind and peer comparison, but still have to pass the channel
    // test at the end.
    if (!(IsLocal() && steam->IsLocal()))
    {
        if (m_kind != steam->m_kind)
        {
            return false;
        }
        if (m_kind == kKindSocket)
        {
            if (m_socketAddress.sin_addr.s_addr != steam->m_socketAddress.sin_addr.s_addr ||
                m_socketAddress.sin_port != steam->m_socketAddress.sin_port)
            {
                return false;
            }
        }
        else if (m_kind == kKindSteamID)
        {
            if (m_steamID != steam->m_steamID)
            {
                return false;
            }
        }
        else
        {
            return false;
        }
    }
    // An unset channel matches any channel, so equality is not transitive: 77 equals 0 and 0
    // equals 80 for the same peer, yet 77 does not equal 80.
    return m_channel == kChannelNone || steam->m_channel == kChannelNone ||
           m_channel == steam->m_channel;
}

uint32_t SteamAddress::GetIdentifier() const
{
    // For kind none this gives 0, because the socket address is zeroed.
    return m_kind == kKindSteamID ? m_steamID.GetAccountID() : m_socketAddress.sin_addr.s_addr;
}

bool SteamAddress::IsValid() const
{
    return m_kind == kKindSocket || (m_kind == kKindSteamID && m_steamID.IsValid());
}

bool SteamAddress::IsLocal() const
{
    // Loaded once, so that the null test and the calls below use the same pointer even if another
    // thread replaces it meanwhile.
    const LocalMachine* machine = g_localMachine.load();
    if (machine == nullptr)
    {
        return false;
    }
    if (m_kind == kKindSocket)
    {
        const uint32_t local = machine->GetLocalIPv4();
        return local != 0 && m_socketAddress.sin_addr.s_addr == local;
    }
    if (m_kind == kKindSteamID)
    {
        const CSteamID local = machine->GetLocalSteamID();
        // Without the nil test, an address holding a nil id would count as local while nobody is
        // signed in.
        return local != CSteamID() && m_steamID == local;
    }
    return false;
}
}  // namespace Net
