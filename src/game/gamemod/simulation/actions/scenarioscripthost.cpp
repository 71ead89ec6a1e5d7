/*
 * Keeps the pointer to the installed script host and judges whether a text is a well-formed
 * function path. The path check looks at the text alone and needs no host.
 */
#include "game/gamemod/simulation/actions/scenarioscripthost.h"

#include <array>

namespace
{
// The pointer is not owned: nothing here deletes the host, so whoever installs it must replace it
// or set null before the host is destroyed.
ScenarioScriptHost* s_host = nullptr;

constexpr std::array<std::string_view, 21> kKeywords = {
    "and",   "break", "do",  "else", "elseif", "end",    "false", "for",  "function", "if",   "in",
    "local", "nil",   "not", "or",   "repeat", "return", "then",  "true", "until",    "while"};

bool IsLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}

bool IsIdentifier(std::string_view part)
{
    if (part.empty() || !IsLetter(part.front()))
    {
        return false;
    }
    for (const char c : part)
    {
        if (!IsLetter(c) && !(c >= '0' && c <= '9'))
        {
            return false;
        }
    }
    for (const std::string_view keyword : kKeywords)
    {
        if (part == keyword)
        {
            return false;
        }
    }
    return true;
}
}  // namespace

ScenarioScriptHost* ScenarioScriptHost::Instance()
{
    return s_host;
}

void ScenarioScriptHost::SetInstance(ScenarioScriptHost* host)
{
    s_host = host;
}

bool IsScriptFunctionPath(std::string_view text)
{
    if (text.empty() || text.size() > ScenarioScriptHost::kMaxPathLength)
    {
        return false;
    }
    size_t parts = 0;
    size_t start = 0;
    // For "Table.Name" the first pass takes "Table" and moves start to 6; the second finds no
    // further dot, takes "Name" and accepts. A leading, trailing or doubled dot yields an empty
    // part, which IsIdentifier refuses.
    while (true)
    {
        const size_t dot = text.find('.', start);
        const std::string_view part = text.substr(
            start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
        if (!IsIdentifier(part) || ++parts > kMaxScriptPathParts)
        {
            return false;
        }
        if (dot == std::string_view::npos)
        {
            return true;
        }
        start = dot + 1;
    }
}
