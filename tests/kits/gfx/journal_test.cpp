/*
 * Checks the bounded log of calls that GFxJournal keeps. Record calls append entries with a kind,
 * a name, a sequence number and copied arguments, and the tests read them back by position, by
 * kind and name, or in order through ForEach. They cover what is dropped once the log is full,
 * what a clear resets, where long FSCommand arguments are cut, and which argument slot holds which
 * part of an event.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kits/gfx/gfx.h"
#include "kits/gfx/gfxjournal.h"

namespace
{
// Names each entry after its index. In a fresh journal the sequence starts at 0 too, so name and
// sequence must agree, and a mix-up of slots after wrapping shows.
void RecordNumberedInvokes(GFxJournal& journal, size_t count)
{
    for (size_t i = 0; i < count; ++i)
    {
        journal.RecordInvoke(std::to_string(i).c_str(), nullptr, 0);
    }
}

TEST(GFxJournalTest, KeepsTheNewest4096EntriesInOrder)
{
    struct Case
    {
        size_t recorded;
        size_t kept;
        uint64_t oldest;
    };
    // The last row wraps several times: 12293 entries are recorded, the newest 4096 stay, and the
    // oldest of them is 12293 - 4096 = 8197, which is 2 * 4096 + 5.
    const Case cases[] = {
        {0, 0, 0},       {1, 1, 0},       {4095, 4095, 0},
        {4096, 4096, 0}, {4097, 4096, 1}, {3 * 4096 + 5, 4096, 2 * 4096 + 5},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.recorded);
        GFxJournal journal;
        EXPECT_EQ(journal.Capacity(), 4096u);
        RecordNumberedInvokes(journal, c.recorded);
        EXPECT_EQ(journal.Size(), c.kept);
        EXPECT_EQ(journal.TotalRecorded(), c.recorded);
        // An empty journal has no entry to read, and Last() returns null, so the checks below
        // would dereference it.
        if (c.kept == 0)
        {
            EXPECT_EQ(journal.Last(), nullptr);
            continue;
        }
        EXPECT_EQ(journal.At(0).sequence, c.oldest);
        EXPECT_EQ(journal.At(0).name, std::to_string(c.oldest));
        EXPECT_EQ(journal.Last()->name, std::to_string(c.recorded - 1));
        uint64_t expected = c.oldest;
        bool ordered = true;
        // The && stops the increment of expected after the first mismatch. The walk therefore ends
        // with expected equal to the number recorded only if it met each kept entry once and in
        // order.
        journal.ForEach([&](const GFxJournalEntry& entry)
                        { ordered = ordered && entry.sequence == expected++; });
        EXPECT_TRUE(ordered);
        EXPECT_EQ(expected, c.recorded);
    }
}

TEST(GFxJournalTest, InvokeArgumentsKeepTheirTypesAndOwnTheirTexts)
{
    std::string narrow = "/button_ok";
    std::u16string wide = u"Play";
    GFxValue args[6];
    args[0] = GFxValue::MakeString(narrow.c_str());
    args[1] = GFxValue::MakeStringW(wide.c_str());
    args[2] = GFxValue::MakeNumber(-2.5);
    args[3] = GFxValue::MakeBool(true);
    args[4].type = GFxValue::Null;
    // args[5] stays undefined

    GFxJournal journal;
    journal.RecordInvoke("Receive_SetText", args, 6);
    // Both buffers change after the call, so the comparisons below hold only if the journal took
    // its own copies of the texts.
    narrow.assign("overwritten");
    wide.assign(u"overwritten");

    const GFxJournalEntry* entry = journal.Last(GFxJournalKind::Invoke, "Receive_SetText");
    ASSERT_NE(entry, nullptr);
    ASSERT_EQ(entry->args.size(), 6u);
    EXPECT_EQ(entry->args[0], GFxStoredValue::String("/button_ok"));
    EXPECT_EQ(entry->args[1], GFxStoredValue::StringW(u"Play"));
    EXPECT_EQ(entry->args[2], GFxStoredValue::Number(-2.5));
    EXPECT_EQ(entry->args[3], GFxStoredValue::Bool(true));
    EXPECT_EQ(entry->args[4].GetType(), GFxValue::Null);
    EXPECT_EQ(entry->args[5].GetType(), GFxValue::Undefined);
    // A text and a wide text of the same letters are different values.
    EXPECT_FALSE(GFxStoredValue::String("a") == GFxStoredValue::StringW(u"a"));
}

TEST(GFxJournalTest, CountsAndFindsEntriesByKindAndName)
{
    GFxJournal journal;
    journal.RecordInvoke("Receive_SetText", nullptr, 0);
    journal.RecordFSCommand("OnPress", "/a");
    journal.RecordInvoke("Receive_SetFrame", nullptr, 0);
    journal.RecordFSCommand("OnPress", "/b");
    journal.RecordFrameChange("/bar", 12, "full");
    journal.RecordFrameChange("/bar", 13, nullptr);
    journal.RecordInvoke("Receive_SetText", nullptr, 0);

    EXPECT_EQ(journal.Count(GFxJournalKind::Invoke), 3u);
    EXPECT_EQ(journal.Count(GFxJournalKind::Invoke, "Receive_SetText"), 2u);
    // The name exists, but only under FSCommand; kind and name must both match.
    EXPECT_EQ(journal.Count(GFxJournalKind::Invoke, "OnPress"), 0u);
    EXPECT_EQ(journal.Count(GFxJournalKind::FSCommand, "OnPress"), 2u);
    EXPECT_EQ(journal.Count(GFxJournalKind::Display), 0u);

    const GFxJournalEntry* press = journal.Last(GFxJournalKind::FSCommand, "OnPress");
    ASSERT_NE(press, nullptr);
    EXPECT_EQ(press->args.at(0), GFxStoredValue::String("/b"));
    const GFxJournalEntry* frame = journal.Last(GFxJournalKind::FrameChange, "/bar");
    ASSERT_NE(frame, nullptr);
    ASSERT_EQ(frame->args.size(), 1u);  // no label
    EXPECT_EQ(frame->args[0], GFxStoredValue::Number(13));
    // Position 4 is the first frame change, after four invokes and commands. Its arguments are the
    // frame and then the label; a null label adds no argument, which is why the later entry has
    // one.
    EXPECT_EQ(journal.At(4).args.at(1), GFxStoredValue::String("full"));
    EXPECT_EQ(journal.Last(GFxJournalKind::Advance), nullptr);

    journal.Clear();
    EXPECT_EQ(journal.Size(), 0u);
    EXPECT_EQ(journal.Count(GFxJournalKind::Invoke), 0u);
    journal.RecordDisplay();
    // The seven entries before the clear used 0 to 6, so the next one gets 7 although the journal
    // was empty.
    EXPECT_EQ(journal.Last()->sequence, 7u);  // sequence numbers go on after a clear
}

TEST(GFxJournalTest, FSCommandArgumentsAreCutAt1024BytesOnACharacterBoundary)
{
    struct Case
    {
        std::string args;
        size_t kept;
    };
    const std::string e = "\xC3\xA9";         // two bytes
    const std::string euro = "\xE2\x82\xAC";  // three bytes
    // The cut moves back from byte 1024 to the start of a character it would split. With 1022
    // letters and a three-byte character, bytes 1022 to 1024 belong together, so 1022 remain. In a
    // run of continuation bytes no start is found, and the search ends at 1024 - 3 = 1021.
    const Case cases[] = {
        {"", 0},
        {std::string(1023, 'a'), 1023},
        {std::string(1024, 'a'), 1024},
        {std::string(1025, 'a'), 1024},
        {std::string(5000, 'a'), 1024},
        {std::string(1023, 'a') + e, 1023},        // é would straddle the limit
        {std::string(1022, 'a') + e + "b", 1024},  // é ends at the limit
        {std::string(1022, 'a') + euro, 1022},
        {std::string(1021, 'a') + euro + "b", 1024},
        {std::string(2000, '\x80'), 1021},  // garbage: no more than three bytes backed off
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.args.size());
        EXPECT_EQ(GFxCutFSCommandArgs(c.args).size(), c.kept);
        GFxJournal journal;
        // The journal must apply the same cut by itself when given the full text, and what it
        // keeps must be an unchanged prefix.
        journal.RecordFSCommand("Send_OnChat", c.args.c_str());
        const std::string& kept = journal.Last()->args.at(0).GetString();
        EXPECT_EQ(kept, c.args.substr(0, c.kept));
    }
}

TEST(GFxJournalTest, RecordsAdvancesEventsVariablesAndDisplays)
{
    // A capacity of 8 leaves room for the six entries, so positions below equal the order of the
    // calls.
    GFxJournal journal(8);
    journal.RecordAdvance(0.25f, 2);
    journal.RecordEvent(GFxEvent::Mouse(GFxEvent::MouseDown, 10.0f, 20.0f, 1));
    journal.RecordEvent(GFxEvent::Character(U'\u00e9'));
    journal.RecordSetVariable("_level0.x", GFxValue::MakeNumber(3.0));
    journal.RecordGetVariable("_level0.x");
    journal.RecordDisplay();

    EXPECT_EQ(journal.Capacity(), 8u);
    ASSERT_EQ(journal.Size(), 6u);
    // 0.25 is exact in both float and double, so widening the float argument doesn't disturb the
    // equality.
    EXPECT_EQ(journal.At(0).args.at(0), GFxStoredValue::Number(0.25));
    EXPECT_EQ(journal.At(0).args.at(1), GFxStoredValue::Number(2));
    const std::vector<GFxStoredValue>& down = journal.At(1).args;
    // An event takes six slots whatever its kind: the type comes first, then the last argument of
    // Mouse, then the position. The character code of the next entry sits in slot 5.
    ASSERT_EQ(down.size(), 6u);
    EXPECT_EQ(down[0], GFxStoredValue::Number(GFxEvent::MouseDown));
    EXPECT_EQ(down[1], GFxStoredValue::Number(1));
    EXPECT_EQ(down[2], GFxStoredValue::Number(10));
    EXPECT_EQ(down[3], GFxStoredValue::Number(20));
    EXPECT_EQ(journal.At(2).args.at(5), GFxStoredValue::Number(0xE9));
    EXPECT_EQ(journal.Last(GFxJournalKind::SetVariable, "_level0.x")->args.at(0),
              GFxStoredValue::Number(3));
    EXPECT_EQ(journal.Count(GFxJournalKind::GetVariable, "_level0.x"), 1u);
    EXPECT_EQ(journal.Last()->kind, GFxJournalKind::Display);
}
}  // namespace
