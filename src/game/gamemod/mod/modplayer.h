#pragma once

// The game's player over the simulation core's player: its fog-of-war view and its reactions to
// team changes. Its resources, population and commands arrive with their owners.

#include <cstdint>

#include "engine/corvane/player.h"
#include "game/gamemod/mod/playerfow.h"

class ModAlliance;

class ModPlayer : public Player
{
public:
    explicit ModPlayer(uint32_t id);
    ~ModPlayer() override;

    PlayerFOW& GetFOW() { return m_fow; }
    const PlayerFOW& GetFOW() const { return m_fow; }

    // The alliance gave this player, or one of its team mates, a new game team.
    virtual void OnGameTeamChanged(ModAlliance& alliance);
    // The player had no game team before joining one: its used population joins the team's.
    virtual void MoveUsedPopulationToTeam();

private:
    PlayerFOW m_fow;
};
