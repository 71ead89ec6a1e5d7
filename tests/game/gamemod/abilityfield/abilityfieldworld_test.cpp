// Abilities in the field, on the sample mod with a few abilities of the test's own: a rifleman
// throws a grenade from out of range (he walks to the close-in distance, turns, and the burst
// hurts the posts around the aim point); a line casts a sweeping barrage from out of range (its
// members move in, and the sweep reaches the posts from the centre outwards, window by window);
// a mortar crewman shells a spot with four shots; a line worships at a shrine that cannot be
// interrupted, ignores a move order, and when the shrine is destroyed the worship ends and its
// completion burst hurts the posts around where the shrine stood. The posts belong to nobody and
// fight no one. Orders go through the simulation controller and the echo
// strategy; the match is recorded, run again and played back.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "../mod/checksworld.h"
#include "engine/corvane/command/worlddocommand.h"
#include "engine/corvane/entity/entity.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/squad/squadcontroller.h"
#include "engine/corvane/state/basestate.h"
#include "engine/corvane/state/stateprocessor.h"
#include "engine/filesystem/chunky.h"
#include "engine/util/crc/crcblock.h"
#include "game/gameengine/worldchunktest.h"
#include "game/gameengine/worldsave.h"
#include "game/gamemod/simulation/abilities/ability.h"
#include "game/gamemod/simulation/abilities/abilitycontainer.h"
#include "game/gamemod/simulation/abilities/abilityowners.h"
#include "game/gamemod/simulation/actions/actiontemplatetable.h"
#include "game/gamemod/simulation/controllers/entityfactoryimp.h"
#include "game/gamemod/simulation/controllers/squadfactoryimp.h"
#include "game/gamemod/simulation/customdata/commanddata.h"
#include "game/gamemod/simulation/events/gameeventsys.h"
#include "game/gamemod/simulation/extensionids.h"
#include "game/gamemod/simulation/extensions/abilityext.h"
#include "game/gamemod/simulation/extensions/extensionregistry.h"
#include "game/gamemod/simulation/extensions/healthext.h"
#include "game/gamemod/simulation/extensions/squadabilityext.h"
#include "game/gamemod/simulation/modcommandids.h"
#include "game/gamemod/simulation/states/squadstateability.h"
#include "game/gamemod/simulation/states/squadstateworship.h"
#include "game/gamemod/simulation/states/stateability.h"
#include "game/gamemod/simulation/states/statecreators.h"
#include "game/gamemod/simulation/states/stateids.h"
#include "game/gameobj/controllermatch.h"
#include "game/gameobj/replaytestsupport.h"
#include "support/tempfolder.h"

namespace
{
using namespace replaytest;

constexpr uint32_t kVendrake = checkstest::kVendrake;
constexpr char kLine[] = "sbps\\vendrake\\ember_line";
constexpr char kRifleman[] = "ebps\\vendrake\\ember_rifleman";
constexpr char kMortarTeam[] = "sbps\\vendrake\\ember_mortar_team";
constexpr char kMortarCrew[] = "ebps\\vendrake\\ember_mortar_crew";
constexpr char kShell[] = "ebps\\vendrake\\ember_mortar_shell";
constexpr char kPost[] = "ebps\\neutral\\field_post";
constexpr char kGrenade[] = "ability\\vendrake\\field_grenade";
constexpr char kBarrage[] = "ability\\vendrake\\field_barrage";
constexpr char kShelling[] = "ability\\vendrake\\field_shelling";
constexpr char kPilgrims[] = "sbps\\vendrake\\field_pilgrims";
constexpr char kFormation[] = "formation\\default";

// Replaces `what` in the file's text (one occurrence expected).
std::string Replaced(std::string text, const std::string& what, const std::string& with)
{
    const size_t at = text.find(what);
    EXPECT_NE(at, std::string::npos) << what;
    if (at != std::string::npos)
    {
        text.replace(at, what.size(), with);
    }
    return text;
}

// A copy of the sample blueprints with the three abilities, the casters listing them, and a
// post of 100 hit points that does nothing.
class FieldBlueprints
{
public:
    FieldBlueprints()
    {
        const std::filesystem::path attrib = Path();
        std::filesystem::copy(checkstest::SampleModWorld::SampleAttribFolder(), attrib,
                              std::filesystem::copy_options::recursive);
        const auto read = [&](const char* file)
        { return testsupport::ReadFile((attrib / file).string()); };
        m_folder.Write("Attrib/EBPs/vendrake/ember_rifleman.attr",
                       read("EBPs/vendrake/ember_rifleman.attr") +
                           "ability_ext = { abilities = { \"ability\\vendrake\\field_grenade\" } "
                           "}\n");
        m_folder.Write("Attrib/EBPs/vendrake/ember_mortar_crew.attr",
                       read("EBPs/vendrake/ember_mortar_crew.attr") +
                           "ability_ext = { abilities = { \"ability\\vendrake\\field_shelling\" "
                           "} }\n");
        m_folder.Write("Attrib/SBPs/vendrake/ember_line.attr",
                       Replaced(read("SBPs/vendrake/ember_line.attr"),
                                "\"ability\\vendrake\\ember_grenade_toss\" }",
                                "\"ability\\vendrake\\ember_grenade_toss\", "
                                "\"ability\\vendrake\\field_barrage\" }"));
        m_folder.Write("Attrib/SBPs/vendrake/field_pilgrims.attr",
                       read("SBPs/vendrake/ember_line.attr") + R"(squad_worship_ext = {
	on_start_actions = {},
	on_completion_actions = {
		<actions\ability\target_action> {
			area_info = { area_type = "circle", radius = 3 },
			do_recalc_targets = false, duration = 0,
			subactions = { <actions\ability\damage> { damage = 50 } },
			targets = { exclude_self = true, prefer_squads = false, target_info = <types\targets\all> {} },
		},
	},
}
)");
        // A crew whose mortar must be set up before it fires, in a team with a volley.
        m_folder.Write("Attrib/weapons/Weapon/field_setup_mortar.attr",
                       Replaced(read("weapons/Weapon/ember_mortar.attr"), "cooldown = 3,",
                                "cooldown = 3, setup = { duration = 1 }, teardown = { duration "
                                "= 1 },"));
        m_folder.Write(
            "Attrib/EBPs/vendrake/field_setup_crew.attr",
            Replaced(read("EBPs/vendrake/ember_mortar_crew.attr"),
                     "weapons\\weapon\\ember_mortar\"", "weapons\\weapon\\field_setup_mortar\""));
        m_folder.Write("Attrib/SBPs/vendrake/field_setup_team.attr",
                       Replaced(Replaced(read("SBPs/vendrake/ember_mortar_team.attr"),
                                         "ebps\\vendrake\\ember_mortar_crew",
                                         "ebps\\vendrake\\field_setup_crew"),
                                "abilities = { \"ability\\vendrake\\rally_cry\" }",
                                "abilities = { \"ability\\vendrake\\field_volley\" }"));
        m_folder.Write("Attrib/EBPs/neutral/field_post.attr", R"(attrib 1
entity_blueprint_ext = { art_name = "art\neutral\field_post", spatial_bucket = true, sim_box = { x = 0.6, z = 0.6 } }
type_ext = { armour_type = "infantry", unit_type_list = { "post" } }
health_ext = { hitpoints = 100, regeneration = 0 }
)");
        const char* requirements = R"(
	requirements = {},
	requirements_to_reveal = {},
	requirements_to_sustain = {},
	requirements_on_target_to_sustain = {},
}
)";
        m_folder.Write("Attrib/Ability/vendrake/field_grenade.attr", std::string(R"(attrib 1
ability_bag = {
	activation = "targeted",
	squad_caster = "one_entity",
	recharge_time = 30,
	targeted = { target = "position", range = 20, final_close_in_distance = 4 },
	action_list = { start_target_actions = {
		<actions\ability\target_action> {
			area_info = { area_type = "circle", radius = 3 },
			do_recalc_targets = false, duration = 0,
			subactions = { <actions\ability\damage> { damage = 30 } },
			targets = { exclude_self = true, prefer_squads = false, target_info = <types\targets\all> {} },
		},
	} },)") + requirements);
        m_folder.Write("Attrib/Ability/vendrake/field_barrage.attr", std::string(R"(attrib 1
ability_bag = {
	activation = "targeted",
	squad_caster = "squad",
	recharge_time = 60,
	targeted = { target = "position", range = 12, caster_close_in_distance = 2 },
	action_list = { start_target_actions = {
		<actions\ability\target_action> {
			area_info = { area_type = "circle", radius = 6 },
			do_recalc_targets = true, stationary = true, duration = 2, sweep_type = "in_to_out",
			subactions = { <actions\ability\damage> { damage = 10 } },
			targets = { exclude_self = true, prefer_squads = false, target_info = <types\targets\all> {} },
		},
	} },)") + requirements);
        m_folder.Write("Attrib/Ability/vendrake/field_volley.attr", std::string(R"(attrib 1
ability_bag = {
	activation = "targeted",
	squad_caster = "all_entities",
	targeted = { target = "position", range = 12 },
	engage_combat = true,
	action_list = { start_target_actions = { <actions\ability\delay> { delay = 1 } } },)") +
                                                                        requirements);
        m_folder.Write("Attrib/Ability/vendrake/field_shelling.attr", std::string(R"(attrib 1
ability_bag = {
	activation = "targeted",
	squad_caster = "one_entity",
	recharge_time = 60,
	targeted = { target = "position", range = 60 },
	action_list = { start_target_actions = {
		<actions\ability\artillery_attack> { num_salvo = 4, use_hardpoint = 0 },
	} },)") + requirements);
    }
    std::filesystem::path Path() const { return std::filesystem::path(m_folder.Path()) / "Attrib"; }

private:
    testsupport::TempFolder m_folder;
};

template <class SnapshotT>
struct Run
{
    std::vector<uint32_t> checksums;
    std::vector<SnapshotT> snapshots;
    // The tick each post was first hurt (0: never), the posts in id order; then the shells fired.
    std::vector<uint32_t> reached;
    size_t syncErrors = 0;
};

struct Snapshot
{
    // thrower, barrage line, mortar crewman, pilgrims
    std::vector<std::pair<float, float>> positions;
    std::vector<float> health;  // the posts, in id order
    // thrower, crewman (entity states); barrage line, pilgrims (squad states)
    std::vector<int32_t> states;
    std::vector<float> timers;  // recharge ticks left (-1 none): grenade, barrage, shelling
    friend bool operator==(const Snapshot&, const Snapshot&) = default;
};

class FieldMatch
{
public:
    static constexpr int kFrames = 300;
    static constexpr int kSnapshotFrames[] = {30, 80, 150, 300};

    // The grenade's aim and its posts; the barrage's centre and its posts at 0.5, 2.5 and 4.5 m;
    // the shelling's aim and its posts.
    static constexpr Math::Vector3f kGrenadeAim{0.0f, 0.0f, 16.0f};
    static constexpr Math::Vector3f kBarrageAim{-24.0f, 0.0f, 16.0f};
    static constexpr Math::Vector3f kShellAim{24.0f, 0.0f, 20.0f};
    static constexpr Math::Vector3f kShrine{0.0f, 0.0f, -30.0f};
    static constexpr int kMoveFrame = 60;
    static constexpr int kShrineDestroyedFrame = 150;

    // `initialise`: the world's maps are made over the terrain before anything is placed, as a
    // match's are (a saved game carries them).
    explicit FieldMatch(uint32_t seed, bool initialise = false)
    {
        RegisterExtensionCreators();
        RegisterStateCreators();
        GameEventSys::SetInstance(&eventSys);
        ActionTemplateTable::RegisterAll();
        mod.StartWithSampleMod(blueprints.Path());
        ModWorld& world = *mod.m_world;
        world.GetCollisionSystem().SetPlayArea(96.0f, 96.0f);
        world.SetEntityFactory(&entityFactory);
        world.SetSquadFactory(&squadFactory);
        world.SetRandomSeed(seed);
        if (initialise)
        {
            world.Initialise();
        }
        mod.Player(kVendrake).SetResources({5000.0f, 5000.0f, 0.0f, 0.0f});
        throwers = Team(kLine, kRifleman, 1, 0.0f, -10.0f);
        Member(throwers, 0)->SetHeading({1.0f, 0.0f, 0.0f});  // he faces east at first
        casters = Team(kLine, kRifleman, 2, -24.0f, -12.0f);
        mortars = Team(kMortarTeam, kMortarCrew, 1, 24.0f, -16.0f);
        pilgrims = Team(kPilgrims, kRifleman, 2, -12.0f, -24.0f);
        shrine = Spawn(kPost, Player::InvalidID, kShrine.x, kShrine.z)->GetID();
        for (const auto& [aim, offsets] :
             {std::pair{kGrenadeAim, std::vector<float>{-1.0f, 1.0f}},
              std::pair{kBarrageAim, std::vector<float>{0.5f, 2.5f, 4.5f}},
              std::pair{kShellAim, std::vector<float>{0.0f}},
              std::pair{kShrine, std::vector<float>{-2.0f, 2.0f}}})
        {
            for (float dx : offsets)
            {
                posts.push_back(Spawn(kPost, Player::InvalidID, aim.x + dx, aim.z)->GetID());
            }
        }
    }
    ~FieldMatch()
    {
        mod.Unload();
        GameEventSys::SetInstance(nullptr);
        UnregisterStateCreators();
        UnregisterExtensionCreators();
    }
    FieldMatch(const FieldMatch&) = delete;
    FieldMatch& operator=(const FieldMatch&) = delete;

    static const PropertyBagGroup* Group(const char* name)
    {
        return checkstest::SampleModWorld::Group(name);
    }
    uint32_t Checksum() const
    {
        CRCBlock block;
        mod.m_world->GetSyncToken(block);
        return block.GetCRCValue();
    }
    Entity* Member(const Squad* squad, size_t i) const
    {
        return mod.m_world->GetEntityFromID(squad->GetMemberIDs()[i]);
    }

    void IssueOrders(CommandInterface& commands, int frame)
    {
        ModPlayer& player = mod.Player(kVendrake);
        if (frame == kMoveFrame)
        {
            std::unique_ptr<WorldCommand> move =
                WorldDoCommandSquad(SCMD_Move, false, &player, *pilgrims);
            Target away;
            away.SetPosition({20.0f, 0.0f, -24.0f});
            EXPECT_TRUE(SetCommandSingleTargetData(*move, away));
            commands.DoCommand(std::move(move));
        }
        if (frame != 1)
        {
            return;
        }
        std::unique_ptr<WorldCommand> worship =
            WorldDoCommandSquad(SCMD_Worship, false, &player, *pilgrims);
        SlotData data;
        data.target.SetEntity(*mod.m_world->GetEntityFromID(shrine));
        data.slotID = static_cast<int32_t>(Group(kFormation)->GetID());
        data.flag = false;  // it cannot be interrupted
        EXPECT_TRUE(PackCustomData(*worship, data, CustomDataKind::WorshipSlotData));
        commands.DoCommand(std::move(worship));
        commands.DoCommand(
            Cast(WorldDoCommandEntity(CMD_Ability, false, &player, *Member(throwers, 0)), kGrenade,
                 kGrenadeAim));
        commands.DoCommand(Cast(WorldDoCommandSquad(SCMD_Ability, false, &player, *casters),
                                kBarrage, kBarrageAim));
        commands.DoCommand(
            Cast(WorldDoCommandEntity(CMD_Ability, false, &player, *Member(mortars, 0)), kShelling,
                 kShellAim));
    }
    Snapshot TakeSnapshot() const
    {
        Snapshot snapshot;
        for (const Entity* member : {Member(throwers, 0), Member(casters, 0), Member(casters, 1),
                                     Member(mortars, 0), Member(pilgrims, 0), Member(pilgrims, 1)})
        {
            snapshot.positions.emplace_back(member->GetPosition().x, member->GetPosition().z);
        }
        for (uint32_t post : posts)
        {
            snapshot.health.push_back(GetHealth(post));
        }
        for (const Entity* member : {Member(throwers, 0), Member(mortars, 0)})
        {
            const BaseState* state = member->GetController()->GetStateProcessor().GetCurrentState();
            snapshot.states.push_back(state != nullptr ? state->GetStateID() : -1);
        }
        for (const Squad* squad : {casters, pilgrims})
        {
            const BaseState* state = squad->GetController()->GetStateProcessor().GetCurrentState();
            snapshot.states.push_back(state != nullptr ? state->GetStateID() : -1);
        }
        const auto timer = [](const AbilityContainer& container, const char* ability)
        {
            const AbilityTimer* found = container.FindTimer(*Group(ability));
            return found != nullptr ? found->rechargeTicks : -1.0f;
        };
        // A member's use counts on its squad's timer.
        snapshot.timers = {timer(FindSquadAbilityExt(throwers)->GetAbilities(), kGrenade),
                           timer(FindSquadAbilityExt(casters)->GetAbilities(), kBarrage),
                           timer(FindSquadAbilityExt(mortars)->GetAbilities(), kShelling)};
        return snapshot;
    }
    // The tick each post is first hurt, the shells fired, and where the thrower stood and how
    // he faced when his grenade burst.
    template <class RunT>
    void Track(RunT& run)
    {
        ++tick;
        firstHurt.resize(posts.size(), 0);
        for (size_t i = 0; i < posts.size(); ++i)
        {
            if (firstHurt[i] == 0 && GetHealth(posts[i]) < 100.0f)
            {
                firstHurt[i] = tick;
                if (i < 2 && throwAt.empty())
                {
                    const Entity* thrower = Member(throwers, 0);
                    throwAt = {thrower->GetPosition().x, thrower->GetPosition().z,
                               thrower->GetHeading().x, thrower->GetHeading().z};
                }
            }
        }
        const auto* worship = dynamic_cast<const SquadStateWorship*>(
            pilgrims->GetController()->QIState(SSID_Worship));
        if (worship != nullptr && worship->IsActive())
        {
            worshipTicks += 1;
            animated = std::max(animated, static_cast<uint32_t>(
                                              worship->GetAnimating().GetAnimatedMembers().size()));
        }
        for (const Entity* entity : mod.m_world->GetEntitiesInIdOrder())
        {
            if (entity->GetBlueprint() == Group(kShell))
            {
                shells.insert(entity->GetID());
            }
        }
        (void)run;
    }
    // Outside the command stream, in the recording and on playback alike: the shrine is
    // destroyed.
    void Between(int frame)
    {
        if (frame == kShrineDestroyedFrame)
        {
            mod.m_world->DeleteEntity(shrine);
        }
    }
    template <class RunT>
    void Finish(RunT& run) const
    {
        run.reached = firstHurt;
        run.reached.push_back(static_cast<uint32_t>(shells.size()));
        run.reached.push_back(worshipTicks);
        run.reached.push_back(animated);
    }

    // The orders of the save tests: the thrower's grenade from out of range (he walks first)
    // and the mortar team's rally cry, a toggle that runs its actions while it is on.
    void IssueSaveOrders()
    {
        ModPlayer& player = mod.Player(kVendrake);
        std::unique_ptr<WorldCommand> grenade =
            Cast(WorldDoCommandEntity(CMD_Ability, false, &player, *Member(throwers, 0)), kGrenade,
                 kGrenadeAim);
        mod.m_world->DoCommand(*grenade);
        std::unique_ptr<WorldCommand> rally =
            WorldDoCommandSquad(SCMD_Ability, false, &player, *mortars);
        AbilityIdData data;
        data.abilityID = Group(kRallyCry)->GetID();
        data.flag = true;
        EXPECT_TRUE(PackCustomData(*rally, data));
        mod.m_world->DoCommand(*rally);
    }
    // The casts of the save tests, straight into the world once the first step has revealed
    // their targets: the line's barrage from out of range and the crewman's shelling.
    void IssueCastOrders()
    {
        ModPlayer& player = mod.Player(kVendrake);
        mod.m_world->DoCommand(*Cast(WorldDoCommandSquad(SCMD_Ability, false, &player, *casters),
                                     kBarrage, kBarrageAim));
        mod.m_world->DoCommand(
            *Cast(WorldDoCommandEntity(CMD_Ability, false, &player, *Member(mortars, 0)), kShelling,
                  kShellAim));
    }
    // One step; the checksum after it.
    uint32_t Step()
    {
        ModWorld& world = *mod.m_world;
        world.UnLockRandom();
        world.Simulate();
        world.LockRandom();
        return Checksum();
    }
    std::vector<uint8_t> Save() const
    {
        return worldchunktest::Write(
            [&](fs::Chunky& chunky)
            { WorldSave::WriteWorldSave(chunky, *mod.m_world, WorldSave::kModeSavedGame); });
    }
    // The saved game read into a new world made as this one was (the old one gone first).
    void Load(const std::vector<uint8_t>& saved)
    {
        throwers = casters = mortars = pilgrims = nullptr;
        mod.m_world.reset();
        mod.m_setup.Reset();
        mod.m_world = std::make_unique<ModWorld>();
        mod.m_world->SetTerrain(mod.m_terrain.get());
        ModWorld& world = *mod.m_world;
        world.GetCollisionSystem().SetPlayArea(96.0f, 96.0f);
        world.SetEntityFactory(&entityFactory);
        world.SetSquadFactory(&squadFactory);
        worldchunktest::Read(
            saved, [&](fs::Chunky& chunky) { WorldSave::ReadWorldSave(chunky, true, world); });
    }
    static constexpr char kRallyCry[] = "ability\\vendrake\\rally_cry";

    FieldBlueprints blueprints;
    GameEventSys::SimulationScope simulation;
    GameEventSys eventSys;
    checkstest::SampleModWorld mod;
    EntityFactoryImp entityFactory;
    SquadFactoryImp squadFactory;
    Squad* throwers = nullptr;
    Squad* casters = nullptr;
    Squad* mortars = nullptr;
    Squad* pilgrims = nullptr;
    uint32_t shrine = 0;
    std::vector<uint32_t> posts;  // ids: a killed post goes
    uint32_t tick = 0;
    std::vector<uint32_t> firstHurt;
    std::set<uint32_t> shells;
    uint32_t worshipTicks = 0;   // ticks the pilgrims spent worshipping
    uint32_t animated = 0;       // the most pilgrims animated at once
    std::vector<float> throwAt;  // x, z, heading x, heading z when the grenade burst

private:
    // The post's hit points, 0 once it is gone.
    float GetHealth(uint32_t id) const
    {
        const Entity* entity = mod.m_world->GetEntityFromID(id);
        if (entity == nullptr || entity->GetController() == nullptr)
        {
            return 0.0f;
        }
        const auto* health =
            ExtensionCast<const HealthExt*>(entity->GetController()->QI(EXTID_Health));
        return health != nullptr ? health->GetHealth() : -1.0f;
    }
    std::unique_ptr<WorldCommand> Cast(std::unique_ptr<WorldCommand> command, const char* ability,
                                       const Math::Vector3f& aim) const
    {
        AbilityCommandData data;
        data.abilityID = Group(ability)->GetID();
        data.flag = true;
        data.target.SetPosition(aim);
        EXPECT_TRUE(PackCustomData(*command, data));
        return command;
    }
    Entity* Spawn(const char* blueprint, uint32_t owner, float x, float z)
    {
        ModWorld& world = *mod.m_world;
        const Math::Vector3f at{x, 0.0f, z};
        Entity* entity = world.CreateEntity(Group(blueprint), owner, at);
        entity->SetEntityFlag(Entity::EF_Alive);
        world.SpawnEntity(*entity, at);
        return entity;
    }
    // A squad of `count` members 1.5 m apart from (x, z) eastward, facing north.
    Squad* Team(const char* squadBlueprint, const char* member, int count, float x, float z)
    {
        Squad* squad = mod.m_world->CreateSquad(Group(squadBlueprint), kVendrake);
        for (int i = 0; i < count; ++i)
        {
            Entity* entity = Spawn(member, kVendrake, x + 1.5f * static_cast<float>(i), z);
            entity->SetHeading({0.0f, 0.0f, 1.0f});
            squad->AddEntity(*entity);
        }
        return squad;
    }
};

template <class Match, class RunT>
void Observe(Match& match, int frame, RunT& run)
{
    run.checksums.push_back(match.Checksum());
    match.Track(run);
    for (int at : Match::kSnapshotFrames)
    {
        if (frame == at)
        {
            run.snapshots.push_back(match.TakeSnapshot());
        }
    }
}

using FieldRun = Run<Snapshot>;

FieldRun RecordField(GameRecorder* recorder, const GameInfo& info)
{
    FieldMatch match(info.GetRandomSeed());
    FieldRun run;
    run.syncErrors = RecordThroughController(
        recorder, info, FieldMatch::kFrames,
        [&](CommandInterface& commands, int frame) { match.IssueOrders(commands, frame); },
        [&](int frame) { Observe(match, frame, run); }, [&](int frame) { match.Between(frame); });
    match.Finish(run);
    return run;
}

FieldRun PlayField(GameRecorder& recorder, const GameInfo& info)
{
    FieldMatch match(info.GetRandomSeed());
    FieldRun run;
    run.syncErrors = PlayThroughController(
        recorder, info, FieldMatch::kFrames, [&](int frame) { Observe(match, frame, run); },
        [&](int frame) { match.Between(frame); });
    match.Finish(run);
    return run;
}

bool NearlyEqual(float a, float b)
{
    return std::fabs(a - b) < 1e-3f;
}
template <class T>
bool AllNearlyEqual(const std::vector<T>& a, const std::vector<T>& b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](const T& p, const T& q)
                      {
                          if constexpr (std::is_same_v<T, float>)
                          {
                              return NearlyEqual(p, q);
                          }
                          else
                          {
                              return NearlyEqual(p.first, q.first) &&
                                     NearlyEqual(p.second, q.second);
                          }
                      });
}

void PrintSnapshot(const Snapshot& snapshot)
{
    std::printf("{{");
    for (const auto& [x, z] : snapshot.positions)
    {
        std::printf("{%.4ff, %.4ff}, ", static_cast<double>(x), static_cast<double>(z));
    }
    std::printf("},\n {");
    for (float health : snapshot.health)
    {
        std::printf("%.4ff, ", static_cast<double>(health));
    }
    std::printf("},\n {");
    for (int32_t state : snapshot.states)
    {
        std::printf("%d, ", state);
    }
    std::printf("},\n {");
    for (float timer : snapshot.timers)
    {
        std::printf("%.4ff, ", static_cast<double>(timer));
    }
    std::printf("}},\n");
}

// The thrower's, the line's and the crewman's positions, the posts' hit points and the
// casters' running states at the snapshot ticks.
const std::vector<Snapshot>& Goldens()
{
    static const std::vector<Snapshot> s_goldens = {
        {{{0.0000f, -6.0000f},
          {-23.7620f, -0.8725f},
          {-22.8903f, -0.8768f},
          {24.0000f, -16.0000f},
          {-1.3707f, -28.5950f},
          {-0.6489f, -27.5969f}},
         {70.0000f, 70.0000f, 100.0000f, 100.0000f, 100.0000f, 100.0000f, 100.0000f, 100.0000f},
         {6, 6, 5, 19},
         {284.0000f, -1.0000f, 570.0000f}},
        {{{0.0000f, -6.0000f},
          {-23.7083f, 7.1406f},
          {-22.8648f, 3.7837f},
          {24.0000f, -16.0000f},
          {0.6153f, -29.4536f},
          {-0.6489f, -27.5969f}},
         {70.0000f, 70.0000f, 90.0000f, 90.0000f, 90.0000f, 100.0000f, 100.0000f, 100.0000f},
         {6, 6, 0, 19},
         {234.0000f, 565.0000f, 520.0000f}},
        {{{0.0000f, -6.0000f},
          {-23.7083f, 7.1406f},
          {-22.8648f, 3.7837f},
          {24.0000f, -16.0000f},
          {0.6153f, -29.4536f},
          {-0.6489f, -27.5969f}},
         {70.0000f, 70.0000f, 90.0000f, 90.0000f, 90.0000f, 66.0372f, 50.0000f, 50.0000f},
         {6, 6, 0, 0},
         {164.0000f, 495.0000f, 450.0000f}},
        {{{0.0000f, -6.0000f},
          {-23.7083f, 7.1406f},
          {-22.8648f, 3.7837f},
          {24.0000f, -16.0000f},
          {0.6153f, -29.4536f},
          {-0.6489f, -27.5969f}},
         {70.0000f, 70.0000f, 90.0000f, 90.0000f, 90.0000f, 66.0372f, 50.0000f, 50.0000f},
         {6, 6, 0, 0},
         {14.0000f, 345.0000f, 300.0000f}},
    };
    return s_goldens;
}

class AbilityFieldWorldTest : public ReplayTest
{
};

TEST_F(AbilityFieldWorldTest, TheCastsReachTheirPostsAtGoldenTicksAndHitPoints)
{
    FieldRun run;
    std::vector<float> throwAt;
    {
        FieldMatch match(SinglePlayerInfo().GetRandomSeed());
        run.syncErrors = RecordThroughController(
            nullptr, SinglePlayerInfo(), FieldMatch::kFrames,
            [&](CommandInterface& commands, int frame) { match.IssueOrders(commands, frame); },
            [&](int frame) { Observe(match, frame, run); },
            [&](int frame) { match.Between(frame); });
        match.Finish(run);
        throwAt = match.throwAt;
    }
    ASSERT_EQ(run.snapshots.size(), std::size(FieldMatch::kSnapshotFrames));
    bool allSame = Goldens().size() == run.snapshots.size();
    for (size_t g = 0; g < run.snapshots.size(); ++g)
    {
        const Snapshot& snapshot = run.snapshots[g];
        const Snapshot* golden = g < Goldens().size() ? &Goldens()[g] : nullptr;
        const bool same = golden != nullptr && snapshot.states == golden->states &&
                          AllNearlyEqual(snapshot.positions, golden->positions) &&
                          AllNearlyEqual(snapshot.health, golden->health) &&
                          AllNearlyEqual(snapshot.timers, golden->timers);
        EXPECT_TRUE(same) << "tick " << FieldMatch::kSnapshotFrames[g];
        if (!same)
        {
            PrintSnapshot(snapshot);
        }
        allSame = allSame && same;
    }
    EXPECT_TRUE(allSame);
    // The grenade burst on tick 14 and hurt both its posts at once; the thrower had walked his
    // close-in distance of 4 m and turned from east to the aim in the north.
    const std::vector<uint32_t>& hurt = run.reached;
    for (uint32_t value : hurt)
    {
        std::printf("%u ", value);
    }
    std::printf("(first hurt per post, shells, worship ticks, animated)\n");
    ASSERT_EQ(hurt.size(), 11u);
    EXPECT_EQ(hurt[0], 14u);
    EXPECT_EQ(hurt[1], 14u);
    ASSERT_EQ(throwAt.size(), 4u);
    EXPECT_TRUE(NearlyEqual(throwAt[0], 0.0f) && NearlyEqual(throwAt[1], -6.0f));
    EXPECT_TRUE(NearlyEqual(throwAt[2], 0.0f) && NearlyEqual(throwAt[3], 1.0f));
    // The sweep reached its posts from the centre outwards, window by window.
    EXPECT_EQ((std::vector<uint32_t>{hurt[2], hurt[3], hurt[4]}),
              (std::vector<uint32_t>{46, 53, 59}));
    // The line (the squad casts, so its centre counts) had walked in from 28 m to within the
    // barrage's 12 m.
    const auto& line = run.snapshots[1].positions;
    const float dx = (line[1].first + line[2].first) * 0.5f - FieldMatch::kBarrageAim.x;
    const float dz = (line[1].second + line[2].second) * 0.5f - FieldMatch::kBarrageAim.z;
    EXPECT_LE(dx * dx + dz * dz, 12.0f * 12.0f);
    // The mortar fired its four shells, no more; they scatter along the line of fire (up to 10 m
    // either way at 36 m) and each bursts where its arc meets the ground, a few metres past its
    // scattered aim. With this match's draws three land over 12 m beyond the post; the third
    // bursts 5.5 m from it on tick 106 and takes a third of its hit points.
    EXPECT_EQ(hurt[5], 106u);
    EXPECT_EQ(hurt[8], 4u);
    // The worship could not be interrupted: it outlasted the move order of tick 60 (the
    // pilgrims stayed, state 19 at tick 80) and ended when the shrine went on tick 150, whose
    // completion burst hurt the two posts beside where the shrine stood on that tick. The
    // pilgrims walked from 13 m away to their formation spots at the shrine (both within 3 m of
    // it at tick 80 and standing there since), and both were animated.
    const auto& pilgrims = run.snapshots[1].positions;
    for (size_t i : {size_t{4}, size_t{5}})
    {
        const float px = pilgrims[i].first - FieldMatch::kShrine.x;
        const float pz = pilgrims[i].second - FieldMatch::kShrine.z;
        EXPECT_LE(px * px + pz * pz, 3.0f * 3.0f) << i;
    }
    EXPECT_EQ(run.snapshots[2].positions[4], pilgrims[4]);
    EXPECT_EQ(run.snapshots[2].positions[5], pilgrims[5]);
    EXPECT_EQ(hurt[10], 2u);
    EXPECT_EQ(hurt[9], 149u);
    EXPECT_EQ(hurt[6], 150u);
    EXPECT_EQ(hurt[7], 150u);
}

TEST_F(AbilityFieldWorldTest, TwoRunsGiveTheSameChecksumsAndTheReplayPlaysBack)
{
    const auto runs = RecordTwiceAndPlayBack<FieldRun>(
        m_recorder, SinglePlayerInfo(), FieldMatch::kFrames, &RecordField, &PlayField);
    ExpectSameChecksumsAndNoSyncErrors(runs);
    EXPECT_EQ(runs.played.snapshots, runs.recorded.snapshots);
    EXPECT_EQ(runs.played.reached, runs.recorded.reached);
}
// A team whose mortar must be set up casts an ability that engages combat. In range, the squad
// ability state first sets the weapon up (internal state 5, weapon transition), then casts
// (state 3). Ordered again out of range with the weapon set up, it first tears the weapon down
// (state 5 again), then walks (state 1).
TEST_F(AbilityFieldWorldTest, ACastSetsUpOrTearsDownTheWeaponFirst)
{
    FieldMatch match(SinglePlayerInfo().GetRandomSeed());
    ModWorld& world = *match.mod.m_world;
    Squad* team =
        world.CreateSquad(FieldMatch::Group("sbps\\vendrake\\field_setup_team"), kVendrake);
    const Math::Vector3f at{40.0f, 0.0f, -40.0f};
    Entity* crew =
        world.CreateEntity(FieldMatch::Group("ebps\\vendrake\\field_setup_crew"), kVendrake, at);
    crew->SetEntityFlag(Entity::EF_Alive);
    world.SpawnEntity(*crew, at);
    team->AddEntity(*crew);
    auto* state = dynamic_cast<SquadStateAbility*>(team->GetController()->QIState(SSID_Ability));
    ASSERT_NE(state, nullptr);
    // The internal states, as each tick leaves them, until `last` or the end.
    const auto cast = [&](float z, int32_t last)
    {
        WorldCommand command(SCMD_Ability, WorldCommand::PT_Immediate, kVendrake);
        command.AddReceiver(WorldCommandReceiver::RT_Squad, team->GetID());
        AbilityCommandData data;
        data.abilityID = FieldMatch::Group("ability\\vendrake\\field_volley")->GetID();
        data.flag = true;
        data.target.SetPosition({40.0f, 0.0f, z});
        EXPECT_TRUE(PackCustomData(command, data));
        world.DoCommand(command);
        std::vector<int32_t> seen{state->GetCurrentState()};
        for (int tick = 0; tick < 200 && state->IsActive() && seen.back() != last; ++tick)
        {
            world.Simulate();
            if (state->IsActive() && state->GetCurrentState() != seen.back())
            {
                seen.push_back(state->GetCurrentState());
            }
        }
        return seen;
    };
    EXPECT_EQ(cast(-32.0f, SquadStateAbility::STATE_ABILITY), (std::vector<int32_t>{0, 5, 3}));
    for (int tick = 0; tick < 200 && state->IsActive(); ++tick)
    {
        world.Simulate();
    }
    ASSERT_FALSE(state->IsActive());
    EXPECT_EQ(cast(0.0f, SquadStateAbility::STATE_MOVEMENT), (std::vector<int32_t>{0, 5, 1}));
}
}  // namespace

namespace
{
// The checksums of `steps` steps after the save tick, in a world loaded from the save made
// then, beside the world that saved and went on, and beside a run that never saved.
struct SaveRuns
{
    std::vector<uint32_t> saving;   // the whole run of the world that saved
    std::vector<uint32_t> unsaved;  // the same run without the save
    std::vector<uint32_t> loaded;   // the steps after the save, in the loaded world
    uint32_t savedChecksum = 0;     // the saving world's checksum at the save
    // At the save: the thrower's state, whether his grenade's use was held (by the squad that
    // keeps its timer or by him) and whether the rally cry ran its actions.
    int32_t throwerState = -1;
    bool grenadeHeld = false;
    bool rallyRunning = false;
    // With the casts: the barrage line's internal state in its ability state (-1 none), and
    // whether the crewman's shelling runs its salvo and how many shells it has fired.
    int32_t barrageState = -1;
    bool shellingRunning = false;
    size_t shellsFired = 0;
};

SaveRuns RunWithSaveAt(int saveTick, int steps, bool casts = false)
{
    SaveRuns runs;
    std::vector<uint8_t> saved;
    for (bool save : {true, false})
    {
        FieldMatch match(1234, true);
        match.mod.m_world->SetSyncCheckingLevel(1);
        std::vector<uint32_t>& stream = save ? runs.saving : runs.unsaved;
        for (int tick = 1; tick <= saveTick + steps; ++tick)
        {
            if (tick == 1)
            {
                match.IssueSaveOrders();
            }
            // The barrage's target is seen from the second step on.
            if (casts && tick == 2)
            {
                match.IssueCastOrders();
            }
            stream.push_back(match.Step());
            match.Track(runs);
            if (save && tick == saveTick)
            {
                runs.savedChecksum = match.Checksum();
                const Entity* thrower = match.Member(match.throwers, 0);
                const BaseState* state =
                    thrower->GetController()->GetStateProcessor().GetCurrentState();
                runs.throwerState = state != nullptr ? state->GetStateID() : -1;
                runs.grenadeHeld = FindAbilityExt(thrower)->GetAbilities().FindAbility(
                                       FieldMatch::Group(kGrenade)) != nullptr;
                const Ability* rally = FindSquadAbilityExt(match.mortars)
                                           ->GetAbilities()
                                           .FindAbility(FieldMatch::Group(FieldMatch::kRallyCry));
                runs.rallyRunning = rally != nullptr && rally->AreActionsRunning();
                const auto* barrage = dynamic_cast<const SquadStateAbility*>(
                    match.casters->GetController()->QIState(SSID_Ability));
                runs.barrageState =
                    barrage != nullptr && barrage->IsActive() ? barrage->GetCurrentState() : -1;
                const Ability* shelling = FindAbilityExt(match.Member(match.mortars, 0))
                                              ->GetAbilities()
                                              .FindAbility(FieldMatch::Group(kShelling));
                runs.shellingRunning = shelling != nullptr && shelling->AreActionsRunning();
                runs.shellsFired = match.shells.size();
                saved = match.Save();
                EXPECT_EQ(match.Checksum(), runs.savedChecksum) << "the save changed the world";
            }
        }
        if (save)
        {
            match.Load(saved);
            match.mod.m_world->SetSyncCheckingLevel(1);
            for (int step = 0; step < steps; ++step)
            {
                runs.loaded.push_back(match.Step());
            }
        }
    }
    return runs;
}
}  // namespace

// Saved while the thrower walks to his close-in distance, on the tick his grenade bursts, and
// while it recharges, with the mortar team's rally cry on throughout: the loaded world goes on
// with the saving world's checksums (from its first step: the fog is applied anew then), and
// the world that saved goes on as a run that never saved.
TEST_F(AbilityFieldWorldTest, ASavedCastGoesOnInTheLoadedWorldAndTheSaveChangesNothing)
{
    constexpr int kSteps = 40;
    for (int saveTick : {6, 17, 24})
    {
        const SaveRuns runs = RunWithSaveAt(saveTick, kSteps);
        EXPECT_EQ(runs.throwerState, ESID_Ability) << "saved on tick " << saveTick;
        EXPECT_EQ(runs.grenadeHeld, saveTick != 6) << "saved on tick " << saveTick;
        EXPECT_TRUE(runs.rallyRunning) << "saved on tick " << saveTick;
        EXPECT_EQ(runs.saving, runs.unsaved) << "saved on tick " << saveTick;
        const std::vector<uint32_t> after(runs.saving.end() - kSteps, runs.saving.end());
        EXPECT_EQ(runs.loaded, after) << "saved on tick " << saveTick;
    }
}

namespace
{
// Saved while the line walks in to cast its barrage with the crewman's first shell fired, and
// while the line casts with two shells fired: the loaded world goes on with the saving world's
// checksums through the rest of the barrage and the next shell, and the world that saved goes
// on as a run that never saved.
TEST_F(AbilityFieldWorldTest, ASavedBarrageAndSalvoGoOnInTheLoadedWorld)
{
    constexpr int kSteps = 60;
    struct Case
    {
        int saveTick;
        int32_t barrageState;
        size_t shellsFired;
    };
    for (const Case& c : {Case{20, SquadStateAbility::STATE_MOVEMENT, 1},
                          Case{50, SquadStateAbility::STATE_ABILITY, 2}})
    {
        SCOPED_TRACE("saved on tick " + std::to_string(c.saveTick));
        const SaveRuns runs = RunWithSaveAt(c.saveTick, kSteps, true);
        EXPECT_EQ(runs.barrageState, c.barrageState);
        EXPECT_TRUE(runs.shellingRunning);
        EXPECT_EQ(runs.shellsFired, c.shellsFired);
        EXPECT_EQ(runs.saving, runs.unsaved);
        const std::vector<uint32_t> after(runs.saving.end() - kSteps, runs.saving.end());
        EXPECT_EQ(runs.loaded, after);
    }
}
}  // namespace
