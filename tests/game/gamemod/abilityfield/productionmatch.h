#pragma once

// The production match, on the sample mod as it stands: the vendrake player's keep (its spawner
// makes mortar teams) is given three build orders, a rally point and, once the first team has
// walked out, an attack order on the ordovar line standing beyond the rally point; the third
// order is cancelled while it waits; the first team switches its rally cry on and, later, off.
// Every order is a world command of the player, sent through the world's command path as a
// player's command reaches it. Used by the production world test and by tools/productiontrace,
// whose golden trace the release build writes and the test build compares. Free of the test
// framework: a failed set-up is reported by `IsReady`.

#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/corvane/command/targetdatarecords.h"
#include "engine/corvane/command/worlddocommand.h"
#include "engine/corvane/controller/extensioncast.h"
#include "engine/corvane/entity/entity.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "engine/corvane/propertysystem/blueprintgrouptype.h"
#include "engine/corvane/propertysystem/propertybaggroupmanager.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/squad/squadcontroller.h"
#include "engine/corvane/target/target.h"
#include "engine/corvane/worldcommand.h"
#include "engine/corvane/worldcommandreceiver.h"
#include "engine/filesystem/filepath.h"
#include "engine/util/crc/crcblock.h"
#include "game/dirt/flatterrain.h"
#include "game/dirt/terrain.h"
#include "game/gamemod/mod/modplayer.h"
#include "game/gamemod/mod/modsetup.h"
#include "game/gamemod/mod/modworld.h"
#include "game/gamemod/simulation/abilities/ability.h"
#include "game/gamemod/simulation/abilities/abilitycontainer.h"
#include "game/gamemod/simulation/abilities/abilityowners.h"
#include "game/gamemod/simulation/actions/actiontemplatetable.h"
#include "game/gamemod/simulation/controllers/entityfactoryimp.h"
#include "game/gamemod/simulation/controllers/squadfactoryimp.h"
#include "game/gamemod/simulation/customdata/commanddata.h"
#include "game/gamemod/simulation/events/gameeventsys.h"
#include "game/gamemod/simulation/extensionids.h"
#include "game/gamemod/simulation/extensions/extensionregistry.h"
#include "game/gamemod/simulation/extensions/healthext.h"
#include "game/gamemod/simulation/extensions/productionqueueext.h"
#include "game/gamemod/simulation/extensions/squadabilityext.h"
#include "game/gamemod/simulation/modcommandids.h"
#include "game/gamemod/simulation/modifiers/modifiermanager.h"
#include "game/gamemod/simulation/propertybags/blueprintaccessimpl.h"
#include "game/gamemod/simulation/propertybags/familymanager.h"
#include "game/gamemod/simulation/propertybags/registergamebagkinds.h"
#include "game/gamemod/simulation/states/statecreators.h"

namespace productionmatch
{
constexpr uint32_t kVendrake = Player::Base_PlayerID;
constexpr uint32_t kOrdovar = Player::Base_PlayerID + 1;
constexpr char kKeep[] = "ebps\\vendrake\\ashkeep";
constexpr char kMortarTeam[] = "sbps\\vendrake\\ember_mortar_team";
constexpr char kEnemyLine[] = "sbps\\ordovar\\quarry_line";
constexpr char kSlinger[] = "ebps\\ordovar\\quarry_slinger";
constexpr char kRallyCry[] = "ability\\vendrake\\rally_cry";

constexpr int kTicks = 600;
constexpr float kStartRequisition = 500.0f;
constexpr Math::Vector3f kKeepAt{0.0f, 0.0f, -30.0f};
constexpr Math::Vector3f kRallyPoint{0.0f, 0.0f, -5.0f};
// The ordovar line stands 25 m beyond the rally point, out of reach of the keep's own mortar.
constexpr float kEnemyZ = 20.0f;
// The orders' ticks: the three build orders and the rally point on the first, the third order
// cancelled while it waits, the first team's attack once it is out, its rally cry on and off.
constexpr int kCancelTick = 40;
constexpr int kAttackTick = 110;
constexpr int kRallyCryOnTick = 120;
constexpr int kRallyCryOffTick = 200;
// The ticks whose state the trace and the test read.
constexpr int kSnapshotTicks[] = {1, 40, 41, 90, 110, 121, 200, 201, 300, 450, 600};

// The sample mod's blueprint folder: AFL2_SOURCE_DIR's, else the source folder the program was
// built from (given as AFL2_DEFAULT_SOURCE_DIR).
inline std::filesystem::path SampleAttribFolder()
{
    const char* source = std::getenv("AFL2_SOURCE_DIR");
#ifdef AFL2_DEFAULT_SOURCE_DIR
    if (source == nullptr)
    {
        source = AFL2_DEFAULT_SOURCE_DIR;
    }
#endif
    return source != nullptr
               ? std::filesystem::path(source) / "data/GameAssets/Data/Simulation/Attrib"
               : std::filesystem::path();
}

class ProductionMatch
{
public:
    ProductionMatch()
    {
        RegisterExtensionCreators();
        RegisterStateCreators();
        GameEventSys::SetInstance(&m_events);
        ActionTemplateTable::RegisterAll();
        m_ready = Load() && Place();
    }
    ~ProductionMatch()
    {
        m_world.reset();
        ModSetup::SetInstance(nullptr);
        BlueprintAccess::SetInstance(nullptr);
        FamilyManager::Destroy();
        if (m_aliases)
        {
            ModifierManager::Destroy();
            fs::FilePath::RemoveAlias("BagSample");
            fs::FilePath::RemoveAlias("DATA", "sample");
        }
        GameEventSys::SetInstance(nullptr);
        UnregisterStateCreators();
        UnregisterExtensionCreators();
    }
    ProductionMatch(const ProductionMatch&) = delete;
    ProductionMatch& operator=(const ProductionMatch&) = delete;

    bool IsReady() const { return m_ready; }
    ModWorld& World() { return *m_world; }
    const ModWorld& World() const { return *m_world; }
    ModPlayer& Player(uint32_t id) const
    {
        return *static_cast<ModPlayer*>(m_world->GetPlayerFromID(id));
    }
    static const PropertyBagGroup* Group(const char* name)
    {
        return PropertyBagGroupManager::Instance()->GetGroup(name);
    }
    Entity& Keep() const { return *m_world->GetEntityFromID(m_keep); }
    Squad* Enemy() const { return m_world->GetSquadFromID(m_enemy); }
    const ProductionQueueExt& Queue() const
    {
        return *dynamic_cast<const ProductionQueueExt*>(
            Keep().GetController()->QI(EXTID_ProductionQueue));
    }
    // The vendrake teams the keep made, in id order.
    std::vector<Squad*> Teams() const
    {
        std::vector<Squad*> teams;
        for (Squad* squad : m_world->GetSquadsInIdOrder())
        {
            if (squad->GetOwnerID() == kVendrake && squad->GetBlueprint() == Group(kMortarTeam))
            {
                teams.push_back(squad);
            }
        }
        return teams;
    }
    uint32_t Checksum() const
    {
        CRCBlock block;
        m_world->GetSyncToken(block);
        return block.GetCRCValue();
    }
    // The orders of the step about to run, then the step; the checksum after it. `tick` counts
    // from 1.
    uint32_t Step(int tick)
    {
        IssueOrders(tick);
        m_world->UnLockRandom();
        m_world->Simulate();
        m_world->LockRandom();
        if (!m_firstTeamSeen && !Teams().empty())
        {
            m_firstTeamSeen = true;
            m_firstTeamTick = tick;
            const Squad& team = *Teams().front();
            for (uint32_t id : team.GetMemberIDs())
            {
                m_firstTeamAt.push_back(m_world->GetEntityFromID(id)->GetPosition());
            }
        }
        return Checksum();
    }
    // The hit points of an entity, 0 once it is gone or dead.
    float Health(uint32_t id) const
    {
        const Entity* entity = m_world->GetEntityFromID(id);
        if (entity == nullptr || entity->GetController() == nullptr)
        {
            return 0.0f;
        }
        const auto* health =
            ExtensionCast<const HealthExt*>(entity->GetController()->QI(EXTID_Health));
        return health != nullptr ? health->GetHealth() : -1.0f;
    }
    // The rally cry's recharge ticks left on the first team (-1: no timer).
    float RallyCryTimer() const
    {
        const std::vector<Squad*> teams = Teams();
        if (teams.empty())
        {
            return -1.0f;
        }
        const AbilityTimer* timer =
            FindSquadAbilityExt(teams.front())->GetAbilities().FindTimer(*Group(kRallyCry));
        return timer != nullptr ? timer->rechargeTicks : -1.0f;
    }
    // The first team's rally cry: Ability::kRunning, kEnding or kStopped, -1 when it has none.
    int32_t RallyCryState() const
    {
        const std::vector<Squad*> teams = Teams();
        const Ability* ability =
            teams.empty()
                ? nullptr
                : FindSquadAbilityExt(teams.front())->GetAbilities().FindAbility(Group(kRallyCry));
        return ability != nullptr ? ability->GetAbilityState() : -1;
    }

    const std::vector<uint32_t>& EnemyMembers() const { return m_enemyMembers; }
    int FirstTeamTick() const { return m_firstTeamTick; }
    const std::vector<Math::Vector3f>& FirstTeamAt() const { return m_firstTeamAt; }
    // The order ids the three build orders got (the queue's entries at the first tick).
    const std::vector<int32_t>& OrderIds() const { return m_orderIds; }

    // The state at a tick, one line: the resources, used and reserved population, the queue's
    // entries (id, time left, state), the rally cry (recharge ticks, on), and per team member
    // and enemy member its place and hit points.
    std::string Snapshot(int tick) const
    {
        const ModPlayer& player = Player(kVendrake);
        const ResourceAmount resources = player.GetResources();
        char text[256];
        std::snprintf(text, sizeof(text),
                      "tick %d: requisition %.4f power %.4f, population used %d reserved %d, "
                      "queue",
                      tick, static_cast<double>(resources.requisition),
                      static_cast<double>(resources.power), player.GetUsedPopulation().personnel,
                      player.GetReservedPopulation().personnel);
        std::string line = text;
        for (const ProductionQueueEntry& entry : Queue().GetQueued())
        {
            std::snprintf(text, sizeof(text), " [%d %.4f %d %d]", entry.itemId,
                          static_cast<double>(entry.timeLeft), entry.HasStarted() ? 1 : 0,
                          entry.postDelay);
            line += text;
        }
        std::snprintf(text, sizeof(text), ", rally cry timer %.4f state %d, teams %zu",
                      static_cast<double>(RallyCryTimer()), RallyCryState(), Teams().size());
        line += text;
        std::vector<uint32_t> members;
        for (const Squad* team : Teams())
        {
            for (uint32_t id : team->GetMemberIDs())
            {
                members.push_back(id);
            }
        }
        members.insert(members.end(), m_enemyMembers.begin(), m_enemyMembers.end());
        for (uint32_t id : members)
        {
            const Entity* entity = m_world->GetEntityFromID(id);
            const Math::Vector3f at =
                entity != nullptr ? entity->GetPosition() : Math::Vector3f{0.0f, 0.0f, 0.0f};
            std::snprintf(text, sizeof(text), "; %u at %.4f %.4f (%08X %08X) hp %.4f", id,
                          static_cast<double>(at.x), static_cast<double>(at.z),
                          std::bit_cast<uint32_t>(at.x), std::bit_cast<uint32_t>(at.z),
                          static_cast<double>(Health(id)));
            line += text;
        }
        return line;
    }

private:
    bool Load()
    {
        const std::filesystem::path sample = SampleAttribFolder();
        if (sample.empty() || !std::filesystem::is_directory(sample) ||
            !GameBlueprints::RegisterGameBagKinds())
        {
            return false;
        }
        fs::FilePath::AddAlias("DATA", "sample", (sample / ".." / "..").string(), 0);
        fs::FilePath::AddAlias("BagSample", "folder", sample.string(), 0);
        m_aliases = true;
        if (!ModifierManager::Create() || !FamilyManager::Create("BagSample:"))
        {
            return false;
        }
        PropertyBagGroupManager& manager = PropertyBagGroupManager::Create();
        GameBlueprints::SetUpDatabase(manager, "BagSample:");
        if (!manager.LoadAll())
        {
            return false;
        }
        BlueprintAccess::SetInstance(&m_access);
        m_setup.Reset();
        ModSetup::SetInstance(&m_setup);
        m_world = std::make_unique<ModWorld>();
        m_world->SetTerrain(m_terrain.get());
        for (uint32_t id : {kVendrake, kOrdovar})
        {
            if (!m_world->AddPlayer(std::make_unique<ModPlayer>(id)))
            {
                return false;
            }
            Player(id).SetRace(id == kVendrake ? 0 : 1, false);
            Player(id).SetResources({kStartRequisition, 500.0f, 0.0f, 0.0f});
            Player(id).SetForcedPopulationCap({20, 20});
            m_world->GetAlliance().SetPlayerTeam(&Player(id), id == kVendrake ? 0 : 1);
        }
        m_world->GetCollisionSystem().SetPlayArea(96.0f, 96.0f);
        m_world->SetEntityFactory(&m_entityFactory);
        m_world->SetSquadFactory(&m_squadFactory);
        m_world->SetRandomSeed(0x53A11);
        m_world->Initialise();
        return Group(kKeep) != nullptr && Group(kMortarTeam) != nullptr &&
               Group(kEnemyLine) != nullptr && Group(kSlinger) != nullptr &&
               Group(kRallyCry) != nullptr;
    }
    Entity* Spawn(const char* blueprint, uint32_t owner, const Math::Vector3f& at)
    {
        Entity* entity = m_world->CreateEntity(Group(blueprint), owner, at);
        if (entity == nullptr)
        {
            return nullptr;
        }
        entity->SetEntityFlag(Entity::EF_Alive);
        m_world->SpawnEntity(*entity, at);
        return entity;
    }
    bool Place()
    {
        Entity* keep = Spawn(kKeep, kVendrake, kKeepAt);
        if (keep == nullptr || keep->GetController()->QI(EXTID_ProductionQueue) == nullptr)
        {
            return false;
        }
        m_keep = keep->GetID();
        Squad* line = m_world->CreateSquad(Group(kEnemyLine), kOrdovar);
        for (int i = 0; i < 4; ++i)
        {
            Entity* slinger =
                Spawn(kSlinger, kOrdovar, {-3.0f + 2.0f * static_cast<float>(i), 0.0f, kEnemyZ});
            if (slinger == nullptr)
            {
                return false;
            }
            slinger->SetHeading({0.0f, 0.0f, -1.0f});
            line->AddEntity(*slinger);
            m_enemyMembers.push_back(slinger->GetID());
        }
        m_enemy = line->GetID();
        const PropertyBagGroupManager& groups = *PropertyBagGroupManager::Instance();
        for (uint32_t i = 0; i < groups.GetGroupCount(BGT_Squad); ++i)
        {
            m_teamIndex = groups.GetGroup(BGT_Squad, i) == Group(kMortarTeam) ? i : m_teamIndex;
        }
        return true;
    }
    std::unique_ptr<WorldCommand> KeepCommand(uint32_t id) const
    {
        auto command = std::make_unique<WorldCommand>(id, WorldCommand::PT_Immediate, kVendrake);
        command->AddReceiver(WorldCommandReceiver::RT_Entity, m_keep);
        return command;
    }
    void RallyCry(bool on)
    {
        const std::vector<Squad*> teams = Teams();
        if (teams.empty())
        {
            return;
        }
        std::unique_ptr<WorldCommand> command =
            WorldDoCommandSquad(SCMD_Ability, false, &Player(kVendrake), *teams.front());
        AbilityIdData data;
        data.abilityID = Group(kRallyCry)->GetID();
        data.flag = on;
        PackCustomData(*command, data);
        m_world->DoCommand(*command);
    }
    void IssueOrders(int tick)
    {
        if (tick == 1)
        {
            for (int i = 0; i < 3; ++i)
            {
                std::unique_ptr<WorldCommand> build = KeepCommand(CMD_BuildSquad);
                SetCommandFlagData(*build, m_teamIndex);
                m_world->DoCommand(*build);
            }
            for (const ProductionQueueEntry& entry : Queue().GetQueued())
            {
                m_orderIds.push_back(entry.itemId);
            }
            Target rally;
            rally.SetPosition(kRallyPoint);
            std::unique_ptr<WorldCommand> command = KeepCommand(CMD_RallyPoint);
            SetCommandSingleTargetData(*command, rally);
            m_world->DoCommand(*command);
        }
        if (tick == kCancelTick && m_orderIds.size() == 3)
        {
            std::unique_ptr<WorldCommand> cancel = KeepCommand(CMD_CancelProduction);
            SetCommandFlagData(*cancel, static_cast<uint32_t>(m_orderIds[2]));
            m_world->DoCommand(*cancel);
        }
        if (tick == kAttackTick && !Teams().empty() && Enemy() != nullptr)
        {
            std::unique_ptr<WorldCommand> attack =
                WorldDoCommandSquad(SCMD_Attack, false, &Player(kVendrake), *Teams().front());
            Target target;
            target.SetSquad(*Enemy());
            PackCustomData(*attack, SingleTargetBoolData{target, true});
            m_world->DoCommand(*attack);
        }
        if (tick == kRallyCryOnTick || tick == kRallyCryOffTick)
        {
            RallyCry(tick == kRallyCryOnTick);
        }
    }

    BlueprintAccessImpl m_access;
    ModSetup m_setup;
    std::unique_ptr<Dirt::Terrain> m_terrain = Dirt::BuildFlatTerrain(64, 64);
    GameEventSys m_events;
    GameEventSys::SimulationScope m_simulation;
    EntityFactoryImp m_entityFactory;
    SquadFactoryImp m_squadFactory;
    std::unique_ptr<ModWorld> m_world;
    bool m_aliases = false;
    bool m_ready = false;
    uint32_t m_keep = 0;
    uint32_t m_enemy = 0;
    uint32_t m_teamIndex = 0;
    std::vector<uint32_t> m_enemyMembers;
    std::vector<int32_t> m_orderIds;
    bool m_firstTeamSeen = false;
    int m_firstTeamTick = 0;
    std::vector<Math::Vector3f> m_firstTeamAt;
};
}  // namespace productionmatch
