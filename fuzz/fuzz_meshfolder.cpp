// Fuzz target: one "MESH" folder read through the mesh registry with the readers of all four
// mesh families (triangle meshes, mesh groups, mesh models, mesh model groups, nested in any
// way) over arbitrary bytes, into a model with no materials. Bad input may only raise the
// stream or chunk exceptions, or a reader's own error, which counts as refused; a refused read
// leaves in the bag no entry whose object was deleted. What the readers accept saves, loads and
// saves to the same bytes once settled (older versions are written as the current ones, and
// meshes no node uses are not written again).

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <stdexcept>

#include "chunkroundtrip.h"
#include "shared/renderanim/objectbag.h"
#include "shared/renderanim/renderanim.h"
#include "shared/renderanim/stubmeshloader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace
{
// The object read and the bag of the meshes it was read with (the mesh goes first).
struct ReadMesh
{
    ra::ObjectBag bag;
    std::unique_ptr<ra::Mesh> mesh;
};

std::unique_ptr<ReadMesh> Load(fs::Chunky& chunky)
{
    static const bool registered = []
    {
        ra::RegisterMeshLoaders();
        return true;
    }();
    (void)registered;
    auto read = std::make_unique<ReadMesh>();
    try
    {
        read->mesh = ra::MeshLoaderRegistry::Instance().LoadObject(chunky, read->bag);
        return read;
    }
    catch (...)
    {
        // Every entry still listed must be a live object: reading each name lets the
        // sanitizer catch one that was deleted.
        size_t names = 0;
        for (const auto& entry : read->bag.GetMeshes().GetActive())
        {
            names += std::strlen(entry.object->GetName());
        }
        (void)names;
        throw;
    }
}

std::unique_ptr<ReadMesh> LoadOrRefuse(fs::Chunky& chunky)
{
    try
    {
        return Load(chunky);
    }
    catch (const fs::ByteStream::Exception&)
    {
        throw;
    }
    catch (const std::runtime_error&)
    {
        return nullptr;
    }
}

void Save(const ReadMesh& read, fs::Chunky& chunky)
{
    ra::MeshLoaderRegistry::Instance().SaveObject(chunky, *read.mesh);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return fuzzsupport::RoundTrip(data, size, LoadOrRefuse, Save, 2);
}
