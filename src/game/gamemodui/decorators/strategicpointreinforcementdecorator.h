#pragma once

// The reinforcements under way at a point of the local side: after each simulation step it
// counts, over the local player's squads standing within the point's reinforce radius, the
// reinforcement orders the command proxy has sent and the simulation has not run yet. Each
// frame the "/animation" clip opens once when the first one appears (with the count on
// "/animation/reinforcing/count_txt", kept up to date while open) and closes once when none is
// left. It stands on the point, raised by half its height, sized by the point's
// "decorator_scale". Refresh and OnUpdate share their state under the decorator's lock.

#include <cstdint>

#include "engine/platform/recursivemutex.h"
#include "game/gamemodui/decorators/raisedbottomdecorator.h"

class SFText;
class SFWidget;

class StrategicPointReinforcementDecorator : public RaisedBottomDecorator
{
public:
    static constexpr int32_t kKind = 13;
    static constexpr const char* kMoviePath = "ui\\movies\\decorators\\producing_units";
    static constexpr const char* kAnimationPath = "/animation";
    static constexpr const char* kCountPath = "/animation/reinforcing/count_txt";
    // The entity modifier of the spawner's reinforce radius.
    static constexpr uint32_t kReinforceRadiusModifier = 43;

    StrategicPointReinforcementDecorator();
    // Around a view made elsewhere (tests).
    explicit StrategicPointReinforcementDecorator(GFxMovieView* view);

    int32_t GetKind() const override { return kKind; }
    void Refresh(const Entity* entity, const Player* localPlayer, CommandProxy* proxy) override;
    void OnUpdate(float dt) override;

    bool IsActive() const;
    int32_t GetCount() const;
    float GetDecoratorScale() const;

protected:
    float GetPlacementScale() const override { return GetDecoratorScale(); }

private:
    void CreateWidgets();
    void UpdateAnimation();
    void WriteCount();

    mutable Plat::RecursiveMutex m_mutex;
    SFWidget* m_animation = nullptr;  // owned by the movie
    SFText* m_count = nullptr;        // owned by the movie
    bool m_refreshed = false;
    bool m_active = false;
    int32_t m_countValue = 0;
    float m_scale = -1.0f;  // negative: not read yet
    bool m_opened = false;
    // Nothing is open at first, so nothing closes before the first opening.
    bool m_closed = true;
};
