#pragma once

// The combo effect: plays up to eight other effect types together as one. Each filled slot's
// type makes a child of the combo's object; the combo draws nothing itself and is finished when
// its last child has gone (at once, on its first update, when it made none). It may instead
// play one filled slot chosen at random, make every child draw the same random numbers, invert
// the children's drawing order, and move and scale the group over its own time line.
//
// The type lives in the type pool; its object in a block of the object pool. Main thread.

#include <array>
#include <cstdint>

#include "engine/math/matrix.h"
#include "engine/math/vector.h"
#include "shared/fx/fxtype.h"
#include "shared/fx/timevarying.h"

class FXComboType : public FXType
{
public:
    static constexpr const char* kClassName = "FXComboType";
    static constexpr int32_t kSlotCount = 8;
    static constexpr float kDefaultDuration = 5.0f;
    static constexpr float kMinimumDuration = 0.5f;

    // Every member at its default: slots empty, flags cleared, LOD 7, the time line 5 s long,
    // Scale 1 to 1 and Offset zero to zero.
    FXComboType(Dictionary::Key name = Dictionary::Key(), uint32_t owner = 0);
    // Lets the slots go.
    ~FXComboType() override;

    // Identity.
    int32_t GetTypeId() const override { return kFXCategoryType; }
    const FXClassInfo* GetClassInfo() const override;
    const Reflect::FieldListTable* GetFieldListTable() const override { return &FieldLists(); }
    // The combo's lists (version 4: flags, slots, time line, curves; version 3: flags and
    // slots), each followed by the type part's lists.
    static const Reflect::FieldListTable& FieldLists();

    // Life in the registry, passed on to the filled slots.
    void Attach(FXObjectManagerInterface* manager) override;
    void Prepare() override;
    void Release() override;
    int32_t CountTypes() const override;

    // Persistence: the Lua properties in the order of the property list; empty curves get their
    // defaults after loading.
    void LoadFromLua(lua_State* state) override;
    void BuildProperties() override;
    void PostLoad() override;
    void AddMemoryStats(FXMemoryStats& stats) const override;

    // Scale has no keys or two of value 1, and Offset no keys or two zero ones.
    bool HasIdentityTransform() const;
    bool IsTransformNeutral() const override { return HasIdentityTransform(); }
    // The longest of the filled slots, at least kMinimumDuration.
    float GetDuration() const override;
    bool IsLooping() const override;
    // A new combo object with its children, or with Random one filled slot's own object; null
    // when no object pool is published or it refuses a block.
    FXObject* CreateObject(FXObject* parent, int32_t level) override;
    int32_t GetSubTypeCount() const override { return kSlotCount; }
    // The slot's type; null for an empty slot or an index outside 0..7.
    FXType* GetSubType(int32_t index) const override;
    void SetSubType(int32_t index, FXType* type);

    // Members (property keys "Invert_Draw_Order", "Random", "Lock_Child_Random",
    // "Loop_OffsetScale", "Duration_OffsetScale", "Scale", "Offset").
    bool m_invertDrawOrder = false;
    bool m_random = false;
    bool m_lockChildRandom = false;
    bool m_loopOffsetScale = false;
    float m_durationOffsetScale = kDefaultDuration;
    TimeVaryingFloat m_scale;
    TimeVaryingVector m_offset;
    std::array<FXPtr<FXType>, kSlotCount> m_slots;
};

class FXComboObj : public FXObject
{
public:
    FXComboObj(FXObject* parent, FXComboType* type, int32_t level);

    // Re-evaluates the curves, resets the children; finished with no child left.
    void Reset() override;
    void Update(float dt, bool subStep) override;
    // The children in creation order (slot 1's first, so the last is on top), or from the last
    // back to the first with Invert_Draw_Order; nothing when the type is disabled.
    void Render(FXRenderContext& context) override;

    // Placement, stored and passed on (with the group's offset and scale).
    void SetTransform(const Math::Matrix43f& transform) override;
    void SetPosition(const Math::Vector3f& position) override;
    void SetScale(float value) override;
    void SetScaleAndTransform(float scale, const Math::Matrix43f& transform) override;

    int32_t GetLevel() const { return m_level; }
    float GetTime() const { return m_time; }
    float GetCurrentScale() const { return m_currentScale; }
    const Math::Vector3f& GetCurrentOffset() const { return m_currentOffset; }
    bool HasOwnTransform() const { return m_ownTransform; }

private:
    const FXComboType& Type() const { return *static_cast<const FXComboType*>(m_type.Get()); }
    // Curves at the time line's position (never past 0.9999 of it).
    void EvaluateCurves();
    // The transform the children get: translated by the offset turned into its frame.
    Math::Matrix43f ChildTransform(const Math::Matrix43f& transform) const;

    float m_time = 0.0f;
    float m_duration = FXComboType::kDefaultDuration;
    int32_t m_level = 0;
    Math::Vector3f m_currentOffset{0.0f, 0.0f, 0.0f};
    float m_currentScale = 1.0f;
    bool m_ownTransform = false;
};
static_assert(FXObject::FitsPoolBlock<FXComboObj>(), "FXComboObj must fit the pool block");
