// Fuzz target: the data-condition-action chunk readers of a model and of an action file
// ("DTBP", "CNBP", "ACTN", "ACTC", "BBPC" with its "BVBP" folders and their "BBPD" chunks) over
// arbitrary bytes; the first chunk's id picks the reader. A reader refuses bad input cleanly
// (false, or the stream exception); what it accepts saves, loads and saves to the same bytes.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>

#include "chunkroundtrip.h"
#include "shared/dataconditionaction/dcaaction.h"
#include "shared/dataconditionaction/dcaactioncontainer.h"
#include "shared/dataconditionaction/dcabehaviourbpcontainer.h"
#include "shared/dataconditionaction/dcaconditionbp.h"
#include "shared/dataconditionaction/dcadata.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace
{
struct ModelChunk
{
    fs::ChunkId id;
    dca::DataBP data;
    dca::ConditionBP condition;
    dca::Action action;
    dca::ActionContainer actions;
    dca::BehaviourBPContainer behaviours;
};

bool Read(fs::Chunky& chunky, ModelChunk& chunk)
{
    if (chunk.id == fs::ChunkId("DTBP"))
    {
        return dca::ReadDataBP(chunky, chunk.data);
    }
    if (chunk.id == fs::ChunkId("CNBP"))
    {
        return dca::ReadConditionBP(chunky, chunk.condition);
    }
    if (chunk.id == fs::ChunkId("ACTN"))
    {
        return dca::ReadAction(chunky, chunk.action);
    }
    if (chunk.id == fs::ChunkId("ACTC"))
    {
        return chunk.actions.ReadFromChunk(chunky);
    }
    if (chunk.id == fs::ChunkId("BBPC"))
    {
        return dca::ReadBehaviourBPContainer(chunky, chunk.behaviours);
    }
    return false;
}

std::unique_ptr<ModelChunk> Load(fs::Chunky& chunky)
{
    fs::Chunky::ChunkHeader header;
    if (!chunky.PeekNextChunk(header))
    {
        return nullptr;
    }
    auto chunk = std::make_unique<ModelChunk>();
    chunk->id = header.GetId();
    return Read(chunky, *chunk) ? std::move(chunk) : nullptr;
}

void Save(const ModelChunk& chunk, fs::Chunky& chunky)
{
    if (chunk.id == fs::ChunkId("DTBP"))
    {
        dca::WriteDataBP(chunky, chunk.data);
    }
    else if (chunk.id == fs::ChunkId("CNBP"))
    {
        dca::WriteConditionBP(chunky, chunk.condition);
    }
    else if (chunk.id == fs::ChunkId("ACTN"))
    {
        dca::WriteAction(chunky, chunk.action);
    }
    else if (chunk.id == fs::ChunkId("ACTC"))
    {
        chunk.actions.WriteToChunk(chunky);
    }
    else
    {
        dca::WriteBehaviourBPContainer(chunky, chunk.behaviours);
    }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return fuzzsupport::RoundTrip(data, size, Load, Save);
}
