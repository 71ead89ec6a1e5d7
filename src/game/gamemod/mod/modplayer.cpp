#include "game/gamemod/mod/modplayer.h"

ModPlayer::ModPlayer(uint32_t id) : Player(id) {}

ModPlayer::~ModPlayer() = default;
