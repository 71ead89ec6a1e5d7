// The set-sim-var action over entity, squad and player targets: operations, the undo at stop
// time, the names it accepts; and the gathering of action lists below requirement actions.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "effectactionfixture.h"
#include "engine/corvane/controller/controllerbase.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "engine/corvane/squad/squadcontroller.h"
#include "engine/filesystem/chunky.h"
#include "engine/filesystem/ramstream.h"
#include "engine/util/crc/crcblock.h"
#include "game/gamemod/simulation/actions/recursiveactiongatherer.h"
#include "game/gamemod/simulation/actions/requirementaction.h"
#include "game/gamemod/simulation/actions/setsimvaractioninfo.h"
#include "game/gamemod/simulation/extensionids.h"
#include "game/gamemod/simulation/extensions/modifierext.h"
#include "game/gamemod/simulation/propertybags/simvarcont.h"
#include "savebytes.h"

namespace
{
using simtest::EffectActionTest;

// Runs sim variable changes described by attributes against the tables of entities, squads and
// players, and follows the values through saves and sync tokens. The fixture provides an entity
// and a squad that hold a table, and one of each that do not. ReadSimVar loads a description from
// a name, value, operation and undo flag; executing it changes the target's table and may hand
// back a state whose Stop reverses the change. Zeal and GetSimVarContainer read the result.
// Variables are addressed by index: zeal is 0 and ember_charge is 1.
class SetSimVarActionTest : public EffectActionTest
{
protected:
    void SetUp() override
    {
        EffectActionTest::SetUp();
        // The extensions named in the blueprint decide whether there is a table: zealot lists
        // modifier_ext, crate lists nothing.
        const PropertyBagGroup* unit = sim.blueprints.Make("ebps\\zealot", {"modifier_ext"});
        const PropertyBagGroup* bare = sim.blueprints.Make("ebps\\crate", {});
        entity = sim.Spawn(unit, simtest::kPlayerA, 0.0f, 0.0f);
        crate = sim.Spawn(bare, simtest::kPlayerA, 2.0f, 0.0f);
        squad = sim.SpawnSquad(sim.SquadBlueprint("sbps\\zealots", {"squad_modifier_ext"}), unit,
                               simtest::kPlayerA, 2, 4.0f, 0.0f);
        // Its member comes from the same unit and so carries modifier_ext; what is left out is the
        // squad's own extension, which shows that a member's table does not stand in for the
        // squad's.
        plainSquad = sim.SpawnSquad(sim.SquadBlueprint("sbps\\plain"), unit, simtest::kPlayerA, 1,
                                    8.0f, 0.0f);
    }

    // Returns null when the description is refused, so the result needs a check before use.
    // std::to_string writes six decimals, enough for the values used here.
    SetSimVarActionInfo* ReadSimVar(const std::string& variable, float value, const std::string& op,
                                    bool undo = true)
    {
        return Read<SetSimVarActionInfo>(SetSimVarActionInfo::kTemplatePath,
                                         [&](AttrBuilder& b)
                                         {
                                             b.String("sim_variable", variable)
                                                 .Number("value", std::to_string(value))
                                                 .String("sim_var_op", op)
                                                 .Bool("should_undo", undo);
                                         });
    }

    // Dereferences the container without a check, so the target must hold a table.
    float Zeal(const Target& target) const { return GetSimVarContainer(target)->GetSimVar(0); }

    Entity* entity = nullptr;
    Entity* crate = nullptr;
    Squad* squad = nullptr;
    Squad* plainSquad = nullptr;
};

// Operation names, compared ignoring case; any other text sets; an unknown variable refuses
// the description.
TEST_F(SetSimVarActionTest, ReadsTheOperationAndTheVariable)
{
    struct Case
    {
        const char* op;
        int32_t operation;
    };
    // The text add names no operation and falls back to set, so a misspelt operation changes the
    // outcome without a load error.
    const Case cases[] = {
        {"increment", SetSimVarActionInfo::OP_Increment},
        {"INCREMENT", SetSimVarActionInfo::OP_Increment},
        {"Decrement", SetSimVarActionInfo::OP_Decrement},
        {"set", SetSimVarActionInfo::OP_Set},
        {"add", SetSimVarActionInfo::OP_Set},
    };
    for (const Case& c : cases)
    {
        const SetSimVarActionInfo* info = ReadSimVar("ember_charge", 2.0f, c.op);
        ASSERT_NE(info, nullptr) << c.op;
        EXPECT_EQ(info->operation, c.operation) << c.op;
        // The name has already been resolved to its index when the description is loaded.
        EXPECT_EQ(info->variable, 1u);
    }
    EXPECT_EQ(ReadSimVar("no_such_variable", 1.0f, "set"), nullptr);
    EXPECT_EQ(ReadSimVar("", 1.0f, "set"), nullptr);
}

// Which targets hold a table: an entity with a ModifierExt, a squad with a SquadModifierExt,
// any player; nothing else.
TEST_F(SetSimVarActionTest, TargetsThatHoldATable)
{
    const SetSimVarActionInfo* info = ReadSimVar("zeal", 1.0f, "set");
    ASSERT_NE(info, nullptr);
    const ConstOwnerPointer owner(entity);
    Target player;
    player.SetPlayer(*sim.world.GetPlayerFromID(simtest::kPlayerA));
    Target position;
    position.SetPosition({1.0f, 0.0f, 1.0f});
    EXPECT_TRUE(info->CheckTarget(owner, Of(*entity)));
    EXPECT_TRUE(info->CheckTarget(owner, Of(*squad)));
    EXPECT_TRUE(info->CheckTarget(owner, player));
    EXPECT_FALSE(info->CheckTarget(owner, Of(*crate)));
    EXPECT_FALSE(info->CheckTarget(owner, Of(*plainSquad)));
    EXPECT_FALSE(info->CheckTarget(owner, position));
    EXPECT_FALSE(info->CheckTarget(owner, Target()));
    // The test world's players hold no table: the change goes nowhere and nothing stops.
    EXPECT_EQ(info->Execute(owner, player, DefaultActionExecuteContext()), nullptr);
    // Executing on a target that CheckTarget refuses is still allowed: without a table the result
    // is null.
    EXPECT_EQ(info->Execute(owner, Of(*crate), DefaultActionExecuteContext()), nullptr);
}

// Increment by 5 on an absent variable gives 5 and its undo 0 (an entry with 0 stays); a set to
// 20 in between is kept by the undo (15); a set never leaves a state.
TEST_F(SetSimVarActionTest, UndoWorksOnTheValueAtStopTime)
{
    const SetSimVarActionInfo* increment = ReadSimVar("zeal", 5.0f, "increment");
    const SetSimVarActionInfo* decrement = ReadSimVar("zeal", 2.0f, "decrement");
    const SetSimVarActionInfo* setTo20 = ReadSimVar("zeal", 20.0f, "set");
    ASSERT_TRUE(increment != nullptr && decrement != nullptr && setTo20 != nullptr);
    const ConstOwnerPointer owner(entity);
    // Both targets start without the variable and keep separate tables, so the same numbers hold
    // in each pass.
    for (const Target& target : {Of(*entity), Of(*squad)})
    {
        std::unique_ptr<Action> state =
            increment->Execute(owner, target, DefaultActionExecuteContext());
        ASSERT_NE(state, nullptr);
        EXPECT_EQ(std::string(state->GetName()), "SetSimVarActionState");
        // Update keeps the state running without applying the change again: the value is still 5
        // afterwards.
        EXPECT_TRUE(state->Update());
        EXPECT_FLOAT_EQ(Zeal(target), 5.0f);
        state->Stop();
        EXPECT_FLOAT_EQ(Zeal(target), 0.0f);
        // Undo takes the amount off the value and does not erase the entry, so 5 - 5 leaves one
        // entry holding 0.
        EXPECT_EQ(GetSimVarContainer(target)->values.size(), 1u);

        // The increment takes 0 to 5, the set overwrites that with 20, and stopping takes 5 off
        // the current value, giving 15. Restoring a remembered value would give 0 and lose the
        // set.
        state = increment->Execute(owner, target, DefaultActionExecuteContext());
        EXPECT_EQ(setTo20->Execute(owner, target, DefaultActionExecuteContext()), nullptr);
        state->Stop();
        EXPECT_FLOAT_EQ(Zeal(target), 15.0f);

        // The undo of a decrement adds: 15 - 2 is 13, and stopping returns it to 15.
        state = decrement->Execute(owner, target, DefaultActionExecuteContext());
        EXPECT_FLOAT_EQ(Zeal(target), 13.0f);
        state->Stop();
        EXPECT_FLOAT_EQ(Zeal(target), 15.0f);
    }
    // With should_undo off no state is returned and the change stays: 15 + 1 is 16 on the entity.
    const SetSimVarActionInfo* noUndo = ReadSimVar("zeal", 1.0f, "increment", false);
    EXPECT_EQ(noUndo->Execute(owner, Of(*entity), DefaultActionExecuteContext()), nullptr);
    EXPECT_FLOAT_EQ(Zeal(Of(*entity)), 16.0f);
    EXPECT_EQ(ReadSimVar("zeal", 1.0f, "set", true)
                  ->Execute(owner, Of(*entity), DefaultActionExecuteContext()),
              nullptr);
}

// The replay form changes a table without any state; an unknown operation changes nothing.
TEST_F(SetSimVarActionTest, ApplySimVarOperationOnATable)
{
    // One description is reused by rewriting its operation, hence the pointer to non-const. An
    // absent variable counts as 0, so the decrement gives -3; the two increments then give 0 and
    // 3.
    SetSimVarActionInfo* info = ReadSimVar("ember_charge", 3.0f, "decrement");
    ASSERT_NE(info, nullptr);
    SimVarCont table;
    ApplySimVarOperation(*info, table);
    EXPECT_FLOAT_EQ(table.GetSimVar(1), -3.0f);
    info->operation = SetSimVarActionInfo::OP_Increment;
    ApplySimVarOperation(*info, table);
    ApplySimVarOperation(*info, table);
    EXPECT_FLOAT_EQ(table.GetSimVar(1), 3.0f);
    // Unknown text is read as set at load time, but an unknown number found in operation when the
    // change is applied is ignored.
    info->operation = 7;
    ApplySimVarOperation(*info, table);
    EXPECT_FLOAT_EQ(table.GetSimVar(1), 3.0f);
    info->operation = SetSimVarActionInfo::OP_Set;
    ApplySimVarOperation(*info, table);
    EXPECT_FLOAT_EQ(table.GetSimVar(1), 3.0f);
}

// Folds the controller's sync token into one CRC so that two moments can be compared; a different
// value shows that the token covers what changed in between.
uint32_t SyncValue(const ControllerBase& controller)
{
    CRCBlock block;
    controller.GetSyncToken(block);
    return block.GetCRCValue();
}

// The tables of entities and squads travel in their modifier extensions' saves (save, load and
// save again give the same bytes) and in their sync tokens.
TEST_F(SetSimVarActionTest, EntityAndSquadTablesAreSavedAndSynchronised)
{
    // Undo is off, so the increment leaves no state behind that could take the value back before
    // the save.
    const SetSimVarActionInfo* increment = ReadSimVar("zeal", 5.0f, "increment", false);
    const SetSimVarActionInfo* charge = ReadSimVar("ember_charge", -2.5f, "set");
    ASSERT_TRUE(increment != nullptr && charge != nullptr);
    const ConstOwnerPointer owner(entity);
    // The copies list the same extensions as their sources, and the squad has as many members,
    // because bytes saved from one controller are loaded into the other.
    Squad* copySquad = sim.SpawnSquad(sim.SquadBlueprint("sbps\\zealots", {"squad_modifier_ext"}),
                                      sim.blueprints.Make("ebps\\zealot2", {"modifier_ext"}),
                                      simtest::kPlayerA, 2, 12.0f, 0.0f);
    Entity* copyEntity = sim.Spawn(sim.blueprints.Make("ebps\\zealot3", {"modifier_ext"}),
                                   simtest::kPlayerA, 14.0f, 0.0f);
    struct Case
    {
        ControllerBase* source;
        Target target;
        ControllerBase* copy;
        Target copyTarget;
    };
    const Case cases[] = {
        {entity->GetController(), Of(*entity), copyEntity->GetController(), Of(*copyEntity)},
        {squad->GetController(), Of(*squad), copySquad->GetController(), Of(*copySquad)},
    };
    for (const Case& c : cases)
    {
        const uint32_t before = SyncValue(*c.source);
        increment->Execute(owner, c.target, DefaultActionExecuteContext());
        charge->Execute(owner, c.target, DefaultActionExecuteContext());
        EXPECT_NE(SyncValue(*c.source), before);
        const std::vector<uint8_t> saved = simtest::SaveBytes(*c.source);
        ASSERT_FALSE(saved.empty());
        // Taken before the load, so that the change in the token comes from the loaded data alone.
        const uint32_t copyBefore = SyncValue(*c.copy);
        ASSERT_TRUE(simtest::LoadBytes(*c.copy, saved));
        EXPECT_NE(SyncValue(*c.copy), copyBefore);
        EXPECT_FLOAT_EQ(GetSimVarContainer(c.copyTarget)->GetSimVar(0), 5.0f);
        EXPECT_FLOAT_EQ(GetSimVarContainer(c.copyTarget)->GetSimVar(1), -2.5f);
        // Comparing the bytes also catches data that the load drops and that the two value checks
        // above would not notice.
        EXPECT_EQ(simtest::SaveBytes(*c.copy), saved);
    }
}

// A modifier chunk of the version before the tables carried variables loads its tables and
// leaves the variables as they are.
TEST_F(SetSimVarActionTest, AnOlderModifierChunkKeepsTheVariables)
{
    Target target = Of(*entity);
    // The chunk below does not contain this 7, so finding it after the load means the table was
    // neither cleared nor overwritten.
    GetSimVarContainer(target)->GetOrInsert(1) = 7.0f;
    fs::RamStream stream;
    ASSERT_TRUE(stream.Open(64));
    {
        // The writer has its own scope so that it is gone before the stream's buffer is copied.
        fs::Chunky chunky(stream);
        // The chunk ends after the two counts, with nothing for the variables, and the loader has
        // to accept that shorter form.
        chunky.WriteDataChunk("MODX", 1);
        chunky.GetAdapter().WriteUInt32(0);  // the entity table: no entries
        chunky.GetAdapter().WriteUInt32(0);  // the weapon table
        chunky.PopChunk();
    }
    // Declared before the stream attached to it, so the bytes are destroyed after that stream.
    std::vector<uint8_t> bytes(stream.GetBuffer(), stream.GetBuffer() + stream.GetBufferLength());
    fs::RamStream in;
    ASSERT_TRUE(in.Attach(bytes.data(), bytes.size()));
    fs::Chunky reader(in);
    // The cast gives null if the extension is absent or of another type, hence the assertion
    // before it is used.
    auto* extension = dynamic_cast<ModifierExt*>(entity->GetController()->QI(EXTID_Modifier));
    ASSERT_NE(extension, nullptr);
    EXPECT_TRUE(extension->LoadExt(reader, 1));
    EXPECT_FLOAT_EQ(GetSimVarContainer(target)->GetSimVar(1), 7.0f);
}
}  // namespace
