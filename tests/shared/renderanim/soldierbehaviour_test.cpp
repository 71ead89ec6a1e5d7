// The sample soldier (art/troops/soldier.model, made by modelmake from
// data/modelmake/soldier.lua) loaded through the warehouse as the game loads it, and played as
// an animator visual plays it: its motion tree walking when "speed" rises, firing through the
// "Anim" transition, the animation events of a scripted run, and a reload keeping the
// instance's variables.
//
// The event trace of the scripted run is kept in tests/golden/soldier_events.txt. After a
// change of the soldier or of the animation code that is meant to change it, write it anew
// from the worktree root with
//   AFL2_SOURCE_DIR=$PWD AFL2_WRITE_GOLDEN=1
//     build/test/tests/shared/renderanim/test_shared_renderanim_soldier
//     --gtest_filter='*ScriptedRun*'
// (one command line)
// and commit the file with the change; without AFL2_WRITE_GOLDEN the test only compares.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/util/resource/warehouse.h"
#include "shared/dataconditionaction/dcaactioncontainer.h"
#include "shared/dataconditionaction/dcamodeldata.h"
#include "shared/renderanim/motiontreeinstance.h"
#include "shared/renderanim/playlist.h"
#include "shared/renderanim/radcacontext.h"
#include "shared/renderanim/renderanim.h"
#include "shared/renderanim/rendermodel.h"
#include "shared/renderanim/rendermodelinstance.h"
#include "shared/renderanim/rendermodeltypeinfo.h"
#include "support/samplemodels.h"

namespace
{
constexpr float kFrame = 1.0f / 30.0f;

// The animation's short name: "walk" of "art\troops\soldier\walk.anim".
std::string ShortName(const char* motion)
{
    std::string name = motion;
    const size_t slash = name.find_last_of('\\');
    if (slash != std::string::npos)
    {
        name = name.substr(slash + 1);
    }
    const size_t dot = name.find('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

std::string ShortName(const ra::PlayState& state)
{
    return ShortName(state.description.GetMotionNameText());
}

// A context that records the name of every action its model's actions run, to be collected by
// the recorder below: the action whose first command this is (the soldier's actions all begin
// with commands of their own).
class ActionContext : public ra::DCAContext
{
public:
    void ExecuteCommand(const char*, const dca::ActionCommand& command, float, dca::Context&,
                        dca::Data*) override
    {
        const dca::ActionContainer& actions = GetOwner()->GetModel()->GetModelData().actions;
        for (size_t i = 0; i < actions.GetCount(); ++i)
        {
            const dca::Action& action = actions.Get(static_cast<int32_t>(i));
            if (!action.commands.empty() && &action.commands.front() == &command)
            {
                // The start actions run under the instance's own id, before any notice.
                const dca::ActionInstance* executing = GetExecuting();
                const bool start =
                    executing != nullptr &&
                    executing->ownerTag == static_cast<int32_t>(GetOwner()->GetSerial());
                (start ? started : pending).emplace_back(dca::GetString(action.name));
            }
        }
    }
    std::vector<std::string> pending;
    std::vector<std::string> started;
};

// Listens after the instance's own event listener: the actions run since the last notice are
// those the notice just heard raised; each becomes a line "<time> <animation> <window>
// <action>" of the trace.
class EventRecorder : public ra::PlayList::PlayStateUpdate
{
public:
    explicit EventRecorder(ActionContext& context) : m_context(context) {}

    bool OnInsert(const char* name, ra::PlayState&) override { return Note(name, "insert"); }
    bool OnExit(const char* name, ra::PlayState&) override { return Note(name, "exit"); }
    bool OnRemove(const char* name, ra::PlayState&) override { return Note(name, "remove"); }
    bool OnUpdate(const char* name, ra::PlayState& state) override
    {
        char window[64];
        std::snprintf(window, sizeof(window), "run %.3f-%.3f",
                      static_cast<double>(state.previousTime), static_cast<double>(state.time));
        return Note(name, window);
    }
    // The start actions, as lines of their own.
    void FlushStarted()
    {
        for (const std::string& action : m_context.started)
        {
            lines.insert(lines.begin(), "0.000 - start " + action);
        }
        m_context.started.clear();
    }

    float now = 0.0f;
    std::vector<std::string> lines;

private:
    bool Note(const char* name, const std::string& window)
    {
        for (const std::string& action : m_context.pending)
        {
            char line[160];
            std::snprintf(line, sizeof(line), "%.3f %s %s %s", static_cast<double>(now),
                          ShortName(name).c_str(), window.c_str(), action.c_str());
            lines.emplace_back(line);
        }
        m_context.pending.clear();
        return true;
    }
    ActionContext& m_context;
};

class SoldierBehaviour : public testsupport::SampleModelTest
{
protected:
    void SetUp() override
    {
        SampleModelTest::SetUp();
        if (HasFatalFailure())
        {
            return;
        }
        m_model.SetResource(Inv::Warehouse::Instance().GetResource(
            "art\\troops\\soldier", ra::RenderModelTypeInfo::Instance(),
            Inv::Warehouse::kGetImmediate));
        ASSERT_NE(m_model.GetResourceData(), nullptr);
        ASSERT_FALSE(m_model.IsDefault());
    }
    void TearDown() override
    {
        m_model = Inv::RefBase();
        SampleModelTest::TearDown();
    }

    // The state playing the animation of that short name (null when none does).
    static ra::PlayState* StateOf(ra::RenderModelInstance& instance, const char* name)
    {
        for (auto& [handle, state] : instance.GetPlayList())
        {
            if (ShortName(*state) == name)
            {
                return state;
            }
        }
        return nullptr;
    }
    static std::vector<std::string> Playing(ra::RenderModelInstance& instance)
    {
        std::vector<std::string> names;
        for (auto& [handle, state] : instance.GetPlayList())
        {
            names.push_back(ShortName(*state));
        }
        return names;
    }
    static void Run(ra::RenderModelInstance& instance, float seconds, float step = 0.05f)
    {
        for (float t = step * 0.5f; t < seconds; t += step)
        {
            instance.Update(step, true);
        }
    }

    Inv::RefBase m_model;
};

// "speed" from 0 to 1: the linear transition of 0.5 s fades "walk" in and "idle" out (half
// way after 0.25 s), and "idle" has left the play list after 0.5 s; back below 0.5 the soldier
// returns to "idle".
TEST_F(SoldierBehaviour, SpeedStartsTheWalk)
{
    ActionContext context;
    ra::RenderModelInstance instance(m_model, &context);
    instance.Start(false, false);
    instance.Update(kFrame, true);
    ASSERT_EQ(Playing(instance), std::vector<std::string>{"idle"});

    ASSERT_TRUE(instance.SetVariable(dca::GetKey("speed"), 1.0f));
    Run(instance, 0.25f);
    ra::PlayState* walk = StateOf(instance, "walk");
    ra::PlayState* idle = StateOf(instance, "idle");
    ASSERT_NE(walk, nullptr);
    ASSERT_NE(idle, nullptr);
    EXPECT_NEAR(walk->weight, 0.5f, 0.01f);
    EXPECT_NEAR(idle->weight, 0.5f, 0.01f);
    EXPECT_NEAR(walk->time, 0.25f, 0.01f);
    // "idle", the node of the lower index, keeps the higher priority while it fades.
    EXPECT_EQ(Playing(instance), (std::vector<std::string>{"idle", "walk"}));

    Run(instance, 0.25f);
    EXPECT_EQ(Playing(instance), std::vector<std::string>{"walk"});
    EXPECT_FLOAT_EQ(StateOf(instance, "walk")->weight, 1.0f);
    EXPECT_EQ(instance.GetMotionTreeInstance().GetActiveNodes().size(), 1u);

    ASSERT_TRUE(instance.SetVariable(dca::GetKey("speed"), 0.0f));
    Run(instance, 0.6f);
    EXPECT_EQ(Playing(instance), std::vector<std::string>{"idle"});
}

// "firing" at 1 from "idle" takes the "Anim" transition through "raise" (0.3 s; fades of 0.2
// in and 0.3 out, longer than "raise", so scaled by 0.3 / 0.5 to 0.12 and 0.18 with no hold):
// "raise" rises over 0.12 s and falls over the next 0.18 s, "idle" is cut when "raise" has
// risen, and "fire" waits at weight 0 with its clock stopped for 0.12 s, then fades in as
// "raise" fades out.
TEST_F(SoldierBehaviour, FiringPlaysTheAnimTransition)
{
    ActionContext context;
    ra::RenderModelInstance instance(m_model, &context);
    instance.Start(false, false);
    instance.Update(kFrame, true);

    ASSERT_TRUE(instance.SetVariable(dca::GetKey("firing"), 1.0f));
    const float step = 0.01f;
    struct Sample
    {
        float at;
        float raise;  // negative: not playing
        float idle;
        float fire;
        float fireTime;
    };
    const Sample samples[] = {
        {0.06f, 0.5f, 1.0f, 0.0f, 0.0f},
        {0.21f, 0.5f, -1.0f, 0.5f, 0.09f},
        {0.35f, -1.0f, -1.0f, 1.0f, 0.23f},
    };
    float elapsed = 0.0f;
    for (const Sample& sample : samples)
    {
        SCOPED_TRACE(sample.at);
        Run(instance, sample.at - elapsed, step);
        elapsed = sample.at;
        const struct
        {
            const char* name;
            float weight;
        } expected[] = {{"raise", sample.raise}, {"idle", sample.idle}, {"fire", sample.fire}};
        for (const auto& e : expected)
        {
            const ra::PlayState* state = StateOf(instance, e.name);
            if (e.weight < 0.0f)
            {
                EXPECT_EQ(state, nullptr) << e.name;
                continue;
            }
            ASSERT_NE(state, nullptr) << e.name;
            EXPECT_NEAR(state->weight, e.weight, 0.02f) << e.name;
        }
        EXPECT_NEAR(StateOf(instance, "fire")->time, sample.fireTime, 0.02f);
    }
}

// A scripted run of 3 s at 30 frames a second: walking from 0.5 s to 1.5 s, firing from 2.0 s
// to 2.7 s. The animation events raised (with the window that raised them) equal the golden
// list.
TEST_F(SoldierBehaviour, ScriptedRunRaisesTheGoldenEvents)
{
    ActionContext context;
    EventRecorder recorder(context);
    ra::RenderModelInstance instance(m_model, &context);
    instance.GetPlayList().AddListener(&recorder);
    instance.Start(false, false);
    recorder.FlushStarted();
    struct Step
    {
        int frame;
        const char* variable;
        float value;
    };
    const Step script[] = {
        {15, "speed", 1.0f}, {45, "speed", 0.0f}, {60, "firing", 1.0f}, {81, "firing", 0.0f}};
    size_t next = 0;
    for (int frame = 0; frame < 90; ++frame)
    {
        recorder.now = static_cast<float>(frame) * kFrame;
        while (next < std::size(script) && script[next].frame == frame)
        {
            instance.SetVariable(dca::GetKey(script[next].variable), script[next].value);
            ++next;
        }
        instance.Update(kFrame, true);
    }
    instance.GetPlayList().RemoveListener(&recorder);

    std::string trace;
    for (const std::string& line : recorder.lines)
    {
        trace += line + "\n";
    }
    const char* source = std::getenv("AFL2_SOURCE_DIR");
    ASSERT_NE(source, nullptr);
    const std::filesystem::path golden =
        std::filesystem::path(source) / "tests/golden/soldier_events.txt";
    if (std::getenv("AFL2_WRITE_GOLDEN") != nullptr)
    {
        std::ofstream(golden, std::ios::binary) << trace;
    }
    std::ifstream in(golden, std::ios::binary);
    const std::string stored((std::istreambuf_iterator<char>(in)),
                             std::istreambuf_iterator<char>());
    EXPECT_EQ(stored, trace) << golden;
    // The walk's two footsteps a stride, and one shot.
    EXPECT_NE(trace.find("walk run"), std::string::npos);
    EXPECT_NE(trace.find("muzzle_flash"), std::string::npos);
}

// A reload of the model (the warehouse builds it anew and tells the listeners) rebuilds the
// instance on the new model with the variables it had: the soldier walking before walks again.
TEST_F(SoldierBehaviour, ReloadKeepsTheVariables)
{
    ActionContext context;
    ra::RenderModelInstance instance(m_model, &context);
    instance.Start(false, false);
    instance.SetVariable(dca::GetKey("speed"), 1.0f);
    instance.SetVariable(dca::GetKey("armed"), 0.0f);
    Run(instance, 0.6f);
    ASSERT_EQ(Playing(instance), std::vector<std::string>{"walk"});

    struct Listener
    {
        void OnReload(const Inv::RefBase& model)
        {
            fresh = model;
            instance->Reload(model, true);
        }
        ra::RenderModelInstance* instance;
        Inv::RefBase fresh;
    } listener{&instance, {}};
    ra::RenderModel* old = instance.GetModel();
    const ra::RenderModel::ReloadCallback call(&listener, &Listener::OnReload);
    old->AddReloadListener(call);
    ra::RenderModelTypeInfo::Instance().ReloadResource(old);
    old->RemoveReloadListener(call);

    ASSERT_NE(listener.fresh.GetResourceData(), nullptr);
    EXPECT_NE(instance.GetModel(), old);
    EXPECT_EQ(instance.GetModel(), listener.fresh.GetResourceData());
    EXPECT_EQ(&instance.GetContext(), &context);
    EXPECT_FLOAT_EQ(instance.GetVariables().GetVariable(dca::GetKey("speed")), 1.0f);
    EXPECT_FLOAT_EQ(instance.GetVariables().GetVariable(dca::GetKey("armed")), 0.0f);
    Run(instance, 0.6f);
    EXPECT_EQ(Playing(instance), std::vector<std::string>{"walk"});
    EXPECT_FLOAT_EQ(StateOf(instance, "walk")->weight, 1.0f);
}
}  // namespace
