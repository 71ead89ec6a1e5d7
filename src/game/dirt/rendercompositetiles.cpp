/*
 * Keeps the terrain's tile layers (pairs of names with the textures found for them), the mask
 * images with their device textures, and a byte of layer bits for each chunk. Names, images and
 * bits are what is saved; the textures are derived from them, so changes pass through Reload for a
 * layer and SetMask for a mask. World bounds and chunk grid have to be set before the defaults are
 * installed or a folder is loaded, because they size the default masks and the usage bytes.
 * PrepareChunk then hands the result to the shader chunk by chunk.
 */
#include "game/dirt/rendercompositetiles.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "engine/filesystem/pathutil.h"
#include "engine/prismel/texture.h"
#include "engine/util/dictionary.h"
#include "game/dirt/meshshaders.h"
#include "game/dirt/terrainstats.h"
#include "shared/renderanim/imagechunk.h"
#include "shared/renderanim/texturebuilder.h"
#include "shared/renderanim/textureset.h"

namespace Dirt::TT
{
namespace
{
constexpr uint32_t kTilesVersion = 3001;         // RCTI
constexpr uint32_t kSkippedTilesVersion = 2000;  // an RCTI of this version holds nothing we read
// Folders up to this version have no USAG chunk; LoadTiles fills the usage itself.
constexpr uint32_t kLastVersionWithoutUsage = 3000;
constexpr uint32_t kPartsVersion = 1000;       // HEAD, LAYR, MASK, USAG
constexpr uint32_t kLayerVersion = 1001;       // a layer's DATA
constexpr uint32_t kLayerWithFloats = 1000;    // that DATA with three unused floats
constexpr size_t kMaxStoredNameLength = 1023;  // characters of a stored layer name kept
constexpr const char* kTileFolder = "art/terrain_textures/tiles";
constexpr const char* kLayerFolder = "art/terrain_textures/layers";
constexpr const char* kDefaultLayerName = "default_textures/default";
constexpr const char* kMaskName = "Terrain Tile Mask Texture";
constexpr const char* kNameSource = "terrain tile layer";
// The default layers: our own dirt tile on both sides of layer 0.
constexpr const char* kDefaultTile = "dirt";

// LoadTiles calls this only while it still reads into locals, so a refusal leaves the tiles as
// they were.
[[noreturn]] void Refuse(const std::string& what)
{
    throw fs::Chunky::Exception("terrain tiles: " + what);
}

// Lower case with forward slashes.
std::string NormaliseName(std::string_view name)
{
    std::string out(name);
    for (char& c : out)
    {
        // MakeRelativePath compares with the lower-case kTileFolder byte by byte, which works only
        // on names in this form.
        c = c == '\\' ? '/' : static_cast<char>(base::ToLowerAscii(c));
    }
    return out;
}

// A plain relative path under the tile folder: no alias or drive, no "..", no leading
// separator, at most 259 bytes.
bool IsPlainTileName(const std::string& name)
{
    return !fs::HasAlias(name) && ra::IsSafeTextureName(name);
}

// The order of the pair counts: "dirt" and "sand" give
// "data:art/terrain_textures/layers/dirt/sand/cubemap", the reverse another path.
std::string LayerTexturePath(const std::string& a, const std::string& b)
{
    return std::string("data:") + kLayerFolder + "/" + a + "/" + b + "/cubemap";
}

// "dirt" gives "data:art/terrain_textures/tiles/dirt_dif".
std::string TilePath(const std::string& name)
{
    return std::string("data:") + kTileFolder + "/" + name + "_dif";
}

// An image filled with one colour, of which only the third component varies. A side of 0, which
// the bounds give when they are unset or reversed, becomes 1.
std::unique_ptr<Image_RGBA32> SolidMask(uint32_t width, uint32_t depth, uint8_t red)
{
    auto image = std::make_unique<Image_RGBA32>();
    // Within what a saved image may hold.
    image->Allocate(std::clamp(width, 1u, kMaxImageChunkSide),
                    std::clamp(depth, 1u, kMaxImageChunkSide), true);
    Fill(*image, Math::Colour{0, 0, red, 0});
    image->SetName(kMaskName);
    return image;
}

// The id comes from the texture's name, so textures of equal name give equal ids; no texture gives
// 0.
uint32_t KeyOf(const pm::Texture* texture)
{
    return texture != nullptr ? Dictionary::Instance().GetKey(texture->GetName()).GetValue() : 0;
}
}  // namespace

// The state behind the class. The usage vector holds columns * rows bytes at all times, and an
// entry of masks is the device copy of the entry with the same index in maskImages.
struct RenderCompositeTiles::Record
{
    struct Layer
    {
        std::string a;
        std::string b;
        // The texture of the pair, then those of the two tiles alone. They are shared because
        // several layers can hold the one default texture at once.
        std::shared_ptr<const pm::Texture> texture;
        std::shared_ptr<const pm::Texture> textureA;
        std::shared_ptr<const pm::Texture> textureB;
    };

    // When null, no texture is made, but names, mask images and usage can still be edited, loaded
    // and saved.
    pm::Device* device = nullptr;
    float minX = 0.0f;
    float maxX = 0.0f;
    float minZ = 0.0f;
    float maxZ = 0.0f;
    uint32_t columns = 0;
    uint32_t rows = 0;
    uint32_t maskWidth = 0;
    uint32_t maskDepth = 0;
    std::array<Layer, kLayerCount> layers;
    std::array<std::unique_ptr<Image>, kMaxMasks> maskImages;
    std::array<std::unique_ptr<pm::Texture>, kMaxMasks> masks;
    std::shared_ptr<const pm::Texture> defaultTexture;
    // Kept apart from the pointer so that a default that failed to load is not tried again for
    // every layer that needs it.
    bool defaultTried = false;
    std::function<void(uint32_t, uint32_t)> chunkChanged;
    // Row by row, bit i for layer i. In a grid 4 columns wide, column 2 of row 1 is byte 1 * 4 + 2
    // = 6.
    std::vector<uint8_t> usage;

    // The default layer texture, loaded once.
    std::shared_ptr<const pm::Texture> Default()
    {
        if (!defaultTried)
        {
            defaultTried = true;
            defaultTexture = ra::LoadDeviceTexture(
                LayerTexturePath(kDefaultLayerName, kDefaultLayerName).c_str(), 0);
        }
        return defaultTexture;
    }

    // Can still return null, when the default texture fails to load as well.
    std::shared_ptr<const pm::Texture> LoadOr(const std::string& path)
    {
        std::shared_ptr<const pm::Texture> texture = ra::LoadDeviceTexture(path.c_str(), 0);
        return texture != nullptr ? texture : Default();
    }

    // Finds the textures for the layer's current names. A missing or refused name puts the default
    // in all three slots; otherwise each slot falls back by itself, so a pair without a combined
    // texture can still show its two tiles.
    void Reload(Layer& layer)
    {
        if (device == nullptr)
        {
            return;
        }
        const bool named = !layer.a.empty() && !layer.b.empty();
        // One content message for a layer whose names leave the tile folder.
        for (const std::string* name : {&layer.a, &layer.b})
        {
            // An empty name means an unset layer and gets no message.
            if (!name->empty() && !IsPlainTileName(*name))
            {
                ra::ReportUnsafeTextureName(*name, kNameSource);
                break;
            }
        }
        // Names arrive from saved folders and from SetLayer alike; testing them here, before a
        // path is built, covers both.
        if (!named || !IsPlainTileName(layer.a) || !IsPlainTileName(layer.b))
        {
            layer.texture = Default();
            layer.textureA = layer.texture;
            layer.textureB = layer.texture;
            return;
        }
        layer.texture = LoadOr(LayerTexturePath(layer.a, layer.b));
        layer.textureA = LoadOr(TilePath(layer.a));
        layer.textureB = LoadOr(TilePath(layer.b));
    }

    // Takes over the image and rebuilds the device texture from it. A null image clears the slot;
    // an image of another type is kept, but without a texture.
    void SetMask(uint32_t index, std::unique_ptr<Image> image)
    {
        masks[index].reset();
        if (device != nullptr && image != nullptr && image->GetType() == IMAGETYPE_RGBA32)
        {
            // The builder may shrink the image it is given: it works on a copy.
            Image_RGBA32 copy;
            copy.Allocate(image->GetWidth(), image->GetHeight(), true);
            // The raw copy relies on both images having the same type, width and height, hence the
            // type test above.
            std::memcpy(copy.GetData(), image->GetData(), copy.GetDataSize());
            copy.SetName(kMaskName);
            masks[index] =
                ra::TextureBuilder::Image2Texture(copy, pm::Texture::kTexelColour32Alpha, false, 0);
        }
        // Moved last, since the texture is built from the image first.
        maskImages[index] = std::move(image);
    }

    bool InGrid(uint32_t column, uint32_t row) const { return column < columns && row < rows; }
};

RenderCompositeTiles::RenderCompositeTiles(pm::Device* device) : m_tiles(std::make_unique<Record>())
{
    m_tiles->device = device;
}

RenderCompositeTiles::~RenderCompositeTiles() = default;

void RenderCompositeTiles::SetTileWorldBounds(float minX, float maxX, float minZ, float maxZ)
{
    Record& t = *m_tiles;
    t.minX = minX;
    t.maxX = maxX;
    t.minZ = minZ;
    t.maxZ = maxZ;
    // Whole world units, fraction dropped: -256 to 256.5 gives 512. Reversed, empty or NaN extents
    // give 0, and the upper limit of 2^32 keeps the cast to uint32_t defined.
    const auto extent = [](float low, float high)
    {
        const float size = high - low;
        return size > 0.0f && size < 4294967296.0f ? static_cast<uint32_t>(size) : 0u;
    };
    // Only the next default masks take this size; masks already set keep theirs.
    t.maskWidth = extent(minX, maxX);
    t.maskDepth = extent(minZ, maxZ);
}

void RenderCompositeTiles::SetTileChunkGrid(uint32_t columns, uint32_t rows)
{
    m_tiles->columns = columns;
    m_tiles->rows = rows;
    // Clears the bits of every chunk, so that PrepareChunk reports nothing to draw until usage is
    // set, installed or loaded.
    m_tiles->usage.assign(static_cast<size_t>(columns) * rows, 0);
}

// Names layer 0 only and turns on just its bit in every chunk; the other layers keep the names
// they have.
void RenderCompositeTiles::InstallDefaultLayers()
{
    Record& t = *m_tiles;
    t.layers[0].a = kDefaultTile;
    t.layers[0].b = kDefaultTile;
    t.SetMask(0, SolidMask(t.maskWidth, t.maskDepth, 255));
    t.SetMask(1, SolidMask(t.maskWidth, t.maskDepth, 0));
    std::fill(t.usage.begin(), t.usage.end(), uint8_t{1});
    // After the names are set, as the textures are looked up from them.
    ReloadLayers();
}

void RenderCompositeTiles::SetChunkChangedCallback(
    std::function<void(uint32_t column, uint32_t row)> callback)
{
    m_tiles->chunkChanged = std::move(callback);
}

// 0 outside the grid, which PrepareChunk treats like a chunk without layers.
uint8_t RenderCompositeTiles::GetChunkLayerUsage(uint32_t column, uint32_t row) const
{
    const Record& t = *m_tiles;
    return t.InGrid(column, row) ? t.usage[static_cast<size_t>(row) * t.columns + column] : 0;
}

// The image stays owned here and is gone once its slot is set again; null for an empty slot or an
// index out of range.
const Image* RenderCompositeTiles::GetMaskImage(uint32_t mask) const
{
    return mask < kMaxMasks ? m_tiles->maskImages[mask].get() : nullptr;
}

// The image is taken by value, so with an index out of range it is simply destroyed.
void RenderCompositeTiles::SetMaskImage(uint32_t mask, std::unique_ptr<Image> image)
{
    if (mask < kMaxMasks)
    {
        m_tiles->SetMask(mask, std::move(image));
    }
}

// Reads the whole folder into locals and only then changes the tiles. The chunk grid must already
// be the one the folder was saved with.
void RenderCompositeTiles::LoadTiles(fs::Chunky& reader)
{
    Record& t = *m_tiles;
    const fs::Chunky::ChunkHeader folder = reader.ReadFolderChunk("RCTI", kTilesVersion);
    // Not an error: the folder is stepped over and the tiles stay as they are.
    if (folder.GetVersion() == kSkippedTilesVersion)
    {
        reader.PopChunk();
        return;
    }
    if (folder.GetVersion() > kTilesVersion)
    {
        Refuse("RCTI of unknown version " + std::to_string(folder.GetVersion()));
    }
    fs::ByteStreamAdapter& in = reader.GetAdapter();
    reader.ReadDataChunk("HEAD", kPartsVersion);
    const uint32_t layerCount = in.ReadUInt32();
    const uint32_t maskCount = in.ReadUInt32();
    reader.PopChunk();
    // Tested before the masks are read, because the count indexes an array of kMaxMasks entries.
    if (maskCount > kMaxMasks)
    {
        Refuse("mask count " + std::to_string(maskCount) + " above " + std::to_string(kMaxMasks));
    }

    // Each stored layer is a chunk of its own: a count the folder does not hold runs out of
    // chunks before anything is sized from it.
    std::vector<std::pair<std::string, std::string>> names;
    reader.ReadFolderChunk("LAYR", kPartsVersion);
    for (uint32_t i = 0; i < layerCount; ++i)
    {
        fs::Chunky::ChunkHeader next;
        if (!reader.PeekNextChunk(next))
        {
            Refuse("layer count " + std::to_string(layerCount) + " beyond the layers stored");
        }
        const fs::Chunky::ChunkHeader data = reader.ReadDataChunk("DATA", kLayerVersion);
        std::string a;
        std::string b;
        in.ReadString(a, kMaxStoredNameLength);
        in.ReadString(b, kMaxStoredNameLength);
        if (data.GetVersion() <= kLayerWithFloats)
        {
            in.ReadFloat();
            in.ReadFloat();
            in.ReadFloat();
        }
        reader.PopChunk();
        // Surplus layers are still read, to get past their chunks, but dropped. This keeps names
        // within the bounds of the layer array when it is applied below.
        if (i < kLayerCount)
        {
            names.emplace_back(NormaliseName(a), NormaliseName(b));
        }
    }
    reader.PopChunk();

    std::array<std::unique_ptr<Image>, kMaxMasks> masks;
    reader.ReadFolderChunk("MASK", kPartsVersion);
    for (uint32_t i = 0; i < maskCount; ++i)
    {
        masks[i].reset(ReadImageChunk(reader));
        // SetMask would keep such an image without a texture; refusing it here comes before
        // anything has changed.
        if (masks[i]->GetType() != IMAGETYPE_RGBA32)
        {
            Refuse("mask " + std::to_string(i) + " is not a 32-bit colour image");
        }
        masks[i]->SetName(kMaskName);
    }
    reader.PopChunk();

    std::vector<uint8_t> usage;
    if (folder.GetVersion() <= kLastVersionWithoutUsage)
    {
        // Without stored usage every layer counts as used in every chunk.
        usage.assign(static_cast<size_t>(t.columns) * t.rows, 0xFF);
    }
    else
    {
        reader.ReadDataChunk("USAG", kPartsVersion);
        const uint32_t columns = in.ReadUInt32();
        const uint32_t rows = in.ReadUInt32();
        // Compared before the buffer is sized, so its size comes from the known grid and not from
        // the numbers in the folder.
        if (columns != t.columns || rows != t.rows)
        {
            Refuse("usage grid " + std::to_string(columns) + " x " + std::to_string(rows) +
                   " for a chunk grid of " + std::to_string(t.columns) + " x " +
                   std::to_string(t.rows));
        }
        usage.resize(static_cast<size_t>(columns) * rows);
        in.ReadBytes(usage.data(), usage.size());
        reader.PopChunk();
    }
    reader.PopChunk();  // RCTI

    // Everything read: the tiles take it.
    for (size_t i = 0; i < names.size(); ++i)
    {
        t.layers[i].a = std::move(names[i].first);
        t.layers[i].b = std::move(names[i].second);
    }
    // As with the layers above, slots past the stored count keep what they had.
    for (uint32_t i = 0; i < maskCount; ++i)
    {
        t.SetMask(i, std::move(masks[i]));
    }
    t.usage = std::move(usage);
    // Loading does not call chunkChanged; only SetChunkLayerUsage does.
    ReloadLayers();
}

void RenderCompositeTiles::SaveTiles(fs::Chunky& writer) const
{
    const Record& t = *m_tiles;
    fs::ByteStreamAdapter& out = writer.GetAdapter();
    uint32_t maskCount = 0;
    // The folder stores a count but no mask indices, so the unbroken run from mask 0 is what gets
    // saved: masks 0 and 1 set give 2, an empty slot 0 gives 0.
    while (maskCount < kMaxMasks && t.maskImages[maskCount] != nullptr)
    {
        ++maskCount;
    }
    // The order HEAD, LAYR, MASK, USAG is the one LoadTiles reads in; change both together.
    writer.WriteFolderChunk("RCTI", kTilesVersion);
    writer.WriteDataChunk("HEAD", kPartsVersion);
    out.WriteUInt32(kLayerCount);
    out.WriteUInt32(maskCount);
    writer.PopChunk();
    writer.WriteFolderChunk("LAYR", kPartsVersion);
    for (const Record::Layer& layer : t.layers)
    {
        writer.WriteDataChunk("DATA", kLayerVersion);
        out.WriteString(layer.a);
        out.WriteString(layer.b);
        writer.PopChunk();
    }
    writer.PopChunk();
    writer.WriteFolderChunk("MASK", kPartsVersion);
    for (uint32_t i = 0; i < maskCount; ++i)
    {
        WriteImageChunk(writer, *t.maskImages[i]);
    }
    writer.PopChunk();
    writer.WriteDataChunk("USAG", kPartsVersion);
    // The grid goes ahead of the bytes so that loading can compare it first.
    out.WriteUInt32(t.columns);
    out.WriteUInt32(t.rows);
    out.WriteBytes(t.usage.data(), t.usage.size());
    writer.PopChunk();
    writer.PopChunk();
}

// Sets layers, masks and active bits on the shader in any case; false means the chunk has no layer
// to draw and is not counted in the statistics.
bool RenderCompositeTiles::PrepareChunk(MeshShaderGeometry& shader, uint32_t column,
                                        uint32_t row) const
{
    const Record& t = *m_tiles;
    std::array<const pm::Texture*, kMaxTileLayers> textures{};
    for (uint32_t i = 0; i < kLayerCount; ++i)
    {
        textures[i] = t.layers[i].texture.get();
    }
    shader.SetLayers(textures, kLayerCount);
    shader.SetMasks(t.masks[0].get(), t.masks[1].get());
    const uint8_t usage = GetChunkLayerUsage(column, row);
    for (uint32_t i = 0; i < kLayerCount; ++i)
    {
        // A usage of 1, as the defaults give, turns on layer 0 and turns off the rest, so nothing
        // remains from the chunk prepared before.
        shader.SetLayerActive(i, (usage >> i & 1u) != 0);
    }
    if (usage == 0)
    {
        return false;
    }
    AddTerrainStat(TerrainStat::kTileRenderCalls, 1.0f);
    return true;
}

// Appends without clearing the list, and a texture held in several slots is listed once for each.
void RenderCompositeTiles::CollectTileTextureUse(std::vector<uint32_t>& ids) const
{
    const Record& t = *m_tiles;
    for (const Record::Layer& layer : t.layers)
    {
        for (const pm::Texture* texture :
             {layer.texture.get(), layer.textureA.get(), layer.textureB.get()})
        {
            if (texture != nullptr)
            {
                ids.push_back(KeyOf(texture));
            }
        }
    }
    for (const std::unique_ptr<pm::Texture>& mask : t.masks)
    {
        if (mask != nullptr)
        {
            ids.push_back(KeyOf(mask.get()));
        }
    }
}

uint32_t RenderCompositeTiles::GetChunkColumns() const
{
    return m_tiles->columns;
}

uint32_t RenderCompositeTiles::GetChunkRows() const
{
    return m_tiles->rows;
}

uint32_t RenderCompositeTiles::GetMaskWidth() const
{
    return m_tiles->maskWidth;
}

uint32_t RenderCompositeTiles::GetMaskDepth() const
{
    return m_tiles->maskDepth;
}

void RenderCompositeTiles::GetMaskTextures(std::vector<const pm::Texture*>& out) const
{
    out.clear();
    for (const std::unique_ptr<pm::Texture>& mask : m_tiles->masks)
    {
        // Empty slots are passed on as null so that a position in the list is the mask's index.
        out.push_back(mask.get());
    }
}

void RenderCompositeTiles::GetLayerTextures(std::vector<const pm::Texture*>& out) const
{
    out.clear();
    for (const Record::Layer& layer : m_tiles->layers)
    {
        out.push_back(layer.texture.get());
    }
}

const char* RenderCompositeTiles::GetTextureFolder() const
{
    return kTileFolder;
}

// Puts the folder in front without any check; "dirt" becomes
// "data:art/terrain_textures/tiles/dirt", without the "_dif" of the texture itself.
void RenderCompositeTiles::MakeFullPath(std::string& path) const
{
    path = std::string("data:") + kTileFolder + "/" + path;
}

// Accepts the path with or without the "data" alias, in either slash and any case:
// "Data:Art\Terrain_Textures\Tiles\Dirt" becomes "dirt". On false the path is unchanged.
bool RenderCompositeTiles::MakeRelativePath(std::string& path) const
{
    std::string normal = NormaliseName(path);
    if (fs::EqualsNoCase(fs::RetrieveAlias(normal), "data"))
    {
        normal.erase(0, normal.find(':') + 1);
    }
    const std::string folder = std::string(kTileFolder) + "/";
    // The "<=" also turns away the bare folder, which would leave an empty name.
    if (normal.size() <= folder.size() || normal.compare(0, folder.size(), folder) != 0)
    {
        return false;
    }
    path = normal.substr(folder.size());
    return true;
}

void RenderCompositeTiles::GetLayerNames(std::vector<LayerNames>& out) const
{
    out.clear();
    for (const Record::Layer& layer : m_tiles->layers)
    {
        out.emplace_back(layer.a, layer.b);
    }
}

uint32_t RenderCompositeTiles::GetLayerCount() const
{
    return kLayerCount;
}

// The pointer is into the stored name and holds only until that name changes.
const char* RenderCompositeTiles::GetLayerNameA(uint32_t index) const
{
    return index < kLayerCount ? m_tiles->layers[index].a.c_str() : nullptr;
}

const char* RenderCompositeTiles::GetLayerNameB(uint32_t index) const
{
    return index < kLayerCount ? m_tiles->layers[index].b.c_str() : nullptr;
}

bool RenderCompositeTiles::GetLayer(uint32_t index, LayerNames& out) const
{
    if (index >= kLayerCount)
    {
        return false;
    }
    out = {m_tiles->layers[index].a, m_tiles->layers[index].b};
    return true;
}

const pm::Texture* RenderCompositeTiles::GetLayerTexture(uint32_t index) const
{
    return index < kLayerCount ? m_tiles->layers[index].texture.get() : nullptr;
}

const pm::Texture* RenderCompositeTiles::GetLayerTextureA(uint32_t index) const
{
    return index < kLayerCount ? m_tiles->layers[index].textureA.get() : nullptr;
}

const pm::Texture* RenderCompositeTiles::GetLayerTextureB(uint32_t index) const
{
    return index < kLayerCount ? m_tiles->layers[index].textureB.get() : nullptr;
}

// False only for an index out of range. Names that lead to no texture are stored all the same and
// the layer shows the default.
bool RenderCompositeTiles::SetLayer(uint32_t index, const LayerNames& names)
{
    if (index >= kLayerCount)
    {
        return false;
    }
    Record::Layer& layer = m_tiles->layers[index];
    layer.a = NormaliseName(names.first);
    layer.b = NormaliseName(names.second);
    m_tiles->Reload(layer);
    return true;
}

void RenderCompositeTiles::SetChunkLayerUsage(uint32_t column, uint32_t row, uint8_t usage)
{
    Record& t = *m_tiles;
    if (!t.InGrid(column, row))
    {
        return;
    }
    t.usage[static_cast<size_t>(row) * t.columns + column] = usage;
    // Called after the byte is stored, so the handler reads the new usage, and also when the value
    // is the same as before.
    if (t.chunkChanged)
    {
        t.chunkChanged(column, row);
    }
}

void RenderCompositeTiles::ReloadLayers()
{
    // Forgetting the earlier try lets the default be loaded afresh, on the first layer that needs
    // it.
    m_tiles->defaultTried = false;
    m_tiles->defaultTexture.reset();
    for (Record::Layer& layer : m_tiles->layers)
    {
        m_tiles->Reload(layer);
    }
}
}  // namespace Dirt::TT
