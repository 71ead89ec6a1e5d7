#pragma once

// The beam: a textured ribbon from the object's position along its Y axis, as long as the
// length curve times the object's length. It is subdivided at midpoints pushed by random noise
// and bent by an arc, cut at every whole texture repeat, and drawn as a strip of three-vertex
// cross-sections or, beyond a camera distance, as a line strip. Its points may follow the
// ground or water.
//
// The type lives in the type pool, its object in a block of the object pool. Main thread.

#include <cstdint>
#include <vector>

#include "engine/math/vector.h"
#include "shared/fx/fxtype.h"
#include "shared/fx/timevarying.h"

class FXBeamType : public FXRenderType
{
public:
    static constexpr const char* kClassName = "FXBeamType";
    static constexpr int32_t kMaxSegments = 15;

    enum UAddressMode : uint8_t
    {
        kAddressClamp = 0,
        kAddressWrap = 1,
    };
    enum Lighting : uint8_t
    {
        kLightingDefault = 0,
        kLightingNone = 1,
        kLightingDirected = 2,
        kLightingRound = 3,
    };
    enum FollowTerrain : uint8_t
    {
        kFollowNone = 0,
        kFollowWater = 1,
        kFollowLand = 2,
        kFollowTerrain = 3,
    };

    FXBeamType(Dictionary::Key name = Dictionary::Key(), uint32_t owner = 0);

    int32_t GetTypeId() const override { return kFXCategoryType; }
    const FXClassInfo* GetClassInfo() const override;
    const Reflect::FieldListTable* GetFieldListTable() const override { return &FieldLists(); }
    // One list for every version: the beam's members, then the render and type parts.
    static const Reflect::FieldListTable& FieldLists();

    int32_t CountTypes() const override { return 1; }
    void LoadFromLua(lua_State* state) override;
    void BuildProperties() override;
    void PostLoad() override;
    void AddMemoryStats(FXMemoryStats& stats) const override;

    // The longest lifetime an object can draw.
    float GetDuration() const override { return (m_durationEpsilon + 1.0f) * m_duration; }
    bool IsLooping() const override { return m_loop; }
    FXObject* CreateObject(FXObject* parent, int32_t level) override;
    // Pass 1, then 2 with "Wrap", then 0 unless unlit.
    bool SetupRender() override;

    // "Lighting" as drawn: a value past the labels (only a damaged file holds one) is "None".
    uint8_t GetLightingMode() const;

    float m_duration = 5.0f;              // "Duration"
    bool m_loop = false;                  // "Loop"
    bool m_randomTile = false;            // "RandomTile"
    float m_lengthEpsilon = 0.0f;         // "LengthEpsilon"
    float m_widthEpsilon = 0.0f;          // "WidthEpsilon"
    float m_durationEpsilon = 0.0f;       // "DurationEpsilon"
    float m_metresPerU = 0.0f;            // "Texture_Meter_PerU"
    float m_uSpeed = 0.0f;                // "Texture_U_Speed"
    float m_lineDistance = -1.0f;         // "LineDistance": negative never
    char m_uAddressMode = kAddressClamp;  // "UAddressMode"
    char m_lighting = kLightingDefault;   // "Lighting"
    char m_followTerrain = kFollowNone;   // "FollowTerrain"
    TimeVaryingFloat m_length;            // "Length": metres
    TimeVaryingFloat m_noise;             // "Noise": fraction of the length
    TimeVaryingFloat m_segments;          // "Segments"
    TimeVaryingFloat m_uOffset;           // "Texture_U_Offset"
    TimeVaryingFloat m_uRepeat;           // "Texture_U_Repeat"
    TimeVaryingFloat m_width;             // "Width": metres
    TimeVaryingFloat m_animationRate;     // "AnimationRate"
    TimeVaryingVector m_arc;              // "Arc": world-space bow at the middle
    TimeVaryingVector m_offset;           // "Offset": start in the object's axes
    TimeVaryingColour m_colour;           // "Colour"
};

// One written point of a beam: its place, U and alpha (the colour's, or 0 off its surface).
struct FXBeamPoint
{
    Math::Vector3f position;
    float u = 0.0f;
    uint32_t alpha = 0;
};

// What one draw of a beam writes: the strip kind and reserved counts, and its points in order.
struct FXBeamGeometry
{
    bool asLine = false;
    int32_t segments = 0;
    int32_t vertexCount = 0;
    int32_t indexCount = 0;
    Math::Vector3f side{0.0f, 0.0f, 0.0f};
    std::vector<FXBeamPoint> points;
};

class FXBeamObj : public FXObject
{
public:
    FXBeamObj(FXObject* parent, FXBeamType* type);

    // The curves at time 0 and the bounds.
    void Reset() override;
    bool ComputeBounds() override;
    void Update(float dt, bool passThrough) override;
    void Render(FXRenderContext& context) override;

    // The points of the beam from start along direction (not normalised) seen from camera;
    // false when nothing is drawn (no scale or no length).
    bool BuildGeometry(const Math::Vector3f& direction, const Math::Vector3f& start, float length,
                       bool asLine, const Math::Vector3f& camera, FXBeamGeometry& out);

    float GetAge() const { return m_age; }
    float GetLifetime() const { return m_lifetime; }
    float GetLengthFactor() const { return m_lengthFactor; }
    float GetLength() const { return m_lengthNow; }
    float GetSegments() const { return m_segmentsNow; }
    uint32_t GetColour() const { return m_colourNow; }
    float GetTileValue() const { return m_tile; }

private:
    const FXBeamType& Type() const { return *static_cast<const FXBeamType*>(m_type.Get()); }
    void Evaluate(float t);
    // The alpha a point is drawn with, the point moved onto its surface when the beam follows
    // one.
    uint32_t Follow(Math::Vector3f& point) const;
    friend struct FXBeamBuilder;

    float m_age = 0.0f;
    float m_lifetime = 0.0f;
    float m_lengthFactor = 0.0f;
    float m_widthFactor = 0.0f;
    float m_lengthNow = 1.0f;
    float m_noiseNow = 0.0f;
    float m_segmentsNow = 1.0f;
    float m_uOffsetNow = 0.0f;
    float m_uRepeatNow = 1.0f;
    float m_widthNow = 1.0f;
    uint32_t m_colourNow = 0xFFFFFFFFu;
    // The life position the curves were last read at; the arc and offset are read at it when
    // drawn (the object's pool block has no room to keep them).
    float m_t = 0.0f;
    float m_tile = 0.0f;
};
static_assert(FXObject::FitsPoolBlock<FXBeamObj>(), "FXBeamObj must fit the pool block");
