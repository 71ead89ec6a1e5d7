/*
 * Passes the proxies' text calls on to the font database, translating each ProxyText into a
 * FontTextFormat on the way. The database is looked up on every call and no state is kept here, so
 * without one drawing does nothing and measurements are 0.
 */
#include "shared/userinterfaceproxies/fontdbtextrenderer.h"

#include "shared/font/fontdb.h"
#include "shared/font/fonttextformat.h"

FontTextFormat FontDBTextRenderer::MakeFormat(const ProxyText& text)
{
    FontTextFormat format;
    format.SetFontName(kFontName);
    format.position = {text.left, text.right, text.top, text.bottom};
    // The layout rectangle is the same as the position, so the text is laid out in the very box
    // the caller gave.
    format.layout = format.position;
    format.wrapMode = FontTextFormat::kWrapNone;
    format.horizontalAlignment = text.horizontalAlignment;
    format.paragraphFormat = text.paragraphFormat;
    // Top and bottom get the same colour, which gives a plain fill without a gradient.
    format.textColourTop = text.colour;
    format.textColourBottom = text.colour;
    format.shadow = text.shadow;
    return format;
}

void FontDBTextRenderer::BeginRender()
{
    if (FontDB* db = FontDB::Instance())
    {
        db->BeginRender();
    }
}

void FontDBTextRenderer::EndRender()
{
    if (FontDB* db = FontDB::Instance())
    {
        db->EndRender();
    }
}

void FontDBTextRenderer::DrawText(const ProxyText& text)
{
    if (FontDB* db = FontDB::Instance())
    {
        // The characters go separately, because MakeFormat leaves text.text out of the format.
        db->DrawText(MakeFormat(text), text.text);
    }
}

float FontDBTextRenderer::MeasureWidth(const ProxyText& text)
{
    FontDB* db = FontDB::Instance();
    if (db == nullptr)
    {
        return 0.0f;
    }
    const FontTextFormat::Rect bounds = db->MeasureText(text.text, MakeFormat(text));
    return bounds.right - bounds.left;
}

float FontDBTextRenderer::GetFontHeight()
{
    FontDB* db = FontDB::Instance();
    return db != nullptr ? db->GetFontHeight(kFontName) : 0.0f;
}

float FontDBTextRenderer::GetLinesHeight(const ProxyText& format, float lines)
{
    FontDB* db = FontDB::Instance();
    return db != nullptr ? db->GetLinesHeight(MakeFormat(format), lines) : 0.0f;
}
