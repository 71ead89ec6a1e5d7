/*
 * Converts a list of channel names to and from one run of UTF-16 units joined by a separator, with
 * the same name check applied in both directions. Read is all or nothing: it collects into a local
 * list and hands that over only once every name has passed. Write is lenient and drops what Read
 * would refuse, so its result stays within Read's limits. Neither keeps any state.
 */
#include "game/game/src/frontend/scaleformfrontend/fehelper/joinedchatlobby.h"

#include "engine/base/bytereader.h"
#include "engine/base/bytewriter.h"

namespace JoinedChatLobby
{
namespace
{
constexpr char16_t kSeparator = u'/';

bool IsHighSurrogate(char16_t c)
{
    return c >= 0xD800 && c <= 0xDBFF;
}

bool IsLowSurrogate(char16_t c)
{
    return c >= 0xDC00 && c <= 0xDFFF;
}

bool IsForbiddenUnit(char16_t c)
{
    // Refusing the separator here is what lets Read split the text without any escaping. The first
    // test also covers NUL, so a terminator in the middle of a name is refused.
    return c <= u' ' || c == 0x7F || (c >= 0x80 && c <= 0x9F) || c == 0xA0 || c == u'/' ||
           c == u'&' || c == u'<' || c == u'>' || c == u'\\' || c == 0xFEFF || c == 0xFFFE ||
           c == 0xFFFF;
}
}  // namespace

bool IsValidChannelName(std::u16string_view name)
{
    if (name.empty() || name.size() > kMaxNameLength || name[0] == u'#' || name[0] == u'.')
    {
        return false;
    }
    for (size_t i = 0; i < name.size(); ++i)
    {
        const char16_t c = name[i];
        if (IsForbiddenUnit(c) || IsLowSurrogate(c))
        {
            return false;
        }
        if (IsHighSurrogate(c))
        {
            if (i + 1 >= name.size() || !IsLowSurrogate(name[i + 1]))
            {
                return false;
            }
            // Skips the low half of the pair just checked, which the test above would otherwise
            // refuse as a lone surrogate.
            ++i;
        }
    }
    return true;
}

bool Read(std::span<const uint8_t> bytes, std::vector<std::u16string>& out, std::string& error)
{
    out.clear();
    if (bytes.size() > kMaxFileBytes)
    {
        error = "larger than " + std::to_string(kMaxFileBytes) + " bytes";
        return false;
    }
    if (bytes.size() % 2 != 0)
    {
        error = "odd size";
        return false;
    }
    std::u16string text;
    base::ByteReader reader(bytes);
    for (size_t i = 0; i < bytes.size() / 2; ++i)
    {
        // The even size checked above guarantees two bytes for each pass.
        uint16_t unit = 0;
        reader.ReadU16(unit);
        text.push_back(static_cast<char16_t>(unit));
    }
    // A writer may have stored the terminator.
    while (!text.empty() && text.back() == u'\0')
    {
        text.pop_back();
    }
    std::vector<std::u16string> names;
    size_t start = 0;
    // The bound includes text.size() so that a trailing separator still yields an empty last name
    // and is refused: "ab/" gives "ab", then start 3 equals the size. Empty text skips the loop
    // and succeeds with no names.
    while (start <= text.size() && !text.empty())
    {
        size_t end = text.find(kSeparator, start);
        if (end == std::u16string::npos)
        {
            end = text.size();
        }
        const std::u16string_view name = std::u16string_view(text).substr(start, end - start);
        if (names.size() == kMaxNames)
        {
            error = "more than " + std::to_string(kMaxNames) + " names";
            return false;
        }
        if (!IsValidChannelName(name))
        {
            error = "name " + std::to_string(names.size() + 1) + " is not a channel name";
            return false;
        }
        names.emplace_back(name);
        start = end + 1;
    }
    out = std::move(names);
    return true;
}

std::vector<uint8_t> Write(const std::vector<std::u16string>& names)
{
    std::vector<uint8_t> bytes;
    base::ByteWriter writer(bytes);
    size_t written = 0;
    for (const std::u16string& name : names)
    {
        if (written == kMaxNames)
        {
            break;
        }
        if (!IsValidChannelName(name))
        {
            continue;
        }
        // Tests the names written, not the loop position, so a skipped first name leaves no
        // leading separator.
        if (written > 0)
        {
            writer.WriteU16(kSeparator);
        }
        for (const char16_t c : name)
        {
            writer.WriteU16(c);
        }
        ++written;
    }
    return bytes;
}
}  // namespace JoinedChatLobby
