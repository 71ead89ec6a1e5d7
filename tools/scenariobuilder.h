#pragma once

// The scenario builder: a map's scenario file and marker file from its header values
// (`<name>.info`) and its layout (`<name>.layout.lua`, docs/formats/scenariolayout.md), made by
// the game's own writers. The layout is read as data: a Lua chunk without any library, so it
// cannot reach files or the system. The map's world is a game world over a flat terrain of the
// map size with the layout's players (CreateModPlayer) and entities (the game's factories).
//
// Needs the blueprint database of the data folder loaded and the blueprint access installed.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/math/vector.h"

class ScenarioBuilder
{
public:
    struct MapPlayer
    {
        uint32_t id = 0;
        int32_t team = 0;
        std::u16string name;
    };
    struct MapEntity
    {
        std::string blueprint;
        Math::Vector3f position;
        Math::Vector3f heading{0.0f, 0.0f, 1.0f};
        uint32_t owner = 0;  // a map player's id; Player::InvalidID for none
    };
    struct Layout
    {
        std::vector<MapPlayer> players;
        std::vector<MapEntity> entities;
    };

    // Reads `path` (an aliased or disk path); false with `error` set when it does not read.
    static bool ReadLayout(const std::string& path, Layout& out, std::string& error);

    // Writes `mapPath`.scenario and `mapPath`.scenariomarker (aliased paths without extension)
    // from `mapPath`.info and the layout (an empty map without a layout file); `outPath` names the
    // files to write (`mapPath` when empty). False with `error` set on any failure, after which no
    // file is left half written.
    static bool Build(const std::string& mapPath, const std::string& outPath, std::string& error);
};
