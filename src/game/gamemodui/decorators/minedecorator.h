#pragma once

// The detonate button over a remotely detonated mine. The movie's "OnDetonate" command asks
// for the detonation; the next refresh sends it through the command proxy for a mine of the
// local player, the one the manager found by id for this refresh (a mine that went away is
// never refreshed, so its request is never sent). Over another player's mine the button shows
// disabled to an ally (and to a viewer without a player) and is hidden from an enemy. The
// movie stands on the mine, raised by its height. Main thread.

#include <cstdint>

#include "game/gamemodui/decorators/raisedbottomdecorator.h"

class Entity;
class Player;

class MineDecorator : public RaisedBottomDecorator
{
public:
    static constexpr const char* kMoviePath = "ui\\movies\\decorators\\mine_decorator";
    static constexpr int32_t kDecoratorType = 16;

    MineDecorator();
    // Around a view made elsewhere (tests).
    explicit MineDecorator(GFxMovieView* view);
    ~MineDecorator() override;

    int32_t GetKind() const override { return kDecoratorType; }
    int32_t GetDecoratorType() const { return kDecoratorType; }
    void Refresh(const Entity* entity, const Player* localPlayer, CommandProxy* proxy) override;

    bool IsDetonateRequested() const { return m_detonateRequested; }

private:
    void RegisterCommands();
    void OnDetonateCommand(const char* args);

    bool m_detonateRequested = false;
};

// The button shows while the mine is alive and spawned and the local player's killed and
// out-of-game flags are clear (a viewer without a player has none set).
bool IsMineDecoratorShown(const Entity& entity, const Player* localPlayer);
