#pragma once

// The scenario builder: a map's scenario file and marker file from its header values
// (`<name>.info`) and its layout (`<name>.layout.lua`, docs/formats/scenariolayout.md), made by
// the game's own writers. The layout is read as data: a Lua chunk without any library, so it
// cannot reach files or the system. The map's world is a game world over a terrain of the map
// size shaped by the layout's height and water shapes, with the impass override layer painted
// from its blocked shapes, the cover map from its cover shapes, and its players
// (CreateModPlayer) and entities (the game's factories); its visual-only props go into the
// world's presentation folder as animator visuals.
//
// Needs the blueprint database of the data folder loaded and the blueprint access installed.

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/math/vector.h"
#include "game/gamemod/mod/markermanager.h"

class Velloc;
namespace Dirt
{
class Terrain;
class TerrainMaterial;
class TerrainTextureLoad;
}  // namespace Dirt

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
    // A rectangle (centre and half sizes along x and z) or a circle (centre and radius).
    struct Shape
    {
        bool circle = false;
        float x = 0.0f;
        float z = 0.0f;
        float halfX = 0.0f;
        float halfZ = 0.0f;
        float radius = 0.0f;
        bool Contains(float px, float pz) const;
    };
    struct HeightShape
    {
        Shape shape;
        float height = 0.0f;  // the ground inside is set to it (later shapes over earlier ones)
    };
    struct BlockedShape
    {
        Shape shape;
        uint8_t bits = 0;  // the impass bits of the movers it blocks
    };
    struct CoverShape
    {
        Shape shape;
        std::string type;  // a cover type name of the family "type_cover"
    };
    struct MaterialShape
    {
        Shape shape;
        std::string name;  // a ground material's name, 1 to 259 bytes
    };
    // At most this many shapes per list.
    static constexpr size_t kMaxShapes = 1024;
    // At most this many different material names: the material table's searchable entries.
    static constexpr size_t kMaxMaterials = 254;
    // A waypoint path: its name and its ground points (x, z) in walking order.
    struct WaypointPath
    {
        std::string name;
        std::vector<std::pair<float, float>> points;
    };
    // At most this many paths, and points per path.
    static constexpr size_t kMaxPaths = 64;
    static constexpr size_t kMaxPathPoints = 256;
    // A strip of the ground texture (a road): its material under the splat folder, its control
    // points (x, z) in order and its width in metres.
    struct GroundStrip
    {
        std::string material;
        std::vector<std::pair<float, float>> points;
        float width = 1.0f;
    };
    // A persistent splat the map lays on the ground: its texture under the splat folder, its
    // centre, size in metres and turn about the vertical axis in radians.
    struct GroundSplat
    {
        std::string texture;
        float x = 0.0f;
        float z = 0.0f;
        float width = 1.0f;
        float depth = 1.0f;
        float angle = 0.0f;
    };
    struct GrassShape
    {
        Shape shape;
        std::string type;  // a grass type's name (its ".gdf" file under the grass folder)
    };
    static constexpr size_t kMaxAtmosphereName = 255;
    // At most this many strips and splats; a strip has 4 to kMaxPathPoints control points.
    static constexpr size_t kMaxStrips = 64;
    static constexpr size_t kMaxSplats = 1024;
    static constexpr size_t kMinStripPoints = 4;
    // A prop that is only seen: an animator visual of the art name (its blueprint file
    // "<art>.abp" in the data folder) standing at the position, turned to the heading, with no
    // entity behind it. The map's world keeps it in its presentation folder.
    struct MapProp
    {
        std::string art;  // lower case, as written in the layout otherwise
        Math::Vector3f position;
        Math::Vector3f heading{0.0f, 0.0f, 1.0f};
    };
    static constexpr size_t kMaxProps = 1024;
    struct Layout
    {
        std::vector<MapPlayer> players;
        std::vector<MapEntity> entities;
        std::vector<HeightShape> heights;
        std::vector<HeightShape> water;  // the water's height over the shape
        std::vector<BlockedShape> blocked;
        std::vector<CoverShape> cover;
        std::vector<MaterialShape> materials;
        std::vector<MarkerObj> markers;  // ids 1, 2, ... in this order
        std::vector<WaypointPath> paths;
        std::vector<GroundStrip> strips;
        std::vector<GroundSplat> splats;
        std::vector<GrassShape> grass;
        std::vector<MapProp> props;
        // The name of the map's atmosphere (art/scenarios/atmospheres/<name>.atmosphere);
        // empty for none.
        std::string atmosphere;
    };

    // Reads `path` (an aliased or disk path); false with `error` set when it does not read.
    static bool ReadLayout(const std::string& path, Layout& out, std::string& error);
    // The layout's shape lists of the table on top of the state; false with `error` set for a
    // shape that is not a rect or circle with finite sizes or lacks its own values, a list that
    // is too long, or materials of more than 254 names.
    static bool ReadShapes(Velloc& state, Layout& out, std::string& error);
    // The layout's markers of the table on top of the state; false with `error` set for a
    // marker without a name and position, with both a radius and a rectangle, with a size
    // that is negative or a direction of zero, or with attributes beyond the marker file's
    // limits.
    static bool ReadMarkers(Velloc& state, Layout& out, std::string& error);
    // The layout's waypoint paths ("paths": { name = "...", points = { { x = .., z = .. }, ...
    // } }); false with `error` set for a path without a name, with a repeated name, without
    // points, with a point that is not finite, or beyond the limits.
    static bool ReadPaths(Velloc& state, Layout& out, std::string& error);
    // The layout's marks on the ground: "strips" ({ material = "...", width = .., points = {
    // { x = .., z = .. }, ... } }) and "splats" ({ texture = "...", x = .., z = .., width = ..,
    // depth = .., angle = .. }); false with `error` set for a name that is empty or longer than
    // 259 bytes, a strip of fewer than 4 or more than 256 points, a size not above 0, a value
    // that is not finite, or beyond the limits. (The grass shapes are read with the shapes.)
    static bool ReadGroundMarks(Velloc& state, Layout& out, std::string& error);
    // The layout's visual-only props ("props": { art = "art\\...", position = { x = .., y = ..,
    // z = .. }, heading = { x = .., z = .. } }, the heading optional); false with `error` set for
    // a name that is not an art name of at most 260 bytes, a position outside the world, a
    // heading of zero, or more than kMaxProps props.
    static bool ReadProps(Velloc& state, Layout& out, std::string& error);

    // The ground materials of a play area of width x length metres: one cell a metre, the
    // table in the order the names first appear, each cell the material of the last shape
    // holding its centre (255 outside every shape). Null without material shapes.
    static std::unique_ptr<Dirt::TerrainMaterial> PaintMaterials(
        uint32_t width, uint32_t length, const std::vector<MaterialShape>& materials);

    // The ground texture's compositor chunks in the terrain texture object: the default page
    // sizes; one tile layer per material name in the order the names first appear (at most
    // eight, both tile names the material's); two masks of one texel a world unit, layer i
    // weighed fully in channel i % 4 (red, green, blue, alpha) of mask i / 4 where its shape
    // is the last holding the texel's centre; and per chunk bit i of its usage byte when layer
    // i weighs any texel of the chunk. Without material shapes the default layer (dirt)
    // covers every chunk.
    // The layout's persistent splats (laid on top of each other in order) and strips go into
    // the same chunks, every chunk with a cell list for them.
    static void PaintGroundTiles(Dirt::Terrain& terrain, const Layout& layout);
    // The terrain's grass chunks: the grass manager's record with the shapes' types in the
    // order they first appear, and per chunk the grass cells whose corner lies inside a shape
    // (the last holding it) of full density, each with the ground's height and slopes at its
    // corner and a tuft variant and jitter from a generator of our own (the same on every
    // build); chunks without such a cell keep no grid.
    static void PlantGrass(Dirt::Terrain& terrain, const std::vector<GrassShape>& grass);

    // Writes `mapPath`.scenario and `mapPath`.scenariomarker (aliased paths without extension)
    // from `mapPath`.info and the layout (an empty map without a layout file); `outPath` names the
    // files to write (`mapPath` when empty). False with `error` set on any failure, after which no
    // file is left half written.
    static bool Build(const std::string& mapPath, const std::string& outPath, std::string& error);
};
