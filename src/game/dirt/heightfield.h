#pragma once

// The terrain's height field as its consumers see it: heights, sample normals and the level
// bytes of the level-of-detail generator over one HeightFieldData. Heights that change
// (deformation) are written only through SetHeightAt. Callers keep (column, row) inside the
// field; nothing here checks it.

#include <cstdint>

#include "engine/math/vector.h"
#include "game/dirt/heightfielddata.h"

namespace Dirt
{
class HeightFieldInterface
{
public:
    virtual ~HeightFieldInterface();

    virtual uint32_t GetWidth() const = 0;
    virtual uint32_t GetHeight() const = 0;
    virtual float GetSpacing() const = 0;
    virtual void SetHeightAt(int32_t column, int32_t row, float value) = 0;
    virtual float GetHeightAt(int32_t column, int32_t row) const = 0;
    // The sample normal (central differences, one-sided at the border); returns `out`.
    virtual Math::Vector3f& GetNormalAt(Math::Vector3f& out, int32_t column, int32_t row) const = 0;

    // Level bytes; 255 (no level) reads as -1. RaiseLevel stores the level only when the
    // current one is below it, and says whether it did.
    virtual bool RaiseLevel(int32_t column, int32_t row, int32_t level) = 0;
    virtual void SetLevel(int32_t column, int32_t row, int32_t level) = 0;
    virtual void ClearLevel(int32_t column, int32_t row) = 0;
    virtual int32_t GetLevel(int32_t column, int32_t row) const = 0;
    virtual void ClearLevels() = 0;

    // The data presented (null when none).
    virtual const HeightFieldData* GetData() const = 0;
    virtual HeightFieldData* GetData() = 0;
};

// The height field over a HeightFieldData it does not own.
class HeightFieldFlatImp final : public HeightFieldInterface
{
public:
    explicit HeightFieldFlatImp(HeightFieldData* data);
    HeightFieldFlatImp(const HeightFieldFlatImp&) = delete;
    HeightFieldFlatImp& operator=(const HeightFieldFlatImp&) = delete;

    uint32_t GetWidth() const override;
    uint32_t GetHeight() const override;
    float GetSpacing() const override;
    void SetHeightAt(int32_t column, int32_t row, float value) override;
    float GetHeightAt(int32_t column, int32_t row) const override;
    Math::Vector3f& GetNormalAt(Math::Vector3f& out, int32_t column, int32_t row) const override;

    bool RaiseLevel(int32_t column, int32_t row, int32_t level) override;
    void SetLevel(int32_t column, int32_t row, int32_t level) override;
    void ClearLevel(int32_t column, int32_t row) override;
    int32_t GetLevel(int32_t column, int32_t row) const override;
    void ClearLevels() override;

    const HeightFieldData* GetData() const override { return m_data; }
    HeightFieldData* GetData() override { return m_data; }

private:
    HeightFieldData* m_data;
};

// The unit normal at a sample from central differences of its neighbours (one-sided, over a
// single spacing, at the border); `spacing` is the distance between samples.
Math::Vector3f SampleNormal(const HeightFieldData& data, int32_t column, int32_t row);
Math::Vector3f SampleNormal(const HeightFieldInterface& field, float spacing, int32_t column,
                            int32_t row);
}  // namespace Dirt
