// Fuzz target: a cinematic event controller read from a chunk, with the events of whatever
// kind its channel names. Bad input may only be refused with the stream or chunk exception;
// what loads must save to bytes that load again with the same events.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "chunkroundtrip.h"
#include "engine/filesystem/chunky.h"
#include "game/nis/event.h"
#include "game/nis/eventcontroller.h"
#include "game/nis/eventloaders.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace
{
std::unique_ptr<NIS::EventController> Load(const uint8_t* data, size_t size)
{
    return fuzzsupport::LoadFromBytes(
        [](fs::Chunky& chunky)
        {
            auto controller = std::make_unique<NIS::EventController>(1);
            controller->Load(chunky);
            return controller;
        },
        data, size);
}

std::vector<uint8_t> Save(const NIS::EventController& controller)
{
    return fuzzsupport::SaveToBytes(
        [](const NIS::EventController& c, fs::Chunky& chunky) { c.Save(chunky); }, controller);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    NIS::EventIdCounter::Reset();
    std::unique_ptr<NIS::EventController> loaded;
    try
    {
        loaded = Load(data, size);
    }
    catch (const fs::ByteStream::Exception&)
    {
        return 0;
    }
    if (loaded == nullptr)
    {
        return 0;
    }
    // Our own bytes must load (an exception here escapes and stops the run) and keep every
    // event of the channel's kind. They need not be equal: a sound name loses one file
    // extension on every load.
    const NIS::Channel* channel = loaded->GetChannel();
    size_t kept = 0;
    for (size_t i = 0; i < channel->GetKeyCount(); ++i)
    {
        kept += static_cast<uint32_t>(channel->GetKey(i)->GetType()) == channel->GetKeyKind();
    }
    const std::vector<uint8_t> saved = Save(*loaded);
    const std::unique_ptr<NIS::EventController> again = Load(saved.data(), saved.size());
    const bool loadsEvents = NIS::FindEventKindLoader(channel->GetKeyKind()) != nullptr;
    if (again == nullptr || again->GetChannel()->GetKeyCount() != (loadsEvents ? kept : 0u))
    {
        std::abort();
    }
    return 0;
}
