#pragma once

// The visual side of a running match as far as it is built: the atmosphere requests of the
// scenario scripts reach the world scene's atmosphere (the current one) and the atmosphere
// blender. Every other request keeps the headless default. Main thread.

#include "game/game/src/app/lua/gamevisualside.h"

class MatchVisualSide : public GameVisualSide
{
public:
    // Every block of the file, applied; nothing without a world scene or when it fails to load.
    void LoadAtmosphereFile(const std::string& path) override;
    // Starts a blend of the world scene's atmosphere (see AtmosphereBlender).
    void ChangeAtmosphereOverTime(const std::string& path, float seconds) override;
};
