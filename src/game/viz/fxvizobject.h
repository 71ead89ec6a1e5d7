#pragma once

// An effect in the world as a viz object: the wrapper owns one top-level effect object and
// holds a reference to its environment, so that the visualisation manager culls, updates and
// draws effects like every other visual. Its view mask follows the effect type's render
// passes (bit 0 world, bit 1 shadow, bit 2 water reflection unless the wrapper was made
// without reflection) plus bit 3 always; it draws in the pass of the view class it is drawn
// for. Wrappers come from a pool of fixed blocks grown 100 at a time under one recursive
// mutex, so making an effect never reaches the general allocator. Made and destroyed by
// FXVizObjectManager through its FXFactory only.

#include <cstddef>
#include <cstdint>

#include "game/viz/vizobject.h"
#include "shared/fx/fxbase.h"

class FXEnvironment;

class FXVizObject final : public Viz::Object
{
public:
    // Blocks a pool chunk holds.
    static constexpr size_t kPoolChunkBlocks = 100;
    // Advances longer than this are split into five equal sub-steps, shorter ones into
    // one-second sub-steps.
    static constexpr float kLongAdvance = 5.0f;
    // The update priority the manager gives effects.
    static constexpr uint8_t kUpdatePriority = 20;
    // View mask bits besides the view classes 0 to 2.
    static constexpr uint32_t kAlwaysViewBit = 1u << 3;

    // Takes the effect (owned) and a reference to its environment (may be null), which then
    // looks after the effect.
    FXVizObject(FXObject* effect, FXEnvironment* environment, bool noReflection);
    // The environment lets go of the effect, the effect manager's object manager hears that it
    // left view, the effect is deleted, the reference dropped.
    ~FXVizObject() override;

    static void* operator new(size_t size);
    static void operator delete(void* block);

    void Initialise() override;
    void SetActive(bool atLoadEnd) override;
    void Update(float elapsed, bool latent) override;
    void Render(Viz::View* view, Viz::RenderContext* context, Dictionary::Key technique) override;
    bool IsVisibleIn(const Math::Frustum& frustum) const override;
    bool IntersectsSphere(const Math::Spheref& sphere) const override;
    bool IntersectRay(const Math::Rayf& ray, float& distance, bool precise) const override;
    // Entering and leaving view: the effect's owner hears it through its listener (when it has
    // one), then the effect manager's object manager.
    void Show() override;
    void Hide() override;
    const char* GetName() const override;
    // 9 in every view: translucent, sorted back to front.
    int32_t GetRenderClass(int32_t viewClass) const override;
    void SetTransform(const Math::Matrix43f& transform) override;
    Math::Matrix43f GetTransform() const override;
    void SetId(int32_t id) override;
    // Along the direction from the position to the effect's position.
    void ComputeSortDepth(const Math::Vector3f& position, const Math::Vector3f& direction) override;

    // The render pass bit (FXRenderPass) of a view class: world and class 3 the main pass,
    // shadow the second, water reflection the third; 0 for an unknown class.
    static int32_t PassOfViewClass(int32_t viewClass);
    // The view mask of a type's render passes.
    static uint32_t ViewMaskOf(uint32_t renderPasses, bool noReflection);

    // One advance by t seconds (nothing for a negative, infinite or NaN time): the environment's
    // step, the effect's own update with the continuation flag, and the destruction queued once the
    // effect has finished with nothing of it alive. False when it queued the destruction.
    bool Advance(float t, bool continuation);
    // A long catch-up (nothing for a time Advance refuses): sub-steps of t / 5 above kLongAdvance
    // seconds, else of 1 second, the last one the rest, then bounds and visibility refreshed.
    void AdvanceInSteps(float t);
    // The environment's last zero-time step, the effect told to stop; destruction queued when
    // it has finished with nothing alive.
    void Stop();
    // The bounds from the effect (its box, or a unit cube at its position) given to the
    // manager, and the visibility from the effect's flag.
    void RefreshBoundsAndVisibility();
    void RefreshBounds();

    FXObject* GetEffect() const { return m_effect; }
    bool HasEnvironment() const { return static_cast<bool>(m_environment); }
    bool IsNoReflection() const { return m_noReflection; }
    // Whether the effect has finished and nothing of it is alive.
    bool IsDone() const;

    // Live wrappers, the wrappers made since the process began, and the blocks the pool holds
    // (used or free).
    static int32_t GetLiveCount();
    static uint64_t GetMadeCount();
    static size_t GetPoolBlockCount();

private:
    FXObject* m_effect;
    FXPtr<FXEnvironment> m_environment;
    bool m_noReflection;
    bool m_destroyQueued = false;
};
