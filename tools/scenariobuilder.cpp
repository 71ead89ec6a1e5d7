/*
 * Builds a scenario file and its marker file from a map's header and an optional Lua layout.
 * ReadLayout turns the layout table into a checked Layout, with readers that report failure
 * through a false result and an error text. BuildWorld then fills a game world from it: terrain
 * first, then cover, players, entities and markers. Build owns the sequence, writes the world into
 * memory streams and stores those on disk once both are complete. Shapes are tested in world
 * metres around the map's centre, and list order matters where they overlap.
 */
#include "scenariobuilder.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>

#include "engine/base/asciicase.h"
#include "engine/corvane/entity/entity.h"
#include "engine/corvane/player.h"
#include "engine/corvane/propertysystem/propertybaggroupmanager.h"
#include "engine/filesystem/bytestreamproxy.h"
#include "engine/filesystem/chunky.h"
#include "engine/filesystem/filepath.h"
#include "engine/filesystem/ramstream.h"
#include "engine/localizer/locstring.h"
#include "engine/util/random.h"
#include "engine/util/resource/refbase.h"
#include "engine/util/resource/warehouse.h"
#include "engine/velloc/velloc.h"
#include "engine/velloc/vellocsave.h"
#include "game/dirt/compositechunks.h"
#include "game/dirt/flatterrain.h"
#include "game/dirt/grasssave.h"
#include "game/dirt/heightmirror.h"
#include "game/dirt/rendercomposite.h"
#include "game/dirt/terrain.h"
#include "game/dirt/terraindata.h"
#include "game/dirt/terrainmaterial.h"
#include "game/dirt/terraintextureload.h"
#include "game/gameengine/ambientactionmanager.h"
#include "game/gameengine/engineworld.h"
#include "game/gameengine/scenarioinfo.h"
#include "game/gameengine/siminterfaceimp.h"
#include "game/gameengine/wallsplinemanager.h"
#include "game/gameengine/waypointmanager.h"
#include "game/gameengine/worldmanager.h"
#include "game/gamemod/mod/modplayer.h"
#include "game/gamemod/mod/modworld.h"
#include "game/gamemod/mod/terraincovermap.h"
#include "game/gamemod/simulation/propertybags/familymanager.h"
#include "game/gamemod/simulation/simbase/pathfinding/bytegrid.h"
#include "game/simvis/animatorblueprint.h"
#include "game/simvis/animatorvisualfactory.h"
#include "game/viz/vizmanager.h"
#include "shared/renderanim/atmospherefile.h"
#include "shared/renderanim/image.h"
#include "shared/renderanim/splatcompositorinterface.h"

namespace
{
// Bound on the magnitude of what ReadNumber accepts, so it covers positions, heights, half sizes
// and radii alike. Marker attribute numbers are held to it as well. Values this small can be
// squared and summed in a float without overflowing, which the length calculations rely on.
constexpr float kPositionLimit = 1e5f;

// Leaves `out` as it was when the value is absent, infinite, NaN or beyond the limit, so a
// caller's default survives a failed read.
bool ReadNumber(const Velloc& state, const char* name, float& out)
{
    double value = 0.0;
    if (!state.GetNumber(name, value) || !std::isfinite(value) ||
        std::fabs(value) > static_cast<double>(kPositionLimit))
    {
        return false;
    }
    out = static_cast<float>(value);
    return true;
}

// Lua numbers arrive as doubles, so an id has to be proved whole and within 32 bits before the
// cast: 7 passes, while 7.5, -1 and 4294967296 fail.
bool ReadId(const Velloc& state, const char* name, uint32_t& out)
{
    double value = 0.0;
    // The range test is written as a negated conjunction so that NaN, for which both comparisons
    // are false, is refused too.
    if (!state.GetNumber(name, value) || !(value >= 0.0 && value <= 4294967295.0) ||
        value != std::floor(value))
    {
        return false;
    }
    out = static_cast<uint32_t>(value);
    return true;
}

// Reads the table `name` into `out`. Without `withY` the y component is neither required nor
// touched, so it keeps what the caller put there.
bool ReadVector(Velloc& state, const char* name, bool withY, Math::Vector3f& out)
{
    if (!state.PushTable(name))
    {
        return false;
    }
    const bool read = ReadNumber(state, "x", out.x) && ReadNumber(state, "z", out.z) &&
                      (!withY || ReadNumber(state, "y", out.y));
    // The pop runs whether or not the numbers were good. A table left pushed would make the
    // caller's next lookup search inside this vector.
    state.PopTable();
    return read;
}

// The optional "heading" {x, z}, scaled to unit length; false for one of zero length.
bool ReadHeading(Velloc& state, Math::Vector3f& heading)
{
    // An absent heading is accepted and leaves the struct's default in place; a heading that is
    // present but malformed is an error.
    if (state.GetType("heading") == LUA_TNIL)
    {
        return true;
    }
    if (!ReadVector(state, "heading", false, heading))
    {
        return false;
    }
    const float length = std::sqrt(heading.x * heading.x + heading.z * heading.z);
    if (!(length > 0.0f))
    {
        return false;
    }
    // Both components are divided by the length: {x = 3, z = 4} has length 5 and becomes {0.6, 0,
    // 0.8}. PropTransform uses the result directly as an axis, so it has to be a unit vector.
    heading = {heading.x / length, 0.0f, heading.z / length};
    return true;
}

// Appends the players to `out` and stops at the first bad one. Players read before the failure
// stay in `out`, which does no harm because ReadLayout passes a local Layout that it drops on
// failure.
bool ReadPlayers(Velloc& state, ScenarioBuilder::Layout& out, std::string& error)
{
    if (!state.PushTable("players"))
    {
        return true;  // a map without players
    }
    const int count = state.CountEntry();
    for (int i = 1; i <= count; ++i)
    {
        ScenarioBuilder::MapPlayer player;
        double team = 0.0;
        // Kept apart from `ok` because the entry's table must be popped when it was pushed, even
        // if a value inside it was bad.
        const bool read = state.PushTable(i);
        const bool ok = read && ReadId(state, "id", player.id) && Player::IsValidID(player.id) &&
                        state.GetNumber("team", team) && team == std::floor(team) && team >= 0.0 &&
                        team < 10000.0;
        if (read)
        {
            // The result is ignored: a player without a name is accepted and keeps the default
            // one.
            state.GetString("name", player.name);
            state.PopTable();
        }
        if (!ok)
        {
            error = "player " + std::to_string(i) + " needs a valid id and a team";
            state.PopTable();
            return false;
        }
        // Ids must be unique, since BuildWorld creates one player per entry and entities name
        // their owner by this id.
        for (const ScenarioBuilder::MapPlayer& other : out.players)
        {
            if (other.id == player.id)
            {
                error = "player id " + std::to_string(player.id) + " is given twice";
                state.PopTable();
                return false;
            }
        }
        // The checks above left a whole number from 0 to 9999, so the cast loses nothing.
        player.team = static_cast<int32_t>(team);
        out.players.push_back(std::move(player));
    }
    state.PopTable();
    return true;
}

// Reads the placed entities. Blueprint and owner are checked here for their form alone; whether
// the blueprint and the player exist is found out in BuildWorld, when the property database and
// the world are at hand.
bool ReadEntities(Velloc& state, ScenarioBuilder::Layout& out, std::string& error)
{
    if (!state.PushTable("entities"))
    {
        return true;
    }
    const int count = state.CountEntry();
    for (int i = 1; i <= count; ++i)
    {
        ScenarioBuilder::MapEntity entity;
        // Set before reading, so an entity without an `owner` value carries InvalidID, which
        // BuildWorld takes as having no owner to look up.
        entity.owner = Player::InvalidID;
        bool ok = state.PushTable(i);
        if (ok)
        {
            ok = state.GetString("blueprint", entity.blueprint) &&
                 ReadVector(state, "position", true, entity.position);
            ok = ok && ReadHeading(state, entity.heading);
            if (ok && state.GetType("owner") != LUA_TNIL)
            {
                ok = ReadId(state, "owner", entity.owner);
            }
            // Pops the entry's table for good and bad entries alike; the failure branch below then
            // has just the list's own table left to pop.
            state.PopTable();
        }
        if (!ok)
        {
            error = "entity " + std::to_string(i) +
                    " needs a blueprint, a position {x, y, z} inside the world, and a heading "
                    "{x, z} that is not zero and an owner id when given";
            state.PopTable();
            return false;
        }
        // BuildWorld looks the blueprint up under this lower-case form, so the layout may spell
        // the name in any case.
        entity.blueprint = base::ToLowerAscii(entity.blueprint);
        out.entities.push_back(std::move(entity));
    }
    state.PopTable();
    return true;
}

// Fills the shape from the table pushed by the caller, which may hold further values beside it.
// Sizes are half extents: x = 10 with half_x = 5 covers 5 to 15. A kind other than "rect" or
// "circle" is refused.
bool ReadShape(Velloc& state, ScenarioBuilder::Shape& shape)
{
    std::string kind;
    if (!state.GetString("shape", kind) || !ReadNumber(state, "x", shape.x) ||
        !ReadNumber(state, "z", shape.z))
    {
        return false;
    }
    if (kind == "circle")
    {
        // Contains picks its test by this flag, so the half extents of a circle and the radius of
        // a rectangle go unread.
        shape.circle = true;
        return ReadNumber(state, "radius", shape.radius) && shape.radius > 0.0f;
    }
    return kind == "rect" && ReadNumber(state, "half_x", shape.halfX) &&
           ReadNumber(state, "half_z", shape.halfZ) && shape.halfX > 0.0f && shape.halfZ > 0.0f;
}

// The impass bits of a blocked shape's "blocks" table of movers set true (land, jumper,
// light_crush, medium_crush, heavy_crush, cant_build); every mover and building without it.
bool ReadBlocks(Velloc& state, uint8_t& bits)
{
    struct Mover
    {
        const char* name;
        uint8_t bit;
    };
    static constexpr Mover kMovers[] = {{"land", ImpassMap::kLand},
                                        {"jumper", ImpassMap::kJumper},
                                        {"light_crush", ImpassMap::kLightCrush},
                                        {"medium_crush", ImpassMap::kMediumCrush},
                                        {"heavy_crush", ImpassMap::kHeavyCrush},
                                        {"cant_build", ImpassMap::kCantBuild}};
    if (!state.PushTable("blocks"))
    {
        // No `blocks` table means the shape blocks everything, which differs from a table that is
        // there but sets nothing.
        bits = ImpassMap::kBlocked;
        return true;
    }
    bits = 0;
    for (const Mover& mover : kMovers)
    {
        bool set = false;
        // A mover that is absent or set to false adds no bit. With land and jumper true, the
        // result is kLand | kJumper.
        if (state.GetBoolean(mover.name, set) && set)
        {
            bits = static_cast<uint8_t>(bits | mover.bit);
        }
    }
    state.PopTable();
    // A table that names no mover as true would make a shape without effect, so the entry is
    // refused.
    return bits != 0;
}

// `extraValues` says what an entry holds besides its shape, for the message on a bad one.
template <class Item, class ReadExtra>
bool ReadShapeList(Velloc& state, const char* name, std::vector<Item>& out, std::string& error,
                   ReadExtra readExtra, const char* extraValues = "its own values")
{
    // A missing list is not an error. The entry's own values are read by `readExtra` while its
    // table is still pushed, so that callback must leave the table stack as it found it.
    if (!state.PushTable(name))
    {
        return true;
    }
    const int count = state.CountEntry();
    // The sign is tested first, because a negative count turned into size_t would become a huge
    // number.
    if (count < 0 || static_cast<size_t>(count) > ScenarioBuilder::kMaxShapes)
    {
        error = std::string("the list '") + name + "' holds more than " +
                std::to_string(ScenarioBuilder::kMaxShapes) + " shapes";
        state.PopTable();
        return false;
    }
    for (int i = 1; i <= count; ++i)
    {
        Item item;
        bool ok = state.PushTable(i);
        if (ok)
        {
            ok = ReadShape(state, item.shape) && readExtra(state, item);
            state.PopTable();
        }
        if (!ok)
        {
            error = std::string(name) + " shape " + std::to_string(i) +
                    " needs shape = \"rect\" (x, z, half_x, half_z) or \"circle\" (x, z, "
                    "radius) with sizes above 0, and " +
                    extraValues;
            state.PopTable();
            return false;
        }
        // Entries go straight into `out`, so a later bad entry leaves the earlier ones behind.
        // ReadShapes therefore hands in a scratch Layout.
        out.push_back(std::move(item));
    }
    state.PopTable();
    return true;
}

// The sample at world (x, z) of a grid of `samples` samples one metre apart centred as the
// height field is.
float SampleWorld(uint32_t index, uint32_t samples)
{
    // Both operands become signed before the subtraction, which would otherwise wrap for samples
    // left of the centre. With 257 samples, index 0 gives -128, index 128 gives 0 and index 256
    // gives 128.
    return static_cast<float>(static_cast<int32_t>(index) - static_cast<int32_t>(samples / 2));
}

// Builds the ground for the map's size. Without height or water shapes the ready-made flat terrain
// will do; otherwise flat data is made, the shapes are written into it and the terrain is built
// from that. BuildWorld checks the result for null.
std::unique_ptr<Dirt::Terrain> MakeTerrain(const ScenarioInfo& scenario,
                                           const ScenarioBuilder::Layout& layout)
{
    const uint32_t width = scenario.GetMapWidth();
    const uint32_t length = scenario.GetMapHeight();
    if (layout.heights.empty() && layout.water.empty())
    {
        return Dirt::BuildFlatTerrain(width, length);
    }
    // A map of n metres needs n + 1 samples, one at each end: 256 metres take 257. The clamp keeps
    // at least two samples for a map of size 0 and at most kMaxSamples for a large one.
    const uint32_t samplesX = std::clamp(width, 1u, Dirt::HeightFieldData::kMaxSamples - 1) + 1;
    const uint32_t samplesZ = std::clamp(length, 1u, Dirt::HeightFieldData::kMaxSamples - 1) + 1;
    std::unique_ptr<Dirt::TerrainData> data = Dirt::TerrainData::MakeFlat(
        samplesX, samplesZ, static_cast<float>(samplesX - 1), static_cast<float>(samplesZ - 1));
    for (uint32_t row = 0; row < samplesZ; ++row)
    {
        for (uint32_t column = 0; column < samplesX; ++column)
        {
            const float x = SampleWorld(column, samplesX);
            const float z = SampleWorld(row, samplesZ);
            for (const ScenarioBuilder::HeightShape& shape : layout.heights)
            {
                if (shape.shape.Contains(x, z))
                {
                    // Shapes are tried in list order and each hit overwrites the last, so the
                    // later of two overlapping shapes decides the height. Samples outside them all
                    // keep the flat height.
                    data->base.heights[row * samplesX + column] = shape.height;
                }
            }
        }
    }
    // Water heights per chunk of the chunk grid, from each chunk's lower corner.
    const uint32_t d = data->GetChunkSamples();
    // Height given to samples of a wet chunk that lie in no water shape, far below the surface so
    // that no water shows there unless the ground is equally deep.
    constexpr float kDry = -1000.0f;
    // The water test sits in the loop condition, so a layout with heights alone skips the whole
    // chunk pass.
    for (uint32_t cz = 0; cz < data->chunksZ && !layout.water.empty(); ++cz)
    {
        for (uint32_t cx = 0; cx < data->chunksX; ++cx)
        {
            // A chunk holds d + 1 samples a side, because neighbours repeat their shared border.
            // With d = 64, column 64 of chunk 0 and column 0 of chunk 1 are the same world
            // position and so get the same height.
            Dirt::HeightFieldData field = Dirt::HeightFieldData::Flat(d + 1, d + 1, 1.0f, kDry);
            bool wet = false;
            for (uint32_t lz = 0; lz <= d; ++lz)
            {
                for (uint32_t lx = 0; lx <= d; ++lx)
                {
                    const float x = SampleWorld(cx * d + lx, samplesX);
                    const float z = SampleWorld(cz * d + lz, samplesZ);
                    for (const ScenarioBuilder::HeightShape& shape : layout.water)
                    {
                        if (shape.shape.Contains(x, z))
                        {
                            field.heights[lz * (d + 1) + lx] = shape.height;
                            wet = true;
                        }
                    }
                }
            }
            // A chunk that no water shape touches gets no field and keeps its record as it was.
            if (wet)
            {
                // The key is row first, {cz, cx}, in step with the row-major index into
                // chunkRecords below. Field, record flag and the terrain-wide flag are set
                // together so that they agree.
                data->waterChunks[{cz, cx}] = std::move(field);
                data->chunkRecords[cz * data->chunksX + cx].hasWater = true;
                data->hasWaterHeights = true;
            }
        }
    }
    return Dirt::BuildTerrain(*data);
}

// The override layer over the impass cells (cell centres inside a blocked shape).
ByteGrid MakeOverride(const ScenarioInfo& scenario, const ScenarioBuilder::Layout& layout)
{
    ByteGrid grid;
    if (layout.blocked.empty())
    {
        // Without blocked shapes the grid stays unsized, so no override cells are laid down.
        return grid;
    }
    const uint32_t width = std::max(scenario.GetMapWidth(), 1u);
    const uint32_t height = std::max(scenario.GetMapHeight(), 1u);
    grid.Assign(width, height, 0);
    for (uint32_t r = 0; r < height; ++r)
    {
        for (uint32_t c = 0; c < width; ++c)
        {
            // Cells are tested at their centres, half a metre off the height samples. For a width
            // of 256, column 0 lies at -127.5 and column 255 at 127.5.
            const float x = static_cast<float>(c) + 0.5f - static_cast<float>(width) * 0.5f;
            const float z = static_cast<float>(r) + 0.5f - static_cast<float>(height) * 0.5f;
            for (const ScenarioBuilder::BlockedShape& shape : layout.blocked)
            {
                if (shape.shape.Contains(x, z))
                {
                    // Overlapping shapes add up here, unlike heights, where the last one wins: a
                    // cell under one shape blocking land and another blocking jumpers ends with
                    // both bits.
                    grid.Set(c, r, static_cast<uint8_t>(grid.Get(c, r) | shape.bits));
                }
            }
        }
    }
    return grid;
}

// Paints the cover shapes in list order onto the world's cover grid. An unknown type fails the
// build, and cells painted by earlier shapes are not undone, as the world is then dropped.
bool PaintCover(const ScenarioBuilder::Layout& layout, TerrainCoverMap& map, std::string& error)
{
    const FamilyManager* families = FamilyManager::Instance();
    const auto width = static_cast<int32_t>(map.GetGrid().GetWidth());
    const auto height = static_cast<int32_t>(map.GetGrid().GetHeight());
    for (const ScenarioBuilder::CoverShape& shape : layout.cover)
    {
        // The name is resolved to its index in the cover family. Without a family manager the
        // index is -1, so the first cover shape ends in the same error as an unknown name.
        const int32_t type =
            families != nullptr
                ? FindFamilyTypeIndex(families->GetFamily(FamilyManager::kTypeCover), shape.type)
                : -1;
        // The index is stored in a byte, and the upper bound also keeps 255 from being painted as
        // a type.
        if (type < 0 || type > 254)
        {
            error = "no cover type '" + shape.type + "'";
            return false;
        }
        for (int32_t r = 0; r < height; ++r)
        {
            for (int32_t c = 0; c < width; ++c)
            {
                const float x = static_cast<float>(c) + 0.5f - static_cast<float>(width) * 0.5f;
                const float z = static_cast<float>(r) + 0.5f - static_cast<float>(height) * 0.5f;
                if (shape.shape.Contains(x, z))
                {
                    map.PaintCell(c, r, static_cast<uint8_t>(type));
                }
            }
        }
    }
    return true;
}

// Writes the bytes to `path` (a file stream replaces the old file only once it is complete).
bool WriteFile(const std::string& path, const fs::RamStream& bytes, std::string& error)
{
    // Opening and writing may fail by a null stream or by an exception. Both are turned into an
    // error text here, since Build calls this outside its own try block.
    try
    {
        fs::ByteStreamProxy stream = fs::FilePath::OpenStream(path, fs::ByteStream::ModeWrite);
        if (!stream)
        {
            error = "cannot write '" + path + "'";
            return false;
        }
        stream.Get()->WriteExact(bytes.GetBuffer(), bytes.GetBufferLength());
    }
    catch (const std::exception& failure)
    {
        error = "cannot write '" + path + "': " + failure.what();
        return false;
    }
    return true;
}

// The game world of the map: the terrain, the players with their map teams, the entities.
bool BuildWorld(const ScenarioInfo& scenario, const ScenarioBuilder::Layout& layout,
                EngineWorld& engine, std::string& error)
{
    engine.GetModWorld()->GetImpassMap().SetOverride(MakeOverride(scenario, layout));
    std::unique_ptr<Dirt::Terrain> terrain = MakeTerrain(scenario, layout);
    if (terrain == nullptr)
    {
        error = "no terrain of the map's size";
        return false;
    }
    std::unique_ptr<Dirt::TerrainMaterial> materials = ScenarioBuilder::PaintMaterials(
        static_cast<uint32_t>(terrain->GetPlayWidth()),
        static_cast<uint32_t>(terrain->GetPlayLength()), layout.materials);
    // PaintMaterials returns null for a layout without material shapes; the material the terrain
    // was built with then stays.
    if (materials != nullptr)
    {
        terrain->GetCore().material = std::move(materials);
    }
    if (terrain->GetCore().terrainTexture != nullptr)
    {
        ScenarioBuilder::PaintGroundTiles(*terrain, layout);
    }
    if (!layout.grass.empty())
    {
        ScenarioBuilder::PlantGrass(*terrain, layout.grass);
    }
    // The terrain moves to the engine here and the local pointer is empty afterwards, so
    // materials, tiles and grass have to be painted before this line.
    engine.InstallTerrain(std::move(terrain));
    engine.SetWallSplines(std::make_unique<WallSplineManager>());
    auto waypoints = std::make_unique<WaypointManager>();
    for (const ScenarioBuilder::WaypointPath& path : layout.paths)
    {
        // AddPath gives back an id, and GetPath the point list to fill. That pointer is used up
        // before the next AddPath, which might move the stored paths.
        const uint32_t id = waypoints->AddPath(path.name.c_str());
        WaypointInterface::Path* points = waypoints->GetPath(id);
        for (const auto& [x, z] : path.points)
        {
            points->push_back({x, z});
        }
    }
    engine.SetWaypoints(std::move(waypoints));
    ModWorld& world = *engine.GetModWorld();
    if (!PaintCover(layout, world.GetTerrainCoverMap(), error))
    {
        return false;
    }
    // Players come before entities, because the owner check below asks the world for the player by
    // id.
    for (const ScenarioBuilder::MapPlayer& mapPlayer : layout.players)
    {
        std::unique_ptr<ModPlayer> player = world.CreateModPlayer(mapPlayer.id);
        if (player == nullptr)
        {
            error = "no player for id " + std::to_string(mapPlayer.id);
            return false;
        }
        player->SetName(LocString(mapPlayer.name));
        if (!world.AddPlayer(std::move(player)))
        {
            error = "the world refused player " + std::to_string(mapPlayer.id);
            return false;
        }
        // The team is recorded by id in the world's alliance data once the world has accepted the
        // player.
        world.GetAlliance().SetMapTeam(mapPlayer.id, mapPlayer.team);
    }
    const PropertyBagGroupManager* database = PropertyBagGroupManager::Instance();
    for (const ScenarioBuilder::MapEntity& mapEntity : layout.entities)
    {
        const PropertyBagGroup* blueprint =
            database != nullptr ? database->GetGroup(mapEntity.blueprint) : nullptr;
        if (blueprint == nullptr)
        {
            error = "no blueprint '" + mapEntity.blueprint + "'";
            return false;
        }
        // An entity without an owner skips the lookup. An id that was given must belong to one of
        // the players added above, as there would be nobody to own the entity.
        if (mapEntity.owner != Player::InvalidID &&
            world.GetPlayerFromID(mapEntity.owner) == nullptr)
        {
            error = "entity '" + mapEntity.blueprint + "' names the unknown owner " +
                    std::to_string(mapEntity.owner);
            return false;
        }
        Entity* entity = world.CreateEntity(blueprint, mapEntity.owner, mapEntity.position);
        if (entity == nullptr)
        {
            error = "the factory made no entity of '" + mapEntity.blueprint + "'";
            return false;
        }
        // The heading is set between creation and spawning, so the entity already faces the right
        // way when it enters the world.
        entity->SetHeading(mapEntity.heading);
        world.SpawnEntity(*entity, mapEntity.position);
    }
    for (const MarkerObj& marker : layout.markers)
    {
        world.GetMarkerManager().AddMarker(marker);
    }
    return true;
}
}  // namespace

// The border belongs to the shape, for circles and rectangles alike. A circle of radius 5 at the
// origin holds (3, 4), since 9 + 16 = 25 is not above 25. Comparing squares spares a root, which
// matters as this runs for each cell and shape.
bool ScenarioBuilder::Shape::Contains(float px, float pz) const
{
    if (circle)
    {
        const float dx = px - x;
        const float dz = pz - z;
        return dx * dx + dz * dz <= radius * radius;
    }
    return std::fabs(px - x) <= halfX && std::fabs(pz - z) <= halfZ;
}

// Makes a grid of one-metre cells with a name index in each, over a table of distinct names. Cells
// outside the shapes hold kNoMaterial, and the last shape over a cell's centre decides its index.
// The result is null when there are no shapes.
std::unique_ptr<Dirt::TerrainMaterial> ScenarioBuilder::PaintMaterials(
    uint32_t width, uint32_t length, const std::vector<MaterialShape>& materials)
{
    if (materials.empty())
    {
        return nullptr;
    }
    std::vector<std::string> names;
    std::vector<uint8_t> indices;  // per shape, its name's entry
    for (const MaterialShape& shape : materials)
    {
        const auto found = std::find(names.begin(), names.end(), shape.name);
        // The index is taken before the name is added: for a new name `found` is the end, whose
        // offset is the place the name is about to get. The push_back below may invalidate
        // `found`. Names rock, sand, rock give 0, 1, 0.
        indices.push_back(static_cast<uint8_t>(found - names.begin()));
        if (found == names.end())
        {
            names.push_back(shape.name);
        }
    }
    std::vector<uint8_t> cells(static_cast<size_t>(width) * length,
                               TerrainMaterialInterface::kNoMaterial);
    for (uint32_t r = 0; r < length; ++r)
    {
        for (uint32_t c = 0; c < width; ++c)
        {
            const float x = static_cast<float>(c) + 0.5f - static_cast<float>(width) * 0.5f;
            const float z = static_cast<float>(r) + 0.5f - static_cast<float>(length) * 0.5f;
            for (size_t i = 0; i < materials.size(); ++i)
            {
                if (materials[i].shape.Contains(x, z))
                {
                    cells[static_cast<size_t>(r) * width + c] = indices[i];
                }
            }
        }
    }
    return Dirt::TerrainMaterial::Make(static_cast<float>(width), static_cast<float>(length),
                                       std::move(names), width, length, std::move(cells));
}

// Paints the layout's splats, strips and material layers into the terrain's composite. The work is
// done on a separate RenderComposite with the same bounds and chunk grid, and SaveTo copies the
// result into the terrain's carrier. The terrain must have a terrainTexture, which the caller
// checks.
void ScenarioBuilder::PaintGroundTiles(Dirt::Terrain& terrain, const Layout& layout)
{
    Dirt::TerrainTextureLoad& texture = *terrain.GetCore().terrainTexture;
    const std::vector<MaterialShape>& materials = layout.materials;
    using Dirt::TT::RenderComposite;
    Dirt::TT::CompositeChunks& carrier = texture.GetComposite();
    RenderComposite composite(texture.GetSettings(), nullptr);
    composite.SetWorldBounds(carrier.GetMinX(), carrier.GetMaxX(), carrier.GetMinZ(),
                             carrier.GetMaxZ());
    const uint32_t columns = carrier.GetChunkColumns();
    const uint32_t rows = carrier.GetChunkRows();
    composite.SetChunkGrid(columns, rows);
    // The strips' ribbons lie on the map's ground.
    const Dirt::HeightMirror ground(terrain);
    composite.SetHeightSources(&terrain.GetCore().grid, ground.GetHeightField());
    composite.CreateDefaults();
    // Every chunk may hold splats and strips.
    for (uint32_t row = 0; row < rows; ++row)
    {
        for (uint32_t column = 0; column < columns; ++column)
        {
            composite.CreateChunkCell(column, row);
        }
    }
    // Marks are added before the materials are looked at, so a layout with roads or splats but no
    // materials still gets them saved by the early exit below.
    for (const GroundSplat& mark : layout.splats)
    {
        SplatCompositorInterface::Handle splat;
        composite.AddSplatAt(splat, mark.texture.c_str(), {mark.x, mark.z},
                             {mark.width, mark.depth}, mark.angle, SplatCompositorInterface::kWhite,
                             false, false, true);
        // The handle lives for this one pass of the loop; the splat is flagged persistent while it
        // is still at hand.
        composite.AddFlags(splat, SplatCompositorInterface::kFlagPersistent);
    }
    for (const GroundStrip& road : layout.strips)
    {
        std::vector<Math::Vector2f> points;
        for (const auto& [x, z] : road.points)
        {
            points.push_back({x, z});
        }
        composite.AddStrip(road.material.c_str(), points, road.width);
    }
    // With no material shapes there are no layers or masks to paint, so the composite is saved
    // with its default ones.
    if (materials.empty())
    {
        composite.SaveTo(carrier);
        return;
    }

    // The layers: the names in the order they first appear, the first eight drawn.
    std::vector<std::string> names;
    std::vector<size_t> layerOf;  // per shape, its name's layer
    for (const MaterialShape& shape : materials)
    {
        const auto found = std::find(names.begin(), names.end(), shape.name);
        // As in PaintMaterials, the offset is taken before a new name is appended. The list is not
        // cut at the layer count, so a ninth name gets layer 8, which the texel loop below treats
        // as undrawn.
        layerOf.push_back(static_cast<size_t>(found - names.begin()));
        if (found == names.end())
        {
            names.push_back(shape.name);
        }
    }
    // Each layer slot is set, including those beyond the last name, so none keeps what
    // CreateDefaults put there.
    for (uint32_t layer = 0; layer < RenderComposite::kLayerCount; ++layer)
    {
        const std::string name = layer < names.size() ? names[layer] : std::string();
        composite.SetLayer(layer, {name, name});
    }

    // The masks and the usage, from the shape holding each texel's centre last.
    const uint32_t width = composite.GetMaskWidth();
    const uint32_t depth = composite.GetMaskDepth();
    std::array<std::unique_ptr<Image_RGBA32>, RenderComposite::kMaxMasks> masks;
    for (std::unique_ptr<Image_RGBA32>& mask : masks)
    {
        mask = std::make_unique<Image_RGBA32>();
        // Mask sizes are raised to at least 1 for the allocation; the texel loops still use the
        // true sizes and do nothing when one of them is 0.
        mask->Allocate(std::max(width, 1u), std::max(depth, 1u), true);
        Fill(*mask, Math::Colour{});
    }
    std::vector<uint8_t> usage(static_cast<size_t>(columns) * rows, 0);
    for (uint32_t r = 0; r < depth; ++r)
    {
        for (uint32_t c = 0; c < width; ++c)
        {
            // One mask texel covers one metre, counted from the carrier's lower corner, with the
            // shape test at the texel's centre.
            const float x = carrier.GetMinX() + static_cast<float>(c) + 0.5f;
            const float z = carrier.GetMinZ() + static_cast<float>(r) + 0.5f;
            // kLayerCount stands for no layer. A texel outside the shapes keeps it, and a last
            // shape whose name has no drawn layer gives a value at or above it; both leave the
            // texel blank.
            size_t layer = RenderComposite::kLayerCount;
            for (size_t i = 0; i < materials.size(); ++i)
            {
                if (materials[i].shape.Contains(x, z))
                {
                    layer = layerOf[i];
                }
            }
            if (layer >= RenderComposite::kLayerCount)
            {
                continue;
            }
            // Four layers share a mask, one per colour channel: layer 5 goes to mask 5 / 4 = 1 and
            // channel 5 % 4 = 1, which is green.
            Math::Colour& texel = masks[layer / 4]->GetPixels()[static_cast<size_t>(r) * width + c];
            uint8_t* const channels[4] = {&texel.red, &texel.green, &texel.blue, &texel.alpha};
            *channels[layer % 4] = 255;
            // Multiplying before dividing maps texels to chunks in whole numbers. With a 256 by
            // 256 mask and 4 by 4 chunks, r = 70 gives 280 / 256 = 1 and c = 200 gives 800 / 256 =
            // 3, so the chunk is 1 * 4 + 3 = 7.
            const size_t chunk =
                static_cast<size_t>(r * rows / depth) * columns + c * columns / width;
            // One bit per layer records which layers appear in the chunk: layer 5 sets bit value
            // 32. The shift binds tighter than the or.
            usage[chunk] = static_cast<uint8_t>(usage[chunk] | 1u << layer);
        }
    }
    for (uint32_t i = 0; i < RenderComposite::kMaxMasks; ++i)
    {
        masks[i]->SetName("Terrain Tile Mask Texture");
        // The composite takes the image, so the name is set beforehand; the array's entry is empty
        // after this.
        composite.SetMaskImage(i, std::move(masks[i]));
    }
    for (uint32_t row = 0; row < rows; ++row)
    {
        for (uint32_t column = 0; column < columns; ++column)
        {
            composite.SetChunkLayerUsage(column, row,
                                         usage[static_cast<size_t>(row) * columns + column]);
        }
    }
    composite.SaveTo(carrier);
}

// Plants the grass shapes as cells on the terrain's chunks. Each chunk's cells are written in the
// save format and loaded back through the terrain's own loader. The terrain must have its final
// heights by now, because cell heights and slopes are sampled from it.
void ScenarioBuilder::PlantGrass(Dirt::Terrain& terrain, const std::vector<GrassShape>& grass)
{
    Dirt::TerrainCore& core = terrain.GetCore();
    const Dirt::TerrainGrid& grid = core.grid;
    // Fewer than two samples a side leave no cell in a chunk, and a count of 0 would wrap in the
    // subtraction below. A terrain without grass chunks has nowhere to put the cells.
    if (core.grassChunks == nullptr || grid.chunkSamples < 2)
    {
        return;
    }
    // Each shape's type number (1-based, the table in first-appearance order).
    Dirt::GrassManagerRecord record;
    record.enabled = true;
    std::vector<uint8_t> typeOf;
    for (const GrassShape& shape : grass)
    {
        auto found = std::find(record.typeNames.begin(), record.typeNames.end(), shape.type);
        if (found == record.typeNames.end())
        {
            if (record.typeNames.size() >= Dirt::kMaxGrassTypes)
            {
                // When the type table is full, a shape with a further type gets number 0, which
                // the cell loop skips. An entry is still pushed so that typeOf stays in step with
                // `grass`.
                typeOf.push_back(0);
                continue;
            }
            // The iterator is taken anew from insert, since growing the vector invalidates the old
            // one.
            found = record.typeNames.insert(record.typeNames.end(), shape.type);
        }
        // Numbers start at 1 because 0 means no grass: the types fern, reed, fern give 1, 2, 1.
        typeOf.push_back(static_cast<uint8_t>(found - record.typeNames.begin() + 1));
    }
    // What the writer writes, read back into the terrain's grass chunks by the loader.
    const auto carry = [](const auto& writeChunk, const auto& loadChunk)
    {
        fs::RamStream stream;
        stream.Open(1024);
        {
            fs::Chunky writer(stream);
            // The writer's scope closes before the buffer is taken, so anything it still writes on
            // destruction is part of the bytes that are read back.
            writeChunk(writer);
        }
        fs::RamStream bytes;
        bytes.Attach(stream.GetBuffer(), stream.GetBufferLength());
        fs::Chunky reader(bytes);
        loadChunk(reader);
    };
    // The type table is loaded before the cells, whose type numbers refer to it.
    carry([&](fs::Chunky& writer) { Dirt::WriteGrassManagerRecord(writer, record); },
          [&](fs::Chunky& reader) { core.grassChunks->LoadManager(reader); });

    // A cell a metre, its corner at whole metres from the map's corner, as the grass draws it.
    const uint32_t n =
        static_cast<uint32_t>(static_cast<float>(grid.chunkSamples - 1) * grid.spacing);
    // Half the map in whole metres, to turn cell numbers into centred world positions: a grid of
    // 257 samples at spacing 1 gives 257 >> 1 = 128, so the first cell lies at -128.
    const float halfX = static_cast<float>((grid.width >> 1) * static_cast<uint32_t>(grid.spacing));
    const float halfZ =
        static_cast<float>((grid.height >> 1) * static_cast<uint32_t>(grid.spacing));
    // The seed comes from the grid's size alone, so building the same map again gives the same
    // variants and flags.
    Random random(grid.width * 7919u + grid.height);
    for (uint32_t row = 0; row < grid.chunksZ; ++row)
    {
        for (uint32_t column = 0; column < grid.chunksX; ++column)
        {
            Dirt::GrassCellGrid cells;
            cells.width = n;
            cells.height = n;
            cells.cells.resize(static_cast<size_t>(n) * n);
            uint32_t planted = 0;
            for (uint32_t cz = 0; cz < n; ++cz)
            {
                for (uint32_t cx = 0; cx < n; ++cx)
                {
                    const float x = static_cast<float>(column * n + cx) - halfX;
                    const float z = static_cast<float>(row * n + cz) - halfZ;
                    uint8_t type = 0;
                    for (size_t i = 0; i < grass.size(); ++i)
                    {
                        if (typeOf[i] != 0 && grass[i].shape.Contains(x, z))
                        {
                            type = typeOf[i];
                        }
                    }
                    Dirt::GrassCell& cell = cells.At(cx, cz);
                    // Both values are drawn before the type is tested, so each cell uses up the
                    // same number of draws whether it is planted or not. Moving a grass shape thus
                    // leaves the look of the other cells unchanged.
                    cell.variant = static_cast<uint8_t>(random.GetMax(8));
                    cell.flags = static_cast<uint8_t>(random.GetMax(32));
                    if (type == 0)
                    {
                        continue;
                    }
                    const float height = terrain.GetHeight(x, z);
                    cell.height = height;
                    // Slopes are the rise over one metre along x and z: heights 10 here and 10.5
                    // one metre on give 0.5.
                    cell.slopeX = terrain.GetHeight(x + 1.0f, z) - height;
                    cell.slopeZ = terrain.GetHeight(x, z + 1.0f) - height;
                    cell.type = type;
                    cell.density = 255;
                    ++planted;
                }
            }
            cells.seed = planted * 4 * 12;  // room for four tufts of three quads a cell (ash_grass)
            // Chunks without planted cells are not loaded at all, but their random draws have been
            // made, so later chunks do not depend on it.
            if (planted == 0)
            {
                continue;
            }
            carry([&](fs::Chunky& writer) { Dirt::WriteGrassCells(writer, &cells); },
                  [&](fs::Chunky& reader) { core.grassChunks->LoadCells(reader, column, row); });
        }
    }
}

// Reads the six shape lists, each with a small callback for the values beyond the shape itself.
// `out` changes only when all of them are good, and its other lists are left alone.
bool ScenarioBuilder::ReadShapes(Velloc& state, Layout& out, std::string& error)
{
    const auto height = [](Velloc& s, HeightShape& item)
    { return ReadNumber(s, "height", item.height); };
    const auto blocks = [](Velloc& s, BlockedShape& item) { return ReadBlocks(s, item.bits); };
    const auto cover = [](Velloc& s, CoverShape& item)
    { return s.GetString("type", item.type) && !item.type.empty(); };
    const auto material = [](Velloc& s, MaterialShape& item)
    {
        return s.GetString("name", item.name) && !item.name.empty() &&
               item.name.size() <= Dirt::TerrainMaterial::kMaxNameLength;
    };
    const auto grassType = [](Velloc& s, GrassShape& item)
    {
        return s.GetString("type", item.type) && !item.type.empty() &&
               item.type.size() <= Dirt::TerrainMaterial::kMaxNameLength;
    };
    Layout read;
    // The chain stops at the first bad list, so `error` describes that one. Heights and water
    // share a callback, as both carry a single height.
    if (!ReadShapeList(state, "heights", read.heights, error, height) ||
        !ReadShapeList(state, "water", read.water, error, height) ||
        !ReadShapeList(state, "blocked", read.blocked, error, blocks) ||
        !ReadShapeList(state, "cover", read.cover, error, cover) ||
        !ReadShapeList(state, "materials", read.materials, error, material,
                       "a name of 1 to 259 bytes") ||
        !ReadShapeList(state, "grass", read.grass, error, grassType, "a type of 1 to 259 bytes"))
    {
        return false;
    }
    // The limit applies to distinct names and not to shapes: three shapes named rock, sand and
    // rock count as two. PaintMaterials relies on a small count when it stores name indices in
    // bytes.
    std::vector<std::string> names;
    for (const MaterialShape& shape : read.materials)
    {
        if (std::find(names.begin(), names.end(), shape.name) == names.end())
        {
            names.push_back(shape.name);
        }
    }
    if (names.size() > kMaxMaterials)
    {
        error =
            "the list 'materials' names more than " + std::to_string(kMaxMaterials) + " materials";
        return false;
    }
    out.heights = std::move(read.heights);
    out.water = std::move(read.water);
    out.blocked = std::move(read.blocked);
    out.cover = std::move(read.cover);
    out.materials = std::move(read.materials);
    out.grass = std::move(read.grass);
    return true;
}

// Reads the markers into a local list that replaces the one in `out` when all are good. Each entry
// runs through a chain of checks that sets `problem` at the first fault, and one place at the end
// of the loop turns that into the error.
bool ScenarioBuilder::ReadMarkers(Velloc& state, Layout& out, std::string& error)
{
    if (!state.PushTable("markers"))
    {
        return true;
    }
    std::vector<MarkerObj> markers;
    const int count = state.CountEntry();
    for (int i = 1; i <= count; ++i)
    {
        MarkerObj marker;
        // Ids follow the list's order from 1, so inserting a marker shifts the ids of those after
        // it.
        marker.id = static_cast<uint32_t>(i);
        std::string problem;
        if (!state.PushTable(i))
        {
            problem = "is no table";
        }
        else
        {
            // Presence is noted separately from the values, so that a radius given along with a
            // rectangle can be refused. One of width and length is enough to mean a rectangle, and
            // both must then be readable.
            const bool hasRadius = state.GetType("radius") != LUA_TNIL;
            const bool hasRect =
                state.GetType("width") != LUA_TNIL || state.GetType("length") != LUA_TNIL;
            // Default for a marker without a direction: facing along positive z. The y stays 0, as
            // the direction is read without one.
            Math::Vector3f direction{0.0f, 0.0f, 1.0f};
            if (!state.GetString("name", marker.name) || marker.name.empty() ||
                marker.name.size() > MarkerManager::kMaxNameLength ||
                !ReadVector(state, "position", true, marker.position))
            {
                problem = "needs a name of 1 to 255 bytes and a position {x, y, z}";
            }
            else if (state.GetType("type") != LUA_TNIL &&
                     (!state.GetString("type", marker.type) ||
                      marker.type.size() > MarkerManager::kMaxTypeLength))
            {
                problem = "has a type that is no text of at most 63 bytes";
            }
            else if (hasRadius && hasRect)
            {
                problem = "has both a radius and a rectangle";
            }
            else if ((hasRadius && !(ReadNumber(state, "radius", marker.proximityRadius) &&
                                     marker.proximityRadius >= 0.0f)) ||
                     (hasRect && !(ReadNumber(state, "width", marker.width) &&
                                   ReadNumber(state, "length", marker.length) &&
                                   marker.width >= 0.0f && marker.length >= 0.0f)))
            {
                problem = "needs a radius, or a width and a length, that are not negative";
            }
            else if (state.GetType("direction") != LUA_TNIL &&
                     !(ReadVector(state, "direction", false, direction) &&
                       (direction.x != 0.0f || direction.z != 0.0f)))
            {
                problem = "has a direction {x, z} that is zero";
            }
            else if (state.GetType("attributes") != LUA_TNIL)
            {
                // This branch comes last in the chain because it is also entered by a good marker;
                // a check placed after it would be skipped for markers with attributes.
                if (!state.PushTable("attributes"))
                {
                    problem = "has attributes that are no table";
                }
                else
                {
                    // Keys in the iterator's fixed order (by their bytes).
                    for (auto entry = state.IterateBegin(); entry != state.IterateEnd(); ++entry)
                    {
                        MarkerObj::Attr attribute;
                        attribute.name = entry.GetName();
                        std::string text;
                        double number = 0.0;
                        // The count is tested before the attribute is added, so a marker may hold
                        // exactly kMaxAttributes. Number keys, as in a plain list, have no name to
                        // store.
                        if (entry.IsNumberKey() || attribute.name.empty() ||
                            attribute.name.size() > MarkerManager::kMaxAttributeNameLength ||
                            marker.attributes.size() >= MarkerManager::kMaxAttributes)
                        {
                            problem =
                                "has an attribute name that is no text of 1 to 63 bytes, "
                                "or more than 64 attributes";
                        }
                        else if (entry.GetType() == LUA_TNUMBER &&
                                 state.GetNumber(attribute.name.c_str(), number) &&
                                 std::isfinite(number) &&
                                 std::fabs(number) <= static_cast<double>(kPositionLimit))
                        {
                            // The value's own Lua type decides, so the text "5" stays text. The
                            // text branch below leaves valueType at its default.
                            attribute.valueType = MarkerObj::Attr::kNumber;
                            attribute.number = static_cast<float>(number);
                        }
                        else if (entry.GetType() == LUA_TSTRING &&
                                 state.GetString(attribute.name.c_str(), text) &&
                                 text.size() <= MarkerManager::kMaxAttributeTextLength)
                        {
                            attribute.text = std::move(text);
                        }
                        else
                        {
                            problem = "has the attribute '" + attribute.name +
                                      "' that is no text of at most 255 bytes nor a number";
                        }
                        if (!problem.empty())
                        {
                            // Leaves the loop rather than the function, so that the attribute
                            // table and then the marker's table are still popped.
                            break;
                        }
                        marker.attributes.push_back(std::move(attribute));
                    }
                    state.PopTable();
                }
            }
            if (hasRect)
            {
                marker.proximityType = MarkerObj::kProximityRectangle;
            }
            const float length = std::sqrt(direction.x * direction.x + direction.z * direction.z);
            if (problem.empty())
            {
                // The direction is scaled to unit length here, after the checks, because a refused
                // one may be zero.
                marker.axisZ = {direction.x / length, 0.0f, direction.z / length};
                // The x axis is the z axis turned a quarter in the ground plane: axisZ {0, 0, 1}
                // gives {1, 0, 0}, and {1, 0, 0} gives {0, 0, -1}.
                marker.axisX = {marker.axisZ.z, 0.0f, -marker.axisZ.x};
            }
            state.PopTable();
        }
        if (!problem.empty())
        {
            error = "marker " + std::to_string(i) + " " + problem;
            state.PopTable();
            return false;
        }
        markers.push_back(std::move(marker));
    }
    state.PopTable();
    out.markers = std::move(markers);
    return true;
}

// Reads the named waypoint paths into a local list and hands it over when all are good. As in the
// other readers, the pushed tables are popped on the way out, whatever the outcome.
bool ScenarioBuilder::ReadPaths(Velloc& state, Layout& out, std::string& error)
{
    if (!state.PushTable("paths"))
    {
        return true;
    }
    const int count = state.CountEntry();
    std::vector<WaypointPath> paths;
    bool ok = count >= 0 && static_cast<size_t>(count) <= kMaxPaths;
    for (int i = 1; ok && i <= count; ++i)
    {
        WaypointPath path;
        ok = state.PushTable(i);
        if (!ok)
        {
            break;
        }
        // A path's name must differ from those read before it. The comparison is exact, so names
        // that differ in case count as different.
        ok = state.GetString("name", path.name) && !path.name.empty() &&
             std::none_of(paths.begin(), paths.end(),
                          [&](const WaypointPath& other) { return other.name == path.name; });
        if (ok && state.PushTable("points"))
        {
            const int points = state.CountEntry();
            // A `points` table without entries is refused, so a path in the layout has at least
            // one point.
            ok = points > 0 && static_cast<size_t>(points) <= kMaxPathPoints;
            for (int p = 1; ok && p <= points; ++p)
            {
                float x = 0.0f;
                float z = 0.0f;
                ok = state.PushTable(p);
                if (ok)
                {
                    ok = ReadNumber(state, "x", x) && ReadNumber(state, "z", z) &&
                         std::isfinite(x) && std::isfinite(z);
                    state.PopTable();
                }
                // The point is added even if its read failed; `ok` is then false, the loop ends
                // and the list is not passed on.
                path.points.emplace_back(x, z);
            }
            state.PopTable();
        }
        else
        {
            ok = false;
        }
        state.PopTable();
        if (!ok)
        {
            error = "path " + std::to_string(i) + " needs a name of its own and 1 to " +
                    std::to_string(kMaxPathPoints) + " points with finite x and z";
        }
        paths.push_back(std::move(path));
    }
    if (ok)
    {
        out.paths = std::move(paths);
    }
    else if (error.empty())
    {
        error = "the list 'paths' holds more than " + std::to_string(kMaxPaths) + " paths";
    }
    state.PopTable();
    return ok;
}

namespace
{
// Names a strip's material or a splat's texture; an empty name is refused, as is one beyond the
// length limit for terrain material names.
bool ReadMarkName(const Velloc& state, const char* name, std::string& out)
{
    return state.GetString(name, out) && !out.empty() &&
           out.size() <= Dirt::TerrainMaterial::kMaxNameLength;
}

bool ReadSize(const Velloc& state, const char* name, float& out)
{
    return ReadNumber(state, name, out) && out > 0.0f;
}

// Opening `points` is the last test in the condition, so a failure there or before it leaves no
// table to pop. From then on the single pop at the end covers both results.
bool ReadStrip(Velloc& state, ScenarioBuilder::GroundStrip& strip)
{
    if (!ReadMarkName(state, "material", strip.material) ||
        !ReadSize(state, "width", strip.width) || !state.PushTable("points"))
    {
        return false;
    }
    const int points = state.CountEntry();
    // The minimum is cast to int to keep the comparison signed; a negative count then fails here
    // and does not reach the size_t cast.
    bool ok = points >= static_cast<int>(ScenarioBuilder::kMinStripPoints) &&
              static_cast<size_t>(points) <= ScenarioBuilder::kMaxPathPoints;
    for (int p = 1; ok && p <= points; ++p)
    {
        float x = 0.0f;
        float z = 0.0f;
        ok = state.PushTable(p);
        if (ok)
        {
            ok = ReadNumber(state, "x", x) && ReadNumber(state, "z", z);
            state.PopTable();
        }
        strip.points.emplace_back(x, z);
    }
    state.PopTable();
    return ok;
}

bool ReadSplat(Velloc& state, ScenarioBuilder::GroundSplat& splat)
{
    if (!ReadMarkName(state, "texture", splat.texture) || !ReadNumber(state, "x", splat.x) ||
        !ReadNumber(state, "z", splat.z) || !ReadSize(state, "width", splat.width) ||
        !ReadSize(state, "depth", splat.depth))
    {
        return false;
    }
    // The angle is optional and a splat without one keeps its default. It is read as a double
    // because its range, up to 1000 either way, differs from that of ReadNumber.
    double angle = 0.0;
    if (state.GetNumber("angle", angle))
    {
        if (!std::isfinite(angle) || std::fabs(angle) > 1000.0)
        {
            return false;
        }
        splat.angle = static_cast<float>(angle);
    }
    return true;
}

// The entries of the list `name` read by `read`; `what` names an entry's needs for the message.
template <class Item, class Read>
bool ReadMarkList(Velloc& state, const char* name, size_t limit, std::vector<Item>& out,
                  std::string& error, Read read, const char* what)
{
    // A missing list succeeds and leaves `out` alone. Entries are collected aside and replace
    // `out` at the end, so a bad entry leaves nothing half read, unlike ReadShapeList, which
    // appends as it goes.
    if (!state.PushTable(name))
    {
        return true;
    }
    const int count = state.CountEntry();
    std::vector<Item> items;
    bool ok = count >= 0 && static_cast<size_t>(count) <= limit;
    if (!ok)
    {
        error = std::string("the list '") + name + "' holds more than " + std::to_string(limit) +
                " entries";
    }
    for (int i = 1; ok && i <= count; ++i)
    {
        Item item;
        ok = state.PushTable(i);
        if (ok)
        {
            // The entry's table is pushed while the reader runs and popped here, so a reader pops
            // just the tables it opened itself.
            ok = read(state, item);
            state.PopTable();
        }
        if (!ok)
        {
            error = std::string(name) + " entry " + std::to_string(i) + " needs " + what;
        }
        items.push_back(std::move(item));
    }
    state.PopTable();
    if (ok)
    {
        out = std::move(items);
    }
    return ok;
}
}  // namespace

namespace
{
// Accepts a prop whose art name passes the factory's own test. An embedded zero byte is refused
// because PropVisuals passes the name on as a C string, which would end there.
bool ReadProp(Velloc& state, ScenarioBuilder::MapProp& prop)
{
    if (!state.GetString("art", prop.art) ||
        prop.art.size() > AnimatorVisualFactory::kMaxNameLength ||
        prop.art.find('\0') != std::string::npos || !AnimatorVisualFactory::IsArtName(prop.art) ||
        !ReadVector(state, "position", true, prop.position) || !ReadHeading(state, prop.heading))
    {
        return false;
    }
    prop.art = base::ToLowerAscii(prop.art);
    return true;
}

// The prop's transform: the heading is its Z axis, up its Y axis.
Math::Matrix43f PropTransform(const ScenarioBuilder::MapProp& prop)
{
    Math::Matrix43f transform;
    // The x axis is the heading turned a quarter: heading {0, 0, 1} gives {1, 0, 0}. With a unit
    // heading the three rows are unit length and at right angles, so the prop is not scaled.
    transform.SetRow(0, {prop.heading.z, 0.0f, -prop.heading.x});
    transform.SetRow(1, {0.0f, 1.0f, 0.0f});
    transform.SetRow(2, prop.heading);
    transform.SetRow(3, prop.position);
    return transform;
}

// The visual layer of a build with props: a visualisation manager with the animator visual
// factory for as long as the world is written, so the world's writers put the props into its
// presentation folder and their names into its precache list. The saved visual keeps only its
// art name and transform, so each name's blueprint is held as an empty one: the tool loads no
// models.
class PropVisuals
{
public:
    PropVisuals() = default;
    // Undoes Make in reverse: first the manager with its visuals, then the references to the
    // blueprints, then the flush of their type from the warehouse. The flush runs even if nothing
    // was made.
    ~PropVisuals()
    {
        if (m_running)
        {
            Viz::Manager::Shutdown();
        }
        m_blueprints.clear();
        Inv::Warehouse::Instance().Flush(GetAnimatorBlueprintType());
    }
    // A copy would shut the same manager down a second time, so copying is ruled out.
    PropVisuals(const PropVisuals&) = delete;
    PropVisuals& operator=(const PropVisuals&) = delete;

    // Makes the props' visuals; false with `error` set when a blueprint file is missing or the
    // visual layer cannot start.
    bool Make(const std::vector<ScenarioBuilder::MapProp>& props, std::string& error)
    {
        if (props.empty())
        {
            return true;
        }
        // Files are checked for the whole list before anything starts, so a missing one fails
        // without a manager to shut down. The blueprint made later is empty, so this is where a
        // misspelt name shows.
        for (const ScenarioBuilder::MapProp& prop : props)
        {
            if (fs::FilePath::GetFileType("Data:" + prop.art + ".abp") != fs::FileTypeFile)
            {
                error = "the prop '" + prop.art + "' has no blueprint file " + prop.art + ".abp";
                return false;
            }
        }
        if (!Viz::Manager::Initialize())
        {
            error = "the visual layer for the props does not start";
            return false;
        }
        // Set as soon as the manager runs, so the destructor also shuts it down when a later prop
        // fails.
        m_running = true;
        Viz::Manager& visuals = *Viz::Manager::Instance();
        visuals.RegisterFactory(new AnimatorVisualFactory(), AnimatorVisualFactory::kPrefix);
        for (const ScenarioBuilder::MapProp& prop : props)
        {
            auto* blueprint = new AnimatorBlueprint();
            blueprint->SetName(prop.art.c_str());
            Inv::Resource* held =
                Inv::Warehouse::Instance().AddResource(blueprint, GetAnimatorBlueprintType());
            // A null result means the warehouse did not take the blueprint, which is then still
            // ours to delete. Otherwise a reference is kept in m_blueprints for as long as this
            // object lives.
            if (held != nullptr)
            {
                m_blueprints.emplace_back(held);
            }
            else
            {
                delete blueprint;  // an earlier prop of the name holds one
            }
            Math::Matrix43f transform = PropTransform(prop);
            // Runs for repeated names too: two props of one art share a blueprint but get a visual
            // each, with their own transforms.
            if (visuals.CreateObject(prop.art.c_str(), &transform, 0) == nullptr)
            {
                error = "the prop '" + prop.art + "' makes no visual";
                return false;
            }
        }
        return true;
    }

private:
    bool m_running = false;
    std::vector<Inv::RefBase> m_blueprints;
};
}  // namespace

bool ScenarioBuilder::ReadProps(Velloc& state, Layout& out, std::string& error)
{
    // Can write straight to out.props, since ReadMarkList replaces it only after the whole list
    // was read.
    return ReadMarkList(state, "props", kMaxProps, out.props, error, &ReadProp,
                        "an art name (\"art\\...\", at most 260 bytes), a position {x, y, z} "
                        "inside the world and a heading {x, z} that is not zero when given");
}

bool ScenarioBuilder::ReadGroundMarks(Velloc& state, Layout& out, std::string& error)
{
    // Both lists go through a scratch Layout, so bad splats do not leave new strips behind in
    // `out`.
    Layout read;
    if (!ReadMarkList(state, "strips", kMaxStrips, read.strips, error, ReadStrip,
                      "a material of 1 to 259 bytes, a width above 0 and 4 to 256 points with "
                      "finite x and z") ||
        !ReadMarkList(state, "splats", kMaxSplats, read.splats, error, ReadSplat,
                      "a texture of 1 to 259 bytes, a finite x and z, a width and depth above 0 "
                      "and a finite angle"))
    {
        return false;
    }
    out.strips = std::move(read.strips);
    out.splats = std::move(read.splats);
    return true;
}

// Loads the layout script and reads its global table `Layout` section by section into a local
// Layout. `out` is replaced at the very end, so on failure the caller's layout is as it was.
bool ScenarioBuilder::ReadLayout(const std::string& path, Layout& out, std::string& error)
{
    Velloc state("scenario layout");
    // The callback stores alerts from the Lua state in the caller's `error`. It holds a reference,
    // which is sound because the state ends with this function.
    state.SetOnAlert([&error](const char* text) { error = text; }, false);
    if (!VellocSave::LoadLua(state, path.c_str()))
    {
        // Keeps a message the loader reported through the alert and falls back to a general one
        // when there was none.
        if (error.empty())
        {
            error = "cannot read '" + path + "'";
        }
        return false;
    }
    if (!state.PushTable("Layout"))
    {
        error = "'" + path + "' has no table Layout";
        return false;
    }
    Layout layout;
    if (!ReadPlayers(state, layout, error) || !ReadEntities(state, layout, error) ||
        !ReadShapes(state, layout, error) || !ReadMarkers(state, layout, error) ||
        !ReadPaths(state, layout, error) || !ReadGroundMarks(state, layout, error) ||
        !ReadProps(state, layout, error))
    {
        // Layout is still pushed on this exit, but the state is local and goes away with it, so
        // nothing reads from it again.
        return false;
    }
    // The type is tested before the string is read, so a number does not pass as a name. Slashes,
    // backslashes, colons and dots are refused because Build forms the file path from the bare
    // name.
    if (state.GetType("atmosphere") != LUA_TNIL &&
        (state.GetType("atmosphere") != LUA_TSTRING ||
         !state.GetString("atmosphere", layout.atmosphere) || layout.atmosphere.empty() ||
         layout.atmosphere.size() > kMaxAtmosphereName ||
         layout.atmosphere.find_first_of("/\\:.") != std::string::npos))
    {
        error = "'" + path + "': 'atmosphere' must be a name of 1 to " +
                std::to_string(kMaxAtmosphereName) + " bytes without folder or extension";
        return false;
    }
    state.PopTable();
    out = std::move(layout);
    return true;
}

// Runs in order: header, layout, factories, world, atmosphere, props, the two memory streams, and
// the files last. A failure before the last step returns false with nothing written to disk.
bool ScenarioBuilder::Build(const std::string& mapPath, const std::string& outPath,
                            std::string& error)
{
    ScenarioInfo scenario;
    scenario.SetFileType(ScenarioInfo::kFileTypeScenario);
    // The scenario carries the lower-case path, while the layout and output files below use
    // mapPath as it was given.
    scenario.SetPath(base::ToLowerAscii(mapPath));
    if (!scenario.ReadHeaderInfo())
    {
        error = "no readable HeaderInfo in '" + mapPath + ".info'";
        return false;
    }
    // A map without a layout file has no players and no entities; the session then makes a
    // player for each playing slot.
    Layout layout;
    const std::string layoutPath = mapPath + ".layout.lua";
    // A missing file skips the read and keeps the empty layout; one that exists must read well or
    // the build fails.
    if (fs::FilePath::GetFileType(layoutPath) != fs::FileTypeNone &&
        !ReadLayout(layoutPath, layout, error))
    {
        return false;
    }
    SimInterfaceImp& sim = GetSimInterfaceImp();
    // The factories are created before the world, as BuildWorld makes its entities through them.
    sim.CreateEntityFactory();
    sim.CreateSquadFactory();
    // Declared outside the try block because the files are written from them after the world is
    // gone.
    fs::RamStream scenarioBytes;
    fs::RamStream markerBytes;
    scenarioBytes.Open(1 << 16);
    markerBytes.Open(256);
    try
    {
        std::unique_ptr<EngineWorld> engine = WorldManager::CreateGameWorld();
        if (!BuildWorld(scenario, layout, *engine, error))
        {
            return false;
        }
        if (!layout.atmosphere.empty())
        {
            std::string reason;
            std::unique_ptr<ra::Atmosphere> atmosphere =
                ra::LoadAtmosphereFile(ra::AtmosphereFilePath(layout.atmosphere),
                                       ra::atmosphereblock::kAll, false, &reason);
            if (atmosphere == nullptr)
            {
                error = "the atmosphere '" + layout.atmosphere + "' does not read: " + reason;
                return false;
            }
            // Set before the world is written below. A layout without an atmosphere leaves the
            // world's own in place.
            engine->SetWorldAtmosphere(std::move(atmosphere));
        }
        // Declared after `engine`, so it is destroyed first, and outside the writing scopes, so
        // the visuals exist while the precache and the world are written.
        PropVisuals props;
        if (!props.Make(layout.props, error))
        {
            return false;
        }
        {
            // The scope ends the writer before the bytes are used. Header, precache and world go
            // into the same stream, and their order here is their order in the file.
            fs::Chunky chunky(scenarioBytes);
            WorldManager::WriteScenarioHeader(chunky, scenario);
            // The precache section names each blueprint of the map's entities once.
            WorldManager::WritePrecache(chunky, *engine);
            WorldManager::WriteScenarioWorld(ScenarioInfo::kFileTypeScenario, chunky, {}, {},
                                             *engine);
        }
        {
            // The marker file: the layout's markers and an empty
            // ambient action container.
            fs::Chunky chunky(markerBytes);
            const AmbientActionManager actions(engine->GetTerrain());
            WorldManager::WriteScenarioMarkers(chunky, engine->GetModWorld()->GetMarkerManager(),
                                               &actions);
        }
        engine->Destroy();
    }
    catch (const std::exception& failure)
    {
        // Exceptions from building or writing the world end up as the error text, so the caller
        // has one way of learning about failure.
        error = failure.what();
        return false;
    }
    // Without an output path the files go beside the map: mapPath "maps/a" gives maps/a.scenario
    // and maps/a.scenariomarker.
    const std::string out = outPath.empty() ? mapPath : outPath;
    // The marker file is tried once the scenario file has been written. If the marker file then
    // fails, the result is false but the new scenario file stays in place.
    return WriteFile(out + ".scenario", scenarioBytes, error) &&
           WriteFile(out + ".scenariomarker", markerBytes, error);
}
