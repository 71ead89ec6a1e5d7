#pragma once

// Making a panel's widgets: each one made for the movie at its clip path and handed to the
// movie, which owns it and keys it by the path's dictionary key. Main thread.

#include <cstdint>
#include <cstdio>
#include <string>

#include "game/scaleform/sfmovie.h"

template <class Widget>
Widget* MakePanelWidget(SFMovie* movie, const char* path)
{
    auto* widget = new Widget(movie, path);
    movie->AddWidget(widget);
    return widget;
}

// "00".."99" for the indices of the panels' clip paths (an index above 99 is written whole).
inline std::string TwoDigits(int32_t index)
{
    char text[16];
    std::snprintf(text, sizeof(text), "%02d", static_cast<int>(index));
    return text;
}
