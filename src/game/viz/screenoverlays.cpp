/*
 * Keeps fades, picture overlays and movies that lie over the picture, and advances and draws them
 * in two separate passes. Callers change the state through the setters, Update moves fade colours
 * and overlay alphas on by time and drops finished overlays, and Draw turns what is left into
 * quads. An overlay's texture is fetched by the first Draw that meets it, unless
 * PrecacheOverlayTexture loaded it earlier. Update and Draw let go of one list's mutex before
 * taking the next. Switching the drawing off does not stop Update.
 */
#include "game/viz/screenoverlays.h"

#include <algorithm>

#include "engine/base/asciicase.h"
#include "engine/platform/window.h"
#include "engine/prismel/device.h"
#include "engine/prismel/texture.h"
#include "shared/renderanim/divxmovie.h"
#include "shared/renderanim/movie.h"
#include "shared/renderanim/moviemanager.h"
#include "shared/renderanim/renderanimkeys.h"
#include "shared/renderanim/textureset.h"

// State of one overlay: `remaining` counts down from the duration and Update works out `alpha`
// from it. The texture is null before the first Draw and also after a failed load; `requested`
// tells the two apart.
struct ScreenOverlays::Entry
{
    int32_t id = 0;
    OverlayParameters parameters;
    std::shared_ptr<pm::Texture> texture;
    float remaining = 0.0f;
    float alpha = 0.0f;
    bool requested = false;  // the texture was asked for (once)
};

namespace
{
using Colour = std::array<float, 4>;

float Clamp01(float value)
{
    return std::clamp(value, 0.0f, 1.0f);
}

// 0xAARRGGBB as red, green, blue, alpha in 0..1.
Colour ColourOf(uint32_t argb)
{
    // Example: 0x80FF0000 gives red 1, green 0, blue 0 and alpha 128/255, about 0.502.
    return {static_cast<float>((argb >> 16) & 0xFFu) / 255.0f,
            static_cast<float>((argb >> 8) & 0xFFu) / 255.0f,
            static_cast<float>(argb & 0xFFu) / 255.0f,
            static_cast<float>((argb >> 24) & 0xFFu) / 255.0f};
}

uint32_t ByteOf(float value)
{
    // The cast cuts off the fraction, so adding 0.5 rounds to the nearest: 0.5 becomes 127.5 + 0.5
    // = 128. The clamp keeps the result within 0..255, so no channel spills into its neighbour in
    // ArgbOf.
    return static_cast<uint32_t>(Clamp01(value) * 255.0f + 0.5f);
}

uint32_t ArgbOf(const Colour& colour)
{
    return (ByteOf(colour[3]) << 24) | (ByteOf(colour[0]) << 16) | (ByteOf(colour[1]) << 8) |
           ByteOf(colour[2]);
}

// Has to be asked before indexing m_fades: a negative slot cast to size_t would become a huge
// index.
bool ValidSlot(int32_t slot)
{
    return slot >= 0 && slot < ScreenOverlays::kFadeSlots;
}

// "DATA:" + name through the render-animation loader; names that would leave the data root
// are refused as the other data-named textures are.
std::shared_ptr<pm::Texture> LoadOverlayTexture(const std::string& name)
{
    // The bare name is checked, before the prefix is added. A refused name gives null, which
    // callers treat like a failed load.
    if (!ra::IsSafeTextureName(name))
    {
        ra::ReportUnsafeTextureName(name, "screen overlay");
        return nullptr;
    }
    const std::string path = "DATA:" + name;
    return std::shared_ptr<pm::Texture>(ra::LoadDeviceTexture(path.c_str(), 0));
}

// One quad through the device in its own identity view, with the technique "nodepth".
void DrawQuad(pm::Device& device, const ScreenOverlays::ClipRect& rect, uint32_t colour,
              const pm::Texture* texture)
{
    // A fully transparent quad is skipped, so a fade slot still at its initial zero colour costs
    // no draw call.
    if ((colour >> 24) == 0)
    {
        return;
    }
    // y1 is the upper edge, as clip space has y up, and it is paired with v = 0, the first row of
    // the texture.
    const pm::ImmediateVertex topLeft{rect.x0, rect.y1, 0.0f, colour, 0.0f, 0.0f};
    const pm::ImmediateVertex topRight{rect.x1, rect.y1, 0.0f, colour, 1.0f, 0.0f};
    const pm::ImmediateVertex bottomLeft{rect.x0, rect.y0, 0.0f, colour, 0.0f, 1.0f};
    const pm::ImmediateVertex bottomRight{rect.x1, rect.y0, 0.0f, colour, 1.0f, 1.0f};
    const pm::ImmediateVertex vertices[6] = {topLeft,    topRight, bottomLeft,
                                             bottomLeft, topRight, bottomRight};
    // The view belongs to the device and outlives this call, so it is saved here and put back
    // after the quad.
    const pm::View previous = device.GetView();
    device.SetView(pm::View{});
    device.DrawImmediate(texture, ra::keys::kNoDepth, pm::kPrimitiveTriangleList, vertices, 6);
    device.SetView(previous);
}

// Whether the movie registry still holds a movie it made; movies made elsewhere are drawn.
bool MovieIsKnown(ra::Movie* movie)
{
    auto* made = dynamic_cast<DivXMovie*>(movie);
    if (made == nullptr)
    {
        return true;
    }
    MovieManager* manager = MovieManager::Instance();
    return manager != nullptr && manager->FindMovie(made->GetId()) == made;
}
}  // namespace

ScreenOverlays::ScreenOverlays() = default;
ScreenOverlays::~ScreenOverlays() = default;

void ScreenOverlays::SetEnabled(bool enabled)
{
    m_enabled = enabled ? 1 : 0;
}

bool ScreenOverlays::IsEnabled() const
{
    return m_enabled != 0;
}

// The fade starts from the colour shown now, not from the earlier target, so one that interrupts
// another goes on without a jump. With 0 seconds or less the stored duration is not above 0
// either, which makes Update pass over the slot and IsFadeSlotIdle report it idle.
void ScreenOverlays::SetFadeColourSlot(uint32_t colour, float seconds, int32_t slot)
{
    if (!ValidSlot(slot))
    {
        return;
    }
    std::lock_guard lock(m_fadeMutex);
    FadeSlot& fade = m_fades[static_cast<size_t>(slot)];
    fade.start = fade.current;
    fade.target = ColourOf(colour);
    if (seconds <= 0.0f)
    {
        fade.current = fade.target;
    }
    fade.duration = seconds;
    fade.remaining = seconds;
}

bool ScreenOverlays::IsFadeSlotIdle(int32_t slot) const
{
    if (!ValidSlot(slot))
    {
        return true;
    }
    std::lock_guard lock(m_fadeMutex);
    const FadeSlot& fade = m_fades[static_cast<size_t>(slot)];
    return fade.remaining <= 0.0f || fade.duration <= 0.0f;
}

// Returns a copy made under the lock, so the caller can read it while Update goes on. An invalid
// slot gives a zeroed one.
ScreenOverlays::FadeSlot ScreenOverlays::GetFadeSlot(int32_t slot) const
{
    if (!ValidSlot(slot))
    {
        return {};
    }
    std::lock_guard lock(m_fadeMutex);
    return m_fades[static_cast<size_t>(slot)];
}

// Ids count up from 1 and a removed id is not handed out again. New entries go to the end and are
// drawn over earlier ones. Nothing is loaded here, so a name that cannot be loaded still gets an
// id.
int32_t ScreenOverlays::AddOverlay(const OverlayParameters& parameters)
{
    std::lock_guard lock(m_overlayMutex);
    auto entry = std::make_shared<Entry>();
    entry->id = m_nextId++;
    entry->parameters = parameters;
    entry->remaining = parameters.duration;
    entry->alpha = parameters.startAlpha;
    m_overlays.push_back(entry);
    return entry->id;
}

// Restarts the fade from the new startAlpha over the full new duration, while the id and the place
// in the drawing order stay. False means that the id is not in the list, which is also so once
// Update has dropped it.
bool ScreenOverlays::SetOverlay(int32_t id, const OverlayParameters& parameters)
{
    std::lock_guard lock(m_overlayMutex);
    for (const std::shared_ptr<Entry>& entry : m_overlays)
    {
        if (entry->id == id)
        {
            // A texture already loaded stays, even under another name.
            entry->parameters = parameters;
            entry->remaining = parameters.duration;
            entry->alpha = parameters.startAlpha;
            return true;
        }
    }
    return false;
}

bool ScreenOverlays::RemoveOverlay(int32_t id)
{
    std::lock_guard lock(m_overlayMutex);
    auto at = std::find_if(m_overlays.begin(), m_overlays.end(),
                           [id](const std::shared_ptr<Entry>& entry) { return entry->id == id; });
    if (at == m_overlays.end())
    {
        return false;
    }
    m_overlays.erase(at);
    return true;
}

void ScreenOverlays::RemoveAllOverlays()
{
    std::lock_guard lock(m_overlayMutex);
    m_overlays.clear();
}

std::string ScreenOverlays::GetOverlayTexture(int32_t id, bool& found) const
{
    std::lock_guard lock(m_overlayMutex);
    for (const std::shared_ptr<Entry>& entry : m_overlays)
    {
        if (entry->id == id)
        {
            found = true;
            return entry->parameters.texture;
        }
    }
    found = false;
    return {};
}

// Uses the same test by which Update drops entries. An id that is no longer in the list gives
// false, like one that was never issued.
bool ScreenOverlays::IsOverlayDone(int32_t id) const
{
    std::lock_guard lock(m_overlayMutex);
    for (const std::shared_ptr<Entry>& entry : m_overlays)
    {
        if (entry->id == id)
        {
            return entry->alpha <= 0.0f && entry->remaining <= 0.0f;
        }
    }
    return false;
}

// An unknown id gives 0, the same as an overlay that is fully transparent.
float ScreenOverlays::GetOverlayAlpha(int32_t id) const
{
    std::lock_guard lock(m_overlayMutex);
    for (const std::shared_ptr<Entry>& entry : m_overlays)
    {
        if (entry->id == id)
        {
            return entry->alpha;
        }
    }
    return 0.0f;
}

size_t ScreenOverlays::GetOverlayCount() const
{
    std::lock_guard lock(m_overlayMutex);
    return m_overlays.size();
}

// Names are compared without regard to case, as in Draw. A failed load is not stored, so a later
// call tries again. Entries are not removed again: the textures stay held as long as this object
// lives.
void ScreenOverlays::PrecacheOverlayTexture(const char* name)
{
    if (name == nullptr || name[0] == '\0')
    {
        return;
    }
    std::lock_guard lock(m_overlayMutex);
    for (const auto& cached : m_precached)
    {
        if (base::EqualsNoCase(cached.first, name))
        {
            return;
        }
    }
    std::shared_ptr<pm::Texture> texture = LoadOverlayTexture(name);
    if (texture != nullptr)
    {
        m_precached.emplace_back(name, std::move(texture));
    }
}

// The list holds plain pointers and does not own the movies. A movie added twice is stored twice
// and needs two removals.
void ScreenOverlays::AddMovie(ra::Movie* movie)
{
    if (movie == nullptr)
    {
        return;
    }
    std::lock_guard lock(m_movieMutex);
    m_movies.push_back(movie);
}

// Filling the gap from the end avoids shifting the rest but changes the drawing order: removing A
// from A, B, C leaves C, B.
void ScreenOverlays::RemoveMovie(ra::Movie* movie)
{
    std::lock_guard lock(m_movieMutex);
    auto at = std::find(m_movies.begin(), m_movies.end(), movie);
    if (at == m_movies.end())
    {
        return;
    }
    *at = m_movies.back();
    m_movies.pop_back();
}

bool ScreenOverlays::IsMovieMissing(ra::Movie* movie) const
{
    std::lock_guard lock(m_movieMutex);
    return std::find(m_movies.begin(), m_movies.end(), movie) == m_movies.end();
}

void ScreenOverlays::Update(float dt)
{
    if (dt > 0.0f)
    {
        std::lock_guard lock(m_overlayMutex);
        // An overlay that ends at alpha 0 is dropped below in the same call; one with a
        // targetAlpha above 0 stays until a caller removes it.
        for (const std::shared_ptr<Entry>& entry : m_overlays)
        {
            const float duration = entry->parameters.duration;
            // The duration test guards the division below. An overlay with a duration of 0 never
            // gets past it and so keeps its startAlpha.
            if (entry->remaining > 0.0f && duration > 0.0f)
            {
                entry->remaining = std::max(0.0f, entry->remaining - dt);
                // f is the share of the time already gone: a duration of 2 and a dt of 0.5 leave
                // 1.5, so f = 0.25, and a fade from alpha 1 to 0 stands at 0.75. Blending from the
                // fixed start, not from the last value, keeps the result independent of the number
                // of steps.
                const float f = Clamp01(1.0f - entry->remaining / duration);
                entry->alpha =
                    entry->parameters.startAlpha * (1.0f - f) + entry->parameters.targetAlpha * f;
            }
        }
        // A holder of an entry keeps it alive past its removal.
        std::erase_if(m_overlays, [](const std::shared_ptr<Entry>& entry)
                      { return entry->alpha <= 0.0f && entry->remaining <= 0.0f; });
    }

    std::lock_guard lock(m_fadeMutex);
    for (FadeSlot& fade : m_fades)
    {
        // A finished slot keeps its colour: one that has faded to opaque black goes on covering
        // the picture until it is set again.
        if (fade.remaining <= 0.0f || fade.duration <= 0.0f)
        {
            continue;
        }
        fade.remaining = std::max(0.0f, fade.remaining - dt);
        const float f = Clamp01(1.0f - fade.remaining / fade.duration);
        for (size_t i = 0; i < 4; ++i)
        {
            fade.current[i] = fade.start[i] * (1.0f - f) + fade.target[i] * f;
        }
    }
}

// Screen y runs down and clip y runs up, so 1 - bottom gives the lower edge. Clip space is 2 units
// high, which makes one pixel 2 / windowHeight: at a height of 1000 the full viewport gives y0 =
// -1.002 and y1 = 1.002. Without a usable height the margin is 0.
ScreenOverlays::ClipRect ScreenOverlays::GetFadeQuad(const Rect& viewport, int32_t windowHeight)
{
    const float pixel = windowHeight > 0 ? 2.0f / static_cast<float>(windowHeight) : 0.0f;
    ClipRect quad;
    quad.x0 = 2.0f * viewport.left - 1.0f;
    quad.x1 = 2.0f * viewport.right - 1.0f;
    quad.y0 = (1.0f - viewport.bottom) * 2.0f - 1.0f - pixel;
    quad.y1 = (1.0f - viewport.top) * 2.0f - 1.0f + pixel;
    return quad;
}

ScreenOverlays::ClipRect ScreenOverlays::GetOverlayQuad(const OverlayParameters& parameters,
                                                        int32_t textureWidth, int32_t textureHeight,
                                                        const Rect& viewport, int32_t windowWidth,
                                                        int32_t windowHeight)
{
    float halfWidth = 0.0f;
    float halfHeight = 0.0f;
    if (!parameters.keepAspect)
    {
        // Clip space is 2 units wide, so a width in 0..1 screen units is already the half extent:
        // the full viewport at scale 1 around centre 0 spans -1 to 1. Only this branch uses the
        // viewport.
        halfWidth = (viewport.right - viewport.left) * parameters.scale[0];
        halfHeight = (viewport.bottom - viewport.top) * parameters.scale[1];
    }
    else if (textureWidth == 0 || windowWidth <= 0 || windowHeight <= 0)
    {
        // Without usable sizes there is no ratio to work out, and dividing by a zero size is
        // avoided; both scales apply as given.
        halfWidth = parameters.scale[0];
        halfHeight = parameters.scale[1];
    }
    else
    {
        // scale[0] alone sets the size and scale[1] is not used. Example: scale 0.5, a 512 x 256
        // texture and a 1600 x 900 window give half extents 0.5 and 0.5 * 0.5 * 1.778 = 0.444,
        // which is 800 x 400 pixels, the texture's own 2:1.
        halfWidth = parameters.scale[0];
        halfHeight = parameters.scale[0] *
                     (static_cast<float>(textureHeight) / static_cast<float>(textureWidth)) *
                     (static_cast<float>(windowWidth) / static_cast<float>(windowHeight));
    }
    ClipRect quad;
    quad.x0 = parameters.centre[0] - halfWidth;
    quad.x1 = parameters.centre[0] + halfWidth;
    quad.y0 = parameters.centre[1] - halfHeight;
    quad.y1 = parameters.centre[1] + halfHeight;
    return quad;
}

void ScreenOverlays::Draw(const Rect& viewport)
{
    pm::Device* device = pm::Device::Instance();
    if (m_enabled == 0 || device == nullptr)
    {
        return;
    }
    const int32_t windowWidth = Plat::Window::GetWidth();
    const int32_t windowHeight = Plat::Window::GetHeight();
    {
        std::lock_guard lock(m_fadeMutex);
        const ClipRect quad = GetFadeQuad(viewport, windowHeight);
        for (const FadeSlot& fade : m_fades)
        {
            DrawQuad(*device, quad, ArgbOf(fade.current), nullptr);
        }
    }
    {
        std::lock_guard lock(m_overlayMutex);
        for (const std::shared_ptr<Entry>& entry : m_overlays)
        {
            if (!entry->requested)
            {
                // Set before the load, so a texture that fails is asked for once and not at every
                // Draw. A picture precached after this point is not picked up by this entry.
                entry->requested = true;
                auto cached = std::find_if(
                    m_precached.begin(), m_precached.end(),
                    [&entry](const auto& pair)
                    { return base::EqualsNoCase(pair.first, entry->parameters.texture); });
                entry->texture = cached != m_precached.end()
                                     ? cached->second
                                     : LoadOverlayTexture(entry->parameters.texture);
            }
            if (entry->texture == nullptr)
            {
                // The overlay is not drawn, but its fade still runs in Update and can end it.
                continue;
            }
            const pm::Texture::Format& format = entry->texture->GetFormat();
            const ClipRect quad = GetOverlayQuad(entry->parameters, format.width, format.height,
                                                 viewport, windowWidth, windowHeight);
            // Full white with the overlay's alpha: 0.5 gives 0x80FFFFFF.
            const uint32_t colour = (ByteOf(entry->alpha) << 24) | 0x00FFFFFFu;
            DrawQuad(*device, quad, colour, entry->texture.get());
        }
    }
    std::lock_guard lock(m_movieMutex);
    for (ra::Movie* movie : m_movies)
    {
        if (!MovieIsKnown(movie))
        {
            continue;
        }
        const pm::View previous = device->GetView();
        pm::View flipped;
        // Element 5 is the y scale of the 4 x 4 matrix, so -1 turns the movie over vertically. The
        // view is put back after each movie.
        flipped.view[5] = -1.0f;
        device->SetView(flipped);
        movie->Render();
        device->SetView(previous);
    }
}
