// The speech queue (overflow and its bounded report, ordering, expiry), the voice character
// choice and the two-slot speech channel over the silent audio library.

#include "game/gamemodui/speechqueue.h"

#include <gtest/gtest.h>

#include <memory>

#include "game/gamemodui/speechchannel.h"
#include "game/gamemodui/speechtuning.h"
#include "speechtesting.h"

namespace
{
// Fills in only the three fields these tests look at. The result is a unique_ptr because the queue
// holds its entries by owning pointer, and PopFront hands them back the same way.
std::unique_ptr<SpeechQueueEntry> Entry(int32_t event, uint32_t priority, float lifetime)
{
    auto entry = std::make_unique<SpeechQueueEntry>();
    entry->event = event;
    entry->priority = priority;
    entry->lifetime = lifetime;
    return entry;
}

TEST(SpeechQueueTest, SeventeenthPushIsRefusedAndReportedOncePerSecond)
{
    SpeechQueue queue;
    for (int32_t i = 0; i < 16; ++i)
    {
        // All sixteen share priority 1, lifetime 2 and time 0, so nothing expires and the queue is
        // exactly full afterwards. ASSERT stops here, since the counts below mean nothing with a
        // shorter queue.
        ASSERT_TRUE(queue.Push(Entry(i, 1, 2.0f), 0.0f));
    }
    // Capture starts only once the queue is full, so the counts below cover the refused pushes
    // alone.
    speechtest::TraceLines trace;
    EXPECT_FALSE(queue.Push(Entry(20, 1, 2.0f), 0.0f));
    EXPECT_EQ(queue.GetSize(), 16u);
    EXPECT_EQ(trace.Count("SPEECH QUEUE OVERFLOW, Queue reached maxsize 16"), 1u);
    EXPECT_EQ(trace.Count("Beginning Speech Queue Dump"), 1u);
    // One line for each held entry. The refused event 20 is not among them, or this would be 17.
    EXPECT_EQ(trace.Count("event: "), 16u);
    EXPECT_EQ(trace.Count("event: 0, life time: 2.00"), 1u);
    EXPECT_EQ(trace.Count("End Speech Queue Dump"), 1u);
    // Within the second: refused silently; a second later reported again.
    EXPECT_FALSE(queue.Push(Entry(21, 1, 2.0f), 0.5f));
    EXPECT_EQ(trace.Count("SPEECH QUEUE OVERFLOW"), 1u);
    // Exactly one second after the report at 0.0, so the limit is inclusive. This report counts
    // the silent refusal at 0.5 and this one, hence "2"; the total of 3 also includes the first.
    EXPECT_FALSE(queue.Push(Entry(22, 1, 2.0f), 1.0f));
    EXPECT_EQ(trace.Count("SPEECH QUEUE OVERFLOW"), 2u);
    EXPECT_EQ(trace.Count("2 speech queue overflows since the last dump"), 1u);
    EXPECT_EQ(queue.GetOverflowCount(), 3u);
}

TEST(SpeechQueueTest, OrderIsPriorityThenShorterLifetimeStably)
{
    SpeechQueue queue;
    queue.Push(Entry(1, 100, 2.0f), 0.0f);  // X
    queue.Push(Entry(2, 100, 1.0f), 0.0f);  // Y: shorter
    queue.Push(Entry(3, 100, 2.0f), 0.0f);  // equal to X: after it
    queue.Push(Entry(4, 1, 5.0f), 0.0f);
    // Pushing only marks the queue as unsorted; the order holds once Sort has run.
    ASSERT_TRUE(queue.NeedsSort());
    queue.Sort();
    std::vector<int32_t> order;
    // PopFront yields a null pointer on an empty queue, which ends the loop.
    while (auto entry = queue.PopFront())
    {
        order.push_back(entry->event);
    }
    // The smaller priority number goes first, so event 4 leads in spite of its lifetime of 5.
    // Among the 100s, event 2 has the shorter lifetime; 1 and 3 tie and keep their push order.
    EXPECT_EQ(order, (std::vector<int32_t>{4, 2, 1, 3}));
}

TEST(SpeechQueueTest, AgeingExpiresAtZero)
{
    SpeechQueue queue;
    queue.Push(Entry(1, 1, 0.5f), 0.0f);
    queue.Push(Entry(2, 1, 0.75f), 0.0f);
    queue.Push(Entry(3, 1, 0.0f), 0.0f);  // a lifetime tuning of 0
    // 0.5 falls to 0 and goes, 0.75 falls to 0.25 and stays, and 0 falls below zero and goes.
    // Reaching zero is enough to expire.
    queue.Age(0.5f);
    ASSERT_EQ(queue.GetSize(), 1u);
    EXPECT_EQ(queue.GetEntries().front()->event, 2);
}

TEST(SpeechQueueTest, TheSameSpeakerAlwaysGetsTheSameVoice)
{
    SpeechTuning tuning({"vendrake"});
    // Three candidates share the code 'rif' and differ only in mask, while 'hvy' has a single one
    // that answers CAT_BC.
    ASSERT_TRUE(
        tuning.LoadText("characters = { vendrake = {\n"
                        "  { 'rif', { CAT_OC } }, { 'rif', { CAT_EV } }, { 'rif', { CAT_BC } },\n"
                        "  { 'hvy', { CAT_BC } } } }",
                        "tuning"));
    const int32_t rif = ParseSpeechCode("rif");
    // One candidate answers the mask: it is chosen; none: the code itself.
    EXPECT_EQ(SelectSpeechCharacter(tuning, rif, 0, 7, CAT_EV).GetFirst(), rif);
    EXPECT_EQ(SelectSpeechCharacter(tuning, ParseSpeechCode("hvy"), 0, 7, CAT_OC).GetFirst(),
              ParseSpeechCode("hvy"));
    // Race 1 lies past the single race given to the tuning, and -1 is no code; both yield -1
    // instead of falling back to the code asked for.
    EXPECT_EQ(SelectSpeechCharacter(tuning, rif, 1, 7, CAT_ALL).GetFirst(), -1);
    EXPECT_EQ(SelectSpeechCharacter(tuning, -1, 0, 7, CAT_ALL).GetFirst(), -1);
    for (uint32_t squad = 1; squad < 20; ++squad)
    {
        // CAT_ALL lets all three 'rif' candidates through, so the choice has to follow from the
        // arguments alone; the same squad asked twice must get the same answer.
        EXPECT_EQ(SelectSpeechCharacter(tuning, rif, 0, squad, CAT_ALL).GetFirst(),
                  SelectSpeechCharacter(tuning, rif, 0, squad, CAT_ALL).GetFirst());
    }
}

// Member order matters: the audio library starts before the channel exists and shuts down after it
// is destroyed, and the tuning must exist before the channel that is built from it. The tuning
// text is loaded when the channel has already been constructed, yet its values apply, so the
// channel reads the tuning when it needs it.
class SpeechChannelTest : public ::testing::Test
{
protected:
    SpeechChannelTest() : m_tuning({"vendrake"}), m_channel(m_tuning)
    {
        m_tuning.LoadText(
            "overlap_speech_volume_ducking_percentage = 0.25\n"
            "overlap_speech_volume_ducking_time = 0.5\n",
            "tuning");
    }
    bool Play(uint32_t owner, int32_t event)
    {
        return m_channel.Play("speech/line", Math::Vector3f(), false, owner, event);
    }

    speechtest::AudioRunning m_audio;
    SpeechTuning m_tuning;
    SpeechChannel m_channel;
};

// Default priorities: announcer (48+) 1, unit events 100, order confirmations 1000.
TEST_F(SpeechChannelTest, SameSpeakerNeedsAMoreUrgentLine)
{
    ASSERT_TRUE(Play(5, 9));
    EXPECT_FALSE(Play(5, 9));  // same priority
    // Event 23 has priority 100 against 1000 for event 9, and the smaller number is the more
    // urgent. As the speaker is the same, the line restarts in place and the secondary slot stays
    // empty.
    EXPECT_TRUE(Play(5, 23));  // more urgent: restarts the primary
    EXPECT_EQ(m_channel.GetSlot(SpeechChannel::kPrimary).event, 23);
    EXPECT_FALSE(m_channel.GetSlot(SpeechChannel::kSecondary).IsPlaying());
}

TEST_F(SpeechChannelTest, DemotionFadesToTheDuckingPercentage)
{
    ASSERT_TRUE(Play(5, 9));
    // Keeps the handle so that the sound can be followed after it moves to the other slot.
    const murmel::PooledHandle first = m_channel.GetSlot(SpeechChannel::kPrimary).sound;
    ASSERT_TRUE(Play(6, 23));  // another speaker, more urgent
    EXPECT_EQ(m_channel.GetSlot(SpeechChannel::kSecondary).sound, first);
    EXPECT_EQ(m_channel.GetSlot(SpeechChannel::kSecondary).owner, 5u);
    // Each Update sets the volume from the time elapsed before its own step. With a target of 0.25
    // over 0.5 seconds, the three calls see 0, 0.25 and 0.5 elapsed: 1.0, then 1 - 0.75 * 0.5 =
    // 0.625, then 0.25.
    m_channel.Update(0.25f);
    EXPECT_FLOAT_EQ(first->volume(), 1.0f);
    m_channel.Update(0.25f);
    EXPECT_FLOAT_EQ(first->volume(), 0.625f);
    m_channel.Update(0.25f);
    EXPECT_FLOAT_EQ(first->volume(), 0.25f);
    // Time beyond the ducking time changes nothing; the fade stops at the percentage.
    m_channel.Update(1.0f);
    EXPECT_FLOAT_EQ(first->volume(), 0.25f);
    // A less urgent line of a third speaker replaces the secondary slot's, at the percentage.
    EXPECT_TRUE(Play(7, 9));
    EXPECT_EQ(m_channel.GetSlot(SpeechChannel::kSecondary).owner, 7u);
    // The new line starts with the full ducking time already elapsed, so it is quiet from the
    // start and does not fade down from full volume.
    EXPECT_FLOAT_EQ(m_channel.GetSlot(SpeechChannel::kSecondary).elapsed, 0.5f);
    EXPECT_FALSE(first->active());
    EXPECT_FALSE(Play(7, 9));  // its own line of equal priority is not replaced
    EXPECT_EQ(m_channel.GetSlot(SpeechChannel::kPrimary).owner, 6u);
}

TEST_F(SpeechChannelTest, DuckingOfZeroStopsTheDemotedLine)
{
    SpeechTuning tuning({});
    tuning.LoadText("overlap_speech_volume_ducking_percentage = 0\n", "tuning");
    SpeechChannel channel(tuning);
    ASSERT_TRUE(channel.Play("a", Math::Vector3f(), false, 1, 9));
    const murmel::PooledHandle first = channel.GetSlot(SpeechChannel::kPrimary).sound;
    // Equal priority is enough for a different speaker to take the primary slot; only the same
    // speaker has to be more urgent.
    ASSERT_TRUE(channel.Play("b", Math::Vector3f(), false, 2, 9));
    channel.Update(0.5f);
    EXPECT_TRUE(first->active());
    // The first Update worked from 0 elapsed and left the line audible. This one reaches a volume
    // of zero, which ends the sound and clears its slot instead of playing on in silence.
    channel.Update(0.1f);
    EXPECT_FALSE(first->active());
    EXPECT_EQ(channel.GetSlot(SpeechChannel::kSecondary).event, kSpeechEventNone);
}

TEST_F(SpeechChannelTest, EndedSoundsFreeTheirSlots)
{
    // The fixture starts the library with endless sounds; this makes them end after one second.
    murmel::setPlayLength(1.0f);
    ASSERT_TRUE(Play(5, 9));
    m_channel.SetVolume(0.5f);
    m_channel.Update(0.0f);
    EXPECT_FLOAT_EQ(m_channel.GetSlot(SpeechChannel::kPrimary).sound->volume(), 0.5f);
    // Moves the library's own clock, not the channel's. The channel's Update that follows finds
    // the sound ended and drops the handle, so another speaker can play.
    murmel::update(1.0f);
    m_channel.Update(0.0f);
    EXPECT_EQ(m_channel.GetSlot(SpeechChannel::kPrimary).sound, nullptr);
    EXPECT_TRUE(Play(6, 9));
}
}  // namespace
