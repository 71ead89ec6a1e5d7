// Fuzz target: the readers of saved Lua tables. The first byte chooses the chunk reader
// (even) or the Lua text loader of data files (odd) for the rest of the input. Both must
// refuse bad input with an error and never crash; text that loads must save and load back
// to the same text.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "engine/filesystem/chunky.h"
#include "engine/filesystem/ramstream.h"
#include "engine/velloc/vellocsave.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace
{
void Quiet(Velloc& state)
{
    state.SetOnAlert([](const char*) {}, false);
    state.SetOnPrint([](const char*) {}, false);
}

void ReadChunks(const uint8_t* data, size_t size)
{
    fs::RamStream stream;
    stream.Attach(data, size);
    Velloc state("fuzz");
    Quiet(state);
    try
    {
        fs::Chunky reader(stream);
        if (VellocSave::LoadGlobals(state, reader))
        {
            std::string text;
            VellocSave::SaveLuaText(state, text);
        }
        if (VellocSave::LoadTable(state, reader))
        {
            lua_pop(state.GetState(), 1);
        }
    }
    catch (const fs::ByteStream::Exception&)
    {
        // a container header the chunk reader refused
    }
}

void LoadText(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    Velloc state("fuzz", true);
    Quiet(state);
    if (!VellocSave::LoadLuaText(state, text, "=fuzz"))
    {
        return;
    }
    std::string saved;
    if (!VellocSave::SaveLuaText(state, saved))
    {
        return;  // a table that contains itself, or one too deep
    }
    Velloc copy("copy");
    Quiet(copy);
    std::string again;
    if (!VellocSave::LoadLuaText(copy, saved, "=saved") || !VellocSave::SaveLuaText(copy, again) ||
        again != saved)
    {
        std::abort();
    }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
    {
        return 0;
    }
    if ((data[0] & 1) == 0)
    {
        ReadChunks(data + 1, size - 1);
    }
    else
    {
        LoadText(data + 1, size - 1);
    }
    return 0;
}
