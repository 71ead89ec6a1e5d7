#pragma once

// The loading screen that the application shows over the game while it leaves or loads a
// match. It takes every input event while visible, so nothing reaches the game below.

#include "game/scaleform/sfmovie.h"

class LoadingOverlayMovie : public SFMovie
{
public:
    static constexpr const char* kMovieName = "UI\\movies\\loading_overlay";

    LoadingOverlayMovie();
};
