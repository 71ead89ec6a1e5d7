#pragma once

// Rain splashes: small sprites where raindrops hit the ground, the water and the tops of
// objects around the camera. The maker reads its tuning, splash effects, weather types and the
// mapping from surface material to effect from the configuration file (a Lua data file), packs
// the effects' textures into one page, keeps a ring of live splashes in a square emitter tile
// that travels half a tile ahead of the camera, lets the surfaces of the world say where each
// lands (RainSplashesIntersectionInterface), ages them and draws them as quads in one draw.
//
// Levels ("RainDetail"): below 2 nothing is held and nothing happens; 2 splashes on the
// ground and water; 3 and above on mesh objects as well. The weather block of the attached
// atmosphere drives spawning every frame. Random numbers come from the generator handed in
// (one per world render context), never from the simulation's stream. Main thread.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/math/camera.h"
#include "shared/renderanim/rainsplashesintersectioninterface.h"

class Random;
class Velloc;
namespace pm
{
class IndexBuffer;
class VertexBuffer;
}  // namespace pm

namespace ra
{
class Atmosphere;
class RainSplashMaterial;
class TexturePack;

// The record of one splash in the ring.
struct Splash
{
    float tileX = 0.0f;  // inside the emitter tile, -half .. +half
    float tileZ = 0.0f;
    Math::Vector3f position{0.0f, -1.0f, 0.0f};  // y is -1 while the landing height is unknown
    Math::Vector3f normal{0.0f, 1.0f, 0.0f};
    float randomU = 0.0f;  // picks the sub-image column
    float randomV = 0.0f;  // picks the sub-image row
    float age = 0.0f;
    float lifetime = 0.0f;
    float normalisedAge = 0.0f;
    bool followsCamera = true;  // born at a random tile place (not at a probe)
    int32_t effect = -1;
    int32_t gridCell = 0;
};

struct SplashEffectPart
{
    Dictionary::Key texture = Dictionary::Key::INVALID;
    int32_t packIndex = -1;
    Math::Vector2f uvStep{0.0f, 0.0f};
    Math::Vector2f uvExtent{1.0f, 1.0f};
    Math::Vector2f uvTiles{1.0f, 1.0f};
    Math::Vector2f startSize{0.0f, 0.0f};
    Math::Vector2f endSize{0.0f, 0.0f};
    Math::Vector2f sizeDelta{0.0f, 0.0f};
    float surfaceOffset = 0.0f;
    float startAlpha = 1.0f;
    float endAlpha = 0.0f;
    float alphaDelta = -1.0f;
    bool valid = false;
};

// Parts in the order billboard, billboardY, followsurface.
struct SplashEffect
{
    Dictionary::Key name = Dictionary::Key::INVALID;
    SplashEffectPart parts[3];
    int32_t validParts = 0;
};

struct SplashWeatherType
{
    Dictionary::Key id = Dictionary::Key::INVALID;
    std::string displayName;
    // Whether this weather counts for the "RainIntensity" sound control.
    bool countsAsRain = false;
};

class RainSplashMaker final : public RainSplashesIntersectionInterface
{
public:
    static constexpr const char* kConfigurationPath = "data:config/rainsplashes_materials.lua";
    static constexpr uint32_t kRingCapacity = 4096;
    static constexpr uint32_t kMaxProbes = 1024;
    static constexpr int32_t kMaxVertices = 49152;
    static constexpr int32_t kIndexCount = 73728;
    static constexpr int32_t kGridSide = 16;
    static constexpr int32_t kWeatherSlots = 8;

    // `random` is the world render context's presentation generator (kept, not owned).
    // `configurationPath` names the file (tests hand their own).
    explicit RainSplashMaker(Random& random, std::string configurationPath = kConfigurationPath);
    ~RainSplashMaker() override;
    RainSplashMaker(const RainSplashMaker&) = delete;
    RainSplashMaker& operator=(const RainSplashMaker&) = delete;

    // Frame
    void SetAtmosphere(const Atmosphere* atmosphere);
    void Update(float dt);
    // Both true when there was nothing to do. Render is false when the vertices could not be
    // written or fewer than one quad came out.
    bool PrepareFrame(const Math::Camera& camera);
    bool Render(const Math::Camera& camera);

    // Configuration (normally run by the level's set-up): the file; the same from text.
    bool LoadConfiguration();
    bool LoadConfigurationText(std::string_view text);
    void BuildTexturePack();

    // RainSplashesIntersectionInterface
    bool AreObjectSplashesEnabled() const override;
    bool AreSplashesEnabled() const override;
    void SetRainDetail(int32_t level) override;
    int32_t GetRainDetail() const override;
    void SetMeshRecord(Dictionary::Key key, SplashMeshRecord* record) override;
    SplashMeshRecord* FindMeshRecord(Dictionary::Key key) const override;
    uint32_t GetPendingCount() const override;
    float* GetPendingPosition(uint32_t index) override;
    float* GetPendingNormal(uint32_t index) override;
    void GetPendingSurface(uint32_t index, Math::Vector3f& position,
                           Math::Vector3f& normal) const override;
    void SetPendingMaterial(uint32_t index, Dictionary::Key material) override;
    int32_t GetSplashesPerObject() const override;
    float GetRequestedParticlesPerObjectFactor() const override;
    float GetParticlesPerFramePerObject() const override;
    float GetObjectSplashDistance() const override;
    bool BeginGridQuery(const Math::Vector3f& min, const Math::Vector3f& max) override;
    bool IsGridQueryDone() const override;
    bool NextGridQueryItem() override;
    float* GetQueryPosition() override;
    float* GetQueryNormal() override;
    void SetQueryMaterial(Dictionary::Key material) override;
    bool HasSamplePoints(int32_t receiver) const override;
    int32_t FindOrAddReceiver(const SplashMeshRecord* record, const SplashReceiverKey& key,
                              int32_t meshIndex, bool force) override;
    void PlacePendingOnReceiver(uint32_t index, int32_t receiver,
                                const Math::Vector3f& position) override;
    void PlacePendingOnReceiverSample(uint32_t index, int32_t receiver,
                                      const Math::Matrix43f& transform) override;
    void PlaceQueryOnReceiver(int32_t receiver, const Math::Vector3f& position) override;
    void PlaceQueryOnReceiverSample(int32_t receiver, const Math::Matrix43f& transform) override;
    void AddProbe(int32_t receiver, const Math::Vector3f& position) override;
    void AddProbeAtSample(int32_t receiver, const Math::Matrix43f& transform) override;
    bool SetReceiverMaterial(int32_t receiver, Dictionary::Key material) override;
    bool SetReceiverMapped(int32_t receiver, bool mapped) override;
    bool AddReceiverSample(int32_t receiver, const Math::Vector3f& point,
                           Dictionary::Key material) override;
    int32_t GetReceiverSampleCount(int32_t receiver) const override;
    const std::vector<Math::Vector3f>* GetReceiverSamples(int32_t receiver,
                                                          float& weight) const override;
    void SetReceiverWeight(int32_t receiver, float weight) override;

    // State the run's summary and the tests read
    const std::vector<Splash>& GetSplashes() const;
    uint32_t GetCap() const;
    uint32_t GetRingWriteIndex() const;
    size_t GetProbeCount() const;
    int32_t GetLiveQuadCount() const;
    int32_t GetWeatherTypeIndex() const;
    const std::vector<SplashEffect>& GetEffects() const;
    const std::vector<SplashWeatherType>& GetWeatherTypes() const;
    // The eight effect indices of a material; null when it is not mapped.
    const int32_t* GetMaterialEffects(Dictionary::Key material) const;
    size_t GetMaterialCount() const;
    float GetTileSizeX() const;
    float GetTileSizeZ() const;
    float GetHalfTileSizeX() const;
    float GetSurfaceOffset() const;
    int32_t GetSplashesPerObjectBase() const;
    int32_t GetTexturePackSize() const;
    // The side of the splash page as built (the size reduced by the texture detail); 0 without
    // a page.
    int32_t GetTexturePackSide() const;
    size_t GetReceiverCount() const;
    // Whether the current weather counts for the "RainIntensity" sound control.
    bool IsRainWeather() const;
    // The "RainIntensity" value for a level x: 0 when the weather does not count as rain or
    // its rain rate is 0 (or no atmosphere is set); else 1 when x is above the rain rate, 2
    // otherwise.
    int32_t ClassifyRain(float x) const;
    // The sets of the draw (null while inactive) and what the last Render wrote.
    const pm::VertexBuffer* GetVertexSet() const;
    const pm::IndexBuffer* GetIndexSet() const;
    int32_t GetLastVertexCount() const;
    const RainSplashMaterial* GetMaterial() const;

private:
    struct Data;
    void Initialise();
    void Release();
    void Spawn(float dt);
    void Age(float dt);
    bool ReadConfiguration(Velloc& lua);
    std::unique_ptr<Data> m_data;
};
}  // namespace ra
