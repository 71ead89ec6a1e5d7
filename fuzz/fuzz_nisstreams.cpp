// Fuzz target: one cinematic stream chunk of any kind, read by the factory of the kind its
// folder names, with its info, controllers and key maps. Bad input may only be refused with
// the stream or chunk exception; what loads must save (its fixed controllers all present) to
// bytes that load and save again unchanged.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "chunkroundtrip.h"
#include "engine/filesystem/chunky.h"
#include "game/nis/event.h"
#include "game/nis/streamfactory.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace
{
struct KindFolder
{
    fs::ChunkId folder;
    NIS::StreamKind kind;
};

const KindFolder kFolders[] = {
    {"ACTR", NIS::StreamKind::Actor},      {"ANIM", NIS::StreamKind::Animation},
    {"ATMO", NIS::StreamKind::Atmosphere}, {"CMRA", NIS::StreamKind::Camera},
    {"CCUT", NIS::StreamKind::CameraCut},  {"FADE", NIS::StreamKind::CameraFade},
    {"EFCT", NIS::StreamKind::Effect},     {"LCAT", NIS::StreamKind::Locator},
    {"MOVI", NIS::StreamKind::Movie},      {"POST", NIS::StreamKind::PostProcess},
    {"SIMT", NIS::StreamKind::SimTrigger}, {"SOND", NIS::StreamKind::Sound},
};

const NIS::StreamFactory* FactoryFor(fs::ChunkId folder)
{
    static NIS::StreamFactoryRegistry registry = []
    {
        NIS::StreamFactoryRegistry made;
        NIS::RegisterStreamFactories(made, nullptr);
        return made;
    }();
    for (const KindFolder& row : kFolders)
    {
        if (row.folder == folder)
        {
            return registry.Find(NIS::StreamKindKey(row.kind));
        }
    }
    return nullptr;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    NIS::EventIdCounter::Reset();
    const NIS::StreamFactory* factory = nullptr;
    return fuzzsupport::RoundTrip(
        data, size,
        [&](fs::Chunky& chunky) -> std::unique_ptr<NIS::Stream>
        {
            fs::Chunky::ChunkHeader header;
            if (!chunky.PeekNextChunk(header, true))
            {
                return nullptr;
            }
            factory = FactoryFor(header.GetId());
            return factory != nullptr ? factory->Load(chunky, NIS::EventIdCounter::Get()) : nullptr;
        },
        [&](const NIS::Stream& stream, fs::Chunky& chunky)
        {
            if (!factory->Save(chunky, &stream))
            {
                std::abort();
            }
        },
        [](const NIS::Stream& stream) { return stream.GetInfo() != nullptr; });
}
