// The frame hook registry: dispatch order, the step's time, channels kept by handle, the
// dispatchers without a registry, user data that carries a pointer, and its life with the
// render-animation module.
#include "shared/renderanim/framehooks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/prismel/shader.h"
#include "engine/prismel/shadermanifest.h"
#include "engine/util/statgraph.h"
#include "shared/renderanim/renderanim.h"
#include "support/renderdevice.h"

namespace
{
struct Log
{
    std::vector<std::string> calls;
};

// Undoes the cast made by Of. A hook receives a plain integer that keeps nothing alive, so the Log
// must outlive the last dispatch that uses it.
Log* AsLog(FrameHookRegistry::UserData data)
{
    return reinterpret_cast<Log*>(data);
}
FrameHookRegistry::UserData Of(Log& log)
{
    return reinterpret_cast<FrameHookRegistry::UserData>(&log);
}

void FrameA(FrameHookRegistry::UserData data)
{
    AsLog(data)->calls.push_back("frame A");
}
void FrameB(FrameHookRegistry::UserData data)
{
    AsLog(data)->calls.push_back("frame B");
}
void StepA(FrameHookRegistry::UserData data, float dt)
{
    AsLog(data)->calls.push_back("step A " + std::to_string(dt));
}
void StepB(FrameHookRegistry::UserData data, float dt)
{
    AsLog(data)->calls.push_back("step B " + std::to_string(dt));
}
float SampleOne(FrameHookRegistry::UserData)
{
    return 1.0f;
}
// The sample is the user data itself, so a value that needs more than 32 bits shows whether
// it arrived whole.
float SampleHigh(FrameHookRegistry::UserData data)
{
    // Drops the low half: 7 << 32 comes back as 7, while a value cut to 32 bits would give 0.
    return static_cast<float>(data >> 32);
}

float NewestSample(StatGraph::Handle handle)
{
    StatGraph::Channel channel;
    // EXPECT is used because ASSERT can only leave a function that returns void.
    EXPECT_TRUE(StatGraph::GetChannel(handle, channel));
    // The write index points at the slot to fill next, so the newest sample lies one before it.
    // Adding the count first keeps the value from dropping below zero: index 0 leads to
    // kSampleCount - 1, the last slot.
    const size_t newest =
        (channel.writeIndex + StatGraph::kSampleCount - 1) % StatGraph::kSampleCount;
    return channel.samples[newest];
}

// Gives each test an empty registry and removes it afterwards, because the registry is global and
// its hooks would otherwise carry over into the next test.
class FrameHooksTest : public ::testing::Test
{
protected:
    void SetUp() override { CreateFrameHookRegistry(); }
    // OneRegistryBetweenCreateAndDestroy has already destroyed the registry when this runs, so
    // destroying must also work when there is none.
    void TearDown() override { DestroyFrameHookRegistry(); }
    // Usable while the registry exists; after DestroyFrameHookRegistry it would dereference null.
    static FrameHookRegistry& Registry() { return *GetFrameHookRegistry(); }
};

TEST_F(FrameHooksTest, OneRegistryBetweenCreateAndDestroy)
{
    FrameHookRegistry* first = GetFrameHookRegistry();
    ASSERT_NE(first, nullptr);
    Log log;
    first->AddFrameHook(FrameA, Of(log));
    CreateFrameHookRegistry();  // one exists: kept with its hooks
    EXPECT_EQ(GetFrameHookRegistry(), first);
    EXPECT_EQ(first->GetFrameHookCount(), 1u);
    DestroyFrameHookRegistry();
    EXPECT_EQ(GetFrameHookRegistry(), nullptr);
    // Without a registry the dispatchers do nothing.
    RunFrameHooks();
    RunStepHooks(0.5f);
    SubmitStatChannels();
    EXPECT_TRUE(log.calls.empty());
}

TEST_F(FrameHooksTest, EmptyRegistryDoesNothing)
{
    EXPECT_EQ(Registry().GetFrameHookCount(), 0u);
    EXPECT_EQ(Registry().GetStepHookCount(), 0u);
    EXPECT_EQ(Registry().GetStatChannelCount(), 0u);
    // StatGraph is not reset by the fixture, so the check compares the counts before and after
    // instead of expecting zero.
    const size_t channels = StatGraph::GetChannelCount();
    RunFrameHooks();
    RunStepHooks(0.25f);
    SubmitStatChannels();
    EXPECT_EQ(StatGraph::GetChannelCount(), channels);
}

TEST_F(FrameHooksTest, HooksRunInInsertionOrderWithTheStep)
{
    Log log;
    // FrameB is added twice and ahead of FrameA, so the expected list shows that duplicates are
    // kept and that hooks are not sorted.
    Registry().AddFrameHook(FrameB, Of(log));
    Registry().AddFrameHook(FrameA, Of(log));
    Registry().AddFrameHook(FrameB, Of(log));
    Registry().AddStepHook(StepB, Of(log));
    Registry().AddStepHook(StepA, Of(log));
    RunFrameHooks();
    RunStepHooks(0.125f);
    const std::vector<std::string> expected = {"frame B", "frame A", "frame B",
                                               "step B " + std::to_string(0.125f),
                                               "step A " + std::to_string(0.125f)};
    EXPECT_EQ(log.calls, expected);
}

TEST_F(FrameHooksTest, ChannelsAreSubmittedByHandleAndReplacedPerHandle)
{
    const StatGraph::Handle low = StatGraph::ChannelCreate("framehooks_low");
    const StatGraph::Handle high = StatGraph::ChannelCreate("framehooks_high");
    // The higher handle is registered first below, so handle order and insertion order differ in
    // this test.
    ASSERT_LT(low.GetId(), high.GetId());
    Log log;
    Registry().AddStatChannel(high.GetId(), SampleOne, 0);
    Registry().AddStatChannel(low.GetId(), SampleOne, 0);
    // A second channel for the low handle replaces the first.
    const FrameHookRegistry::UserData value = FrameHookRegistry::UserData{7} << 32;
    Registry().AddStatChannel(low.GetId(), SampleHigh, value);
    EXPECT_EQ(Registry().GetStatChannelCount(), 2u);
    SubmitStatChannels();
    EXPECT_FLOAT_EQ(NewestSample(low), 7.0f);
    EXPECT_FLOAT_EQ(NewestSample(high), 1.0f);
    // The fixture tears down just the registry, so the channels made here are removed by hand.
    StatGraph::ChannelDestroy(low);
    StatGraph::ChannelDestroy(high);
}

TEST_F(FrameHooksTest, UserDataCarriesAPointer)
{
    static_assert(sizeof(FrameHookRegistry::UserData) >= sizeof(void*));
    Log log;
    Registry().AddFrameHook(FrameA, Of(log));  // a hook that dereferences its data
    RunFrameHooks();
    ASSERT_EQ(log.calls.size(), 1u);
    EXPECT_EQ(log.calls.front(), "frame A");
}
// Uses no fixture, since SetUp would already have made a registry and the check for null before
// Startup would fail.
TEST(FrameHooksModuleTest, TheModuleMakesAndDropsTheRegistry)
{
    std::string reason;
    ASSERT_TRUE(testsupport::StartTestDevice(false, 64, 64, reason)) << reason;
    // The module's cube needs one shader.
    pm::ShaderManifest manifest;
    pm::ShaderManifest::Entry entry;
    entry.name = "rendersimple_notex";
    entry.script = "rendersimple_notex";
    entry.techniques.push_back(
        {"default", "rendersimple_notex.vert", "rendersimple_notex.frag", pm::TechniqueState{}});
    manifest.shaders.push_back(entry);
    // The database is filled before Startup so that the shader can be found when the module
    // starts.
    pm::ShaderDatabase::Instance().Assign(manifest, "DATA:Shaders");

    ASSERT_EQ(GetFrameHookRegistry(), nullptr);
    ASSERT_TRUE(ra::Startup("Data:"));
    EXPECT_NE(GetFrameHookRegistry(), nullptr);
    ra::Shutdown();
    EXPECT_EQ(GetFrameHookRegistry(), nullptr);

    // Teardown runs in reverse of the setup: module, shader database, device.
    pm::ShaderDatabase::Instance().Unload();
    testsupport::StopTestDevice();
}
}  // namespace
