/*
 * Keeps one replaceable receiver pointer; Instance reads it afresh on each call, so SetInstance
 * takes effect at once.
 */
#include "game/gamemod/simulation/gameeventsys.h"

namespace
{
GameEventSys* s_installed = nullptr;
}  // namespace

void GameEventSys::SendEvent(const GameEvent&) {}

GameEventSys& GameEventSys::Instance()
{
    static GameEventSys s_default;
    return s_installed != nullptr ? *s_installed : s_default;
}

void GameEventSys::SetInstance(GameEventSys* sys)
{
    s_installed = sys;
}
