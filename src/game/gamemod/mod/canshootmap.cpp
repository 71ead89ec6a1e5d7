#include "game/gamemod/mod/canshootmap.h"

#include <utility>

#include "engine/debug/trace.h"
#include "engine/filesystem/chunky.h"
#include "game/gamemod/mod/impassmap.h"

namespace
{
constexpr fs::ChunkId kChunkId("CSHT");
}

void CanShootMap::BuildFromImpassMap(const ImpassMap& impass)
{
    m_grid.Assign(static_cast<uint32_t>(impass.GetWidth()),
                  static_cast<uint32_t>(impass.GetHeight()), 1);
    m_built = true;
}

void CanShootMap::Clear()
{
    m_grid.Clear();
    m_ignored.clear();
    m_built = false;
}

void CanShootMap::Save(fs::Chunky& chunky) const
{
    chunky.WriteDataChunk(kChunkId, kChunkVersion);
    fs::ByteStreamAdapter& out = chunky.GetAdapter();
    m_grid.Write(out);
    out.WriteUInt32(static_cast<uint32_t>(m_ignored.size()));
    for (const uint32_t id : m_ignored)
    {
        out.WriteUInt32(id);
    }
    chunky.PopChunk();
}

void CanShootMap::Load(fs::Chunky& chunky, const ImpassMap& impass)
{
    Clear();
    fs::Chunky::ChunkHeader next;
    if (!chunky.PeekNextChunk(next) || next.IsFolder() || next.GetId() != kChunkId ||
        next.GetVersion() != kChunkVersion)
    {
        return;
    }
    chunky.ReadDataChunk(kChunkId, kChunkVersion);
    fs::ByteStreamAdapter& in = chunky.GetAdapter();
    fs::ByteStream& stream = chunky.GetStream();
    ByteGrid grid;
    grid.Read(in, stream.Remaining());
    if (stream.Remaining() < 4)
    {
        throw fs::Chunky::Exception("CSHT: truncated ignored entities");
    }
    const uint32_t count = in.ReadUInt32();
    if (count > stream.Remaining() / 4)
    {
        throw fs::Chunky::Exception("CSHT: ignored entities beyond the chunk");
    }
    std::set<uint32_t> ignored;
    for (uint32_t i = 0; i < count; ++i)
    {
        ignored.insert(in.ReadUInt32());
    }
    chunky.PopChunk();
    if (grid.GetWidth() != static_cast<uint32_t>(impass.GetWidth()) ||
        grid.GetHeight() != static_cast<uint32_t>(impass.GetHeight()))
    {
        dbTracef("MOD -- CanShootMap of %ux%u does not fit the impass map of %dx%d; rebuilt",
                 grid.GetWidth(), grid.GetHeight(), impass.GetWidth(), impass.GetHeight());
        return;
    }
    m_grid = std::move(grid);
    m_ignored = std::move(ignored);
    m_built = true;
}
