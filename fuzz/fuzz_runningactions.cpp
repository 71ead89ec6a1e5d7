// Fuzz target: the saved running actions of a game world ("ACTW") read from fuzzed bytes. The
// input is the chunk's payload; it is read into the action world of a small match whose
// registry holds one description of each kind with a saved form (saved ids 1 to 11 in the
// order of kDescriptions; the modifier states need the mod's restorer, the worship state a
// formation blueprint, and they are not here).
// Whatever loads saves again, runs a few ticks and is stopped with the world; whatever is
// refused leaves the world's updater empty.
// Seeds: an empty updater, one group with a trigger, a group count beyond the chunk, a heal, the
// undo of a simulation variable, a requirement gate, one with an open flag that is neither 0
// nor 1.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "engine/filesystem/chunky.h"
#include "engine/filesystem/ramstream.h"
#include "engine/util/attrib/attributesinterface.h"
#include "engine/util/attrib/attrtext.h"
#include "game/gamemod/simulation/actions/core/actioninfo.h"
#include "game/gamemod/simulation/actions/core/actionworld.h"
#include "game/gamemod/simulation/actions/registereffectactions.h"
#include "game/gamemod/simulation/animator/animatordispatch.h"
#include "game/gamemod/simulation/animator/terrainactionposter.h"
#include "game/gamemod/simulation/simworld.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace
{
// One blueprint table per description, read in this order once per process.
constexpr const char* kDescriptions =
    "attrib 1\n"
    "a = { <actions\\ability\\trigger_dca_action> { dca_action_name = \"sparks\", duration = 1 } "
    "}\n"
    "b = { <actions\\ability\\trigger_dca_action_on_executer> { dca_action_name = \"beam\" } }\n"
    "c = { <actions\\ability\\animator_set_state> { state_machine_name = \"stance\", "
    "do_action_state_name = \"kneel\", undo_action_state_name = \"stand\" } }\n"
    "d = { <actions\\ability\\animator_set_action> { action_name = \"glow\" } }\n"
    "e = { <actions\\ability\\animator_set_action_local> { action_name_ally = \"cheer\" } }\n"
    "f = { <actions\\ability\\delay> { delay = 0.3, delayed_actions = {} } }\n"
    "g = { <actions\\ability\\repeat_action> { frequency = 0.2, number_of_repeats = 2, "
    "sub_actions = {} } }\n"
    "h = { <actions\\ability\\heal_action> { heal_type = \"heal_to_full_health\", amount = 10 } }\n"
    "i = { <actions\\ability\\set_sim_var_action> { sim_variable = \"ember_charge\", value = 2, "
    "sim_var_op = \"increment\", should_undo = true } }\n"
    "j = { <actions\\ability\\requirement_action> { requirements = {}, subactions = {} } }\n"
    "k = { <actions\\ability\\charge_action> { action_list = { start_actions = {}, "
    "end_actions = {} } } }\n";

struct NullPoster : TerrainActionPoster
{
    uint32_t PostStartAction(dca::Key, const Math::Matrix43f&, const Player*) override
    {
        return ++next;
    }
    void PostStopAction(uint32_t) override {}
    uint32_t next = 0;
};

void MakeDescriptions()
{
    GameActions::RegisterEffectActionCreators();
    static AttributeTree tree;
    AttrReadError error;
    if (!AttrText::Parse(kDescriptions, tree, error))
    {
        std::fprintf(stderr, "%s\n", error.Describe("running action descriptions").c_str());
        __builtin_trap();
    }
    static std::vector<ActionList> lists;
    const char* names[] = {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k"};
    for (const char* name : names)
    {
        AttributesInterface attributes(tree, "fuzz\\running_actions");
        lists.emplace_back();
        LoadActionListInTable(lists.back(), attributes, ActionInfoRegistry::Global(), name);
    }
}

std::vector<uint8_t> WrapInChunk(const uint8_t* data, size_t size)
{
    fs::RamStream stream;
    stream.Open(size + 64);
    {
        fs::Chunky chunky(stream);
        chunky.WriteDataChunk("ACTW", ActionWorld::kSaveVersion);
        chunky.GetAdapter().WriteBytes(data, size);
        chunky.PopChunk();
    }
    return std::vector<uint8_t>(stream.GetBuffer(), stream.GetBuffer() + stream.GetBufferLength());
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool made = (MakeDescriptions(), true);
    (void)made;
    const std::vector<uint8_t> bytes = WrapInChunk(data, size);
    NullPoster poster;
    TerrainActionPoster::SetInstance(&poster);
    {
        simtest::SimWorld sim;
        const PropertyBagGroup* unit = sim.blueprints.Make("ebps\\unit", {});
        sim.Spawn(unit, simtest::kPlayerA, 0.0f, 0.0f);
        sim.SpawnSquad(sim.SquadBlueprint("sbps\\team"), unit, simtest::kPlayerA, 2, 4.0f, 0.0f);
        ActionWorld actions;
        actions.MakeCurrent();
        bool loaded = false;
        try
        {
            fs::RamStream in;
            in.Attach(bytes.data(), bytes.size());
            fs::Chunky chunky(in);
            actions.Load(chunky);
            loaded = true;
        }
        catch (const fs::ByteStream::Exception&)
        {
        }
        if (!loaded && actions.GetUpdater().GetGroupCount() != 0)
        {
            __builtin_trap();
        }
        if (loaded)
        {
            fs::RamStream out;
            out.Open(bytes.size() + 64);
            {
                fs::Chunky chunky(out);
                actions.Save(chunky);
            }
            for (int pass = 0; pass < 4; ++pass)
            {
                actions.GetUpdater().Update();
            }
        }
    }
    TerrainActionPoster::SetInstance(nullptr);
    AnimatorDispatch::Instance().Clear();
    return 0;
}
