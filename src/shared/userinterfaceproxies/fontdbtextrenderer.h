#pragma once

// The text service over the font database: texts in "DebugFixedFont" with the format the
// debug-draw proxy and the statistics graph ask for. Does nothing while no database exists.

#include "shared/userinterfaceproxies/proxytextrenderer.h"

struct FontTextFormat;

class FontDBTextRenderer : public ProxyTextRenderer
{
public:
    void BeginRender() override;
    void EndRender() override;
    void DrawText(const ProxyText& text) override;
    float MeasureWidth(const ProxyText& text) override;
    float GetFontHeight() override;
    float GetLinesHeight(const ProxyText& format, float lines) override;

    // The font database's format of the text: "DebugFixedFont", no wrap, both text colours
    // the text's colour.
    static FontTextFormat MakeFormat(const ProxyText& text);
};
