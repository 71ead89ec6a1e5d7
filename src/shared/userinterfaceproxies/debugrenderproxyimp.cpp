/*
 * Draws the stored debug frames in immediate mode. Render holds the frame table's mutex and passes
 * each displayed frame of the requested pass to RenderFrame, which draws world primitives first,
 * then world texts, then screen content. Points, lines, triangles and spheres share one vertex
 * batch, which carries no primitive type of its own, so it has to be flushed before the type
 * changes. Screen content swaps the device's view and puts it back, because the world texts and
 * the next frame need the scene's view.
 */
#include "shared/userinterfaceproxies/debugrenderproxyimp.h"

#include <algorithm>
#include <memory>
#include <mutex>

#include "engine/localizer/localizer.h"
#include "engine/math/scalar.h"
#include "engine/prismel/device.h"
#include "shared/renderanim/renderanimkeys.h"
#include "shared/userinterfaceproxies/proxytextrenderer.h"

namespace
{
constexpr size_t kMaxTextCharacters = 4096;
constexpr int32_t kSphereSegments = 16;
// A full turn divided by kSphereSegments: 16 x 0.3926991 = 6.283186. The two constants must change
// together, or the discs no longer close.
constexpr float kSegmentAngle = 0.3926991f;

pm::ImmediateVertex MakeVertex(float x, float y, float z, uint32_t colour)
{
    pm::ImmediateVertex v;
    v.x = x;
    v.y = y;
    v.z = z;
    v.colour = colour;
    return v;
}

pm::ImmediateVertex MakeVertex(const Math::Vector3f& p, uint32_t colour)
{
    return MakeVertex(p.x, p.y, p.z, colour);
}

// 1 + the line feeds among the text's first 4,096 characters.
float CountLines(const char* text)
{
    // Starts at 1 because the last line has no line feed: "a\nb" counts as 2, and an empty text as
    // 1. A float, since callers multiply it by the font height.
    float lines = 1.0f;
    for (size_t i = 0; i < kMaxTextCharacters && text[i] != '\0'; ++i)
    {
        lines += text[i] == '\n' ? 1.0f : 0.0f;
    }
    return lines;
}

// The text as wide characters, at most 4,096 of them.
struct WideText
{
    // The returned view points into the buffer, so it holds only until the next Assign or the end
    // of this object; callers measure or draw each text before assigning another. The text must
    // not be null.
    std::u16string_view Assign(const char* text)
    {
        std::string_view narrow(text);
        if (narrow.size() > kMaxTextCharacters)
        {
            narrow = narrow.substr(0, kMaxTextCharacters);
        }
        // The size passed includes the terminator, hence the one extra element. A failed
        // conversion gives an empty text instead of leftovers from the previous one.
        if (!Localizer::String2LocString(buffer, kMaxTextCharacters + 1, narrow))
        {
            buffer[0] = u'\0';
        }
        return buffer;
    }
    char16_t buffer[kMaxTextCharacters + 1];
};

// The settings shared by all debug texts. Callers add the text and, for drawing, the rectangle and
// colour; measuring a width needs neither.
ProxyText DebugTextFormat(int32_t paragraphFormat)
{
    ProxyText format;
    format.horizontalAlignment = 0;
    format.paragraphFormat = paragraphFormat;
    format.shadow = true;
    return format;
}
}  // namespace

float DebugRenderProxyImp::GetTextHeight()
{
    ProxyTextRenderer* text = ProxyTextRenderer::Instance();
    return text != nullptr ? text->GetFontHeight() : 0.0f;
}

float DebugRenderProxyImp::GetTextWidth(const char* text)
{
    ProxyTextRenderer* renderer = ProxyTextRenderer::Instance();
    if (renderer == nullptr || text == nullptr)
    {
        return 0.0f;
    }
    // On the heap because the buffer takes over 8 KB (4,097 characters of two bytes), which is a
    // lot for a stack frame.
    const auto wide = std::make_unique<WideText>();
    ProxyText format = DebugTextFormat(1);
    format.text = wide->Assign(text);
    return renderer->MeasureWidth(format);
}

void DebugRenderProxyImp::Render(bool pass)
{
    pm::Device* device = pm::Device::Instance();
    if (device == nullptr)
    {
        return;
    }
    // Held until the last frame is drawn, since other threads may add primitives meanwhile; they
    // wait for as long as the drawing takes.
    std::lock_guard lock(GetMutex());
    // Allocates on the first call only. Reserve and the index limit in RenderFrame keep both
    // vectors within this capacity, so drawing does not reallocate them.
    m_batch.reserve(kBatchVertices);
    m_meshes.reserve(kMeshVertices);
    float view[16];
    // Copied once for all frames, as DrawScreenContent changes the device's view while the loop
    // runs.
    std::copy(device->GetViewMatrix(), device->GetViewMatrix() + 16, view);
    for (const auto& entry : LockedFrames())
    {
        const Frame& frame = entry.second;
        if (frame.display && frame.renderPass == pass)
        {
            RenderFrame(frame, view);
        }
    }
}

// Draws what has gathered and empties the batch, keeping its storage; an empty batch costs no
// draw. The code must be that of the primitives gathered. The device is not checked here, because
// Render has already returned when there is none.
void DebugRenderProxyImp::FlushBatch(int32_t primitiveCode, bool noDepth)
{
    if (!m_batch.empty())
    {
        const Dictionary::Key technique = noDepth ? ra::keys::kNoDepth : ra::keys::kDefault;
        pm::Device::Instance()->DrawImmediate(nullptr, technique, primitiveCode, m_batch.data(),
                                              static_cast<int32_t>(m_batch.size()));
        m_batch.clear();
    }
}

void DebugRenderProxyImp::Reserve(size_t per, int32_t primitiveCode, bool noDepth)
{
    // Only makes room; the caller pushes the vertices afterwards. Flushing before a primitive is
    // begun keeps it whole. With triangles the batch fills to 4,095 vertices (1,365 triangles) and
    // the next one flushes; with lines it stops at 4,094, because 4,094 + 2 passes the limit.
    if (m_batch.size() + per > kBatchVertices - 1)
    {
        FlushBatch(primitiveCode, noDepth);
    }
}

void DebugRenderProxyImp::RenderFrame(const Frame& frame, const float* view)
{
    const bool noDepth = frame.alwaysInFront;
    for (const DebugRender::Point& p : frame.points)
    {
        Reserve(1, pm::kPrimitivePointList, noDepth);
        m_batch.push_back(MakeVertex(p.position, p.colour));
    }
    // Flushed here because the batch is about to take lines, and one draw has one primitive type.
    FlushBatch(pm::kPrimitivePointList, noDepth);
    for (const DebugRender::Line& l : frame.lines)
    {
        Reserve(2, pm::kPrimitiveLineList, noDepth);
        m_batch.push_back(MakeVertex(l.from, l.colour));
        m_batch.push_back(MakeVertex(l.to, l.colour));
    }
    FlushBatch(pm::kPrimitiveLineList, noDepth);
    for (const DebugRender::Tri& t : frame.tris)
    {
        Reserve(3, pm::kPrimitiveTriangleList, noDepth);
        for (const Math::Vector3f& corner : t.corners)
        {
            m_batch.push_back(MakeVertex(corner, t.colour));
        }
    }
    FlushBatch(pm::kPrimitiveTriangleList, noDepth);

    // Spheres: discs facing the camera.
    const Math::Vector3f right{view[0], view[4], view[8]};
    // Positions are multiplied as row vectors, so the columns of the view's rotation part are the
    // camera's axes in world space: elements 1, 5 and 9 give up, as 0, 4 and 8 give right.
    const Math::Vector3f up{view[1], view[5], view[9]};
    for (const DebugRender::Sphere& s : frame.spheres)
    {
        // Room for the whole disc at once, 16 triangles or 48 vertices, so the loop below needs no
        // check of its own.
        Reserve(3 * kSphereSegments, pm::kPrimitiveTriangleList, noDepth);
        // The fan starts at the top of the disc, angle 0, and each step joins the centre, the
        // previous rim point and the next one.
        Math::Vector3f previous = s.centre + up * s.radius;
        float angle = 0.0f;
        for (int32_t i = 0; i < kSphereSegments; ++i)
        {
            angle += kSegmentAngle;
            const Math::Vector3f next =
                s.centre + (up * Math::CosF(angle) + right * Math::SinF(angle)) * s.radius;
            m_batch.push_back(MakeVertex(s.centre, s.colour));
            m_batch.push_back(MakeVertex(previous, s.colour));
            m_batch.push_back(MakeVertex(next, s.colour));
            previous = next;
        }
    }
    FlushBatch(pm::kPrimitiveTriangleList, noDepth);

    // Meshes: one draw each under the record's transform; triangles with an index past the
    // mesh's vertices are left out.
    pm::Device* device = pm::Device::Instance();
    for (const DebugRender::Mesh& record : frame.meshes)
    {
        const DebugRender::MeshData* mesh = record.mesh;
        if (mesh == nullptr || mesh->positions == nullptr || mesh->indices == nullptr)
        {
            continue;
        }
        m_meshes.clear();
        // Capped at the buffer size, then rounded down to whole triangles: 100 indices become 99,
        // and 20,000 become 15,000.
        const int32_t indices = std::min<int32_t>(mesh->indexCount, kMeshVertices) / 3 * 3;
        for (int32_t i = 0; i < indices; i += 3)
        {
            const uint16_t* t = mesh->indices + i;
            if (t[0] >= mesh->vertexCount || t[1] >= mesh->vertexCount || t[2] >= mesh->vertexCount)
            {
                continue;
            }
            for (int32_t k = 0; k < 3; ++k)
            {
                const float* p = mesh->positions + 3 * static_cast<size_t>(t[k]);
                m_meshes.push_back(MakeVertex(p[0], p[1], p[2], record.colour));
            }
        }
        const Math::Matrix43f& m = record.transform;
        // The 4 x 3 matrix widened to 4 x 4 by a last column of 0, 0, 0, 1. The translation stays
        // in the fourth row, as the row vector convention needs.
        const float world[16] = {m.m[0][0], m.m[0][1], m.m[0][2], 0.0f,      m.m[1][0], m.m[1][1],
                                 m.m[1][2], 0.0f,      m.m[2][0], m.m[2][1], m.m[2][2], 0.0f,
                                 m.m[3][0], m.m[3][1], m.m[3][2], 1.0f};
        device->PushWorldTransform(world);
        device->DrawImmediate(nullptr, noDepth ? ra::keys::kWireframeNoDepth : ra::keys::kWireframe,
                              pm::kPrimitiveTriangleList, m_meshes.data(),
                              static_cast<int32_t>(m_meshes.size()));
        // Must match the push above, or later draws would inherit this mesh's transform.
        device->PopWorldTransform();
    }

    // Has to come before DrawScreenContent, while the device still holds the scene's view that the
    // projection reads.
    if (!frame.texts3D.empty())
    {
        DrawWorldTexts(frame);
    }
    DrawScreenContent(frame, noDepth);
}

void DebugRenderProxyImp::DrawWorldTexts(const Frame& frame)
{
    ProxyTextRenderer* renderer = ProxyTextRenderer::Instance();
    if (renderer == nullptr)
    {
        return;
    }
    // Copies: the text renderer sets a view of its own inside its bracket.
    const pm::View scene = pm::Device::Instance()->GetView();
    const float* v = scene.view;
    const float* p = scene.projection;
    const auto wide = std::make_unique<WideText>();
    renderer->BeginRender();
    ProxyText format = DebugTextFormat(1);
    const float h = renderer->GetFontHeight();
    for (const StoredText3D& text : frame.texts3D)
    {
        const char* characters = frame.TextAt(text.textOffset);
        const Math::Vector3f& at = text.position;
        float e[4];
        for (int c = 0; c < 4; ++c)
        {
            // Into view space as a row vector with w = 1, the translation being in elements 12 to
            // 14.
            e[c] = at.x * v[c] + at.y * v[4 + c] + at.z * v[8 + c] + v[12 + c];
        }
        // At or behind the camera plane. Without this test the division by w could mirror such a
        // point onto the screen.
        if (e[2] <= 0.0f)
        {
            continue;
        }
        float clip[4];
        for (int c = 0; c < 4; ++c)
        {
            clip[c] = e[0] * p[c] + e[1] * p[4 + c] + e[2] * p[8 + c] + e[3] * p[12 + c];
        }
        if (clip[3] == 0.0f)
        {
            continue;
        }
        // From clip space (-1 to 1, y up) to screen fractions (0 to 1, y down). Clip x = 2, y = 1,
        // w = 4 gives x = (0.5 + 1) x 0.5 = 0.75 and y = (1 - 0.25) x 0.5 = 0.375.
        const float x = (clip[0] / clip[3] + 1.0f) * 0.5f;
        const float y = (1.0f - clip[1] / clip[3]) * 0.5f;
        format.left = x;
        format.right = 1.0f;
        format.top = y;
        format.bottom = y + h * CountLines(characters);
        format.colour = text.colour;
        // Skips texts that start past the right or bottom edge or end above the top. One that
        // starts left of the screen is still drawn, as its end may reach into view.
        if (x <= 1.0f && y <= 1.0f && format.bottom >= 0.0f)
        {
            format.text = wide->Assign(characters);
            renderer->DrawText(format);
        }
    }
    renderer->EndRender();
}

void DebugRenderProxyImp::DrawScreenContent(const Frame& frame, bool noDepth)
{
    pm::Device* device = pm::Device::Instance();
    // A copy, needed to restore the scene's view at the end.
    const pm::View saved = device->GetView();
    device->SetView(pm::View{});
    for (const DebugRender::Point2D& p : frame.points2D)
    {
        Reserve(1, pm::kPrimitivePointList, noDepth);
        m_batch.push_back(MakeVertex(p.x, p.y, 1.0f, p.colour));
    }
    FlushBatch(pm::kPrimitivePointList, noDepth);
    for (const DebugRender::Line2D& l : frame.lines2D)
    {
        Reserve(2, pm::kPrimitiveLineList, noDepth);
        m_batch.push_back(MakeVertex(l.x0, l.y0, 1.0f, l.colour));
        m_batch.push_back(MakeVertex(l.x1, l.y1, 1.0f, l.colour));
    }
    FlushBatch(pm::kPrimitiveLineList, noDepth);
    for (const DebugRender::Tri2D& t : frame.tris2D)
    {
        Reserve(3, pm::kPrimitiveTriangleList, noDepth);
        m_batch.push_back(MakeVertex(t.x0, t.y0, 1.0f, t.colour));
        m_batch.push_back(MakeVertex(t.x1, t.y1, 1.0f, t.colour));
        m_batch.push_back(MakeVertex(t.x2, t.y2, 1.0f, t.colour));
    }
    FlushBatch(pm::kPrimitiveTriangleList, noDepth);
    if (!frame.texts2D.empty())
    {
        DrawScreenTexts(frame);
    }
    device->SetView(saved);
}

void DebugRenderProxyImp::DrawScreenTexts(const Frame& frame)
{
    ProxyTextRenderer* renderer = ProxyTextRenderer::Instance();
    if (renderer == nullptr)
    {
        return;
    }
    const auto wide = std::make_unique<WideText>();
    renderer->BeginRender();
    ProxyText format = DebugTextFormat(2);
    const float h = renderer->GetFontHeight();
    for (const StoredText2D& text : frame.texts2D)
    {
        const char* characters = frame.TextAt(text.textOffset);
        format.left = text.x;
        format.right = 1.0f;
        // The first line is centred on the given y, while world texts hang below theirs. With h =
        // 0.04, y = 0.5 and two lines, top is 0.48 and bottom is 0.5 + 1.5 x 0.04 = 0.56, two line
        // heights apart.
        format.top = text.y - h * 0.5f;
        format.bottom = text.y + (CountLines(characters) - 0.5f) * h;
        format.colour = text.colour;
        if (text.x <= 1.0f && format.top <= 1.0f && format.bottom >= 0.0f)
        {
            format.text = wide->Assign(characters);
            renderer->DrawText(format);
        }
    }
    renderer->EndRender();
}
