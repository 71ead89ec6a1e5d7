#pragma once

// The debug-render library's drawing proxy: debug shapes drawn by the program go through the
// registered proxy. Headless, the proxy counts the frames it was asked to draw. Main thread.

#include <cstdint>

class DebugRenderProxy
{
public:
    virtual ~DebugRenderProxy() = default;
    virtual void DrawFrame() = 0;
};

class DebugRenderProxyImp : public DebugRenderProxy
{
public:
    void DrawFrame() override { ++m_frames; }
    int32_t GetFrameCount() const { return m_frames; }

private:
    int32_t m_frames = 0;
};

namespace DebugRender
{
// The proxy (not owned); null unregisters it.
void RegisterProxy(DebugRenderProxy* proxy);
DebugRenderProxy* GetProxy();
// The debug-render frame hook: the registered proxy draws.
void OnFrame();
}  // namespace DebugRender
