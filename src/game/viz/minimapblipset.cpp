/*
 * Packs the pictures of the blip kinds into one page texture, keeps each kind's corners ready at
 * the current scale and rotation, and draws the background and the blips as two triangle lists.
 * BuildBlipPack comes first, since without kinds AddBlip adds nothing and without a pack Draw
 * returns at once. It ends in SetBlipScale, which ends in SetMapRotation, as each step builds on
 * the one before. AddBlip copies the turned corners to a position, so later changes of scale or
 * rotation reach only blips added afterwards. Both lists stay in plain vectors until Draw copies
 * them into vertex buffers.
 */
#include "game/viz/minimapblipset.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <utility>

#include "engine/debug/trace.h"
#include "engine/prismel/device.h"
#include "engine/prismel/shader.h"
#include "engine/prismel/texture.h"
#include "engine/prismel/vertexbuffer.h"
#include "engine/util/dictionary.h"

namespace
{
// The blip page: our own grid of 32 x 32 cells, four across and five down, one cell per kind
// in kind order. Twenty 32 x 32 pictures do not fit a 128 x 128 page, so the page is 128 x 160.
constexpr int32_t kGridColumns = 4;
constexpr int32_t kGridRows = 5;
constexpr int32_t kPageWidth = kGridColumns * MiniMapBlipSet::kMaxBlipSide;
constexpr int32_t kPageHeight = kGridRows * MiniMapBlipSet::kMaxBlipSide;
static_assert(kPageWidth == MiniMapBlipSet::kPageSide &&
              kPageHeight == MiniMapBlipSet::kPageHeight);
static_assert(kGridColumns * kGridRows >= MiniMapBlipSet::kKindCount);

// sqrt(2048): the diagonal of a 32 x 32 blip.
constexpr float kBlipDiagonal = 45.254834f;
constexpr float kPi = 3.14159265f;
// The minimap camera looks along +y, so 0.03 puts the background behind the blips at 0.02.
constexpr float kBackgroundLift = 0.03f;
constexpr size_t kMaxTexturePath = 259;

// x and z are signs that a half size multiplies, so a blip reaches its scaled width to either side
// of its centre: 32 at scale 1 spans 64 world units.
struct Corner
{
    float x, y, z, u, v;
};
// Two triangles of a quad in the x-z plane.
constexpr Corner kCorners[6] = {
    {-1.0f, 0.0f, 1.0f, 1.0f, 1.0f}, {-1.0f, 0.0f, -1.0f, 1.0f, 0.0f},
    {1.0f, 0.0f, -1.0f, 0.0f, 0.0f}, {-1.0f, 0.0f, 1.0f, 1.0f, 1.0f},
    {1.0f, 0.0f, -1.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 1.0f, 0.0f, 1.0f},
};

// The position in this table is the kind number that AddBlip takes and the cell on the page, so
// inserting an entry renumbers the ones behind it.
constexpr std::array<const char*, MiniMapBlipSet::kKindCount> kKindTextures = {
    "generic/mm/VP",
    "generic/mm/Requisition",
    "generic/mm/Power",
    "generic/mm/Squad",
    "generic/mm/Boss",
    "generic/mm/Building",
    "generic/mm/Hero",
    "generic/mm/DeadHero",
    "generic/mm/Vehicle",
    "neutral/minimap/stratagem_supply",
    "neutral/minimap/stratagem_intel",
    "neutral/minimap/stratagem_mentant",
    "generic/mm/hq",
    "generic/mm/vorrak_tunnel",
    "generic/mm/veilpath_gate",
    "generic/mm/turret",
    "ordovars/hud/minimap/icon_relay_beacon",
    "generic/mm/forward_base",
    "generic/mm/vp2",
    "generic/mm/hq2",
};

std::unique_ptr<MiniMapBlipSet> g_blipSet;

// Draws a list through the program with its texture ("tex0"), copying it into the vertex set
// (made, or made larger, as the list needs).
void DrawList(pm::Device& device, pm::SimpleShader& shader, const pm::Texture* texture,
              const std::vector<pm::ImmediateVertex>& list,
              std::unique_ptr<pm::VertexBuffer>& vertices)
{
    if (list.empty() || shader.GetShader() == nullptr)
    {
        return;
    }
    const auto count = static_cast<int32_t>(list.size());
    // The buffer grows to the exact count and never shrinks: after a list of 60 vertices, one of
    // 30 reuses it and one of 66 replaces it.
    if (vertices == nullptr || vertices->GetCount() < count)
    {
        vertices = device.CreateVertexBuffer({{pm::kElementPosition, pm::kDataFloat3, 0},
                                              {pm::kElementDiffuse, pm::kDataBytes4, 0},
                                              {pm::kElementTexCoord0, pm::kDataFloat2, 0}},
                                             std::max(count, 6));
    }
    pm::Texture::LockResult lock;
    // The stride must match the vertex struct (12 + 4 + 8 = 24 bytes), because the copy below is a
    // plain block copy. LockAll comes last, so no early return leaves the buffer locked.
    if (vertices == nullptr ||
        vertices->GetStride() != static_cast<int32_t>(sizeof(pm::ImmediateVertex)) ||
        !vertices->LockAll(lock))
    {
        return;
    }
    std::memcpy(lock.data, list.data(), list.size() * sizeof(pm::ImmediateVertex));
    vertices->Unlock();
    static const Dictionary::Key tex0 = Dictionary::Instance().GetKey("tex0");
    static const Dictionary::Key technique = Dictionary::Instance().GetKey("default");
    pm::SimpleShader::SetVariable(tex0, shader, texture);
    pm::DrawItem item;
    item.shader = shader.GetShader();
    item.technique = technique;
    item.vertices = vertices.get();
    item.primitiveCode = pm::kPrimitiveTriangleList;
    item.count = count;
    item.instanceBlock = &shader.GetDataBuffer();
    device.SubmitDrawItem(item);
}

// The kind's picture ("<root>/<name>.png"), or null when it does not load.
std::unique_ptr<pm::Texture> LoadBlipPicture(pm::Device* device, const std::string& name)
{
    if (device == nullptr)
    {
        return nullptr;
    }
    char path[kMaxTexturePath + 1];
    const int written =
        std::snprintf(path, sizeof(path), "%s/%s.png", MiniMapBlipSet::kTextureRoot, name.c_str());
    // snprintf reports the length it wanted, so a result above 259 means the path was cut short
    // and would name another file.
    if (written < 0 || static_cast<size_t>(written) > kMaxTexturePath)
    {
        return nullptr;
    }
    return device->LoadTexture(path, 0, 0);
}
}  // namespace

// The page texture the blips are drawn from, and what the two lists are drawn with: the
// programs "minimap" and "minimap_blip" and a vertex set for each list (grown as it needs).
struct MiniMapBlipSet::Pack
{
    std::unique_ptr<pm::Texture> page;
    pm::SimpleShader backgroundShader{"minimap"};
    pm::SimpleShader blipShader{"minimap_blip"};
    std::unique_ptr<pm::VertexBuffer> backgroundVertices;
    std::unique_ptr<pm::VertexBuffer> blipVertices;
};

const std::array<const char*, MiniMapBlipSet::kKindCount>& MiniMapBlipSet::KindTextures()
{
    return kKindTextures;
}

MiniMapBlipSet::MiniMapBlipSet() = default;
MiniMapBlipSet::~MiniMapBlipSet() = default;

// Kinds whose picture fails to load stay in the list, with fragment -1, so the numbering holds.
// The previous pack lives until the new one replaces it near the end; the raw page pointer is
// dropped first and set again after that.
void MiniMapBlipSet::BuildBlipPack()
{
    m_kinds.clear();
    m_pageTexture = nullptr;
    m_kinds.resize(kKindCount);

    pm::Device* device = pm::Device::Instance();
    auto pack = std::make_unique<Pack>();
    if (device != nullptr)
    {
        pm::Texture::Format format;
        format.width = kPageWidth;
        format.height = kPageHeight;
        format.texelType = pm::Texture::kTexelColour32Alpha;
        pack->page =
            device->CreateTexture(format, "Minimap Blip Textures", pm::Texture::kUsageManaged);
        if (pack->page != nullptr)
        {
            const uint32_t clear = 0x00000000u;
            pack->page->ResetContents(&clear);
        }
    }

    for (int32_t index = 0; index < kKindCount; ++index)
    {
        MiniMapBlipKind& kind = m_kinds[static_cast<size_t>(index)];
        kind.texture = kKindTextures[static_cast<size_t>(index)];
        const std::unique_ptr<pm::Texture> picture = LoadBlipPicture(device, kind.texture);
        if (picture == nullptr || pack->page == nullptr)
        {
            dbTracef("Blip particle texture [%s] doesn't exist", kind.texture.c_str());
            continue;
        }
        kind.fragment = index;
        // A larger picture is cropped, not shrunk; its full size would run into the neighbouring
        // cells.
        kind.width = std::min(picture->GetLevelWidth(0), kMaxBlipSide);
        kind.height = std::min(picture->GetLevelHeight(0), kMaxBlipSide);
        kind.scaledWidth = static_cast<float>(kind.width);
        kind.scaledHeight = static_cast<float>(kind.height);
        // Kind 13 lands in column 1, row 3: left 32, top 96, so its offset is 0.25, 0.6 and, for a
        // full 32 x 32 picture, its scale 0.25, 0.2.
        const int32_t left = (index % kGridColumns) * kMaxBlipSide;
        const int32_t top = (index / kGridColumns) * kMaxBlipSide;
        pm::Texture::Region from;
        from.width = kind.width;
        from.height = kind.height;
        pm::Texture::Region to = from;
        to.x = left;
        to.y = top;
        if (!pack->page->CopyRegion(*picture, from, to))
        {
            dbTracef("Blip particle texture [%s] could not be copied into the blip page [%d x %d]",
                     kind.texture.c_str(), kPageWidth, kPageHeight);
        }
        kind.uvOffset[0] = static_cast<float>(left) / static_cast<float>(kPageWidth);
        kind.uvOffset[1] = static_cast<float>(top) / static_cast<float>(kPageHeight);
        kind.uvScale[0] = static_cast<float>(kind.width) / static_cast<float>(kPageWidth);
        kind.uvScale[1] = static_cast<float>(kind.height) / static_cast<float>(kPageHeight);
    }
    m_pack = std::move(pack);
    m_pageTexture = m_pack->page.get();
    // Has to follow the loop, as it builds the corners and coordinates from the sizes and page
    // places found there.
    SetBlipScale(m_scale);
}

// The extents leave a margin for blips at the edge: a world 512 wide at scale 1 gives about
// 557.25.
void MiniMapBlipSet::SetWorldSize(float width, float length)
{
    m_worldWidth = width;
    m_worldLength = length;
    m_extentX = m_worldWidth + kBlipDiagonal * m_scale;
    m_extentZ = m_worldLength + kBlipDiagonal * m_scale;
}

void MiniMapBlipSet::SetBlipScale(float scale)
{
    m_scale = scale;
    m_extentX = m_worldWidth + kBlipDiagonal * m_scale;
    m_extentZ = m_worldLength + kBlipDiagonal * m_scale;
    for (MiniMapBlipKind& kind : m_kinds)
    {
        kind.scaledWidth = static_cast<float>(kind.width) * scale;
        kind.scaledHeight = static_cast<float>(kind.height) * scale;
        for (size_t c = 0; c < 6; ++c)
        {
            kind.corners[c] = Math::Vector3f{kCorners[c].x * kind.scaledWidth, kCorners[c].y,
                                             kCorners[c].z * kind.scaledHeight};
            // Maps the corner's 0..1 into the kind's cell: for a full-size kind 13, u = 1 gives 1
            // x 0.25 + 0.25 = 0.5.
            kind.uvs[c * 2] = kCorners[c].u * kind.uvScale[0] + kind.uvOffset[0];
            kind.uvs[c * 2 + 1] = kCorners[c].v * kind.uvScale[1] + kind.uvOffset[1];
        }
    }
    SetMapRotation(m_rotation);
}

// Turns the unrotated corners afresh each time, so rounding does not build up. At angle 0 theta is
// pi, the sine about 0 and the cosine -1, so the corner (-32, 0, 32) goes to (32, 0, -32); at the
// initial angle pi the corners stay where they are.
void MiniMapBlipSet::SetMapRotation(float angle)
{
    m_rotation = angle;
    // Presentation only: libm's trigonometry is allowed here.
    const float theta = angle + kPi;
    const float s = std::sin(theta);
    const float c = std::cos(theta);
    for (MiniMapBlipKind& kind : m_kinds)
    {
        for (size_t i = 0; i < 6; ++i)
        {
            const Math::Vector3f& p = kind.corners[i];
            kind.rotated[i] = Math::Vector3f{p.z * s + p.x * c, p.y, p.z * c - p.x * s};
        }
    }
}

void MiniMapBlipSet::BuildBackground()
{
    // Room for 1024 blips, 6144 vertices, without reallocating; more still fit, as the vector
    // grows.
    m_blips.reserve(static_cast<size_t>(kReservedBlips) * 6);
    m_background.clear();
    // The corner table's texture coordinates are laid for the blips, whose corners are turned
    // half a turn at rest (the rotation's + pi); the background is not turned, so it takes the
    // coordinates half a turn round: the picture's top-left texel at the map's -x, +z corner,
    // where the panel's own map picture has it.
    for (const Corner& corner : kCorners)
    {
        m_background.push_back(pm::ImmediateVertex{
            corner.x * m_worldWidth * 0.5f, corner.y + kBackgroundLift,
            corner.z * m_worldLength * 0.5f, 0xFFFFFFFFu, 1.0f - corner.u, 1.0f - corner.v});
    }
}

void MiniMapBlipSet::AddBlip(int32_t kind, const Math::Vector3f& position, uint32_t colour)
{
    if (kind < 0 || static_cast<size_t>(kind) >= m_kinds.size())
    {
        return;
    }
    const MiniMapBlipKind& blip = m_kinds[static_cast<size_t>(kind)];
    // Recorded together with its six vertices, so the two lists stay in step; the record keeps the
    // given height, which the vertices ignore.
    m_blipRecords.push_back({kind, position, colour});
    for (size_t c = 0; c < 6; ++c)
    {
        const Math::Vector3f& corner = blip.rotated[c];
        m_blips.push_back(pm::ImmediateVertex{corner.x + position.x, corner.y + kBlipPlane,
                                              corner.z + position.z, colour, blip.uvs[c * 2],
                                              blip.uvs[c * 2 + 1]});
    }
}

void MiniMapBlipSet::ClearBlips()
{
    m_blips.clear();
    m_blipRecords.clear();
}

void MiniMapBlipSet::ClearVertices()
{
    // Told first, so that a listener can let go of the texture before the scene destroys it.
    Notify(nullptr);
    ClearBlips();
    m_background.clear();
}

void MiniMapBlipSet::Draw()
{
    pm::Device* device = pm::Device::Instance();
    if (device == nullptr || m_pack == nullptr)
    {
        return;
    }
    // The background is submitted before the blips; without an image the blips are drawn alone,
    // into the target and view the caller has set.
    if (m_backgroundImage != nullptr)
    {
        DrawList(*device, m_pack->backgroundShader, m_backgroundImage.get(), m_background,
                 m_pack->backgroundVertices);
    }
    DrawList(*device, m_pack->blipShader, m_pageTexture, m_blips, m_pack->blipVertices);
}

void MiniMapBlipSet::SetBackgroundImage(std::unique_ptr<pm::Texture> image)
{
    m_backgroundImage = std::move(image);
}

void MiniMapBlipSet::SetPixelSize(float width, float height)
{
    // Only stored here; the scene compares the size at its next Render and rebuilds its texture
    // when it changed.
    m_pixelWidth = width;
    m_pixelHeight = height;
}

void MiniMapBlipSet::SetReleaseNotification(ReleaseNotification notification)
{
    m_notify = std::move(notification);
}

void MiniMapBlipSet::Notify(pm::RenderTexture* texture)
{
    // Calling an empty std::function would throw.
    if (m_notify)
    {
        m_notify(texture);
    }
}

bool CreateMiniMapBlipSet()
{
    if (g_blipSet != nullptr)
    {
        return false;
    }
    g_blipSet = std::make_unique<MiniMapBlipSet>();
    return true;
}

void DestroyMiniMapBlipSet()
{
    // Pointers taken from GetMiniMapBlipSet dangle after this; the getter returns null until a set
    // is created again.
    g_blipSet.reset();
}

MiniMapBlipSet* GetMiniMapBlipSet()
{
    return g_blipSet.get();
}
