/*
 * Copies a chunk tree between a chunked container and memory without looking into the payloads.
 * Both directions recurse into folders, and both pop a chunk only after its contents are done, so
 * the container is back at the parent's level before the next sibling.
 */
#include "game/nis/rawchunks.h"

#include "engine/filesystem/chunky.h"

namespace NIS
{
RawChunks ReadRawChunks(fs::Chunky& chunky)
{
    RawChunks chunks;
    fs::Chunky::ChunkHeader next;
    while (chunky.PeekNextChunk(next))
    {
        RawChunk chunk;
        chunk.folder = next.IsFolder();
        chunk.id = next.GetId().Value();
        chunk.version = next.GetVersion();
        chunk.name = next.GetName();
        if (chunk.folder)
        {
            // Peeking does not enter the chunk, so it is opened here with the id and version just
            // seen.
            chunky.ReadFolderChunk(next.GetId(), next.GetVersion());
            // The container bounds the nesting depth.
            chunk.children = ReadRawChunks(chunky);
        }
        else
        {
            const fs::Chunky::ChunkHeader header =
                chunky.ReadDataChunk(next.GetId(), next.GetVersion());
            chunk.minReaderVersion = header.GetMinReaderVersion();
            // The container checked the size against the chunk that holds it.
            chunk.data.resize(header.GetSize());
            // An empty vector may give a null data(), so reader and writer both leave out the
            // stream call for an empty payload.
            if (!chunk.data.empty())
            {
                chunky.GetStream().ReadExact(chunk.data.data(), chunk.data.size());
            }
        }
        chunky.PopChunk();
        chunks.push_back(std::move(chunk));
    }
    return chunks;
}

void WriteRawChunks(const RawChunks& chunks, fs::Chunky& chunky)
{
    for (const RawChunk& chunk : chunks)
    {
        if (chunk.folder)
        {
            chunky.WriteFolderChunkName(chunk.id, chunk.version, chunk.name);
            WriteRawChunks(chunk.children, chunky);
        }
        else
        {
            chunky.WriteDataChunk(chunk.id, chunk.version, chunk.minReaderVersion, chunk.name);
            if (!chunk.data.empty())
            {
                chunky.GetStream().WriteExact(chunk.data.data(), chunk.data.size());
            }
        }
        chunky.PopChunk();
    }
}
}  // namespace NIS
