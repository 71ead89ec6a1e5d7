/*
 * Forwards debug drawing from free functions to the current proxy: the registered one, or a
 * recording table made on first use. A call cuts its frame name into a stack buffer, fetches the
 * proxy through one atomic pointer and makes the matching virtual call. The queries at the end
 * instead read a copied frame of the recording table, so they return nothing while another proxy
 * is registered. Render has to run before OnFrame, which empties auto-cleared frames.
 */
#include "engine/util/debugrender.h"

#include <atomic>
#include <cstring>

#include "engine/util/debugrenderframes.h"

namespace
{
// Null stands for the recording proxy. The atomic guards only the pointer, so the owner must keep
// a proxy alive until calls that already fetched it have returned.
std::atomic<DebugRenderProxy*> g_proxy{nullptr};

DebugRenderFrames& RecordingProxy()
{
    // Never deleted, so destructors of static objects can still draw at exit; the language makes
    // the first-use initialisation thread-safe.
    static DebugRenderFrames* frames = new DebugRenderFrames();  // lives until exit
    return *frames;
}

// A frame name as the proxy takes it: zero-terminated, cut to 31 characters.
struct FrameName
{
    explicit FrameName(std::string_view name)
    {
        // A view need not end in a zero, hence the copy. A name of 40 characters gives length 31,
        // and the zero lands in text[31], the last byte.
        const size_t length = name.size() < DebugRenderFrames::kMaxNameLength
                                  ? name.size()
                                  : DebugRenderFrames::kMaxNameLength;
        std::memcpy(text, name.data(), length);
        text[length] = '\0';
    }
    char text[DebugRenderFrames::kMaxNameLength + 1];
};

// A copy of what the recording proxy keeps of the frame; empty under another proxy.
bool CopyRecorded(std::string_view frame, DebugRenderFrames::Frame& out)
{
    DebugRenderProxy& proxy = DebugRender::GetProxy();
    if (&proxy != &RecordingProxy())
    {
        return false;
    }
    return RecordingProxy().CopyFrame(FrameName(frame).text, out);
}
}  // namespace

namespace DebugRender
{
void Register(DebugRenderProxy* proxy)
{
    g_proxy.store(proxy);
}

void Unregister(DebugRenderProxy* proxy)
{
    // A failed exchange overwrites expected, so a copy is passed. After Register(A), Register(B),
    // Unregister(A), B stays registered.
    DebugRenderProxy* expected = proxy;
    g_proxy.compare_exchange_strong(expected, nullptr);
}

DebugRenderProxy& GetProxy()
{
    DebugRenderProxy* proxy = g_proxy.load();
    return proxy != nullptr ? *proxy : RecordingProxy();
}

// The FrameName temporary lives until the forwarded call returns, so a proxy must not keep the
// pointer to the name.
#define AFL2_DEBUG_RENDER_DRAW(Record)                      \
    void Draw(const Record& record, std::string_view frame) \
    {                                                       \
        GetProxy().Draw(record, FrameName(frame).text);     \
    }
AFL2_DEBUG_RENDER_DRAW(Point2D)
AFL2_DEBUG_RENDER_DRAW(Line2D)
AFL2_DEBUG_RENDER_DRAW(Tri2D)
AFL2_DEBUG_RENDER_DRAW(Rect2D)
AFL2_DEBUG_RENDER_DRAW(Ellipse2D)
AFL2_DEBUG_RENDER_DRAW(Quad2D)
AFL2_DEBUG_RENDER_DRAW(Text2D)
AFL2_DEBUG_RENDER_DRAW(Point)
AFL2_DEBUG_RENDER_DRAW(Line)
AFL2_DEBUG_RENDER_DRAW(Tri)
AFL2_DEBUG_RENDER_DRAW(Circle)
AFL2_DEBUG_RENDER_DRAW(AxisCircle)
AFL2_DEBUG_RENDER_DRAW(Cube)
AFL2_DEBUG_RENDER_DRAW(Plane)
AFL2_DEBUG_RENDER_DRAW(Sphere)
AFL2_DEBUG_RENDER_DRAW(Mesh)
AFL2_DEBUG_RENDER_DRAW(Text3D)
#undef AFL2_DEBUG_RENDER_DRAW

void SetDisplay(std::string_view frame, bool display)
{
    GetProxy().SetDisplay(FrameName(frame).text, display);
}

bool GetDisplay(std::string_view frame)
{
    return GetProxy().GetDisplay(FrameName(frame).text);
}

void SetAutoClear(std::string_view frame, bool autoClear)
{
    GetProxy().SetAutoClear(FrameName(frame).text, autoClear);
}

void SetAlwaysInFront(std::string_view frame, bool alwaysInFront)
{
    GetProxy().SetAlwaysInFront(FrameName(frame).text, alwaysInFront);
}

void Clear(std::string_view frame)
{
    GetProxy().Clear(FrameName(frame).text);
}

void Render(bool pass)
{
    GetProxy().Render(pass);
}

void OnFrame()
{
    GetProxy().AutoClearFrames();
}

std::vector<Line> GetLines(std::string_view frame)
{
    DebugRenderFrames::Frame copy;
    return CopyRecorded(frame, copy) ? copy.lines : std::vector<Line>();
}

std::vector<Tri> GetTris(std::string_view frame)
{
    DebugRenderFrames::Frame copy;
    return CopyRecorded(frame, copy) ? copy.tris : std::vector<Tri>();
}

std::vector<StoredText2D> GetTexts(std::string_view frame)
{
    DebugRenderFrames::Frame copy;
    std::vector<StoredText2D> out;
    if (CopyRecorded(frame, copy))
    {
        for (const DebugRenderFrames::StoredText2D& text : copy.texts2D)
        {
            // TextAt points into copy, which dies on return; the string member takes its own
            // characters first.
            out.push_back({text.x, text.y, copy.TextAt(text.textOffset), text.colour});
        }
    }
    return out;
}

std::vector<StoredText3D> GetWorldTexts(std::string_view frame)
{
    DebugRenderFrames::Frame copy;
    std::vector<StoredText3D> out;
    if (CopyRecorded(frame, copy))
    {
        for (const DebugRenderFrames::StoredText3D& text : copy.texts3D)
        {
            out.push_back({text.position, copy.TextAt(text.textOffset), text.colour});
        }
    }
    return out;
}
}  // namespace DebugRender
