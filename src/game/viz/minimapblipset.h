#pragma once

// The minimap's drawing: one textured background quad (the scenario's minimap image) and a
// batch of small textured quads, the blips (squads, buildings, points), of 20 kinds whose
// textures (our own 32 x 32 pictures under data:UI/textures) share one page: a grid of 32 x 32
// cells, four across and five down (128 x 160; twenty such pictures do not fit 128 x 128).
// One global set; callers fill the blips each update, the minimap scene draws the set into
// its texture ("minimap", "minimap_blip"). Main thread.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/math/vector.h"
#include "engine/prismel/devicetypes.h"

namespace pm
{
class RenderTexture;
class Texture;
}  // namespace pm

// One kind of blip: its picture's place on the page and its corners at the current scale and
// rotation.
struct MiniMapBlipKind
{
    std::string texture;
    int32_t fragment = -1;
    int32_t width = 1;
    int32_t height = 1;
    float scaledWidth = 1.0f;
    float scaledHeight = 1.0f;
    float uvOffset[2] = {0.0f, 0.0f};
    float uvScale[2] = {1.0f, 1.0f};
    std::array<Math::Vector3f, 6> corners{};
    std::array<Math::Vector3f, 6> rotated{};
    std::array<float, 12> uvs{};
};

// A vertex of the blips and the background: position, colour, texture coordinate (24 bytes).
using MiniMapVertex = pm::ImmediateVertex;

class MiniMapBlipSet
{
public:
    static constexpr int32_t kKindCount = 20;
    static constexpr int32_t kMaxBlipSide = 32;
    static constexpr int32_t kPageSide = 128;  // the page's width
    static constexpr int32_t kPageHeight = 160;
    static constexpr int32_t kReservedBlips = 1024;
    static constexpr float kBlipPlane = 0.02f;  // nearer than the background, past the near plane
    static constexpr const char* kTextureRoot = "data:UI/textures";
    // The kinds' texture names under kTextureRoot, by index.
    static const std::array<const char*, kKindCount>& KindTextures();

    // The release notification: told each new minimap texture, and null on release.
    using ReleaseNotification = std::function<void(pm::RenderTexture* texture)>;

    MiniMapBlipSet();
    ~MiniMapBlipSet();

    // Loads the kinds' textures and packs them into one page (traces a missing texture or one
    // on a second page); then SetBlipScale with the current scale.
    void BuildBlipPack();
    void SetWorldSize(float width, float length);
    // Extents = world size + sqrt(2048) x scale; every kind's corners scaled and rotated again.
    void SetBlipScale(float scale);
    // Corners rotated by angle + pi about the vertical axis.
    void SetMapRotation(float angle);
    // The background quad over the world size, its picture upright with +z at the top and -x
    // at the left, as the minimap panel lays its own map picture.
    void BuildBackground();
    // A kind outside 0..kinds-1 adds nothing. Position in world units; the map is seen from
    // above, so every blip lies in the plane y = kBlipPlane, in front of the scene's camera
    // whatever the ground's height.
    void AddBlip(int32_t kind, const Math::Vector3f& position, uint32_t colour);
    // Empties the blip list (each frame before it is filled again); the background stays.
    void ClearBlips();
    // Tells the notification null, then empties both lists.
    void ClearVertices();
    void Draw();

    void SetBackgroundImage(std::unique_ptr<pm::Texture> image);
    void SetEnabled(bool enabled) { m_enabled = enabled; }
    bool IsEnabled() const { return m_enabled; }
    void SetPixelSize(float width, float height);
    float GetPixelWidth() const { return m_pixelWidth; }
    float GetPixelHeight() const { return m_pixelHeight; }
    float GetExtentX() const { return m_extentX; }
    float GetExtentZ() const { return m_extentZ; }
    void SetReleaseNotification(ReleaseNotification notification);
    bool HasReleaseNotification() const { return static_cast<bool>(m_notify); }
    void Notify(pm::RenderTexture* texture);

    const std::vector<MiniMapBlipKind>& GetKinds() const { return m_kinds; }
    // The page the blips are drawn from (null before BuildBlipPack or without a device).
    const pm::Texture* GetPageTexture() const { return m_pageTexture; }
    const std::vector<MiniMapVertex>& GetBlipVertices() const { return m_blips; }
    // The blips added since the list was last emptied, as they were given.
    struct Blip
    {
        int32_t kind = 0;
        Math::Vector3f position;
        uint32_t colour = 0;
    };
    const std::vector<Blip>& GetBlips() const { return m_blipRecords; }
    const std::vector<MiniMapVertex>& GetBackgroundVertices() const { return m_background; }

private:
    struct Pack;
    std::vector<MiniMapBlipKind> m_kinds;
    std::unique_ptr<Pack> m_pack;
    const pm::Texture* m_pageTexture = nullptr;
    std::unique_ptr<pm::Texture> m_backgroundImage;
    std::vector<MiniMapVertex> m_blips;
    std::vector<Blip> m_blipRecords;
    std::vector<MiniMapVertex> m_background;
    float m_worldWidth = 0.0f;
    float m_worldLength = 0.0f;
    float m_scale = 1.0f;
    float m_rotation = 3.14159265f;  // pi at first
    float m_extentX = 0.0f;
    float m_extentZ = 0.0f;
    float m_pixelWidth = 0.0f;
    float m_pixelHeight = 0.0f;
    bool m_enabled = false;
    ReleaseNotification m_notify;
};

// False when the set exists already (it is kept).
bool CreateMiniMapBlipSet();
void DestroyMiniMapBlipSet();
MiniMapBlipSet* GetMiniMapBlipSet();
