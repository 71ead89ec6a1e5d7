#include "game/game/src/app/lua/matchvisualside.h"

#include "game/viz/atmosphereblender.h"

void MatchVisualSide::LoadAtmosphereFile(const std::string& path)
{
    LoadAtmosphereIntoCurrent(path);
}

void MatchVisualSide::ChangeAtmosphereOverTime(const std::string& path, float seconds)
{
    ChangeCurrentAtmosphereOverTime(path, seconds);
}
