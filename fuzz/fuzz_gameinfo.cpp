// Fuzz target: the match description's chunk reader over arbitrary bytes. A refused
// description must come back reset with its load result; an accepted one must keep the
// format's limits, survive the checks and team assignment, and write what it reads.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "engine/filesystem/chunky.h"
#include "engine/filesystem/ramstream.h"
#include "fuzzcheck.h"
#include "game/game/src/app/gameinfo/gameinfo.h"

namespace
{
using fuzzsupport::Check;

std::vector<uint8_t> Write(const GameInfo& info)
{
    fs::RamStream stream;
    Check(stream.Open(1024));
    {
        fs::Chunky writer(stream);
        info.Write(writer);
    }
    return std::vector<uint8_t>(stream.GetBuffer(), stream.GetBuffer() + stream.GetBufferLength());
}

bool Read(const uint8_t* data, size_t size, GameInfo& info)
{
    fs::RamStream stream;
    Check(stream.Attach(data, size));
    fs::Chunky reader(stream);
    try
    {
        info.Read(reader);
        return true;
    }
    catch (const fs::ByteStream::Exception&)
    {
        return false;
    }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    GameInfo info;
    if (!Read(data, size, info))
    {
        const uint32_t result = info.GetLoadResult();
        Check(result == GameInfo::kLoadChunkError || result == GameInfo::kLoadOtherError);
        Check(info.GetPlayerCount() == 0 && info.GetOptionCount() == 0 &&
              info.GetWinConditions().empty());
        return 0;
    }
    Check(info.GetLoadResult() == GameInfo::kLoadOk);
    Check(info.GetPlayerCount() <= GameInfo::kMaxPlayers);
    Check(info.GetOptionCount() <= GameInfo::kMaxOptions);
    Check(info.GetWinConditions().size() <= GameInfo::kMaxWinConditions);
    Check(info.GetSessionName().size() <= GameInfo::kMaxSessionNameLength);

    // What was read writes back, and that reads and writes the same bytes again.
    const std::vector<uint8_t> first = Write(info);
    GameInfo again;
    Check(Read(first.data(), first.size(), again));
    Check(Write(again) == first);

    int32_t code = 0;
    info.Validate(false, code);
    info.Validate(true, code);
    info.GetParticipantCount();
    info.AssignTeams();
    return 0;
}
