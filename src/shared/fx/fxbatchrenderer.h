#pragma once

// The batched effect renderer: effect objects write their geometry into it while they render,
// and consecutive objects of one shader share a batch. This unit keeps the process-wide
// instance and the per-frame render counters the effect manager reads; End closes whatever
// an object left open. Main thread.

#include <cstdint>

class FXBatchRenderer
{
public:
    FXBatchRenderer() = default;
    FXBatchRenderer(const FXBatchRenderer&) = delete;
    FXBatchRenderer& operator=(const FXBatchRenderer&) = delete;

    // The process-wide renderer (null unless one was installed); the caller owns it.
    static FXBatchRenderer* Instance();
    static void SetInstance(FXBatchRenderer* renderer);

    // Closes the current batch.
    void End();
    int32_t GetEndCount() const { return m_ends; }

    // The counters of this frame; BeginFrame moves the displayed count to the last frame's and
    // zeroes the others.
    void BeginFrame();
    void AddDisplayed() { ++m_displayed; }
    void AddMeshDisplayed() { ++m_meshes; }
    void AddBatch(int32_t triangles)
    {
        ++m_batches;
        m_triangles += triangles;
    }
    int32_t GetDisplayed() const { return m_displayed; }
    int32_t GetDisplayedLastFrame() const { return m_displayedLastFrame; }
    int32_t GetMeshesDisplayed() const { return m_meshes; }
    int32_t GetBatches() const { return m_batches; }
    int32_t GetTriangles() const { return m_triangles; }

    // The half-texel offset of the effect texture pack's pages (0 without a pack).
    void SetHalfTexel(float value) { m_halfTexel = value; }
    float GetHalfTexel() const { return m_halfTexel; }

private:
    int32_t m_displayed = 0;
    int32_t m_displayedLastFrame = 0;
    int32_t m_meshes = 0;
    int32_t m_batches = 0;
    int32_t m_triangles = 0;
    int32_t m_ends = 0;
    float m_halfTexel = 0.0f;
};
