/*
 * Checks a signed list of files, then fills one object's settings from the control file that the
 * list vouches for. LoadContent is the checked path: VerifyContentCatalog reads the catalog,
 * CheckCatalog tests the signature and then each member's length and digest, and the verified
 * control bytes go straight to ReadControlText. ReadControlFile reaches the same parser without a
 * catalog. Every load first returns the object to its defaults, so a failed load leaves defaults
 * rather than a mix of old and new values. The getters and Apply methods then serve what was read,
 * while SignCatalog writes the format that CheckCatalog parses, so the two must change together.
 */
#include "game/gamemod/contentmanagement/contentmanager.h"

#include <openssl/evp.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <memory>
#include <set>

#include "engine/base/asciicase.h"
#include "engine/base/stringhelpers.h"
#include "engine/debug/trace.h"
#include "engine/velloc/velloc.h"
#include "engine/velloc/vellocsave.h"
#include "game/gamemod/campaign/campaignmission.h"

#ifndef AFL2_CONTENT_PUBLIC_KEY
#error "AFL2_CONTENT_PUBLIC_KEY must name the catalog's public key (64 hex digits)"
#endif

namespace
{
constexpr std::string_view kCatalogHeader = "AFL2 content catalog 1\n";
constexpr std::string_view kSignaturePrefix = "signature ";
// 256 KiB for the catalog text. The limits in this group bound how much is read or accepted, and a
// value exactly at a limit still passes.
constexpr size_t kMaxCatalogSize = 256u << 10;
constexpr size_t kMaxMembers = 1024;
constexpr size_t kMaxMemberSize = 64u << 20;
// Counted in UTF-8 bytes, before the conversion to wide characters.
constexpr size_t kMaxChatChannelLength = 255;

// Gives 0 to 15, or -1 for any other character. Upper-case digits are refused too, so a digest has
// exactly one accepted spelling, the one Hex writes.
int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
    {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f')
    {
        return c - 'a' + 10;
    }
    return -1;
}

// Lower-case hex digits, exactly two per byte.
bool DecodeHex(std::string_view text, uint8_t* out, size_t size)
{
    // The exact length test keeps the indexing below within the text. A failure further on can
    // leave `out` partly written, so callers must not use it after false.
    if (text.size() != size * 2)
    {
        return false;
    }
    for (size_t i = 0; i < size; ++i)
    {
        const int high = HexDigit(text[2 * i]);
        const int low = HexDigit(text[2 * i + 1]);
        if (high < 0 || low < 0)
        {
            return false;
        }
        // For example "3f" gives 3 * 16 + 15 = 63.
        out[i] = static_cast<uint8_t>(high * 16 + low);
    }
    return true;
}

// A member name is a plain file name of the catalog's folder.
bool IsPlainName(std::string_view name)
{
    // "." and ".." contain no separator and would pass the character test below, yet they name
    // folders, so they are refused here.
    if (name.empty() || name.size() > 255 || name == "." || name == "..")
    {
        return false;
    }
    for (char c : name)
    {
        // Where char is signed, bytes from 0x80 up would be negative and fail the
        // control-character test. The cast lets UTF-8 names through.
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7F || c == '/' || c == '\\' || c == ':')
        {
            return false;
        }
    }
    return true;
}

bool Sha256(std::string_view data, uint8_t (&digest)[32])
{
    unsigned int size = 0;
    return EVP_Digest(data.data(), data.size(), digest, &size, EVP_sha256(), nullptr) == 1 &&
           size == 32;
}

// Checks an Ed25519 signature over the whole message. A key that OpenSSL does not accept, a failed
// allocation and a wrong signature all give the same false.
bool VerifySignature(std::string_view message, const uint8_t (&signature)[64],
                     const ContentManager::PublicKey& key)
{
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> pkey(
        EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, key.data(), key.size()),
        &EVP_PKEY_free);
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(),
                                                                    &EVP_MD_CTX_free);
    // The digest argument is null because Ed25519 does its own hashing. OpenSSL offers it only
    // through the one-shot EVP_DigestVerify, so the message cannot be fed in pieces.
    if (!pkey || !context ||
        EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, pkey.get()) != 1)
    {
        return false;
    }
    return EVP_DigestVerify(context.get(), signature, sizeof(signature),
                            reinterpret_cast<const unsigned char*>(message.data()),
                            message.size()) == 1;
}

// The inverse of DecodeHex: two lower-case digits per byte, high half first, so 0xAF becomes "af".
std::string Hex(const uint8_t* data, size_t size)
{
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out;
    out.reserve(size * 2);
    for (size_t i = 0; i < size; ++i)
    {
        out += kDigits[data[i] >> 4];
        out += kDigits[data[i] & 15];
    }
    return out;
}

using KeyPointer = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;

// Holds null when OpenSSL refuses the key. Callers test the pointer before using it.
KeyPointer PrivateKeyFrom(const ContentManager::PrivateKey& key)
{
    return KeyPointer(
        EVP_PKEY_new_raw_private_key(EVP_PKEY_ED25519, nullptr, key.data(), key.size()),
        &EVP_PKEY_free);
}

// A whole file of at most `limit` bytes.
bool ReadWholeFile(const std::string& path, size_t limit, std::string& out)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
    {
        return false;
    }
    out.clear();
    char buffer[65536];
    while (file)
    {
        // The last block is usually short, which sets the stream's end and fail flags, but gcount
        // still tells how many bytes arrived. They must be appended before the loop condition ends
        // the loop.
        file.read(buffer, sizeof(buffer));
        const auto got = static_cast<size_t>(file.gcount());
        // Tested before appending, so `out` never grows past the limit. A file of exactly `limit`
        // bytes is accepted; on refusal `out` keeps the blocks read so far.
        if (out.size() + got > limit)
        {
            return false;
        }
        out.append(buffer, got);
    }
    // Tells the end of the file from a read error, which also ends the loop. An empty file
    // succeeds with empty text.
    return file.eof();
}

// An unsigned 32-bit field of the current table; `out` unchanged when absent or out of range.
void ReadUnsigned(const Velloc& state, const char* name, uint32_t& out)
{
    double value = 0.0;
    // The range tests must come before the cast, because converting an out-of-range double to
    // uint32_t is undefined. NaN fails the comparisons, and the round trip refuses fractions: 2.5
    // becomes 2, which differs.
    if (state.GetNumber(name, value) && value >= 0.0 && value <= 4294967295.0 &&
        static_cast<double>(static_cast<uint32_t>(value)) == value)
    {
        out = static_cast<uint32_t>(value);
    }
}

// Fields the row lacks keep what `out` already holds, so a partial row changes just the parameters
// it names. The two streak values are read as plain numbers and may be fractional; the others go
// through ReadUnsigned.
void ReadRatingParameters(const Velloc& state, RatingParameters& out)
{
    ReadUnsigned(state, "StartingRating", out.StartingRating);
    ReadUnsigned(state, "RatingReliabilityGames", out.RatingReliabilityGames);
    ReadUnsigned(state, "MinimumRating", out.MinimumRating);
    ReadUnsigned(state, "MaximumRating", out.MaximumRating);
    ReadUnsigned(state, "MaximumStreak", out.MaximumStreak);
    state.GetNumber("StreakRatingMultiple", out.StreakRatingMultiple);
    state.GetNumber("StreakRatingPower", out.StreakRatingPower);
    ReadUnsigned(state, "CloseIterations", out.CloseIterations);
    ReadUnsigned(state, "FarIterations", out.FarIterations);
    ReadUnsigned(state, "InertiaFactor", out.InertiaFactor);
    ReadUnsigned(state, "EmptySlotBaseFactor", out.EmptySlotBaseFactor);
    ReadUnsigned(state, "EmptySlotTimeFactor", out.EmptySlotTimeFactor);
    ReadUnsigned(state, "WindowTimeFactor", out.WindowTimeFactor);
    ReadUnsigned(state, "WindowMinimum", out.WindowMinimum);
    ReadUnsigned(state, "WindowMaximum", out.WindowMaximum);
    ReadUnsigned(state, "MinimumTimeInMatch", out.MinimumTimeInMatch);
    ReadUnsigned(state, "RandomIterationRange", out.RandomIterationRange);
    ReadUnsigned(state, "MatchQualityFactor", out.MatchQualityFactor);
    ReadUnsigned(state, "MapPreferenceIterations", out.MapPreferenceIterations);
}

// Calls `row` with every table entry 1..n of the array `name` pushed as current table.
template <typename Row>
void ForEachRow(Velloc& state, const char* name, Row&& row)
{
    if (!state.PushTable(name))
    {
        return;
    }
    const int count = state.CountEntry();
    for (int i = 1; i <= count; ++i)
    {
        // Entries that are not tables are skipped without ending the walk. Each successful push is
        // paired with one pop, so `row` must leave the table stack as it found it.
        if (state.PushTable(i))
        {
            row();
            state.PopTable();
        }
    }
    state.PopTable();
}

// Gregorian rule: 2000 is a leap year and 2100 is not. Both lie within the years
// ParseRestBonusDate accepts.
bool IsLeapYear(int year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// One reader for the whole program, not one per manager, so ResetToDefaults does not drop it.
// Being a local static, it is initialised on first use and can be set during the start-up of other
// static objects.
ContentManager::ConfigurationReader& TheConfigurationReader()
{
    static ContentManager::ConfigurationReader reader = nullptr;
    return reader;
}
}  // namespace

const ContentManager::PublicKey& ContentManager::BuildPublicKey()
{
    // Decoded once, on the first call; later calls return the same object.
    static const PublicKey key = []
    {
        PublicKey decoded{};
        if (!DecodeHex(AFL2_CONTENT_PUBLIC_KEY, decoded.data(), decoded.size()))
        {
            dbTracef("MOD -- The configured content catalog key is not 64 hex digits.");
            // DecodeHex may have written some bytes before it met the bad digit, so they are
            // wiped.
            decoded.fill(0);
        }
        return decoded;
    }();
    return key;
}

// Works from the outside in: header, signature line, signature, then the member rows. No row is
// parsed and no member is read until the signature over the list has verified, so the names and
// lengths used later come from the key's holder. The first mismatch ends the check with false.
bool ContentManager::CheckCatalog(std::string_view catalog, const PublicKey& publicKey,
                                  const void* context,
                                  bool (*readMember)(const void*, const std::string&, std::string&))
{
    if (catalog.size() > kMaxCatalogSize || !catalog.starts_with(kCatalogHeader))
    {
        return false;
    }
    const size_t signatureAt = catalog.rfind(kSignaturePrefix);
    // The header was matched above and does not contain the prefix, so a match lies behind it and
    // index signatureAt - 1 exists. The newline test demands that the prefix starts a line, not
    // that it ends a member name.
    if (signatureAt == std::string_view::npos || catalog[signatureAt - 1] != '\n')
    {
        return false;
    }
    std::string_view signatureLine = catalog.substr(signatureAt + kSignaturePrefix.size());
    if (!signatureLine.ends_with('\n'))
    {
        return false;
    }
    signatureLine.remove_suffix(1);
    uint8_t signature[64];
    // Exactly 128 digits must fill the rest of the text, so nothing can follow the signature
    // unsigned.
    if (!DecodeHex(signatureLine, signature, sizeof(signature)))
    {
        return false;
    }
    // The signed bytes run from the header up to and including the newline before the signature
    // line. SignCatalog signs the same range.
    const std::string_view signedPart = catalog.substr(0, signatureAt);
    if (!VerifySignature(signedPart, signature, publicKey))
    {
        return false;
    }
    // The list is the publisher's: now every member must match it.
    std::string_view rows = signedPart.substr(kCatalogHeader.size());
    std::set<std::string, std::less<>> seen;
    std::string bytes;
    while (!rows.empty())
    {
        const size_t end = rows.find('\n');
        // Each row needs its newline; a last row without one is refused.
        if (end == std::string_view::npos)
        {
            return false;
        }
        const std::string_view row = rows.substr(0, end);
        rows.remove_prefix(end + 1);
        // "member <length> <sha256> <name>"
        if (!row.starts_with("member "))
        {
            return false;
        }
        std::string_view rest = row.substr(7);
        const size_t lengthEnd = rest.find(' ');
        // At most 10 digits, so the sum below stays under 10^10 and cannot overflow 64 bits. The
        // real size limit is applied once the name is known.
        if (lengthEnd == std::string_view::npos || lengthEnd == 0 || lengthEnd > 10)
        {
            return false;
        }
        uint64_t length = 0;
        for (char c : rest.substr(0, lengthEnd))
        {
            if (!std::isdigit(static_cast<unsigned char>(c)))
            {
                return false;
            }
            length = length * 10 + static_cast<uint64_t>(c - '0');
        }
        rest.remove_prefix(lengthEnd + 1);
        uint8_t expected[32];
        // 64 digits, a space and at least one character of name make 66. The size test comes first
        // because rest[64] must exist.
        if (rest.size() < 66 || rest[64] != ' ' || !DecodeHex(rest.substr(0, 64), expected, 32))
        {
            return false;
        }
        // The name runs to the end of the row and may therefore contain spaces.
        const std::string name(rest.substr(65));
        // A repeated name is refused, so one file cannot be listed with two digests. The count is
        // taken after the insert: 1024 members pass and the 1025th fails. All of this comes before
        // readMember, so a name with a path never reaches the file system.
        if (!IsPlainName(name) || !seen.insert(name).second || seen.size() > kMaxMembers ||
            length > kMaxMemberSize)
        {
            return false;
        }
        uint8_t actual[32];
        // The length is compared before hashing, which spares the digest of a file whose size is
        // already wrong.
        if (!readMember(context, name, bytes) || bytes.size() != length || !Sha256(bytes, actual) ||
            std::memcmp(actual, expected, 32) != 0)
        {
            return false;
        }
    }
    // An empty member list verifies as a signature but fails here, since the control file must be
    // among the members.
    return seen.count(kControlFile) == 1;
}

bool ContentManager::VerifyContentCatalog(const std::string& directory, const PublicKey& publicKey,
                                          std::string* controlText)
{
    // An empty directory leaves the names relative to the working folder; "data" becomes "data/".
    const std::string folder =
        directory.empty() || directory.ends_with('/') ? directory : directory + "/";
    std::string catalog;
    if (!ReadWholeFile(folder + kCatalogFile, kMaxCatalogSize, catalog))
    {
        return false;
    }
    std::string control;
    const bool verified = VerifyCatalogText(
        catalog, publicKey,
        [&](const std::string& name, std::string& out)
        {
            // The control file gets the tighter limit that ReadControlText also applies, so a
            // larger one fails the whole check.
            const size_t limit = name == kControlFile ? kMaxControlFileSize : kMaxMemberSize;
            if (!ReadWholeFile(folder + name, limit, out))
            {
                return false;
            }
            if (name == kControlFile)
            {
                control = out;  // the bytes that were checked are the bytes that are read
            }
            return true;
        });
    // On failure `controlText` is left untouched, even if the control file itself had matched
    // before another member failed.
    if (verified && controlText != nullptr)
    {
        *controlText = std::move(control);
    }
    return verified;
}

// Assigning a fresh object makes the member initialisers in the class the one place where defaults
// are kept. A new field needs its default there and nothing here.
void ContentManager::ResetToDefaults()
{
    *this = ContentManager();
}

bool ContentManager::LoadContent()
{
    return LoadContent("", BuildPublicKey());
}

bool ContentManager::LoadContent(const std::string& directory, const PublicKey& publicKey)
{
    // Comes before the check, so a refused catalog also clears the values and the loaded flag of
    // an earlier load.
    ResetToDefaults();
    std::string control;
    if (!VerifyContentCatalog(directory, publicKey, &control))
    {
        dbTracef("MOD -- Failed to verify content catalog integrity.");
        return false;
    }
    return ReadControlText(control);
}

bool ContentManager::ReadControlFile(const std::string& path)
{
    ResetToDefaults();
    std::string text;
    if (!ReadWholeFile(path, kMaxControlFileSize, text))
    {
        dbTracef("MOD -- Failed to locate content control file.");
        return false;
    }
    return ReadControlText(text);
}

// `out` is written only on success, so the caller's default survives a bad date.
bool ContentManager::ParseRestBonusDate(const std::string& text, uint32_t& out)
{
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, dst = 0, used = 0;
    // %n stores how many characters were consumed and is not counted in the result, hence 7.
    // Comparing it with the text's size refuses anything after the last number.
    if (std::sscanf(text.c_str(), "%d-%d-%d %d:%d:%d %d%n", &year, &month, &day, &hour, &minute,
                    &second, &dst, &used) != 7 ||
        static_cast<size_t>(used) != text.size())
    {
        return false;
    }
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // mktime would quietly roll a wrong field over, turning 30 February into a day in March, so
    // every field is checked first. For 2013-2-29 the limit is 28 + 0 and the date is refused; for
    // 2012-2-29 it is 28 + 1 and it passes. The month test must stand before kDays[month - 1].
    if (year < 1970 || year > 2106 || month < 1 || month > 12 || day < 1 ||
        day > kDays[month - 1] + (month == 2 && IsLeapYear(year) ? 1 : 0) || hour < 0 ||
        hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 || dst < 0 || dst > 1)
    {
        return false;
    }
    std::tm moment{};
    // std::tm counts years from 1900 and months from 0, so 2013-3-25 is stored as 113, 2, 25.
    moment.tm_year = year - 1900;
    moment.tm_mon = month - 1;
    moment.tm_mday = day;
    moment.tm_hour = hour;
    moment.tm_min = minute;
    moment.tm_sec = second;
    moment.tm_isdst = dst;
    const std::time_t seconds = std::mktime(&moment);
    // Catches mktime's -1 for failure and local times before 1970 in UTC. The year test alone is
    // not enough for the upper end, as 32 bits run out in February 2106.
    if (seconds < 0 || static_cast<long long>(seconds) > 4294967295LL)
    {
        return false;
    }
    out = static_cast<uint32_t>(seconds);
    return true;
}

// False comes only from text that is too large or does not load. After that, each section is
// optional: a missing table or unusable value is passed over and its default stays.
bool ContentManager::ReadControlText(std::string_view text)
{
    ResetToDefaults();
    if (text.size() > kMaxControlFileSize)
    {
        dbTracef("MOD -- Failed to read content control file: larger than %zu bytes",
                 kMaxControlFileSize);
        return false;
    }
    Velloc state("content");
    if (!VellocSave::LoadLuaText(state, text, kControlFile, VellocSave::Mode::Data))
    {
        dbTracef("MOD -- Failed to read content control file: %s", state.GetLastError().c_str());
        return false;
    }
    m_loaded = true;
    // A row of any other type is ignored. If a type appears twice, the later row overwrites just
    // the fields it gives.
    ForEachRow(state, "Automatch",
               [&]
               {
                   std::string type;
                   state.GetString("AutomatchType", type);
                   if (type == "SteamPVP")
                   {
                       ReadRatingParameters(state, m_pvpRating);
                   }
                   else if (type == "SteamBastion")
                   {
                       ReadRatingParameters(state, m_bastionRating);
                   }
               });
    if (state.PushTable("PublicChatChannels"))
    {
        // The entries are plain strings, not tables, so ForEachRow does not fit and the Lua stack
        // is used directly.
        lua_State* lua = state.GetState();
        const int count = state.CountEntry();
        for (int i = 1; i <= count; ++i)
        {
            lua_rawgeti(lua, state.GetCurrentTableIndex(), i);
            size_t size = 0;
            // lua_isstring also accepts numbers, so a numeric entry becomes a channel named by its
            // digits.
            const char* channel =
                lua_isstring(lua, -1) != 0 ? lua_tolstring(lua, -1, &size) : nullptr;
            if (channel != nullptr && size <= kMaxChatChannelLength)
            {
                m_publicChatChannels.push_back(ast::Utf8ToWideString(std::string(channel, size)));
            }
            // The text belongs to the value on the Lua stack, so it may be popped only after the
            // name has been copied. Every pass must pop once, including those that skip the entry.
            lua_pop(lua, 1);
        }
        state.PopTable();
    }
    ForEachRow(state, "QuickMatchMaps",
               [&]
               {
                   std::u16string name;
                   std::string mode;
                   state.GetString("map_name", name);
                   state.GetString("map_mode_type", mode);
                   // The mode is stored as its number, so later lookups need no text comparison.
                   // Rows without a map name or with a mode that is not recognised are dropped.
                   const int32_t modeType = ParseGameModeName(mode);
                   if (!name.empty() && !mode.empty() && modeType != kUnknownGameMode)
                   {
                       m_quickMatchMaps.push_back({std::move(name), modeType});
                   }
               });
    ForEachRow(state, "NewsFeeds",
               [&]
               {
                   std::string language;
                   std::u16string url;
                   state.GetString("feed_language", language);
                   state.GetString("feed_url", url);
                   if (!language.empty() && !url.empty())
                   {
                       // Feeds stay in file order with duplicates kept; GetNewsFeedURL depends on
                       // that order.
                       m_newsFeeds.emplace_back(std::move(language), std::move(url));
                   }
               });
    if (state.PushTable("Checksums"))
    {
        ReadUnsigned(state, "DataCRC", m_dataCRC);
        ReadUnsigned(state, "BastionDataCRC", m_bastionDataCRC);
        ReadUnsigned(state, "MultiplayerDataCRC", m_multiplayerDataCRC);
        state.PopTable();
    }
    if (state.PushTable("OnlineConfig"))
    {
        // GetNumber fills a double while the member is a float, so the value passes through a
        // local and the default stays when the key is absent.
        double usersDisconnected = 0.0;
        if (state.GetNumber("users_disconnected", usersDisconnected))
        {
            m_usersDisconnected = static_cast<float>(usersDisconnected);
        }
        ReadUnsigned(state, "reconnect_attempts", m_reconnectAttempts);
        ReadUnsigned(state, "time_out", m_timeOut);
        ReadUnsigned(state, "poll_period", m_pollPeriod);
        state.GetBoolean("enabled", m_onlineEnabled);
        state.PopTable();
    }
    if (state.PushTable("ReleaseNotesConfig"))
    {
        state.GetBoolean("charset_encoding", m_releaseNotesCharsetEncoding);
        state.PopTable();
    }
    if (state.PushTable("NISVolumeAdjust"))
    {
        ReadUnsigned(state, "offset", m_cinematicVolumeOffset);
        state.PopTable();
    }
    if (state.PushTable("Stats"))
    {
        ReadUnsigned(state, "PVPStatTargetVersion", m_pvpStatTargetVersion);
        std::string date;
        // A missing date is silent and a malformed one is traced; in both cases the member keeps 0
        // and the load still succeeds.
        if (state.GetString("PVPRestBonusStartDate", date) &&
            !ParseRestBonusDate(date, m_pvpRestBonusStartDate))
        {
            dbTracef("MOD -- Ignored PVPRestBonusStartDate \"%s\".", date.c_str());
        }
        state.PopTable();
    }
    // Runs last, when this object is complete, and not at all after a failed load. The state is
    // destroyed on return, so the reader must copy whatever it wants to keep.
    if (ConfigurationReader reader = TheConfigurationReader())
    {
        reader(state);
    }
    return true;
}

void ContentManager::SetConfigurationReader(ConfigurationReader reader)
{
    TheConfigurationReader() = reader;
}

const RatingParameters& ContentManager::GetRatingParameters(int32_t automatchType) const
{
    // Type ids that are not known fall to the ranked parameters as well; there is no error result.
    return automatchType == 4 ? m_bastionRating : m_pvpRating;
}

void ContentManager::ApplyQuickMatchTuning(Net::QuickMatchInterface& quickMatch) const
{
    for (uint32_t type : kQuickMatchTypes)
    {
        quickMatch.SetMatchTypeTuning(type, GetRatingParameters(static_cast<int32_t>(type)),
                                      Net::QuickMatchInterface::kNoFixedRating);
    }
}

void ContentManager::GetQuickMatchMapList(uint32_t matchTypeID,
                                          std::vector<Net::QuickMatchMap>& out) const
{
    for (const QuickMatchMap& map : m_quickMatchMaps)
    {
        // A negative mode would wrap in the cast, -1 becoming 4294967295, and could then match a
        // large id, so it is ruled out first.
        if (map.modeType >= 0 && static_cast<uint32_t>(map.modeType) == matchTypeID)
        {
            Net::QuickMatchMap entry;
            entry.mapName = map.name;
            entry.matchTypeID = matchTypeID;
            out.push_back(std::move(entry));
        }
    }
}

bool ContentManager::GetNewsFeedURL(std::string_view language, std::u16string& url) const
{
    url.clear();
    // Walks backwards so that the last feed given for a language wins over earlier ones.
    for (auto it = m_newsFeeds.rbegin(); it != m_newsFeeds.rend(); ++it)
    {
        if (base::EqualsNoCase(it->first, language))
        {
            url = it->second;
            return true;
        }
    }
    return false;
}

void ContentManager::ApplyNewsFeed(Net::NewsInterface& news, std::string_view language) const
{
    std::u16string url;
    // The result can be ignored because a miss leaves `url` empty, and the empty address is passed
    // on, replacing one set earlier.
    GetNewsFeedURL(language, url);
    news.SetNewsFeedAddress(url);
}

bool ContentManager::PublicKeyOf(const PrivateKey& privateKey, PublicKey& publicKey)
{
    const KeyPointer key = PrivateKeyFrom(privateKey);
    // In and out: the room in the buffer on entry, the bytes written on return.
    size_t size = publicKey.size();
    return key && EVP_PKEY_get_raw_public_key(key.get(), publicKey.data(), &size) == 1 &&
           size == publicKey.size();
}

// Builds the member rows in the order given, signs them together with the header, and appends the
// signature line. Names, the number of members and the presence of the control file are not
// examined here, so success does not mean that CheckCatalog will accept the result. `catalog` is
// assigned only on success.
bool ContentManager::SignCatalog(const std::vector<std::pair<std::string, std::string>>& members,
                                 const PrivateKey& privateKey, std::string& catalog)
{
    std::string list(kCatalogHeader);
    for (const auto& [name, bytes] : members)
    {
        uint8_t digest[32];
        if (bytes.size() > kMaxMemberSize || !Sha256(bytes, digest))
        {
            return false;
        }
        // Must match the row that CheckCatalog parses: single spaces, decimal length, lower-case
        // digest, and the name last.
        list +=
            "member " + std::to_string(bytes.size()) + " " + Hex(digest, 32) + " " + name + "\n";
    }
    const KeyPointer key = PrivateKeyFrom(privateKey);
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(),
                                                                    &EVP_MD_CTX_free);
    uint8_t signature[64];
    size_t size = sizeof(signature);
    if (!key || !context ||
        EVP_DigestSignInit(context.get(), nullptr, nullptr, nullptr, key.get()) != 1 ||
        EVP_DigestSign(context.get(), signature, &size,
                       reinterpret_cast<const unsigned char*>(list.data()), list.size()) != 1 ||
        size != sizeof(signature))
    {
        return false;
    }
    // The signature line is added after signing, so it is not part of the signed bytes. Its
    // closing newline is required by the reader.
    catalog = list + std::string(kSignaturePrefix) + Hex(signature, size) + "\n";
    return true;
}
