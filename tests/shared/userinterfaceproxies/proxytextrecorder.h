/*
 * Constructing the recorder makes it the current text service and destroying it leaves none, so
 * its scope limits the recording and two must not overlap.
 */
#pragma once

// A text service for tests: it keeps every text drawn and answers a fixed line height.

#include <string>
#include <vector>

#include "shared/userinterfaceproxies/proxytextrenderer.h"

namespace testsupport
{
class ProxyTextRecorder : public ProxyTextRenderer
{
public:
    static constexpr float kLineHeight = 0.02f;

    struct Drawn
    {
        std::u16string text;
        ProxyText format;
    };

    ProxyTextRecorder() { SetInstance(this); }
    ~ProxyTextRecorder() override { SetInstance(nullptr); }

    void BeginRender() override { ++brackets; }
    void EndRender() override { --brackets; }
    void DrawText(const ProxyText& text) override
    {
        // The characters are copied into a string of the record's own, and the text in the kept
        // format is then emptied, so nothing depends on the caller's buffer later.
        drawn.push_back({std::u16string(text.text), text});
        drawn.back().format.text = {};
    }
    float MeasureWidth(const ProxyText& text) override
    {
        return 0.01f * static_cast<float>(text.text.size());
    }
    float GetFontHeight() override { return kLineHeight; }
    float GetLinesHeight(const ProxyText&, float lines) override { return kLineHeight * lines; }

    int brackets = 0;
    std::vector<Drawn> drawn;
};
}  // namespace testsupport
