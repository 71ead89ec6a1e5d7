#include "scenariobuilder.h"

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
#include "engine/velloc/velloc.h"
#include "engine/velloc/vellocsave.h"
#include "game/gameengine/ambientactionmanager.h"
#include "game/gameengine/engineworld.h"
#include "game/gameengine/scenarioinfo.h"
#include "game/gameengine/siminterfaceimp.h"
#include "game/gameengine/wallsplinemanager.h"
#include "game/gameengine/worldmanager.h"
#include "game/gamemod/mod/modplayer.h"
#include "game/gamemod/mod/modworld.h"
#include "game/gamemod/mod/simterrain.h"

namespace
{
constexpr float kPositionLimit = 1e5f;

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

bool ReadId(const Velloc& state, const char* name, uint32_t& out)
{
    double value = 0.0;
    if (!state.GetNumber(name, value) || !(value >= 0.0 && value <= 4294967295.0) ||
        value != std::floor(value))
    {
        return false;
    }
    out = static_cast<uint32_t>(value);
    return true;
}

bool ReadVector(Velloc& state, const char* name, bool withY, Math::Vector3f& out)
{
    if (!state.PushTable(name))
    {
        return false;
    }
    const bool read = ReadNumber(state, "x", out.x) && ReadNumber(state, "z", out.z) &&
                      (!withY || ReadNumber(state, "y", out.y));
    state.PopTable();
    return read;
}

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
        const bool read = state.PushTable(i);
        const bool ok = read && ReadId(state, "id", player.id) && Player::IsValidID(player.id) &&
                        state.GetNumber("team", team) && team == std::floor(team) && team >= 0.0 &&
                        team < 10000.0;
        if (read)
        {
            state.GetString("name", player.name);
            state.PopTable();
        }
        if (!ok)
        {
            error = "player " + std::to_string(i) + " needs a valid id and a team";
            state.PopTable();
            return false;
        }
        for (const ScenarioBuilder::MapPlayer& other : out.players)
        {
            if (other.id == player.id)
            {
                error = "player id " + std::to_string(player.id) + " is given twice";
                state.PopTable();
                return false;
            }
        }
        player.team = static_cast<int32_t>(team);
        out.players.push_back(std::move(player));
    }
    state.PopTable();
    return true;
}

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
        entity.owner = Player::InvalidID;
        bool ok = state.PushTable(i);
        if (ok)
        {
            ok = state.GetString("blueprint", entity.blueprint) &&
                 ReadVector(state, "position", true, entity.position);
            if (ok && state.GetType("heading") != LUA_TNIL)
            {
                ok = ReadVector(state, "heading", false, entity.heading);
                const float length = std::sqrt(entity.heading.x * entity.heading.x +
                                               entity.heading.z * entity.heading.z);
                ok = ok && length > 0.0f;
                if (ok)
                {
                    entity.heading = {entity.heading.x / length, 0.0f, entity.heading.z / length};
                }
            }
            if (ok && state.GetType("owner") != LUA_TNIL)
            {
                ok = ReadId(state, "owner", entity.owner);
            }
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
        entity.blueprint = base::ToLowerAscii(entity.blueprint);
        out.entities.push_back(std::move(entity));
    }
    state.PopTable();
    return true;
}

// Writes the bytes to `path` (a file stream replaces the old file only once it is complete).
bool WriteFile(const std::string& path, const fs::RamStream& bytes, std::string& error)
{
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
    engine.SetTerrain(
        std::make_unique<SimTerrain>(scenario.GetMapWidth(), scenario.GetMapHeight()));
    engine.SetWallSplines(std::make_unique<WallSplineManager>());
    ModWorld& world = *engine.GetModWorld();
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
        entity->SetHeading(mapEntity.heading);
        world.SpawnEntity(*entity, mapEntity.position);
    }
    return true;
}
}  // namespace

bool ScenarioBuilder::ReadLayout(const std::string& path, Layout& out, std::string& error)
{
    Velloc state("scenario layout");
    state.SetOnAlert([&error](const char* text) { error = text; }, false);
    if (!VellocSave::LoadLua(state, path.c_str()))
    {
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
    if (!ReadPlayers(state, layout, error) || !ReadEntities(state, layout, error))
    {
        return false;
    }
    state.PopTable();
    out = std::move(layout);
    return true;
}

bool ScenarioBuilder::Build(const std::string& mapPath, const std::string& outPath,
                            std::string& error)
{
    ScenarioInfo scenario;
    scenario.SetFileType(ScenarioInfo::kFileTypeScenario);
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
    if (fs::FilePath::GetFileType(layoutPath) != fs::FileTypeNone &&
        !ReadLayout(layoutPath, layout, error))
    {
        return false;
    }
    SimInterfaceImp& sim = GetSimInterfaceImp();
    sim.CreateEntityFactory();
    sim.CreateSquadFactory();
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
        {
            fs::Chunky chunky(scenarioBytes);
            WorldManager::WriteScenarioHeader(chunky, scenario);
            // The precache section names each blueprint of the map's entities once.
            WorldManager::WritePrecache(chunky, *engine);
            WorldManager::WriteScenarioWorld(ScenarioInfo::kFileTypeScenario, chunky, {}, {},
                                             *engine);
        }
        {
            // The marker file: the world's markers (none from a layout yet) and an empty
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
        error = failure.what();
        return false;
    }
    const std::string out = outPath.empty() ? mapPath : outPath;
    return WriteFile(out + ".scenario", scenarioBytes, error) &&
           WriteFile(out + ".scenariomarker", markerBytes, error);
}
