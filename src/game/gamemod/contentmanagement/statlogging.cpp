#include "game/gamemod/contentmanagement/statlogging.h"

#include <string>

#include "engine/debug/trace.h"
#include "engine/filesystem/chunky.h"

namespace
{
constexpr fs::ChunkId kInternalChunk("STLI");
}  // namespace

void StatLoggingInternal::Save(fs::Chunky& chunky) const
{
    chunky.WriteFolderChunkName(kInternalChunk, StatLogging::kInternalVersion,
                                StatLogging::kInternalName);
    chunky.PopChunk();
}

void StatLoggingInternal::Load(fs::Chunky& chunky)
{
    const uint32_t version =
        chunky.ReadFolderChunk(kInternalChunk, StatLogging::kInternalVersion).GetVersion();
    if (version > StatLogging::kInternalVersion)
    {
        throw fs::Chunky::Exception("saved statistics of unknown version " +
                                    std::to_string(version));
    }
    // Nothing is kept yet: whatever a later build wrote inside is passed over.
    while (chunky.SkipNextChunk())
    {
    }
    chunky.PopChunk();
}

StatLogging& StatLogging::Instance()
{
    static StatLogging logging;
    return logging;
}

void StatLogging::StartMatch()
{
    if (m_internal == nullptr)
    {
        m_internal = std::make_unique<StatLoggingInternal>();
    }
}

void StatLogging::Reset()
{
    m_internal.reset();
}

void StatLogging::SaveInternal(const StatLoggingInternal& internal, fs::Chunky& chunky)
{
    internal.Save(chunky);
}

void StatLogging::LoadInternal(fs::Chunky& chunky)
{
    m_internal = std::make_unique<StatLoggingInternal>();
    fs::Chunky::ChunkHeader next;
    if (chunky.PeekNextChunk(next) && next.IsFolder() && next.GetId() == kInternalChunk)
    {
        m_internal->Load(chunky);
        return;
    }
    dbTracef(
        "StatLogging failed because no information has been saved! Resetting stat logger to a "
        "fresh new instance.");
}
