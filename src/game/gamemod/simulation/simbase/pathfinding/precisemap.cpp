/*
 * Computes, updates, saves and loads the clearance bytes that path searches compare with a unit's
 * footprint. Generate resets the layers, writes 0 or 1 per cell through EvaluateBase, then raises
 * cells in passes of growing odd k, where BlockAtLeast lets each pass build on the bytes of the
 * one before. UpdateArea runs the same two stages over the rows under a box and relies on the
 * bytes around them being right already, so the map has to be generated or loaded first. The width
 * member doubles as the row stride, so every layer must have the map's size.
 */
#include "game/gamemod/simulation/simbase/pathfinding/precisemap.h"

#include <algorithm>
#include <cstddef>

#include "engine/debug/trace.h"
#include "engine/filesystem/chunky.h"
#include "engine/platform/options.h"
#include "engine/util/perfblock.h"
#include "game/gamemod/simulation/simbase/pathfinding/boxcells.h"

namespace
{
constexpr fs::ChunkId kChunkId("PRMP");
// A layer count beyond this is refused by the reader (one per pass type).
constexpr int32_t kMaxLayers = 64;

// True when the cell and its eight neighbours all hold at least `least` (outside counts as 0).
bool BlockAtLeast(const ByteGrid& grid, int32_t x, int32_t y, uint8_t least, bool centre)
{
    const auto width = static_cast<int32_t>(grid.GetWidth());
    const auto height = static_cast<int32_t>(grid.GetHeight());
    // Border cells lack some of the eight neighbours. Refusing them here also keeps the reads
    // below inside the grid.
    if (x < 1 || y < 1 || x >= width - 1 || y >= height - 1)
    {
        return false;
    }
    const uint8_t* cells = grid.GetCells().data();
    for (int32_t dy = -1; dy <= 1; ++dy)
    {
        const uint8_t* row = cells + static_cast<size_t>(y + dy) * static_cast<size_t>(width);
        for (int32_t dx = -1; dx <= 1; ++dx)
        {
            // Without `centre` the middle cell is left to the caller, which has to test it by its
            // own rule.
            if ((dx != 0 || dy != 0 || centre) && row[x + dx] < least)
            {
                return false;
            }
        }
    }
    return true;
}
}  // namespace

void PreciseMap::SetLayerCount(size_t count)
{
    m_layers.resize(count);
    for (ByteGrid& layer : m_layers)
    {
        // A layer that already has the map's size keeps its bytes; one of another size is
        // reallocated and zeroed.
        if (layer.GetWidth() != static_cast<uint32_t>(m_width) ||
            layer.GetHeight() != static_cast<uint32_t>(m_height))
        {
            layer.Assign(static_cast<uint32_t>(m_width), static_cast<uint32_t>(m_height), 0);
        }
    }
}

void PreciseMap::SetSize(int32_t width, int32_t height)
{
    m_width = std::max(width, 0);
    m_height = std::max(height, 0);
    // The halves are kept as floats so that an odd size stays exact: 5 cells give 2.5.
    m_halfWidth = static_cast<float>(m_width) * 0.5f;
    m_halfHeight = static_cast<float>(m_height) * 0.5f;
    SetLayerCount(m_layers.size());
}

uint8_t* PreciseMap::Row(size_t layer, int32_t y)
{
    // Nothing is checked here: the layer must exist and y must lie in 0 .. height - 1.
    return m_layers[layer].GetData() + static_cast<size_t>(y) * static_cast<size_t>(m_width);
}

void PreciseMap::EvaluateBase(size_t layer, const pathmap::IsPassable& passable, int32_t y,
                              int32_t x0, int32_t x1)
{
    uint8_t* row = Row(layer, y);
    for (int32_t x = x0; x <= x1; ++x)
    {
        row[x] = passable.Passable(x, y) ? 1 : 0;
    }
}

void PreciseMap::Generate(const PassTypes& passTypes, int32_t width, int32_t height)
{
    PerfBlock timer("");
    timer.Start();
    m_generated = false;
    // Dropping the old layers first makes the second SetLayerCount create them afresh. Otherwise a
    // layer of unchanged size would keep its old bytes, and one without a pass type would not end
    // up blocked.
    SetLayerCount(0);
    SetSize(width, height);
    SetLayerCount(passTypes.size());
    for (size_t i = 0; i < m_layers.size(); ++i)
    {
        if (passTypes[i] == nullptr)
        {
            continue;  // a pass type without a test stays blocked
        }
        for (int32_t y = 0; y < m_height; ++y)
        {
            EvaluateBase(i, *passTypes[i], y, 0, m_width - 1);
        }
    }
    // The default limit of 7 gives passes 3, 5 and 7; an even limit of 6 would stop at 5. The
    // passes must run in rising order, as each reads the result of the one before.
    for (int32_t k = 3; k <= m_maxFootprint; k += 2)
    {
        // A k x k block is passable when all nine cells around its centre carry k - 2. In a lone 5
        // x 5 passable area, pass 3 gives the inner 3 x 3 cells a 3, pass 5 gives the middle a 5,
        // and pass 7 fails because its neighbours hold 3, not 5.
        const auto least = static_cast<uint8_t>(k - 2);
        for (size_t i = 0; i < m_layers.size(); ++i)
        {
            for (int32_t y = 1; y < m_height - 1; ++y)
            {
                uint8_t* row = Row(i, y);
                for (int32_t x = 1; x < m_width - 1; ++x)
                {
                    if (BlockAtLeast(m_layers[i], x, y, least, true))
                    {
                        // Writing in place is harmless to the cells still to come: the byte only
                        // grows, and they ask for at least k - 2.
                        row[x] = static_cast<uint8_t>(k);
                    }
                }
            }
        }
    }
    m_generated = true;
    timer.Stop();
    if (Plat::Options::Exist("TimePathfinding"))
    {
        dbTracef("PreciseMap generation took %f seconds.\n", timer.GetSeconds());
    }
}

void PreciseMap::UpdateArea(const Math::OBB2f& box, const PassTypes& passTypes)
{
    if (m_width == 0 || m_height == 0)
    {
        return;
    }
    struct Span
    {
        int32_t y;
        int32_t x0;
        int32_t x1;
    };
    std::vector<Span> spans;
    // With the default 7 this is 4. A 7 x 7 block reaches 3 cells from its centre, so a changed
    // cell can alter bytes up to 3 cells away.
    const int32_t growCells = m_maxFootprint / 2 + 1;  // whole cells by design
    const auto grow = static_cast<float>(growCells);
    // The rows are gathered once because every layer walks them several times. Both ends of a span
    // are inclusive, and EvaluateBase writes them unchecked, so they must lie inside the map.
    ForEachCellRowInBox(WidenOBB2f(box, grow), m_halfWidth, m_halfHeight, m_width, m_height,
                        [&spans](int32_t y, int32_t x0, int32_t x1) {
                            spans.push_back({y, x0, x1});
                        });
    const size_t layers = std::min(m_layers.size(), passTypes.size());
    for (size_t i = 0; i < layers; ++i)
    {
        if (passTypes[i] == nullptr)
        {
            // Unlike in Generate, a missing pass type leaves the layer's bytes as they were.
            continue;
        }
        // All spans go back to 0 or 1 before any is raised. A stale high byte in a later row would
        // otherwise satisfy the tests of an earlier one.
        for (const Span& span : spans)
        {
            EvaluateBase(i, *passTypes[i], span.y, span.x0, span.x1);
        }
        for (int32_t k = 3; k <= m_maxFootprint; k += 2)
        {
            const int32_t d = k / 2;
            const auto least = static_cast<uint8_t>(k - 2);
            for (const Span& span : spans)
            {
                // A k x k block must fit inside the map, so its centre keeps d cells from the
                // edge: for k = 5, rows 2 to height - 3.
                if (span.y < d || span.y > m_height - d - 1)
                {
                    continue;
                }
                uint8_t* row = Row(i, span.y);
                const int32_t x0 = std::max(span.x0, d);
                const int32_t x1 = std::min(span.x1, m_width - d - 1);
                for (int32_t x = x0; x <= x1; ++x)
                {
                    // The centre only has to be passable. For k = 3 that completes the block; from
                    // k = 5 on, the neighbours' own blocks already cover the centre's.
                    if (row[x] != 0 && BlockAtLeast(m_layers[i], x, span.y, least, false))
                    {
                        row[x] = static_cast<uint8_t>(k);
                    }
                }
            }
        }
    }
}

uint8_t PreciseMap::GetCell(size_t layer, int32_t x, int32_t y) const
{
    // Negative coordinates must be refused before the casts, which would turn them into huge
    // unsigned values.
    if (layer >= m_layers.size() || x < 0 || y < 0)
    {
        return 0;
    }
    return m_layers[layer].Get(static_cast<uint32_t>(x), static_cast<uint32_t>(y));
}

size_t PreciseMap::GetMemoryUse() const
{
    size_t bytes = sizeof(*this);
    for (const ByteGrid& layer : m_layers)
    {
        // Capacity rather than size, so that the memory really held is counted.
        bytes += sizeof(layer) + layer.GetCells().capacity();
    }
    return bytes;
}

void PreciseMap::Save(fs::Chunky& chunky) const
{
    chunky.WriteDataChunk(kChunkId, kChunkVersion);
    fs::ByteStreamAdapter& out = chunky.GetAdapter();
    out.WriteInt32(m_width);
    out.WriteInt32(m_height);
    out.WriteInt32(static_cast<int32_t>(m_layers.size()));
    out.WriteFloat(m_cellSize);
    out.WriteInt32(m_maxFootprint);
    for (const ByteGrid& layer : m_layers)
    {
        layer.Write(out);
    }
    chunky.PopChunk();
}

bool PreciseMap::Load(fs::Chunky& chunky, int32_t width, int32_t height)
{
    fs::Chunky::ChunkHeader next;
    // The decision is made on the peeked header, so a chunk of another kind is not opened here.
    if (!chunky.PeekNextChunk(next) || next.IsFolder() || next.GetId() != kChunkId)
    {
        dbTracef("SIM -- The precise map is not in the file");
        return false;
    }
    if (next.GetVersion() != kChunkVersion)
    {
        dbTracef("SIM -- The precise map's version %u is not read", next.GetVersion());
        return false;
    }
    const fs::Chunky::ChunkHeader header = chunky.ReadDataChunk(kChunkId, kChunkVersion);
    fs::ByteStreamAdapter& in = chunky.GetAdapter();
    uint64_t left = header.GetSize();
    // The header is five fields of four bytes each, in the order Save writes them.
    if (left < 20)
    {
        throw fs::Chunky::Exception("PRMP: truncated header");
    }
    const int32_t storedWidth = in.ReadInt32();
    const int32_t storedHeight = in.ReadInt32();
    const int32_t count = in.ReadInt32();
    const float cellSize = in.ReadFloat();
    const int32_t maxFootprint = in.ReadInt32();
    left -= 20;
    // The cell size test is written as a negated range so that NaN, which fails every comparison,
    // is refused too. Bounding the count keeps a damaged file from asking for a huge allocation.
    if (count < 0 || count > kMaxLayers || !(cellSize > 0.0f && cellSize <= 1024.0f) ||
        maxFootprint < 1 || maxFootprint > 255)
    {
        throw fs::Chunky::Exception("PRMP: values out of range");
    }
    // The layers are read into a local vector and moved into the member after the last check, so a
    // throw on the way leaves the map as it was.
    std::vector<ByteGrid> layers(static_cast<size_t>(count));
    for (ByteGrid& layer : layers)
    {
        layer.Read(in, left);
        // What a layer used is taken off, so the next Read is bounded by the rest of the chunk.
        left -= 8 + layer.GetCells().size();
        if (layer.GetWidth() != static_cast<uint32_t>(storedWidth) ||
            layer.GetHeight() != static_cast<uint32_t>(storedHeight))
        {
            throw fs::Chunky::Exception("PRMP: a layer of another size than the map");
        }
    }
    // The chunk is closed before the sizes are compared, so a map that does not fit still leaves
    // the reader past it.
    chunky.PopChunk();
    if (storedWidth != width || storedHeight != height)
    {
        dbTracef("SIM -- The saved precise map of %dx%d cells does not fit the map of %dx%d",
                 storedWidth, storedHeight, width, height);
        return false;
    }
    m_layers = std::move(layers);
    m_cellSize = cellSize;
    // The range check above has ruled out a division by zero.
    m_invCellSize = 1.0f / cellSize;
    m_maxFootprint = maxFootprint;
    m_width = storedWidth;
    m_height = storedHeight;
    m_halfWidth = static_cast<float>(m_width) * 0.5f;
    m_halfHeight = static_cast<float>(m_height) * 0.5f;
    m_generated = true;
    return true;
}
