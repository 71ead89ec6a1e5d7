// Fuzz target: the triangle mesh reader ("TRIM", every version) over arbitrary bytes, with a
// model whose one material is "Skin". Bad input may only raise the stream or chunk exceptions,
// or the reader's own error (a material the model lacks, data the device cannot hold), which
// counts as refused; what the reader accepts saves, loads and saves to the same bytes once
// settled (older versions are written as the current one).

#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>

#include "chunkroundtrip.h"
#include "shared/renderanim/material.h"
#include "shared/renderanim/objectbag.h"
#include "shared/renderanim/trianglemesh.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace
{
ra::ObjectBag& Model()
{
    static ra::ObjectBag* bag = []
    {
        auto* made = new ra::ObjectBag();
        made->GetMaterials().Append(new ra::Material("Skin", "rendersimple"), true);
        return made;
    }();
    return *bag;
}

std::unique_ptr<ra::TriangleMesh> Load(fs::Chunky& chunky)
{
    try
    {
        return ra::TriangleMeshLoad::Load(chunky, Model());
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

void Save(const ra::TriangleMesh& mesh, fs::Chunky& chunky)
{
    ra::TriangleMeshLoad::Save(chunky, mesh);
}

bool Complete(const ra::TriangleMesh& mesh)
{
    return mesh.GetVertexSet() != nullptr && mesh.GetIndexSet() != nullptr;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return fuzzsupport::RoundTrip(data, size, Load, Save, Complete, 2);
}
