/*
 * Turns the argument vector and a text file into two switch tables that are searched by name. Both
 * sources first become tokens, one per argument or cut from the file by TokenizeFile, and
 * ParseTokens then pairs switches with values the same way for both. The tables stay apart, so the
 * file's switches can be reloaded or dropped without touching the command line, and lookups try
 * the command line first. Nothing here locks.
 */
#include "engine/platform/options.h"
#include "engine/base/asciicase.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "engine/debug/trace.h"

namespace Plat::Options
{
namespace
{
// A run-options file is a handful of lines; anything bigger is not one.
constexpr std::uintmax_t kMaxFileBytes = 1 << 20;

struct Token
{
    std::string text;
    // Set as soon as the token holds a double quote anywhere; it keeps text such as "-5" in quotes
    // from being taken for a switch.
    bool quoted = false;
};

struct Switch
{
    std::string name;
    std::string value;
};

using SwitchTable = std::vector<Switch>;

SwitchTable g_commandLine;
SwitchTable g_file;

bool IsSwitch(const Token& token)
{
    return !token.quoted && !token.text.empty() && (token.text[0] == '-' || token.text[0] == '+');
}

// "-name" -> "name", "--name" -> "-name", "+name" -> "+name"; empty for a bare prefix.
std::string SwitchName(const std::string& text)
{
    // Reads the first character unchecked, so the text must be non-empty; IsSwitch has ensured
    // that for the caller.
    if (text[0] == '+')
    {
        return text.size() > 1 ? text : std::string();
    }
    std::string name = text.substr(1);
    return name == "-" ? std::string() : name;
}

// Replaces the value in place when the name is already there, so a table holds each name once and
// the later value wins.
void Store(SwitchTable& table, std::string name, std::string value)
{
    for (Switch& existing : table)
    {
        if (base::EqualsNoCase(existing.name, name))
        {
            existing.value = std::move(value);
            return;
        }
    }
    table.push_back({std::move(name), std::move(value)});
}

// Walks the tokens once, looking one ahead for a value. "-a -b 5 x" gives a with an empty value
// and b with "5"; x follows no switch and is skipped.
SwitchTable ParseTokens(const std::vector<Token>& tokens)
{
    SwitchTable table;
    for (size_t i = 0; i < tokens.size(); ++i)
    {
        if (!IsSwitch(tokens[i]))
        {
            continue;
        }
        std::string name = SwitchName(tokens[i].text);
        std::string value;
        if (i + 1 < tokens.size() && !IsSwitch(tokens[i + 1]))
        {
            // The value is consumed even when the switch turns out to be a bare prefix, so in "-
            // foo" both tokens are dropped.
            value = tokens[++i].text;
        }
        if (!name.empty())
        {
            Store(table, std::move(name), std::move(value));
        }
    }
    return table;
}

// The unsigned cast matters where char is signed: bytes from 0x80 up, as in UTF-8 text, would
// otherwise be negative and count as blanks.
bool IsBlank(char c)
{
    // Control characters count as blanks so that a binary file cannot glue tokens together.
    return static_cast<unsigned char>(c) <= ' ' && c != '\n';
}

// Works line by line, and the quote state starts afresh on each line, so an unclosed quote cannot
// swallow the next one. Tokens carry no line information: a switch at the end of one line can take
// its value from the next.
std::vector<Token> TokenizeFile(const std::string& text)
{
    std::vector<Token> tokens;
    size_t pos = 0;
    while (pos < text.size())
    {
        size_t lineEnd = text.find('\n', pos);
        if (lineEnd == std::string::npos)
        {
            lineEnd = text.size();
        }
        size_t first = pos;
        while (first < lineEnd && IsBlank(text[first]))
        {
            ++first;
        }
        if (first < lineEnd && text[first] == '#')
        {
            pos = lineEnd + 1;
            continue;
        }

        Token token;
        bool inToken = false;
        bool inQuotes = false;
        for (size_t i = first; i < lineEnd; ++i)
        {
            const char c = text[i];
            if (c == '"')
            {
                // The quote itself is not copied and does not end the token: a"b c"d becomes the
                // single token "ab cd". Marking the token as begun lets an empty pair of quotes
                // yield an empty value.
                inQuotes = !inQuotes;
                token.quoted = true;
                inToken = true;
            }
            else if (!inQuotes && IsBlank(c))
            {
                if (inToken)
                {
                    tokens.push_back(std::move(token));
                    // Resets the quoted flag as well as the moved-from text before the next token.
                    token = Token();
                    inToken = false;
                }
            }
            else
            {
                token.text += c;
                inToken = true;
            }
        }
        if (inToken)
        {
            tokens.push_back(std::move(token));
        }
        pos = lineEnd + 1;
    }
    return tokens;
}

// Reads the whole file; false when there is none, and with a trace when it cannot be used.
bool ReadRunOptionsFile(const char* path, std::string& text)
{
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(path, error);
    // Tested before the error code, which may also be set for a missing file; the other order
    // would trace a file that is merely absent.
    if (status.type() == std::filesystem::file_type::not_found)
    {
        return false;
    }
    if (error || status.type() != std::filesystem::file_type::regular)
    {
        dbTracef("PLAT -- the run options file '%s' is not a readable file; ignored", path);
        return false;
    }
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    if (error || size > kMaxFileBytes)
    {
        dbTracef("PLAT -- the run options file '%s' is larger than %u bytes; ignored", path,
                 static_cast<unsigned>(kMaxFileBytes));
        return false;
    }
    std::ifstream file(path, std::ios::binary);
    text.resize(static_cast<size_t>(size));
    if (!file || !file.read(text.data(), static_cast<std::streamsize>(size)))
    {
        dbTracef("PLAT -- cannot read the run options file '%s'; ignored", path);
        return false;
    }
    return true;
}

const Switch* Find(const SwitchTable& table, const char* name)
{
    for (const Switch& entry : table)
    {
        if (base::EqualsNoCase(entry.name, name))
        {
            return &entry;
        }
    }
    return nullptr;
}

const Switch* Find(const char* name)
{
    if (name == nullptr)
    {
        return nullptr;
    }
    if (const Switch* entry = Find(g_commandLine, name))
    {
        return entry;
    }
    return Find(g_file, name);
}
}  // namespace

void SetCommandLine(int argc, const char* const* argv)
{
    std::vector<Token> tokens;
    for (int i = 1; i < argc && argv != nullptr; ++i)
    {
        if (argv[i] != nullptr)
        {
            tokens.push_back({argv[i], false});
        }
    }
    g_commandLine = ParseTokens(tokens);
}

bool Setup(const char* runOptionsFile)
{
    g_file.clear();
    std::string text;
    if (runOptionsFile != nullptr && *runOptionsFile != '\0' &&
        ReadRunOptionsFile(runOptionsFile, text))
    {
        // The table was cleared above, so a file that is missing or refused leaves no switches
        // from an earlier Setup.
        g_file = ParseTokens(TokenizeFile(text));
    }
    return true;
}

void Shutdown()
{
    g_file.clear();
}

bool Exist(const char* name)
{
    return Find(name) != nullptr;
}

const char* Get(const char* name)
{
    const Switch* entry = Find(name);
    // Points into the table entry, which is why refilling or clearing that table ends the text's
    // life.
    return entry != nullptr ? entry->value.c_str() : nullptr;
}
}  // namespace Plat::Options
