#pragma once

// The detonation countdown over a projectile stuck to what it hit: after each simulation step
// it copies the projectile state's countdown (simulation ticks; an entity out of that state
// keeps the last one), and each frame shows it in seconds with one decimal on "/time_txt",
// blinking red for a quarter second and white for the next. A countdown of 0 hides the text.
// It stands on the entity, raised by the entity's height. Refresh and OnUpdate share the
// countdown under the decorator's lock.

#include <cstdint>

#include "engine/platform/recursivemutex.h"
#include "engine/platform/timer.h"
#include "game/gamemodui/decorators/raisedbottomdecorator.h"

class SFText;

class ProjectileDecorator : public RaisedBottomDecorator
{
public:
    static constexpr int32_t kKind = 10;
    static constexpr const char* kMoviePath = "ui\\movies\\decorators\\projectile_decorator";
    static constexpr const char* kTimePath = "/time_txt";
    static constexpr float kTickSeconds = 0.1f;
    // Each colour shows this long.
    static constexpr float kBlinkSeconds = 0.25f;
    static constexpr uint32_t kRed = 0xFFFF0000;
    static constexpr uint32_t kWhite = 0xFFFFFFFF;

    ProjectileDecorator();
    // Around a view made elsewhere (tests).
    explicit ProjectileDecorator(GFxMovieView* view);

    int32_t GetKind() const override { return kKind; }
    void Refresh(const Entity* entity, const Player* localPlayer, CommandProxy* proxy) override;
    void OnUpdate(float dt) override;

    int32_t GetCountdown() const;

private:
    void CreateWidgets();
    // Sends the colour only when it differs from the last one sent.
    void SetTextColour(uint32_t colour);

    mutable Plat::RecursiveMutex m_mutex;
    SFText* m_time = nullptr;  // owned by the movie
    int32_t m_countdown = 0;   // simulation ticks
    Plat::Timer m_timer;
    uint32_t m_colour = 0;
    bool m_colourSent = false;
};
