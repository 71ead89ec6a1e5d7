#pragma once

// The table of debug frames behind a DebugRenderProxy: each named frame keeps its flags and
// the primitives drawn into it (shapes expanded into points, lines and triangles; texts copied
// into the frame's character pool). Draws nothing by itself: it is the recording proxy that
// DebugRender uses while no other is registered, and the base of the drawing proxy.
// Guarded by one recursive lock (m_mutex); every operation takes it.

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "engine/platform/recursivemutex.h"
#include "engine/util/debugrenderproxy.h"

class DebugRenderFrames : public DebugRenderProxy
{
public:
    static constexpr size_t kMaxNameLength = 31;
    // Each list of a frame keeps at most this many records; further ones are dropped.
    static constexpr size_t kMaxRecords = 65536;

    // Texts as kept: the offset of the text in the frame's character pool.
    struct StoredText2D
    {
        float x = 0.0f;
        float y = 0.0f;
        uint32_t textOffset = 0;
        uint32_t colour = 0;
    };
    struct StoredText3D
    {
        Math::Vector3f position;
        uint32_t textOffset = 0;
        uint32_t colour = 0;
    };

    struct Frame
    {
        bool display = true;
        bool autoClear = true;
        bool clearGroup = false;
        bool alwaysInFront = false;
        bool renderPass = false;
        std::vector<DebugRender::Point2D> points2D;
        std::vector<DebugRender::Line2D> lines2D;
        std::vector<DebugRender::Tri2D> tris2D;
        std::vector<DebugRender::Point> points;
        std::vector<DebugRender::Line> lines;
        std::vector<DebugRender::Tri> tris;
        std::vector<DebugRender::Sphere> spheres;
        std::vector<StoredText2D> texts2D;
        std::vector<StoredText3D> texts3D;
        std::vector<DebugRender::Mesh> meshes;
        std::vector<char> characters;

        const char* TextAt(uint32_t offset) const { return characters.data() + offset; }
    };

    DebugRenderFrames() = default;

    // Draws nothing; no font: text height and width 0.
    void Render(bool pass) override;
    float GetTextHeight() override;
    float GetTextWidth(const char* text) override;

    void AutoClearFrames() override;
    void AutoClearGroupFrames() override;
    void GetFrameNames(std::vector<const char*>& out) override;

    void SetDisplay(const char* name, bool value) override;
    bool GetDisplay(const char* name) override;
    void SetAutoClear(const char* name, bool value) override;
    bool GetAutoClear(const char* name) override;
    void SetRenderPass(const char* name, bool value) override;
    bool GetRenderPass(const char* name) override;
    void SetAlwaysInFront(const char* name, bool value) override;
    bool GetAlwaysInFront(const char* name) override;
    void SetClearGroup(const char* name, bool value) override;
    bool GetClearGroup(const char* name) override;
    void Clear(const char* name) override;
    void Fade(const char* name, float factor) override;

    void Draw(const DebugRender::Plane& record, const char* frame) override;
    void Draw(const DebugRender::Mesh& record, const char* frame) override;
    void Draw(const DebugRender::Text3D& record, const char* frame) override;
    void Draw(const DebugRender::Text2D& record, const char* frame) override;
    void Draw(const DebugRender::Sphere& record, const char* frame) override;
    void Draw(const DebugRender::AxisCircle& record, const char* frame) override;
    void Draw(const DebugRender::Circle& record, const char* frame) override;
    void Draw(const DebugRender::Cube& record, const char* frame) override;
    void Draw(const DebugRender::Quad2D& record, const char* frame) override;
    void Draw(const DebugRender::Tri& record, const char* frame) override;
    void Draw(const DebugRender::Line& record, const char* frame) override;
    void Draw(const DebugRender::Point& record, const char* frame) override;
    void Draw(const DebugRender::Ellipse2D& record, const char* frame) override;
    void Draw(const DebugRender::Rect2D& record, const char* frame) override;
    void Draw(const DebugRender::Tri2D& record, const char* frame) override;
    void Draw(const DebugRender::Line2D& record, const char* frame) override;
    void Draw(const DebugRender::Point2D& record, const char* frame) override;

    // A copy of the first frame matching the name (letter case ignored); false when none.
    bool CopyFrame(const char* name, Frame& out);

protected:
    // The table in key order (the name, byte by byte); hold m_mutex while using it.
    using FrameTable = std::map<std::string, Frame, std::less<>>;
    FrameTable& LockedFrames() { return m_frames; }
    Plat::RecursiveMutex& GetMutex() { return m_mutex; }

private:
    // The frame of exactly this name (cut to 31 characters), made when missing.
    Frame& FindOrAdd(const char* name);
    // Calls `act` for every frame matching the name without regard to case, in key order.
    template <class Act>
    void ForEachMatch(const char* name, Act act);
    // The flag of the first match; false when none.
    bool GetFlag(const char* name, bool Frame::*flag);

    Plat::RecursiveMutex m_mutex;
    FrameTable m_frames;  // guarded by m_mutex
};
