/*
 * Turns rectangles and glyph quads into triangle lists and draws them in a 2D view that Begin sets
 * and End takes back. Glyph quads are gathered page by page into a batch and drawn with the font
 * shader from a reused vertex buffer, falling back to an immediate draw. Rectangles and retained
 * render data are drawn immediately. The batches are shared state, emptied by each flush, so a
 * page's texture and channel must be set before its quads are flushed.
 */
#include "shared/fontproxy/fontrenderimp.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "engine/math/vector.h"
#include "engine/prismel/device.h"
#include "engine/prismel/shader.h"
#include "engine/prismel/vertexbuffer.h"
#include "engine/util/dictionary.h"
#include "shared/fontproxy/fonttypeface.h"

namespace
{
// The keys are looked up once, during static initialisation, and reused by every draw.
const Dictionary::Key kTexture = Dictionary::Instance().GetKey("tex0");
const Dictionary::Key kChannelSelect = Dictionary::Instance().GetKey("channelSelect");
const Dictionary::Key kTechnique = Dictionary::Instance().GetKey("default");

// The "channelSelect" row of each page channel.
constexpr std::array<Math::Vector4f, 4> kChannelRows = {{
    {1.0f, 0.0f, 0.0f, 0.0f},
    {0.0f, 1.0f, 0.0f, 0.0f},
    {0.0f, 0.0f, 1.0f, 0.0f},
    {0.0f, 0.0f, 0.0f, 1.0f},
}};

// Render data draws at most this many vertices in one immediate draw (whole quads).
constexpr size_t kMaxDrawVertices = size_t{6} << 16;

// Appends a shape's two triangles.
void AppendShape(float left, float right, float top, float bottom, float uLeft, float uRight,
                 float vTop, float vBottom, uint32_t topColour, uint32_t bottomColour,
                 std::vector<pm::ImmediateVertex>& out)
{
    // The two triangles share the edge from right bottom to left top and wind the same way. Colour
    // varies only from top to bottom, so both corners of a side use the same one.
    const pm::ImmediateVertex leftBottom{left, bottom, 0.0f, bottomColour, uLeft, vBottom};
    const pm::ImmediateVertex leftTop{left, top, 0.0f, topColour, uLeft, vTop};
    const pm::ImmediateVertex rightBottom{right, bottom, 0.0f, bottomColour, uRight, vBottom};
    const pm::ImmediateVertex rightTop{right, top, 0.0f, topColour, uRight, vTop};
    out.insert(out.end(), {leftBottom, leftTop, rightBottom, rightBottom, leftTop, rightTop});
}

void AppendRect(const TextRect& rect, std::vector<pm::ImmediateVertex>& out)
{
    // Rectangles are drawn without a texture, so their texture coordinates are simply 0.
    AppendShape(rect.left, rect.right, rect.top, rect.bottom, 0.0f, 0.0f, 0.0f, 0.0f,
                rect.topColour, rect.bottomColour, out);
}

void AppendQuad(const TextQuad& quad, std::vector<pm::ImmediateVertex>& out)
{
    AppendShape(quad.left, quad.right, quad.top, quad.bottom, quad.textureLeft, quad.textureRight,
                quad.textureTop, quad.textureBottom, quad.topColour, quad.bottomColour, out);
}

void DrawImmediate(const pm::Texture* texture, const pm::ImmediateVertex* vertices, size_t count)
{
    pm::Device* device = pm::Device::Instance();
    if (device == nullptr)
    {
        return;
    }
    // The limit is 6 x 65536 = 393216 vertices, or 65536 shapes. Being a multiple of 6, it never
    // splits a triangle between two draws. A count of 0 draws nothing.
    for (size_t done = 0; done < count; done += kMaxDrawVertices)
    {
        const size_t part = std::min(kMaxDrawVertices, count - done);
        device->DrawImmediate(texture, kTechnique, pm::kPrimitiveTriangleList, vertices + done,
                              static_cast<int32_t>(part));
    }
}

// Retained geometry: batches of (key, texture) in key order, batches of one key in the order
// they were made.
class RenderDataImp : public FontRender::RenderData
{
public:
    // The key sets the drawing order. A null texture marks a batch of plain rectangles.
    struct Batch
    {
        uint32_t key = 0;
        const pm::Texture* texture = nullptr;
        std::vector<pm::ImmediateVertex> vertices;
    };

    // The returned reference points into an element of the batch vector, so it holds only until
    // the next batch is inserted or the data is cleared.
    std::vector<pm::ImmediateVertex>& FindOrAddBatch(uint32_t key, const pm::Texture* texture)
    {
        for (Batch& batch : m_batches)
        {
            if (batch.key == key && batch.texture == texture)
            {
                return batch.vertices;
            }
        }
        // upper_bound places a new batch after the existing ones of the same key. With keys 1, 3,
        // 3 a new 2 goes between 1 and the first 3, and a new 3 goes last.
        const auto after =
            std::upper_bound(m_batches.begin(), m_batches.end(), key,
                             [](uint32_t value, const Batch& batch) { return value < batch.key; });
        return m_batches.insert(after, Batch{key, texture, {}})->vertices;
    }
    const std::vector<Batch>& GetBatches() const { return m_batches; }
    void Clear() { m_batches.clear(); }

private:
    std::vector<Batch> m_batches;
};

RenderDataImp* AsImp(const FontRender::RenderDataHandle& data)
{
    // Gives null for an empty handle and for render data of another class; the callers then do
    // nothing.
    return dynamic_cast<RenderDataImp*>(data.get());
}
}  // namespace

struct FontRenderImp::State
{
    pm::SimpleShader shader;
    // The 2D view set up once by the constructor; Begin uses a copy of it.
    pm::View view;
    pm::View savedView;
    // True between Begin and End. It keeps a nested Begin from saving the 2D view over the
    // caller's own view.
    bool inView = false;
    // One flag per page of the typeface being drawn: its quads are drawn already.
    std::vector<bool> pagesDrawn;
    std::vector<pm::ImmediateVertex> quadBatch;
    std::vector<pm::ImmediateVertex> rectBatch;
    // The device copy of a quad batch, drawn with the font shader.
    std::unique_ptr<pm::VertexBuffer> quadVertices;
    // Used by the immediate fallback, which takes the texture as an argument instead of from the
    // shader's data.
    const pm::Texture* pageTexture = nullptr;

    // The font shader, found again after a miss (the device may have started since).
    const pm::Shader* FindShader()
    {
        if (shader.GetShader() == nullptr && pm::Device::Instance() != nullptr)
        {
            shader.SetShaderName("font");
        }
        return shader.GetShader();
    }

    // Draws the quad batch with the font shader (immediately with the page texture when the
    // device has no font shader) and empties it.
    void FlushQuads()
    {
        pm::Device* device = pm::Device::Instance();
        if (quadBatch.empty() || device == nullptr)
        {
            // With no device the quads are dropped, so the batch does not grow from one call to
            // the next.
            quadBatch.clear();
            return;
        }
        const pm::Shader* font = FindShader();
        // A missing shader and a vertex buffer that cannot be made or filled both lead to the
        // immediate draw.
        if (font == nullptr || !FillQuadVertices())
        {
            DrawImmediate(pageTexture, quadBatch.data(), quadBatch.size());
            quadBatch.clear();
            return;
        }
        pm::DrawItem item;
        item.shader = font;
        item.technique = kTechnique;
        item.vertices = quadVertices.get();
        item.primitiveCode = pm::kPrimitiveTriangleList;
        // Only the vertices just copied are drawn; the buffer may hold older ones behind them.
        item.count = static_cast<int32_t>(quadBatch.size());
        // Carries the page texture and channel row that DrawQuads stored in the shader before
        // flushing.
        item.instanceBlock = &shader.GetDataBuffer();
        device->SubmitDrawItem(item);
        quadBatch.clear();
    }

    // The buffer is created on first use and kept. If creation fails, the next flush tries again.
    bool FillQuadVertices()
    {
        if (!quadVertices)
        {
            // The elements follow the order of ImmediateVertex: position, colour, texture
            // coordinates. That is 12 + 4 + 8 = 24 bytes.
            quadVertices = pm::VertexBuffer::Create({{pm::kElementPosition, pm::kDataFloat3, 0},
                                                     {pm::kElementDiffuse, pm::kDataBytes4, 0},
                                                     {pm::kElementTexCoord0, pm::kDataFloat2, 0}},
                                                    static_cast<int32_t>(kQuadBatchVertices));
            if (!quadVertices)
            {
                return false;
            }
            quadVertices->SetName("Font quads");
        }
        pm::Texture::LockResult lock;
        // The batch is copied as raw bytes, so a different stride would misplace every vertex
        // after the first. In that case the caller draws immediately instead.
        if (quadVertices->GetStride() != static_cast<int32_t>(sizeof(pm::ImmediateVertex)) ||
            !quadVertices->LockAll(lock))
        {
            return false;
        }
        std::memcpy(lock.data, quadBatch.data(), quadBatch.size() * sizeof(pm::ImmediateVertex));
        quadVertices->Unlock();
        return true;
    }

    void FlushRects()
    {
        DrawImmediate(nullptr, rectBatch.data(), rectBatch.size());
        rectBatch.clear();
    }
};

FontRenderImp::FontRenderImp() : m_state(std::make_unique<State>())
{
    // x' = 2x - 1, y' = 1 - 2y: layout fractions (y downwards) onto the view's -1..1.
    const float matrix[16] = {2, 0, 0, 0, 0, -2, 0, 0, 0, 0, 1, 0, -1, 1, 0, 1};
    // With this matrix the layout corner (0, 0) lands on (-1, 1) and (1, 1) on (1, -1).
    std::copy(std::begin(matrix), std::end(matrix), m_state->view.view);
    // Clearing a vector keeps its capacity, so the room reserved here serves later frames too.
    m_state->quadBatch.reserve(kQuadBatchVertices);
    m_state->rectBatch.reserve(kRectBatchVertices);
    m_state->FindShader();
}

FontRenderImp::~FontRenderImp() = default;

void FontRenderImp::Begin()
{
    pm::Device* device = pm::Device::Instance();
    if (device == nullptr || m_state->inView)
    {
        return;
    }
    m_state->savedView = device->GetView();
    pm::View view = m_state->view;
    // The device's current viewport is carried over, so text stays in the area the caller chose
    // and only the transformation changes.
    std::copy(std::begin(m_state->savedView.viewport), std::end(m_state->savedView.viewport),
              view.viewport);
    device->SetView(view);
    m_state->inView = true;
}

void FontRenderImp::End()
{
    pm::Device* device = pm::Device::Instance();
    if (device != nullptr && m_state->inView)
    {
        device->SetView(m_state->savedView);
    }
    // Cleared even when the device has gone, so a later Begin can open the view again.
    m_state->inView = false;
}

FontRender::Viewport FontRenderImp::GetViewport() const
{
    Viewport out;
    const pm::Device* device = pm::Device::Instance();
    // Without a usable mode the default of the whole display is returned, which also avoids
    // dividing by zero.
    if (device == nullptr || !device->HasMode() || device->GetMode().width <= 0 ||
        device->GetMode().height <= 0)
    {
        return out;
    }
    // Filled as left, top, width and height. On a 1920 x 1080 display, 480, 0, 960, 1080 becomes
    // 0.25..0.75 across and 0..1 down.
    int32_t pixels[4] = {0, 0, 0, 0};
    device->GetViewport(pixels);
    const auto width = static_cast<float>(device->GetMode().width);
    const auto height = static_cast<float>(device->GetMode().height);
    out.left = static_cast<float>(pixels[0]) / width;
    out.right = static_cast<float>(pixels[0] + pixels[2]) / width;
    out.top = static_cast<float>(pixels[1]) / height;
    out.bottom = static_cast<float>(pixels[1] + pixels[3]) / height;
    return out;
}

void FontRenderImp::DrawRects(const std::vector<TextRect>& rects)
{
    for (const TextRect& rect : rects)
    {
        AppendRect(rect, m_state->rectBatch);
        if (m_state->rectBatch.size() >= kRectBatchVertices)
        {
            m_state->FlushRects();
        }
    }
    // Draws the remainder and leaves the batch empty for the next call; if the loop has just
    // flushed, this draws nothing.
    m_state->FlushRects();
}

// Makes one pass over the quads for each page used, so the texture changes once per page. For
// pages 0, 1, 0, 2, 1 the passes start at the first, second and fourth quad. The drawing order is
// therefore by page, and list order holds only within one page.
void FontRenderImp::DrawQuads(FontTypeface& typeface, const std::vector<TextQuad>& quads)
{
    State& state = *m_state;
    // Quads without a letter have no page and are not drawn.
    const auto hasLetter = [](const TextQuad& quad) { return quad.letter != nullptr; };
    auto start = std::find_if(quads.begin(), quads.end(), hasLetter);
    if (start == quads.end())
    {
        return;
    }
    // Sized by the typeface's page count and started afresh, as the flags have meaning for this
    // call only.
    state.pagesDrawn.assign(typeface.GetPageCount(), false);
    const auto isDrawn = [&state](uint32_t page)
    { return page < state.pagesDrawn.size() && state.pagesDrawn[page]; };
    while (start != quads.end())
    {
        const uint32_t page = start->letter->pageIndex;
        // A letter may name a page beyond that count; the flags grow so that it can still be
        // marked, otherwise its pass would repeat.
        if (page >= state.pagesDrawn.size())
        {
            state.pagesDrawn.resize(size_t{page} + 1, false);
        }
        state.pagesDrawn[page] = true;
        state.pageTexture = typeface.GetPageTexture(page);
        const int32_t channel = typeface.GetPageChannel(page);
        state.FindShader();
        pm::SimpleShader::SetVariable(kTexture, state.shader, state.pageTexture);
        // Any channel outside 0..3 selects the last row, the fourth component.
        pm::SimpleShader::SetVariable(kChannelSelect, state.shader,
                                      kChannelRows[channel >= 0 && channel < 4 ? channel : 3]);
        auto next = quads.end();
        // Starting at the page's first quad misses nothing: start is the first quad whose page was
        // not yet drawn, so none of this page lies before it.
        for (auto quad = start; quad != quads.end(); ++quad)
        {
            if (quad->letter == nullptr)
            {
                continue;
            }
            const uint32_t quadPage = quad->letter->pageIndex;
            if (quadPage == page)
            {
                AppendQuad(*quad, state.quadBatch);
                if (state.quadBatch.size() >= kQuadBatchVertices)
                {
                    state.FlushQuads();
                }
            }
            else if (next == quads.end() && !isDrawn(quadPage))
            {
                // Remembers the first quad of a page still to be drawn; without one, next stays at
                // the end and the outer loop stops.
                next = quad;
            }
        }
        // The batch must be empty before the next pass sets another texture, or its quads would be
        // drawn with the wrong page.
        state.FlushQuads();
        start = next;
    }
}

bool FontRenderImp::IsRenderDataValid(RenderDataHandle data) const
{
    return AsImp(data) != nullptr;
}

FontRender::RenderDataHandle FontRenderImp::CreateRenderData()
{
    return std::make_shared<RenderDataImp>();
}

void FontRenderImp::ClearRenderData(RenderDataHandle data)
{
    if (RenderDataImp* imp = AsImp(data))
    {
        imp->Clear();
    }
}

void FontRenderImp::AddRectsToRenderData(RenderDataHandle data, uint32_t batchKey,
                                         const std::vector<TextRect>& rects)
{
    RenderDataImp* imp = AsImp(data);
    // Returning early on an empty list avoids leaving an empty batch behind.
    if (imp == nullptr || rects.empty())
    {
        return;
    }
    std::vector<pm::ImmediateVertex>& vertices = imp->FindOrAddBatch(batchKey, nullptr);
    for (const TextRect& rect : rects)
    {
        AppendRect(rect, vertices);
    }
}

void FontRenderImp::AddQuadsToRenderData(RenderDataHandle data, uint32_t batchKey,
                                         FontTypeface& typeface, const std::vector<TextQuad>& quads)
{
    RenderDataImp* imp = AsImp(data);
    if (imp == nullptr)
    {
        return;
    }
    for (const TextQuad& quad : quads)
    {
        if (quad.letter != nullptr)
        {
            const pm::Texture* texture = typeface.GetPageTexture(quad.letter->pageIndex);
            // The batch is looked up again for each quad, because neighbouring quads can lie on
            // different pages and an insertion would invalidate a kept reference.
            AppendQuad(quad, imp->FindOrAddBatch(batchKey, texture));
        }
    }
}

void FontRenderImp::DrawRenderData(RenderDataHandle data)
{
    const RenderDataImp* imp = AsImp(data);
    if (imp == nullptr)
    {
        return;
    }
    // Batches are already sorted by key, so lower keys are drawn first and later ones over them.
    // The data is not changed and can be drawn again.
    for (const RenderDataImp::Batch& batch : imp->GetBatches())
    {
        DrawImmediate(batch.texture, batch.vertices.data(), batch.vertices.size());
    }
}
