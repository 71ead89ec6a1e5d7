/*
 * Turns a display list into batches of textured triangles in buffer pixels and submits them to the
 * device. Draw clips each quad and glyph on the CPU, and State::Place groups the triangles by
 * texture and colour transform without changing what covers what. The batches then go out in
 * order, through the render proxy where there is one, or through a separate shader when the vertex
 * colour cannot carry the transform. Device textures made from pictures stay cached between draws,
 * and a draw counter decides when they are released.
 */
#include "game/scaleform/sfrenderer.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <map>

#include "engine/math/vector.h"
#include "engine/prismel/device.h"
#include "engine/prismel/shader.h"
#include "engine/prismel/vertexbuffer.h"
#include "engine/util/dictionary.h"
#include "game/scaleform/sfclip.h"
#include "game/scaleform/sffontglue.h"
#include "game/scaleform/sfrendertarget.h"
#include "shared/userinterfaceproxies/renderproxy.h"

namespace
{
using Vertex = pm::ImmediateVertex;

const Dictionary::Key kTexture = Dictionary::Instance().GetKey("tex0");
const Dictionary::Key kColourMul = Dictionary::Instance().GetKey("colourMul");
const Dictionary::Key kColourAdd = Dictionary::Instance().GetKey("colourAdd");
const Dictionary::Key kTechnique = Dictionary::Instance().GetKey("default");
constexpr const char* kOffsetShaderName = "uicxform";

// Offsets smaller than this (colour units, 0 .. 255) change no 8-bit channel.
constexpr float kOffsetEpsilon = 0.5f;

bool Overlaps(const SFClip::Rect& a, const SFClip::Rect& b)
{
    // The comparisons are strict, so shapes that merely share an edge do not overlap; tiles laid
    // side by side can still join earlier batches.
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

SFClip::Rect Union(const SFClip::Rect& a, const SFClip::Rect& b)
{
    // An empty rectangle adds nothing. Taking its corners into the min and max would stretch the
    // result towards a place where nothing is drawn.
    if (a.IsEmpty())
    {
        return b;
    }
    if (b.IsEmpty())
    {
        return a;
    }
    return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
            std::max(a.bottom, b.bottom)};
}

SFClip::Rect BoundsOf(const SFClip::Point* points, size_t count)
{
    // Reads points[0] unconditionally, so count must be at least 1; AddPolygon calls this with 3
    // or more.
    SFClip::Rect r{points[0].x, points[0].y, points[0].x, points[0].y};
    for (size_t i = 1; i < count; ++i)
    {
        r.left = std::min(r.left, points[i].x);
        r.top = std::min(r.top, points[i].y);
        r.right = std::max(r.right, points[i].x);
        r.bottom = std::max(r.bottom, points[i].y);
    }
    return r;
}

// The view that puts buffer pixel (x, y), y downwards, on the frame: x' = 2x / W - 1,
// y' = 1 - 2y / H.
pm::View ScreenView(int32_t width, int32_t height)
{
    pm::View view;
    // Laid out for row vectors, with the translation (-1, 1) in elements 12 and 13. At a width of
    // 1920, x = 0 gives -1, 960 gives 0 and 1920 gives 1. Both sizes are divisors, so Draw returns
    // before this when either is not positive.
    const float matrix[16] = {2.0f / static_cast<float>(width),
                              0,
                              0,
                              0,
                              0,
                              -2.0f / static_cast<float>(height),
                              0,
                              0,
                              0,
                              0,
                              1,
                              0,
                              -1,
                              1,
                              0,
                              1};
    std::memcpy(view.projection, matrix, sizeof(matrix));
    return view;
}

// The texels of a picture as the device's 32-bit colours (0xAARRGGBB), or its S3TC blocks.
bool FillTexture(const GImage& image, pm::Texture& texture)
{
    pm::Texture::Region region;
    region.width = static_cast<int32_t>(image.width);
    region.height = static_cast<int32_t>(image.height);
    pm::Texture::LockResult lock;
    if (!texture.Lock(region, 1, lock))
    {
        return false;
    }
    const bool blocks = image.format == GImage::DXT1 || image.format == GImage::DXT3 ||
                        image.format == GImage::DXT5;
    // A compressed row covers four rows of texels, and a partial block at the bottom still takes a
    // whole row: a height of 10 gives (10 + 3) / 4 = 3.
    const uint32_t rows = blocks ? (image.height + 3) / 4 : image.height;
    for (uint32_t row = 0; row < rows; ++row)
    {
        const uint8_t* in = image.data.data() + static_cast<size_t>(row) * image.pitch;
        // The locked memory has its own row pitch, which may differ from the picture's, so the
        // rows are copied one at a time.
        uint8_t* out = lock.data + static_cast<ptrdiff_t>(row) * lock.rowPitch;
        if (blocks)
        {
            const size_t blockBytes = image.format == GImage::DXT1 ? 8 : 16;
            std::memcpy(out, in, blockBytes * ((image.width + 3) / 4));
            continue;
        }
        auto* texels = reinterpret_cast<uint32_t*>(out);
        for (size_t x = 0; x < image.width; ++x)
        {
            // Channels that the format lacks keep 255: RGB888 comes out opaque, and A8 comes out
            // white with only its alpha varying.
            uint32_t r = 255;
            uint32_t g = 255;
            uint32_t b = 255;
            uint32_t a = 255;
            switch (image.format)
            {
                case GImage::RGB888:
                    r = in[3 * x];
                    g = in[3 * x + 1];
                    b = in[3 * x + 2];
                    break;
                case GImage::ARGB8888:
                    r = in[4 * x];
                    g = in[4 * x + 1];
                    b = in[4 * x + 2];
                    a = in[4 * x + 3];
                    break;
                case GImage::A8:
                    a = in[x];
                    break;
                default:
                    break;
            }
            // The source bytes lie in the order R, G, B, A, so they are repacked rather than
            // copied: bytes 10 20 30 40 (hex) become 0x40102030.
            texels[x] = (a << 24) | (r << 16) | (g << 8) | b;
        }
    }
    texture.Unlock();
    return true;
}

// The bytes a row of the picture needs, or 0 for a format the renderer does not draw.
size_t RowBytes(const GImage& image)
{
    // Block formats round the width up to whole blocks: a DXT1 picture 10 wide needs 3 blocks of 8
    // bytes, 24 in all. MakeTexture refuses the picture when the result is 0.
    switch (image.format)
    {
        case GImage::RGB888:
            return size_t{3} * image.width;
        case GImage::ARGB8888:
            return size_t{4} * image.width;
        case GImage::A8:
            return image.width;
        case GImage::DXT1:
            return size_t{8} * ((image.width + 3) / 4);
        case GImage::DXT3:
        case GImage::DXT5:
            return size_t{16} * ((image.width + 3) / 4);
    }
    return 0;
}

// Returns null for a picture that cannot be drawn: an unsupported format, a zero or too large
// side, too little pixel data, or a texture that cannot be created or locked.
std::unique_ptr<pm::Texture> MakeTexture(pm::Device& device, const GImage& image)
{
    const size_t rowBytes = RowBytes(image);
    const bool blocks = image.format == GImage::DXT1 || image.format == GImage::DXT3 ||
                        image.format == GImage::DXT5;
    const uint32_t rows = blocks ? (image.height + 3) / 4 : image.height;
    const auto maxSide = static_cast<uint32_t>(device.GetMaxTextureSide());
    // The order matters: height is known to be non-zero before rows - 1 is formed, which would
    // otherwise wrap. The last row needs only its used bytes, not a full pitch: 4 rows of 60 bytes
    // at a pitch of 64 need 64 * 3 + 60 = 252. FillTexture reads without further checks and relies
    // on this test.
    if (rowBytes == 0 || image.width == 0 || image.height == 0 || image.width > maxSide ||
        image.height > maxSide || image.pitch < rowBytes ||
        image.data.size() < static_cast<size_t>(image.pitch) * (rows - 1) + rowBytes)
    {
        return nullptr;
    }
    pm::Texture::Format format;
    format.width = static_cast<int32_t>(image.width);
    format.height = static_cast<int32_t>(image.height);
    format.dimension = pm::Texture::kDimension2D;
    switch (image.format)
    {
        case GImage::DXT1:
            format.texelType = pm::Texture::kTexelDXT1;
            break;
        case GImage::DXT3:
            format.texelType = pm::Texture::kTexelDXT3;
            break;
        case GImage::DXT5:
            format.texelType = pm::Texture::kTexelDXT5;
            break;
        default:
            // FillTexture expands the uncompressed formats to 32 bits a texel, so they all share
            // this texel type.
            format.texelType = pm::Texture::kTexelColour32Alpha;
            break;
    }
    std::unique_ptr<pm::Texture> texture =
        device.CreateTexture(format, "UI picture", pm::Texture::kUsageManaged);
    if (texture == nullptr || !FillTexture(image, *texture))
    {
        return nullptr;
    }
    return texture;
}
}  // namespace

namespace
{
// What the colour-transform shader adds to a batch: multipliers beyond the vertex colour's
// 0 .. 1 and offsets (0 .. 1 a channel, R, G, B, A). `on` marks a batch drawn with it.
struct ShaderTransform
{
    bool on = false;
    Math::Vector4f mul{1.0f, 1.0f, 1.0f, 1.0f};
    Math::Vector4f add{0.0f, 0.0f, 0.0f, 0.0f};
};

bool SameVector(const Math::Vector4f& a, const Math::Vector4f& b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w;
}

bool SameTransform(const ShaderTransform& a, const ShaderTransform& b)
{
    // Two batches without the shader match whatever their mul and add hold, since those values are
    // not used then. Otherwise the comparison is exact, as one batch is drawn with one set of
    // shader values.
    return a.on == b.on && (!a.on || (SameVector(a.mul, b.mul) && SameVector(a.add, b.add)));
}
}  // namespace

// What outlives a single draw: the batch and glyph buffers, kept for their memory, the texture
// cache and the resources of the colour-transform shader.
struct SFRenderer::State
{
    // Triangles of one texture and one shader transform.
    struct Batch
    {
        // Null for a flat fill. Not owned: it points into the texture cache, a glyph page or a
        // render texture, and is used until the batches are submitted.
        const pm::Texture* texture = nullptr;
        ShaderTransform transform;
        SFClip::Rect bounds;
        std::vector<Vertex> vertices;
    };
    struct CachedTexture
    {
        const GImage* image = nullptr;  // the pixels it was made from (not owned)
        std::unique_ptr<pm::Texture> texture;
        // The value of `draws` when a quad last asked for this texture.
        uint64_t lastDraw = 0;
    };

    std::vector<Batch> batches;  // the first `used` are this draw's; the rest keep their memory
    size_t used = 0;
    std::vector<SFFontGlue::GlyphQuad> glyphQuads;
    std::map<uint32_t, CachedTexture> textures;  // by texture id
    uint64_t draws = 0;
    pm::SimpleShader offsetShader;
    std::unique_ptr<pm::VertexBuffer> offsetVertices;

    // The batch a shape of these bounds joins: the last one of its texture and offset that no
    // shape of a later batch overlaps, else a new one.
    Batch& Place(const pm::Texture* texture, const ShaderTransform& transform,
                 const SFClip::Rect& bounds)
    {
        SFClip::Rect later;
        // Walks from the newest batch back. Joining an earlier batch draws the shape before all
        // later ones, which is right only if it touches none of them. With batches A (texture 1)
        // and B (texture 2), a new texture 1 shape clear of B joins A; one that overlaps B starts
        // a third batch.
        for (size_t i = used; i-- > 0;)
        {
            Batch& batch = batches[i];
            if (batch.texture == texture && SameTransform(batch.transform, transform))
            {
                // The bounds must grow with each shape that joins, or a later search could move a
                // shape beneath this one.
                batch.bounds = Union(batch.bounds, bounds);
                return batch;
            }
            // Added only after the match test, because a batch's own shapes keep their order and
            // do not block joining it. The union is one rectangle, so a shape in the gap between
            // two later batches also ends the search; that costs an extra batch but never a wrong
            // order.
            later = Union(later, batch.bounds);
            if (Overlaps(bounds, later))
            {
                break;
            }
        }
        if (used == batches.size())
        {
            batches.emplace_back();
        }
        // The slot may hold a batch of an earlier draw, so each field is set again; clear() keeps
        // the vertex memory. The returned reference lasts only until the next Place, whose
        // emplace_back may move the batches.
        Batch& batch = batches[used++];
        batch.texture = texture;
        batch.transform = transform;
        batch.bounds = bounds;
        batch.vertices.clear();
        return batch;
    }

    // Clips the polygon and adds its triangles (a fan) in one colour; false when nothing is
    // left of it.
    bool AddPolygon(const SFClip::Point* points, size_t count, const SFClip::Rect& clip,
                    const pm::Texture* texture, uint32_t colour, const ShaderTransform& transform)
    {
        SFClip::Point kept[SFClip::kMaxClippedPoints];
        const size_t n = SFClip::ClipConvex(points, count, clip, kept);
        // Fewer than three points enclose no area. Draw counts the shape as culled.
        if (n < 3)
        {
            return false;
        }
        // The bounds are those of the clipped shape, so parts that are cut away do not keep other
        // shapes from being merged.
        Batch& batch = Place(texture, transform, BoundsOf(kept, n));
        const auto vertex = [colour](const SFClip::Point& p)
        { return Vertex{p.x, p.y, 0.0f, colour, p.u, p.v}; };
        // The clipped polygon is convex, so a fan from its first point covers it: n points give n
        // - 2 triangles. An uncut quad gives (0, 1, 2) and (0, 2, 3), and a quad cut to five
        // points gives 9 vertices.
        for (size_t i = 1; i + 1 < n; ++i)
        {
            batch.vertices.insert(batch.vertices.end(),
                                  {vertex(kept[0]), vertex(kept[i]), vertex(kept[i + 1])});
        }
        return true;
    }

    // The device texture of a quad's picture: a render texture once it is filled, else the
    // picture's pixels made a texture at their first draw; null draws a flat fill.
    // `bottomUp` is set for a render texture that holds its rows bottom up.
    const pm::Texture* TextureOf(pm::Device& device, const GFxDisplayQuad& quad, bool& bottomUp)
    {
        bottomUp = false;
        if (quad.image == nullptr)
        {
            return nullptr;
        }
        // Asked before the picture's own pixels, so a filled render texture takes precedence over
        // them for the same id.
        if (const pm::Texture* filled = SFRenderTextureRegistry::Instance().FindFilledTexture(
                quad.image->GetTextureId(), &bottomUp))
        {
            return filled;
        }
        if (quad.image->GetImage() == nullptr)
        {
            return nullptr;
        }
        const GImage* image = quad.image->GetImage();
        CachedTexture& cached = textures[quad.image->GetTextureId()];
        // A new entry has a null image and so always gets here. The image is recorded even when
        // MakeTexture fails, so a bad picture is not tried again at each draw; it stays null until
        // the id carries another picture or the entry is released.
        if (cached.image != image)
        {
            cached.image = image;
            cached.texture = MakeTexture(device, *image);
        }
        cached.lastDraw = draws;
        return cached.texture.get();
    }

    // Releases the textures of pictures not drawn for a while.
    void ReleaseOldTextures()
    {
        for (auto it = textures.begin(); it != textures.end();)
        {
            // lastDraw is never ahead of draws, so the unsigned difference cannot wrap. erase
            // returns the next entry, which keeps the walk valid.
            it = draws - it->second.lastDraw > kTextureKeepDraws ? textures.erase(it) : ++it;
        }
    }

    // Draws one batch with the colour-transform shader. On false nothing was submitted, and Draw
    // goes on without the batch.
    bool DrawOffsetBatch(pm::Device& device, const Batch& batch)
    {
        // The shader is named at the first batch that needs it, and again at later ones for as
        // long as it has not loaded.
        if (offsetShader.GetShader() == nullptr)
        {
            offsetShader.SetShaderName(kOffsetShaderName);
        }
        const auto count = static_cast<int32_t>(batch.vertices.size());
        // The upper limit also keeps the rounded capacity below within int32_t.
        if (offsetShader.GetShader() == nullptr || batch.vertices.size() > (1u << 24))
        {
            return false;
        }
        if (offsetVertices == nullptr || offsetVertices->GetCount() < count)
        {
            // Capacity is a power of two and at least 1024, so slowly growing batches do not make
            // a new buffer each time: 6 vertices get 1024 and 1500 get 2048. The buffer is kept
            // for later draws and does not shrink.
            const int32_t capacity = std::max<int32_t>(
                static_cast<int32_t>(std::bit_ceil(static_cast<uint32_t>(count))), 1024);
            offsetVertices = pm::VertexBuffer::Create({{pm::kElementPosition, pm::kDataFloat3, 0},
                                                       {pm::kElementDiffuse, pm::kDataBytes4, 0},
                                                       {pm::kElementTexCoord0, pm::kDataFloat2, 0}},
                                                      capacity);
        }
        pm::Texture::LockResult lock;
        // The vertices are copied as raw memory, so the stride of the declared elements must equal
        // the size of Vertex. The lock comes last, so a failure of the earlier tests leaves
        // nothing locked.
        if (offsetVertices == nullptr ||
            offsetVertices->GetStride() != static_cast<int32_t>(sizeof(Vertex)) ||
            !offsetVertices->LockAll(lock))
        {
            return false;
        }
        std::memcpy(lock.data, batch.vertices.data(), batch.vertices.size() * sizeof(Vertex));
        offsetVertices->Unlock();
        pm::SimpleShader::SetVariable(kTexture, offsetShader, batch.texture);
        pm::SimpleShader::SetVariable(kColourMul, offsetShader, batch.transform.mul);
        pm::SimpleShader::SetVariable(kColourAdd, offsetShader, batch.transform.add);
        pm::DrawItem item;
        item.shader = offsetShader.GetShader();
        item.technique = kTechnique;
        item.vertices = offsetVertices.get();
        item.primitiveCode = pm::kPrimitiveTriangleList;
        item.count = count;
        item.instanceBlock = &offsetShader.GetDataBuffer();
        return device.SubmitDrawItem(item);
    }
};

SFRenderer::SFRenderer(SFFontGlue* glyphs)
    : m_state(std::make_unique<State>()), m_glyphs(GFxPtr<SFFontGlue>::Share(glyphs))
{
}

// Defined here because unique_ptr needs the complete State to delete it.
SFRenderer::~SFRenderer() = default;

size_t SFRenderer::GetTextureCount() const
{
    // Counts cache entries, including those whose texture could not be made; glyph pages and
    // render textures are not among them.
    return m_state->textures.size();
}

void SFRenderer::Draw(const GFxDisplayList& list)
{
    // Reset before the device is tested, so a draw that is given up reports zeros rather than the
    // previous figures.
    m_stats = DrawStats();
    pm::Device* device = pm::Device::Instance();
    if (device == nullptr || !device->IsUsable() || !device->HasMode())
    {
        return;
    }
    State& state = *m_state;
    ++state.draws;
    // Makes all batch slots free again without releasing their vertex memory.
    state.used = 0;

    const GFxViewport& viewport = list.viewport;
    // A viewport without a buffer size takes the size of the device's mode.
    const int32_t width = viewport.bufferWidth > 0 ? viewport.bufferWidth : device->GetMode().width;
    const int32_t height =
        viewport.bufferHeight > 0 ? viewport.bufferHeight : device->GetMode().height;
    if (width <= 0 || height <= 0)
    {
        return;
    }
    SFClip::Rect frame{0.0f, 0.0f, static_cast<float>(width), static_cast<float>(height)};
    if ((viewport.flags & GFxViewport::UseScissorRect) != 0)
    {
        frame = SFClip::Intersect(
            frame,
            {static_cast<float>(viewport.scissorLeft), static_cast<float>(viewport.scissorTop),
             static_cast<float>(viewport.scissorLeft + viewport.scissorWidth),
             static_cast<float>(viewport.scissorTop + viewport.scissorHeight)});
    }
    // An index that is negative or past the end means no scissor of its own: the shape is cut by
    // the frame alone. Other scissors can only narrow the frame, never widen it.
    const auto clipOf = [&list, &frame](int32_t scissor)
    {
        if (scissor < 0 || static_cast<size_t>(scissor) >= list.scissors.size())
        {
            return frame;
        }
        const GFxRect& r = list.scissors[static_cast<size_t>(scissor)];
        return SFClip::Intersect(frame, {r.left, r.top, r.right, r.bottom});
    };

    // The background over the movie's rectangle.
    const float backgroundAlpha = std::clamp(list.backgroundAlpha, 0.0f, 1.0f);
    // The two alphas multiply: a colour alpha of 255 at a background alpha of 0.5 gives 127.5,
    // rounded to 128. At 0 no background is added.
    const uint32_t backgroundA = static_cast<uint32_t>(
        std::lround(static_cast<float>(list.backgroundColour >> 24) * backgroundAlpha));
    if (backgroundA > 0)
    {
        const auto l = static_cast<float>(viewport.left);
        const auto t = static_cast<float>(viewport.top);
        const auto r = static_cast<float>(viewport.left + viewport.width);
        const auto b = static_cast<float>(viewport.top + viewport.height);
        const SFClip::Point corners[4] = {{l, t, 0, 0}, {r, t, 1, 0}, {r, b, 1, 1}, {l, b, 0, 1}};
        // Added before any item, so it opens the first batch and lies beneath everything else. It
        // is not counted in the statistics.
        state.AddPolygon(corners, 4, frame, nullptr,
                         (backgroundA << 24) | (list.backgroundColour & 0xFFFFFFu),
                         ShaderTransform());
    }

    for (const GFxDisplayList::Item& item : list.items)
    {
        if (item.kind == GFxDisplayList::QuadItem)
        {
            if (item.index >= list.quads.size())
            {
                continue;
            }
            const GFxDisplayQuad& quad = list.quads[item.index];
            const GFxCxform& cx = quad.cxform;
            // A flat fill takes its whole transform into its colour. A picture keeps its
            // multipliers in the vertex colour while they lie within 0 .. 1; offsets, and
            // multipliers beyond, go to the colour-transform shader.
            ShaderTransform transform;
            bool wide = false;
            for (int i = 0; i < 4; ++i)
            {
                transform.on = transform.on || std::fabs(cx.add[i]) >= kOffsetEpsilon;
                // Written as a negation so that a NaN multiplier also counts as out of range.
                wide = wide || !(cx.mul[i] >= 0.0f && cx.mul[i] <= 1.0f);
            }
            uint32_t colour = cx.Apply(quad.colour);
            if (quad.image != nullptr)
            {
                GFxCxform vertex = cx;
                std::fill(std::begin(vertex.add), std::end(vertex.add), 0.0f);
                if (wide)
                {
                    // One multiplier out of range sends all four to the shader, and the vertex
                    // colour goes back to 1 so that none is applied twice. With a red multiplier
                    // of 2 and the others 1, the shader gets (2, 1, 1, 1) and the vertex keeps the
                    // quad's own colour.
                    std::fill(std::begin(vertex.mul), std::end(vertex.mul), 1.0f);
                    transform.on = true;
                    transform.mul = {cx.mul[0], cx.mul[1], cx.mul[2], cx.mul[3]};
                }
                // Offsets are in colour units and the shader takes fractions: 51 becomes 0.2.
                transform.add = {cx.add[0] / 255.0f, cx.add[1] / 255.0f, cx.add[2] / 255.0f,
                                 cx.add[3] / 255.0f};
                colour = vertex.Apply(quad.colour);
            }
            if (quad.image == nullptr || !transform.on)
            {
                // A flat fill already has the offsets in its colour and must not get them again.
                // For a picture this drops offsets too small to matter, so it can share the plain
                // batches.
                transform = ShaderTransform();
            }
            bool bottomUp = false;
            // Looked up before clipping, so even a quad that is cut away entirely has its texture
            // made and kept fresh in the cache.
            const pm::Texture* texture = state.TextureOf(*device, quad, bottomUp);
            SFClip::Point corners[4];
            bool finite = true;
            for (int i = 0; i < 4; ++i)
            {
                // For rows stored bottom up, v is mirrored: 0.25 reads at 0.75.
                const float v = bottomUp ? 1.0f - quad.uv[i].y : quad.uv[i].y;
                corners[i] = {quad.corners[i].x, quad.corners[i].y, quad.uv[i].x, v};
                finite = finite && std::isfinite(corners[i].x) && std::isfinite(corners[i].y);
            }
            // A corner that is NaN or infinite would spoil the clipping and the batch bounds, so
            // such a quad is counted as culled instead.
            const bool drawn = finite && state.AddPolygon(corners, 4, clipOf(quad.scissor), texture,
                                                          colour, transform);
            ++(drawn ? m_stats.quads : m_stats.culled);
        }
        else if (item.kind == GFxDisplayList::GlyphRunItem && m_glyphs)
        {
            // Reached only with a glyph source; without one, glyph runs are passed over and
            // counted neither as drawn nor as culled.
            if (item.index >= list.glyphRuns.size())
            {
                continue;
            }
            const GFxGlyphRun& run = list.glyphRuns[item.index];
            // The buffer is shared by all runs and AppendGlyphQuads adds to its end, so the
            // previous run's quads must go first.
            state.glyphQuads.clear();
            m_glyphs->AppendGlyphQuads(run, state.glyphQuads);
            const SFClip::Rect clip = clipOf(run.scissor);
            for (const SFFontGlue::GlyphQuad& g : state.glyphQuads)
            {
                const SFClip::Point corners[4] = {{g.left, g.top, g.uLeft, g.vTop},
                                                  {g.right, g.top, g.uRight, g.vTop},
                                                  {g.right, g.bottom, g.uRight, g.vBottom},
                                                  {g.left, g.bottom, g.uLeft, g.vBottom}};
                // The glyph page is the batch's texture, so glyphs of different runs on one page
                // can share a batch; the run's colour travels in the vertices.
                const bool drawn =
                    state.AddPolygon(corners, 4, clip, g.page, run.colour, ShaderTransform());
                ++(drawn ? m_stats.glyphs : m_stats.culled);
            }
        }
    }

    // Draw the batches in order in the screen view, after what others left pending in theirs.
    // The proxy gathers while the batches go through it and is left as it was found.
    RenderProxy::Data* proxy = RenderProxy::Instance();
    const bool proxyImmediate =
        proxy != nullptr && proxy->batchKind == RenderProxy::kBatchImmediate;
    // What the proxy has gathered so far belongs to the current view, so it must go out before the
    // view changes.
    RenderProxy::Flush(proxy);
    const pm::View saved = device->GetView();
    device->SetView(ScreenView(width, height));
    for (size_t i = 0; i < state.used; ++i)
    {
        const State::Batch& batch = state.batches[i];
        if (batch.vertices.empty())
        {
            continue;
        }
        if (batch.transform.on)
        {
            // This draw bypasses the proxy. Batches still gathered there come earlier in the order
            // and must be submitted first, or they would land on top of this one.
            RenderProxy::Flush(proxy);
            m_stats.offsetDraws += state.DrawOffsetBatch(*device, batch) ? 1 : 0;
            continue;
        }
        if (proxy != nullptr)
        {
            RenderProxy::BeginTextureBatch(proxy, batch.texture);
            proxy->vertices.insert(proxy->vertices.end(), batch.vertices.begin(),
                                   batch.vertices.end());
        }
        else
        {
            device->DrawImmediate(batch.texture, kTechnique, pm::kPrimitiveTriangleList,
                                  batch.vertices.data(),
                                  static_cast<int32_t>(batch.vertices.size()));
        }
        ++m_stats.batches;
    }
    // The last gathered batch must go out while the screen view is still set.
    RenderProxy::Flush(proxy);
    if (proxyImmediate)
    {
        proxy->batchKind = RenderProxy::kBatchImmediate;
    }
    device->SetView(saved);
    // The cache is swept at every 64th draw, so an unused texture can stay somewhat longer than
    // kTextureKeepDraws. The sweep follows the submission because the batches point at cached
    // textures.
    if (state.draws % 64 == 0)
    {
        state.ReleaseOldTextures();
    }
}
