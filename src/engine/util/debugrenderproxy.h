#pragma once

// The proxy that DebugRender forwards to: it keeps the primitives of named debug frames and
// draws them. Frame names are C strings; setters and Draw use a name as given (cut to 31
// characters) and create its frame, getters, Clear and Fade match names without regard to
// letter case. Every operation may be called from any thread.

#include <vector>

#include "engine/util/debugrender.h"

class DebugRenderProxy
{
public:
    virtual ~DebugRenderProxy() = default;

    // Draws every displayed frame whose render pass equals `pass`.
    virtual void Render(bool pass) = 0;
    // Clear of every auto-cleared frame of clear group false / true.
    virtual void AutoClearFrames() = 0;
    virtual void AutoClearGroupFrames() = 0;
    // The names of all frames in key order; valid while the proxy lives.
    virtual void GetFrameNames(std::vector<const char*>& out) = 0;

    virtual void SetDisplay(const char* name, bool value) = 0;
    virtual bool GetDisplay(const char* name) = 0;
    virtual void SetAutoClear(const char* name, bool value) = 0;
    virtual bool GetAutoClear(const char* name) = 0;
    virtual void SetRenderPass(const char* name, bool value) = 0;
    virtual bool GetRenderPass(const char* name) = 0;
    virtual void SetAlwaysInFront(const char* name, bool value) = 0;
    virtual bool GetAlwaysInFront(const char* name) = 0;
    // Empties the primitives of every matching frame; the flags stay.
    virtual void Clear(const char* name) = 0;
    // Scales the alpha of every primitive of every matching frame.
    virtual void Fade(const char* name, float factor) = 0;
    // The debug font's line height as a fraction of the screen height; a text's width as a
    // fraction of the screen width.
    virtual float GetTextHeight() = 0;
    virtual float GetTextWidth(const char* text) = 0;

    virtual void Draw(const DebugRender::Plane& record, const char* frame) = 0;
    virtual void Draw(const DebugRender::Mesh& record, const char* frame) = 0;
    virtual void Draw(const DebugRender::Text3D& record, const char* frame) = 0;
    virtual void Draw(const DebugRender::Text2D& record, const char* frame) = 0;
    virtual void Draw(const DebugRender::Sphere& record, const char* frame) = 0;
    virtual void Draw(const DebugRender::AxisCircle& record, const char* frame) = 0;
    virtual void Draw(const DebugRender::Circle& record, const char* frame) = 0;
    virtual void Draw(const DebugRender::Cube& record, const char* frame) = 0;
    virtual void Draw(const DebugRender::Quad2D& record, const char* frame) = 0;
    virtual void Draw(const DebugRender::Tri& record, const char* frame) = 0;
    virtual void Draw(const DebugRender::Line& record, const char* frame) = 0;
    virtual void Draw(const DebugRender::Point& record, const char* frame) = 0;
    virtual void Draw(const DebugRender::Ellipse2D& record, const char* frame) = 0;
    virtual void Draw(const DebugRender::Rect2D& record, const char* frame) = 0;
    virtual void Draw(const DebugRender::Tri2D& record, const char* frame) = 0;
    virtual void Draw(const DebugRender::Line2D& record, const char* frame) = 0;
    virtual void Draw(const DebugRender::Point2D& record, const char* frame) = 0;

    virtual void SetClearGroup(const char* name, bool value) = 0;
    virtual bool GetClearGroup(const char* name) = 0;
};
