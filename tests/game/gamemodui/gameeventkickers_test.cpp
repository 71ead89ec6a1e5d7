// The game-event kickers (their texts, colours, styles) and the command signals' throttle.
#include "game/gamemodui/gameeventkickers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/localizer/localizer.h"
#include "game/gamemodui/uikeys.h"

namespace
{
// What reached the kicker queue, one line per request.
struct RecordingKickers : KickerQueue
{
    // One shape for all four kinds of request. Whatever a kind does not carry is stored as 0 or an
    // empty key, so a test can compare entries without knowing how they arrived.
    struct Entry
    {
        std::string where;
        uint32_t id = 0;
        std::string text;
        int32_t colour = 0;
        Dictionary::Key style;
        uint32_t flags = 0;
        int32_t dedup = 0;
    };
    void QueueEntityText(uint32_t entityID, const LocString& text, int32_t colour,
                         Dictionary::Key styleKey, uint32_t styleFlags, int32_t dedupId) override
    {
        entries.push_back({"entity", entityID, Localizer::LocString2String(text), colour, styleKey,
                           styleFlags, dedupId});
    }
    void QueueSquadText(uint32_t squadID, const LocString& text, int32_t colour,
                        Dictionary::Key styleKey) override
    {
        entries.push_back(
            {"squad", squadID, Localizer::LocString2String(text), colour, styleKey, 0, 0});
    }
    // The position itself is dropped; the entry records only that a text was placed on the ground,
    // with id 0.
    void QueuePositionText(const Math::Vector3f&, const LocString& text, int32_t colour,
                           Dictionary::Key styleKey) override
    {
        entries.push_back(
            {"position", 0, Localizer::LocString2String(text), colour, styleKey, 0, 0});
    }
    // The level is stored as its decimal text, so it can be read from the same field as the other
    // kickers' texts.
    void QueueLevelUp(uint32_t squadID, int32_t level, int32_t colour) override
    {
        entries.push_back({"level", squadID, std::to_string(level), colour, {}, 0, 0});
    }
    std::vector<Entry> entries;
};

TEST(GameEventKickers, ValueKickersRoundHalfAwayFromZero)
{
    struct Case
    {
        float value;
        const char* text;
        uint32_t colour;
    };
    // The value is an amount taken away, so a positive one shows a minus. The sign and colour come
    // from the value before rounding: -0.4 rounds to 0 but still shows "+0" in the gain colour,
    // while 0.0 itself counts as a loss. 1234.5 rounds up to 1235 and gets a thousands separator.
    const Case cases[] = {
        {2.4f, "-2", 0xFFFF0000u},  {-3.5f, "+4", 0xFF00FF00u}, {0.5f, "-1", 0xFFFF0000u},
        {-0.4f, "+0", 0xFF00FF00u}, {0.0f, "-0", 0xFFFF0000u},  {1234.5f, "-1,235", 0xFFFF0000u},
    };
    for (const Case& c : cases)
    {
        RecordingKickers kickers;
        ShowValueKicker(kickers, 7, c.value);
        ASSERT_EQ(kickers.entries.size(), 1u) << c.value;
        const RecordingKickers::Entry& e = kickers.entries[0];
        EXPECT_EQ(e.where, "entity");
        EXPECT_EQ(e.id, 7u);
        EXPECT_EQ(e.text, c.text) << c.value;
        // The colours have their top bit set and are negative as int32_t, so they are compared as
        // unsigned values.
        EXPECT_EQ(static_cast<uint32_t>(e.colour), c.colour) << c.value;
        EXPECT_EQ(e.style, GetUIKeys().defaultKicker);
        EXPECT_EQ(e.flags, 0u);
        EXPECT_EQ(e.dedup, -1);
    }
}

TEST(GameEventKickers, MissAndGrakkaKickers)
{
    RecordingKickers kickers;
    ShowNoValueKicker(kickers, 3);
    ShowGrakkaGainKicker(kickers, 4, -12.5f);
    // Called after the two real kickers, so the count of two below also proves that this call
    // queued nothing.
    ShowEventKicker(kickers, nullptr, true, 5.0f);  // no entity: nothing
    ASSERT_EQ(kickers.entries.size(), 2u);
    // The expected text is looked up by the same string id instead of being written out, so the
    // test does not depend on which strings are loaded.
    EXPECT_EQ(kickers.entries[0].text, Localizer::LocString2String(Localizer::GetString(9100265)));
    EXPECT_EQ(static_cast<uint32_t>(kickers.entries[0].colour), 0xFFFFFFFFu);
    EXPECT_EQ(kickers.entries[0].style, GetUIKeys().defaultKicker);
    // -12.5 rounds away from zero to 13, and the minus turns into a plus as with the value
    // kickers. The colour, however, is the one those use for a loss.
    EXPECT_EQ(kickers.entries[1].text, "+13");
    EXPECT_EQ(static_cast<uint32_t>(kickers.entries[1].colour), 0xFFFF0000u);
    EXPECT_EQ(kickers.entries[1].style, Dictionary::Instance().GetKey("grakka_kicker"));
    EXPECT_EQ(kickers.entries[1].flags, 2u);
}

TEST(GameEventKickers, CommandSignalKeys)
{
    EXPECT_EQ(GetCommandSignalKey(43), dca::GetKey("Signal_Stop"));
    EXPECT_EQ(GetCommandSignalKey(44), dca::GetKey("Signal_Move"));
    EXPECT_EQ(GetCommandSignalKey(48), dca::GetKey("Signal_Attack"));
    // 52 has no key of its own here, yet PlayCommandSignal gives Signal_Attack for it, as the
    // throttle test shows. The step from 52 to 48 is therefore made outside this lookup.
    EXPECT_FALSE(GetCommandSignalKey(52).IsValid());
    EXPECT_FALSE(GetCommandSignalKey(0).IsValid());
}

// A squad's orders over time: which signal each one gives ("" none).
TEST(GameEventKickers, CommandSignalThrottle)
{
    struct Step
    {
        float time;
        int32_t code;
        const char* signal;
    };
    struct Case
    {
        const char* what;
        std::vector<Step> steps;
    };
    // A signal is held back when the squad's last remembered code is the same and its time has not
    // come: a move at 0 sets the next time to 30, so 29.9 is silent and 30.0 sounds. A different
    // code replaces the remembered one and ends the wait, except 77, which leaves the record as it
    // was.
    const Case cases[] = {
        {"two moves within 30 s signal once",
         {{0.0f, 44, "Signal_Move"}, {29.9f, 44, ""}, {30.0f, 44, "Signal_Move"}}},
        {"a stop in between re-arms the move",
         {{0.0f, 44, "Signal_Move"}, {5.0f, 43, "Signal_Stop"}, {6.0f, 44, "Signal_Move"}}},
        {"attack-move is throttled with attack",
         {{0.0f, 52, "Signal_Attack"}, {1.0f, 48, ""}, {2.0f, 52, ""}}},
        {"an unsignalled code still re-arms",
         {{0.0f, 44, "Signal_Move"}, {1.0f, 47, ""}, {2.0f, 44, "Signal_Move"}}},
        {"the marker code is ignored", {{0.0f, 44, "Signal_Move"}, {1.0f, 77, ""}, {2.0f, 44, ""}}},
    };
    for (const Case& c : cases)
    {
        // Shared by the steps of one case, since the throttle lives in these records, and new for
        // the next case.
        std::vector<CommandSignalRecord> records;
        for (const Step& step : c.steps)
        {
            // Emptied for each step, so a step that gives no signal compares equal to "".
            std::string told;
            PlayCommandSignal({5, 9, step.code}, records, step.time,
                              [&told](uint32_t leader, dca::Key signal)
                              {
                                  EXPECT_EQ(leader, 9u);
                                  told = dca::GetString(signal);
                              });
            EXPECT_EQ(told, step.signal) << c.what << " at " << step.time;
        }
        // All steps concern squad 5, so repeated orders update its record and do not add more.
        EXPECT_EQ(records.size(), 1u) << c.what;
    }
}

TEST(GameEventKickers, CommandSignalRecordsPerSquad)
{
    std::vector<CommandSignalRecord> records;
    int signals = 0;
    const auto sink = [&signals](uint32_t, dca::Key) { ++signals; };
    EXPECT_FALSE(PlayCommandSignal({0, 9, 44}, records, 0.0f, sink)) << "no squad";
    EXPECT_FALSE(PlayCommandSignal({5, 9, 77}, records, 0.0f, sink));
    EXPECT_TRUE(records.empty()) << "ignored requests add no record";
    // The order counts as handled and starts the 30 second wait, but with leader 0 there is nobody
    // to give the signal, so the sink is not called.
    EXPECT_TRUE(PlayCommandSignal({5, 0, 44}, records, 0.0f, sink)) << "no leader: remembered";
    EXPECT_EQ(signals, 0);
    EXPECT_TRUE(PlayCommandSignal({6, 8, 44}, records, 1.0f, sink)) << "another squad";
    EXPECT_EQ(signals, 1);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].code, 44);
    EXPECT_FLOAT_EQ(records[0].nextTime, 30.0f);
    // Each squad waits on its own clock: this one was ordered at 1.0, so its next time is 1 + 30 =
    // 31.
    EXPECT_FLOAT_EQ(records[1].nextTime, 31.0f);

    // Looking up an unknown squad appends a record holding 77 and time 0. As 77 is the code that
    // orders are ignored for, it matches no real order, and a squad's first one is not throttled.
    CommandSignalRecord& fresh = FindCommandSignalRecord(records, 11);
    EXPECT_EQ(fresh.code, 77);
    EXPECT_FLOAT_EQ(fresh.nextTime, 0.0f);
    // A second lookup finds the same element. The reference points into the vector, so it holds
    // only until another record is added.
    EXPECT_EQ(&FindCommandSignalRecord(records, 11), &records.back());
}
}  // namespace
