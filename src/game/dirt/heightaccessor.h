#pragma once

// Uniform readers of heights over the terrain's height sources, for algorithms that work on
// any of them, and the height range of a rectangle of samples. Callers keep (column, row)
// inside the source.

#include <cstdint>

#include "engine/math/vector.h"
#include "game/dirt/heightfielddata.h"
#include "game/dirt/terraingrid.h"

namespace Dirt
{
class HeightFieldInterface;
class HeightCollisionInterface;

class HeightAccessor
{
public:
    virtual ~HeightAccessor();

    virtual uint32_t GetWidth() const = 0;
    virtual uint32_t GetHeight() const = 0;
    virtual float GetSpacing() const = 0;
    virtual float GetHeightAt(int32_t column, int32_t row) const = 0;
};

// Over a HeightFieldData.
class HeightFieldAccessor final : public HeightAccessor
{
public:
    explicit HeightFieldAccessor(const HeightFieldData* data) : m_data(data) {}
    HeightFieldAccessor(const HeightFieldAccessor&) = delete;
    HeightFieldAccessor& operator=(const HeightFieldAccessor&) = delete;

    uint32_t GetWidth() const override;
    uint32_t GetHeight() const override;
    float GetSpacing() const override;
    float GetHeightAt(int32_t column, int32_t row) const override;

private:
    const HeightFieldData* m_data;
};

// Over a HeightFieldInterface.
class HeightFieldInterfaceAccessor final : public HeightAccessor
{
public:
    explicit HeightFieldInterfaceAccessor(const HeightFieldInterface* field) : m_field(field) {}
    HeightFieldInterfaceAccessor(const HeightFieldInterfaceAccessor&) = delete;
    HeightFieldInterfaceAccessor& operator=(const HeightFieldInterfaceAccessor&) = delete;

    uint32_t GetWidth() const override;
    uint32_t GetHeight() const override;
    float GetSpacing() const override;
    float GetHeightAt(int32_t column, int32_t row) const override;

private:
    const HeightFieldInterface* m_field;
};

// Over a height collision's sample heights, with a spacing of its own.
class HeightAccessor_HCI final : public HeightAccessor
{
public:
    HeightAccessor_HCI(const HeightCollisionInterface* collision, float spacing)
        : m_collision(collision), m_spacing(spacing)
    {
    }
    HeightAccessor_HCI(const HeightAccessor_HCI&) = delete;
    HeightAccessor_HCI& operator=(const HeightAccessor_HCI&) = delete;

    uint32_t GetWidth() const override;
    uint32_t GetHeight() const override;
    float GetSpacing() const override;
    float GetHeightAt(int32_t column, int32_t row) const override;

private:
    const HeightCollisionInterface* m_collision;
    float m_spacing;
};

// The lowest and highest height of an inclusive rectangle of samples.
struct HeightRange
{
    bool valid = false;  // false for an empty source or a rectangle not wholly inside it
    float minimum = 0.0f;
    float maximum = 0.0f;
};
HeightRange GetHeightRange(const HeightAccessor& accessor, const SampleRect& rect);

// The unit normal at a sample from central differences (one-sided at the border).
Math::Vector3f SampleNormal(const HeightAccessor& accessor, float spacing, int32_t column,
                            int32_t row);
}  // namespace Dirt
