#pragma once

// The trail: a ribbon left behind a moving effect. Its object records points of its own path
// while it is drawn (a new point once it has moved past the type's detail distance, the newest
// point moved otherwise), slides its oldest point forward along the path as the recorded time
// runs out, and writes the ribbon into the batch renderer: three vertices per point, or one per
// point as a line beyond the type's line distance from the eye.
//
// The type lives in the type pool, its object in a block of the object pool (the points on the
// heap). Main thread.

#include <cstdint>
#include <deque>
#include <memory>

#include "engine/math/matrix.h"
#include "engine/math/vector.h"
#include "shared/fx/fxbatchrenderer.h"
#include "shared/fx/fxtype.h"
#include "shared/fx/timevarying.h"

class FXTrailType : public FXRenderType
{
public:
    static constexpr const char* kClassName = "FXTrailType";
    static constexpr int32_t kMaxDrawnSegments = 127;

    enum Billboard : uint8_t
    {
        kHorizontal = 0,
        kVertical = 1,
        kBillboard = 2,
        kFakeBillboard = 3,
        kBestBillboard = 4,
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
    enum FollowTerrain : uint8_t
    {
        kFollowNone = 0,
        kFollowWater = 1,
        kFollowLand = 2,
        kFollowTerrain = 3,
    };

    FXTrailType(Dictionary::Key name = Dictionary::Key(), uint32_t owner = 0);
    ~FXTrailType() override;

    // Identity.
    int32_t GetTypeId() const override { return kFXCategoryType; }
    const FXClassInfo* GetClassInfo() const override;
    const Reflect::FieldListTable* GetFieldListTable() const override { return &FieldLists(); }
    // One list for every version: the trail's fields, then the render and type parts.
    static const Reflect::FieldListTable& FieldLists();
    // 1 + the spawned type's count.
    int32_t CountTypes() const override;

    void Attach(FXObjectManagerInterface* manager) override;
    void Prepare() override;
    void Release() override;

    // Persistence: every property by its key; empty curves get their defaults after loading.
    void LoadFromLua(lua_State* state) override;
    void BuildProperties() override;
    void PostLoad() override;
    void AddMemoryStats(FXMemoryStats& stats) const override;

    // Duration plus the spawned type's.
    float GetDuration() const override;
    bool IsLooping() const override { return m_loop; }
    // Null when no object pool is published or it refuses a block.
    FXObject* CreateObject(FXObject* parent, int32_t level) override;
    FXType* GetSubType(int32_t) const override { return m_spawned.Get(); }
    // "nodepth", then "uwrap" with Wrap, then "lit" unless Lighting is None.
    bool SetupRender() override;

    // Members, by their property keys.
    float m_duration = 10.0f;            // "Duration"
    float m_fadeOutTime = 0.8f;          // "FadeOutTime"
    float m_lengthSeconds = 1.0f;        // "Length"
    float m_lengthEpsilon = 0.0f;        // "LengthEpsilon"
    float m_width = 1.0f;                // "Width" (always 1 after loading)
    float m_widthEpsilon = 0.0f;         // "WidthEpsilon"
    float m_detail = 0.1f;               // "Detail"
    float m_meterPerU = 0.0f;            // "MeterPerU"
    float m_lineDistance = -1.0f;        // "LineDistance"
    char m_uAddressMode = kClamp;        // "UAddressMode"
    char m_lighting = kLightingDefault;  // "Lighting"
    char m_billboard = kFakeBillboard;   // "Billboard"
    char m_followTerrain = kFollowNone;  // "FollowTerrain"
    bool m_randomTile = false;           // "RandomTile"
    bool m_inheritScale = true;          // "InheritScale"
    bool m_loop = false;                 // "Loop"
    FXPtr<FXType> m_spawned;             // "SpawnFx"
    TimeVaryingColour m_colour;          // "Colour"
    TimeVaryingColour m_masterColour;    // "MasterColour"
    TimeVaryingFloat m_frameWidth;       // "FrameWidth"
    TimeVaryingFloat m_animationRate;    // "AnimationRate"
};

// One recorded point of a trail.
struct TrailSegment
{
    float time = 0.0f;
    float visibility = 1.0f;
    float uDistance = 0.0f;
    Math::Vector3f position;
    Math::Vector3f firstAxis;
    Math::Vector3f secondAxis;
};

// The second axis projected onto the plane of the normal, and the first axis across it; both
// written back.
void AlignToSurface(const Math::Vector3f& normal, Math::Vector3f& second, Math::Vector3f& first);

class FXTrailObj : public FXObject
{
public:
    FXTrailObj(FXObject* parent, FXTrailType* type, int32_t level);
    ~FXTrailObj() override;

    // Spawns the child once, then restarts the ribbon at the current transform.
    void Reset() override;
    // False without points; else the box of the points and the position.
    bool ComputeBounds() override;
    void Update(float dt, bool subStep) override;
    // Records or moves the newest point, then writes the ribbon.
    void Render(FXRenderContext& context) override;

    void AddSegment(const Math::Vector3f& position, Math::Vector3f& first, Math::Vector3f& second);
    void MoveHead(const Math::Vector3f& position, Math::Vector3f& first, Math::Vector3f& second);
    void TrimTail(float dt);

    // The geometry into the renderer (nothing below two points or when the two newest lie
    // together); hands over to BuildLine beyond the line distance.
    void BuildRibbon(FXBatchRenderer& renderer);
    void BuildLine(FXBatchRenderer& renderer);
    // U kept 0.02 off a whole number.
    float KeepUOffSeam(float u) const;

    const std::deque<TrailSegment>& GetSegments() const { return *m_segments; }
    // The recorded points to change in place (tools and tests).
    std::deque<TrailSegment>& EditSegments() { return *m_segments; }
    float GetAge() const { return m_age; }
    float GetLength() const { return m_trailLength; }
    float GetWidthScale() const { return m_widthScale; }
    float GetTileValue() const { return m_tile; }
    float GetTravelled() const { return m_travelled; }
    int32_t GetLevel() const { return m_level; }

private:
    const FXTrailType& Type() const { return *static_cast<const FXTrailType*>(m_type.Get()); }
    void SpawnChild();
    // Fills the fields every vertex of this trail shares.
    void FillShared(FXVertex& vertex) const;
    // Moves the point onto the followed surface; false leaves it alone (no surface followed).
    bool FollowSurface(Math::Vector3f& position, Math::Vector3f& first, Math::Vector3f& second,
                       float& visibility, bool keepVisibility) const;
    void EmitRibbonSeams(FXBatchRenderer& renderer, const FXVertex* previous, const FXVertex* row,
                         float& u, int32_t depth);
    void EmitLineSeams(FXBatchRenderer& renderer, const FXVertex& previous, const FXVertex& vertex,
                       float& u, int32_t depth);
    // The trail's own generator for the degenerate side, in [-0.5, 0.5].
    float NextSideValue();

    std::unique_ptr<std::deque<TrailSegment>> m_segments;
    float m_age = 0.0f;
    float m_trailLength = 1.0f;
    float m_widthScale = 1.0f;
    float m_tile = 0.0f;
    float m_travelled = 0.0f;
    Math::Vector3f m_lastEmission{0.0f, 0.0f, 0.0f};
    // The line form's view direction, kept while the eye stands on the newest point.
    Math::Vector3f m_lineView{0.0f, 0.0f, 1.0f};
    int32_t m_level = 0;
    uint32_t m_sideState = 0x2545F491u;
};
static_assert(FXObject::FitsPoolBlock<FXTrailObj>(), "FXTrailObj must fit the pool block");
