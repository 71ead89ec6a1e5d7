/*
 * Stores a simulation world as one chunk folder and rebuilds it from there. WriteWorldSave and
 * ReadWorldSave run through the same sections in the same order, and that order matters: squads
 * name entities by id, players name both, and controllers and actors attach to objects that must
 * already exist. Blueprints are stored as indices into a table of file names. A saved game adds
 * running state that a scenario leaves out. While reading, entities are created outside the world
 * and their ids remembered; they are spawned once the sections describing them are read. Bad
 * references throw.
 */
#include "game/gameengine/worldsave.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "engine/base/asciicase.h"
#include "engine/corvane/controller/simevent.h"
#include "engine/corvane/entity/entity.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "engine/corvane/entity/entityreference.h"
#include "engine/corvane/player.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/corvane/propertysystem/propertybaggroupmanager.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/squad/squadcontroller.h"
#include "engine/corvane/world.h"
#include "engine/debug/trace.h"
#include "engine/filesystem/bytestreamvector.h"
#include "engine/filesystem/chunky.h"
#include "engine/localizer/localizer.h"
#include "game/gameengine/worldchunk.h"
#include "game/gamemod/mod/modplayer.h"
#include "game/gamemod/mod/modworld.h"
#include "game/gamemod/simulation/animator/modactor.h"
#include "game/gamemod/simulation/controllers/spawnhelpers.h"
#include "game/gamemod/simulation/extensionids.h"
#include "game/gamemod/simulation/states/statejump.h"
#include "game/gamemodui/modui.h"

namespace
{
constexpr fs::ChunkId kWorldSaveChunk("SMEG");
constexpr fs::ChunkId kEntityBlueprintsChunk("EBPT");
constexpr fs::ChunkId kEntityListChunk("ENTL");
constexpr fs::ChunkId kEntityChunk("ENTY");
constexpr fs::ChunkId kEntityInfoChunk("ENTI");
constexpr fs::ChunkId kEntityBasicChunk("EBAS");
constexpr fs::ChunkId kEntityFullListChunk("EEFL");
constexpr fs::ChunkId kEntityFullChunk("EETC");
constexpr fs::ChunkId kEntityFullDataChunk("EEIF");
constexpr fs::ChunkId kEntityFullValuesChunk("EFUL");
constexpr fs::ChunkId kEntityIdChunk("ENID");
constexpr fs::ChunkId kSquadIdChunk("SQID");
constexpr fs::ChunkId kSquadBlueprintsChunk("SBPT");
constexpr fs::ChunkId kSquadListChunk("SQDL");
constexpr fs::ChunkId kSquadChunk("SQDD");
constexpr fs::ChunkId kSquadInfoChunk("SQDI");
constexpr fs::ChunkId kSquadMembersChunk("SQDE");
constexpr fs::ChunkId kPlayerListChunk("PLLS");
constexpr fs::ChunkId kPlayerChunk("PLYR");
constexpr fs::ChunkId kPlayerInfoChunk("INFO");
constexpr fs::ChunkId kPlayerEntitiesChunk("EGRP");
constexpr fs::ChunkId kPlayerSquadsChunk("SGRP");
constexpr fs::ChunkId kPlayerStateListChunk("EPLS");
constexpr fs::ChunkId kPlayerStateChunk("EPIC");
constexpr fs::ChunkId kPlayerStateIdChunk("PIDI");
constexpr fs::ChunkId kPlayerOutcomeChunk("PFLG");  // Player::Save's
constexpr fs::ChunkId kSimWorldChunk("WRLD");
constexpr fs::ChunkId kSimStateChunk("SIMS");
constexpr fs::ChunkId kEntityControllersChunk("ECLS");
constexpr fs::ChunkId kEntityControllerChunk("ECRT");
constexpr fs::ChunkId kSquadControllersChunk("SCLS");
constexpr fs::ChunkId kSquadControllerChunk("SCRT");
constexpr fs::ChunkId kActorsChunk("EALS");
constexpr fs::ChunkId kActorChunk("EART");
constexpr fs::ChunkId kControlGroupsChunk("CGRP");
constexpr fs::ChunkId kCameraMeshChunk("CMSH");

constexpr uint32_t kVersion = WorldSave::kVersion;
// Version 2000 had one more number after the transform; ReadEntity still accepts it and drops the
// number.
constexpr uint32_t kEntityInfoVersion = 2001;
// Version 2001 added the group of owned squads; ReadPlayer still accepts 2000, which has the
// entity group alone.
constexpr uint32_t kPlayerVersion = 2001;
constexpr uint32_t kMaxBlueprintName = 260;
constexpr uint32_t kMaxPlayerName = 256;
// The smallest stored forms: a text is its u32 length, an id a u32.
constexpr uint64_t kTextBytes = 4;
constexpr uint64_t kIdBytes = 4;
// The entity flags a world save keeps; the factory sets the others from the blueprint.
constexpr uint32_t kSavedFlags = Entity::EF_Selectable | Entity::EF_PathfindingObstacle |
                                 Entity::EF_Visible | Entity::EF_Spawned | Entity::EF_Alive;
// A saved game's running state also keeps whether the entity is held in a sync kill: a victim
// saved during the kill stays marked until the kill lets it go.
constexpr uint32_t kSavedGameFlags = kSavedFlags | Entity::EF_InSyncKill;

[[noreturn]] void Refuse(const std::string& what)
{
    throw fs::Chunky::Exception(what);
}

// Reads a u32 count of items of at least `itemBytes` each from the current data chunk.
uint32_t ReadCount(fs::Chunky& chunky, uint64_t itemBytes, const char* what)
{
    return chunky.ReadCount(itemBytes, what);
}

// Blueprint tables
struct BlueprintTable
{
    std::vector<const PropertyBagGroup*> blueprints;
    // The reverse of `blueprints`: once the table is built, index[blueprints[i]] is i. The writers
    // look up the number to store here.
    std::map<const PropertyBagGroup*, int32_t> index;
};

// Each blueprint once, by file name in descending order ignoring the case of ASCII letters.
BlueprintTable BuildBlueprintTable(const std::vector<const PropertyBagGroup*>& used)
{
    BlueprintTable table;
    for (const PropertyBagGroup* blueprint : used)
    {
        // emplace reports false for a blueprint already seen, which keeps the list free of
        // duplicates. The 0 is a placeholder until the sort has fixed the positions.
        if (blueprint != nullptr && table.index.emplace(blueprint, 0).second)
        {
            table.blueprints.push_back(blueprint);
        }
    }
    // Names that differ only in ASCII case compare equal and keep their order of first use.
    // Blueprints named "b", "A" and "c" come out as c, b, A and so get the indices 0, 1 and 2.
    std::stable_sort(
        table.blueprints.begin(), table.blueprints.end(),
        [](const PropertyBagGroup* a, const PropertyBagGroup* b)
        { return base::ToLowerAscii(a->GetFilename()) > base::ToLowerAscii(b->GetFilename()); });
    for (size_t i = 0; i < table.blueprints.size(); ++i)
    {
        table.index[table.blueprints[i]] = static_cast<int32_t>(i);
    }
    return table;
}

// Written even when the table is empty, with a count of 0, because ReadBlueprintTable expects the
// chunk unconditionally.
void WriteBlueprintTable(fs::Chunky& chunky, fs::ChunkId id, const BlueprintTable& table)
{
    chunky.WriteDataChunk(id, kVersion);
    chunky.GetAdapter().WriteUInt32(static_cast<uint32_t>(table.blueprints.size()));
    for (const PropertyBagGroup* blueprint : table.blueprints)
    {
        chunky.GetAdapter().WriteString(blueprint->GetFilename());
    }
    chunky.PopChunk();
}

// The groups of the names read; a name that names no blueprint gives null.
std::vector<const PropertyBagGroup*> ReadBlueprintTable(fs::Chunky& chunky, fs::ChunkId id)
{
    worldchunk::ReadData(chunky, id, kVersion, kVersion);
    const uint32_t count = ReadCount(chunky, kTextBytes, "blueprint");
    const PropertyBagGroupManager* database = PropertyBagGroupManager::Instance();
    std::vector<const PropertyBagGroup*> groups;
    groups.reserve(count);
    for (uint32_t i = 0; i < count; ++i)
    {
        std::string name;
        chunky.GetAdapter().ReadString(name, kMaxBlueprintName);
        // An unknown name keeps its place as null, since the stored indices count every name. With
        // the second of three names unknown, index 2 still means the third.
        groups.push_back(database != nullptr ? database->GetGroup(name) : nullptr);
    }
    chunky.PopChunk();
    return groups;
}

// Id records of an entity or squad
void WriteEntityId(fs::Chunky& chunky, const Entity& entity)
{
    chunky.WriteDataChunk(kEntityIdChunk, kVersion);
    SaveEntity(chunky.GetAdapter(), &entity);
    chunky.PopChunk();
}

// Null when the id names no entity of the world.
Entity* ReadEntityId(fs::Chunky& chunky, const World& world)
{
    worldchunk::ReadData(chunky, kEntityIdChunk, kVersion, kVersion);
    Entity* entity = LoadEntity(chunky.GetAdapter(), world);
    chunky.PopChunk();
    return entity;
}

void WriteSquadId(fs::Chunky& chunky, const Squad& squad)
{
    chunky.WriteDataChunk(kSquadIdChunk, kVersion);
    chunky.GetAdapter().WriteUInt32(squad.GetID());
    chunky.PopChunk();
}

// Null when the world has no such squad; ReadController then passes over that squad's record.
Squad* ReadSquadId(fs::Chunky& chunky, const World& world)
{
    worldchunk::ReadData(chunky, kSquadIdChunk, kVersion, kVersion);
    const uint32_t id = chunky.GetAdapter().ReadUInt32();
    chunky.PopChunk();
    return world.GetSquadFromID(id);
}

// An id group: u32 count, then the ids.
void WriteIdGroup(fs::Chunky& chunky, fs::ChunkId id, const std::vector<uint32_t>& ids)
{
    chunky.WriteDataChunk(id, kVersion);
    chunky.GetAdapter().WriteUInt32(static_cast<uint32_t>(ids.size()));
    for (uint32_t member : ids)
    {
        chunky.GetAdapter().WriteUInt32(member);
    }
    chunky.PopChunk();
}

// Returns the ids as stored, without looking them up. What an unknown id means is up to the
// caller: ReadSquad refuses it, ReadPlayer ignores it.
std::vector<uint32_t> ReadIdGroup(fs::Chunky& chunky, fs::ChunkId id)
{
    worldchunk::ReadData(chunky, id, kVersion, kVersion);
    const uint32_t count = ReadCount(chunky, kIdBytes, id.ToString().c_str());
    std::vector<uint32_t> ids(count);
    for (uint32_t& member : ids)
    {
        member = chunky.GetAdapter().ReadUInt32();
    }
    chunky.PopChunk();
    return ids;
}

bool IsFinite(const Math::Vector3f& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// The triple product of the three axis rows: 1 for a right-handed set of perpendicular unit axes,
// -1 for a mirrored one, and nearer 0 the more the axes lean together. SanitiseTransform tests
// against 1.
float Determinant(const Math::Matrix43f& t)
{
    return Math::Dot(t.Row(0), Math::Cross(t.Row(1), t.Row(2)));
}

// Where a saved game puts the entity: an entity in the middle of a jump goes back to where the
// jump began (the flight is not saved); a scenario takes the position as it is.
Math::Vector3f SavedPosition(const Entity& entity, bool savedGame)
{
    Math::Vector3f start;
    if (savedGame && StateJump::GetActiveJumpStart(entity, start))
    {
        return start;
    }
    return entity.GetPosition();
}

// Entity data
void WriteEntity(fs::Chunky& chunky, const Entity& entity, int32_t blueprintIndex, bool savedGame)
{
    chunky.WriteFolderChunk(kEntityChunk, kVersion);
    chunky.WriteDataChunk(kEntityInfoChunk, kEntityInfoVersion);
    fs::ByteStreamAdapter& out = chunky.GetAdapter();
    out.WriteUInt32(entity.GetID());
    out.WriteInt32(blueprintIndex);
    Math::Matrix43f transform = GetEntityPlacement(entity);
    // Rows 0 to 2 are the axes and row 3 is the position. Only the position is replaced for an
    // entity in mid-jump; its axes stay as they are at the save.
    transform.SetRow(3, SavedPosition(entity, savedGame));
    for (int row = 0; row < 4; ++row)
    {
        fs::WriteVector3(out, transform.Row(row));
    }
    chunky.PopChunk();
    // The basic data: the flags the save keeps.
    chunky.WriteDataChunk(kEntityBasicChunk, kVersion);
    // Flags outside kSavedFlags are masked off here and masked again in ApplyFlags when read.
    chunky.GetAdapter().WriteUInt32(entity.GetEntityFlags() & kSavedFlags);
    chunky.PopChunk();
    chunky.PopChunk();
}

// The running state a saved game adds: exact placement, size and flags.
void WriteEntityFull(fs::Chunky& chunky, const Entity& entity)
{
    // The id comes first, in a chunk of its own, so that the reader can find the entity the values
    // belong to.
    chunky.WriteFolderChunk(kEntityFullChunk, kVersion);
    WriteEntityId(chunky, entity);
    chunky.WriteFolderChunk(kEntityFullDataChunk, kVersion);
    chunky.WriteDataChunk(kEntityFullValuesChunk, kVersion);
    fs::ByteStreamAdapter& out = chunky.GetAdapter();
    fs::WriteVector3(out, SavedPosition(entity, true));
    fs::WriteVector3(out, entity.GetHeading());
    fs::WriteVector3(out, entity.GetSize());
    // All flags are written; ReadEntityFull takes over only those in kSavedGameFlags.
    out.WriteUInt32(entity.GetEntityFlags());
    chunky.PopChunk();
    chunky.PopChunk();
    chunky.PopChunk();
}

// What the reader remembers until the entities are restored.
struct LoadedEntities
{
    // Has to be in ascending order once the entity list is read: ReadEntityFull searches it with
    // lower_bound, and the restore loop with binary_search.
    std::vector<uint32_t> spawned;  // ids of those saved while in the world
};

// Replaces the `kept` bits of the entity and leaves its others as the factory set them. EF_Spawned
// is cleared but not set again, because the entity is not in the world yet; SpawnEntity puts it
// there later. Saved flags of Visible and Spawned thus leave Visible set, and Selectable, Alive
// and Spawned clear.
void ApplyFlags(Entity& entity, uint32_t flags, uint32_t kept = kSavedFlags)
{
    entity.ClearEntityFlag(kept);
    entity.SetEntityFlag(flags & kept & ~Entity::EF_Spawned);
}

// Creates one entity from its record, without an owner and outside the world. ReadPlayer assigns
// the owner later, and the restore loop in ReadWorldSave spawns it if its id was remembered in
// `loaded`.
void ReadEntity(fs::Chunky& chunky, World& world,
                const std::vector<const PropertyBagGroup*>& blueprints, LoadedEntities& loaded)
{
    worldchunk::ReadFolder(chunky, kEntityChunk, kVersion, kVersion);
    const uint32_t infoVersion =
        worldchunk::ReadData(chunky, kEntityInfoChunk, 2000, kEntityInfoVersion).GetVersion();
    fs::ByteStreamAdapter& in = chunky.GetAdapter();
    // The id, the blueprint index and the transform's 12 floats, read as one run.
    uint32_t fields[14];
    in.ReadArray(fields, std::size(fields));
    const uint32_t id = fields[0];
    const auto index = static_cast<int32_t>(fields[1]);
    Math::Matrix43f transform;
    for (int row = 0; row < 4; ++row)
    {
        // The floats start at fields[2], three to a row: row 0 is fields[2] to fields[4], and row
        // 3, the position, is fields[11] to fields[13].
        const uint32_t* v = &fields[2 + 3 * row];
        // The words hold the bit patterns of floats, so they are reinterpreted; a numeric
        // conversion would turn 1.0f, stored as 0x3F800000, into 1065353216.
        transform.SetRow(row, {std::bit_cast<float>(v[0]), std::bit_cast<float>(v[1]),
                               std::bit_cast<float>(v[2])});
    }
    if (infoVersion == 2000)
    {
        in.ReadUInt32();  // no longer used
    }
    chunky.PopChunk();
    if (index < 0 || static_cast<size_t>(index) >= blueprints.size() ||
        blueprints[static_cast<size_t>(index)] == nullptr)
    {
        // Also reached for an index in range whose blueprint name was not found, as there would be
        // nothing to build the entity from.
        Refuse("Invalid entity blueprint index");
    }
    // Has to come before the creation, which already uses the position row.
    transform = WorldSave::SanitiseTransform(transform);
    Entity* entity = world.CreateEntityWithID(id, blueprints[static_cast<size_t>(index)],
                                              Player::InvalidID, transform.Row(3));
    if (entity == nullptr)
    {
        Refuse("Invalid entity id " + std::to_string(id));
    }
    // The heading is the third axis flattened onto the ground plane. An axis pointing straight up
    // or down leaves a zero vector that cannot be normalised, and the entity then keeps the
    // heading it was created with.
    const Math::Vector3f axis = transform.Row(2);
    const Math::Vector3f ground{axis.x, 0.0f, axis.z};
    if (Math::LengthSq(ground) > 0.0f)
    {
        entity->SetHeading(Math::Normalized(ground));
    }
    entity->SetUp(transform.Row(1));
    worldchunk::ReadData(chunky, kEntityBasicChunk, kVersion, kVersion);
    const uint32_t flags = chunky.GetAdapter().ReadUInt32();
    chunky.PopChunk();
    ApplyFlags(*entity, flags);
    // ApplyFlags drops the spawned bit, so the id list is what carries it to the end of the load.
    if ((flags & Entity::EF_Spawned) != 0)
    {
        loaded.spawned.push_back(id);
    }
    chunky.PopChunk();
}

// Puts the exact values of a saved game over what ReadEntity set from the basic record. It has to
// run after the whole entity list, when the entities exist and the spawned ids are sorted.
void ReadEntityFull(fs::Chunky& chunky, const World& world, LoadedEntities& loaded)
{
    worldchunk::ReadFolder(chunky, kEntityFullChunk, kVersion, kVersion);
    Entity* entity = ReadEntityId(chunky, world);
    worldchunk::ReadFolder(chunky, kEntityFullDataChunk, kVersion, kVersion);
    worldchunk::ReadData(chunky, kEntityFullValuesChunk, kVersion, kVersion);
    fs::ByteStreamAdapter& in = chunky.GetAdapter();
    const Math::Vector3f position = fs::ReadVector3<Math::Vector3f>(in);
    const Math::Vector3f heading = fs::ReadVector3<Math::Vector3f>(in);
    const Math::Vector3f size = fs::ReadVector3<Math::Vector3f>(in);
    const uint32_t flags = in.ReadUInt32();
    chunky.PopChunk();
    chunky.PopChunk();
    chunky.PopChunk();
    // Tested after the record has been read to its end, so that a record of an unknown entity is
    // passed over and the container stands at the next one.
    if (entity == nullptr)
    {
        return;
    }
    // One NaN or infinite component would spread through later arithmetic on position, heading or
    // size, so the record is refused before any of the three is applied.
    if (!IsFinite(position) || !IsFinite(heading) || !IsFinite(size))
    {
        Refuse("Invalid entity data for entity " + std::to_string(entity->GetID()));
    }
    entity->SetPosition(position);
    entity->SetHeading(heading);
    entity->SetSize(size);
    ApplyFlags(*entity, flags, kSavedGameFlags);
    auto& spawned = loaded.spawned;
    // lower_bound finds either the id or the place where it belongs, so the list stays sorted.
    // With {3, 7} and entity 5 marked as spawned, `at` points to 7 and the insert gives {3, 5, 7}.
    const auto at = std::lower_bound(spawned.begin(), spawned.end(), entity->GetID());
    const bool wasSpawned = at != spawned.end() && *at == entity->GetID();
    if ((flags & Entity::EF_Spawned) != 0 && !wasSpawned)
    {
        spawned.insert(at, entity->GetID());
    }
    else if ((flags & Entity::EF_Spawned) == 0 && wasSpawned)
    {
        spawned.erase(at);
    }
}

// An entity a save writes: one whose blueprint it can name. A scenario leaves out the entities
// marked not serialisable (a dying one that is deleted when dead); a saved game keeps them, as
// they stay in the world until they are deleted and the match resumed from it must go on as the
// saved one did.
bool IsWritable(const Entity* entity, bool savedGame)
{
    return entity->GetBlueprint() != nullptr && (savedGame || entity->IsSerializable());
}

// Squads
void WriteSquad(fs::Chunky& chunky, const Squad& squad, int32_t blueprintIndex, const World& world,
                bool savedGame)
{
    chunky.WriteFolderChunk(kSquadChunk, kVersion);
    chunky.WriteDataChunk(kSquadInfoChunk, kVersion);
    chunky.GetAdapter().WriteUInt32(squad.GetID());
    chunky.GetAdapter().WriteInt32(blueprintIndex);
    chunky.PopChunk();
    std::vector<uint32_t> members;
    for (uint32_t id : squad.GetMemberIDs())
    {
        const Entity* member = world.GetEntityFromID(id);
        // ReadSquad refuses a member that the world does not have, so a member that fails the
        // entity list's own test has to be left out here too.
        if (member != nullptr && IsWritable(member, savedGame))
        {
            members.push_back(id);
        }
    }
    WriteIdGroup(chunky, kSquadMembersChunk, members);
    chunky.PopChunk();
}

// Entities have to be read before squads: each member id must name an existing entity, or the load
// is refused. The squad starts without an owner and gets one in ReadPlayer.
void ReadSquad(fs::Chunky& chunky, World& world,
               const std::vector<const PropertyBagGroup*>& blueprints)
{
    worldchunk::ReadFolder(chunky, kSquadChunk, kVersion, kVersion);
    worldchunk::ReadData(chunky, kSquadInfoChunk, kVersion, kVersion);
    const uint32_t id = chunky.GetAdapter().ReadUInt32();
    const int32_t index = chunky.GetAdapter().ReadInt32();
    chunky.PopChunk();
    if (index < 0 || static_cast<size_t>(index) >= blueprints.size())
    {
        Refuse("Invalid squad blueprint index");
    }
    // The members are looked up before the squad is created, so a bad id ends the load without
    // leaving a half-filled squad.
    std::vector<Entity*> members;
    for (uint32_t memberId : ReadIdGroup(chunky, kSquadMembersChunk))
    {
        Entity* member = world.GetEntityFromID(memberId);
        if (member == nullptr)
        {
            Refuse("Invalid squad entity id");
        }
        members.push_back(member);
    }
    Squad* squad =
        world.CreateSquadWithID(id, blueprints[static_cast<size_t>(index)], Player::InvalidID);
    if (squad == nullptr)
    {
        Refuse("Invalid squad id " + std::to_string(id));
    }
    for (Entity* member : members)
    {
        squad->AddEntity(*member);
    }
    chunky.PopChunk();
}

// Players
void WritePlayer(fs::Chunky& chunky, const Player& player, const std::vector<Entity*>& entities,
                 const std::vector<Squad*>& squads)
{
    // Owners are not stored with entities or squads; each player carries the ids it owns instead.
    // Only objects from the two lists passed in are considered, so no id is stored for an object
    // the save left out.
    chunky.WriteFolderChunk(kPlayerChunk, kPlayerVersion);
    chunky.WriteDataChunk(kPlayerInfoChunk, kVersion);
    chunky.GetAdapter().WriteUInt32(player.GetID());
    chunky.GetAdapter().WriteString(std::u16string_view(player.GetName().GetText()));
    chunky.PopChunk();
    std::vector<uint32_t> owned;
    for (const Entity* entity : entities)
    {
        if (entity->GetOwnerID() == player.GetID())
        {
            owned.push_back(entity->GetID());
        }
    }
    WriteIdGroup(chunky, kPlayerEntitiesChunk, owned);
    // The squads in the order the player's list has them (the load lists them in that order),
    // then any the player owns but does not list, in id order.
    owned.clear();
    std::set<uint32_t> written;
    for (const Squad* squad : squads)
    {
        if (squad->GetOwnerID() == player.GetID())
        {
            written.insert(squad->GetID());
        }
    }
    for (uint32_t id : player.GetSquads())
    {
        // Erasing from the set both tests that the squad was written and keeps it from being
        // listed twice. With {4, 6, 9} written and a player list of 9, 4, 9, the loop gives 9, 4,
        // and the remaining 6 is appended below.
        if (written.erase(id) != 0)
        {
            owned.push_back(id);
        }
    }
    owned.insert(owned.end(), written.begin(), written.end());
    WriteIdGroup(chunky, kPlayerSquadsChunk, owned);
    chunky.PopChunk();
}

// A ModWorld makes its own kind of player, and any other world gets the core one. Null is possible
// from the former and is refused by ReadPlayer.
std::unique_ptr<Player> MakePlayer(const World& world, uint32_t id)
{
    if (const auto* modWorld = dynamic_cast<const ModWorld*>(&world))
    {
        return modWorld->CreateModPlayer(id);
    }
    return std::make_unique<Player>(id);
}

// Adds the player to the world first and then hands over its objects, because the owner changes
// refer to the player by id. Entities and squads have to exist by now; ids that name none are
// ignored.
void ReadPlayer(fs::Chunky& chunky, World& world, bool savedGame)
{
    const uint32_t version =
        worldchunk::ReadFolder(chunky, kPlayerChunk, 2000, kPlayerVersion).GetVersion();
    worldchunk::ReadData(chunky, kPlayerInfoChunk, kVersion, kVersion);
    const uint32_t id = chunky.GetAdapter().ReadUInt32();
    std::u16string name;
    chunky.GetAdapter().ReadString(name, kMaxPlayerName);
    chunky.PopChunk();
    std::unique_ptr<Player> made = MakePlayer(world, id);
    // An id that is already taken is refused before AddPlayer is tried.
    if (made == nullptr || world.GetPlayerFromID(id) != nullptr)
    {
        Refuse("Invalid player id " + std::to_string(id));
    }
    made->SetName(Localizer::ConvertLocIDToString(name));
    if (!world.AddPlayer(std::move(made)))
    {
        Refuse("Invalid player id " + std::to_string(id));
    }
    // A saved game's players put their own entity lists back as they were (a scenario's
    // entities join their owners' lists here).
    const std::vector<uint32_t> owned = ReadIdGroup(chunky, kPlayerEntitiesChunk);
    auto* modWorld = savedGame ? dynamic_cast<ModWorld*>(&world) : nullptr;
    if (modWorld != nullptr)
    {
        // Set just around the entity loop and for saved games only, so that the world can tell
        // owners being put back from owners changing in play.
        modWorld->SetRestoringOwners(true);
    }
    for (uint32_t entityId : owned)
    {
        if (Entity* entity = world.GetEntityFromID(entityId))
        {
            world.ChangeEntityOwner(*entity, id);
        }
    }
    if (modWorld != nullptr)
    {
        modWorld->SetRestoringOwners(false);
    }
    // In a version 2000 record the squads get no owner here; RepairOwnerlessSquads deals with
    // those still without one at the end of the load.
    if (version >= 2001)
    {
        for (uint32_t squadId : ReadIdGroup(chunky, kPlayerSquadsChunk))
        {
            if (Squad* squad = world.GetSquadFromID(squadId))
            {
                world.ChangeSquadOwner(*squad, id);
            }
        }
    }
    chunky.PopChunk();
}

void WritePlayerState(fs::Chunky& chunky, const Player& player)
{
    chunky.WriteFolderChunk(kPlayerStateChunk, kVersion);
    chunky.WriteDataChunk(kPlayerStateIdChunk, kVersion);
    // The id has a chunk of its own in front, so ReadPlayerState can find the player before it
    // decides who reads the rest.
    chunky.GetAdapter().WriteUInt32(player.GetID());
    chunky.PopChunk();
    // A game player writes the core player's chunk first in its own folder.
    if (const auto* modPlayer = dynamic_cast<const ModPlayer*>(&player))
    {
        modPlayer->Save(chunky);
    }
    else
    {
        player.Save(chunky);
    }
    chunky.PopChunk();
}

void ReadPlayerState(fs::Chunky& chunky, World& world)
{
    worldchunk::ReadFolder(chunky, kPlayerStateChunk, kVersion, kVersion);
    worldchunk::ReadData(chunky, kPlayerStateIdChunk, kVersion, kVersion);
    const uint32_t id = chunky.GetAdapter().ReadUInt32();
    chunky.PopChunk();
    Player* player = world.GetPlayerFromID(id);
    // The core player's chunk outside the game player's folder: a plain player's, or a game
    // player's in saves from before the folder held it (older still have none).
    if (player != nullptr)
    {
        player->Load(chunky);
    }
    // A record of an unknown player is skipped.
    else if (fs::Chunky::ChunkHeader next;
             chunky.PeekNextChunk(next) && next.GetId() == kPlayerOutcomeChunk)
    {
        chunky.SkipNextChunk();
    }
    // dynamic_cast of a null pointer gives null, so an unknown player passes through here as well,
    // and closing the folder leaves its data behind.
    if (auto* modPlayer = dynamic_cast<ModPlayer*>(player))
    {
        modPlayer->Load(chunky);
    }
    chunky.PopChunk();
}

// The simulation world's own state: the clock, the random stream, the control-flow log and the
// next entity and squad ids. A scenario takes all of them from the match, so only a saved game
// carries them.
void WriteSimWorld(fs::Chunky& chunky, const World& world, bool savedGame)
{
    chunky.WriteFolderChunk(kSimWorldChunk, kVersion);
    // ReadSimState takes these values in the same order. The folder is written for a scenario too,
    // where it holds only what the ModWorld adds.
    if (savedGame)
    {
        chunky.WriteDataChunk(kSimStateChunk, kVersion);
        fs::ByteStreamAdapter& out = chunky.GetAdapter();
        out.WriteUInt32(world.GetTick());
        out.WriteUInt32(world.GetRandomSeed());
        out.WriteUInt32(world.GetRandomDrawCount());
        out.WriteBool(world.IsGameOver());
        out.WriteUInt32(world.GetControlCRC());
        out.WriteUInt32(world.GetControlCount());
        out.WriteUInt32(world.GetNextEntityID());
        out.WriteUInt32(world.GetNextSquadID());
        chunky.PopChunk();
    }
    if (const auto* modWorld = dynamic_cast<const ModWorld*>(&world))
    {
        modWorld->OnSave(chunky, savedGame);
    }
    chunky.PopChunk();
}

// Reads the whole chunk before applying anything, so an error during the reads leaves the world's
// clock, random stream and ids alone.
void ReadSimState(fs::Chunky& chunky, World& world)
{
    worldchunk::ReadData(chunky, kSimStateChunk, kVersion, kVersion);
    fs::ByteStreamAdapter& in = chunky.GetAdapter();
    const uint32_t tick = in.ReadUInt32();
    const uint32_t seed = in.ReadUInt32();
    const uint32_t draws = in.ReadUInt32();
    const bool gameOver = in.ReadBool();
    const uint32_t controlCRC = in.ReadUInt32();
    const uint32_t controlCount = in.ReadUInt32();
    const uint32_t nextEntityID = in.ReadUInt32();
    const uint32_t nextSquadID = in.ReadUInt32();
    chunky.PopChunk();
    world.SetTick(tick);
    world.SetRandomSeed(seed);
    // The seed alone would restart the stream; the number of draws made since places it where the
    // saved match stood.
    world.SetRandomDrawCount(draws);
    // The flag is only ever raised here; a save of a running match leaves the world's own state as
    // it is.
    if (gameOver)
    {
        world.SetGameOver();
    }
    world.RestoreControlLog(controlCRC, controlCount);
    // Ids freed before the save stay unused, as in the match that was saved.
    world.RaiseNextEntityID(nextEntityID);
    world.RaiseNextSquadID(nextSquadID);
}

// Runs after entities, squads and players have been made, so the saved clock and random state
// replace whatever their creation left behind.
void ReadSimWorld(fs::Chunky& chunky, bool savedGame, World& world)
{
    worldchunk::ReadFolder(chunky, kSimWorldChunk, kVersion, kVersion);
    if (savedGame)
    {
        ReadSimState(chunky, world);
    }
    if (auto* modWorld = dynamic_cast<ModWorld*>(&world))
    {
        modWorld->OnLoad(chunky);
    }
    chunky.PopChunk();
}

// Controllers and actors
template <typename Object, typename WriteId>
void WriteController(fs::Chunky& chunky, fs::ChunkId id, const Object& object, WriteId writeId)
{
    // An object without a controller gets no record, and the reader therefore matches records to
    // objects by id, not by position.
    if (object.GetController() == nullptr)
    {
        return;
    }
    chunky.WriteFolderChunk(id, kVersion);
    writeId(chunky, object);
    // A controller that cannot be saved ends the whole save with an exception, instead of leaving
    // a record the load could not use.
    if (!object.GetController()->Save(chunky))
    {
        Refuse("Unable to save the controller of " + std::to_string(object.GetID()));
    }
    chunky.PopChunk();
}

// The caller has already entered the record's folder and read the id; this loads the rest and
// closes the folder. A null object, or one without a controller, has its data passed over, while
// data the controller rejects ends the load.
template <typename Object>
void ReadController(fs::Chunky& chunky, fs::ChunkId id, Object* object)
{
    if (object != nullptr && object->GetController() != nullptr &&
        !object->GetController()->Load(chunky))
    {
        Refuse("Invalid controller data in " + id.ToString());
    }
    chunky.PopChunk();
}

void WriteControlGroups(fs::Chunky& chunky, const World& world)
{
    chunky.WriteDataChunk(kControlGroupsChunk, kVersion);
    ModUI* ui = ModUI::Instance();
    // Without a user interface, the groups a load left pending are written back, so saving before
    // an interface has taken them over does not lose them.
    const WorldSave::ControlGroups groups = ui != nullptr
                                                ? ui->GetControlGroups().GetSaveForm(world)
                                                : WorldSave::GetPendingControlGroups();
    // Counts are nested in one data chunk: the groups {5, 8} and {} are written as 2, 2, 5, 8, 0.
    chunky.GetAdapter().WriteUInt32(static_cast<uint32_t>(groups.size()));
    for (const std::vector<uint32_t>& group : groups)
    {
        chunky.GetAdapter().WriteUInt32(static_cast<uint32_t>(group.size()));
        for (uint32_t member : group)
        {
            chunky.GetAdapter().WriteUInt32(member);
        }
    }
    chunky.PopChunk();
}

WorldSave::ControlGroups ReadControlGroups(fs::Chunky& chunky)
{
    worldchunk::ReadData(chunky, kControlGroupsChunk, kVersion, kVersion);
    // The smallest group is an empty one, which still takes its 4-byte count, so the size of an id
    // serves as the minimum for a group too.
    WorldSave::ControlGroups groups(ReadCount(chunky, kIdBytes, "control group"));
    for (std::vector<uint32_t>& group : groups)
    {
        group.resize(ReadCount(chunky, kIdBytes, "control group member"));
        for (uint32_t& member : group)
        {
            member = chunky.GetAdapter().ReadUInt32();
        }
    }
    chunky.PopChunk();
    return groups;
}

// Squads without an owner player, last to first: an empty one is deleted, any other goes to
// the first player.
void RepairOwnerlessSquads(World& world)
{
    // Walks its own list of pointers, so deleting a squad from the world does not disturb the
    // loop.
    const std::vector<Squad*> squads = world.GetSquadsInIdOrder();
    for (auto it = squads.rbegin(); it != squads.rend(); ++it)
    {
        Squad* squad = *it;
        if (world.GetPlayerFromID(squad->GetOwnerID()) != nullptr)
        {
            continue;
        }
        const std::string name =
            squad->GetBlueprint() != nullptr ? squad->GetBlueprint()->GetFilename() : "";
        Player* first = world.GetPlayerAt(0);
        // With no players at all there is nobody to take the squad, so it is deleted even when it
        // has members.
        if (squad->GetMemberCount() == 0 || first == nullptr)
        {
            dbTracef("Warning: The squad '%s' has no owner and is empty, it will be deleted.",
                     name.c_str());
            world.DeleteSquad(squad->GetID());
            continue;
        }
        dbTracef("Warning: The squad '%s' has no owner, it will be assigned to player 1.",
                 name.c_str());
        world.ChangeSquadOwner(*squad, first->GetID());
    }
}

}  // namespace

// Hands out a reference to the groups kept by the global ControlGroups, so assigning to the result
// replaces them. ReadWorldSave fills them and WriteControlGroups falls back on them. The leading
// :: is needed because inside WorldSave the plain name means the list type.
WorldSave::ControlGroups& WorldSave::GetPendingControlGroups()
{
    return ::ControlGroups::GetPending();
}

// Repairs the position and the axes independently of each other: a bad position does not cost the
// entity its orientation, nor the reverse. A transform that passes both tests comes back
// unchanged.
Math::Matrix43f WorldSave::SanitiseTransform(const Math::Matrix43f& saved)
{
    Math::Matrix43f transform = saved;
    const Math::Vector3f position = saved.Row(3);
    // Both comparisons are false for NaN, so this form also catches a component that is not a
    // number.
    const auto inside = [](float v) { return v >= -kPositionLimit && v <= kPositionLimit; };
    if (!(inside(position.x) && inside(position.y) && inside(position.z)))
    {
        // One bad component replaces all three, as the remaining two alone would not give a
        // meaningful place.
        transform.SetRow(3, {0.0f, 100.0f, 0.0f});
    }
    // Unit length alone does not show that the axes are perpendicular. Two unit axes 60 degrees
    // apart, with the third perpendicular to both, give a determinant of about 0.866, and a
    // mirrored set gives -1; both are rebuilt.
    if (!(transform.HasUnitAxes() && std::fabs(Determinant(transform) - 1.0f) <= 0.000002f))
    {
        const Math::Vector3f up = saved.Row(1);
        bool rebuilt = IsFinite(up) && Math::LengthSq(up) > 0.0f;
        if (rebuilt)
        {
            const Math::Vector3f y = Math::Normalized(up);
            // Keeps the direction of the up axis, takes the third axis perpendicular to it and to
            // the saved first one, and then derives the first again; the saved third row is not
            // used. Rows (2, 0, 0) and (0, 3, 0) give y = (0, 1, 0), z = (0, 0, 1) and x = (1, 0,
            // 0).
            const Math::Vector3f zDir = Math::Cross(saved.Row(0), y);
            // The cross product is zero when the first axis is zero or parallel to the up axis; no
            // third direction can be found then.
            rebuilt = IsFinite(zDir) && Math::LengthSq(zDir) > 0.0f;
            if (rebuilt)
            {
                const Math::Vector3f z = Math::Normalized(zDir);
                const Math::Vector3f x = Math::Normalized(Math::Cross(y, z));
                transform.SetRow(0, x);
                transform.SetRow(1, y);
                transform.SetRow(2, z);
            }
        }
        if (!rebuilt)
        {
            // Taken when the up axis is zero or not finite, or when no third axis could be
            // derived.
            transform.Set33(Math::Matrix33f::Identity());
        }
    }
    return transform;
}

// The order of the sections is the file format, and ReadWorldSave has to be changed along with it.
// Each section is written even when it has no entries, since most are read without a test for
// their presence. The mode only decides whether the saved-game sections are added.
void WorldSave::WriteWorldSave(fs::Chunky& chunky, World& world, int32_t mode)
{
    const bool savedGame = mode == kModeSavedGame;
    chunky.WriteFolderChunkName(kWorldSaveChunk, kVersion, "World");

    std::vector<Entity*> entities;
    world.CollectEntities(entities, false);
    // This one filtered list feeds the blueprint table, both entity lists, the players, the
    // controllers and the actors, so the sections agree on which entities exist and the index.at
    // lookup below finds each blueprint.
    std::erase_if(entities,
                  [savedGame](const Entity* entity) { return !IsWritable(entity, savedGame); });
    std::vector<const PropertyBagGroup*> used;
    used.reserve(entities.size());
    for (const Entity* entity : entities)
    {
        used.push_back(entity->GetBlueprint());
    }
    const BlueprintTable entityTable = BuildBlueprintTable(used);
    WriteBlueprintTable(chunky, kEntityBlueprintsChunk, entityTable);
    chunky.WriteFolderChunk(kEntityListChunk, kVersion);
    for (const Entity* entity : entities)
    {
        WriteEntity(chunky, *entity, entityTable.index.at(entity->GetBlueprint()), savedGame);
    }
    chunky.PopChunk();
    if (savedGame)
    {
        chunky.WriteFolderChunk(kEntityFullListChunk, kVersion);
        for (const Entity* entity : entities)
        {
            WriteEntityFull(chunky, *entity);
        }
        chunky.PopChunk();
    }

    std::vector<Squad*> squads;
    world.CollectSquads(squads);
    // A squad without a blueprint has no entry in the table and could not be given an index, so it
    // is dropped from the later sections too.
    std::erase_if(squads, [](const Squad* squad) { return squad->GetBlueprint() == nullptr; });
    used.clear();
    used.reserve(squads.size());
    for (const Squad* squad : squads)
    {
        used.push_back(squad->GetBlueprint());
    }
    const BlueprintTable squadTable = BuildBlueprintTable(used);
    WriteBlueprintTable(chunky, kSquadBlueprintsChunk, squadTable);
    chunky.WriteFolderChunk(kSquadListChunk, kVersion);
    for (const Squad* squad : squads)
    {
        WriteSquad(chunky, *squad, squadTable.index.at(squad->GetBlueprint()), world, savedGame);
    }
    chunky.PopChunk();

    chunky.WriteFolderChunk(kPlayerListChunk, kVersion);
    for (size_t i = 0; i < world.GetPlayerCount(); ++i)
    {
        WritePlayer(chunky, *world.GetPlayerAt(i), entities, squads);
    }
    chunky.PopChunk();
    if (savedGame)
    {
        chunky.WriteFolderChunk(kPlayerStateListChunk, kVersion);
        for (size_t i = 0; i < world.GetPlayerCount(); ++i)
        {
            WritePlayerState(chunky, *world.GetPlayerAt(i));
        }
        chunky.PopChunk();
    }

    WriteSimWorld(chunky, world, savedGame);

    if (savedGame)
    {
        chunky.WriteFolderChunk(kEntityControllersChunk, kVersion);
        for (const Entity* entity : entities)
        {
            WriteController(chunky, kEntityControllerChunk, *entity, WriteEntityId);
        }
        chunky.PopChunk();
        chunky.WriteFolderChunk(kSquadControllersChunk, kVersion);
        for (const Squad* squad : squads)
        {
            WriteController(chunky, kSquadControllerChunk, *squad, WriteSquadId);
        }
        chunky.PopChunk();
    }

    chunky.WriteFolderChunk(kActorsChunk, kVersion);
    for (const Entity* entity : entities)
    {
        // Entities with no actor, or with one that is not a ModActor, get no record. Unlike the
        // controllers, this section is written for scenarios as well.
        if (const auto* actor = dynamic_cast<const ModActor*>(entity->GetActor()))
        {
            chunky.WriteFolderChunk(kActorChunk, kVersion);
            WriteEntityId(chunky, *entity);
            actor->Save(chunky);
            chunky.PopChunk();
        }
    }
    chunky.PopChunk();
    if (savedGame)
    {
        WriteControlGroups(chunky, world);
        // The camera height mesh as it stands (a script may have rebuilt it).
        world.GetCameraHeightMesh().Save(chunky);
    }
    chunky.PopChunk();
}

namespace
{
// The game-loaded event to every entity controller, then every squad controller, in id order:
// the values an extension keeps back while the world is read take effect now.
void SendGameLoaded(World& world)
{
    // Sent by ReadWorldSave after loading mode has ended and the entities have been restored.
    const SimEvent loaded(SimEvent::SE_GameLoaded);
    for (Entity* entity : world.GetEntitiesInIdOrder())
    {
        if (EntityController* controller = entity->GetController())
        {
            controller->SendEvent(loaded);
        }
    }
    for (Squad* squad : world.GetSquadsInIdOrder())
    {
        if (SquadController* controller = squad->GetController())
        {
            controller->SendEvent(loaded);
        }
    }
}

// Marks the world as reading a saved game while it lives, however the read ends: objects made
// for the read draw nothing at creation and owners handed back change no running state, since
// the saved controllers bring theirs.
class SavedGameReading
{
public:
    // For a scenario the pointer stays null, which makes both this and End do nothing.
    SavedGameReading(World& world, bool savedGame) : m_world(savedGame ? &world : nullptr)
    {
        if (m_world != nullptr)
        {
            m_world->SetLoading(true);
        }
    }
    // Runs when an exception leaves ReadWorldSave as well, so a failed read does not keep the
    // world in loading mode.
    ~SavedGameReading() { End(); }
    // A copy would end the loading mode a second time, possibly while the original is still in
    // use.
    SavedGameReading(const SavedGameReading&) = delete;
    SavedGameReading& operator=(const SavedGameReading&) = delete;
    // Clearing the pointer lets the explicit call in ReadWorldSave and the destructor follow each
    // other without switching the mode twice.
    void End()
    {
        if (m_world != nullptr)
        {
            m_world->SetLoading(false);
            m_world = nullptr;
        }
    }

private:
    // Null for a scenario, and once the reading has ended.
    World* m_world;
};
}  // namespace

// Rebuilds the world in the order WriteWorldSave stored it, then spawns, restores and repairs. An
// exception leaves the objects made so far in the world, so after a failure the caller has to
// discard it; LoadWorld does so by destroying the whole engine world.
void WorldSave::ReadWorldSave(fs::Chunky& chunky, bool savedGame, World& world)
{
    worldchunk::ReadFolder(chunky, kWorldSaveChunk, kVersion, kNewestReadVersion);
    SavedGameReading reading(world, savedGame);

    const std::vector<const PropertyBagGroup*> entityBlueprints =
        ReadBlueprintTable(chunky, kEntityBlueprintsChunk);
    LoadedEntities loaded;
    worldchunk::ReadFolder(chunky, kEntityListChunk, kVersion, kVersion);
    while (worldchunk::NextIsFolder(chunky, kEntityChunk))
    {
        ReadEntity(chunky, world, entityBlueprints, loaded);
    }
    chunky.PopChunk();
    // Entities are stored in id order, so this is normally sorted already.
    if (!std::is_sorted(loaded.spawned.begin(), loaded.spawned.end()))
    {
        std::sort(loaded.spawned.begin(), loaded.spawned.end());
    }
    // The sort above has to come first, because ReadEntityFull searches and edits the list of
    // spawned ids in place.
    if (savedGame)
    {
        worldchunk::ReadFolder(chunky, kEntityFullListChunk, kVersion, kVersion);
        while (worldchunk::NextIsFolder(chunky, kEntityFullChunk))
        {
            ReadEntityFull(chunky, world, loaded);
        }
        chunky.PopChunk();
    }

    const std::vector<const PropertyBagGroup*> squadBlueprints =
        ReadBlueprintTable(chunky, kSquadBlueprintsChunk);
    worldchunk::ReadFolder(chunky, kSquadListChunk, kVersion, kVersion);
    while (worldchunk::NextIsFolder(chunky, kSquadChunk))
    {
        ReadSquad(chunky, world, squadBlueprints);
    }
    chunky.PopChunk();

    worldchunk::ReadFolder(chunky, kPlayerListChunk, kVersion, kVersion);
    while (worldchunk::NextIsFolder(chunky, kPlayerChunk))
    {
        ReadPlayer(chunky, world, savedGame);
    }
    chunky.PopChunk();
    if (savedGame)
    {
        worldchunk::ReadFolder(chunky, kPlayerStateListChunk, kVersion, kVersion);
        while (worldchunk::NextIsFolder(chunky, kPlayerStateChunk))
        {
            ReadPlayerState(chunky, world);
        }
        chunky.PopChunk();
    }

    // This section may be absent, and the world then keeps the clock, random state and ids it has.
    if (worldchunk::NextIsFolder(chunky, kSimWorldChunk))
    {
        ReadSimWorld(chunky, savedGame, world);
    }

    if (savedGame)
    {
        worldchunk::ReadFolder(chunky, kEntityControllersChunk, kVersion, kVersion);
        while (worldchunk::NextIsFolder(chunky, kEntityControllerChunk))
        {
            worldchunk::ReadFolder(chunky, kEntityControllerChunk, kVersion, kVersion);
            // The id is read while the argument is evaluated, so the container already stands at
            // the controller's data when ReadController starts.
            ReadController(chunky, kEntityControllerChunk, ReadEntityId(chunky, world));
        }
        chunky.PopChunk();
        worldchunk::ReadFolder(chunky, kSquadControllersChunk, kVersion, kVersion);
        while (worldchunk::NextIsFolder(chunky, kSquadControllerChunk))
        {
            worldchunk::ReadFolder(chunky, kSquadControllerChunk, kVersion, kVersion);
            ReadController(chunky, kSquadControllerChunk, ReadSquadId(chunky, world));
        }
        chunky.PopChunk();
    }

    worldchunk::ReadFolder(chunky, kActorsChunk, kVersion, kVersion);
    while (worldchunk::NextIsFolder(chunky, kActorChunk))
    {
        worldchunk::ReadFolder(chunky, kActorChunk, kVersion, kVersion);
        const Entity* entity = ReadEntityId(chunky, world);
        // An entity that is unknown, or whose actor is no ModActor, has its record passed over by
        // the PopChunk below.
        if (auto* actor = entity != nullptr ? dynamic_cast<ModActor*>(entity->GetActor()) : nullptr)
        {
            actor->Load(chunky);
        }
        chunky.PopChunk();
    }
    chunky.PopChunk();

    // Restore: the entities saved in the world come back into it, in ascending id.
    for (Entity* entity : world.GetEntitiesInIdOrder())
    {
        if (std::binary_search(loaded.spawned.begin(), loaded.spawned.end(), entity->GetID()))
        {
            // Uses the entity's current position, which for a saved game is the exact one from the
            // full record.
            world.SpawnEntity(*entity, entity->GetPosition());
        }
        // Called for entities that stay outside the world too, and after the spawn for those that
        // enter it.
        world.OnRestoreEntity(*entity);
        if (savedGame && entity->GetController() != nullptr)
        {
            // The movement under way at the save goes on from where it stood.
            entity->GetController()->Restore();
        }
    }
    // Comes after the owners have been handed out and the entities restored, so only squads that
    // really ended up without a player are touched.
    RepairOwnerlessSquads(world);
    // The game-loaded event goes to a world that has been read whole and runs as usual.
    reading.End();
    if (savedGame)
    {
        SendGameLoaded(world);
    }

    if (savedGame)
    {
        // Held in a local until the camera mesh has loaded, so an error in between leaves the
        // pending groups as they were. They are only made pending here, for the user interface to
        // take over.
        ControlGroups groups = ReadControlGroups(chunky);
        // A save without the camera height mesh keeps the one built from the terrain.
        if (worldchunk::NextIsFolder(chunky, kCameraMeshChunk))
        {
            world.GetCameraHeightMeshForRebuild().Load(chunky);
        }
        GetPendingControlGroups() = std::move(groups);
    }
    chunky.PopChunk();
}
