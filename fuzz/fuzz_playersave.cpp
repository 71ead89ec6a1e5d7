// Fuzz target: the game player's save reader (folder "SIGP") over arbitrary bytes, as saved
// games arrive from other users. It must refuse bad input only with the stream or chunk
// exceptions; what it accepts must save again and load back to the same availabilities.

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "engine/corvane/player.h"
#include "engine/filesystem/chunky.h"
#include "engine/filesystem/ramstream.h"
#include "game/gamemod/mod/modplayer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace
{
bool LoadFrom(const uint8_t* data, size_t size, ModPlayer& player)
{
    fs::RamStream stream;
    if (!stream.Attach(data, size))
    {
        return false;
    }
    try
    {
        fs::Chunky chunky(stream);
        player.Load(chunky);
        return true;
    }
    catch (const fs::ByteStream::Exception&)
    {
        return false;
    }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ModPlayer player(Player::Base_PlayerID);
    if (!LoadFrom(data, size, player))
    {
        return 0;
    }
    fs::RamStream out;
    out.Open(256);
    {
        fs::Chunky chunky(out);
        player.Save(chunky);
    }
    ModPlayer again(Player::Base_PlayerID);
    if (!LoadFrom(out.GetBuffer(), out.GetBufferLength(), again))
    {
        std::abort();  // what was accepted must read back
    }
    for (int32_t code = 0; code < 100; ++code)
    {
        if (again.GetCommandAvailability(code) != player.GetCommandAvailability(code))
        {
            std::abort();
        }
    }
    if (again.GetBlueprintAvailabilityCount() != player.GetBlueprintAvailabilityCount())
    {
        std::abort();
    }
    return 0;
}
