// Fuzz target: the match statistics' folder "STLI" as a saved game holds it. Whatever loads
// must save again to bytes that load to the same save; a refused folder must throw only the
// chunk and stream exceptions and leave the log as it was.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "engine/filesystem/chunky.h"
#include "engine/filesystem/ramstream.h"
#include "game/gamemod/contentmanagement/statlogging.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace
{
std::vector<uint8_t> Save(const StatLoggingInternal& log)
{
    fs::RamStream stream;
    stream.Open(256);
    {
        fs::Chunky writer(stream);
        log.Save(writer);
    }
    return {stream.GetBuffer(), stream.GetBuffer() + stream.GetBufferLength()};
}

// False when the bytes are refused.
bool Load(StatLoggingInternal& log, std::vector<uint8_t> bytes)
{
    fs::RamStream in;
    if (!in.Attach(bytes.data(), bytes.size()))
    {
        return false;
    }
    try
    {
        fs::Chunky reader(in);
        log.Load(reader);
        return true;
    }
    catch (const fs::Chunky::Exception&)
    {
    }
    catch (const fs::ByteStream::Exception&)
    {
    }
    return false;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    StatLoggingInternal log;
    log.elapsedSeconds = 17;  // a refused load keeps it
    if (!Load(log, std::vector<uint8_t>(data, data + size)))
    {
        if (log.elapsedSeconds != 17 || !log.players.empty())
        {
            std::abort();
        }
        return 0;
    }
    const std::vector<uint8_t> saved = Save(log);
    StatLoggingInternal again;
    if (!Load(again, saved) || Save(again) != saved)
    {
        std::abort();
    }
    return 0;
}
