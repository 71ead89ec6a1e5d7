/*
 * Converts match options to and from a line of decimal numbers, each followed by one blank, and
 * looks up options by id. Format and Parse share one order: winConditionIndex, secondValue, the
 * option count, that many id and value pairs, startingWave. In "1 0 1 5 20 3 " the third number
 * announces one pair, id 5 with value 20, and startingWave is 3.
 */
#include "shared/network/internal/interfaces/matchoptions.h"

#include <algorithm>
#include <charconv>
#include <system_error>

namespace Net
{
namespace
{
// Reads one decimal number and the single blank after it from the front of `text`.
template <typename Number>
bool ReadNumber(std::string_view& text, Number& out)
{
    const char* end = text.data() + text.size();
    const auto [next, error] = std::from_chars(text.data(), end, out);
    // The last number needs its blank too, so reaching the end fails. from_chars skips no leading
    // blanks and reports overflow, so a double blank or a number too large for its type is
    // refused.
    if (error != std::errc() || next == end || *next != ' ' ||
        static_cast<size_t>(next - text.data()) > MatchOptions::kMaxNumberLength)
    {
        return false;
    }
    text.remove_prefix(static_cast<size_t>(next - text.data()) + 1);
    return true;
}

template <typename Number>
void WriteNumber(std::string& out, Number value)
{
    out += std::to_string(value);
    out += ' ';
}
}  // namespace

bool MatchOptions::Parse(std::string_view text)
{
    if (text.size() > kMaxTextLength)
    {
        return false;
    }
    // Filled apart from this object, which therefore stays unchanged on every failure.
    MatchOptions read;
    uint32_t count = 0;
    if (!ReadNumber(text, read.winConditionIndex) || !ReadNumber(text, read.secondValue) ||
        !ReadNumber(text, count) || count > kMaxOptions)
    {
        return false;
    }
    // The limit on count was checked first, so the text cannot demand a larger allocation.
    read.options.resize(count);
    for (auto& [id, value] : read.options)
    {
        if (!ReadNumber(text, id) || !ReadNumber(text, value))
        {
            return false;
        }
    }
    if (!ReadNumber(text, read.startingWave) || !text.empty())
    {
        return false;
    }
    *this = std::move(read);
    return true;
}

void MatchOptions::Format(std::string& out) const
{
    out.clear();
    // Pairs beyond the limit are dropped and the written count matches, since Parse refuses a
    // larger one.
    const size_t count = std::min(options.size(), kMaxOptions);
    WriteNumber(out, winConditionIndex);
    WriteNumber(out, secondValue);
    WriteNumber(out, static_cast<uint32_t>(count));
    for (size_t i = 0; i < count; ++i)
    {
        WriteNumber(out, options[i].first);
        WriteNumber(out, options[i].second);
    }
    WriteNumber(out, startingWave);
}

std::string MatchOptions::ToText() const
{
    std::string text;
    Format(text);
    return text;
}

// Refused text yields default options, with no sign of the failure.
MatchOptions MatchOptions::Of(std::string_view text)
{
    MatchOptions options;
    options.Parse(text);
    return options;
}

// A missing id and a stored 0 both return 0; only position, -1 when missing, tells them apart.
int32_t MatchOptions::GetOptionValue(uint32_t id, int32_t* position) const
{
    const auto found = std::find_if(options.begin(), options.end(),
                                    [id](const auto& entry) { return entry.first == id; });
    if (position != nullptr)
    {
        *position = found != options.end() ? static_cast<int32_t>(found - options.begin()) : -1;
    }
    return found != options.end() ? found->second : 0;
}

// Changes the first entry with that id and never adds one.
bool MatchOptions::SetOptionValue(uint32_t id, int32_t value)
{
    const auto found = std::find_if(options.begin(), options.end(),
                                    [id](const auto& entry) { return entry.first == id; });
    if (found == options.end())
    {
        return false;
    }
    found->second = value;
    return true;
}

int32_t MatchOptions::GetKind() const
{
    if (winConditionIndex == kKindFreeForAllSolo)
    {
        return kKindFreeForAllSolo;
    }
    return winConditionIndex == kKindFreeForAllTeam ? kKindFreeForAllTeam : kKindTeams;
}
}  // namespace Net
