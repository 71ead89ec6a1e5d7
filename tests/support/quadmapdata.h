#pragma once

// The sample data copied into a test's own folder with the four-player map "Quad"
// ("Maps/PvP/mp_quad") made there by the map tool (scenariomake) from its header,
// data/online/lobby/mp_quad.info: the sample maps have places for two players, and the network
// match tests seat up to four. Without a layout file the session makes a player for each
// playing slot.

#include <cstdlib>
#include <filesystem>
#include <string>

namespace testsupport
{
// The map's file name, as a match names it.
constexpr const char* kQuadMap = "mp_quad";

// Copies the data folder `samples` to `data` and makes the map there; false when a copy or the
// map tool fails.
inline bool MakeDataWithQuadMap(const std::filesystem::path& samples,
                                const std::filesystem::path& data, const std::string& scenariomake)
{
    std::error_code error;
    std::filesystem::copy(samples, data, std::filesystem::copy_options::recursive, error);
    if (error)
    {
        return false;
    }
    std::filesystem::copy_file(samples / "online" / "lobby" / "mp_quad.info",
                               data / "GameAssets" / "Data" / "Maps" / "PvP" / "mp_quad.info",
                               std::filesystem::copy_options::overwrite_existing, error);
    if (error)
    {
        return false;
    }
    const std::string command = "'" + scenariomake + "' '" +
                                (data / "GameAssets" / "Data").string() + "' Maps/PvP/" +
                                kQuadMap + " > /dev/null";
    return std::system(command.c_str()) == 0;
}
}  // namespace testsupport
