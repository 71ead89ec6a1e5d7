#pragma once

// The program's debug-draw proxy: the frame table of DebugRenderFrames drawn through the render
// device. 3D primitives go into the world with the device's view and projection, spheres as
// discs facing the camera, meshes as wireframes under their transform; 2D primitives and 2D
// and 3D texts are drawn on the screen, the texts in "DebugFixedFont" through the text service
// (ProxyTextRenderer). Frames that are always in front are drawn without depth testing.
// Primitives may be added from any thread; Render belongs to the main thread.

#include <vector>

#include "engine/prismel/devicetypes.h"
#include "engine/util/debugrenderframes.h"

class DebugRenderProxyImp : public DebugRenderFrames
{
public:
    // Vertices per immediate draw (whole primitives only) and per mesh draw.
    static constexpr size_t kBatchVertices = 4096;
    static constexpr size_t kMeshVertices = 15000;

    void Render(bool pass) override;
    float GetTextHeight() override;
    float GetTextWidth(const char* text) override;

private:
    void RenderFrame(const Frame& frame, const float* view);
    void DrawWorldTexts(const Frame& frame);
    void DrawScreenContent(const Frame& frame, bool noDepth);
    void DrawScreenTexts(const Frame& frame);
    // Appends whole primitives of `per` vertices, drawing the batch first when it would pass
    // kBatchVertices - 1.
    void Reserve(size_t per, int32_t primitiveCode, bool noDepth);
    void FlushBatch(int32_t primitiveCode, bool noDepth);

    std::vector<pm::ImmediateVertex> m_batch;   // kBatchVertices, reused
    std::vector<pm::ImmediateVertex> m_meshes;  // kMeshVertices, reused
};
