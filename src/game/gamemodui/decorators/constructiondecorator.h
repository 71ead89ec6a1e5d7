#pragma once

// The progress bar over a structure being built: after each simulation step it copies how far
// the construction has come (1 - ticks left / build time; full when nothing is left, when the
// build time is under one tick, or when the entity has no construction state), and each frame
// shows it in white on "/construction_bar". Hidden until the first copy. It stands on the
// entity, raised by the entity's height. Refresh and OnUpdate share the progress under the
// decorator's lock.

#include <cstdint>

#include "engine/platform/recursivemutex.h"
#include "game/gamemodui/decorators/raisedbottomdecorator.h"

class SFProgressBar;

class ConstructionDecorator : public RaisedBottomDecorator
{
public:
    static constexpr int32_t kKind = 11;
    static constexpr const char* kMoviePath = "ui\\movies\\decorators\\construction_decorator";
    static constexpr const char* kBarPath = "/construction_bar";
    static constexpr uint32_t kBarColour = 0xFFFFFFFF;

    ConstructionDecorator();
    // Around a view made elsewhere (tests).
    explicit ConstructionDecorator(GFxMovieView* view);

    int32_t GetKind() const override { return kKind; }
    void Refresh(const Entity* entity, const Player* localPlayer, CommandProxy* proxy) override;
    void OnUpdate(float dt) override;

    float GetProgress() const;
    bool HasData() const;

private:
    void CreateWidgets();

    mutable Plat::RecursiveMutex m_mutex;
    SFProgressBar* m_bar = nullptr;  // owned by the movie
    float m_progress = 1.0f;
    bool m_hasData = false;
};
