/*
 * Supplies the small concrete pieces that the loader, the views and the renderer share: event
 * construction, picture ids, colour arithmetic, display list storage, and the default URL, font
 * and FSCommand rules. A display list is filled through its Add methods, which store the payload
 * in one vector and its place in the drawing order in another, so a renderer walks the items and
 * follows their indices. The texture id counter is the one piece of global state here; everything
 * else lives in the objects or arguments passed in.
 */
#include "kits/gfx/gfx.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#include "engine/base/asciicase.h"

// ---- Input events

GFxEvent GFxEvent::Mouse(Type type, float x, float y, uint8_t button)
{
    GFxEvent event;
    event.type = type;
    event.x = x;
    event.y = y;
    event.button = button;
    return event;
}

GFxEvent GFxEvent::Wheel(float x, float y, int32_t delta)
{
    GFxEvent event = Mouse(MouseWheel, x, y);
    event.scrollDelta = delta;
    return event;
}

GFxEvent GFxEvent::Key(Type type, uint32_t keyCode, uint8_t asciiCode, uint8_t modifiers)
{
    GFxEvent event;
    event.type = type;
    event.keyCode = keyCode;
    event.asciiCode = asciiCode;
    event.modifiers = modifiers;
    return event;
}

GFxEvent GFxEvent::Character(char32_t codePoint)
{
    GFxEvent event;
    event.type = Char;
    event.codePoint = codePoint;
    return event;
}

// ---- Pictures

namespace
{
uint32_t NextTextureId()
{
    static std::atomic<uint32_t> s_lastId{0};
    // fetch_add returns the old value, so the first id is 1 and 0 stays free for flat fills.
    // Relaxed order is enough because only uniqueness matters, not the order of other memory.
    return s_lastId.fetch_add(1, std::memory_order_relaxed) + 1;
}
}  // namespace

GImageInfo::GImageInfo() : m_textureId(NextTextureId()) {}

GImageInfo::GImageInfo(GImage* adoptedImage, std::string name)
    : m_textureId(NextTextureId()), m_image(adoptedImage), m_name(std::move(name))
{
    // Without an image the size stays 0 x 0 until SetSize gives one.
    if (adoptedImage != nullptr)
    {
        m_width = adoptedImage->width;
        m_height = adoptedImage->height;
    }
}

void GImageInfo::SetSize(uint32_t width, uint32_t height)
{
    m_width = width;
    m_height = height;
}

// ---- Colour transforms and the display list

GFxCxform GFxCxform::Concatenate(const GFxCxform& inner) const
{
    // outer(inner(c)) = (c x mi + ai) x mo + ao
    GFxCxform combined;
    for (int channel = 0; channel < 4; ++channel)
    {
        // With inner mul 0.5, add 10 and outer mul 2, add 5, the result is mul 1, add 25: a
        // channel of 100 becomes 125, as it does through 60 in two steps.
        combined.mul[channel] = inner.mul[channel] * mul[channel];
        combined.add[channel] = inner.add[channel] * mul[channel] + add[channel];
    }
    return combined;
}

bool GFxCxform::IsIdentity() const
{
    for (int channel = 0; channel < 4; ++channel)
    {
        // The comparison is exact, so a product that lands merely near 1 does not count as
        // identity.
        if (mul[channel] != 1.0f || add[channel] != 0.0f)
        {
            return false;
        }
    }
    return true;
}

uint32_t GFxCxform::Apply(uint32_t argb) const
{
    // Channel order of mul/add is R, G, B, A; of the colour A, R, G, B from the top byte.
    const int shifts[4] = {16, 8, 0, 24};
    uint32_t result = 0;
    for (int channel = 0; channel < 4; ++channel)
    {
        const float value =
            static_cast<float>((argb >> shifts[channel]) & 0xFFu) * mul[channel] + add[channel];
        // NaN is caught first because std::clamp would let it through and lround has no defined
        // result for it. Red 255 x 0.5 gives 127.5, which rounds to 128.
        const float clamped = std::isnan(value) ? 0.0f : std::clamp(value, 0.0f, 255.0f);
        result |= static_cast<uint32_t>(std::lround(clamped)) << shifts[channel];
    }
    return result;
}

void GFxDisplayList::Clear()
{
    // Items hold indices into the other vectors, so they are emptied together. Viewport and
    // background keep their values.
    quads.clear();
    glyphRuns.clear();
    scissors.clear();
    items.clear();
}

void GFxDisplayList::AddQuad(const GFxDisplayQuad& quad)
{
    // The item goes in first: the size before the push is the index the quad is about to take.
    items.push_back({QuadItem, static_cast<uint32_t>(quads.size())});
    quads.push_back(quad);
}

void GFxDisplayList::AddGlyphRun(GFxGlyphRun run)
{
    items.push_back({GlyphRunItem, static_cast<uint32_t>(glyphRuns.size())});
    glyphRuns.push_back(std::move(run));
}

int32_t GFxDisplayList::AddScissor(const GFxRect& rect)
{
    scissors.push_back(rect);
    // Equal rectangles are not merged; the index stays good until Clear.
    return static_cast<int32_t>(scissors.size() - 1);
}

// ---- Glyph source stand-in

float GFxGlyphSource::GetAdvance(const char* /*fontName*/, float size, uint8_t /*style*/,
                                 char32_t /*codePoint*/)
{
    return 0.6f * size;
}

GFxFontMetrics GFxGlyphSource::GetMetrics(const char* /*fontName*/, float size, uint8_t /*style*/)
{
    GFxFontMetrics metrics;
    metrics.ascent = 0.8f * size;
    metrics.descent = 0.2f * size;
    metrics.lineHeight = 1.2f * size;
    return metrics;
}

// ---- States

void GFxURLBuilder::BuildURL(std::string* url, const LocationInfo& location)
{
    DefaultBuildURL(url, location);
}

void GFxURLBuilder::DefaultBuildURL(std::string* url, const LocationInfo& location)
{
    // Parent and name are joined with no separator added: "ui/" and "a.swf" give "ui/a.swf". An
    // empty name yields the parent path alone.
    const std::string& name = location.fileName;
    // An alias ("DATA:..."), a URL ("img://...") or an absolute path stands as written.
    const bool absolute = name.find(':') != std::string::npos ||
                          (!name.empty() && (name[0] == '/' || name[0] == '\\'));
    *url = absolute ? name : location.parentPath + name;
}

GFxRenderConfig::GFxRenderConfig(GFxRenderer* renderer, GFxGlyphSource* glyphs, uint32_t flags)
    : GFxState(State_RenderConfig),
      m_renderer(GFxPtr<GFxRenderer>::Share(renderer)),
      m_glyphs(GFxPtr<GFxGlyphSource>::Share(glyphs)),
      m_flags(flags)
{
}

void GFxFontLib::AddFontsFrom(GFxMovieDef* definition, bool /*pin*/)
{
    // The library holds its definitions for as long as it lives, so pinned or not they stay.
    if (definition != nullptr)
    {
        m_definitions.push_back(GFxPtr<GFxMovieDef>::Share(definition));
    }
}

bool GFxFontMap::MapFont(const char* fontName, const char* newFontName, MapFontFlags flags,
                         float scale)
{
    if (fontName == nullptr || newFontName == nullptr)
    {
        return false;
    }
    // Only the lookup key is lowered; the target name keeps its case. The first mapping of a name
    // stays, and a later one is refused rather than replacing it.
    const std::string key = base::ToLowerAscii(fontName);
    for (const auto& entry : m_entries)
    {
        if (entry.first == key)
        {
            return false;
        }
    }
    m_entries.push_back({key, MapEntry{newFontName, flags, scale}});
    return true;
}

bool GFxFontMap::GetFontMapping(const char* fontName, MapEntry* entry) const
{
    if (fontName == nullptr)
    {
        return false;
    }
    const std::string key = base::ToLowerAscii(fontName);
    for (const auto& mapped : m_entries)
    {
        if (mapped.first == key)
        {
            // A null entry just asks whether a mapping exists. On a miss the caller's entry is
            // left untouched.
            if (entry != nullptr)
            {
                *entry = mapped.second;
            }
            return true;
        }
    }
    return false;
}

std::string_view GFxCutFSCommandArgs(std::string_view args)
{
    if (args.size() <= kGFxFSCommandArgumentLimit)
    {
        return args;
    }
    size_t cut = kGFxFSCommandArgumentLimit;
    // Back off over continuation bytes so that no character is split (a UTF-8 character has
    // at most three of them; garbage beyond that is cut where it stands).
    const size_t lowest = kGFxFSCommandArgumentLimit - 3;
    // args[cut] is the first byte dropped, and it exists because the text is longer than the
    // limit. If it is a continuation byte, its character began earlier: one occupying bytes 1022
    // to 1024 moves the cut from 1024 to 1022 and is dropped whole.
    while (cut > lowest && (static_cast<unsigned char>(args[cut]) & 0xC0u) == 0x80u)
    {
        --cut;
    }
    // The result views the caller's bytes, so it lives no longer than they do and has no
    // terminator at the cut.
    return args.substr(0, cut);
}
