#pragma once

// The effect viz observer: once per visualisation update it runs the effect manager's named
// per-frame hooks, in their order. There is one, made and deleted by the effect viz object
// manager; it joins the visualisation manager of the moment when it is made and leaves it when
// it goes. Main thread.

#include "game/viz/vizobserver.h"

class FXVizObserver final : public Viz::Observer
{
public:
    // Registers with the visualisation manager when one exists.
    FXVizObserver();
    ~FXVizObserver() override;
    void OnUpdate(float dt) override;
};

// The single observer (null after DestroyFXVizObserver).
FXVizObserver* CreateFXVizObserver();
void DestroyFXVizObserver();
FXVizObserver* GetFXVizObserver();
