/*
 * Turns the text of a field into spans of one colour, then lays those spans out as lines of
 * positioned characters. GFxParseFieldText keeps a stack of open font tags and closes a span
 * whenever the colour changes. GFxLayoutText flattens the spans to one entry per UTF-16 unit, cuts
 * that array into lines by index, and then builds runs from the lines. The two functions share no
 * state; the span list is what passes between them.
 */
#include "kits/gfx/runtime/gfxtextlayout.h"

#include <string_view>

#include "engine/base/asciicase.h"
namespace
{
bool StartsWith(std::u16string_view text, size_t at, std::u16string_view prefix)
{
    // `at` must not exceed text.size(), since the subtraction is unsigned and would wrap to a huge
    // number.
    return text.size() - at >= prefix.size() && text.substr(at, prefix.size()) == prefix;
}

// Reads <font color='#RRGGBB'> or <font color="#RRGGBB"> at `at`; the length of the tag, 0
// when it is not one.
size_t ReadFontTag(std::u16string_view text, size_t at, uint32_t* rgb)
{
    constexpr std::u16string_view kOpen = u"<font color=";
    if (!StartsWith(text, at, kOpen))
    {
        return 0;
    }
    size_t i = at + kOpen.size();
    if (i >= text.size() || (text[i] != u'\'' && text[i] != u'"'))
    {
        return 0;
    }
    const char16_t quote = text[i++];
    if (i >= text.size() || text[i++] != u'#')
    {
        return 0;
    }
    uint32_t value = 0;
    for (int digit = 0; digit < 6; ++digit, ++i)
    {
        const int v = i < text.size() ? base::HexDigitValue(text[i]) : -1;
        if (v < 0)
        {
            return 0;
        }
        value = value * 16u + static_cast<uint32_t>(v);
    }
    // The closing quote must match the opening one and '>' must follow at once. The length
    // returned covers the whole tag: 12 units up to '=', two quotes, '#', six digits and '>' make
    // 22.
    if (i + 1 >= text.size() || text[i] != quote || text[i + 1] != u'>')
    {
        return 0;
    }
    *rgb = value;
    return i + 2 - at;
}

// One UTF-16 unit, so that indices into the laid-out array also count the entries of penX.
struct LaidChar
{
    char16_t unit;
    uint32_t colour;
    float advance;
};
}  // namespace

std::vector<GFxTextSpan> GFxParseFieldText(const std::u16string& text, bool html,
                                           uint32_t baseColour)
{
    std::vector<GFxTextSpan> spans;
    if (!html)
    {
        spans.push_back({text, baseColour});
        return spans;
    }
    std::vector<uint32_t> colours{baseColour};  // the open font tags, innermost last
    GFxTextSpan current{{}, baseColour};
    const auto flush = [&]()
    {
        if (!current.text.empty())
        {
            spans.push_back(current);
        }
        current = {{}, colours.back()};
    };
    const std::u16string_view view = text;
    for (size_t i = 0; i < view.size();)
    {
        uint32_t rgb = 0;
        if (const size_t length = ReadFontTag(view, i, &rgb); length != 0)
        {
            flush();
            // The tag gives only RGB; the alpha byte stays that of the field. With a base of
            // 0x80FFFFFF, '#FF0000' gives 0x80FF0000.
            colours.push_back((baseColour & 0xFF000000u) | rgb);
            current.colour = colours.back();
            i += length;
        }
        else if (StartsWith(view, i, u"</font>") && colours.size() > 1)
        {
            // The base colour at the bottom of the stack is never popped, so colours.back() stays
            // valid. A closing tag with no open one falls through and is shown as text.
            flush();
            colours.pop_back();
            current.colour = colours.back();
            i += 7;
        }
        else if (StartsWith(view, i, u"<br>"))
        {
            current.text += u'\n';
            i += 4;
        }
        else if (StartsWith(view, i, u"<br/>"))
        {
            current.text += u'\n';
            i += 5;
        }
        else
        {
            current.text += view[i++];
        }
    }
    flush();
    return spans;
}

std::vector<GFxLaidOutRun> GFxLayoutText(const std::vector<GFxTextSpan>& spans,
                                         const GFxTextLayoutParams& params, GFxGlyphSource& glyphs)
{
    const char* font = params.fontName != nullptr ? params.fontName : "";
    const GFxFontMetrics metrics = glyphs.GetMetrics(font, params.size, 0);

    // The characters with their advances; the low half of a surrogate pair advances 0.
    std::vector<LaidChar> chars;
    for (const GFxTextSpan& span : spans)
    {
        for (size_t i = 0; i < span.text.size(); ++i)
        {
            const char16_t unit = span.text[i];
            char32_t codePoint = unit;
            const bool pair = unit >= 0xD800 && unit <= 0xDBFF && i + 1 < span.text.size() &&
                              span.text[i + 1] >= 0xDC00 && span.text[i + 1] <= 0xDFFF;
            if (pair)
            {
                codePoint = 0x10000 + ((static_cast<char32_t>(unit) - 0xD800) << 10) +
                            (static_cast<char32_t>(span.text[i + 1]) - 0xDC00);
            }
            const float advance =
                unit == u'\n' ? 0.0f : glyphs.GetAdvance(font, params.size, 0, codePoint);
            chars.push_back({unit, span.colour, advance});
            if (pair)
            {
                // The low half gets its own entry, and the increment keeps the loop from measuring
                // it again as a character.
                chars.push_back({span.text[++i], span.colour, 0.0f});
            }
        }
    }

    // Lines as [begin, end) ranges of `chars`, the breaking character left out.
    std::vector<std::pair<size_t, size_t>> lines;
    const bool wrap = params.wrap && params.width > 0.0f;
    size_t lineStart = 0;
    float pen = 0.0f;
    size_t lastSpace = SIZE_MAX;
    for (size_t i = 0; i < chars.size(); ++i)
    {
        if (chars[i].unit == u'\n')
        {
            lines.push_back({lineStart, i});
            lineStart = i + 1;
            pen = 0.0f;
            lastSpace = SIZE_MAX;
            continue;
        }
        // A space never starts a wrap, so it may hang over the edge. With width 50 and advances of
        // 10, "aaa bbb" overflows at index 5: the line becomes [0, 3), the next starts at 4, and
        // the pen restarts at 10 for the one character already passed. Without a space the line is
        // cut just before the overflowing character, and `i > lineStart` keeps at least one
        // character on each wrapped line.
        if (wrap && i > lineStart && pen + chars[i].advance > params.width && chars[i].unit != u' ')
        {
            if (lastSpace != SIZE_MAX)
            {
                lines.push_back({lineStart, lastSpace});
                lineStart = lastSpace + 1;
            }
            else
            {
                lines.push_back({lineStart, i});
                lineStart = i;
            }
            pen = 0.0f;
            for (size_t k = lineStart; k < i; ++k)
            {
                pen += chars[k].advance;
            }
            lastSpace = SIZE_MAX;
        }
        if (chars[i].unit == u' ')
        {
            lastSpace = i;
        }
        pen += chars[i].advance;
    }
    // The last line has no breaking character, so it is added here. Empty text gives one empty
    // line, which produces no run.
    lines.push_back({lineStart, chars.size()});

    std::vector<GFxLaidOutRun> runs;
    for (size_t line = 0; line < lines.size(); ++line)
    {
        const auto [begin, end] = lines[line];
        float lineWidth = 0.0f;
        for (size_t i = begin; i < end; ++i)
        {
            lineWidth += chars[i].advance;
        }
        float x = 0.0f;
        if (params.align == GFxTextAlign::Center)
        {
            x = (params.width - lineWidth) * 0.5f;
        }
        else if (params.align == GFxTextAlign::Right)
        {
            x = params.width - lineWidth;
        }
        const float baseline = metrics.ascent + static_cast<float>(line) * metrics.lineHeight;
        for (size_t i = begin; i < end; ++i)
        {
            // A run never crosses a line or a colour change.
            if (runs.empty() || i == begin || runs.back().colour != chars[i].colour)
            {
                runs.push_back({{}, chars[i].colour, baseline, {}});
            }
            runs.back().text += chars[i].unit;
            runs.back().penX.push_back(x);
            x += chars[i].advance;
        }
    }
    return runs;
}
