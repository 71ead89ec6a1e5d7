#include "game/gamemod/simulation/actions/timevaluefunctions.h"

#include <string>

#include "engine/filesystem/chunky.h"

namespace
{
constexpr uint32_t kVersion = 1000;

// Every chunk of the table is of our one version; another one is refused, never read with
// this layout.
void Expect(const fs::Chunky::ChunkHeader& header, const char* what)
{
    if (header.GetVersion() != kVersion)
    {
        throw fs::Chunky::Exception(std::string(what) + ": unknown version");
    }
}

bool NextIsFolder(fs::Chunky& chunky, fs::ChunkId id)
{
    fs::Chunky::ChunkHeader header;
    return chunky.PeekNextChunk(header) && header.IsFolder() && header.GetId() == id;
}
}  // namespace

std::unique_ptr<NIS::TimeValueFunction> ReadFunctionNoise(fs::Chunky& chunky)
{
    if (!NextIsFolder(chunky, "NOIZ"))
    {
        return nullptr;
    }
    auto noise = std::make_unique<NIS::FunctionNoise>();
    Expect(chunky.ReadFolderChunk("NOIZ", kVersion), "NOIZ");
    Expect(chunky.ReadDataChunk("DATA", kVersion), "NOIZ DATA");
    noise->seed = chunky.GetAdapter().ReadUInt32();
    noise->period = chunky.GetAdapter().ReadFloat();
    chunky.PopChunk();
    chunky.PopChunk();  // passes over the amplitude curve
    return noise;
}

const std::array<TimeValueFunctionCreator, 2>& GetTimeValueFunctionCreators()
{
    static const std::array<TimeValueFunctionCreator, 2> table = {
        TimeValueFunctionCreator{NIS::FunctionNoise::kTypeId, &ReadFunctionNoise},
        TimeValueFunctionCreator{},
    };
    return table;
}

const TimeValueFunctionCreator* FindTimeValueFunctionCreator(uint32_t type)
{
    for (const TimeValueFunctionCreator& entry : GetTimeValueFunctionCreators())
    {
        if (entry.type == 0 || !entry.create)
        {
            break;  // the end marker
        }
        if (entry.type == type)
        {
            return &entry;
        }
    }
    return nullptr;
}

std::vector<std::unique_ptr<NIS::TimeValueFunction>> ReadTimeValueFunctions(fs::Chunky& chunky)
{
    std::vector<std::unique_ptr<NIS::TimeValueFunction>> functions;
    Expect(chunky.ReadFolderChunk("FCON", kVersion), "FCON");
    while (NextIsFolder(chunky, "TVFN"))
    {
        Expect(chunky.ReadFolderChunk("TVFN", kVersion), "TVFN");
        Expect(chunky.ReadDataChunk("HEAD", kVersion), "TVFN HEAD");
        const uint32_t type = chunky.GetAdapter().ReadUInt32();
        chunky.PopChunk();
        if (const TimeValueFunctionCreator* creator = FindTimeValueFunctionCreator(type))
        {
            if (std::unique_ptr<NIS::TimeValueFunction> made = creator->create(chunky))
            {
                functions.push_back(std::move(made));
            }
        }
        chunky.PopChunk();  // an unknown type's content is passed over
    }
    chunky.PopChunk();
    return functions;
}
