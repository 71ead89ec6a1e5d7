// Fuzz target: the data-condition-action chunk readers of a model ("DTBP", "CNBP", "ACTC",
// "BBPC") over arbitrary bytes; the first chunk's id picks the reader. Bad input may only raise
// the stream or chunk exceptions; what a reader accepts saves, loads and saves to the same bytes.

#include <cstddef>
#include <cstdint>
#include <memory>

#include "chunkroundtrip.h"
#include "shared/dataconditionaction/legacydcaactioncontainer.h"
#include "shared/dataconditionaction/legacydcabehaviour.h"
#include "shared/dataconditionaction/legacydcacondition.h"
#include "shared/dataconditionaction/legacyvariableset.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace
{
struct ModelChunk
{
    fs::ChunkId id;
    dca::legacy::DataBlueprint data;
    dca::legacy::ConditionBP condition;
    dca::legacy::ActionContainer actions;
    dca::legacy::BehaviourData behaviours;
};

std::unique_ptr<ModelChunk> Load(fs::Chunky& chunky)
{
    fs::Chunky::ChunkHeader header;
    if (!chunky.PeekNextChunk(header))
    {
        return nullptr;
    }
    auto chunk = std::make_unique<ModelChunk>();
    chunk->id = header.GetId();
    if (chunk->id == fs::ChunkId("DTBP"))
    {
        dca::legacy::ReadDataBlueprint(chunky, chunk->data);
    }
    else if (chunk->id == fs::ChunkId("CNBP"))
    {
        dca::legacy::ReadConditionBlueprint(chunky, chunk->condition);
    }
    else if (chunk->id == fs::ChunkId("ACTC"))
    {
        dca::legacy::ReadActionContainer(chunky, chunk->actions);
    }
    else if (chunk->id == fs::ChunkId("BBPC"))
    {
        dca::legacy::ReadBehaviourContainer(chunky, chunk->behaviours);
    }
    else
    {
        return nullptr;
    }
    return chunk;
}

void Save(const ModelChunk& chunk, fs::Chunky& chunky)
{
    if (chunk.id == fs::ChunkId("DTBP"))
    {
        dca::legacy::WriteDataBlueprint(chunky, chunk.data);
    }
    else if (chunk.id == fs::ChunkId("CNBP"))
    {
        dca::legacy::WriteConditionBlueprint(chunky, chunk.condition);
    }
    else if (chunk.id == fs::ChunkId("ACTC"))
    {
        dca::legacy::WriteActionContainer(chunky, chunk.actions);
    }
    else
    {
        dca::legacy::WriteBehaviourContainer(chunky, chunk.behaviours);
    }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return fuzzsupport::RoundTrip(data, size, Load, Save);
}
