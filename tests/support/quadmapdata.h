#pragma once

// The sample data copied into a test's own folder with the four-player map "Quad"
// ("Maps/PvP/mp_quad") made there by the map tool (scenariomake) from its header,
// data/online/lobby/mp_quad.info: the sample maps have places for two players, and the network
// match tests seat up to four. Without a layout file the map has no players and no entities
// (the session makes a player for each playing slot, without start positions, so nobody gets a
// base); with the layout of the performance test's map, four map players, two a team, each with
// a start position in a corner, the match puts each player's base there.

#include <cstdlib>
#include <filesystem>
#include <string>

namespace testsupport
{
// The map's file name, as a match names it.
constexpr const char* kQuadMap = "mp_quad";

// Copies the data folder `samples` to `data` and makes the map there (with its layout when
// `withLayout`); false when a copy or the map tool fails.
inline bool MakeDataWithQuadMap(const std::filesystem::path& samples,
                                const std::filesystem::path& data, const std::string& scenariomake,
                                bool withLayout = false)
{
    std::error_code error;
    std::filesystem::copy(samples, data, std::filesystem::copy_options::recursive, error);
    if (error)
    {
        return false;
    }
    const std::filesystem::path maps = data / "GameAssets" / "Data" / "Maps" / "PvP";
    std::filesystem::copy_file(samples / "online" / "lobby" / "mp_quad.info", maps / "mp_quad.info",
                               std::filesystem::copy_options::overwrite_existing, error);
    if (!error && withLayout)
    {
        std::filesystem::copy_file(samples / "GameAssets" / "Data" / "Simulation" / "Vesk" /
                                       "PerformanceTest" / "Maps" / "proving_grounds.layout.lua",
                                   maps / "mp_quad.layout.lua",
                                   std::filesystem::copy_options::overwrite_existing, error);
    }
    if (error)
    {
        return false;
    }
    const std::string command = "'" + scenariomake + "' '" +
                                (data / "GameAssets" / "Data").string() + "' Maps/PvP/" + kQuadMap +
                                " > /dev/null";
    return std::system(command.c_str()) == 0;
}
}  // namespace testsupport
