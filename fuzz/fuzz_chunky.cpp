// Fuzz target: the chunk reader over arbitrary bytes, walking every chunk and reading every
// payload, as native and as swapped platform type. It must refuse bad input only by
// throwing the stream or chunk exceptions.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/filesystem/chunky.h"
#include "engine/filesystem/ramstream.h"

namespace
{
void Walk(fs::Chunky& reader)
{
    fs::Chunky::ChunkHeader header;
    while (reader.PeekNextChunk(header))
    {
        if (header.IsFolder())
        {
            reader.ReadFolderChunk(header.GetId(), header.GetVersion());
            Walk(reader);
        }
        else
        {
            reader.ReadDataChunk(header.GetId(), header.GetVersion());
            fs::ByteStreamAdapter& values = reader.GetAdapter();
            // Typed reads and strings until the payload is used up or refuses; a refused
            // value leaves the container usable, so the walk goes on after it.
            try
            {
                std::string narrow;
                std::u16string wide;
                char buffer[80];
                values.ReadUInt32();
                values.ReadString(narrow);
                values.ReadString(wide, 64);
                values.ReadString(buffer, sizeof(buffer));
                values.ReadFloat();
            }
            catch (const fs::ByteStream::Exception&)
            {
            }
        }
        reader.PopChunk();
    }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    for (const int32_t platformType : {fs::Chunky::kPlatformNative, fs::Chunky::kPlatformSwapped})
    {
        fs::RamStream stream;
        if (!stream.Attach(data, size))
        {
            return 0;
        }
        fs::Chunky reader(stream, platformType);
        try
        {
            Walk(reader);
        }
        catch (const fs::ByteStream::Exception&)
        {
            // refused: fine
        }
    }
    return 0;
}
