/*
 * Follows commands from their chunk bytes to their effects in a simulated world. The chunk and
 * filter tests need no world; the fixture spawns units and gives them commands through
 * MECommandImp, which acts on entities only while the world's random stream is unlocked, hence
 * InStep. Visual effects are queued and run when the recording dispatch delivers them, so the
 * recording classes are examined before and after delivery. The later tests cover terrain
 * deformation, the descriptions offered, equal checksums for equal commands, and the stored fuzz
 * seeds.
 */
#include "game/gamemod/mod/mecommand.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "engine/corvane/collision/terraindeformmanager.h"
#include "engine/corvane/entity/entity.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/util/crc/crcblock.h"
#include "game/dirt/craterkind.h"
#include "game/gameengine/dcainterface.h"
#include "game/gameengine/worldchunktest.h"
#include "game/gamemod/mod/mecommanddispatch.h"
#include "game/gamemod/mod/mecommandfunctions.h"
#include "game/gamemod/mod/mecommandimp.h"
#include "game/gamemod/mod/modterraindeformation.h"
#include "game/gamemod/simulation/animator/animatordispatch.h"
#include "game/gamemod/simulation/animator/animatorrecordingsink.h"
#include "game/gamemod/simulation/extensionids.h"
#include "game/gamemod/simulation/extensions/healthext.h"
#include "game/gamemod/simulation/propertybags/healthextinfo.h"
#include "game/gamemod/simulation/simworld.h"
#include "recordingmedispatch.h"
#include "support/fuzzseeds.h"

namespace
{
using MECommand::Command;
using MECommand::CommandParameter;
using MECommand::DispatchRecord;
using MECommand::MECommandImp;
using worldchunktest::Bytes;

// The type code and the value are not compared here, which lets a test pair an integer code with a
// float. The std::any keeps the exact type passed in, so callers must hand over a float, an
// int32_t or a std::string as the code demands.
CommandParameter Param(const char* name, int32_t type, std::any value)
{
    CommandParameter parameter;
    parameter.name = name;
    parameter.type = type;
    parameter.value = std::move(value);
    return parameter;
}

Command MakeCommand(uint32_t id, std::string target, std::vector<CommandParameter> parameters)
{
    Command command;
    command.id = id;
    // The label has to be built before the target is moved from on the next line. An empty target
    // gives "label of ".
    command.label = "label of " + target;
    command.target = std::move(target);
    command.parameters = std::move(parameters);
    return command;
}

Command Health(float percentage)
{
    // Despite its name, the percentage is a fraction: 0.5 of 50 hit points sets 25.
    return MakeCommand(MECommand::kSetHealth, "",
                       {Param("Percentage", MECommand::PT_Float, percentage)});
}

Command Variable(const char* name, float value)
{
    return MakeCommand(MECommand::kDCAVariable, name, {Param("Value", MECommand::PT_Float, value)});
}

Command State(const char* machine, const char* state)
{
    // The state is turned into a std::string first; otherwise the std::any would hold a pointer,
    // and asking it for a string would fail.
    return MakeCommand(MECommand::kDCAState, machine,
                       {Param("State", MECommand::PT_StringList, std::string(state))});
}

// One command of every value type, and a type without a value encoding.
std::vector<Command> EveryType()
{
    Math::Colour colour;
    // Two channels are set and differ, so a swap of red and alpha would show in the packed value.
    colour.red = 0x12;
    colour.alpha = 0xFE;
    Math::Spheref sphere;
    sphere.centre = {1.5f, -2.0f, 3.25f};
    sphere.radius = 4.0f;
    // An empty command stands between two filled ones, so a reader that loses its place in the
    // first two would spoil the third.
    return {MakeCommand(MECommand::kDeformation, "",
                        {Param("Radius", MECommand::PT_Float, 2.5f),
                         Param("CoverType", MECommand::PT_Int, int32_t{-7}),
                         Param("Tint", MECommand::PT_Colour, colour),
                         Param("Note", MECommand::PT_String, std::string("a note")),
                         Param("Pick", MECommand::PT_StringList, std::string("open")),
                         Param("Area", MECommand::PT_Sphere, sphere),
                         Param("DeformFilename", MECommand::PT_Filename, std::string("crater")),
                         Param("Future", 9, std::any())}),
            Command{}, State("door", "open")};
}

Bytes WriteList(const std::vector<Command>& commands)
{
    return worldchunktest::Write([&](fs::Chunky& chunky)
                                 { MECommand::WriteCommands(commands, chunky); });
}

std::vector<Command> ReadList(const Bytes& bytes)
{
    std::vector<Command> commands;
    worldchunktest::Read(bytes,
                         [&](fs::Chunky& chunky) { MECommand::ReadCommands(commands, chunky); });
    return commands;
}

TEST(MECommandChunks, CommandListsRoundTripByteForByte)
{
    const Bytes first = WriteList(EveryType());
    const std::vector<Command> read = ReadList(first);
    // The lists are compared as bytes because the std::any values in the commands have no equality
    // operator.
    EXPECT_EQ(WriteList(read), first);
    ASSERT_EQ(read.size(), 3u);
    const Command& deform = read[0];
    EXPECT_EQ(deform.id, MECommand::kDeformation);
    EXPECT_EQ(deform.label, "label of ");
    ASSERT_EQ(deform.parameters.size(), 8u);
    // Parameter names are found without regard to case: "radius" finds Radius and "COVERTYPE"
    // finds CoverType.
    EXPECT_EQ(deform.FindParameter("radius")->Get<float>(), 2.5f);
    EXPECT_EQ(deform.FindParameter("COVERTYPE")->Get<int32_t>(), -7);
    // Alpha 0xFE is the top byte and red 0x12 the next; the two channels left alone are zero,
    // which gives 0xFE120000.
    EXPECT_EQ(deform.FindParameter("Tint")->Get<Math::Colour>().Packed(), 0xFE120000u);
    EXPECT_EQ(deform.FindParameter("Area")->Get<Math::Spheref>().centre.z, 3.25f);
    EXPECT_EQ(deform.FindParameter("DeformFilename")->Get<std::string>(), "crater");
    // A type above 6 keeps its name and code and comes back without a value.
    const CommandParameter* future = deform.FindParameter("Future");
    ASSERT_NE(future, nullptr);
    EXPECT_EQ(future->type, 9);
    EXPECT_FALSE(future->value.has_value());
    EXPECT_TRUE(read[1].parameters.empty());
    EXPECT_EQ(read[2].target, "door");
}

TEST(MECommandChunks, AWrongTypeFailsAsAChunkError)
{
    const Command deform = EveryType()[0];
    // A value is never converted: asking for an integer where a float is held throws. The error is
    // of the chunk reader's own type, so a caller that handles damaged chunks handles this as
    // well.
    EXPECT_THROW(deform.FindParameter("Radius")->Get<int32_t>(), fs::Chunky::Exception);
    // This parameter came without a value, and reading it fails in the same way as a wrong type.
    EXPECT_THROW(deform.FindParameter("Future")->Get<float>(), fs::Chunky::Exception);
    // A value that does not match its type code is refused when written.
    const std::vector<Command> mismatched = {
        MakeCommand(MECommand::kSetHealth, "", {Param("Percentage", MECommand::PT_Int, 0.5f)})};
    EXPECT_THROW(WriteList(mismatched), fs::Chunky::Exception);
}

TEST(MECommandChunks, TruncatedAndAlteredListsAreRefused)
{
    const Bytes bytes = WriteList(EveryType());
    EXPECT_TRUE(worldchunktest::RefusesEveryPrefix(bytes,
                                                   [](fs::Chunky& chunky)
                                                   {
                                                       // The list is created inside the callback, so
                                                       // nothing read from one shortened copy is carried
                                                       // into the next.
                                                       std::vector<Command> commands;
                                                       MECommand::ReadCommands(commands, chunky);
                                                   }));
    // Another version than 1000 is refused.
    Bytes altered = bytes;
    // The version is read and checked at this offset before it is overwritten. If the header
    // layout changed, the test would stop here instead of altering some other field and still
    // seeing a refusal.
    const uint32_t version = worldchunktest::GetUInt32(altered, 16 + 8);
    ASSERT_EQ(version, MECommand::kChunkVersion);
    worldchunktest::PutUInt32(altered, 16 + 8, 999);
    EXPECT_THROW(ReadList(altered), fs::Chunky::Exception);
}

TEST(MECommandConfig, FiltersComeFromStringEntriesOfTheFilterTable)
{
    struct Case
    {
        const char* text;
        bool read;
        std::vector<std::string> machines;
        std::vector<std::string> variables;
    };
    // In the first text the number 4 and the empty table are passed over, while the keyed string
    // counts like the others, leaving speed and heat. A filter with one of its tables missing is
    // still read. A filter that is not a table, an absent filter and text that does not parse all
    // give false and leave both lists empty.
    const Case cases[] = {
        {"filter = { dcaStateMachines = { \"door\", \"hatch\" }, dcaVariables = { \"speed\", 4, "
         "{}, heat = \"heat\" } }",
         true,
         {"door", "hatch"},
         {"speed", "heat"}},
        {"filter = { dcaVariables = { \"speed\" } }", true, {}, {"speed"}},
        {"filter = \"door\"", false, {}, {}},
        {"other = {}", false, {}, {}},
        {"filter = {", false, {}, {}},
    };
    for (const Case& c : cases)
    {
        MECommand::Filters filters;
        EXPECT_EQ(MECommand::LoadFiltersText(c.text, filters), c.read) << c.text;
        EXPECT_EQ(filters.stateMachines, c.machines) << c.text;
        EXPECT_EQ(filters.variables, c.variables) << c.text;
    }
    // A file that is not there gives empty filters and no exception. The fixture relies on this
    // when it passes the same path.
    const MECommand::Filters missing = MECommand::LoadFilters("/nonexistent/mecommand.lua");
    EXPECT_TRUE(missing.variables.empty());
}

// Offers the same states and variables for whatever name it is asked about, and notes every option
// set as "name=value" in the order of the calls. The mixed case in Door and Speed lets the filter
// test show that case does not matter there.
class RecordingDCA : public DCAInterface
{
public:
    void SetCommandFunctionOption(const char* name, uint8_t value) override
    {
        // The uint8_t is promoted to an integer by std::to_string, so the text reads "=1" and does
        // not hold a raw character.
        options.push_back(std::string(name) + "=" + std::to_string(value));
    }
    bool GetAnimatorStates(const char*, std::vector<AnimatorStateDefinition>& out) override
    {
        // The entries are appended, so whatever the caller's list already holds stays.
        out.insert(out.end(), states.begin(), states.end());
        return true;
    }
    bool GetAnimatorVariables(const char*, std::vector<AnimatorVariableDefinition>& out) override
    {
        out.insert(out.end(), variables.begin(), variables.end());
        return true;
    }
    // Each state entry gives the machine's name, the value offered first and the values to choose
    // from.
    std::vector<AnimatorStateDefinition> states = {{"Door", "shut", {"shut", "open"}},
                                                   {"hatch", "up", {"up"}}};
    std::vector<AnimatorVariableDefinition> variables = {{"Speed", 1.0f, 0.0f, 5.0f},
                                                         {"heat", 0.0f, 0.0f, 1.0f}};
    void SetInWorldStartup(uint8_t) override {}
    std::vector<std::string> options;
};

// Counts the switches as well as keeping the state, because physics turned off and on again ends
// up looking untouched.
class RecordingPhysics : public MECommand::VisualPhysicsAccess
{
public:
    bool IsEnabled() const override { return enabled; }
    void SetEnabled(bool on) override
    {
        enabled = on;
        ++switches;
    }
    void ApplySphereImpulse(const Math::Vector3f& point, float radius, float centre,
                            float outer) override
    {
        // Point, radius and strengths go into one flat row, so that a test can compare all
        // impulses in a single check.
        impulses.push_back({point.x, point.y, point.z, radius, centre, outer});
    }
    bool enabled = true;
    int switches = 0;
    std::vector<std::vector<float>> impulses;
};

class MECommandWorld : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The two blueprints differ only in name and in whether a dead unit leaves the
        // path-finding.
        soldier = Unit("soldier", true);
        keeper = Unit("keeper", false);
        commands = std::make_unique<MECommandImp>(sim.world, "/nonexistent/mecommand.lua");
    }
    // A unit of 50 hit points whose dead do or do not leave the path-finding.
    const PropertyBagGroup* Unit(const char* name, bool removedWhenDead)
    {
        const PropertyBagGroup* blueprint = sim.blueprints.Make(name, {"health_ext"});
        auto info = std::make_unique<HealthExtInfo>();
        info->removeFromPathfindingOnDeath = removedWhenDead;
        // The factory returns a const pointer, so the const is cast away to add the bag. The
        // fixture does this in SetUp, before a unit is spawned from the blueprint.
        const_cast<PropertyBagGroup&>(*blueprint).AddBag(HealthExtInfo::kKey, std::move(info));
        return blueprint;
    }
    Entity* Spawn(const PropertyBagGroup* blueprint = nullptr)
    {
        // Without a blueprint a soldier is spawned. All units belong to one player and stand at
        // the origin, so tests tell them apart by id.
        return sim.Spawn(blueprint != nullptr ? blueprint : soldier, simtest::kPlayerA, 0.0f, 0.0f);
    }
    static HealthExt& HealthOf(Entity& entity)
    {
        // The result is dereferenced unchecked, so the entity must have been made from a blueprint
        // with health_ext.
        return *dynamic_cast<HealthExt*>(entity.GetController()->QI(EXTID_Health));
    }
    // Inside a step the world's synchronised stream is open.
    void InStep(const std::function<void()>& work)
    {
        // Entity commands given while the stream is locked are dropped, so a test that forgets
        // this wrapper sees no effect and gets no error. The stream is locked again afterwards, as
        // it is between steps.
        sim.world.UnLockRandom();
        work();
        sim.world.LockRandom();
    }
    Bytes Save(bool saveGame) const
    {
        // The flag only chooses which command ids are written; the commands stored in memory are
        // the same for both kinds of chunk.
        return worldchunktest::Write(
            [&](fs::Chunky& chunky)
            {
                commands->WriteEntityCommands(chunky, saveGame
                                                          ? MECommandImp::SaveGameCommandIDs()
                                                          : MECommandImp::ScenarioCommandIDs());
            });
    }

    // Members are destroyed in reverse order, so the command object, which is built on this world,
    // goes before the world does.
    simtest::SimWorld sim;
    const PropertyBagGroup* soldier = nullptr;
    const PropertyBagGroup* keeper = nullptr;
    std::unique_ptr<MECommandImp> commands;
};

TEST_F(MECommandWorld, ASavedGameKeepsOnlyAnimatorCommandsInTheirOrder)
{
    Entity* mixed = Spawn();
    Entity* healthOnly = Spawn();
    Entity* gone = Spawn();
    InStep(
        [&]
        {
            // The health command stands between animator commands on purpose: leaving it out must
            // not disturb the order of those around it.
            commands->SetEntityCommands(
                mixed->GetID(), {Variable("speed", 2.0f), Health(0.5f), State("door", "open"),
                                 Variable("heat", 1.0f)});
            commands->SetEntityCommands(healthOnly->GetID(), {Health(1.0f)});
            commands->SetEntityCommands(gone->GetID(), {Variable("speed", 1.0f)});
        });
    // This unit held an animator command, a kind that both chunks keep. It still appears in
    // neither expected list, because the entity no longer exists when the chunk is written.
    sim.world.DeleteEntity(gone->GetID());

    struct Case
    {
        bool saveGame;
        std::vector<uint32_t> ids;                 // entities saved
        std::vector<std::vector<uint32_t>> kinds;  // their command ids, in order
    };
    // For the scenario all four commands of the mixed unit are kept; a saved game drops the health
    // command and keeps three. The unit with nothing but a health command then disappears entirely
    // and is not written with an empty list.
    const Case cases[] = {
        {false,
         {mixed->GetID(), healthOnly->GetID()},
         {{MECommand::kDCAVariable, MECommand::kSetHealth, MECommand::kDCAState,
           MECommand::kDCAVariable},
          {MECommand::kSetHealth}}},
        {true,
         {mixed->GetID()},
         {{MECommand::kDCAVariable, MECommand::kDCAState, MECommand::kDCAVariable}}},
    };
    for (const Case& c : cases)
    {
        const Bytes saved = Save(c.saveGame);
        // A new command object on the same world starts with nothing stored, so what it holds
        // afterwards came from the chunk. Reading takes place outside a step and still stores the
        // commands, unlike SetEntityCommands.
        MECommandImp loaded(sim.world, "/nonexistent/mecommand.lua");
        worldchunktest::Read(saved, [&](fs::Chunky& chunky) { loaded.ReadEntityCommands(chunky); });
        ASSERT_EQ(loaded.GetStoredCommands().size(), c.ids.size()) << c.saveGame;
        size_t i = 0;
        // The entries must come out in the order the case lists them, which is the order the units
        // were spawned in.
        for (const auto& [id, stored] : loaded.GetStoredCommands())
        {
            EXPECT_EQ(id, c.ids[i]);
            std::vector<uint32_t> kinds;
            for (const Command& command : stored)
            {
                kinds.push_back(command.id);
            }
            EXPECT_EQ(kinds, c.kinds[i]) << c.saveGame;
            ++i;
        }
        // Read back, the same chunk comes out byte for byte.
        const Bytes again = worldchunktest::Write(
            [&](fs::Chunky& chunky)
            {
                loaded.WriteEntityCommands(chunky, c.saveGame ? MECommandImp::SaveGameCommandIDs()
                                                              : MECommandImp::ScenarioCommandIDs());
            });
        EXPECT_EQ(again, saved) << c.saveGame;
    }
    EXPECT_TRUE(worldchunktest::RefusesEveryPrefix(Save(false),
                                                   [&](fs::Chunky& chunky)
                                                   {
                                                       MECommandImp loaded(
                                                           sim.world, "/nonexistent/mecommand.lua");
                                                       loaded.ReadEntityCommands(chunky);
                                                   }));
}

TEST_F(MECommandWorld, HealthZeroKillsOutsideTheEditorAndOnlyMarksInsideIt)
{
    struct Case
    {
        bool editor;
        bool removedWhenDead;
        float percentage;
        bool alive;
        bool obstacle;
        float health;  // of the maximum, 50
    };
    // At 0 in the editor the unit keeps EF_Alive with no health, and removedWhenDead alone decides
    // whether it still blocks paths. At 0.5 both modes set 0.5 x 50 = 25 and leave the two flags
    // as they were.
    const Case cases[] = {
        {false, true, 0.0f, false, false, 0.0f},  // killed: off the path-finding too
        {true, true, 0.0f, true, false, 0.0f},   {true, false, 0.0f, true, true, 0.0f},
        {false, true, 0.5f, true, true, 25.0f},  {true, true, 0.5f, true, true, 25.0f},
    };
    for (const Case& c : cases)
    {
        Entity* entity = Spawn(c.removedWhenDead ? soldier : keeper);
        // The flag is set by hand first, so finding it cleared afterwards can only be due to the
        // command.
        entity->SetEntityFlag(Entity::EF_PathfindingObstacle);
        // One command object serves all rows, so the mode has to be set again for each, before the
        // command runs.
        commands->SetEditorMode(c.editor);
        InStep(
            [&]
            {
                if (c.editor)
                {
                    // The editor's placed commands run with the editor flag.
                    commands->SetEntityCommands(entity->GetID(), {Health(c.percentage)});
                }
                else
                {
                    commands->ExecuteEntityCommands(entity->GetID(), {Health(c.percentage)});
                }
            });
        EXPECT_EQ(entity->HasEntityFlag(Entity::EF_Alive), c.alive) << c.editor << c.percentage;
        EXPECT_EQ(entity->HasEntityFlag(Entity::EF_PathfindingObstacle), c.obstacle)
            << c.editor << c.percentage;
        // The comparison can be exact because 0, 0.5, 25 and 50 all have exact float values.
        EXPECT_EQ(HealthOf(*entity).GetHealth(), c.health) << c.editor << c.percentage;
    }
}

TEST_F(MECommandWorld, OutsideAStepNothingIsStoredOrChanged)
{
    Entity* entity = Spawn();
    // Both calls carry the killing command with the stream locked. Had either got through, it
    // would show in the stored list, the flags, the health or the number of posted records.
    commands->SetEntityCommands(entity->GetID(), {Health(0.0f)});
    commands->ExecuteEntityCommands(entity->GetID(), {Health(0.0f)});
    EXPECT_EQ(commands->GetEntityCommands(entity->GetID()), nullptr);
    EXPECT_TRUE(entity->HasEntityFlag(Entity::EF_Alive));
    EXPECT_EQ(HealthOf(*entity).GetHealth(), 50.0f);
    EXPECT_EQ(commands->GetDispatchQueue().GetPostedCount(), 0u);

    // Inside one: an unknown entity stores nothing and drops what its id had; an empty list
    // is stored as empty.
    InStep(
        [&]
        {
            commands->SetEntityCommands(entity->GetID(), {Variable("speed", 1.0f)});
            commands->SetEntityCommands(entity->GetID() + 100, {Health(1.0f)});
            commands->SetEntityCommands(entity->GetID(), {});
        });
    // The two answers differ: a pointer to an empty list means that commands were set and there
    // are none, while nullptr means that nothing is stored for the id.
    ASSERT_NE(commands->GetEntityCommands(entity->GetID()), nullptr);
    EXPECT_TRUE(commands->GetEntityCommands(entity->GetID())->empty());
    EXPECT_EQ(commands->GetEntityCommands(entity->GetID() + 100), nullptr);
}

TEST_F(MECommandWorld, QuietReplayAndImpulsesRunOnTheMainThreadInOrder)
{
    Entity* entity = Spawn();
    RecordingDCA dca;
    RecordingPhysics physics;
    RecordingMEDispatch mainThread(&dca, &physics);
    // This first delivery clears out what spawning the unit queued, so the records checked later
    // start with those of the commands.
    mainThread.Deliver();
    commands->SetDCAInterface(&dca);
    InStep([&] { commands->SetEntityCommands(entity->GetID(), {Variable("Speed", 1.0f)}); });
    Math::Matrix43f at = Math::Matrix43f::Identity();
    // Row 3 of the matrix is its translation, and the impulse takes its point from there: (4, 0,
    // 6) comes back in the recorded impulse.
    at.SetRow(3, {4.0f, 0.0f, 6.0f});
    const Command impulse = MakeCommand(MECommand::kSphereImpulse, "",
                                        {Param("Radius", MECommand::PT_Float, 3.0f),
                                         Param("CenterStrength", MECommand::PT_Float, 10.0f),
                                         Param("OuterStrength", MECommand::PT_Float, 2.0f)});
    Command noRadius = impulse;
    // Radius is the first parameter, so this removes it. The command must then post nothing, which
    // is why a single impulse record is expected later.
    noRadius.parameters.erase(noRadius.parameters.begin());
    commands->ExecutePointCommands(at, {impulse, noRadius});
    // Setting commands quietly must leave the unit selectable and alive.
    EXPECT_EQ(entity->GetEntityFlags() & (Entity::EF_Selectable | Entity::EF_Alive),
              Entity::EF_Selectable | Entity::EF_Alive);
    // Nothing of the visual side ran in the step.
    EXPECT_TRUE(dca.options.empty());
    EXPECT_TRUE(physics.impulses.empty());

    // On the main thread the quiet pair encloses the variable's animator record (after those
    // of the controller's event).
    const std::vector<RecordingMEDispatch::Ran> ran = mainThread.Deliver();
    ASSERT_EQ(ran.size(), 3u);
    EXPECT_EQ(ran[0].kind, DispatchRecord::DR_QuietBegin);
    // No animator record ran before the quiet began, and all those heard ran before it ended, so
    // every one of them fell inside the quiet pair.
    EXPECT_EQ(ran[0].animatorRecordsBefore, 0u);
    EXPECT_EQ(ran[1].kind, DispatchRecord::DR_QuietEnd);
    const std::vector<std::string> heard = mainThread.sink.Describe();
    ASSERT_FALSE(heard.empty());
    EXPECT_EQ(ran[1].animatorRecordsBefore, heard.size());
    EXPECT_EQ(heard.back(), std::to_string(entity->GetID()) + " variable Speed=1 interpolate");
    EXPECT_EQ(ran[2].kind, DispatchRecord::DR_SphereImpulse);
    // Six options are set to 1 when the quiet begins and to 0 when it ends, 12 calls in all. Index
    // 5 is therefore the last of the first group, and index 6 is the first option again.
    ASSERT_EQ(dca.options.size(), 12u);
    EXPECT_EQ(dca.options[0], "fx_attach=1");
    EXPECT_EQ(dca.options[5], "OS_CreateAreaScar=1");
    EXPECT_EQ(dca.options[6], "fx_attach=0");
    EXPECT_TRUE(physics.enabled);
    // One switch turned physics off at the beginning and the other turned it back on at the end.
    EXPECT_EQ(physics.switches, 2);
    EXPECT_EQ(physics.impulses,
              (std::vector<std::vector<float>>{{4.0f, 0.0f, 6.0f, 3.0f, 10.0f, 2.0f}}));

    // Visual physics that was off stays off.
    physics.enabled = false;
    // The same two records are run again with physics already off. The count staying at 2 shows
    // that neither end touched the switch, so the closing record does not simply turn physics on.
    mainThread.Execute(ran[0].record);
    mainThread.Execute(ran[1].record);
    EXPECT_FALSE(physics.enabled);
    EXPECT_EQ(physics.switches, 2);
}

TEST_F(MECommandWorld, AnimatorCommandsOfferOnlyFilteredNamesAndReachTheAnimator)
{
    Entity* entity = Spawn();
    MECommand::Environment env(sim.world);
    // "SPEED" lets Speed through, as filters ignore case; heat and hatch are not listed and so are
    // not offered. "lid" matches no machine and adds nothing, which leaves two descriptions in
    // all.
    MECommand::EntityCommandFunction_DCAVariable variables(env, {"SPEED"});
    MECommand::EntityCommandFunction_DCAState states(env, {"door", "lid"});
    const MECommand::EntityCommandReceiver receiver(entity->GetID());
    std::vector<MECommand::CommandDescription> offered;
    // Without the engine's interface nothing is offered.
    EXPECT_FALSE(variables.Describe(receiver, offered));
    RecordingDCA dca;
    // The pointer is set after both functions were built, and they see it, so they must look at
    // the shared environment at each call and not keep the pointer from construction.
    env.dca = &dca;
    // Id 0 names no entity, so nothing is offered even with the interface in place.
    EXPECT_FALSE(variables.Describe(MECommand::EntityCommandReceiver(0), offered));
    EXPECT_TRUE(variables.Describe(receiver, offered));
    EXPECT_TRUE(states.Describe(receiver, offered));
    ASSERT_EQ(offered.size(), 2u);
    EXPECT_EQ(offered[0].label, "DCA Variable: Speed");
    EXPECT_EQ(offered[0].target, "Speed");
    // The value offered is the one the interface reported for the variable, 1, and its upper limit
    // of 5 travels in the range.
    EXPECT_EQ(MECommand::GetValue<float>(offered[0].parameters[0].value, "Value"), 1.0f);
    EXPECT_EQ(
        MECommand::GetValue<MECommand::FloatRange>(offered[0].parameters[0].range, "r").maximum,
        5.0f);
    EXPECT_EQ(offered[1].label, "DCA State: Door");
    EXPECT_EQ(MECommand::GetValue<std::string>(offered[1].parameters[0].value, "State"), "shut");
    EXPECT_EQ(
        MECommand::GetValue<MECommand::StringListRange>(offered[1].parameters[0].range, "r").values,
        (std::vector<std::string>{"shut", "open"}));

    // The dispatcher is one shared instance, so records left from spawning must be dropped before
    // the commands' own are counted.
    AnimatorDispatch::Instance().Clear();
    variables.Execute(receiver, Variable("Speed", 2.5f), false);
    states.Execute(receiver, State("Door", "open"), false);
    // A command of another function, or one without its parameter, does nothing.
    variables.Execute(receiver, State("Door", "shut"), false);
    states.Execute(receiver, MakeCommand(MECommand::kDCAState, "Door", {}), false);
    AnimatorRecordingSink sink;
    AnimatorDispatch::Instance().Flush(sink);
    const std::string id = std::to_string(entity->GetID());
    // Four commands were run and two records are expected: the mismatched one and the one without
    // a state left no trace.
    EXPECT_EQ(sink.Describe(), (std::vector<std::string>{id + " variable Speed=2.5 interpolate",
                                                         id + " state Door:open@0"}));
}

// Keeps only what the deformation test counts, the names of splats created and the radii of areas
// cleared; handles, deletions and precaching are ignored.
class RecordingSplats : public ModTerrainDeformation::SplatLayer
{
public:
    void CreateSplat(ModTerrainDeformation::SplatHandle, const std::string& name,
                     const Splat&) override
    {
        created.push_back(name);
    }
    void DeleteSplat(ModTerrainDeformation::SplatHandle) override {}
    void PrecacheSplat(const std::string&) override {}
    void ClearArea(const Math::Vector3f&, float radius) override { cleared.push_back(radius); }
    std::vector<std::string> created;
    std::vector<float> cleared;
};

// In the editor a deformation only places its splat; a command without CoverType does nothing.
TEST_F(MECommandWorld, DeformationsPlaceSplatsAndDeformOnlyOutsideTheEditor)
{
    // Both managers are shared instances and must exist before a deformation runs. The kind
    // "crater" is defined next because the command refers to it by that name.
    ASSERT_TRUE(ModTerrainDeformation::Create());
    TerrainDeformManager::Create();
    TerrainDeformManager::i()->DefineKind("crater", terraintest::MakeBowlKind(1.5f));
    RecordingSplats splats;
    ModTerrainDeformation::Instance()->SetSplatLayer(&splats);
    const Command deform =
        MakeCommand(MECommand::kDeformation, "",
                    {Param("Radius", MECommand::PT_Float, 2.0f),
                     Param("DeformFilename", MECommand::PT_Filename, std::string("crater")),
                     Param("SplatFilename", MECommand::PT_Filename, std::string("scorch")),
                     Param("DeformVerticalScale", MECommand::PT_Float, 1.0f),
                     Param("CoverType", MECommand::PT_Int, int32_t{0})});
    Command noCover = deform;
    // This removes CoverType only because it is the last parameter in the list above; a parameter
    // added after it would change what the case tests.
    noCover.parameters.pop_back();
    struct Case
    {
        bool editor;
        const Command* command;
        size_t splats;
        size_t deformations;
    };
    // The editor row places a splat and queues no deformation, the game row does both, and without
    // CoverType neither happens, not even the splat.
    const Case cases[] = {{true, &deform, 1, 0}, {false, &deform, 1, 1}, {false, &noCover, 0, 0}};
    for (const Case& c : cases)
    {
        splats.created.clear();
        splats.cleared.clear();
        // Deformations queued by earlier rows may still be pending, so each row is judged by the
        // increase and not by the total.
        const size_t before = ModTerrainDeformation::Instance()->GetPendingCount();
        commands->SetEditorMode(c.editor);
        commands->ExecutePointCommands(Math::Matrix43f::Identity(), {*c.command});
        EXPECT_EQ(splats.created.size(), c.splats) << c.editor;
        EXPECT_EQ(ModTerrainDeformation::Instance()->GetPendingCount() - before, c.deformations)
            << c.editor;
        // The value request covers the deformation's size, 2 x the radius, at 0.8.
        EXPECT_EQ(splats.cleared, c.splats != 0 ? std::vector<float>{3.2f} : std::vector<float>{});
    }
    // The layer is a local object of this test, so the pointer to it is withdrawn before the
    // managers are destroyed and the object goes out of scope.
    ModTerrainDeformation::Instance()->SetSplatLayer(nullptr);
    TerrainDeformManager::Destroy();
    ModTerrainDeformation::Destroy();
}

TEST_F(MECommandWorld, DescriptionsStartEmptyAndFollowTheFunctionOrder)
{
    // The list starts with two leftover entries, so an empty result shows that it is cleared even
    // when the id names no entity.
    std::vector<MECommand::CommandDescription> out(2);
    commands->DescribeEntityCommands(0, out);
    EXPECT_TRUE(out.empty());
    Entity* entity = Spawn();
    commands->DescribeEntityCommands(entity->GetID(), out);
    ASSERT_EQ(out.size(), 1u);  // no DCA interface: the health command alone
    EXPECT_EQ(out[0].label, "SetHealth");
    // The list still holds the health entry from the call before. A size of exactly two shows that
    // this call clears it as well.
    commands->DescribePointCommands(out);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].label, "Deformation");
    EXPECT_EQ(out[0].parameters.size(), 6u);
    EXPECT_EQ(MECommand::GetValue<MECommand::FilenameRange>(out[0].parameters[2].range, "r").folder,
              "art/scenarios/textures/splats");
    EXPECT_EQ(out[1].label, "Physics Sphere Impulse");
    EXPECT_EQ(out[1].parameters.size(), 3u);
}

// Builds a complete world on every call, so two runs share no units or stored commands. One unit
// is left alone, one gets the commands stored and later applied again, and one has them executed
// directly, so both routes count towards the checksum.
uint32_t WorldChecksumAfter(const std::vector<Command>& placed)
{
    simtest::SimWorld sim;
    const PropertyBagGroup* soldier = sim.blueprints.Make("soldier", {"health_ext"});
    MECommandImp commands(sim.world, "/nonexistent/mecommand.lua");
    std::vector<uint32_t> ids;
    for (int i = 0; i < 3; ++i)
    {
        ids.push_back(
            sim.Spawn(soldier, simtest::kPlayerA, 2.0f * static_cast<float>(i), 0.0f)->GetID());
    }
    // All three command calls must lie between unlocking and locking; outside it they would be
    // ignored, and every list of commands would give the same checksum.
    sim.world.UnLockRandom();
    commands.SetEntityCommands(ids[1], placed);
    commands.ExecuteEntityCommands(ids[2], placed);
    commands.ReapplyEntityCommands();
    sim.world.LockRandom();
    CRCBlock token;
    sim.world.GetSyncToken(token);
    return token.GetCRCValue();
}

TEST(MECommandReplay, TheSameCommandsGiveTheSameChecksums)
{
    const std::vector<Command> placed = {Health(0.25f), Variable("speed", 3.0f)};
    const uint32_t first = WorldChecksumAfter(placed);
    EXPECT_EQ(WorldChecksumAfter(placed), first);
    // Different commands must change the checksum; without this, the equality above would also
    // hold for one that ignored the commands.
    EXPECT_NE(WorldChecksumAfter({Health(0.75f)}), first);
}
// The seeds of fuzz/corpus/fuzz_mecommand and fuzz_mecommandconfig are what the writers and
// the sample configuration hold now (AFL2_WRITE_FUZZ_SEEDS writes them instead).
TEST_F(MECommandWorld, FuzzSeedsAreWhatTheWritersWrite)
{
    Entity* first = Spawn();
    Entity* second = Spawn();
    InStep(
        [&]
        {
            // An animator command and a health command on one unit make the scenario seed and the
            // saved-game seed differ.
            commands->SetEntityCommands(first->GetID(), {Variable("Health", 0.5f), Health(0.5f)});
            commands->SetEntityCommands(second->GetID(), EveryType());
        });
    testsupport::CheckFuzzSeeds("fuzz_mecommand", {{"cmds.chunk", WriteList(EveryType())},
                                                   {"mcom_map.chunk", Save(false)},
                                                   {"mcom_save.chunk", Save(true)}});

    const char* source = std::getenv("AFL2_SOURCE_DIR");
    // The test needs this variable in the environment. The check stops it before a null pointer is
    // used to build the path.
    ASSERT_NE(source, nullptr);
    const std::string path = std::string(source) + "/data/GameAssets/Data/config/mecommand.lua";
    // Binary mode keeps line endings as they are in the file, since the seed is compared with
    // these bytes.
    std::ifstream in(path, std::ios::binary);
    // The extra parentheses around the first argument keep the line from being parsed as a
    // function declaration.
    const std::vector<uint8_t> sample((std::istreambuf_iterator<char>(in)),
                                      std::istreambuf_iterator<char>());
    // A file that could not be opened reads as no bytes at all, so a wrong path is caught here and
    // not as a seed mismatch.
    ASSERT_FALSE(sample.empty());
    testsupport::CheckFuzzSeeds("fuzz_mecommandconfig", {{"mecommand.lua", sample}});
    // The sample itself offers three machines and three variables.
    const MECommand::Filters filters = MECommand::LoadFilters(path);
    EXPECT_EQ(filters.stateMachines.size(), 3u);
    EXPECT_EQ(filters.variables.size(), 3u);
}
}  // namespace
