/*
 * Builds the terrain texture object, either fresh from given sizes or from a TTEX folder, and
 * writes it back. The constructor fixes the settings and makes the compositor; Create or Load then
 * fills in the sizes and passes the world bounds and chunk grid on to it. The texture size is
 * derived from samples, spacing, texels per unit and detail shift, so it is never saved but worked
 * out again whenever one of the sizes is read.
 */
#include "game/dirt/terraintextureload.h"

#include <algorithm>
#include <limits>
#include <string>

#include "engine/debug/trace.h"
#include "engine/platform/options.h"

namespace Dirt
{
namespace
{
constexpr uint32_t kTexelsPerUnitVersion = 2001;  // the first DATA holding the texels per unit
// Enters a chunk whatever version it has or asks of its reader.
constexpr uint32_t kEveryVersion = std::numeric_limits<uint32_t>::max();
// Keeps 1u << shift within 32 bits, whatever detail shift the settings hold.
constexpr int32_t kMaxDetailShift = 30;

[[noreturn]] void Refuse(const std::string& what)
{
    throw fs::Chunky::Exception("terrain texture: " + what);
}

// No texture configuration drops detail levels in this build, so none are dropped.
int32_t ConfiguredDetailShift()
{
    return 0;
}

// truncate(texels per unit / 2^shift x spacing x (samples - 1)); 0 when that does not fit.
int32_t TextureSize(float texelsPerUnit, int32_t detailShift, float spacing, uint32_t samples)
{
    // With 32 texels per unit, spacing 1 and 513 samples, shift 0 gives 32 x 512 = 16384 texels
    // and shift 1 gives 8192.
    const auto shift = static_cast<uint32_t>(std::clamp(detailShift, 0, kMaxDetailShift));
    const double scale = static_cast<double>(texelsPerUnit) / static_cast<double>(1u << shift);
    // The 1 is taken off in double, so 0 samples give -1 and a size refused below, where unsigned
    // arithmetic would wrap to a huge count.
    const double size = scale * static_cast<double>(spacing) * (static_cast<double>(samples) - 1.0);
    // Written as a negated range test so that NaN, which fails every comparison, also ends as 0.
    if (!(size >= 0.0 && size <= static_cast<double>(std::numeric_limits<int32_t>::max())))
    {
        return 0;
    }
    return static_cast<int32_t>(size);
}
// The world rectangle of width x height samples `spacing` apart, centred on the origin.
void SetWorldBounds(TT::CompositeChunks& composite, float spacing, uint32_t width, uint32_t height)
{
    // 513 samples at spacing 1 span 512 units, from -256 to 256.
    const float halfX = spacing * static_cast<float>(width - 1) / 2.0f;
    const float halfZ = spacing * static_cast<float>(height - 1) / 2.0f;
    composite.SetWorldBounds(-halfX, halfX, -halfZ, halfZ);
}
}  // namespace

TerrainTextureLoad::TerrainTextureLoad()
{
    // The settings are completed before the compositor is made from them.
    m_settings.detailShift = ConfiguredDetailShift();
    if (Plat::Options::Exist("noterrainspecular"))
    {
        m_settings.specularEnabled = 0;
    }
    m_composite = std::make_unique<TT::CompositeChunks>(m_settings);
}

// m_composite is declared last and so destroyed first, while the m_settings it was built with
// still exists.
TerrainTextureLoad::~TerrainTextureLoad() = default;

std::unique_ptr<TerrainTextureLoad> TerrainTextureLoad::Create(uint32_t width, uint32_t height,
                                                               uint32_t chunkColumns,
                                                               uint32_t chunkRows)
{
    auto texture = std::make_unique<TerrainTextureLoad>();
    texture->m_width = width;
    texture->m_height = height;
    texture->m_spacing = 1.0f;
    texture->m_chunkColumns = chunkColumns;
    texture->m_chunkRows = chunkRows;
    // Needs the width, height and spacing set above; the texels per unit are still the default.
    texture->UpdateTextureSize();
    SetWorldBounds(*texture->m_composite, texture->m_spacing, width, height);
    texture->m_composite->SetChunkGrid(chunkColumns, chunkRows);
    return texture;
}

std::unique_ptr<TerrainTextureLoad> TerrainTextureLoad::Load(fs::Chunky& reader,
                                                             const TChunkManager* chunks,
                                                             const TerrainGrid* grid,
                                                             const HeightManager* heights)
{
    const fs::Chunky::ChunkHeader folder = reader.ReadFolderChunk("TTEX", kVersion);
    if (folder.GetVersion() > kVersion)
    {
        Refuse("TTEX of unknown version " + std::to_string(folder.GetVersion()));
    }
    auto texture = std::make_unique<TerrainTextureLoad>();
    // The order matters to the compositor: by the time its own Load reads the chunks after DATA,
    // it has the height sources, the bounds, the chunk grid and the chunk records.
    texture->m_composite->SetHeightSources(grid, heights);
    texture->ReadData(reader);
    texture->m_composite->SetChunkManager(chunks);
    texture->m_composite->Load(reader);
    reader.PopChunk();
    return texture;
}

void TerrainTextureLoad::ReadData(fs::Chunky& reader)
{
    // The peek leaves DATA unread, and its header is kept because the version decides further down
    // whether the texels per unit follow.
    fs::Chunky::ChunkHeader next;
    if (!reader.PeekNextChunk(next) || next.IsFolder() || next.GetId() != fs::ChunkId("DATA"))
    {
        Refuse("TTEX does not start with its DATA chunk");
    }
    // Any version: older ones lack the texels per unit.
    reader.ReadDataChunk("DATA", kEveryVersion);
    fs::ByteStreamAdapter& in = reader.GetAdapter();
    m_width = in.ReadUInt32();
    m_height = in.ReadUInt32();
    m_spacing = in.ReadFloat();
    // Uses the default texels per unit, and this result stands for a DATA older than 2001.
    UpdateTextureSize();
    SetWorldBounds(*m_composite, m_spacing, m_width, m_height);
    m_chunkColumns = in.ReadUInt32();
    m_chunkRows = in.ReadUInt32();
    // Checked before the grid reaches the compositor, so an oversized count from a file is never
    // passed on.
    if (m_chunkColumns > kMaxChunkGridSide || m_chunkRows > kMaxChunkGridSide)
    {
        Refuse("a chunk grid of " + std::to_string(m_chunkColumns) + " x " +
               std::to_string(m_chunkRows) + ", more than " + std::to_string(kMaxChunkGridSide) +
               " a side");
    }
    m_composite->SetChunkGrid(m_chunkColumns, m_chunkRows);
    if (next.GetVersion() >= kTexelsPerUnitVersion)
    {
        m_texelsPerUnit = in.ReadFloat();
        // The size worked out above assumed the default density, so it is redone with the value
        // just read.
        UpdateTextureSize();
    }
    reader.PopChunk();
}

// The fields go out in the order ReadData takes them in, and a change to one needs the same change
// in the other. The first PopChunk closes DATA and the last closes TTEX, which puts the
// compositor's chunks inside the folder, after DATA, where Load looks for them.
void TerrainTextureLoad::Save(fs::Chunky& writer) const
{
    fs::ByteStreamAdapter& out = writer.GetAdapter();
    writer.WriteFolderChunk("TTEX", kVersion);
    writer.WriteDataChunk("DATA", kDataVersion);
    out.WriteUInt32(m_width);
    out.WriteUInt32(m_height);
    out.WriteFloat(m_spacing);
    out.WriteUInt32(m_chunkColumns);
    out.WriteUInt32(m_chunkRows);
    out.WriteFloat(m_texelsPerUnit);
    writer.PopChunk();
    m_composite->Save(writer);
    writer.PopChunk();
}

// Overwrites both sides, so a limit set by ClampTextureSize is lost and has to be applied again
// after this runs.
void TerrainTextureLoad::UpdateTextureSize()
{
    m_textureWidth = TextureSize(m_texelsPerUnit, m_settings.detailShift, m_spacing, m_width);
    m_textureHeight = TextureSize(m_texelsPerUnit, m_settings.detailShift, m_spacing, m_height);
}

// Each side is cut on its own: 16384 x 4096 with a limit of 8192 becomes 8192 x 4096, which
// changes the proportions. The texels per unit stay as they were.
void TerrainTextureLoad::ClampTextureSize(int32_t maxSide)
{
    if (maxSide <= 0 || (m_textureWidth <= maxSide && m_textureHeight <= maxSide))
    {
        return;
    }
    // Traced before the cut, so the message shows the size that was wanted.
    dbTracef("RENDERING -- terrain texture of %d x %d held to the device's %d texels a side",
             m_textureWidth, m_textureHeight, maxSide);
    m_textureWidth = std::min(m_textureWidth, maxSide);
    m_textureHeight = std::min(m_textureHeight, maxSide);
}
}  // namespace Dirt
