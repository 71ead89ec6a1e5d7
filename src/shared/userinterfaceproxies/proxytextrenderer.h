#pragma once

// What the debug-draw proxy and the statistics graph need of the font database: text in the
// font "DebugFixedFont" placed in fractions of the screen (0..1 across and down). The font
// database fulfils it (FontDBTextRenderer, the default while the database exists); tests
// install their own. Null (no text service) draws and measures no text.
// Main thread, except GetFontHeight, which any thread may ask.

#include <cstdint>
#include <string_view>

struct ProxyText
{
    std::u16string_view text;
    // The position and layout rectangle.
    float left = 0.0f;
    float right = 1.0f;
    float top = 0.0f;
    float bottom = 1.0f;
    uint32_t colour = 0xFFFFFFFFu;    // both text colours
    int32_t horizontalAlignment = 0;  // 0 left, 1 right
    int32_t paragraphFormat = 0;      // 0 top, 1 bottom, 2 centred
    bool shadow = true;
};

class ProxyTextRenderer
{
public:
    static constexpr const char* kFontName = "DebugFixedFont";

    virtual ~ProxyTextRenderer() = default;

    // The render bracket around a series of DrawText.
    virtual void BeginRender() = 0;
    virtual void EndRender() = 0;
    virtual void DrawText(const ProxyText& text) = 0;
    // The laid-out text's width as a fraction of the screen width.
    virtual float MeasureWidth(const ProxyText& text) = 0;
    // One line's height as a fraction of the screen height.
    virtual float GetFontHeight() = 0;
    // The height of `lines` lines of the text's format.
    virtual float GetLinesHeight(const ProxyText& format, float lines) = 0;

    // The installed text service, else the font database's while it exists, else null.
    static ProxyTextRenderer* Instance();
    // Installs a service (not owned); null goes back to the font database.
    static void SetInstance(ProxyTextRenderer* renderer);
};
