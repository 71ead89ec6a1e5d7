#pragma once

// Game stamps: a prefabricated arrangement of entities and walls in a file of its own
// ("data:simulation\gamestamps\<name>.gamestamp", layout in docs/formats/gamestamp.md),
// stamped into the running world at a transform. Each entity lands on the ground at its place
// (the stamp's transform applied to its own), the walls become wall splines of the world, and
// the created entities are handed back in a group. Simulation thread.

#include <string>
#include <string_view>

#include "engine/corvane/target/grouptemp.h"
#include "engine/math/matrix.h"

class Player;
class WallSplineManager;
class World;
namespace fs
{
class Chunky;
}

// False when the file cannot be opened; true once the stamp has been read. Unknown blueprints
// and entities that could not be made are traced and skipped (a wall post left out leaves its
// segment empty). A damaged file throws fs::Chunky::Exception or the stream's exception;
// what was created before stays in the world and in `out`.
bool LoadGameStamp(const char* path, World& world, WallSplineManager& walls, Player* player,
                   const Math::Matrix43f& stampTransform, EntityGroupTemp& out);
// The same from a container positioned before the stamp's folder.
void ReadGameStamp(fs::Chunky& chunky, World& world, WallSplineManager& walls, Player* player,
                   const Math::Matrix43f& stampTransform, EntityGroupTemp& out);

// Stamp names are plain file names: one or more of [A-Za-z0-9_-].
bool IsValidGameStampName(std::string_view name);
// The stamp's file path; "" (traced) for a name that is not valid, so no path is ever built
// from one.
std::string MakeGameStampPath(std::string_view name);
// LoadGameStamp on the path of the named stamp; false for a name that is not valid.
bool LoadNamedGameStamp(std::string_view name, World& world, WallSplineManager& walls,
                        Player* player, const Math::Matrix43f& stampTransform,
                        EntityGroupTemp& out);
