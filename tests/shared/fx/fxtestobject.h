#pragma once

// A small effect object for the pool and base tests: it records the order of its updates and
// renders, and can be given a span and an orientation.

#include <string>
#include <vector>

#include "shared/fx/fxbase.h"
#include "shared/fx/fxmemory.h"
#include "shared/fx/fxrendercontext.h"

// A render context that records which objects rendered, in order.
struct FXRecordingContext : FXRenderContext
{
    std::vector<int> order;
};

class FXTestObject : public FXObject
{
public:
    FXTestObject(FXObject* parent, FXBase* type, int id = 0) : FXObject(parent, type), m_id(id) {}

    void Reset() override { ++m_resets; }
    void Update(float, bool) override
    {
        ++m_updates;
        if (m_finishOnUpdate)
            m_finished = true;
    }
    // Only ever given an FXRecordingContext.
    void Render(FXRenderContext& context) override
    {
        static_cast<FXRecordingContext&>(context).order.push_back(m_id);
    }
    bool ComputeBounds() override { return FXObject::ComputeBounds() || m_claimBounds; }
    bool GetSpan(Math::Vector3f& out) const override
    {
        out = m_span;
        return m_hasSpan;
    }
    bool GetOrientation(Math::Matrix33f& out) const override
    {
        out = m_orientation;
        return m_hasOrientation;
    }

    int m_id;
    int m_resets = 0;
    int m_updates = 0;
    bool m_finishOnUpdate = false;
    bool m_claimBounds = false;  // answers true from ComputeBounds, as a type with a box does
    bool m_hasSpan = false;
    Math::Vector3f m_span{0.0f, 0.0f, 0.0f};
    bool m_hasOrientation = false;
    Math::Matrix33f m_orientation;
};
static_assert(FXObject::FitsPoolBlock<FXTestObject>(), "FXTestObject must fit the pool block");

// A pool published for the test's lifetime.
class FXPublishedPool
{
public:
    explicit FXPublishedPool(int32_t capacity) : m_pool(capacity) { FXMemory::Publish(&m_pool); }
    ~FXPublishedPool() { FXMemory::Publish(nullptr); }
    FXPublishedPool(const FXPublishedPool&) = delete;
    FXPublishedPool& operator=(const FXPublishedPool&) = delete;

    FXMemory& operator*() { return m_pool; }
    FXMemory* operator->() { return &m_pool; }

    FXTestObject* Make(FXObject* parent = nullptr, int id = 0, FXBase* type = nullptr)
    {
        return FXObject::Create<FXTestObject>(m_pool, parent, type, id);
    }

private:
    FXMemory m_pool;
};
