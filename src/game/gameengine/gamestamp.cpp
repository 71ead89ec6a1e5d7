/*
 * Places a saved group of entities and walls into the world, moved and turned by a stamp
 * transform. LoadNamedGameStamp checks the name and builds the path, LoadGameStamp opens the
 * stream, and ReadGameStamp walks the nested chunks, using ReadHead for each count and ReadEntity
 * for each entity. The chunks must be opened and popped in exactly the stored order. Every entity
 * made is added to the caller's group, and wall posts are also linked to their spline segment.
 */
#include "game/gameengine/gamestamp.h"

#include <cstdint>
#include <string>

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/player.h"
#include "engine/corvane/propertysystem/propertybaggroupmanager.h"
#include "engine/corvane/world.h"
#include "engine/debug/trace.h"
#include "engine/filesystem/bytestreamproxy.h"
#include "engine/filesystem/chunky.h"
#include "engine/filesystem/filepath.h"
#include "engine/math/vector.h"
#include "game/gameengine/wallsplinemanager.h"

namespace
{
constexpr uint32_t kVersion = 1000;
// Blueprint names are kept at this length; longer ones name no blueprint.
constexpr size_t kMaxBlueprintName = 1024;
// The smallest ENTY chunk: its header, an empty name and the 12 floats.
constexpr uint32_t kMinEntityChunk = 24 + 4 + 12 * 4;

// Multiplies a row vector by the upper three rows and leaves out the translation row, so it suits
// directions as well as positions: (1, 0, 0) gives the matrix's first row.
Math::Vector3f TimesRotation(const Math::Vector3f& v, const Math::Matrix43f& m)
{
    return {v.x * m.m[0][0] + v.y * m.m[1][0] + v.z * m.m[2][0],
            v.x * m.m[0][1] + v.y * m.m[1][1] + v.z * m.m[2][1],
            v.x * m.m[0][2] + v.y * m.m[1][2] + v.z * m.m[2][2]};
}

// The count in the current folder's HEAD, at most what the folder's bytes can hold.
uint32_t ReadHead(fs::Chunky& chunky)
{
    // The folder is looked up before HEAD is opened, because the limit comes from the folder's
    // size. With a minimum entry of 24 + 4 + 48 = 76 bytes, a folder of 760 bytes allows at most
    // 10 entries.
    const fs::Chunky::ChunkHeader* folder = chunky.GetCurrentChunk();
    const uint32_t room = folder != nullptr ? folder->GetSize() / kMinEntityChunk : 0;
    chunky.ReadDataChunk("HEAD", kVersion);
    const uint32_t count = chunky.GetAdapter().ReadUInt32();
    chunky.PopChunk();
    // The count comes from the file and later sizes a vector and bounds loops, so an impossible
    // one is refused before anything is allocated or created for it.
    if (count > room)
    {
        throw fs::Chunky::Exception("gamestamp: more entries than the folder holds");
    }
    return count;
}

// Reads one ENTY and makes its entity; null when it was not made.
Entity* ReadEntity(fs::Chunky& chunky, World& world, Player* player, const Math::Matrix43f& stamp)
{
    chunky.ReadDataChunk("ENTY", kVersion);
    fs::ByteStreamAdapter& in = chunky.GetAdapter();
    std::string name;
    in.ReadString(name, kMaxBlueprintName);
    Math::Matrix43f local;
    for (auto& row : local.m)
    {
        for (float& value : row)
        {
            value = in.ReadFloat();
        }
    }
    // The chunk is closed before the blueprint is looked up, so an entry that makes no entity
    // still leaves the reader at the next one.
    chunky.PopChunk();

    // W = L x S in row-vector form.
    Math::Matrix43f transform;
    for (int i = 0; i < 3; ++i)
    {
        // The first three rows are axes and take the rotation alone; the position row also gets
        // the stamp's translation. With an unrotated stamp at (10, 0, 5), a local position of (2,
        // 0, 0) becomes (12, 0, 5).
        transform.SetRow(i, TimesRotation(local.Row(i), stamp));
    }
    transform.SetRow(3, TimesRotation(local.Row(3), stamp) + stamp.Row(3));

    const PropertyBagGroupManager* database = PropertyBagGroupManager::Instance();
    const PropertyBagGroup* group = database != nullptr ? database->GetGroup(name) : nullptr;
    Entity* entity = nullptr;
    if (group == nullptr)
    {
        dbTracef("Blueprint '%s' does not exist.", name.c_str());
    }
    else
    {
        Math::Vector3f position = transform.Row(3);
        // The height is looked up after the stamp transform, at the final x and z, and replaces
        // the stored one, so the entity stands on the terrain wherever the stamp is placed.
        position.y = world.GetCollisionSystem().QueryTerrainHeight(position.x, position.z,
                                                                   CollisionSystem::QT_All);
        transform.SetRow(3, position);
        // Without a player the entity is created with the invalid ID as its owner.
        const uint32_t owner = player != nullptr ? player->GetID() : Player::InvalidID;
        entity = world.CreateEntity(group, owner, position);
        if (entity != nullptr)
        {
            // The whole transform (heading, tilt from pitch and roll, the grounded position)
            // from creation on, and once more after spawning.
            entity->SetTransform(transform);
            entity->SetEntityFlag(Entity::EF_Visible);
            world.SpawnEntity(*entity, position);
            entity->SetTransform(transform);
        }
    }
    if (entity == nullptr)
    {
        // An unknown blueprint reaches this line too and so leaves two traces; a failed creation
        // leaves this one alone.
        dbTracef("Could not Create entity '%s' in gamestamp.", name.c_str());
    }
    return entity;
}
}  // namespace

// Reads the loose entities first, then the walls. A malformed count throws out of this function,
// and the entities made until then are already in the world and in `out`.
void ReadGameStamp(fs::Chunky& chunky, World& world, WallSplineManager& walls, Player* player,
                   const Math::Matrix43f& stampTransform, EntityGroupTemp& out)
{
    chunky.ReadFolderChunk("GSMP", kVersion);

    chunky.ReadFolderChunk("EFLD", kVersion);
    const uint32_t entities = ReadHead(chunky);
    for (uint32_t i = 0; i < entities; ++i)
    {
        // An entity that could not be made is skipped, so `out` can grow by fewer entries than the
        // count says.
        if (Entity* entity = ReadEntity(chunky, world, player, stampTransform))
        {
            out.push_back(entity);
        }
    }
    chunky.PopChunk();

    chunky.ReadFolderChunk("WFLD", kVersion);
    const uint32_t wallCount = ReadHead(chunky);
    for (uint32_t w = 0; w < wallCount; ++w)
    {
        // Each wall gets a new spline, looked up by what AddSpline returned; the pointer is used
        // for this wall alone and fetched afresh for the next.
        WallSpline* spline = walls.FindSpline(walls.AddSpline());
        chunky.ReadFolderChunk("WALL", kVersion);
        const uint32_t posts = ReadHead(chunky);
        // The segments are sized to the stored count up front, so a post whose entity fails keeps
        // its place and the later posts keep their index.
        spline->segments.resize(posts);
        for (uint32_t i = 0; i < posts; ++i)
        {
            if (Entity* entity = ReadEntity(chunky, world, player, stampTransform))
            {
                out.push_back(entity);
                WallSplineManager::SetSegmentEntity(*spline, i, entity);
            }
        }
        chunky.PopChunk();
    }
    chunky.PopChunk();

    chunky.PopChunk();
}

bool LoadGameStamp(const char* path, World& world, WallSplineManager& walls, Player* player,
                   const Math::Matrix43f& stampTransform, EntityGroupTemp& out)
{
    fs::ByteStreamProxy stream = fs::FilePath::OpenStream(path, fs::ByteStream::ModeRead);
    // False stands for a stream that did not open. Faulty contents surface as an exception
    // instead, and true does not promise that every entity was made.
    if (!stream.IsOpen())
    {
        return false;
    }
    fs::Chunky chunky(stream);
    ReadGameStamp(chunky, world, walls, player, stampTransform, out);
    return true;
}

bool IsValidGameStampName(std::string_view name)
{
    if (name.empty())
    {
        return false;
    }
    for (const char c : name)
    {
        // Dots, slashes, backslashes and colons are not in this set, so a name cannot leave the
        // stamp folder or bring its own extension.
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                           (c >= '0' && c <= '9') || c == '_' || c == '-';
        if (!plain)
        {
            return false;
        }
    }
    return true;
}

std::string MakeGameStampPath(std::string_view name)
{
    if (!IsValidGameStampName(name))
    {
        // The length is passed along because a string_view need not end in a null character.
        dbTracef("GAME -- Refused the game stamp name '%.*s'", static_cast<int>(name.size()),
                 name.data());
        return {};
    }
    // The name "camp_01" gives data:simulation\gamestamps\camp_01.gamestamp.
    return "data:simulation\\gamestamps\\" + std::string(name) + ".gamestamp";
}

bool LoadNamedGameStamp(std::string_view name, World& world, WallSplineManager& walls,
                        Player* player, const Math::Matrix43f& stampTransform, EntityGroupTemp& out)
{
    const std::string path = MakeGameStampPath(name);
    // A refused name yields an empty path, which stops here before any file is opened; the caller
    // sees the same false as for a file that does not open.
    return !path.empty() && LoadGameStamp(path.c_str(), world, walls, player, stampTransform, out);
}
