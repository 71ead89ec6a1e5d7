#pragma once

// A plain visual for the interface's tests: a transform and nothing to draw; it tells its
// observers when it goes, as the visual factory does.

#include <cstdint>

#include "game/viz/visual.h"

namespace uitest
{
class TestVisual final : public Visual
{
public:
    explicit TestVisual(int32_t id) : Visual(id, false) {}
    // As the visual factory does before it deletes a visual.
    ~TestVisual() override { NotifyObservers(); }
    void Initialise() override {}
    void SetActive(bool /*atLoadEnd*/) override {}
    void Render(Viz::View* /*view*/, Viz::RenderContext* /*context*/,
                Dictionary::Key /*technique*/) override
    {
    }
    bool IsVisibleIn(const Math::Frustum& /*frustum*/) const override { return true; }
    bool IntersectsSphere(const Math::Spheref& /*sphere*/) const override { return false; }
    bool IntersectRay(const Math::Rayf& /*ray*/, float& /*distance*/,
                      bool /*precise*/) const override
    {
        return false;
    }
    const char* GetName() const override { return "test visual"; }
    int32_t GetRenderClass(int32_t /*viewClass*/) const override { return 0; }
};
}  // namespace uitest
