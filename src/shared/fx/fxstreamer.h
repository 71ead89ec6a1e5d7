#pragma once

// The streamer: a ribbon left behind by a moving emitter. Its object drops a segment at the
// emitter's position whenever the emitter has moved far enough, lets every segment fly on with
// its own velocity under gravity, wind and drag until it is older than the streamer's length
// allows, and draws one textured strip through the segments from the emitter backwards.
//
// The type lives in the type pool, its object in a block of the object pool (the segments on
// the heap, at most kMaxSegments of them). Main thread.

#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "engine/math/matrix.h"
#include "engine/math/vector.h"
#include "shared/fx/fxtype.h"
#include "shared/fx/timevarying.h"

class FXBatchRenderer;

class FXStreamerType : public FXRenderType
{
public:
    static constexpr const char* kClassName = "FXStreamerType";
    // "Speed" below the editable minimum counts as the minimum, so segments always expire.
    static constexpr float kMinimumSpeed = 0.1f;
    // The most segments one streamer keeps; the oldest goes when a new one would pass it.
    static constexpr int32_t kMaxSegments = 256;
    static constexpr int32_t kMaxDrawnSegments = 127;

    // Values of "Billboard": only Horizontal differs, the other three face the camera.
    enum Billboard : uint8_t
    {
        kHorizontal = 0,
        kVertical = 1,
        kBillboard = 2,
        kFakeBillboard = 3,
    };
    enum AddressMode : uint8_t
    {
        kClamp = 0,
        kWrap = 1,
    };
    enum Lighting : uint8_t
    {
        kLightingDefault = 0,
        kLightingNone = 1,
    };

    FXStreamerType(Dictionary::Key name = Dictionary::Key(), uint32_t owner = 0);

    // Identity.
    int32_t GetTypeId() const override { return kFXCategoryType; }
    const FXClassInfo* GetClassInfo() const override;
    const Reflect::FieldListTable* GetFieldListTable() const override { return &FieldLists(); }
    // One list for every version: the streamer's fields, then the render and type parts.
    static const Reflect::FieldListTable& FieldLists();
    int32_t CountTypes() const override { return 1; }

    // Persistence: every property by its key; empty curves get their defaults after loading.
    void LoadFromLua(lua_State* state) override;
    void BuildProperties() override;
    void PostLoad() override;
    void AddMemoryStats(FXMemoryStats& stats) const override;

    float GetDuration() const override { return m_duration; }
    bool IsLooping() const override { return m_loop; }
    // Null when no object pool is published or it refuses a block; the level is not used.
    FXObject* CreateObject(FXObject* parent, int32_t level) override;
    // "nodepth", then "uwrap" with Wrap, then "lit" unless Lighting is None.
    bool SetupRender() override;

    // The largest key value of "FrameWidth" (0 without keys).
    float GetMaxFrameWidth() const;
    // The speed segments are ejected at, never below kMinimumSpeed.
    float GetEffectiveSpeed() const { return m_speed < kMinimumSpeed ? kMinimumSpeed : m_speed; }

    // Members, by their property keys.
    float m_duration = 10.0f;              // "Duration"
    float m_lengthSeconds = 1.0f;          // "Length"
    float m_lengthEpsilon = 0.0f;          // "LengthEpsilon"
    TimeVaryingFloat m_frameWidthEpsilon;  // "FrameWidthEpsilon"
    TimeVaryingColour m_colour;            // "Colour"
    TimeVaryingColour m_masterColour;      // "MasterColour"
    char m_billboard = kFakeBillboard;     // "Billboard"
    float m_detail = 0.1f;                 // "Detail"
    float m_meterPerU = 0.0f;              // "MeterPerU"
    float m_textureUSpeed = 0.0f;          // "Texture_U_Speed"
    TimeVaryingFloat m_frameWidth;         // "FrameWidth"
    char m_uAddressMode = kClamp;          // "UAddressMode"
    bool m_randomTile = false;             // "RandomTile"
    float m_speed = 0.0f;                  // "Speed"
    float m_drag = 0.0f;                   // "Drag"
    float m_gravity = 0.0f;                // "Gravity"
    float m_wind = 0.0f;                   // "Wind"
    char m_lighting = kLightingDefault;    // "Lighting"
    bool m_scaleSpeed = false;             // "ScaleSpeed"
    bool m_loop = false;                   // "Loop"
    TimeVaryingFloat m_animationRate;      // "AnimationRate"
};

// One dropped point of a streamer.
struct FXStreamerSegment
{
    float age = 0.0f;
    float widthFactor = 1.0f;
    Math::Vector3f position;
    Math::Vector3f velocity;
    Math::Vector3f sideAxis;
    Math::Vector3f upAxis;
};

// One row of the drawn ribbon: the centre, the side (the edges are centre ± side × halfWidth),
// the direction to the camera, the colour and the texture u.
struct FXRibbonRow
{
    Math::Vector3f centre;
    Math::Vector3f side;
    Math::Vector3f centreDirection;
    float halfWidth = 0.0f;
    uint32_t colour = 0;
    float u = 0.0f;
};

class FXStreamerObj : public FXObject
{
public:
    FXStreamerObj(FXObject* parent, FXStreamerType* type);
    ~FXStreamerObj() override;

    // Drops every segment.
    void Reset() override;
    // Adds the distance moved to the distance travelled.
    void SetTransform(const Math::Matrix43f& transform) override;
    // False without segments; else the box of the emitter and the segments, grown by the
    // widest frame width.
    bool ComputeBounds() override;
    void Update(float dt, bool subStep) override;
    // The ribbon through the batch renderer; nothing when the type is disabled, the object is
    // hidden, the pass is not the type's, it has no shader or fewer than three segments.
    void Render(FXRenderContext& context) override;

    // The rows of this frame's ribbon seen from the camera (none below three segments), with the
    // seam rows where u crosses a whole number. Moves uOffset as the seam rule does.
    void BuildRibbon(const Math::Vector3f& camera, std::vector<FXRibbonRow>& rows);

    // The seconds a segment lives: the object's length over the ejection speed.
    float GetMaxAge() const;
    const std::deque<FXStreamerSegment>& GetSegments() const { return *m_segments; }
    float GetAge() const { return m_age; }
    float GetLength() const { return m_lengthSeconds; }
    float GetTilePhase() const { return m_tilePhase; }
    float GetDistanceTravelled() const { return m_distanceTravelled; }
    uint32_t GetMasterColour() const { return m_masterColour; }
    float GetUOffset() const { return m_uOffset; }

private:
    const FXStreamerType& Type() const { return *static_cast<const FXStreamerType*>(m_type.Get()); }
    void DropSegment(const Math::Vector3f& velocity, float widthFactor);
    void SimulateSegments(float dt, float maxAge);
    // The first row's seam rule: u kept 0.02 away from a whole number, moved the way u travels.
    float MoveFirstRowOffSeam(float u, bool rising);
    void SubmitRibbon(FXBatchRenderer& renderer, const std::vector<FXRibbonRow>& rows);

    std::unique_ptr<std::deque<FXStreamerSegment>> m_segments;
    float m_age = 0.0f;
    float m_lengthSeconds = 1.0f;
    float m_tilePhase = 0.0f;
    float m_distanceTravelled = 0.0f;
    uint32_t m_masterColour = 0xFFFFFFFFu;
    float m_lastU = 0.0f;
    float m_uOffset = 0.0f;
    // The running u of the last frame without the seam shifts: tells which way u travels.
    float m_lastRawU = 0.0f;
};
static_assert(FXObject::FitsPoolBlock<FXStreamerObj>(), "FXStreamerObj must fit the pool block");
