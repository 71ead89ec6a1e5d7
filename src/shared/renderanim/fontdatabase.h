#pragma once

// The font database: the fonts of a folder and the text drawn through them. Text is drawn in
// batches bracketed by BeginDraw and EndDraw; headless, the texts of the last finished batch
// are kept so that what a frame would show can be read back. One database, created by the
// "Fonts" start-up step. Main thread.
//
// Fonts are known by name with their metrics (registered; the first is the default font).
// Without typefaces to measure glyphs, text is laid out in fixed-width cells: a line holds
// as many characters as the rectangle's width has advances, and wraps to the next.
// Coordinates are fractions of the layout area, y growing downwards.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class FontDatabase
{
public:
    struct Rect
    {
        float left = 0.0f;
        float top = 0.0f;
        float right = 0.0f;
        float bottom = 0.0f;
    };

    struct DrawnText
    {
        Rect rect;
        std::u16string text;
        std::string fontName;  // empty: the default font
        uint32_t colour = 0xFFFFFFFF;
        // A laid-out text's cursor (-1: none shown) and selection in characters.
        int32_t cursor = -1;
        size_t selectionStart = 0;
        size_t selectionEnd = 0;
        uint32_t selectionColour = 0;
    };

    // A font's line height and character advance, fractions of the layout height and width.
    struct FontMetrics
    {
        float lineHeight = 0.0f;
        float advance = 0.0f;
    };

    // The layout of one text: its font (used as given), its rectangle (lines wrap at its
    // width), its colour, and the cursor and selection drawn with it.
    struct TextLayout
    {
        std::string fontName;
        Rect rect;
        uint32_t colour = 0xFFFFFFFF;
        bool showCursor = false;
        size_t cursor = 0;
        bool hasSelection = false;
        size_t selectionStart = 0;
        size_t selectionEnd = 0;
        uint32_t selectionColour = 0;
    };

    static constexpr size_t kMaxFontNameLength = 31;

    // False when the database exists already or the folder is empty.
    static bool Create(const char* fontFolder);
    static void Destroy();
    // Null before Create and after Destroy.
    static FontDatabase* Instance();

    const std::string& GetFontFolder() const { return m_folder; }

    // A batch of text; DrawText outside a batch is dropped.
    void BeginDraw();
    void EndDraw();
    void DrawText(const Rect& rect, std::u16string_view text, std::string_view fontName,
                  uint32_t colour, int32_t flags = 0, int32_t reserved = 0);
    // The texts of the last finished batch.
    const std::vector<DrawnText>& GetLastBatch() const { return m_lastBatch; }

    // A font of this name; the first registered becomes the default font. A second font of
    // a name already known is dropped (the first wins).
    void RegisterFont(std::string_view name, const FontMetrics& metrics);
    // The font's line height (empty name: the default font); 0 for an unknown font, printed
    // "Cannot find unknown font (%s)".
    float GetFontHeight(std::string_view fontName) const;
    // The lines the text takes in the layout; 0 for an unknown font.
    size_t CountTextLines(std::u16string_view text, const TextLayout& layout) const;
    // The character nearest to the point; false for an empty text or an unknown font.
    bool HitTestText(std::u16string_view text, const TextLayout& layout, float x, float y,
                     size_t& index) const;
    // Draws the text laid out, with its cursor and selection, in the current batch.
    void DrawTextLayout(const TextLayout& layout, std::u16string_view text);

private:
    explicit FontDatabase(std::string folder) : m_folder(std::move(folder)) {}

    // The metrics of a font used as named; null (printed) for an unknown one.
    const FontMetrics* FindFont(std::string_view fontName) const;
    // Characters a line of the layout holds (at least 1).
    static size_t CharactersPerLine(const FontMetrics& font, const TextLayout& layout);

    std::string m_folder;
    std::vector<std::pair<std::string, FontMetrics>> m_fonts;  // in registration order
    bool m_drawing = false;
    std::vector<DrawnText> m_batch;
    std::vector<DrawnText> m_lastBatch;
};
