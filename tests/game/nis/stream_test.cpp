/*
 * Builds small key maps and one event channel, then checks lookups, copies, saved bytes and the
 * search for events in a time window. The key-map tests pass a pair through Save and Load and
 * compare bytes, so a field lost on the way shows up as a difference. The window test runs its
 * cases against one shared channel and gives each case its own resume index.
 */
#include "game/nis/stream.h"

#include <gtest/gtest.h>

#include <memory>

#include "game/nis/channel.h"
#include "game/nis/nisdictionary.h"
#include "game/nis/nisevents.h"
#include "support/chunkbytes.h"

namespace
{
using testsupport::Bytes;

Dictionary::Key Key(const char* text)
{
    return NIS::NISDictionary().GetKey(text);
}

Bytes Saved(const NIS::KeyMapPair& pair)
{
    return testsupport::Write([&](fs::Chunky& chunky) { pair.Save(chunky); });
}

TEST(KeyMapTest, LookupsSortAppendedEntriesAndCopiesAreSeparate)
{
    NIS::KeyMapPair pair;
    pair.first.Set(Key("zeta"), {3, 4});
    pair.first.Set(Key("alpha"), {1});
    // This makes an entry without a list. Find answers null for it, yet it still counts 8 bytes in
    // GetByteSize, just as the empty list of "beta" does.
    pair.first.FindOrInsert(Key("no list"));
    pair.second.Set(Key("beta"), {});
    ASSERT_NE(pair.first.Find(Key("alpha")), nullptr);
    EXPECT_EQ(*pair.first.Find(Key("zeta")), (NIS::KeyMap::List{3, 4}));
    EXPECT_EQ(pair.first.Find(Key("no list")), nullptr);
    EXPECT_EQ(pair.second.Find(Key("alpha")), nullptr);
    // 32, then 8 per entry plus the list's bytes: (8 + 8) + (8 + 4) + 8 + 8.
    EXPECT_EQ(pair.GetByteSize(), 32 + 16 + 12 + 8 + 8);

    NIS::KeyMapPair copy;
    copy.second.Set(Key("stale"), {9});
    copy.CopyFrom(pair);
    EXPECT_EQ(copy.first.GetSize(), 2u);  // the entry without a list is not copied
    EXPECT_EQ(copy.second.Find(Key("stale")), nullptr);
    copy.first.Set(Key("alpha"), {7});
    EXPECT_EQ(*pair.first.Find(Key("alpha")), (NIS::KeyMap::List{1}));
}

TEST(KeyMapTest, PairsSaveLoadAndSaveTheSameBytes)
{
    NIS::KeyMapPair empty;
    NIS::KeyMapPair full;
    full.first.Set(Key("hand_left"), {1, 2, 3});
    full.second.Set(Key("camera_target"), {42});
    full.second.Set(Key("first_in_order"), {});
    for (const NIS::KeyMapPair* pair : {&empty, &full})
    {
        const Bytes bytes = Saved(*pair);
        NIS::KeyMapPair loaded;
        // Load must replace what the pair held, so this entry has to be gone afterwards.
        loaded.first.Set(Key("replaced"), {5});
        testsupport::Read(bytes, [&](fs::Chunky& chunky) { loaded.Load(chunky); });
        EXPECT_EQ(loaded.first.Find(Key("replaced")), nullptr);
        EXPECT_EQ(Saved(loaded), bytes);
        testsupport::ExpectEveryTruncationFails(
            bytes, [](fs::Chunky& chunky) { NIS::KeyMapPair().Load(chunky); });
    }
}

TEST(KeyMapTest, AListLongerThanItsChunkIsRefused)
{
    const Bytes bytes = testsupport::Write(
        [](fs::Chunky& chunky)
        {
            chunky.WriteFolderChunk("SCON", 1000);
            chunky.WriteDataChunk("HEAD", 1000);
            chunky.GetAdapter().WriteUInt32(2);
            chunky.PopChunk();
            chunky.WriteFolderChunk("KMAP", 1000);
            chunky.WriteDataChunk("NTRY", 1000);
            chunky.GetAdapter().WriteString("never interned before 7f3a");
            // The entry claims four billion values but the chunk ends right here. Load has to
            // check the count against the bytes left and throw, before it makes room for the list.
            chunky.GetAdapter().WriteUInt32(4000000000u);
            chunky.PopChunk();
            chunky.PopChunk();
            chunky.WriteFolderChunk("KMAP", 1000);
            chunky.PopChunk();
            chunky.PopChunk();
        });
    NIS::KeyMapPair pair;
    EXPECT_THROW(testsupport::Read(bytes, [&](fs::Chunky& chunky) { pair.Load(chunky); }),
                 fs::Chunky::Exception);
    EXPECT_EQ(pair.first.GetSize(), 0u);
}

// One search over the half-open window (from, to]. With resume -1 the window (0, 0.25] skips the
// event at 0, finds index 1 and leaves resume at 2, one past the last hit. A search without a hit
// gives -1 for both indices and leaves resume as it was.
struct WindowCase
{
    float from;
    float to;
    int32_t resume;
    bool found;
    int32_t first;
    int32_t last;
    int32_t resumeAfter;
};

TEST(StreamTest, EventsOfAWindowAreSnappedToTheFrameGrid)
{
    // Rate 8: 0.26 snaps to 0.25, 0.51 to 0.5, 0.99 to 1.0.
    NIS::Channel channel(NIS::kEventBool);
    int32_t id = 1;
    // Unsnapped, 0.26 would miss the window ending at 0.25, and 0.99 would not count as 1.0.
    for (const float t : {0.0f, 0.26f, 0.51f, 0.99f})
    {
        channel.AddKey(std::make_unique<NIS::EventBool>(id++, t));
    }
    const WindowCase cases[] = {
        {-1.0f, 0.0f, -1, true, 0, 0, 1},    {0.0f, 0.25f, -1, true, 1, 1, 2},
        {0.25f, 0.5f, 2, true, 2, 2, 3},     {0.0f, 1.0f, -1, true, 1, 3, 4},
        {0.5f, 0.875f, 3, false, -1, -1, 3}, {1.0f, 2.0f, 4, false, -1, -1, 4},
    };
    for (const WindowCase& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "(" << c.from << ", " << c.to << "]");
        int32_t resume = c.resume;
        // Both start at 0, so the -1 expected without a hit must be written by the search itself.
        int32_t first = 0;
        int32_t last = 0;
        EXPECT_EQ(NIS::FindEventsInWindow(channel, 8.0f, c.from, c.to, resume, first, last),
                  c.found);
        EXPECT_EQ(first, c.first);
        EXPECT_EQ(last, c.last);
        EXPECT_EQ(resume, c.resumeAfter);
    }
}

TEST(StreamTest, KindNamesAndKeys)
{
    EXPECT_STREQ(NIS::StreamKindName(NIS::StreamKind::Actor), "Actor");
    EXPECT_STREQ(NIS::StreamKindName(NIS::StreamKind::Movie), "Movie");
    EXPECT_STREQ(NIS::StreamKindName(NIS::StreamKind::Sound), "Sound");
    EXPECT_EQ(NIS::StreamKindKey(NIS::StreamKind::CameraCut), Key("CameraCut"));
    EXPECT_NE(NIS::StreamKindKey(NIS::StreamKind::Camera),
              NIS::StreamKindKey(NIS::StreamKind::CameraFade));
}
}  // namespace
