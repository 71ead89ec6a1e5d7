#pragma once

// Making a panel's widgets: each one made for the movie at its clip path and handed to the
// movie, which owns it and keys it by the path's dictionary key. Main thread.

#include "game/scaleform/sfmovie.h"

template <class Widget>
Widget* MakePanelWidget(SFMovie* movie, const char* path)
{
    auto* widget = new Widget(movie, path);
    movie->AddWidget(widget);
    return widget;
}
