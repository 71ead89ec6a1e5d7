#include "shared/fx/fxbatchrenderer.h"

namespace
{
FXBatchRenderer* g_batchRenderer = nullptr;
}  // namespace

FXBatchRenderer* FXBatchRenderer::Instance()
{
    return g_batchRenderer;
}

void FXBatchRenderer::SetInstance(FXBatchRenderer* renderer)
{
    g_batchRenderer = renderer;
}

void FXBatchRenderer::End()
{
    ++m_ends;
}

void FXBatchRenderer::BeginFrame()
{
    m_displayedLastFrame = m_displayed;
    m_displayed = 0;
    m_meshes = 0;
    m_batches = 0;
    m_triangles = 0;
}
