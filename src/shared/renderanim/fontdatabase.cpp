/*
 * Keeps the metrics of registered fonts and records the texts drawn between BeginDraw and EndDraw
 * as a batch. EndDraw publishes that batch as the last one, and draw calls outside such a pair are
 * dropped. Line counts and hit tests treat a text as a grid of equally wide cells, filled row by
 * row with no regard to words or line breaks. One instance exists at a time, made by Create and
 * reached through Instance.
 */
#include "shared/renderanim/fontdatabase.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "engine/debug/trace.h"

namespace
{
std::unique_ptr<FontDatabase> g_database;
}  // namespace

// An existing database is kept and false returned, so pointers from Instance stay valid until
// Destroy.
bool FontDatabase::Create(const char* fontFolder)
{
    if (g_database != nullptr || fontFolder == nullptr || *fontFolder == '\0')
    {
        return false;
    }
    g_database.reset(new FontDatabase(fontFolder));
    return true;
}

void FontDatabase::Destroy()
{
    g_database.reset();
}

FontDatabase* FontDatabase::Instance()
{
    return g_database.get();
}

void FontDatabase::BeginDraw()
{
    m_drawing = true;
    m_batch.clear();
}

void FontDatabase::EndDraw()
{
    // Without a matching BeginDraw nothing happens, so a stray call cannot replace the last batch
    // with an empty one.
    if (m_drawing)
    {
        m_drawing = false;
        m_lastBatch.swap(m_batch);
        m_batch.clear();
    }
}

void FontDatabase::DrawText(const Rect& rect, std::u16string_view text, std::string_view fontName,
                            uint32_t colour, int32_t, int32_t)
{
    if (!m_drawing)
    {
        return;
    }
    DrawnText drawn;
    drawn.rect = rect;
    drawn.text = text;
    // Cut to the same length as in RegisterFont, so that both hold the same form of a long name.
    drawn.fontName = fontName.substr(0, std::min(fontName.size(), kMaxFontNameLength));
    drawn.colour = colour;
    m_batch.push_back(std::move(drawn));
}

void FontDatabase::RegisterFont(std::string_view name, const FontMetrics& metrics)
{
    const std::string cut(name.substr(0, std::min(name.size(), kMaxFontNameLength)));
    for (const auto& known : m_fonts)
    {
        if (known.first == cut)
        {
            // The first registration of a name wins; later metrics for it are ignored.
            return;
        }
    }
    m_fonts.emplace_back(cut, metrics);
}

const FontDatabase::FontMetrics* FontDatabase::FindFont(std::string_view fontName) const
{
    for (const auto& known : m_fonts)
    {
        if (known.first == fontName)
        {
            return &known.second;
        }
    }
    // A string_view need not end in a null, so the length is passed along with the pointer.
    dbPrintf("Cannot find unknown font (%.*s)", static_cast<int>(fontName.size()), fontName.data());
    return nullptr;
}

float FontDatabase::GetFontHeight(std::string_view fontName) const
{
    if (fontName.empty())
    {
        // An empty name stands for the font registered first.
        return m_fonts.empty() ? 0.0f : m_fonts.front().second.lineHeight;
    }
    const FontMetrics* font = FindFont(fontName);
    return font != nullptr ? font->lineHeight : 0.0f;
}

size_t FontDatabase::CharactersPerLine(const FontMetrics& font, const TextLayout& layout)
{
    const float width = layout.rect.right - layout.rect.left;
    // Negated comparisons also catch NaN. The result is at least 1, which lets the callers divide
    // by it.
    if (!(font.advance > 0.0f) || !(width > 0.0f))
    {
        return 1;
    }
    return std::max<size_t>(1, static_cast<size_t>(std::floor(width / font.advance)));
}

size_t FontDatabase::CountTextLines(std::u16string_view text, const TextLayout& layout) const
{
    const FontMetrics* font = FindFont(layout.fontName);
    if (font == nullptr)
    {
        return 0;
    }
    const size_t perLine = CharactersPerLine(*font, layout);
    // Rounds up: 25 characters at 12 per line give (25 + 11) / 12 = 3. Empty text still counts as
    // one line, while 0 means an unknown font.
    return std::max<size_t>(1, (text.size() + perLine - 1) / perLine);
}

bool FontDatabase::HitTestText(std::u16string_view text, const TextLayout& layout, float x, float y,
                               size_t& index) const
{
    const FontMetrics* font = FindFont(layout.fontName);
    if (font == nullptr || text.empty() || !std::isfinite(x) || !std::isfinite(y))
    {
        return false;
    }
    const size_t perLine = CharactersPerLine(*font, layout);
    const size_t lines = (text.size() + perLine - 1) / perLine;
    // Offsets before the first cell give 0 and those past the last give count - 1, so a point
    // outside the rectangle hits the nearest cell.
    const auto cell = [](float offset, float size, size_t count)
    {
        if (!(size > 0.0f) || offset <= 0.0f)
        {
            return size_t{0};
        }
        return std::min(count - 1, static_cast<size_t>(offset / size));
    };
    const size_t row = cell(y - layout.rect.top, font->lineHeight, lines);
    const size_t column = cell(x - layout.rect.left, font->advance, perLine);
    // The last row may be partly filled: with 25 characters at 12 per line, row 2 and column 5
    // give 29, which becomes 24, the last character.
    index = std::min(text.size() - 1, row * perLine + column);
    return true;
}

void FontDatabase::DrawTextLayout(const TextLayout& layout, std::u16string_view text)
{
    // Unlike DrawText, this drops a text whose font is not registered.
    if (!m_drawing || FindFont(layout.fontName) == nullptr)
    {
        return;
    }
    DrawnText drawn;
    drawn.rect = layout.rect;
    drawn.text = text;
    drawn.fontName = layout.fontName;
    drawn.colour = layout.colour;
    // -1 records that no cursor is shown.
    drawn.cursor = layout.showCursor ? static_cast<int32_t>(layout.cursor) : -1;
    if (layout.hasSelection)
    {
        drawn.selectionStart = layout.selectionStart;
        drawn.selectionEnd = layout.selectionEnd;
        drawn.selectionColour = layout.selectionColour;
    }
    m_batch.push_back(std::move(drawn));
}
