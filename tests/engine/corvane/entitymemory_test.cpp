// The memory of entities with their ticks: one record per entity moved to the end when met
// again, the oldest dropped past the limit, the since-tick queries, and the saved records with
// their refusals.
#include "engine/corvane/entity/entitymemory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "engine/filesystem/chunky.h"
#include "engine/filesystem/ramstream.h"
#include "engine/util/crc/crcblock.h"

namespace
{
// Wraps the records in an EMEM chunk and returns a copy of the stream's bytes. A nonzero
// countOverride ignores the memory and writes that many made-up records with ids from 1 and tick
// 0, which gives a count AddMemory would never let the memory reach.
std::vector<uint8_t> SaveMemory(const EntityMemory& memory, uint32_t countOverride = 0)
{
    fs::RamStream stream;
    stream.Open(64);
    {
        fs::Chunky chunky(stream);
        chunky.WriteDataChunk("EMEM", 1);
        if (countOverride != 0)
        {
            chunky.GetAdapter().WriteUInt32(countOverride);
            for (uint32_t i = 0; i < countOverride; ++i)
            {
                chunky.GetAdapter().WriteUInt32(i + 1);
                chunky.GetAdapter().WriteInt32(0);
            }
        }
        else
        {
            memory.Save(chunky.GetAdapter());
        }
        chunky.PopChunk();
    }
    return std::vector<uint8_t>(stream.GetBuffer(), stream.GetBuffer() + stream.GetBufferLength());
}

// Loads into `memory`; false when the reader refused the data.
bool LoadMemory(EntityMemory& memory, const std::vector<uint8_t>& bytes)
{
    fs::RamStream stream;
    stream.Attach(bytes.data(), bytes.size());
    fs::Chunky chunky(stream);
    // The stream's own exception is what counts as a refusal; an exception of another type escapes
    // and fails the test.
    try
    {
        chunky.ReadDataChunk("EMEM", 1);
        memory.Load(chunky);
        chunky.PopChunk();
    }
    catch (const fs::ByteStream::Exception&)
    {
        return false;
    }
    return true;
}

TEST(EntityMemory, KeepsOneRecordPerEntityNewestLastWithinItsLimit)
{
    EntityMemory memory;
    EntityMemory::Memory last;
    EXPECT_FALSE(memory.GetMostRecent(last));
    memory.AddMemory(7u, 10);
    memory.AddMemory(8u, 20);
    memory.AddMemory(7u, 30);  // met again: moves to the end with its new tick
    ASSERT_EQ(memory.GetAll().size(), 2u);
    ASSERT_TRUE(memory.GetMostRecent(last));
    EXPECT_EQ(last.entityID, 7u);
    EXPECT_EQ(last.tick, 30);
    EXPECT_TRUE(memory.HaveMemory(8u, 20));
    // The tick bound is inclusive: the record at 20 answers for 20 and no longer for 21. Entity 9
    // has no record, so even tick 0 fails.
    EXPECT_FALSE(memory.HaveMemory(8u, 21));
    EXPECT_FALSE(memory.HaveMemory(9u, 0));
    // Answers come in record order, so 8 (tick 20) stands before 7 (tick 30); from tick 25 on just
    // 7 is left.
    EXPECT_EQ(memory.GetMemories(15), (std::vector<uint32_t>{8u, 7u}));
    EXPECT_EQ(memory.GetMemories(25), std::vector<uint32_t>{7u});
    // The cast picks the Entity pointer overload, where null adds no record.
    memory.AddMemory(static_cast<const Entity*>(nullptr), 40);
    EXPECT_EQ(memory.GetAll().size(), 2u);

    // The list holds 8 and then 7 here, so a full limit of new ids pushes out exactly those two
    // and leaves 100 as the oldest.
    for (uint32_t id = 100; id < 100 + EntityMemory::kMaxMemories; ++id)
    {
        memory.AddMemory(id, 50);
    }
    EXPECT_EQ(memory.GetAll().size(), EntityMemory::kMaxMemories);
    EXPECT_FALSE(memory.HaveMemory(8u, 0));  // the oldest went first
    EXPECT_FALSE(memory.HaveMemory(7u, 0));
    EXPECT_TRUE(memory.HaveMemory(100u, 50));
}

TEST(EntityMemory, SavesItsRecordsAndRefusesMoreThanItsLimit)
{
    EntityMemory memory;
    memory.AddMemory(3u, -5);
    memory.AddMemory(4u, 12);
    const std::vector<uint8_t> saved = SaveMemory(memory);
    EntityMemory loaded;
    ASSERT_TRUE(LoadMemory(loaded, saved));
    // Equal bytes after a second save show that order, ids and ticks came through, the negative
    // tick included.
    EXPECT_EQ(SaveMemory(loaded), saved);
    CRCBlock a;
    CRCBlock b;
    memory.GetSyncToken(a);
    loaded.GetSyncToken(b);
    EXPECT_EQ(a.GetCRCValue(), b.GetCRCValue());

    EntityMemory untouched;
    untouched.AddMemory(9u, 1);
    // The chunk really contains one record more than the limit, so it is the count that gets
    // refused and not a lack of data.
    EXPECT_FALSE(LoadMemory(untouched, SaveMemory(memory, EntityMemory::kMaxMemories + 1)));
    std::vector<uint8_t> cut(saved.begin(), saved.end() - 3);
    EXPECT_FALSE(LoadMemory(untouched, cut));
    // Both refused loads must leave the earlier record in place, not an empty or half-filled list.
    ASSERT_EQ(untouched.GetAll().size(), 1u);
    EXPECT_EQ(untouched.GetAll()[0].entityID, 9u);
}
}  // namespace
