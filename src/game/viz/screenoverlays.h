#pragma once

// What is drawn over the finished 3D picture of a game view: four colour-fade layers, textured
// picture overlays with a fade of their own, and full-screen movies. The world view draws them
// last, inside the camera's screen rectangle; cinematics and the session change them from
// their own updates, so each list has its own recursive mutex held for a whole operation.
// Every quad is drawn through the device with the technique "nodepth".

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace pm
{
class Texture;
}
namespace ra
{
class Movie;
}

class ScreenOverlays
{
public:
    static constexpr int32_t kFadeSlots = 4;

    struct OverlayParameters
    {
        std::string texture;  // under the "DATA" alias
        float centre[2] = {0.0f, 0.0f};
        float scale[2] = {1.0f, 1.0f};
        float startAlpha = 1.0f;
        float targetAlpha = 1.0f;
        float duration = 0.0f;
        bool keepAspect = true;
    };
    // left, right, top, bottom in 0..1 screen units.
    struct Rect
    {
        float left = 0.0f;
        float right = 1.0f;
        float top = 0.0f;
        float bottom = 1.0f;
    };
    // A quad in clip space (-1 to 1, y up).
    struct ClipRect
    {
        float x0 = 0.0f;
        float x1 = 0.0f;
        float y0 = 0.0f;
        float y1 = 0.0f;
    };
    struct FadeSlot
    {
        std::array<float, 4> current{};  // r, g, b, a in 0..1
        float duration = 0.0f;
        float remaining = 0.0f;
        std::array<float, 4> start{};
        std::array<float, 4> target{};
    };

    ScreenOverlays();
    ~ScreenOverlays();
    ScreenOverlays(const ScreenOverlays&) = delete;
    ScreenOverlays& operator=(const ScreenOverlays&) = delete;

    void SetEnabled(bool enabled);
    bool IsEnabled() const;

    // Colour 0xAARRGGBB; a slot above 3 is ignored; 0 s or less sets the colour at once.
    void SetFadeColourSlot(uint32_t colour, float seconds, int32_t slot);
    // True for a slot above 3 or one whose remaining time or duration is not above 0.
    bool IsFadeSlotIdle(int32_t slot) const;
    FadeSlot GetFadeSlot(int32_t slot) const;

    int32_t AddOverlay(const OverlayParameters& parameters);
    bool SetOverlay(int32_t id, const OverlayParameters& parameters);
    bool RemoveOverlay(int32_t id);
    void RemoveAllOverlays();
    // Empty for an unknown id (found false).
    std::string GetOverlayTexture(int32_t id, bool& found) const;
    bool IsOverlayDone(int32_t id) const;
    float GetOverlayAlpha(int32_t id) const;
    size_t GetOverlayCount() const;
    void PrecacheOverlayTexture(const char* name);

    void AddMovie(ra::Movie* movie);
    // The last entry takes its place.
    void RemoveMovie(ra::Movie* movie);
    bool IsMovieMissing(ra::Movie* movie) const;

    // Overlays, then fades; nothing for dt of 0 or less on the overlays.
    void Update(float dt);
    // When enabled: fades in slot order, overlays, movies.
    void Draw(const Rect& viewport);

    // A fade's quad over the viewport, a pixel wider at top and bottom of a window
    // `windowHeight` pixels high.
    static ClipRect GetFadeQuad(const Rect& viewport, int32_t windowHeight);
    // A picture's quad for a texture of the size in a window of the size.
    static ClipRect GetOverlayQuad(const OverlayParameters& parameters, int32_t textureWidth,
                                   int32_t textureHeight, const Rect& viewport, int32_t windowWidth,
                                   int32_t windowHeight);

private:
    struct Entry;
    int32_t m_enabled = 1;
    mutable std::recursive_mutex m_fadeMutex;
    std::array<FadeSlot, kFadeSlots> m_fades{};
    mutable std::recursive_mutex m_overlayMutex;
    std::vector<std::shared_ptr<Entry>> m_overlays;
    int32_t m_nextId = 1;
    // Textures loaded ahead by PrecacheOverlayTexture, by name (overlay mutex).
    std::vector<std::pair<std::string, std::shared_ptr<pm::Texture>>> m_precached;
    mutable std::recursive_mutex m_movieMutex;
    std::vector<ra::Movie*> m_movies;
};
