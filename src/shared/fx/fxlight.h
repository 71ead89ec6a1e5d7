#pragma once

// The light effect: a coloured point light at the object's position (plus an offset curve)
// for the object's lifetime. The object owns one dynamic light record of the scene lighting
// and writes its position and colour (scaled by the intensity curve) at every change; it draws
// nothing itself. Radius gives the object's bounds; attenuation and the shadow flag are kept
// with the type only.
//
// The type lives in the type pool, its object in a block of the object pool. Main thread; the
// record is written under the scene lighting's lock.

#include <cstdint>

#include "engine/math/vector.h"
#include "shared/fx/fxtype.h"
#include "shared/fx/timevarying.h"

class LightSource;

class FXLightType : public FXType
{
public:
    static constexpr const char* kClassName = "FXLightType";
    // The name the records of light objects carry in the dynamic light list.
    static constexpr const char* kLightName = "FXLight";

    // 5 s, not looping, LOD 7, curves empty.
    FXLightType(Dictionary::Key name = Dictionary::Key(), uint32_t owner = 0);

    int32_t GetTypeId() const override { return kFXCategoryType; }
    const FXClassInfo* GetClassInfo() const override;
    const Reflect::FieldListTable* GetFieldListTable() const override { return &FieldLists(); }
    // Version 4: the light's members, then the type part.
    static const Reflect::FieldListTable& FieldLists();

    void Attach(FXObjectManagerInterface* manager) override;
    int32_t CountTypes() const override { return 1; }

    void LoadFromLua(lua_State* state) override;
    void BuildProperties() override;
    // Empty curves: radius, attenuation and intensity 1, colour opaque white, offset zero.
    void PostLoad() override;
    void AddMemoryStats(FXMemoryStats& stats) const override;

    float GetDuration() const override { return m_duration; }
    bool IsLooping() const override { return m_loop; }
    uint32_t GetRenderPassMask() const override { return 5; }
    // Null when no object pool is published or it refuses a block.
    FXObject* CreateObject(FXObject* parent, int32_t level) override;

    float m_duration = 5.0f;                 // "Duration"
    bool m_loop = false;                     // "Loop"
    bool m_castShadows = false;              // "Cast Shadows": kept, not used by the object
    TimeVaryingColour m_colour;              // "Colour"
    TimeVaryingFloat m_radius;               // "Radius"
    TimeVaryingFloat m_attenuation;          // "Attenuation": kept, not used by the object
    TimeVaryingFloat m_intensityMultiplier;  // "Intensity_Multiplier"
    TimeVaryingVector m_offset;              // "Offset": in the object's axes
};

class FXLightObj : public FXObject
{
public:
    // Adds its record to the scene lighting (none when there is no scene lighting).
    FXLightObj(FXObject* parent, FXLightType* type);
    // Removes its record.
    ~FXLightObj() override;

    void Reset() override;
    // A box of half the radius around the position; always true.
    bool ComputeBounds() override;
    void Update(float dt, bool subStep) override;
    void Render(FXRenderContext&) override {}
    // Hides or shows the object and writes its light at once (black while hidden).
    void SetVisible(bool visible);

    float GetAge() const { return m_age; }
    float GetCurrentRadius() const { return m_radiusNow; }
    const LightSource* GetLight() const { return m_light; }

    // The record colour of a packed colour (alpha in the top byte) at an intensity.
    static Math::Vector4f RecordColour(uint32_t packed, float intensity);

private:
    const FXLightType& Type() const { return *static_cast<const FXLightType*>(m_type.Get()); }
    void ApplyLight();

    float m_age = 0.0f;
    float m_radiusNow = 0.0f;
    LightSource* m_light = nullptr;
};
static_assert(FXObject::FitsPoolBlock<FXLightObj>(), "FXLightObj must fit the pool block");
