// The economy match on a copy of the sample blueprints, through the player's and the world's
// own paths: a Vendrake line of engineers is ordered through the player's structure command to
// build a drill yard (here a quick one that trains lines); the player pays when the plan is
// made; the engineers walk to the plan, place the yard and build it. The finished yard, given a
// rally point, trains a line that walks there. The player's well yields requisition until it
// runs dry, the player researches drilled ranks, and the engineers spend their flares, which
// recharge between uses. Two runs give the same checksums; a game saved mid-build through the
// world save and read into a new world saves the same bytes again and goes on with the
// uninterrupted run's checksums, its plan, progress, resources, research and uses as they were.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/corvane/command/worlddocommand.h"
#include "engine/corvane/entity/entity.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/squad/squadcontroller.h"
#include "engine/corvane/target/target.h"
#include "engine/corvane/worldcommand.h"
#include "engine/util/crc/crcblock.h"
#include "game/gameengine/worldsave.h"
#include "game/gamemod/mod/checksworld.h"
#include "game/gamemod/mod/constructionplanmanager.h"
#include "game/gamemod/mod/raceblueprintloader.h"
#include "game/gamemod/simulation/controllers/entityfactoryimp.h"
#include "game/gamemod/simulation/controllers/squadfactoryimp.h"
#include "game/gamemod/simulation/customdata/commanddata.h"
#include "game/gamemod/simulation/customdata/commandrecords.h"
#include "game/gamemod/simulation/events/gameeventsys.h"
#include "game/gamemod/simulation/extensionids.h"
#include "game/gamemod/simulation/extensions/constructionext.h"
#include "game/gamemod/simulation/extensions/extensionregistry.h"
#include "game/gamemod/simulation/extensions/productionqueueext.h"
#include "game/gamemod/simulation/extensions/resourceext.h"
#include "game/gamemod/simulation/extensions/squaditemslotext.h"
#include "game/gamemod/simulation/modcommandids.h"
#include "game/gamemod/simulation/production/productionqueue.h"
#include "game/gamemod/simulation/states/statecreators.h"
#include "game/gamemod/simulation/upgrades/upgradecontainer.h"
#include "game/gamemod/simulation/wargear/slotitemcontainer.h"
#include "support/tempfolder.h"
#include "worldchunktest.h"

namespace
{
using checkstest::kVendrake;
using worldchunktest::Bytes;

constexpr char kYard[] = "ebps\\vendrake\\drill_yard";
constexpr char kLine[] = "sbps\\vendrake\\ember_line";
constexpr char kRifleman[] = "ebps\\vendrake\\ember_rifleman";
constexpr char kWell[] = "ebps\\neutral\\ash_well";
constexpr char kFlare[] = "slot_item\\flare";
constexpr char kDrill[] = "upgrade\\vendrake\\drilled_ranks";

// A copy of the sample blueprints: a yard of 6 seconds that trains lines of riflemen of a
// second each, a line with two item slots, a flare of two uses and 0.3 s of recharge, a well
// of 6 requisition at 1.5 a second, and drilled ranks researched in 3 seconds.
class EconomyBlueprints
{
public:
    EconomyBlueprints()
    {
        std::filesystem::copy(checkstest::SampleModWorld::SampleAttribFolder(), Path(),
                              std::filesystem::copy_options::recursive);
        Edit("EBPs/vendrake/drill_yard.attr", "time_seconds = 45", "time_seconds = 6",
             "spawner_ext = {\n\tsquad_table = { \"sbps\\vendrake\\ember_line\" },\n"
             "\tpost_spawn_delay = 1,\n}\n");
        Edit("EBPs/vendrake/ember_rifleman.attr", "time_seconds = 10", "time_seconds = 1");
        Edit("Upgrade/vendrake/drilled_ranks.attr", "time_seconds = 30", "time_seconds = 3");
        Edit("SBPs/vendrake/ember_line.attr", "", "", "squad_item_slot_ext = { num_slots = 2 }\n");
        m_folder.Write("Attrib/Slot_Item/flare.attr",
                       "attrib 1\nslot_item_bag = { owner_type = \"squad\", item_uses = 2, "
                       "recharge_time = 0.3, remove_if_empty = false }\n");
        m_folder.Write("Attrib/EBPs/neutral/ash_well.attr", R"(attrib 1
entity_blueprint_ext = {
	art_name = "art\neutral\ash_well",
	sim_box = { x = 1, z = 1 },
}
resource_ext = {
	resource_choice_per_second = { requisition = 1.5, power = 0, popcap = 0, grakka = 0 },
	total_amount_of_resources = { requisition = 6, power = 0, popcap = 0, grakka = 0 },
	team_resource_multipliers = {
		one_player_per_team = 1,
		two_players_per_team = 1,
		three_players_per_team = 1,
		four_players_per_team = 1,
	},
}
)");
    }
    std::filesystem::path Path() const { return std::filesystem::path(m_folder.Path()) / "Attrib"; }

private:
    // Changes a file of the copy: `from` becomes `to` (once; nothing when empty), `extra` is
    // added at the end.
    void Edit(const std::string& name, const std::string& from, const std::string& to,
              const std::string& extra = {})
    {
        std::string text = testsupport::ReadFile((Path() / name).string());
        if (!from.empty())
        {
            const size_t at = text.find(from);
            ASSERT_NE(at, std::string::npos) << name << ": " << from;
            text.replace(at, from.size(), to);
        }
        m_folder.Write("Attrib/" + name, text + extra);
    }

    testsupport::TempFolder m_folder;
};

// What the run reads at a tick: enough to tell a load that lost something.
struct Snapshot
{
    uint32_t checksum = 0;
    float requisition = 0.0f;
    float power = 0.0f;
    size_t plans = 0;
    float progress = -1.0f;  // the yard's, -1 before it stands
    float wellTaken = 0.0f;
    int32_t flareUses = -9;  // -9 without a flare
    uint32_t flareRecharge = 0;
    uint32_t researched = 0;
    size_t squads = 0;
    float trainedToRally = -1.0f;  // the trained line's first member's way left, -1 before
    bool operator==(const Snapshot&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Snapshot& s)
{
    return out << "checksum " << s.checksum << " requisition " << s.requisition << " power "
               << s.power << " plans " << s.plans << " progress " << s.progress << " well "
               << s.wellTaken << " flare " << s.flareUses << "/" << s.flareRecharge
               << " researched " << s.researched << " squads " << s.squads << " to rally "
               << s.trainedToRally;
}

class EconomyMatch : public ::testing::Test, public checkstest::SampleModWorld
{
protected:
    static constexpr int kTicks = 360;
    static constexpr uint32_t kResearchTick = 5;
    static constexpr uint32_t kFlareTick = 88;
    static constexpr uint32_t kSaveTick = 90;
    // The engineers and the line that comes with the yard.
    static constexpr size_t kSquadsBeforeTraining = 2;

    void SetUp() override
    {
        RegisterExtensionCreators();
        RegisterStateCreators();
        GameEventSys::SetInstance(&m_events);
        StartWithSampleMod(m_blueprints.Path());
        // The races' economy (income caps, research) as the match set-up has it; the set-up
        // keeps them from one match to the next.
        if (m_setup.GetRaceBlueprint(0) == nullptr)
        {
            RaceBlueprintLoader::LoadRaces(m_setup, *PropertyBagGroupManager::Instance());
        }
        ASSERT_NE(m_setup.GetRaceBlueprint(1), nullptr);
        Player(kVendrake).SetRace(0, true);
        Player(checkstest::kOrdovar).SetRace(1, true);
        Furnish();
        // Made anew over the terrain with the players in: their sight goes onto the fog grid,
        // as a match's players made with the world have it.
        m_world->Initialise();
        Teams();
        Player(kVendrake).SetResources({600.0f, 100.0f, 0.0f, 0.0f});
    }
    void TearDown() override
    {
        Unload();
        GameEventSys::SetInstance(nullptr);
        UnregisterStateCreators();
        UnregisterExtensionCreators();
    }
    // The teams, which the match set-up gives every world of the match, a loaded one too.
    void Teams()
    {
        m_world->GetAlliance().SetPlayerTeam(&Player(kVendrake), 0);
        m_world->GetAlliance().SetPlayerTeam(&Player(checkstest::kOrdovar), 1);
    }
    // What every world of the match has beside its saved content.
    void Furnish()
    {
        m_world->GetCollisionSystem().SetPlayArea(64.0f, 64.0f);
        m_world->SetEntityFactory(&m_entityFactory);
        m_world->SetSquadFactory(&m_squadFactory);
    }

    Entity* SpawnAt(const char* blueprint, uint32_t owner, float x, float z)
    {
        Entity* entity = m_world->CreateEntity(Group(blueprint), owner, {x, 0.0f, z});
        entity->SetEntityFlag(Entity::EF_Alive);
        m_world->SpawnEntity(*entity, {x, 0.0f, z});
        return entity;
    }
    // The engineers and the well, and the order of the yard.
    void Begin()
    {
        m_world->UnLockRandom();
        Squad* engineers = m_world->CreateSquad(Group(kLine), kVendrake);
        for (int i = 0; i < 3; ++i)
        {
            engineers->AddEntity(
                *SpawnAt(kRifleman, kVendrake, -20.0f + 1.5f * static_cast<float>(i), -20.0f));
        }
        m_engineers = engineers->GetID();
        m_well = SpawnAt(kWell, kVendrake, -24.0f, 20.0f)->GetID();
        ModPlayer& player = Player(kVendrake);
        std::unique_ptr<WorldCommand> command =
            WorldDoCommandPlayer(PCMD_ConstructStructure, false, &player, player);
        StructurePlacementData data;
        data.blueprintID = Group(kYard)->GetID();
        data.position = {10.0f, 0.0f, 10.0f};
        data.heading = {10.0f, 0.0f, 20.0f};
        data.squad = ConstSquadPointer(engineers);
        ASSERT_TRUE(PackCustomData(*command, data, CustomDataKind::StructurePlacementData));
        m_world->DoCommand(*command);
        m_world->LockRandom();
    }

    Entity* Yard() const
    {
        for (Entity* entity : m_world->GetEntitiesInIdOrder())
        {
            if (entity->GetBlueprint() == Group(kYard))
            {
                return entity;
            }
        }
        return nullptr;
    }
    Squad* Engineers() const { return m_world->GetSquadFromID(m_engineers); }
    SlotItemContainer* Flares() const
    {
        const SquadItemSlotExt* slots = GetSquadItemSlotExt(Engineers());
        return slots != nullptr ? &const_cast<SquadItemSlotExt*>(slots)->GetSlotItems() : nullptr;
    }
    static uint32_t GroupIndex(uint32_t type, const PropertyBagGroup* group)
    {
        const PropertyBagGroupManager& groups = *PropertyBagGroupManager::Instance();
        for (uint32_t i = 0; i < groups.GetGroupCount(type); ++i)
        {
            if (groups.GetGroup(type, i) == group)
            {
                return i;
            }
        }
        ADD_FAILURE() << group->GetFilename();
        return 0;
    }

    // The orders a player would give, each decided from the world as it stands, so a loaded
    // world gives them as the uninterrupted one: the research at its tick, the flare given and
    // then tried on every step, and once the yard stands finished and idle with only the
    // engineers on the map, a line to train and the rally point it walks to.
    void Orders()
    {
        const uint32_t tick = m_world->GetTick();
        ModPlayer& player = Player(kVendrake);
        if (tick == kResearchTick)
        {
            std::unique_ptr<WorldCommand> command =
                WorldDoCommandPlayer(PCMD_Upgrade, false, &player, player);
            ASSERT_TRUE(SetCommandFlagData(*command, Group(kDrill)->GetID()));
            m_world->DoCommand(*command);
        }
        if (SlotItemContainer* flares = Flares(); flares != nullptr && tick >= kFlareTick)
        {
            if (tick == kFlareTick)
            {
                EXPECT_TRUE(flares->AddItem(Group(kFlare)));
            }
            flares->UseItem(0);
        }
        Entity* yard = Yard();
        if (yard == nullptr || GetEntityConstructionExt(*yard)->HasConstructionLeft() ||
            m_world->GetSquadCount() != kSquadsBeforeTraining)
        {
            return;
        }
        const auto& queue = dynamic_cast<const ProductionQueueExt&>(
            *yard->GetController()->QI(EXTID_ProductionQueue));
        if (!queue.GetQueued().empty())
        {
            return;
        }
        std::unique_ptr<WorldCommand> build =
            WorldDoCommandEntity(CMD_BuildSquad, false, &player, *yard);
        ASSERT_TRUE(SetCommandFlagData(*build, GroupIndex(1, Group(kLine))));
        m_world->DoCommand(*build);
        Target rally;
        rally.SetPosition(kRally);
        std::unique_ptr<WorldCommand> point =
            WorldDoCommandEntity(CMD_RallyPoint, false, &player, *yard);
        ASSERT_TRUE(SetCommandSingleTargetData(*point, rally));
        m_world->DoCommand(*point);
    }

    Snapshot Step()
    {
        m_world->UnLockRandom();
        Orders();
        m_world->Simulate();
        m_world->LockRandom();
        return Observe();
    }
    Snapshot Observe() const
    {
        Snapshot s;
        CRCBlock block;
        m_world->GetSyncToken(block);
        s.checksum = block.GetCRCValue();
        ModPlayer& player = const_cast<EconomyMatch*>(this)->Player(kVendrake);
        s.requisition = player.GetResources().requisition;
        s.power = player.GetResources().power;
        s.plans = player.GetConstructionPlans().GetPlans().size();
        if (const Entity* yard = Yard())
        {
            s.progress = GetEntityConstructionExt(*yard)->GetProgress();
        }
        if (Entity* well = m_world->GetEntityFromID(m_well))
        {
            s.wellTaken = GetEntityResourceExt(*well)->GetTaken()[0];
        }
        if (const SlotItemContainer* flares = Flares())
        {
            size_t index = 0;
            if (const SlotItemContainer::ItemRecord* flare = flares->FindItem(Group(kFlare), index))
            {
                s.flareUses = flare->remainingUses;
                s.flareRecharge = flare->rechargeTicks;
            }
        }
        s.researched = player.GetUpgrades().CountUpgrade(Group(kDrill));
        s.squads = m_world->GetSquadCount();
        const std::vector<Squad*> squads = m_world->GetSquadsInIdOrder();
        if (squads.size() > kSquadsBeforeTraining)
        {
            const Entity* member = m_world->GetEntityFromID(squads.back()->GetMemberIDs().front());
            const float dx = member->GetPosition().x - kRally.x;
            const float dz = member->GetPosition().z - kRally.z;
            s.trainedToRally = std::sqrt(dx * dx + dz * dz);
        }
        return s;
    }

    Bytes Save() const
    {
        return worldchunktest::Write([&](fs::Chunky& chunky)
                                     { WorldSave::WriteWorldSave(chunky, *m_world, 2); });
    }
    // The saved game read into a new world, the old one gone first.
    void Load(const Bytes& saved)
    {
        m_world.reset();
        m_world = std::make_unique<ModWorld>();
        m_world->SetTerrain(m_terrain.get());
        Furnish();
        worldchunktest::Read(
            saved, [&](fs::Chunky& chunky) { WorldSave::ReadWorldSave(chunky, true, *m_world); });
        Teams();
    }

    static constexpr Math::Vector3f kRally{24.0f, 0.0f, -20.0f};

    EconomyBlueprints m_blueprints;
    GameEventSys m_events;
    GameEventSys::SimulationScope m_simulation;
    EntityFactoryImp m_entityFactory;
    SquadFactoryImp m_squadFactory;
    uint32_t m_engineers = 0;
    uint32_t m_well = 0;
};

TEST_F(EconomyMatch, EngineersBuildAYardThroughAPlanThatTrainsALineAndASavedGameGoesOn)
{
    Begin();
    const Snapshot ordered = Observe();
    // The yard's 150 and the 160 of the line of four riflemen it is built with.
    EXPECT_EQ(ordered.requisition, 190.0f) << "the yard and its line paid for with the plan";
    EXPECT_EQ(ordered.power, 50.0f);
    EXPECT_EQ(ordered.plans, 1u);
    std::vector<Snapshot> run;
    Bytes saved;
    size_t savedAt = 0;
    for (int tick = 0; tick < kTicks; ++tick)
    {
        run.push_back(Step());
        if (m_world->GetTick() == kSaveTick)
        {
            saved = Save();
            savedAt = run.size() - 1;
        }
    }
    ASSERT_FALSE(saved.empty());

    // Saved mid-build, with the plan standing, the well dry, the research done and the flare
    // recharging after its first use.
    const Snapshot& atSave = run[savedAt];
    EXPECT_GT(atSave.progress, 0.2f);
    EXPECT_LT(atSave.progress, 0.6f);
    EXPECT_EQ(atSave.plans, 1u);
    EXPECT_EQ(atSave.flareUses, 1);
    EXPECT_GT(atSave.flareRecharge, 0u);
    EXPECT_EQ(atSave.researched, 1u);
    // The well's 6 requisition came in at 0.15 a step, and not a bit more once it ran dry;
    // the research cost 30 and 10.
    EXPECT_EQ(atSave.wellTaken, 6.0f);
    EXPECT_NEAR(atSave.requisition, 190.0f - 30.0f + 6.0f, 1e-3f);
    EXPECT_EQ(atSave.power, 40.0f);
    EXPECT_TRUE(GetEntityResourceExt(*m_world->GetEntityFromID(m_well))->IsDepleted(0));
    EXPECT_NEAR(run[1].requisition - run[0].requisition, 0.15f, 1e-4f);
    // While the flare recharges a use spends nothing: its second use waits for the recharge.
    for (size_t i = 1; i < run.size(); ++i)
    {
        if (run[i].flareUses == 0 && run[i - 1].flareUses == 1)
        {
            EXPECT_EQ(run[i - 1].flareRecharge, 0u) << "used while recharging";
            EXPECT_GT(run[i].flareRecharge, 0u) << "the last use recharges too";
        }
    }

    // The yard is finished and leaves its plan; the line it trained (160 requisition) walked
    // to the rally point.
    const Snapshot& end = run.back();
    EXPECT_EQ(end.progress, 1.0f);
    EXPECT_EQ(end.plans, 0u);
    EXPECT_EQ(end.squads, kSquadsBeforeTraining + 1);
    EXPECT_FLOAT_EQ(end.requisition, atSave.requisition - 160.0f);
    EXPECT_GE(end.trainedToRally, 0.0f);
    EXPECT_LT(end.trainedToRally, 3.0f);
    EXPECT_EQ(end.flareUses, 0);

    // A second run: the same steps.
    const uint32_t engineers = m_engineers;
    const uint32_t well = m_well;
    TearDown();
    SetUp();
    Begin();
    std::vector<Snapshot> again;
    for (int tick = 0; tick < kTicks; ++tick)
    {
        again.push_back(Step());
    }
    EXPECT_EQ(again, run);

    // The saved game read into a new world saves the same bytes, stands as the run stood and
    // goes on with its steps.
    TearDown();
    SetUp();
    Load(saved);
    m_engineers = engineers;
    m_well = well;
    EXPECT_EQ(Save(), saved);
    // The checksum only after the next step: the sight's last place on the fog grid is not
    // saved but found again by that step.
    Snapshot loaded = Observe();
    loaded.checksum = atSave.checksum;
    EXPECT_EQ(loaded, atSave);
    std::vector<Snapshot> resumed;
    for (size_t i = savedAt + 1; i < run.size(); ++i)
    {
        resumed.push_back(Step());
        ASSERT_EQ(resumed.back(), run[i]) << "tick " << m_world->GetTick();
    }
}
}  // namespace
