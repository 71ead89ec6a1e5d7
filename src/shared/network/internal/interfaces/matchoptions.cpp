#include "shared/network/internal/interfaces/matchoptions.h"

#include <algorithm>

#include "shared/assist/messagebuffer.h"

namespace Net
{
namespace
{
constexpr size_t kOptionBytes = 8;
}  // namespace

std::string MatchOptions::ToText() const
{
    MessageBuffer out;
    out.WriteUInt8AsInt(kind);
    out.WriteUInt32(static_cast<uint32_t>(winConditionIndex));
    out.WriteUInt32(static_cast<uint32_t>(startingWave));
    out.WriteBool(hideHostRank);
    const size_t count = std::min(options.size(), kMaxOptions);
    out.WriteUInt32(static_cast<uint32_t>(count));
    for (size_t i = 0; i < count; ++i)
    {
        out.WriteUInt32(options[i].first);
        out.WriteUInt32(options[i].second);
    }
    const std::vector<uint8_t>& bytes = out.GetBytes();
    return {bytes.begin(), bytes.end()};
}

bool MatchOptions::FromText(std::string_view text)
{
    const std::vector<uint8_t> bytes(text.begin(), text.end());
    MessageBuffer in(bytes);
    MatchOptions read;
    uint32_t winCondition = 0;
    uint32_t wave = 0;
    uint32_t count = 0;
    if (!(in.ReadUInt8AsInt(read.kind) && in.ReadUInt32(winCondition) && in.ReadUInt32(wave) &&
          in.ReadBool(read.hideHostRank) && in.ReadUInt32(count)) ||
        read.kind > kKindFreeForAllTeam || count > kMaxOptions ||
        in.GetRemaining() != count * kOptionBytes)
    {
        return false;
    }
    read.winConditionIndex = static_cast<int32_t>(winCondition);
    read.startingWave = static_cast<int32_t>(wave);
    read.options.resize(count);
    for (auto& [id, choice] : read.options)
    {
        in.ReadUInt32(id);  // the count was checked against the bytes left
        in.ReadUInt32(choice);
    }
    *this = std::move(read);
    return true;
}

MatchOptions MatchOptions::Of(std::string_view text)
{
    MatchOptions options;
    options.FromText(text);
    return options;
}
}  // namespace Net
