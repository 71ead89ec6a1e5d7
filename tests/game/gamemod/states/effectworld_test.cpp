// A small match in which squad A of player 1000 turns effect action lists from fixture
// blueprints on squad B of player 1001: a set-sim-var gated by a requirement on an enemy unit
// nearby, a damage that kills one member, wounds, a heal that restores another, and a timed
// damage resistance that runs out. The effects start from player commands given through the
// simulation controller (CommandInterface) and the echo strategy and are recorded; hit points,
// resistance totals and the sim var at fixed frames equal golden values, two runs give the same
// checksums, and the replay plays back with no checksum error.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/corvane/controller/extension.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "engine/filesystem/filepath.h"
#include "engine/util/attrib/attributesinterface.h"
#include "engine/util/attrib/attrtext.h"
#include "engine/util/crc/crcblock.h"
#include "game/gamemod/simulation/actions/core/actioninfo.h"
#include "game/gamemod/simulation/actions/core/actionworld.h"
#include "game/gamemod/simulation/actions/registereffectactions.h"
#include "game/gamemod/simulation/actions/setsimvaractioninfo.h"
#include "game/gamemod/simulation/controllers/modprerequisiteownerqueries.h"
#include "game/gamemod/simulation/extensionids.h"
#include "game/gamemod/simulation/extensions/healthext.h"
#include "game/gamemod/simulation/propertybags/familymanager.h"
#include "game/gamemod/simulation/propertybags/simvarcont.h"
#include "game/gamemod/simulation/simworld.h"
#include "game/gameobj/controllermatch.h"
#include "game/gameobj/replaytestsupport.h"
#include "support/tempfolder.h"

namespace
{
using namespace replaytest;

constexpr uint32_t kRunEffect = 9;  // the payload names the effect
constexpr uint32_t kWithdraw = 10;  // the player's squad leaves the field
constexpr int kFrames = 30;
constexpr uint32_t kZeal = 0;  // index in the "sim_variable" family

// The effects of squad A, each an action list of the blueprint text form, run with A as the
// owner against the target named: A itself (the gate) or squad B (the others). The damage
// death chances force one 'DINT' draw per victim through the whole range.
enum Effect : int32_t
{
    E_Gate = 0,    // while an enemy unit is within 8: zeal + 5 on A, undone when none is
    E_Strike = 1,  // 150 damage to B's first member
    E_Wound = 2,   // 40 damage to B's second member
    E_Mend = 3,    // 25 hit points once to each wounded member of B
    E_Ward = 4,    // resistance 0.5 to untyped damage on B for 1 s (10 ticks)
    E_Count = 5,
};
const char* const kEffectLists[E_Count] = {
    R"(<actions\ability\requirement_action> {
           requirements = { <requirements\required_unit_nearby> { enemy = true, distance = 8 } },
           subactions = { <actions\ability\set_sim_var_action> {
               sim_variable = "zeal", value = 5, sim_var_op = "increment", should_undo = true } },
       })",
    R"(<actions\ability\damage> { damage = 150, death_type = { ragdoll = 0.5, gibbing = 0.5 } })",
    R"(<actions\ability\damage> { damage = 40 })",
    R"(<actions\ability\heal_action> { heal_type = "health_boost_fixed", amount = 25 })",
    R"(<actions\ability\damage_resistance_action> { amount = 0.5, duration = 1 })",
};

// A playback whose blueprints differ in one number (what a machine with other data would run):
// the named text of an effect list is replaced.
struct Variant
{
    const char* from = nullptr;
    const char* to = nullptr;
};
Variant g_variant;

// The world's step also advances the running actions.
class EffectWorld : public corvanetest::TestWorld
{
public:
    EffectWorld() : TestWorld(0) {}
    int32_t QueryRelationship(const Player& a, const Player& b) const override
    {
        return a.GetID() == b.GetID() ? 1 : 0;
    }
    void OnSimulate() override
    {
        TestWorld::OnSimulate();
        actions.MakeCurrent();
        actions.GetUpdater().Update();
    }
    ActionWorld actions;
};

class EffectMatch;

// A player whose commands run its squad's effects or withdraw the squad.
class EffectPlayer : public corvanetest::TestPlayer
{
public:
    EffectPlayer(uint32_t id, EffectMatch& match) : TestPlayer(id), m_match(match) {}
    bool AcceptCommand(const WorldCommand& command) override;

private:
    EffectMatch& m_match;
};

class EffectMatch
{
public:
    explicit EffectMatch(uint32_t seed)
    {
        RegisterExtensionCreators();
        RegisterStateCreators();
        GameActions::RegisterEffectActionCreators();
        PrerequisiteOwnerQueries::Install(&ModPrerequisiteOwnerQueries::Get());
        GameEventSys::SetInstance(&eventSys);
        ModMatchRules::SetInstance(&rules);
        m_folder.Write("attributes.attr", "attrib 1\nsim_variable = { \"zeal\" }\n");
        fs::FilePath::AddAlias("EffectWorld", "folder", m_folder.Path(), 0);
        EXPECT_TRUE(FamilyManager::Create("EffectWorld:"));
        world.AddPlayer(std::make_unique<EffectPlayer>(kFirst, *this));
        world.AddPlayer(std::make_unique<EffectPlayer>(kFirst + 1, *this));
        world.SetEntityFactory(&entityFactory);
        world.SetSquadFactory(&squadFactory);
        world.SetRandomSeed(seed);
        world.actions.MakeCurrent();
        for (int32_t effect = 0; effect < E_Count; ++effect)
        {
            std::string text = kEffectLists[effect];
            if (g_variant.from != nullptr && text.find(g_variant.from) != std::string::npos)
            {
                text.replace(text.find(g_variant.from), std::strlen(g_variant.from), g_variant.to);
            }
            ReadList(text, effects[effect]);
        }
        const PropertyBagGroup* member =
            blueprints.Make("ebps/sentinel", {"health_ext", "modifier_ext"});
        blueprints.SetValue(member, "health_ext", "hitpoints", 100.0f);
        const PropertyBagGroup* squadBlueprint = blueprints.Make(
            "sbps/sentinels",
            {"squad_loadout_ext", "squad_ui_ext", "squad_formation_ext", "squad_modifier_ext"});
        a = MakeSquad(squadBlueprint, member, kFirst, 2, 0.0f);
        b = MakeSquad(squadBlueprint, member, kFirst + 1, 3, 5.0f);
        bMembers = b->GetMemberIDs();
    }
    ~EffectMatch()
    {
        world.actions.Reset();
        world.DestroyWorld();
        FamilyManager::Destroy();
        fs::FilePath::RemoveAlias("EffectWorld");
        ModMatchRules::SetInstance(nullptr);
        GameEventSys::SetInstance(nullptr);
        PrerequisiteOwnerQueries::Install(nullptr);
        UnregisterStateCreators();
        UnregisterExtensionCreators();
    }
    EffectMatch(const EffectMatch&) = delete;
    EffectMatch& operator=(const EffectMatch&) = delete;

    void Run(int32_t effect)
    {
        if (effect < 0 || effect >= E_Count)
        {
            return;
        }
        Target target;
        switch (effect)
        {
            case E_Gate:
                target.SetSquad(*a);
                break;
            case E_Strike:
                target.SetEntity(*world.GetEntityFromID(bMembers[0]));
                break;
            case E_Wound:
                target.SetEntity(*world.GetEntityFromID(bMembers[1]));
                break;
            default:
                target.SetSquad(*b);
                break;
        }
        ExecuteActionList(DefaultActionExecuteContext(), effects[effect], ConstOwnerPointer(a),
                          target, 3);
    }
    void Withdraw(uint32_t playerID)
    {
        Squad* squad = playerID == b->GetOwnerID() ? b : a;
        for (const uint32_t id : squad->GetMemberIDs())
        {
            world.DespawnEntity(*world.GetEntityFromID(id));
        }
    }

    // "B <hp> <hp> <hp> R <resistance> Z <zeal>" after a frame ("-" for a member gone).
    std::string Describe() const
    {
        std::string text = "B";
        for (const uint32_t id : bMembers)
        {
            const Entity* entity = world.GetEntityFromID(id);
            text += entity != nullptr
                        ? " " + std::to_string(static_cast<int>(Health(*entity).GetHealth()))
                        : std::string(" -");
        }
        const Entity* third = world.GetEntityFromID(bMembers[2]);
        text +=
            " R " + (third != nullptr
                         ? std::to_string(Health(*third).GetDamageResistances().GetTotal(nullptr))
                         : std::string("-"));
        Target self;
        self.SetSquad(*a);
        text += " Z " + std::to_string(GetSimVarContainer(self)->GetSimVar(kZeal));
        return text;
    }
    uint32_t Checksum() const
    {
        CRCBlock block;
        world.GetSyncToken(block);
        return block.GetCRCValue();
    }

    GameEventSys::SimulationScope simulation;
    simtest::TestBlueprints blueprints;
    GameEventSys eventSys;
    simtest::TestRules rules;
    EntityFactoryImp entityFactory;
    SquadFactoryImp squadFactory;
    EffectWorld world;
    ActionList effects[E_Count];
    Squad* a = nullptr;
    Squad* b = nullptr;
    std::vector<uint32_t> bMembers;

private:
    static HealthExt& Health(const Entity& entity)
    {
        return *dynamic_cast<HealthExt*>(entity.GetController()->QI(EXTID_Health));
    }
    void ReadList(const std::string& text, ActionList& list)
    {
        AttributeTree tree;
        AttrReadError error;
        ASSERT_TRUE(AttrText::Parse("attrib 1\nlist = {" + text + "}\n", tree, error))
            << error.message;
        AttributesInterface attributes(tree, "abilities\\effect_world");
        attributes.EnterTable("list");
        LoadActionList(list, attributes, ActionInfoRegistry::Global(), true);
        ValidateActionList(ActionInfoRegistry::Global(), m_group, list);
        ASSERT_EQ(list.size(), 1u) << text;
    }
    Squad* MakeSquad(const PropertyBagGroup* squadBlueprint, const PropertyBagGroup* member,
                     uint32_t owner, int count, float x)
    {
        Squad* squad = world.CreateSquad(squadBlueprint, owner);
        for (int i = 0; i < count; ++i)
        {
            const Math::Vector3f at{x + static_cast<float>(i), 0.0f, 0.0f};
            Entity* entity = world.CreateEntity(member, owner, at);
            entity->SetEntityFlag(Entity::EF_Alive);
            world.SpawnEntity(*entity, at);
            squad->AddEntity(*entity);
        }
        return squad;
    }

    testsupport::TempFolder m_folder;
    PropertyBagGroup m_group{"abilities\\effect_world", "abilities\\effect_world", 0, 0};
};

bool EffectPlayer::AcceptCommand(const WorldCommand& command)
{
    int32_t value = 0;
    if (command.GetCustomData().size() >= sizeof(value))
    {
        std::memcpy(&value, command.GetCustomData().data(), sizeof(value));
    }
    if (command.GetCommandID() == kRunEffect)
    {
        m_match.Run(value);
        return true;
    }
    if (command.GetCommandID() == kWithdraw)
    {
        m_match.Withdraw(GetID());
        return true;
    }
    return TestPlayer::AcceptCommand(command);
}

// The orders before their frame: the gate first, the strike, a wound and its mend, the ward and
// a wound under it, a wound after it ran out, and B withdrawing at last.
void IssueOrders(CommandInterface& commands, int frame)
{
    const auto effect = [&commands](int32_t which)
    { commands.DoCommand(corvanetest::MakePlayerCommand(kRunEffect, kFirst, which)); };
    switch (frame)
    {
        case 1:
            effect(E_Gate);
            break;
        case 3:
            effect(E_Strike);
            break;
        case 5:
            effect(E_Wound);
            break;
        case 6:
            effect(E_Mend);
            break;
        case 8:
            effect(E_Ward);
            break;
        case 10:  // under the ward
        case 22:  // after it ran out
            effect(E_Wound);
            break;
        case 25:
            commands.DoCommand(corvanetest::MakePlayerCommand(kWithdraw, kFirst + 1, 0));
            break;
        default:
            break;
    }
}

struct MatchRun
{
    std::vector<uint32_t> checksums;
    std::vector<std::string> states;
    size_t syncErrors = 0;
};

void Observe(const EffectMatch& match, MatchRun& run)
{
    run.checksums.push_back(match.Checksum());
    run.states.push_back(match.Describe());
}

MatchRun RecordMatch(GameRecorder* recorder, const GameInfo& info)
{
    EffectMatch match(info.GetRandomSeed());
    MatchRun run;
    run.syncErrors = RecordThroughController(
        recorder, info, kFrames,
        [](CommandInterface& commands, int frame) { IssueOrders(commands, frame); },
        [&](int /*frame*/) { Observe(match, run); });
    return run;
}

MatchRun PlayMatch(GameRecorder& recorder, const GameInfo& info)
{
    EffectMatch match(info.GetRandomSeed());
    MatchRun run;
    run.syncErrors =
        PlayThroughController(recorder, info, kFrames, [&](int /*frame*/) { Observe(match, run); });
    return run;
}

class EffectWorldTest : public ReplayTest
{
};

// Golden values after chosen frames. A command given before frame n runs in that frame's step.
// The strike kills B's first member (150 of 100; it leaves the world at once); the wound takes 40
// of the second (60), the mend gives 25 back (85); under the ward (0.5 from frame 8 for 10 ticks) a
// wound takes 20 (65); once it ran out (frame 18) a wound takes 40 again (25). The gate adds 5 zeal
// while an enemy is within 8 of A and takes it back in the step in which B leaves the field.
TEST_F(EffectWorldTest, EffectsGiveTheGoldenValuesAtFixedFrames)
{
    const MatchRun run = RecordMatch(nullptr, SinglePlayerInfo());
    ASSERT_EQ(run.states.size(), static_cast<size_t>(kFrames));
    const struct
    {
        int frame;
        const char* state;
    } expected[] = {
        {1, "B 100 100 100 R 0.000000 Z 5.000000"}, {2, "B 100 100 100 R 0.000000 Z 5.000000"},
        {3, "B - 100 100 R 0.000000 Z 5.000000"},   {5, "B - 60 100 R 0.000000 Z 5.000000"},
        {6, "B - 85 100 R 0.000000 Z 5.000000"},    {8, "B - 85 100 R 0.500000 Z 5.000000"},
        {10, "B - 65 100 R 0.500000 Z 5.000000"},   {17, "B - 65 100 R 0.500000 Z 5.000000"},
        {18, "B - 65 100 R 0.000000 Z 5.000000"},   {22, "B - 25 100 R 0.000000 Z 5.000000"},
        {24, "B - 25 100 R 0.000000 Z 5.000000"},   {25, "B - 25 100 R 0.000000 Z 0.000000"},
        {30, "B - 25 100 R 0.000000 Z 0.000000"},
    };
    for (const auto& e : expected)
    {
        EXPECT_EQ(run.states[static_cast<size_t>(e.frame - 1)], e.state) << "frame " << e.frame;
    }
}

TEST_F(EffectWorldTest, TwoRunsGiveTheSameChecksumsAndTheReplayPlaysBack)
{
    const auto runs =
        RecordTwiceAndPlayBack(m_recorder, SinglePlayerInfo(), kFrames, &RecordMatch, &PlayMatch);
    ExpectSameChecksumsAndNoSyncErrors(runs);
    EXPECT_EQ(runs.again.states, runs.recorded.states);
    EXPECT_EQ(runs.played.states, runs.recorded.states);

    // The checksums see the resistance totals and the sim vars: a playback whose ward or gate
    // gives another amount is caught.
    for (const Variant variant :
         {Variant{"amount = 0.5", "amount = 0.25"}, Variant{"value = 5", "value = 6"}})
    {
        GameRecorder other;
        GameInfo read;
        ASSERT_EQ(other.OpenForRead(GameRecorder::kTempReplayPath, read),
                  static_cast<uint32_t>(kFrames));
        g_variant = variant;
        const MatchRun diverged = PlayMatch(other, read);
        g_variant = {};
        EXPECT_GT(diverged.syncErrors, 0u) << variant.to;
        EXPECT_NE(diverged.states, runs.recorded.states) << variant.to;
    }
}
}  // namespace
