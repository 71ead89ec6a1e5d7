/*
 * Checks the graph channels that keep recent samples, the sinks that draw them and the block timer
 * that feeds them. Values go in through ChannelSubmit and are read back as a Channel filled by
 * GetChannel, so a test has to read again after submitting. The channel registry is shared by the
 * whole process, which is why tests destroy the channels they create and count from what is
 * already there. Timer tests replace the platform clock with a virtual one, so intervals have
 * exact lengths.
 */
#include "engine/util/statgraph.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/platform/clock.h"
#include "engine/platform/time.h"
#include "engine/util/perfblock.h"

namespace
{
// Destroys its channels at the end of the test (the registry is process-wide).
class Channels
{
public:
    // A test may already have destroyed one of these channels itself, as the ring test does, so
    // ChannelDestroy also gets handles whose channel is gone.
    ~Channels()
    {
        for (StatGraph::Handle handle : m_handles)
        {
            StatGraph::ChannelDestroy(handle);
        }
    }
    // With the defaults each submitted value becomes a sample of its own, and the channel's
    // maximum follows the samples it holds.
    StatGraph::Handle Create(const char* name, uint32_t refresh = 1, float maximum = 0.0f)
    {
        m_handles.push_back(StatGraph::ChannelCreate(name, refresh, maximum));
        return m_handles.back();
    }

private:
    std::vector<StatGraph::Handle> m_handles;
};

StatGraph::Channel Read(StatGraph::Handle handle)
{
    StatGraph::Channel channel;
    EXPECT_TRUE(StatGraph::GetChannel(handle, channel));
    return channel;
}

TEST(StatGraphTest, ChannelsKeepARingOfSamples)
{
    Channels channels;
    const StatGraph::Handle handle = channels.Create("simRate");
    StatGraph::Channel channel = Read(handle);
    EXPECT_EQ(channel.name, "simRate");
    EXPECT_FALSE(channel.enabled);
    // The ring has its full length from the start, filled with zeros. That is why the average
    // after two samples is 6 divided by kSampleCount and not by 2.
    EXPECT_EQ(channel.samples, std::vector<float>(StatGraph::kSampleCount, 0.0f));

    StatGraph::ChannelSubmit(handle, 4.0f);
    StatGraph::ChannelSubmit(handle, 2.0f);
    channel = Read(handle);
    EXPECT_EQ(channel.writeIndex, 2u);
    EXPECT_EQ(channel.samples[0], 4.0f);
    EXPECT_EQ(channel.samples[1], 2.0f);
    EXPECT_EQ(channel.maximum, 4.0f);
    EXPECT_FLOAT_EQ(channel.average, 6.0f / StatGraph::kSampleCount);

    // The ring wraps: the oldest sample goes first.
    for (size_t i = 0; i < StatGraph::kSampleCount - 1; ++i)
    {
        StatGraph::ChannelSubmit(handle, 1.0f);
    }
    // Together with the first two, one value more than the ring holds was submitted. The last one
    // replaced the 4 in slot 0, so the write index is 1 and the maximum drops to the 2 still in
    // slot 1.
    channel = Read(handle);
    EXPECT_EQ(channel.writeIndex, 1u);
    EXPECT_EQ(channel.samples[0], 1.0f);
    EXPECT_EQ(channel.maximum, 2.0f);

    // A fixed maximum, and refresh averaging three values into one sample.
    const StatGraph::Handle averaged = channels.Create("netTargetQueue", 3, 100.0f);
    StatGraph::ChannelSubmit(averaged, 1.0f);
    StatGraph::ChannelSubmit(averaged, 2.0f);
    // Two of three values are in, so no sample is written yet. The third completes it: (1 + 2 + 6)
    // / 3 = 3.
    EXPECT_EQ(Read(averaged).writeIndex, 0u);
    StatGraph::ChannelSubmit(averaged, 6.0f);
    channel = Read(averaged);
    EXPECT_EQ(channel.writeIndex, 1u);
    EXPECT_EQ(channel.samples[0], 3.0f);
    EXPECT_EQ(channel.maximum, 100.0f);

    StatGraph::ChannelDestroy(averaged);
    StatGraph::ChannelSubmit(averaged, 1.0f);  // ignored
    EXPECT_FALSE(StatGraph::GetChannel(averaged, channel));
}

TEST(StatGraphTest, EnableByHandleAndByName)
{
    Channels channels;
    const StatGraph::Handle a = channels.Create("Scene_world");
    const StatGraph::Handle b = channels.Create("Scene_world");
    const StatGraph::Handle other = channels.Create("Scene_ui");
    EXPECT_FALSE(StatGraph::ChannelEnabled("Scene_world"));
    // Names need not be unique. Enabling by name switches every channel called that, here a and b,
    // and asking by name is true while at least one of them is enabled.
    StatGraph::ChannelEnable("Scene_world", !StatGraph::ChannelEnabled("Scene_world"));
    EXPECT_TRUE(StatGraph::ChannelEnabled(a));
    EXPECT_TRUE(StatGraph::ChannelEnabled(b));
    EXPECT_FALSE(StatGraph::ChannelEnabled(other));
    StatGraph::ChannelEnable(a, false);
    EXPECT_TRUE(StatGraph::ChannelEnabled("Scene_world"));  // b still is
    EXPECT_FALSE(StatGraph::ChannelEnabled("nothing"));
    EXPECT_FALSE(StatGraph::ChannelEnabled(StatGraph::Handle()));
}

// Keeps the names from the latest Render call only, while calls counts all of them.
class RecordingSink : public StatGraph::Sink
{
public:
    void Render(const StatGraph::Channel* const* first, const StatGraph::Channel* const* end,
                bool visible) override
    {
        names.clear();
        for (const StatGraph::Channel* const* it = first; it != end; ++it)
        {
            names.push_back((*it)->name);
        }
        lastVisible = visible;
        ++calls;
    }

    std::vector<std::string> names;
    bool lastVisible = false;
    int calls = 0;
};

TEST(StatGraphTest, SinksGetTheChannelsInCreationOrder)
{
    // Channels that already exist come first in creation order, so the two new ones are expected
    // at before and before + 1.
    const size_t before = StatGraph::GetChannelCount();
    Channels channels;
    channels.Create("fx_TriNum");
    channels.Create("fx_BatchNum");
    RecordingSink sink;
    StatGraph::Register(&sink);
    StatGraph::Register(&sink);  // once only
    StatGraph::Render(true);
    EXPECT_EQ(sink.calls, 1);
    EXPECT_TRUE(sink.lastVisible);
    ASSERT_EQ(sink.names.size(), before + 2);
    EXPECT_EQ(sink.names[before], "fx_TriNum");
    EXPECT_EQ(sink.names[before + 1], "fx_BatchNum");
    // The sink is a local object registered by pointer, so it has to be taken out before the test
    // ends.
    StatGraph::Unregister(&sink);
    StatGraph::Render(false);
    EXPECT_EQ(sink.calls, 1);
}

class PerfBlockTest : public ::testing::Test
{
protected:
    void SetUp() override { Plat::Time::SetClock(&m_clock); }
    // Takes the virtual clock out before the fixture, and m_clock with it, is destroyed.
    void TearDown() override { Plat::Time::SetClock(nullptr); }

    Plat::VirtualClock m_clock;
};

TEST_F(PerfBlockTest, TimesIntervalsAndFeedsItsChannel)
{
    PerfBlock block("frameTotal");
    ASSERT_TRUE(block.GetChannel().IsValid());
    block.Stop();  // not running: nothing
    EXPECT_EQ(block.GetCount(), 0u);

    block.Start();
    // The clock advances in microseconds, so 2500 is 0.0025 seconds. GetSeconds gives the time so
    // far while the block is running.
    m_clock.Advance(2500);
    EXPECT_DOUBLE_EQ(block.GetSeconds(), 0.0025);
    block.Start();  // already running: keeps the first start
    m_clock.Advance(500);
    block.Stop();
    m_clock.Advance(10000);  // not timed
    block.Start();
    m_clock.Advance(1000);
    block.Stop();

    // Two intervals were timed, 2500 + 500 and 1000 microseconds. GetSeconds now gives the last
    // one and GetTotalSeconds their sum. A restart at the second Start would have made the first
    // interval only 500.
    EXPECT_EQ(block.GetCount(), 2u);
    EXPECT_DOUBLE_EQ(block.GetSeconds(), 0.001);
    EXPECT_DOUBLE_EQ(block.GetTotalSeconds(), 0.004);
    StatGraph::Channel channel;
    ASSERT_TRUE(StatGraph::GetChannel(block.GetChannel(), channel));
    EXPECT_EQ(channel.name, "frameTotal");
    EXPECT_EQ(channel.samples[0], 3.0f);  // milliseconds
    EXPECT_EQ(channel.samples[1], 1.0f);

    block.Reset();
    EXPECT_EQ(block.GetTotalSeconds(), 0.0);
    const StatGraph::Handle handle = block.GetChannel();
    {
        // A block without a valid channel still measures time; it just has nowhere to submit it.
        PerfBlock unnamed("");
        EXPECT_FALSE(unnamed.GetChannel().IsValid());
        unnamed.Start();
        m_clock.Advance(20);
        unnamed.Stop();
        EXPECT_DOUBLE_EQ(unnamed.GetSeconds(), 0.00002);
    }
    EXPECT_TRUE(StatGraph::GetChannel(handle, channel));
}

TEST_F(PerfBlockTest, DestroysItsChannel)
{
    // Kept outside the block's scope, so the handle can be tried after the destructor has run.
    StatGraph::Handle handle;
    {
        PerfBlock block("Scene_temp");
        handle = block.GetChannel();
    }
    StatGraph::Channel channel;
    EXPECT_FALSE(StatGraph::GetChannel(handle, channel));
}
}  // namespace
