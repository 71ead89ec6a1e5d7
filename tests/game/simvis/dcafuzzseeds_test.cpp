// The seeds of the data-condition-action fuzz target (fuzz/corpus/fuzz_dca) in the layouts our
// writers write now: a data blueprint, one with a variable too many (refused), a condition of
// every sub-condition type, an action, an action folder and a behaviour folder. The earlier
// layouts' seeds stay beside them. With AFL2_WRITE_FUZZ_SEEDS set the files are written instead.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/filesystem/bytestreamadapter.h"
#include "engine/filesystem/chunky.h"
#include "engine/filesystem/ramstream.h"
#include "shared/dataconditionaction/commandbpdatabase.h"
#include "shared/dataconditionaction/dcaaction.h"
#include "shared/dataconditionaction/dcaactioncontainer.h"
#include "shared/dataconditionaction/dcabehaviourbpcontainer.h"
#include "shared/dataconditionaction/dcaconditionbp.h"
#include "shared/dataconditionaction/dcadata.h"
#include "support/chunkbytes.h"
#include "support/fuzzseeds.h"

namespace
{
using dca::GetKey;
using testsupport::Bytes;
using testsupport::Write;

dca::DataBP SoldierData(size_t variables)
{
    dca::DataBP data;
    data.AddEvent(GetKey("Death"));
    data.AddStateValue(GetKey("damage_state"), GetKey("intact"));
    data.AddStateValue(GetKey("damage_state"), GetKey("wreck"));
    for (size_t i = 0; i < variables; ++i)
    {
        const int32_t at = data.AddVariable(GetKey(i == 0 ? "Velocity" : "v" + std::to_string(i)));
        data.GetVariable(static_cast<size_t>(at)).wraps = i % 2 == 1;
    }
    return data;
}

dca::ConditionBP EveryKind()
{
    using T = dca::SubConditionType;
    dca::ConditionBP condition;
    condition.push_back({0, T::Event, GetKey("Death"), {}, false, 0.0f, 0.0f, 6});
    condition.push_back(
        {1, T::State, GetKey("damage_state"), GetKey("wreck"), true, 0.0f, 0.0f, 6});
    condition.push_back({1, T::VariableCompare, GetKey("Velocity"), {}, false, 0.1f, 0.0f, 3});
    condition.push_back({0, T::VariableRange, GetKey("Health"), {}, false, 0.0f, 50.0f, 6});
    condition.push_back({0, T::Chance, {}, {}, false, 0.25f, 0.0f, 6});
    condition.push_back({0, T::Never, {}, {}, true, 0.0f, 0.0f, 6});
    return condition;
}

dca::Action Walk()
{
    dca::Action action;
    action.name = GetKey("troops\\walk");
    dca::ActionCommand command;
    command.bp = MakePlaceholderCommandBP("setvariable", 2);
    command.time = 0.5f;
    command.arguments = {{GetKey("Turn_Rate"), {}}, {GetKey("%rate"), GetKey("rate")}};
    action.commands.push_back(command);
    command.bp = MakePlaceholderCommandBP("triggerevent", 1);
    command.time = 0.0f;
    command.arguments = {{GetKey("footfall"), {}}};
    action.commands.push_back(command);
    return action;
}

TEST(DcaFuzzSeeds, AreWhatTheWritersWrite)
{
    testsupport::FuzzSeeds seeds;
    seeds.emplace_back("data_v3.chunk",
                       Write([](fs::Chunky& c) { dca::WriteDataBP(c, SoldierData(4)); }));
    // The writer refuses so many variables: the chunk is written by hand, in its layout.
    seeds.emplace_back("data_too_many_variables.chunk",
                       Write(
                           [](fs::Chunky& c)
                           {
                               constexpr uint32_t kCount = dca::DataBP::kMaxVariables + 1;
                               c.WriteDataChunk(fs::ChunkId("DTBP"), 3);
                               fs::ByteStreamAdapter& out = c.GetAdapter();
                               out.WriteUInt32(0);  // events
                               out.WriteUInt32(0);  // states
                               out.WriteUInt32(kCount);
                               for (uint32_t i = 0; i < kCount; ++i)
                               {
                                   out.WriteString("v" + std::to_string(i));
                                   out.WriteFloat(0.0f);
                                   out.WriteFloat(0.0f);
                                   out.WriteFloat(100.0f);
                               }
                               for (uint32_t i = 0; i < kCount; ++i)
                               {
                                   out.WriteBool(false);
                               }
                               c.PopChunk();
                           }));
    seeds.emplace_back("condition_v3.chunk",
                       Write([](fs::Chunky& c) { dca::WriteConditionBP(c, EveryKind()); }));
    seeds.emplace_back("action_v3.chunk",
                       Write([](fs::Chunky& c) { dca::WriteAction(c, Walk()); }));
    dca::ActionContainer actions;
    actions.Add(Walk());
    dca::Action death;
    death.name = GetKey("troops\\death");
    actions.Add(death);
    seeds.emplace_back("actions_v3.chunk", Write([&](fs::Chunky& c) { actions.WriteToChunk(c); }));
    dca::BehaviourBPContainer behaviours;
    behaviours.Add({"walk", EveryKind(), GetKey("troops\\walk"), {}, false});
    behaviours.Add({"die", {}, GetKey("troops\\death"), GetKey("troops\\walk"), true});
    seeds.emplace_back(
        "behaviours_v2.chunk",
        Write([&](fs::Chunky& c) { dca::WriteBehaviourBPContainer(c, behaviours); }));
    testsupport::CheckFuzzSeeds("fuzz_dca", seeds);
}
}  // namespace
