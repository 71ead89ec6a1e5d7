#pragma once

// Debug-render channels: named layers of debug drawing (texts on the screen here) that a
// developer display fills and the renderer shows while the channel is displayed. A channel
// with auto-clear on (the default) is emptied by EndFrame; one without keeps its items until
// it is cleared. Headless, the items are only kept, so that callers can be checked.
// Thread-safe.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace DebugRender
{
// A text at (x, y) as fractions of the screen, in 0xAARRGGBB.
struct Text2D
{
    float x = 0.0f;
    float y = 0.0f;
    std::string text;
    uint32_t colour = 0xFFFFFFFFu;
};

void SetDisplay(std::string_view channel, bool displayed);
bool IsDisplayed(std::string_view channel);
void SetAutoClear(std::string_view channel, bool autoClear);
void Clear(std::string_view channel);
void Draw(std::string_view channel, const Text2D& text);
std::vector<Text2D> GetTexts(std::string_view channel);
// The end of a rendered frame: channels with auto-clear are emptied.
void EndFrame();
}  // namespace DebugRender
