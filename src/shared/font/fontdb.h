#pragma once

// The font database: the one place that draws and measures text outside the Flash UI (the
// console, the performance overlay, debug drawing, the statistics graph). It keeps the
// registered typeface factories, loads font definition files (".fnt") into typefaces held in
// the resource warehouse, lays text out (CompiledText) and draws it through its FontRender.
//
// Coordinates are fractions of the layout area (0..1 across and down, y downwards): the
// display, or the renderer's viewport while a render bracket (BeginRender .. EndRender) is
// open. Fonts whose size follows the display height are rebuilt from their files on every
// display-mode change.
//
// One instance (Create .. Destroy). Every operation holds the database's recursive mutex, so
// calls from several threads are serialised and may nest.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/platform/recursivemutex.h"
#include "engine/util/resource/refbase.h"
#include "shared/font/compiledtext.h"
#include "shared/font/fonttextformat.h"

class FontRender;
class FontTypeface;
class FontTypefaceFactory;

class FontDB
{
public:
    using Rect = FontTextFormat::Rect;

    // Life
    // False (and nothing else) when the database exists already.
    static bool Create();
    static FontDB* Instance();
    static void Destroy();

    // Set-up
    // Takes the renderer, replacing (and deleting) the one before.
    void SetRenderer(std::unique_ptr<FontRender> renderer);
    FontRender* GetRenderer() const { return m_renderer.get(); }
    // Takes the factory; a second factory of the same name (ignoring case) is fatal.
    void RegisterTypefaceFactory(std::unique_ptr<FontTypefaceFactory> factory);
    // Loads every "*.fnt" directly in the folder, in file-set order; single failures are
    // only printed. Always true.
    bool LoadFontFolder(const char* folder);
    // Loads one definition; false (printed) when it cannot. The first font of a name wins.
    bool LoadFontDefinition(const char* path);

    // Drawing
    void BeginRender();
    void EndRender();
    // The rectangle is both the position and the layout rectangle; an empty name means the
    // default font (names are cut to 31 characters); wrap selects wrap mode 1.
    void DrawText(const Rect& rect, std::u16string_view text, std::string_view fontName,
                  uint32_t colour, bool shadow, bool wrap);
    // The font name is used as given.
    void DrawText(const FontTextFormat& format, std::u16string_view text);

    // Measuring
    // Line height / layout height; an empty name means the default font; 0 for an unknown one.
    float GetFontHeight(std::string_view fontName);
    // The bounds of the laid-out text (an empty name means the default font); zero when
    // nothing is laid out.
    Rect MeasureText(std::u16string_view text, const FontTextFormat& format);
    // Lines of the text; 0 on failure. The font name is used as given.
    uint32_t CountTextLines(std::u16string_view text, const FontTextFormat& format);
    // Height of that many lines; 0 for an unknown font (used as given).
    float GetLinesHeight(const FontTextFormat& format, float lines);
    // The glyph index nearest to (x, y); false without glyphs or font (used as given).
    bool HitTestText(std::u16string_view text, const FontTextFormat& format, float x, float y,
                     uint32_t& index);

    // State
    const std::string& GetDefaultFontName() const { return m_defaultFontName; }
    uint16_t GetLayoutWidth() const { return m_layoutWidth; }
    uint16_t GetLayoutHeight() const { return m_layoutHeight; }
    size_t GetLoadedFontCount() const { return m_loadedFonts.size(); }
    // The loaded typeface of that name (ignoring case); null when none.
    FontTypeface* FindTypeface(std::string_view name);

    ~FontDB();
    FontDB(const FontDB&) = delete;
    FontDB& operator=(const FontDB&) = delete;

private:
    FontDB();

    // Rebuilds every font from its file (display-mode change).
    void OnModeChange();
    void ReadDisplaySize();
    // Empties the compiled text, compiles the lines and, unless linesOnly, the quads; the
    // typeface is given out. False (printed) on failure.
    bool Compile(std::u16string_view text, const FontTextFormat& format, bool linesOnly,
                 bool reportQuads, FontTypeface*& typeface);
    // The format with shadow, caret and selection off.
    static FontTextFormat PlainCopy(const FontTextFormat& format);

    // Guards everything below.
    Plat::RecursiveMutex m_mutex;
    std::unique_ptr<FontRender> m_renderer;
    std::vector<std::unique_ptr<FontTypefaceFactory>> m_factories;  // in registration order
    uint16_t m_layoutWidth = 0;
    uint16_t m_layoutHeight = 0;
    std::string m_defaultFontName;
    CompiledText m_compiled;
    std::vector<Inv::RefBase> m_loadedFonts;  // in load order
    int32_t m_modeCallbackId = 0;             // 0: none registered
};
