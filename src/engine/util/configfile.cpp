/*
 * Reads ini text into sections of lines and writes it back with untouched lines kept as read.
 * Loading from a path or a stream ends in LoadFromBuffer, which parses into a fresh section list
 * and swaps it in only on success, so a bad file cannot leave half-loaded data. Getters and
 * setters look keys up in the current section through FindEntry and convert the stored text on
 * demand. SetString rebuilds one line from its stored parts, and the other setters go through it.
 * ToText then joins the line texts for Save.
 */
#include "engine/util/configfile.h"
#include "engine/base/asciicase.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <istream>
#include <limits>

#include "engine/base/bytereader.h"
#include "engine/base/utf.h"
#include "engine/debug/trace.h"
#include "engine/util/wholefile.h"

namespace
{
// Space and tab are the only blanks. A '\r' is not one, so Parse has to strip it from the line end
// before anything is trimmed.
bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

std::string_view TrimLeft(std::string_view text)
{
    while (!text.empty() && IsBlank(text.front()))
    {
        text.remove_prefix(1);
    }
    return text;
}

std::string_view TrimRight(std::string_view text)
{
    while (!text.empty() && IsBlank(text.back()))
    {
        text.remove_suffix(1);
    }
    return text;
}

// The result is a view into the caller's characters, so it must not outlive them. Text made only
// of blanks gives an empty view.
std::string_view Trim(std::string_view text)
{
    return TrimRight(TrimLeft(text));
}

bool IsCommentStart(char c)
{
    return c == ';' || c == '#';
}

// Decodes a UTF-16 file (after its byte-order mark) to UTF-8; false for an odd byte count.
bool DecodeUtf16(std::string_view bytes, bool bigEndian, std::string& out)
{
    // Each code unit takes two bytes, so 7 bytes would leave half a unit over. The caller reports
    // this as truncated text.
    if (bytes.size() % 2 != 0)
    {
        return false;
    }
    base::ByteReader reader({reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()});
    std::u16string units;
    units.reserve(bytes.size() / 2);
    uint16_t unit = 0;
    // The loop ends when the reader has no full unit left. The size check above ensures that no
    // odd byte is dropped here.
    while (bigEndian ? reader.ReadU16BE(unit) : reader.ReadU16(unit))
    {
        units.push_back(static_cast<char16_t>(unit));
    }
    out = base::Utf16ToUtf8(units);
    return true;
}

// The pieces of one entry line. For an unquoted value, prefix + value + suffix gives back the line
// exactly. For a quoted one the two quotes belong to no part, and RenderValue decides afresh
// whether to write them.
struct EntryParts
{
    std::string key;
    std::string value;
    std::string prefix;
    std::string suffix;
};

// Parses "key = value [; comment]"; returns null on success, else the reason.
const char* ParseEntry(std::string_view line, EntryParts& out)
{
    // The first '=' splits the line, so a value may contain more of them: "a=b=c" gives key "a"
    // and value "b=c".
    const size_t equals = line.find('=');
    if (equals == std::string_view::npos)
    {
        return "expected 'key = value'";
    }
    const std::string_view key = Trim(line.substr(0, equals));
    if (key.empty())
    {
        return "empty key";
    }
    // Blanks after '=' are counted into the prefix, so a changed value keeps the spacing and
    // alignment of its line.
    size_t valueStart = equals + 1;
    while (valueStart < line.size() && IsBlank(line[valueStart]))
    {
        ++valueStart;
    }
    const std::string_view rest = line.substr(valueStart);
    std::string_view value;
    std::string_view suffix;
    if (!rest.empty() && rest.front() == '"')
    {
        // The closing quote is the first one that only blanks or a comment follow.
        size_t close = std::string_view::npos;
        // Quotes inside the value are passed over while other text follows them. In "a"b" ; c the
        // second quote is followed by b, so the third one closes and the value is a"b.
        for (size_t q = rest.find('"', 1); q != std::string_view::npos; q = rest.find('"', q + 1))
        {
            const std::string_view after = TrimLeft(rest.substr(q + 1));
            if (after.empty() || IsCommentStart(after.front()))
            {
                close = q;
                break;
            }
        }
        if (close == std::string_view::npos)
        {
            // No second quote at all means the value was left open. Otherwise there was a quote,
            // but each one had text after it that is neither blank nor a comment.
            return rest.find('"', 1) == std::string_view::npos ? "unterminated quote"
                                                               : "text after the closing quote";
        }
        value = rest.substr(1, close - 1);
        suffix = rest.substr(close + 1);
    }
    else
    {
        size_t comment = rest.size();
        for (size_t i = 0; i < rest.size(); ++i)
        {
            // For "a;b ;c" the ';' at index 1 follows 'a' and stays in the value. The one at index
            // 4 follows a blank and starts the comment, giving value "a;b" and suffix " ;c".
            if (IsCommentStart(rest[i]) && (i == 0 || IsBlank(rest[i - 1])))
            {
                comment = i;
                break;
            }
        }
        value = TrimRight(rest.substr(0, comment));
        // The suffix starts right after the trimmed value, so the blanks before a comment, or at
        // the line's end, survive a change of the value.
        suffix = rest.substr(value.size());
    }
    out.key = std::string(key);
    out.value = std::string(value);
    out.prefix = std::string(line.substr(0, valueStart));
    out.suffix = std::string(suffix);
    return nullptr;
}

// Accepts the text only if the whole of it is a number in range, so "12px" and "3000000000" fail.
// The output is written on success alone, which is what lets callers preset a default.
bool ParseInt(std::string_view text, int32_t& out)
{
    // std::from_chars does not accept a leading '+', so it is taken off first.
    if (!text.empty() && text.front() == '+')
    {
        text.remove_prefix(1);
    }
    // The size test demands at least one digit after the prefix. A bare "0x" falls to the decimal
    // branch and fails there, because parsing stops at the 'x'.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))
    {
        uint32_t hex = 0;
        const auto result = std::from_chars(text.data() + 2, text.data() + text.size(), hex, 16);
        if (result.ec != std::errc() || result.ptr != text.data() + text.size())
        {
            return false;
        }
        // Hexadecimal covers all 32 bits and is reinterpreted as signed: "0xFFFFFFFF" gives -1,
        // although 4294967295 in decimal would be out of range.
        out = static_cast<int32_t>(hex);
        return true;
    }
    int32_t value = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || result.ec != std::errc() || result.ptr != text.data() + text.size())
    {
        return false;
    }
    out = value;
    return true;
}

// std::from_chars ignores the locale, so the decimal separator is '.' on every machine. Trailing
// characters fail the parse, as in "0.5f".
bool ParseFloat(std::string_view text, float& out)
{
    if (!text.empty() && text.front() == '+')
    {
        text.remove_prefix(1);
    }
    float value = 0.0f;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || result.ec != std::errc() || result.ptr != text.data() + text.size())
    {
        return false;
    }
    out = value;
    return true;
}

bool ParseBool(std::string_view text, bool& out)
{
    static const char* const kTrue[] = {"true", "yes", "on"};
    static const char* const kFalse[] = {"false", "no", "off"};
    for (const char* word : kTrue)
    {
        if (base::EqualsNoCase(text, word))
        {
            out = true;
            return true;
        }
    }
    for (const char* word : kFalse)
    {
        if (base::EqualsNoCase(text, word))
        {
            out = false;
            return true;
        }
    }
    // Text that is none of the words counts as a number, and every nonzero one is true: "2" gives
    // true and "0x0" gives false.
    int32_t number = 0;
    if (ParseInt(text, number))
    {
        out = number != 0;
        return true;
    }
    return false;
}

// Accepts just the keys that Parse would read back unchanged. Blanks at either end are refused
// because ParseEntry trims them, and a leading '[', ';' or '#' would turn the line into a header
// or a comment.
bool IsWritableKey(const char* key)
{
    if (key == nullptr)
    {
        return false;
    }
    const std::string_view text(key);
    return !text.empty() && Trim(text) == text && text.front() != '[' &&
           !IsCommentStart(text.front()) && text.find_first_of("=\r\n") == std::string_view::npos;
}

// A ']' would end the header early and a line break would split it. An empty name is refused
// because Parse rejects "[]".
bool IsWritableSectionName(std::string_view name)
{
    return !name.empty() && Trim(name) == name &&
           name.find_first_of("[]\r\n") == std::string_view::npos;
}
}  // namespace

ConfigFile::ConfigFile()
{
    // Section 0, the unnamed one, must exist at all times: GetSectionNames starts behind it, and
    // SetString takes the last section without checking for an empty list.
    m_sections.push_back(Section{});
}

bool ConfigFile::Load(const std::string& path)
{
    std::string text;
    std::string error;
    switch (util::ReadWholeFile(path, kMaxFileBytes, text, error))
    {
        case util::ReadResult::kOk:
            break;
        // A missing file returns false like an error, yet it resets the object and takes the path,
        // so defaults can be set and saved there. GetLastError still tells what happened.
        case util::ReadResult::kMissing:
            m_sections.assign(1, Section{});
            m_currentSection.clear();
            m_crlf = false;
            m_path = path;
            m_lastError = error;
            return false;
        // The sections and the remembered path stay as they were; only the error text changes.
        case util::ReadResult::kFailed:
        case util::ReadResult::kTooLarge:
            m_lastError = error;
            dbTracef("CONFIG -- %s", error.c_str());
            return false;
    }
    if (!LoadFromBuffer(text, path.c_str()))
    {
        return false;
    }
    m_path = path;
    return true;
}

bool ConfigFile::LoadFromBuffer(std::string_view text, const char* sourceName)
{
    if (sourceName == nullptr)
    {
        sourceName = "(buffer)";
    }
    if (text.size() > kMaxFileBytes)
    {
        return Fail(sourceName, 0, "file too large");
    }
    std::vector<Section> sections;
    bool crlf = false;
    if (!Parse(text, sourceName, sections, crlf))
    {
        return false;
    }
    // Nothing can fail from here on. The current section goes back to the unnamed one, so callers
    // have to select their section again after each load.
    m_sections = std::move(sections);
    m_crlf = crlf;
    m_currentSection.clear();
    m_lastError.clear();
    return true;
}

bool ConfigFile::LoadFromStream(std::istream& stream, const char* sourceName)
{
    std::string text;
    char buffer[16384];
    // The last read usually comes up short and sets the stream's fail state while still delivering
    // bytes. Testing gcount as well keeps that tail from being lost.
    while (stream.read(buffer, sizeof(buffer)) || stream.gcount() > 0)
    {
        // Checked before appending, so an endless stream is given up at the limit instead of
        // filling memory.
        if (text.size() + static_cast<size_t>(stream.gcount()) > kMaxFileBytes)
        {
            return Fail(sourceName ? sourceName : "(stream)", 0, "file too large");
        }
        text.append(buffer, static_cast<size_t>(stream.gcount()));
    }
    // The loop ends the same way at end of file and on a read error; bad() tells them apart, so a
    // partly read stream is not parsed as a whole file.
    if (stream.bad())
    {
        return Fail(sourceName ? sourceName : "(stream)", 0, "read error");
    }
    return LoadFromBuffer(text, sourceName ? sourceName : "(stream)");
}

bool ConfigFile::Parse(std::string_view input, const char* sourceName, std::vector<Section>& out,
                       bool& crlf)
{
    // Holds the decoded text that input points to in the UTF-16 case, so it has to live as long as
    // the parsing does. Lines are copied into strings, so no view of it leaves the method.
    std::string converted;
    if (input.size() >= 3 && input.substr(0, 3) == "\xEF\xBB\xBF")
    {
        input.remove_prefix(3);
    }
    else if (input.size() >= 2 &&
             (input.substr(0, 2) == "\xFF\xFE" || input.substr(0, 2) == "\xFE\xFF"))
    {
        const bool bigEndian = input[0] == '\xFE';
        if (!DecodeUtf16(input.substr(2), bigEndian, converted))
        {
            return Fail(sourceName, 0, "truncated UTF-16 text");
        }
        input = converted;
    }

    out.assign(1, Section{});
    crlf = false;
    size_t position = 0;
    size_t lineNumber = 0;
    while (position < input.size())
    {
        const size_t end = input.find('\n', position);
        std::string_view line = input.substr(
            position, end == std::string_view::npos ? std::string_view::npos : end - position);
        // A final '\n' ends the last line and does not begin an empty one: "a=1\n" is one line,
        // and so is "a=1".
        position = end == std::string_view::npos ? input.size() : end + 1;
        ++lineNumber;
        if (!line.empty() && line.back() == '\r')
        {
            line.remove_suffix(1);
            // The first line decides the line ending for the whole file. If later lines differ,
            // ToText writes them all in the style of the first.
            if (lineNumber == 1)
            {
                crlf = true;
            }
        }
        // This has to come after decoding, because plain letters in UTF-16 contain zero bytes.
        if (line.find('\0') != std::string_view::npos)
        {
            return Fail(sourceName, lineNumber, "NUL byte");
        }

        Line parsed;
        parsed.text = std::string(line);
        const std::string_view trimmed = Trim(line);
        if (trimmed.empty() || IsCommentStart(trimmed.front()))
        {
            // Blank and comment lines belong to the section above them, even when a comment is
            // meant for the header that follows it.
            out.back().lines.push_back(std::move(parsed));
            continue;
        }
        if (trimmed.front() == '[')
        {
            // The first ']' ends the name, so "[a] ; see [b]" is section "a" with a comment.
            const size_t close = trimmed.find(']');
            if (close == std::string_view::npos)
            {
                return Fail(sourceName, lineNumber, "missing ']'");
            }
            const std::string_view name = Trim(trimmed.substr(1, close - 1));
            if (name.empty())
            {
                return Fail(sourceName, lineNumber, "empty section name");
            }
            const std::string_view after = TrimLeft(trimmed.substr(close + 1));
            if (!after.empty() && !IsCommentStart(after.front()))
            {
                return Fail(sourceName, lineNumber, "text after the section name");
            }
            Section section;
            section.name = std::string(name);
            section.lines.push_back(std::move(parsed));
            // A repeated name gets its own element here rather than being merged, which keeps the
            // file order for saving. FindEntry treats such elements as one section.
            out.push_back(std::move(section));
            continue;
        }
        EntryParts parts;
        // Takes the untrimmed line, so the prefix keeps the indentation.
        if (const char* reason = ParseEntry(line, parts))
        {
            return Fail(sourceName, lineNumber, reason);
        }
        parsed.isEntry = true;
        parsed.key = std::move(parts.key);
        parsed.value = std::move(parts.value);
        parsed.prefix = std::move(parts.prefix);
        parsed.suffix = std::move(parts.suffix);
        out.back().lines.push_back(std::move(parsed));
    }
    return true;
}

bool ConfigFile::Fail(const char* sourceName, size_t lineNumber, const char* message)
{
    m_lastError = std::string(sourceName);
    if (lineNumber > 0)
    {
        m_lastError += "(" + std::to_string(lineNumber) + ")";
    }
    m_lastError += ": ";
    m_lastError += message;
    dbTracef("CONFIG -- %s", m_lastError.c_str());
    return false;
}

bool ConfigFile::Save()
{
    if (m_path.empty())
    {
        m_lastError = "no file to save to";
        dbTracef("CONFIG -- %s", m_lastError.c_str());
        return false;
    }
    // Passes a copy, since the other overload assigns m_path from its parameter.
    return Save(std::string(m_path));
}

bool ConfigFile::Save(const std::string& path)
{
    std::string error;
    if (!util::WriteFileReplacing(path, ToText(), error))
    {
        m_lastError = error;
        dbTracef("CONFIG -- Unable to save: %s", error.c_str());
        return false;
    }
    // The path is taken over only once the write has worked; after a failure the next Save() still
    // goes to the old one.
    m_path = path;
    return true;
}

// Every line gets an ending, so a file that lacked a final line break gains one. No byte-order
// mark is written, and a file read as UTF-16 comes out as UTF-8.
std::string ConfigFile::ToText() const
{
    const char* const lineEnd = m_crlf ? "\r\n" : "\n";
    std::string text;
    for (const Section& section : m_sections)
    {
        for (const Line& line : section.lines)
        {
            text += line.text;
            text += lineEnd;
        }
    }
    return text;
}

bool ConfigFile::SelectSection(const char* name)
{
    // The name is stored trimmed, because FindEntry compares it with section names without
    // trimming it again.
    m_currentSection = name ? std::string(Trim(name)) : std::string();
    return HasSection(m_currentSection.c_str());
}

bool ConfigFile::HasSection(const char* name) const
{
    const std::string_view wanted = name ? Trim(name) : std::string_view();
    if (wanted.empty())
    {
        return true;  // the unnamed section always exists
    }
    for (const Section& section : m_sections)
    {
        if (base::EqualsNoCase(section.name, wanted))
        {
            return true;
        }
    }
    return false;
}

std::vector<std::string> ConfigFile::GetSectionNames() const
{
    std::vector<std::string> names;
    for (size_t i = 1; i < m_sections.size(); ++i)
    {
        bool seen = false;
        for (const std::string& name : names)
        {
            // Compares with the names gathered so far, so a repeated section is listed once, in
            // the spelling of its first header.
            seen = seen || base::EqualsNoCase(name, m_sections[i].name);
        }
        if (!seen)
        {
            names.push_back(m_sections[i].name);
        }
    }
    return names;
}

// Walks all sections with the current name and does not stop at a match, so the last one in the
// file wins, even across repeated sections. The pointer goes into the line vectors: adding a line
// or section, or loading, can invalidate it.
const ConfigFile::Line* ConfigFile::FindEntry(const char* key) const
{
    if (key == nullptr)
    {
        return nullptr;
    }
    const std::string_view wanted = Trim(key);
    const Line* found = nullptr;
    for (const Section& section : m_sections)
    {
        if (!base::EqualsNoCase(section.name, m_currentSection))
        {
            continue;
        }
        for (const Line& line : section.lines)
        {
            if (line.isEntry && base::EqualsNoCase(line.key, wanted))
            {
                found = &line;
            }
        }
    }
    return found;
}

ConfigFile::Line* ConfigFile::FindEntry(const char* key)
{
    return const_cast<Line*>(static_cast<const ConfigFile*>(this)->FindEntry(key));
}

bool ConfigFile::HasKey(const char* key) const
{
    return FindEntry(key) != nullptr;
}

bool ConfigFile::GetString(const char* key, std::string& out) const
{
    const Line* line = FindEntry(key);
    if (line == nullptr)
    {
        return false;
    }
    out = line->value;
    return true;
}

bool ConfigFile::GetString(const char* key, char* buffer, size_t size) const
{
    const Line* line = FindEntry(key);
    if (line == nullptr || buffer == nullptr || size == 0)
    {
        return false;
    }
    // One byte is kept for the terminator: "abcdef" into a buffer of 4 gives "abc", and the result
    // is still true.
    const size_t count = std::min(line->value.size(), size - 1);
    std::memcpy(buffer, line->value.data(), count);
    buffer[count] = '\0';
    return true;
}

bool ConfigFile::GetInt(const char* key, int32_t& out) const
{
    const Line* line = FindEntry(key);
    return line != nullptr && ParseInt(line->value, out);
}

bool ConfigFile::GetFloat(const char* key, float& out) const
{
    const Line* line = FindEntry(key);
    return line != nullptr && ParseFloat(line->value, out);
}

bool ConfigFile::GetBool(const char* key, bool& out) const
{
    const Line* line = FindEntry(key);
    return line != nullptr && ParseBool(line->value, out);
}

// Adds quotes only where the bare text would read back differently: blanks at an end, a leading
// quote, or a comment sign at the start or after a blank. "a#b" stays bare, while "a #b" is
// quoted.
std::string ConfigFile::RenderValue(std::string_view value)
{
    bool quote = value != Trim(value) || (!value.empty() && value.front() == '"');
    for (size_t i = 0; i < value.size() && !quote; ++i)
    {
        quote = IsCommentStart(value[i]) && (i == 0 || IsBlank(value[i - 1]));
    }
    return quote ? "\"" + std::string(value) + "\"" : std::string(value);
}

bool ConfigFile::SetString(const char* key, std::string_view value)
{
    if (!IsWritableKey(key) ||
        value.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos)
    {
        return false;
    }
    Line* existing = FindEntry(key);
    Line line;
    if (existing != nullptr)
    {
        // Works on a copy, so a refused value leaves the stored line untouched. The key keeps the
        // file's spelling even if the caller's differs in case.
        line = *existing;
        // A comment can directly follow an empty or quoted value. Setting "k=;note" to 5 without
        // the added blank would give "k=5;note", which reads back as "5;note".
        if (!line.suffix.empty() && IsCommentStart(line.suffix.front()))
        {
            line.suffix.insert(0, " ");
        }
    }
    else
    {
        line.isEntry = true;
        line.key = key;
        line.prefix = std::string(key) + "=";
    }
    line.value = std::string(value);
    line.text = line.prefix + RenderValue(value) + line.suffix;

    // A value that would not read back the same (a quote before a comment) is refused.
    EntryParts check;
    // For example, the value a" ;b is rendered as "a" ;b" and would read back as a, so the call
    // fails before anything is changed.
    if (ParseEntry(line.text, check) != nullptr || check.value != value)
    {
        return false;
    }
    if (existing != nullptr)
    {
        *existing = std::move(line);
        return true;
    }

    Section* target = nullptr;
    for (Section& section : m_sections)
    {
        if (base::EqualsNoCase(section.name, m_currentSection))
        {
            target = &section;  // the last section of that name
        }
    }
    if (target == nullptr)
    {
        // Reached for named sections only, as the unnamed one exists. The name is checked here
        // because SelectSection accepts any text.
        if (!IsWritableSectionName(m_currentSection))
        {
            return false;
        }
        const Section& last = m_sections.back();
        const bool fileEmpty = m_sections.size() == 1 && last.lines.empty();
        // Puts one empty line before the new header unless the file already ends in a blank line
        // or has no lines.
        if (!fileEmpty && !last.lines.empty() && !Trim(last.lines.back().text).empty())
        {
            m_sections.back().lines.push_back(Line{});
        }
        Section section;
        section.name = m_currentSection;
        section.lines.push_back(Line{"[" + m_currentSection + "]", false, {}, {}, {}, {}});
        m_sections.push_back(std::move(section));
        target = &m_sections.back();
    }
    // After the section's last entry (or its header), so that trailing comments stay put.
    size_t insertAt = target->name.empty() ? 0 : 1;
    for (size_t i = 0; i < target->lines.size(); ++i)
    {
        if (target->lines[i].isEntry)
        {
            insertAt = i + 1;
        }
    }
    // An unnamed section without entries holds just comments and blank lines, so the new key goes
    // below them and a comment at the top of the file stays first.
    if (target->name.empty() && insertAt == 0)
    {
        insertAt = target->lines.size();
    }
    target->lines.insert(target->lines.begin() + static_cast<std::ptrdiff_t>(insertAt),
                         std::move(line));
    return true;
}

bool ConfigFile::SetInt(const char* key, int32_t value)
{
    return SetString(key, std::to_string(value));
}

bool ConfigFile::SetFloat(const char* key, float value)
{
    char buffer[32];
    // Without a precision, std::to_chars writes the shortest text that reads back as the same
    // float, so 0.1f is stored as "0.1". That fits easily in 32 characters.
    const auto result = std::to_chars(buffer, buffer + sizeof(buffer), value);
    return SetString(key, std::string_view(buffer, static_cast<size_t>(result.ptr - buffer)));
}

bool ConfigFile::SetBool(const char* key, bool value)
{
    return SetString(key, value ? "1" : "0");
}
