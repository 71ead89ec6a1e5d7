/*
 * Holds baked ground-plane lighting and answers queries by position: blended or nearest-cell
 * coefficients, and the closest reflection probe. The image and cell setters check their input
 * before replacing a member, so a refused call leaves the old data standing. Cells must be set
 * before sampling gives anything but zeros, and before a light map target can be sized, because
 * both work from the bounds that SetCells stores. A change of a probe's cube map goes out two
 * ways: a raised version number that readers compare with the one they last saw, and direct calls
 * to the registered observers.
 */
#include "shared/renderanim/lightgridimpl.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/debug/trace.h"
#include "engine/prismel/device.h"
#include "engine/prismel/pngfile.h"
#include "engine/prismel/rendersurface.h"
#include "engine/prismel/texture.h"
#include "engine/util/dictionary.h"
#include "engine/util/systemconfig.h"
#include "shared/renderanim/textureset.h"

namespace
{
constexpr const char* kLightMapName = "lightmap texture";
constexpr const char* kNormalsName = "terrain normals texture";
constexpr const char* kProbeCubeName = "Environment Probe cubemap";

std::unique_ptr<pm::Texture> MakeTexture(const pm::Texture::Format& format, const char* name)
{
    if (pm::Device* device = pm::Device::Instance())
    {
        return device->CreateTexture(format, name, pm::Texture::kUsageManaged);
    }
    // With no device running the texture is built directly, so the format is checked here first
    // and a bad one gives null, which callers must handle.
    if (!pm::IsValidTextureFormat(format))
    {
        return nullptr;
    }
    return std::make_unique<pm::Texture>(format, name, pm::Texture::kUsageManaged);
}

// A 32-bit colour texture holding the PNG's pixels; false for bytes that are no PNG.
bool TextureFromPNG(const std::vector<uint8_t>& png, const char* name,
                    std::unique_ptr<pm::Texture>& out)
{
    if (png.empty())
    {
        // Empty input is a valid request to drop the texture, so it counts as success and the
        // caller then stores the empty bytes as well.
        out.reset();
        return true;
    }
    const std::optional<pm::PNGImage> image = pm::ReadPNG(png.data(), png.size());
    if (!image.has_value())
    {
        return false;
    }
    pm::Texture::Format format;
    format.width = image->width;
    format.height = image->height;
    format.texelType = pm::Texture::kTexelColour32Alpha;
    std::unique_ptr<pm::Texture> texture = MakeTexture(format, name);
    if (texture == nullptr)
    {
        return false;
    }
    // Texels are 0xAARRGGBB words, as the picture holds them.
    const auto* bytes = reinterpret_cast<const uint8_t*>(image->pixels.data());
    if (!texture->Upload(bytes, image->pixels.size() * sizeof(uint32_t)))
    {
        return false;
    }
    // `out` is replaced only after the upload has succeeded, so each failure above leaves the
    // caller's old texture in place.
    out = std::move(texture);
    return true;
}

int32_t PostProcessingSetting()
{
    // The configuration may not be set up yet when a probe is made, so it is asked for a value
    // only once it is initialized.
    if (!SystemConfig::IsInitialized())
    {
        return SystemConfig::kUnset;
    }
    return SystemConfig::Instance().GetSetting(Dictionary::Instance().GetKey("PostProcessing"));
}

float DistanceSq(const Math::Vector3f& a, const Math::Vector3f& b)
{
    const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return dx * dx + dy * dy + dz * dz;
}
}  // namespace

LightGridImpl::~LightGridImpl()
{
    // The cube maps go before the observers are called, so OnLightGridDestroyed must not follow a
    // probe's environmentMap. Nor may it add or remove observers, since that would change the
    // vector being walked.
    for (auto& [id, probe] : m_probes)
    {
        probe->cubeMap.reset();
    }
    for (LightGridObserver* observer : m_observers)
    {
        observer->OnLightGridDestroyed(*this);
    }
}

bool LightGridImpl::SetCells(float minX, float maxX, float minZ, float maxZ, int32_t columns,
                             int32_t rows, std::vector<LightGridCell> cells, float gridFloat)
{
    // The side limits are tested before the product, so negative counts never reach the cast to
    // size_t and the largest grid is 256 x 256 = 65536 cells.
    if (columns < 1 || rows < 1 || columns > kMaxSide || rows > kMaxSide ||
        cells.size() != static_cast<size_t>(columns) * static_cast<size_t>(rows))
    {
        return false;
    }
    // Bounds that are not numbers or are empty on an axis would divide by zero when sampling.
    if (!std::isfinite(minX) || !std::isfinite(maxX) || !std::isfinite(minZ) ||
        !std::isfinite(maxZ) || !(maxX > minX) || !(maxZ > minZ))
    {
        return false;
    }
    m_minX = minX;
    m_maxX = maxX;
    m_minZ = minZ;
    m_maxZ = maxZ;
    m_columns = columns;
    m_rows = rows;
    // From here on the cells are non-empty and the bounds have a positive extent. Sampling relies
    // on this pair: it tests only for empty cells before dividing by the extents.
    m_cells = std::move(cells);
    m_gridFloat = gridFloat;
    return true;
}

bool LightGridImpl::SetLightMapImage(std::vector<uint8_t> png)
{
    if (!TextureFromPNG(png, kLightMapName, m_lightMap))
    {
        return false;
    }
    // The bytes are kept only once they have given a texture (or removed it), so a refused PNG
    // replaces neither of the two.
    m_lightMapPNG = std::move(png);
    return true;
}

bool LightGridImpl::SetTerrainNormalsImage(std::vector<uint8_t> png)
{
    if (!TextureFromPNG(png, kNormalsName, m_normals))
    {
        return false;
    }
    m_normalsPNG = std::move(png);
    return true;
}

bool LightGridImpl::CreateLightMapTarget(bool floatFormat)
{
    pm::Texture::Format format;
    // Clamping as floats comes first because converting a float beyond the integer range is
    // undefined. An extent of 300.7 gives 300 texels; bounds still at their initial zeros give 0
    // and are refused below.
    format.width = static_cast<int32_t>(std::clamp(m_maxX - m_minX, 0.0f, 1.0e6f));
    format.height = static_cast<int32_t>(std::clamp(m_maxZ - m_minZ, 0.0f, 1.0e6f));
    format.texelType = floatFormat ? pm::Texture::kTexelVector4f : pm::Texture::kTexelColour32Alpha;
    if (format.width < 1 || format.height < 1 || !pm::IsValidTextureFormat(format))
    {
        return false;
    }
    std::unique_ptr<pm::Texture> target = MakeTexture(format, "LightGrid lightmap texture");
    if (target == nullptr)
    {
        return false;
    }
    m_lightMap = std::move(target);
    return true;
}

void LightGridImpl::EnsureFilterableLightMap()
{
    if (const pm::Device* device = pm::Device::Instance())
    {
        EnsureFilterableLightMap((device->GetCaps().featureFlags & kFloatFilteringCap) != 0);
    }
}

void LightGridImpl::EnsureFilterableLightMap(bool canFilterFloat)
{
    if (canFilterFloat || m_lightMap == nullptr ||
        m_lightMap->GetFormat().texelType != pm::Texture::kTexelVector4f)
    {
        return;
    }
    dbTracef(
        "LIGHTMAP -- WARNING: Graphics Card doesn't support filtering floating point "
        "textures, using a 8 bit one for the light map");
    // The member is empty from here until one of the two exits below: the finished copy goes in on
    // success, the old map goes back on failure.
    std::unique_ptr<pm::Texture> old = std::move(m_lightMap);
    const int32_t width = old->GetFormat().width;
    const int32_t height = std::max(old->GetFormat().height, 1);
    // Each texel's four floats (r, g, b, a in [0, 1]) to 8-bit 0xAARRGGBB, over the whole map.
    const std::vector<uint8_t> floats = old->GetBytes();
    bool copied = false;
    pm::Texture::Format format = old->GetFormat();
    format.texelType = pm::Texture::kTexelColour32Alpha;
    // One width x height block of texels is converted and uploaded, so the copy asks for no mip
    // levels.
    format.mipFlag = 0;
    std::unique_ptr<pm::Texture> target = MakeTexture(format, "LightGrid lightmap texture");
    const size_t texels = static_cast<size_t>(width) * static_cast<size_t>(height);
    // A source texel takes 16 bytes (four 4-byte floats). The size test keeps the loop from
    // reading past the end of the old map's bytes.
    if (target != nullptr && floats.size() >= texels * 16)
    {
        std::vector<uint8_t> bytes(texels * 4);
        for (size_t i = 0; i < texels; ++i)
        {
            float rgba[4];
            std::memcpy(rgba, &floats[i * 16], sizeof(rgba));
            // Adding 0.5 rounds to the nearest step instead of truncating: 0.5 becomes 128.0 and
            // is stored as 128, while 1.0 becomes 255.5 and is stored as 255. Values outside 0 to
            // 1 are clamped so that they can't spill into a neighbouring channel.
            const auto byte = [](float v)
            { return static_cast<uint32_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); };
            // Alpha moves from last place among the floats to the top byte. For example (1, 0.5,
            // 0, 1) packs to 0xFFFF8000.
            const uint32_t texel =
                byte(rgba[3]) << 24 | byte(rgba[0]) << 16 | byte(rgba[1]) << 8 | byte(rgba[2]);
            std::memcpy(&bytes[i * 4], &texel, sizeof(texel));
        }
        copied = target->Upload(bytes.data(), bytes.size());
    }
    if (!copied)
    {
        dbTracef(
            "LIGHTMAP -- WARNING: Failed to copy 16 bit light map into 8 bit one, will use "
            "the 16 bit one thus having filtering artifacts");
        m_lightMap = std::move(old);
        return;
    }
    m_lightMap = std::move(target);
}

EnvironmentProbe* LightGridImpl::AddEnvironmentProbe(const Math::Vector3f& position)
{
    if (m_probes.size() >= kMaxProbes)
    {
        return nullptr;
    }
    auto probe = std::make_unique<EnvironmentProbe>();
    probe->grid = this;
    probe->position = position;
    probe->id = m_nextProbeId++;
    // The surface format chosen here also fixes the texel type of the cube map below, and with it
    // which cube map files SetProbeCubeMap will accept for this probe.
    probe->surfaceFormat =
        PostProcessingSetting() >= 2 ? pm::kSurfaceRGBA16FTexture : pm::kSurfaceRGBA8Texture;
    pm::Texture::Format format;
    format.width = EnvironmentProbe::kCubeSide;
    format.height = EnvironmentProbe::kCubeSide;
    format.dimension = pm::Texture::kDimensionCube;
    format.texelType = probe->surfaceFormat == pm::kSurfaceRGBA16FTexture
                           ? pm::Texture::kTexelVector4f
                           : pm::Texture::kTexelColour32Alpha;
    probe->cubeMap = MakeTexture(format, kProbeCubeName);
    // The region part of the probe holds a plain pointer to the texture the probe owns. Code that
    // replaces cubeMap must set this pointer again.
    probe->environmentMap = probe->cubeMap.get();
    // Taken before the unique_ptr is moved into the table. The probe lives on the heap, so the
    // returned pointer stays good when the table grows.
    EnvironmentProbe* added = probe.get();
    // Ids only grow, so appending keeps the table in id order.
    m_probes.emplace_back(added->id, std::move(probe));
    for (LightGridObserver* observer : m_observers)
    {
        observer->OnProbeAdded(*added);
    }
    return added;
}

void LightGridImpl::SetProbeCubeMap(EnvironmentProbe& probe, const std::string& name)
{
    std::string path = std::string(EnvironmentProbe::kCubeMapFolder) + name;
    if (path.size() > EnvironmentProbe::kMaxNameLength)
    {
        path.resize(EnvironmentProbe::kMaxNameLength);
    }
    std::unique_ptr<pm::Texture> loaded;
    if (!name.empty())
    {
        loaded = ra::LoadDeviceTexture(path.c_str(), 0);
    }
    // The picture is copied into the existing cube map and the loaded texture is dropped at the
    // end of the call. Keeping the same texture object means environmentMap pointers already
    // handed out remain valid.
    if (loaded != nullptr && probe.cubeMap != nullptr)
    {
        const pm::Texture::Format& from = loaded->GetFormat();
        const pm::Texture::Format& to = probe.cubeMap->GetFormat();
        bool copied = from.dimension == pm::Texture::kDimensionCube && from.width == to.width &&
                      from.texelType == to.texelType;
        // `copied` starts as the result of the format test, so a mismatch skips the loop, and the
        // first face that fails ends it.
        for (int32_t face = 0; copied && face < 6; ++face)
        {
            pm::Texture::Region region;
            region.face = face;
            copied = probe.cubeMap->CopyRegion(*loaded, region, region);
        }
        if (copied)
        {
            probe.name = name.substr(0, EnvironmentProbe::kMaxNameLength);
        }
    }
    // Raising the version makes UpdateObjectLighting sample again for objects that have not moved.
    ++m_version;
    for (LightGridObserver* observer : m_observers)
    {
        observer->OnProbeChanged(probe);
    }
}

const EnvironmentProbe* LightGridImpl::FindNearestProbe(const Math::Vector3f& position) const
{
    const EnvironmentProbe* nearest = nullptr;
    float best = 0.0f;
    for (const auto& [id, probe] : m_probes)
    {
        const float d = DistanceSq(probe->position, position);
        // The strict comparison keeps the earlier probe on equal distances, which is the one with
        // the lower id.
        if (nearest == nullptr || d < best)
        {
            nearest = probe.get();
            best = d;
        }
    }
    return nearest;
}

const LightGridRegion* LightGridImpl::FindNearestRegion(const Math::Vector3f& position) const
{
    return FindNearestProbe(position);
}

void LightGridImpl::AddObserver(LightGridObserver* observer)
{
    if (observer != nullptr &&
        std::find(m_observers.begin(), m_observers.end(), observer) == m_observers.end())
    {
        m_observers.push_back(observer);
    }
}

void LightGridImpl::RemoveObserver(LightGridObserver* observer)
{
    m_observers.erase(std::remove(m_observers.begin(), m_observers.end(), observer),
                      m_observers.end());
}

void LightGridImpl::Sample(const Math::Vector3f& position, Coefficients& out) const
{
    if (m_cells.empty())
    {
        out = Coefficients{};
        return;
    }
    // Positions outside the grid take the light of its nearest edge.
    const float x = std::clamp(position.x, m_minX, m_maxX);
    const float z = std::clamp(position.z, m_minZ, m_maxZ);
    const float fx = (x - m_minX) / (m_maxX - m_minX) * static_cast<float>(m_columns);
    const float fz = (z - m_minZ) / (m_maxZ - m_minZ) * static_cast<float>(m_rows);
    // Cell centres lie at half-integer coordinates, hence the 0.5. With 4 columns over 0 to 32, x
    // = 10 gives fx = 1.25, so c0 = 0, c1 = 1 and u = 0.75: three quarters of the way from the
    // centre at 4 to the centre at 12.
    const int32_t c0 = std::clamp(static_cast<int32_t>(std::floor(fx - 0.5f)), 0, m_columns - 1);
    const int32_t c1 = std::clamp(c0 + 1, 0, m_columns - 1);
    const int32_t r0 = std::clamp(static_cast<int32_t>(std::floor(fz - 0.5f)), 0, m_rows - 1);
    const int32_t r1 = std::clamp(r0 + 1, 0, m_rows - 1);
    // Clamping u and v handles the border half-cells. In the same grid x = 2 gives fx = 0.25 and
    // c0 = 0, where u would be -0.25; held at 0, it takes column 0 alone.
    const float u = std::clamp(fx - static_cast<float>(c0) - 0.5f, 0.0f, 1.0f);
    const float v = std::clamp(fz - static_cast<float>(r0) - 0.5f, 0.0f, 1.0f);
    const auto cell = [&](int32_t column, int32_t row) -> const Coefficients&
    {
        return m_cells[static_cast<size_t>(column) + static_cast<size_t>(row) * m_columns]
            .coefficients;
    };
    // The four cells blended in one pass over the coefficients.
    const Coefficients& a = cell(c0, r1);
    const Coefficients& b = cell(c1, r1);
    const Coefficients& c = cell(c0, r0);
    const Coefficients& d = cell(c1, r0);
    // The four weights sum to 1, so equal cells blend to their own value. v weighs row r1, which a
    // and b come from; u weighs column c1, which b and d come from.
    const float wa = (1.0f - u) * v;
    const float wb = u * v;
    const float wc = (1.0f - u) * (1.0f - v);
    const float wd = u * (1.0f - v);
    for (size_t k = 0; k < out.size(); ++k)
    {
        out[k].x = a[k].x * wa + b[k].x * wb + c[k].x * wc + d[k].x * wd;
        out[k].y = a[k].y * wa + b[k].y * wb + c[k].y * wc + d[k].y * wd;
        out[k].z = a[k].z * wa + b[k].z * wb + c[k].z * wc + d[k].z * wd;
    }
}

void LightGridImpl::SampleNearest(const Math::Vector3f& position, Coefficients& out) const
{
    out = Coefficients{};
    if (m_cells.empty())
    {
        return;
    }
    const float x = std::clamp(position.x, m_minX, m_maxX);
    const float z = std::clamp(position.z, m_minZ, m_maxZ);
    // Truncation picks the cell that contains the position, with no half-cell shift: x = 10 in 4
    // columns over 0 to 32 gives 1.25, so column 1. At the upper bound the quotient equals the
    // column count, and the clamp brings it back to the last column.
    const int32_t column = std::clamp(
        static_cast<int32_t>((x - m_minX) / (m_maxX - m_minX) * static_cast<float>(m_columns)), 0,
        m_columns - 1);
    const int32_t row = std::clamp(
        static_cast<int32_t>((z - m_minZ) / (m_maxZ - m_minZ) * static_cast<float>(m_rows)), 0,
        m_rows - 1);
    out = m_cells[static_cast<size_t>(column) + static_cast<size_t>(row) * m_columns].coefficients;
}

void SampleLightGrid(const LightGridImpl& grid, const Math::Vector3f& position,
                     LightGrid::Coefficients& out)
{
    grid.Sample(position, out);
}
