// Waypoint paths: names to ids, the "WAYS" chunk in name order and the fresh ids of loading,
// and the reader's refusals.
#include <gtest/gtest.h>

#include <memory>

#include "game/gameengine/waypointmanager.h"
#include "game/gameengine/worldchunktest.h"

namespace
{
using worldchunktest::Bytes;
using Waypoint = WaypointInterface::Waypoint;
// Answers a refused add, a lookup of an unknown name and a position past the end alike; the tests
// compare against this constant and so do not depend on its number.
constexpr uint32_t kNone = WaypointInterface::kInvalidPath;

Bytes Save(const WaypointManager& manager)
{
    return worldchunktest::Write([&](fs::Chunky& chunky) { manager.Save(chunky); });
}

// The result is declared outside the callback so that the manager outlives the chunk reader. It
// stays null unless the callback runs to its end, and an exception from the reader passes straight
// through, which the refusal tests count on.
std::unique_ptr<WaypointManager> Load(const Bytes& bytes)
{
    std::unique_ptr<WaypointManager> loaded;
    worldchunktest::Read(bytes,
                         [&](fs::Chunky& chunky) { loaded = WaypointManager::Load(chunky); });
    return loaded;
}

TEST(WaypointManager, NamesAndIds)
{
    WaypointManager manager;
    // Ids run from 1 and a refused add uses none up: after "patrol" takes 1, the repeated, empty
    // and null names are turned away and "escape" still gets 2.
    EXPECT_EQ(manager.AddPath("patrol"), 1u);
    EXPECT_EQ(manager.AddPath("patrol"), kNone);
    EXPECT_EQ(manager.AddPath(""), kNone);
    EXPECT_EQ(manager.AddPath(nullptr), kNone);
    EXPECT_EQ(manager.AddPath("escape"), 2u);
    EXPECT_EQ(manager.GetPathCount(), 2u);
    EXPECT_EQ(manager.FindPath("escape"), 2u);
    EXPECT_EQ(manager.FindPath(""), kNone);
    EXPECT_EQ(manager.FindPath("nowhere"), kNone);
    EXPECT_STREQ(manager.GetPathName(1), "patrol");
    EXPECT_EQ(manager.GetPathName(3), nullptr);
    // GetPathIdAt takes a position counted from zero, while GetPath and GetPathName take an id.
    // With two paths, position 1 holds id 2 and position 2 is already past the end.
    EXPECT_EQ(manager.GetPathIdAt(1), 2u);
    EXPECT_EQ(manager.GetPathIdAt(2), kNone);
    ASSERT_NE(manager.GetPath(1), nullptr);
    EXPECT_TRUE(manager.GetPath(1)->empty());
    EXPECT_EQ(manager.GetPath(3), nullptr);
}

TEST(WaypointManager, AWorldWithoutWaypointsGivesAnEmptyManager)
{
    // The world folder ends, or holds another chunk next.
    for (const bool otherChunk : {false, true})
    {
        const Bytes bytes = worldchunktest::Write(
            [&](fs::Chunky& c)
            {
                c.WriteFolderChunk("WRLD", 0);
                if (otherChunk)
                {
                    c.WriteFolderChunk("WALS", 0);
                    c.PopChunk();
                }
                c.PopChunk();
            });
        std::unique_ptr<WaypointManager> loaded;
        worldchunktest::Read(bytes,
                             [&](fs::Chunky& c)
                             {
                                 c.ReadFolderChunk("WRLD", 0);
                                 loaded = WaypointManager::Load(c);
                             });
        ASSERT_NE(loaded, nullptr);
        EXPECT_EQ(loaded->GetPathCount(), 0u);
        EXPECT_EQ(loaded->GetPathIdAt(0), kNone);
    }
}

TEST(WaypointManager, LoadingRenumbersThePathsInNameOrder)
{
    WaypointManager manager;
    ASSERT_EQ(manager.AddPath("b"), 1u);
    ASSERT_EQ(manager.AddPath("a"), 2u);
    ASSERT_EQ(manager.AddPath("c"), 3u);
    *manager.GetPath(1) = {{1.0f, 2.0f}, {3.0f, -4.5f}};
    *manager.GetPath(2) = {{7.0f, 8.0f}};

    // Added as b, a, c with ids 1, 2, 3, the paths are written as a, b, c and numbered in that
    // order. The two points stored under id 1 are therefore expected under id 2, and c keeps 3.
    const auto loaded = Load(Save(manager));
    EXPECT_EQ(loaded->GetPathCount(), 3u);
    EXPECT_EQ(loaded->FindPath("a"), 1u);
    EXPECT_EQ(loaded->FindPath("b"), 2u);
    EXPECT_EQ(loaded->FindPath("c"), 3u);
    EXPECT_EQ(*loaded->GetPath(2), (WaypointInterface::Path{{1.0f, 2.0f}, {3.0f, -4.5f}}));
    EXPECT_EQ(*loaded->GetPath(1), (WaypointInterface::Path{{7.0f, 8.0f}}));
    // The path without points stays.
    ASSERT_NE(loaded->GetPath(3), nullptr);
    EXPECT_TRUE(loaded->GetPath(3)->empty());
    // New paths continue after the loaded ones.
    EXPECT_EQ(loaded->AddPath("d"), 4u);
}

TEST(WaypointManager, IdsSurviveASaveAndLoadWhenNoPathWasAdded)
{
    // A loaded world's ids are in name order already; saving and loading it again without a
    // new path keeps every id and writes the same bytes.
    WaypointManager made;
    // The names are out of order, so the first load does renumber: river, bridge, hill, camp (1 to
    // 4) become camp 1, bridge 2, hill 3, river 4. The path count serves as the second coordinate,
    // which gives each path a point of its own.
    for (const char* name : {"river", "bridge", "hill", "camp"})
    {
        made.AddPath(name);
        made.GetPath(made.FindPath(name))
            ->push_back({1.0f, static_cast<float>(made.GetPathCount())});
    }
    const Bytes first = Save(made);
    const auto loaded = Load(first);
    const Bytes second = Save(*loaded);
    EXPECT_EQ(first, second);
    const auto again = Load(second);
    for (size_t i = 0; i < loaded->GetPathCount(); ++i)
    {
        const uint32_t id = loaded->GetPathIdAt(i);
        EXPECT_EQ(again->FindPath(loaded->GetPathName(id)), id);
        EXPECT_EQ(*again->GetPath(id), *loaded->GetPath(id));
    }
}

TEST(WaypointManager, APathOfARepeatedOrEmptyNameIsReadAndDropped)
{
    const Bytes bytes = worldchunktest::Write(
        [](fs::Chunky& c)
        {
            c.WriteFolderChunk("WAYS", 0);
            c.WriteDataChunk("DATA", 0);
            // The count covers the dropped paths too: the reader has to go through three path
            // folders even though one path remains.
            c.GetAdapter().WriteUInt32(3);
            c.PopChunk();
            for (const char* name : {"a", "a", ""})
            {
                c.WriteFolderChunk("SIMP", 0);
                c.WriteDataChunk("DATA", 0);
                c.GetAdapter().WriteString(name);
                c.GetAdapter().WriteUInt32(1);
                // The nameless path gets 9 where the others have 1, so its point could not pass
                // for that of "a".
                c.GetAdapter().WriteFloat(name[0] == '\0' ? 9.0f : 1.0f);
                c.GetAdapter().WriteFloat(2.0f);
                c.PopChunk();
                c.PopChunk();
            }
            c.PopChunk();
        });
    const auto loaded = Load(bytes);
    EXPECT_EQ(loaded->GetPathCount(), 1u);
    EXPECT_EQ(*loaded->GetPath(1), (WaypointInterface::Path{{1.0f, 2.0f}}));
}

TEST(WaypointManager, DamagedChunksAreRefused)
{
    WaypointManager manager;
    manager.AddPath("a");
    *manager.GetPath(1) = {{1.0f, 2.0f}, {3.0f, 4.0f}};
    const Bytes good = Save(manager);
    // The cuts start one byte past the container header, and the uncut bytes are not tried. The
    // manager that Load returns is ignored, as only the exception counts here.
    EXPECT_TRUE(
        worldchunktest::RefusesEveryPrefix(good, [](fs::Chunky& c) { WaypointManager::Load(c); }));

    // A point count beyond the chunk is refused before anything is sized from it.
    const Bytes huge = worldchunktest::Write(
        [](fs::Chunky& c)
        {
            c.WriteFolderChunk("WAYS", 0);
            c.WriteDataChunk("DATA", 0);
            c.GetAdapter().WriteUInt32(1);
            c.PopChunk();
            c.WriteFolderChunk("SIMP", 0);
            c.WriteDataChunk("DATA", 0);
            c.GetAdapter().WriteString("a");
            // At two floats a point this count asks for 0x200000000 bytes, which is zero when cut
            // to 32 bits. A size check has to hold without that wrap.
            c.GetAdapter().WriteUInt32(0x40000000u);
            c.PopChunk();
            c.PopChunk();
            c.PopChunk();
        });
    EXPECT_THROW(Load(huge), fs::Chunky::Exception);

    // A version this build does not know.
    const Bytes newer = worldchunktest::Write(
        [](fs::Chunky& c)
        {
            // The folders that load in these tests carry version 0.
            c.WriteFolderChunk("WAYS", 1);
            c.PopChunk();
        });
    EXPECT_THROW(Load(newer), fs::Chunky::Exception);
}
}  // namespace
