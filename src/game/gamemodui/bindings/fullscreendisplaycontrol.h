#pragma once

// The full-screen display as the end-of-mission bindings drive it: the movie of panel slot 16
// while one lives. The live control looks the panel up on every call, so that it never keeps
// a pointer to a movie the manager has destroyed; without the panel every call does nothing
// and LoadMovie answers false. Main thread.

#include <memory>

#include "game/gamemodui/panels/fullscreendisplaypanel.h"

class FullScreenDisplayControl
{
public:
    using FinishedDelegate = FullScreenDisplayPanel::FinishedDelegate;

    virtual ~FullScreenDisplayControl() = default;

    virtual bool Exists() = 0;
    virtual void SetFinishedCallback(FinishedDelegate callback) = 0;
    virtual bool LoadMovie(const char* file) = 0;
    virtual void SetSkippable(bool skippable) = 0;
    virtual void SetModal(bool modal) = 0;
    virtual void Play(bool loop) = 0;
    virtual bool IsVisible() = 0;
    virtual void SetVisible(bool visible) = 0;
};

// The movie manager's full-screen display panel, found by its slot.
std::unique_ptr<FullScreenDisplayControl> MakeFullScreenDisplayControl();
