#include "game/gamemod/mod/modplayer.h"

// Players own the fog-of-war fields in id order.
ModPlayer::ModPlayer(uint32_t id) : Player(id), m_fow(id - Player::Base_PlayerID) {}

ModPlayer::~ModPlayer() = default;

void ModPlayer::OnGameTeamChanged(ModAlliance& /*alliance*/)
{
    // The difficulty multipliers, the team's shared record and the captured points react here
    // once the player keeps them.
}

void ModPlayer::MoveUsedPopulationToTeam()
{
    // No population is counted yet, so there is none to move.
}
