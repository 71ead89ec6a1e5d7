/*
 * Answers questions by fetching the current service interfaces through NetworkManager on each
 * call, so no interface pointer is held between calls. A missing manager or interface shows up as
 * a null pointer, which each query turns into its negative answer, except that AllPartiesIdle
 * answers true without parties. Match, party and profile data are copied into local records before
 * they are examined. Text forms are built as UTF-8 and pass through Widened, which converts and
 * shortens them. The pipe code does keep state, in PipeReader: PumpPipeMessages fills its buffer,
 * DecodeMessage checks and extracts the text, and the handler receives it as UTF-8.
 */
#include "shared/network/internal/interfaces/onlinehelpers.h"

#include <openssl/evp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <vector>

#include "engine/base/crc.h"
#include "engine/base/utf.h"
#include "engine/debug/trace.h"
#include "kits/steam/steamfriends.h"
#include "kits/steam/steamutils.h"
#include "shared/assist/stringformat.h"
#include "shared/network/internal/interfaces/accountinterface.h"
#include "shared/network/internal/interfaces/advertisementinfo.h"
#include "shared/network/internal/interfaces/automatchinternal.h"
#include "shared/network/internal/interfaces/automatchrecords.h"
#include "shared/network/internal/interfaces/matchinfo.h"
#include "shared/network/internal/interfaces/networkmanager.h"
#include "shared/network/internal/interfaces/party/partyinfo.h"
#include "shared/network/internal/interfaces/partystatsrecord.h"
#include "shared/network/internal/interfaces/serviceinterfaces.h"

namespace Net
{
namespace
{
// Stands for "no id" for stations, matches and advertisements alike. Its top byte is 255, outside
// the universe range 1 to 5, so IsValidPlatformID rejects it; OpenInviteOverlay relies on that.
constexpr uint64_t kNoID = ~uint64_t{0};
// Counted in 16-bit units after conversion, not in UTF-8 bytes.
constexpr size_t kMaxTextLength = 1024;

// Null covers a missing manager as well, so callers test just this one pointer. Match and Parties
// work the same way.
AccountInterface* Account()
{
    NetworkManager* manager = NetworkManager::Get();
    return manager != nullptr ? manager->GetAccountInterface() : nullptr;
}

MatchInterface* Match()
{
    NetworkManager* manager = NetworkManager::Get();
    return manager != nullptr ? manager->GetMatchInterface() : nullptr;
}

PartyInterface* Parties()
{
    NetworkManager* manager = NetworkManager::Get();
    return manager != nullptr ? manager->GetPartyInterface() : nullptr;
}

// Without an account object the record is reset, so the caller does not go on with values from an
// earlier read.
bool ReadProfile(int32_t controller, ProfileInfo& out)
{
    const AccountInterface* account = Account();
    if (account == nullptr)
    {
        out = ProfileInfo();
        return false;
    }
    return account->GetProfileInfo(controller, out);
}

// A slot of the current description that `holds` accepts has its flag set.
template <class Predicate>
bool IsSlotFlagSetWhere(Predicate holds)
{
    const MatchInterface* match = Match();
    MatchInfo info;
    // A match object may exist without a description: NoMatch, for example, returns false from
    // CopyMatchInfo. That reads as no flag set.
    if (match == nullptr || !match->CopyMatchInfo(info))
    {
        return false;
    }
    for (const MatchSlotInfo& slot : info.slots)
    {
        if (holds(slot) && slot.slotFlag)
        {
            return true;
        }
    }
    return false;
}

// The cut comes after the conversion because the limit applies to UTF-16 units: a text of 1,030
// units comes back with its first 1,024.
std::u16string Widened(const std::string& text)
{
    std::u16string wide = base::Utf8ToUtf16(text);
    if (wide.size() > kMaxTextLength)
    {
        wide.resize(kMaxTextLength);
    }
    return wide;
}

uint32_t High(uint64_t id)
{
    return static_cast<uint32_t>(id >> 32);
}

uint32_t Low(uint64_t id)
{
    return static_cast<uint32_t>(id);
}

// The length goes in before the bytes so that the boundary between neighbouring texts counts: "ab"
// then "c" and "a" then "bc" hold the same letters but feed different bytes.
uint32_t AddCountedText(uint32_t crc, const std::string& text)
{
    const uint32_t length = static_cast<uint32_t>(text.size());
    // Built by shifts, lowest byte first, so the checksum does not depend on the machine's byte
    // order. A length of 258 gives 2, 1, 0, 0.
    const uint8_t lengthBytes[4] = {static_cast<uint8_t>(length), static_cast<uint8_t>(length >> 8),
                                    static_cast<uint8_t>(length >> 16),
                                    static_cast<uint8_t>(length >> 24)};
    crc = CRC32Update(crc, lengthBytes, sizeof(lengthBytes));
    return CRC32Update(crc, text.data(), text.size());
}

bool IsHighSurrogate(char16_t unit)
{
    return unit >= 0xD800 && unit <= 0xDBFF;
}

bool IsLowSurrogate(char16_t unit)
{
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

// The text of a terminated message up to its first 0 unit; false when it holds a lone
// surrogate.
bool DecodeMessage(const uint8_t* bytes, std::u16string& out)
{
    out.clear();
    // There is no length check here: the caller must have put a 0 unit after the data, or the loop
    // would run past the buffer. Whatever follows the first 0 unit is ignored.
    for (size_t i = 0;; ++i)
    {
        // Joins two bytes with the low one first: 0x41, 0x00 gives 0x0041.
        const auto unit = static_cast<char16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
        if (unit == 0)
        {
            break;
        }
        out.push_back(unit);
    }
    // A high surrogate is accepted only with a low one directly after it, and the pair is then
    // skipped as a whole. D83D DE00 passes; D83D 0041, or DE00 by itself, fails. On failure `out`
    // still holds the units read, so the caller must go by the result.
    for (size_t i = 0; i < out.size(); ++i)
    {
        if (IsHighSurrogate(out[i]) && i + 1 < out.size() && IsLowSurrogate(out[i + 1]))
        {
            ++i;
        }
        else if (IsHighSurrogate(out[i]) || IsLowSurrogate(out[i]))
        {
            return false;
        }
    }
    return true;
}

// After a read of 0 bytes: whether the peer has closed its end (rather than sent an empty
// message) and no further message waits.
bool PeerClosed(int socket)
{
    pollfd watched{socket, POLLIN | POLLRDHUP, 0};
    // The timeout of 0 makes this a check that never waits. With no hang-up or error reported, the
    // read of 0 bytes was an empty message and the connection is still up.
    if (poll(&watched, 1, 0) <= 0 || (watched.revents & (POLLRDHUP | POLLHUP | POLLERR)) == 0)
    {
        return false;
    }
    uint8_t byte = 0;
    // The peer may have closed with messages still queued. Peeking leaves such a message in place
    // and returns more than 0, so the pump delivers it before it reports the close.
    return recv(socket, &byte, 1, MSG_PEEK | MSG_DONTWAIT) <= 0;
}
}  // namespace

// ---- Ids ---------------------------------------------------------------------------------

bool IsValidPlatformID(uint64_t id)
{
    // The upper half holds the universe in its top 8 bits, the type in the next 4 and the instance
    // in the low 20. For 0x0110000100000005 the upper half is 0x01100001: universe 1, type 1,
    // instance 1. With account number 5 in the lower half the id is valid.
    const uint32_t upper = High(id);
    const uint32_t instance = upper & 0xFFFFF;
    const uint32_t type = (upper >> 20) & 0xF;
    const uint32_t universe = upper >> 24;
    if (universe < 1 || universe > 5 || type < 1 || type > 10)
    {
        return false;
    }
    if (type == 1)
    {
        return Low(id) != 0 && instance == 1;
    }
    if (type == 7)
    {
        return Low(id) != 0 && instance == 0;
    }
    // Types other than 1 and 7 pass on universe and type alone; their instance and account number
    // are not examined, so a lower half of 0 is accepted.
    return true;
}

bool IsLocalUserID(uint64_t id)
{
    const AccountInterface* account = Account();
    uint64_t local = 0;
    // The id is compared only after a successful read; otherwise the initial 0 in `local` would
    // match an `id` of 0.
    return account != nullptr && account->GetLocalUserID(0, local) && local == id;
}

// ---- The local user's match and parties --------------------------------------------------

bool IsIdleWithProfile()
{
    const AccountInterface* account = Account();
    const MatchInterface* match = Match();
    // NoMatch reports itself idle, so with it in place the selected profile alone decides.
    return account != nullptr && match != nullptr && account->IsProfileSelected(0) &&
           match->IsIdle();
}

bool IsFreeForNewMatch()
{
    const AccountInterface* account = Account();
    if (account == nullptr || !account->IsConnected() || !IsIdleWithProfile())
    {
        return false;
    }
    // Needs no null test: Account() above gave a pointer, which it can do only when there is a
    // manager.
    NetworkManager* manager = NetworkManager::Get();
    const AutomatchInterface* automatch = manager->GetAutomatchInterface();
    // Without an automatch object nothing can be building, leaving or holding a party, so the user
    // counts as free.
    return automatch == nullptr || (!automatch->IsCreatingParty() &&
                                    !automatch->IsDestroyingParty() && !automatch->IsInParty());
}

uint64_t GetLocalStationID()
{
    const MatchInterface* match = Match();
    StationInfo station;
    if (match == nullptr || !match->GetLocalStation(station))
    {
        return kNoID;
    }
    return station.stationID;
}

bool FindProfilePlayerInMatch(int32_t controller, MatchPlayerInfo& out)
{
    ProfileInfo profile;
    const MatchInterface* match = Match();
    // The profile is read first because its user id is the key for the player lookup. If the
    // profile or the match is missing, `out` is left untouched.
    return ReadProfile(controller, profile) && match != nullptr &&
           match->GetPlayer(profile.userID, out);
}

bool IsSlotFlagSetForUser(uint64_t userID)
{
    return IsSlotFlagSetWhere([userID](const MatchSlotInfo& slot)
                              { return slot.userID == userID; });
}

bool IsAnySlotFlagSet()
{
    // Accepts every slot, whoever holds it, so the flag alone decides.
    return IsSlotFlagSetWhere([](const MatchSlotInfo&) { return true; });
}

bool AllPartiesIdle()
{
    const PartyInterface* parties = Parties();
    if (parties == nullptr)
    {
        return true;
    }
    std::vector<uint64_t> ids;
    parties->GetPartyIDs(ids);
    for (const uint64_t id : ids)
    {
        if (!parties->IsIdle(id))
        {
            return false;
        }
    }
    return true;
}

bool LeaveAllParties()
{
    PartyInterface* parties = Parties();
    if (parties == nullptr)
    {
        return false;
    }
    // The ids are gathered into a list of their own first, so a leave that changes the set of
    // parties cannot disturb the loop.
    std::vector<uint64_t> ids;
    parties->GetPartyIDs(ids);
    bool started = false;
    for (const uint64_t id : ids)
    {
        // Parties that are not connected are passed over and do not count towards the result.
        if (parties->IsConnected(id))
        {
            parties->LeaveParty(id);
            started = true;
        }
    }
    return started;
}

int32_t FindLocalUserPartySlot(uint64_t partyID)
{
    PartyInterface* parties = Parties();
    PartyInfo party;
    ProfileInfo profile;
    if (parties == nullptr || !parties->GetPartyInfo(partyID, party) || !ReadProfile(0, profile))
    {
        return -1;
    }
    int32_t found = -1;
    const std::vector<SlotInfo>& slots = party.advertisement.slots;
    // Runs to the end without stopping at a hit, which makes the last match win: with slot users
    // 7, 9, 7 and profile user 7 the result is 2.
    for (size_t i = 0; i < slots.size(); ++i)
    {
        if (slots[i].userID == profile.userID)
        {
            found = static_cast<int32_t>(i);
        }
    }
    return found;
}

// ---- Friends ------------------------------------------------------------------------------

bool GetRelationshipForProfile(int32_t controller, uint64_t userID, RelationshipRecord& out)
{
    ProfileInfo profile;
    // A user has no relationship with themselves. This return, like the one for a missing friends
    // object, leaves `out` as the caller passed it.
    if (!ReadProfile(controller, profile) || profile.userID == userID)
    {
        return false;
    }
    NetworkManager* manager = NetworkManager::Get();
    RelationshipInterface* friends = manager->GetRelationshipInterface();
    if (friends == nullptr)
    {
        return false;
    }
    // An unknown relationship reads as the empty record.
    if (!friends->FindRelationship(profile.userID, userID, out))
    {
        out = RelationshipRecord();
    }
    return true;
}

bool HasRelationshipOfKind(int32_t controller, uint64_t userID, int32_t kind)
{
    RelationshipRecord record;
    return GetRelationshipForProfile(controller, userID, record) &&
           static_cast<int32_t>(record.status) == kind;
}

// ---- Platform overlay --------------------------------------------------------------------

void OpenPlatformOverlay()
{
    if (ISteamFriends* friends = SteamFriends())
    {
        friends->ActivateGameOverlay(nullptr);
    }
}

void OpenCommunityOverlay()
{
    if (ISteamFriends* friends = SteamFriends())
    {
        friends->ActivateGameOverlay("Community");
    }
}

void OpenUserOverlay(uint64_t userID)
{
    if (ISteamFriends* friends = SteamFriends())
    {
        friends->ActivateGameOverlayToUser("steamid", userID);
    }
}

void OpenWebPageOverlay(const std::string& address)
{
    if (ISteamFriends* friends = SteamFriends())
    {
        friends->ActivateGameOverlayToWebPage(address.c_str());
    }
}

void OpenInviteOverlay(int32_t scope, uint64_t lobbyID)
{
    // Scope 0 discards the given id: the all-ones value fails the validity test, so the lookups
    // below run. Any other scope starts from `lobbyID`, and a valid one is kept.
    uint64_t lobby = scope == 0 ? kNoID : lobbyID;
    if ((scope == 0 || scope == 1) && !IsValidPlatformID(lobby))
    {
        const MatchInterface* match = Match();
        MatchInfo info;
        if (match != nullptr && match->IsConnected() && match->CopyMatchInfo(info) &&
            info.matchID != kNoID)
        {
            lobby = info.matchID;
        }
    }
    // Tested again because scope 0 comes here after the match lookup: a party is tried only when
    // the match gave no valid lobby.
    if ((scope == 0 || scope == 2) && !IsValidPlatformID(lobby))
    {
        if (PartyInterface* parties = Parties())
        {
            std::vector<uint64_t> ids;
            parties->GetPartyIDs(ids);
            for (const uint64_t id : ids)
            {
                PartyInfo party;
                if (parties->IsConnected(id) && parties->GetPartyInfo(id, party) &&
                    party.advertisement.advertisementID != kNoID)
                {
                    lobby = party.advertisement.advertisementID;
                    // The first connected party with an advertisement id ends the search, and its
                    // id still has to pass the validity test below.
                    break;
                }
            }
        }
    }
    ISteamFriends* friends = SteamFriends();
    if (friends == nullptr)
    {
        return;
    }
    if (IsValidPlatformID(lobby))
    {
        friends->ActivateGameOverlayInviteDialog(CSteamID(lobby));
    }
    else
    {
        friends->ActivateGameOverlay("LobbyInvite");
    }
}

void SetOverlayNotificationCorner(int32_t position)
{
    ISteamUtils* utils = SteamUtils();
    if (utils == nullptr)
    {
        return;
    }
    SteamNotificationPosition corner = SteamNotificationPosition::BottomRight;
    // Positions without a case of their own, negative ones included, keep the bottom right corner
    // set above.
    switch (position)
    {
        case 0:
            corner = SteamNotificationPosition::TopLeft;
            break;
        case 1:
        case 2:
            corner = SteamNotificationPosition::TopRight;
            break;
        case 3:
        case 6:
            corner = SteamNotificationPosition::BottomLeft;
            break;
        default:
            break;
    }
    utils->SetOverlayNotificationPosition(corner);
}

// ---- Build compatibility -----------------------------------------------------------------

bool IsCompatibleWithLocalBuild(const AdvertisementInfo& advertisement)
{
    NetworkManager* manager = NetworkManager::Get();
    const AdvertisementInterface* advertisements =
        manager != nullptr ? manager->GetAdvertisementInterface() : nullptr;
    if (advertisements == nullptr)
    {
        return false;
    }
    StringTriple local;
    advertisements->GetCompatibilityInfo(local);
    const StringTriple& other = advertisement.compatibility;
    // All six comparisons must hold, so a different developer flag alone makes two builds
    // incompatible.
    return local.modName == other.modName && local.modVersion == other.modVersion &&
           local.dataCRC == other.dataCRC && local.appBinaryCRC == other.appBinaryCRC &&
           local.modDllCRC == other.modDllCRC && local.isDevMode == other.isDevMode;
}

uint32_t ComputeBuildChecksum(const StringTriple& build)
{
    // The binary's CRC is the starting value, so it affects the result without being fed in as
    // bytes. dataCRC and modDllCRC do not enter, while modDllFile does; equal checksums therefore
    // do not mean that IsCompatibleWithLocalBuild would agree. The order of the texts matters,
    // since each step continues from the one before.
    uint32_t crc = build.appBinaryCRC;
    crc = AddCountedText(crc, build.modName);
    crc = AddCountedText(crc, build.modVersion);
    crc = AddCountedText(crc, build.modDllFile);
    const uint8_t devMode = build.isDevMode ? 1 : 0;
    return CRC32Update(crc, &devMode, 1);
}

// ---- Text forms ---------------------------------------------------------------------------

std::u16string IdToText(uint64_t id)
{
    std::string text;
    // The halves are printed separately: 0x0000000100000002 becomes "[1:2]".
    ast::StringFormat(text, "[%u:%u]", High(id), Low(id));
    return Widened(text);
}

std::u16string MatchPlayerToText(const MatchPlayerInfo& player)
{
    std::string text;
    // The station id is in hexadecimal and the user id in decimal, so the user part matches
    // IdToText while the station part does not.
    ast::StringFormat(text, "[sid %08x:%08x, pid %u:%u, %ls]", High(player.stationID),
                      Low(player.stationID), High(player.userID), Low(player.userID),
                      player.name.c_str());
    return Widened(text);
}

std::u16string MatchInfoToText(const MatchInfo& match)
{
    return IdToText(match.matchID);
}

std::u16string NamedIdToText(uint64_t id, const std::u16string& name)
{
    std::string text;
    ast::StringFormat(text, "[%08x:%08x %ls]", High(id), Low(id), name.c_str());
    return Widened(text);
}

std::u16string PartyStatsToText(const PartyStatsRecord& record)
{
    return Widened(record.Describe());
}
}  // namespace Net

namespace Net
{
// ---- Text digest -------------------------------------------------------------------------

bool Md5Digest(std::span<const uint8_t> bytes, std::array<uint8_t, 16>& out)
{
    // The smart pointer frees the context on each way out, including the early return.
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(),
                                                                    &EVP_MD_CTX_free);
    // Sized for the largest digest the library can produce, since the final call writes here
    // before the size is known. `out` is written only once all steps have succeeded and the size
    // is 16.
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    if (context == nullptr || EVP_DigestInit_ex(context.get(), EVP_md5(), nullptr) != 1 ||
        EVP_DigestUpdate(context.get(), bytes.data(), bytes.size()) != 1 ||
        EVP_DigestFinal_ex(context.get(), digest, &size) != 1 || size != out.size())
    {
        return false;
    }
    std::copy(digest, digest + size, out.begin());
    return true;
}

bool DigestText(const std::u16string& text, std::string& out)
{
    out.clear();
    const std::string bytes = base::Utf16ToUtf8(text);
    std::array<uint8_t, 16> digest{};
    if (!Md5Digest(std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), digest))
    {
        return false;
    }
    std::string digits;
    for (size_t i = 0; i < digest.size(); ++i)
    {
        char number[8];
        // The byte is made signed first, so values from 128 up print as negative: 0x7F gives
        // "127", 0x80 "-128" and 0xFF "-1". The longest of these takes five characters with its
        // terminator, which fits the array. Dropping the cast would change the text for such
        // bytes, and it would no longer equal digests made this way.
        std::snprintf(number, sizeof(number), "%d",
                      static_cast<int>(static_cast<int8_t>(digest[i])));
        digits += number;
    }
    out = std::move(digits);
    return true;
}

// ---- Automatch records -------------------------------------------------------------------

void ResetAutomatchDescription(AutomatchSettings& description)
{
    description = AutomatchSettings();
}

void ResetAutomatchCompletion(AutomatchPollCompleteEvent& completion)
{
    completion.result = 3;
    ResetAutomatchDescription(completion.settings);
    completion.text.clear();
}

// ---- Pipe reader -------------------------------------------------------------------------

PipeReader::PipeReader(int socket, Handler handler)
    : m_socket(socket), m_handler(std::move(handler))
{
}

// Descriptor 0 is a valid one, so only negative values mean there is nothing to close. Copying is
// deleted in the class, so no second reader closes the same descriptor.
PipeReader::~PipeReader()
{
    if (m_socket >= 0)
    {
        close(m_socket);
    }
}

// Loops until the socket has nothing more to give; refused and empty messages do not end the loop.
// A false result leaves the descriptor open, and the reader's destructor closes it.
bool PumpPipeMessages(PipeReader& reader)
{
    if (reader.m_socket < 0)
    {
        return false;
    }
    for (;;)
    {
        if (!reader.m_readIssued)
        {
            // The first read: nothing has been read yet.
            reader.m_readIssued = true;
            continue;
        }
        // Offers kBufferBytes rather than the whole array, keeping the last two bytes free for the
        // terminator written below.
        iovec part{reader.m_buffer.data(), PipeReader::kBufferBytes};
        msghdr message{};
        message.msg_iov = &part;
        message.msg_iovlen = 1;
        // recvmsg is used because its msg_flags tell whether a message was cut to fit the buffer;
        // the byte count alone would not show it.
        const ssize_t got = recvmsg(reader.m_socket, &message, MSG_DONTWAIT);
        if (got < 0)
        {
            // A signal interrupted the call before anything was read, so the read is simply tried
            // again.
            if (errno == EINTR)
            {
                continue;
            }
            // "Would block" means the queue is drained, the normal way to finish with true. Any
            // other error counts as a failed socket.
            return errno == EAGAIN || errno == EWOULDBLOCK;
        }
        // Stored before the checks, so refused messages count too, and an empty one sets it to 0.
        reader.m_bytesRead = static_cast<uint32_t>(got);
        if (got == 0)
        {
            if (PeerClosed(reader.m_socket))
            {
                return false;
            }
            continue;
        }
        // The socket keeps message boundaries and drops the part that did not fit, so the next
        // read starts at the next message.
        if ((message.msg_flags & MSG_TRUNC) != 0)
        {
            dbTracef("NET -- PipeReader: message over %u bytes refused",
                     static_cast<uint32_t>(PipeReader::kBufferBytes));
            continue;
        }
        std::u16string text;
        // UTF-16 units take two bytes each, so a message of, say, 5 bytes cannot be whole text.
        bool wellFormed = static_cast<size_t>(got) % 2 == 0;
        if (wellFormed)
        {
            // The terminator after the text; a full buffer ends in the room kept for it.
            const size_t units = static_cast<size_t>(got) / 2;
            // For a full message of 8,192 bytes `units` is 4,096, and the terminator lands in
            // bytes 8,192 and 8,193, the last two of the array. It also overwrites what a longer
            // earlier message left there.
            reader.m_buffer[2 * units] = 0;
            reader.m_buffer[2 * units + 1] = 0;
            wellFormed = DecodeMessage(reader.m_buffer.data(), text);
        }
        if (!wellFormed)
        {
            dbTracef("NET -- PipeReader: malformed message of %u bytes refused",
                     reader.m_bytesRead);
            continue;
        }
        // An empty handler must be tested for, as calling it would throw; the message is then
        // consumed without effect. The handler runs inside this loop, which uses the reader again
        // afterwards, so it must not destroy the reader.
        if (reader.m_handler)
        {
            reader.m_handler(reader, base::Utf16ToUtf8(text));
        }
    }
}
}  // namespace Net
