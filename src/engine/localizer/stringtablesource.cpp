/*
 * Turns the text source of a string table into entries, or on into compiled bytes. Control runs
 * from Compile to Parse, which cuts the input into lines; ParseLine reads the id and checks the
 * UTF-8, then Unescape resolves the escapes and checks the finished text. The helpers report
 * errors without a position, and Parse puts the line number in front. A failed parse leaves the
 * caller's entries unchanged, and StringTable::Write runs only after the whole source has parsed.
 */
#include "engine/localizer/stringtablesource.h"

#include <map>

#include "engine/base/asciicase.h"
#include "engine/base/utf.h"
#include "engine/debug/format.h"

namespace loc
{
namespace
{
// Reads the four hex digits after "\u" at text[pos]; -1 when they are not there.
int ReadHex4(std::u16string_view text, size_t pos)
{
    // An escape cut off by the end of the line is caught here, before any unit is read.
    if (pos + 4 > text.size())
    {
        return -1;
    }
    int value = 0;
    for (size_t i = 0; i < 4; ++i)
    {
        const int digit = base::HexDigitValue(text[pos + i]);
        if (digit < 0)
        {
            return -1;
        }
        // The first digit weighs most: "00E9" runs 0, 0, 14, 233.
        value = value * 16 + digit;
    }
    return value;
}

bool Unescape(std::u16string_view raw, std::u16string& out, std::string& error)
{
    out.clear();
    for (size_t i = 0; i < raw.size(); ++i)
    {
        if (raw[i] != u'\\')
        {
            out.push_back(raw[i]);
            continue;
        }
        if (++i >= raw.size())
        {
            error = "a backslash ends the line (write \\\\ for a backslash)";
            return false;
        }
        switch (raw[i])
        {
            case u'\\':
                out.push_back(u'\\');
                break;
            case u'n':
                out.push_back(u'\n');
                break;
            case u't':
                out.push_back(u'\t');
                break;
            case u'r':
                out.push_back(u'\r');
                break;
            case u'u':
            {
                const int value = ReadHex4(raw, i + 1);
                if (value < 0)
                {
                    error = "\\u needs four hex digits";
                    return false;
                }
                out.push_back(static_cast<char16_t>(value));
                // Leaves i on the last hex digit; the loop's own ++i then steps past it.
                i += 4;
                break;
            }
            default:
                error =
                    db::Format("unknown escape \\%s", base::Utf16ToUtf8(raw.substr(i, 1)).c_str());
                return false;
        }
    }
    if (out.find(u'\0') != std::u16string::npos)
    {
        error = "the text holds a NUL character";
        return false;
    }
    // Surrogates can be judged only on the finished text, because the two halves of a pair may
    // come from separate escapes.
    if (!IsStorableText(out))
    {
        error = "a \\u escape leaves a lone surrogate";
        return false;
    }
    return true;
}

bool IsBlank(std::string_view line)
{
    return line.find_first_not_of(" \t") == std::string_view::npos;
}

// Parses one "<id><TAB><text>" line.
bool ParseLine(std::string_view line, StringTableEntry& entry, std::string& error)
{
    size_t pos = 0;
    uint64_t id = 0;
    while (pos < line.size() && line[pos] >= '0' && line[pos] <= '9')
    {
        id = id * 10 + static_cast<uint64_t>(line[pos] - '0');
        // Testing after every digit keeps id small enough that the next step cannot overflow 64
        // bits, however long the digit run is.
        if (id > UINT32_MAX)
        {
            error = "string id above 4294967295";
            return false;
        }
        ++pos;
    }
    if (pos == 0)
    {
        error = "a line must start with a decimal string id";
        return false;
    }
    if (pos >= line.size() || line[pos] != '\t')
    {
        error = "a tab must follow the string id";
        return false;
    }
    if (id == 0)
    {
        error = "string id 0 is reserved for the empty text";
        return false;
    }
    // Only the first tab separates. Later tabs belong to the text, and nothing after the tab gives
    // an empty text.
    const std::string_view rawUtf8 = line.substr(pos + 1);
    const std::u16string raw = base::Utf8ToUtf16(rawUtf8);
    // Converting back and comparing finds bytes that did not survive the conversion.
    if (base::Utf16ToUtf8(raw) != rawUtf8)
    {
        error = "the text is not valid UTF-8";
        return false;
    }
    entry.id = static_cast<uint32_t>(id);
    return Unescape(raw, entry.text, error);
}
}  // namespace

bool StringTableSource::Parse(std::string_view utf8, std::vector<StringTableEntry>& entries,
                              std::string* error)
{
    // The UTF-8 byte order mark would otherwise stand before the first id and make that line fail.
    if (utf8.starts_with("\xEF\xBB\xBF"))
    {
        utf8.remove_prefix(3);
    }
    std::vector<StringTableEntry> parsed;
    std::map<uint32_t, int> lineOfId;
    int lineNumber = 0;
    while (!utf8.empty())
    {
        ++lineNumber;
        const size_t end = utf8.find('\n');
        std::string_view line = utf8.substr(0, end);
        // The last line may lack a newline; then the whole rest is consumed. A newline at the very
        // end starts no further line.
        utf8.remove_prefix(end == std::string_view::npos ? utf8.size() : end + 1);
        if (line.ends_with('\r'))
        {
            line.remove_suffix(1);
        }
        // IsBlank must come first, since front() needs a non-empty line. A '#' counts only in the
        // first column, and skipped lines still advance lineNumber.
        if (IsBlank(line) || line.front() == '#')
        {
            continue;
        }
        StringTableEntry entry;
        std::string lineError;
        if (!ParseLine(line, entry, lineError))
        {
            if (error != nullptr)
            {
                *error = db::Format("line %d: %s", lineNumber, lineError.c_str());
            }
            return false;
        }
        // emplace keeps the existing element on a duplicate id, so it->second is the line of the
        // first definition.
        const auto [it, added] = lineOfId.emplace(entry.id, lineNumber);
        if (!added)
        {
            if (error != nullptr)
            {
                *error = db::Format("line %d: string id %u already defined on line %d", lineNumber,
                                    entry.id, it->second);
            }
            return false;
        }
        parsed.push_back(std::move(entry));
    }
    entries = std::move(parsed);
    return true;
}

bool StringTableSource::Compile(std::string_view utf8, std::vector<uint8_t>& bytes,
                                std::string* error)
{
    std::vector<StringTableEntry> entries;
    return Parse(utf8, entries, error) && StringTable::Write(entries, bytes, error);
}
}  // namespace loc
