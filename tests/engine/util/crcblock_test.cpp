#include "engine/util/crc/crcblock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <regex>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/memory/mempool.h"
#include "engine/util/crc/synccheck.h"
#include "engine/util/crc/valuecrcentry.h"
#include "engine/util/logfile.h"
#include "testfolder.h"

namespace
{
Dictionary::Key Key(const char* name)
{
    return keyedCRCEntry::s_dictionary.GetKey(name);
}

uint32_t CrcOfBytes(const std::vector<uint8_t>& bytes)
{
    return CRC32Update(0, bytes.data(), bytes.size());
}

std::vector<const CRCEntry*> Entries(const CRCBlock& block)
{
    std::vector<const CRCEntry*> entries;
    for (const CRCEntry* e = block.GetEntryList().GetFirst(); e != nullptr; e = e->GetNext())
    {
        entries.push_back(e);
    }
    return entries;
}

// Value types only the tests use, so their pools start empty.
struct PoolProbe
{
    uint32_t a;
    uint32_t b;
};
void valueCRCEntryPrint(LogFile& log, const PoolProbe& value)
{
    log.printf(" = (%u, %u)", value.a, value.b);
}

struct Vector3Like
{
    float x;
    float y;
    float z;
};
void valueCRCEntryPrint(LogFile& log, const Vector3Like& value)
{
    log.printf(" = (%g, %g, %g)", static_cast<double>(value.x), static_cast<double>(value.y),
               static_cast<double>(value.z));
}

struct ThrowsOnCopy
{
    ThrowsOnCopy() = default;
    ThrowsOnCopy(const ThrowsOnCopy&) { throw std::runtime_error("copy"); }
    int payload = 0;
};
void valueCRCEntryPrint(LogFile&, const ThrowsOnCopy&) {}
}  // namespace

template <>
struct CRCFoldWidth<ThrowsOnCopy> : std::integral_constant<size_t, 0>
{
};

namespace
{
TEST(CRCBlock, EmptyBlockHasChecksumZero)
{
    CRCBlock block;
    EXPECT_EQ(block.GetCRCValue(), 0u);
    EXPECT_EQ(block.GetCRC().byteCount, 0u);
    EXPECT_TRUE(block.GetEntryList().IsEmpty());
}

// The int 1 and then the bool true fold the five bytes 01 00 00 00 01; each entry records the
// checksum right after its own bytes. The writers' steps by hand give the same.
TEST(CRCBlock, IntThenBoolFoldsFiveBytes)
{
    const uint32_t afterInt = CrcOfBytes({0x01, 0x00, 0x00, 0x00});
    const uint32_t afterBool = CrcOfBytes({0x01, 0x00, 0x00, 0x00, 0x01});

    CRCBlock helper;
    AddCRCValue(helper, Key("count"), 1);
    AddCRCValue(helper, Key("alive"), true);
    EXPECT_EQ(helper.GetCRCValue(), afterBool);
    EXPECT_EQ(helper.GetCRC().byteCount, 5u);
    const std::vector<const CRCEntry*> entries = Entries(helper);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0]->GetCRC(), afterInt);
    EXPECT_EQ(entries[1]->GetCRC(), afterBool);

    // By hand: the bytes, then an entry made apart.
    CRCBlock manual;
    const int one = 1;
    const bool yes = true;
    manual.FoldBytes(&one, sizeof(one));
    manual.LinkEntry(CreateIntCRCEntry(Key("count"), &one));
    manual.FoldBytes(&yes, 1);
    manual.LinkEntry(CreateBoolCRCEntry(Key("alive"), &yes));
    EXPECT_EQ(manual.GetCRCValue(), afterBool);
    const std::vector<const CRCEntry*> made = Entries(manual);
    ASSERT_EQ(made.size(), 2u);
    EXPECT_EQ(made[0]->GetCRC(), afterInt);
    EXPECT_EQ(made[1]->GetCRC(), afterBool);
}

template <class T>
std::vector<uint8_t> BytesOf(const T& value)
{
    std::vector<uint8_t> bytes(sizeof(T));
    std::memcpy(bytes.data(), &value, sizeof(T));
    return bytes;
}

// Every value type folds its bytes as they lie in memory with its width; strings fold nothing.
TEST(CRCBlock, EachValueTypeFoldsItsWidth)
{
    struct Case
    {
        const char* what;
        std::function<void(CRCBlock&)> add;
        std::vector<uint8_t> folded;
    };
    const Vector3Like vector{1.0f, -2.0f, 0.5f};
    const Case cases[] = {
        {"unsigned long",
         [](CRCBlock& b) { AddCRCValue(b, Key("v"), uint32_t{0x11223344}); },
         {0x44, 0x33, 0x22, 0x11}},
        {"int", [](CRCBlock& b) { AddCRCValue(b, Key("v"), -2); }, {0xFE, 0xFF, 0xFF, 0xFF}},
        {"float", [](CRCBlock& b) { AddCRCValue(b, Key("v"), 1.0f); }, {0x00, 0x00, 0x80, 0x3F}},
        {"bool false", [](CRCBlock& b) { AddCRCValue(b, Key("v"), false); }, {0x00}},
        {"unsigned char",
         [](CRCBlock& b) { AddCRCValue(b, Key("v"), static_cast<unsigned char>(0xAB)); },
         {0xAB}},
        {"unsigned short",
         [](CRCBlock& b) { AddCRCValue(b, Key("v"), static_cast<unsigned short>(0x1234)); },
         {0x34, 0x12}},
        {"three floats", [&](CRCBlock& b) { AddCRCValue(b, Key("v"), vector); }, BytesOf(vector)},
        {"string", [](CRCBlock& b) { AddCRCValue(b, Key("v"), std::string("None")); }, {}},
    };
    for (const Case& c : cases)
    {
        CRCBlock block;
        c.add(block);
        EXPECT_EQ(block.GetCRCValue(), CrcOfBytes(c.folded)) << c.what;
        EXPECT_EQ(block.GetCRC().byteCount, c.folded.size()) << c.what;
        ASSERT_EQ(Entries(block).size(), 1u) << c.what;
    }
}

// Push, pop, comment and string entries anywhere in the log leave the checksum, the byte
// count and every recorded value unchanged.
TEST(CRCBlock, EntriesThatFoldNothingLeaveTheChecksum)
{
    const std::function<void(CRCBlock&)> extras[] = {
        [](CRCBlock& b) { PushCRCSection(b, Key("Squad")); },
        [](CRCBlock& b) { PopCRCSection(b); },
        [](CRCBlock& b) { AddCRCComment(b, "step 12"); },
        [](CRCBlock& b) { AddCRCValue(b, Key("weapon"), std::string("None")); },
        [](CRCBlock& b) { AddCRCName(b, Key("weapon"), "None"); },
        [](CRCBlock& b) { AddCRCName(b, Key("weapon"), nullptr); },
    };
    auto build = [](CRCBlock& b, int extraAt, const std::function<void(CRCBlock&)>* extra)
    {
        for (int i = 0; i <= 3; ++i)
        {
            if (extra != nullptr && i == extraAt)
            {
                (*extra)(b);
            }
            if (i < 3)
            {
                AddCRCValue(b, Key("health"), 10.0f * static_cast<float>(i));
            }
        }
    };
    CRCBlock reference;
    build(reference, -1, nullptr);
    const std::vector<const CRCEntry*> referenceEntries = Entries(reference);

    for (const auto& extra : extras)
    {
        for (int at = 0; at <= 3; ++at)
        {
            CRCBlock block;
            build(block, at, &extra);
            EXPECT_EQ(block.GetCRCValue(), reference.GetCRCValue()) << "at " << at;
            EXPECT_EQ(block.GetCRC().byteCount, 12u) << "at " << at;
            std::vector<uint32_t> recorded;
            for (const CRCEntry* e : Entries(block))
            {
                if (dynamic_cast<const valueCRCEntry<float>*>(e) != nullptr)
                {
                    recorded.push_back(e->GetCRC());
                }
            }
            ASSERT_EQ(recorded.size(), 3u);
            for (size_t i = 0; i < recorded.size(); ++i)
            {
                EXPECT_EQ(recorded[i], referenceEntries[i]->GetCRC()) << "at " << at;
            }
        }
    }
}

TEST(CRCBlock, PositiveAndNegativeZeroDiffer)
{
    CRCBlock positive;
    CRCBlock negative;
    AddCRCValue(positive, Key("x"), 0.0f);
    AddCRCValue(negative, Key("x"), -0.0f);
    EXPECT_NE(positive.GetCRCValue(), negative.GetCRCValue());
}

// The pool of a value type takes blocks of 100 cells from the entries' memory pool when it
// runs dry and keeps them: destroying a block holding made entries returns every cell.
TEST(CRCBlock, PoolGrowsByBlocksOfAHundredAndReusesThem)
{
    using Entry = valueCRCEntry<PoolProbe>;
    Entry::Allocator& pool = Entry::GetAllocator();
    {
        // The log's record chunk, which the thread keeps for its later blocks.
        CRCBlock warm;
        AddCRCValue(warm, Key("warm"), 1);
    }
    const MemPoolStats before = MemPoolStatistics(CRCEntry::GetMemoryPool());
    ASSERT_EQ(pool.GetBlockCount(), 0u);

    for (int round = 0; round < 2; ++round)
    {
        {
            CRCBlock block;
            for (uint32_t i = 0; i < 101; ++i)
            {
                const PoolProbe value{i, ~i};
                block.LinkEntry(MakeValueCRCEntry(Key("probe"), &value));
            }
            EXPECT_EQ(Entries(block).size(), 101u);
            EXPECT_EQ(pool.GetBlockCount(), 2u) << "round " << round;
            EXPECT_EQ(pool.GetFreeCount(), 99u) << "round " << round;
        }
        EXPECT_EQ(pool.GetFreeCount(), 200u) << "round " << round;
    }
    const MemPoolStats after = MemPoolStatistics(CRCEntry::GetMemoryPool());
    EXPECT_EQ(after.liveAllocations - before.liveAllocations, 2u);
    EXPECT_EQ(after.inUseBytes - before.inUseBytes, 2u * 3200u);
}

// A value too large for the pools' tests: two of them fill more than one arena chunk.
struct LargeValue
{
    uint8_t bytes[40000];
};
void valueCRCEntryPrint(LogFile& log, const LargeValue& value)
{
    log.printf(" = large %u", value.bytes[0]);
}

// The writers' entries live in the block's arena: they take no cell of their type's pool,
// the log keeps append order across chunks, and a later block reuses the chunks an ended one
// gave back instead of taking memory again, holes and all. Texts and entries made apart, linked
// between them, are deleted with the block (the leak checker would see one that is not).
TEST(CRCBlock, WritersFillTheBlocksArenaWhichLaterBlocksReuse)
{
    using Probe = valueCRCEntry<PoolProbe>;
    const size_t poolFree = Probe::GetAllocator().GetFreeCount();
    const auto build = [](CRCBlock& block)
    {
        PushCRCSection(block, Key("section"));
        for (uint32_t i = 0; i < 5000; ++i)  // about two and a half chunks of 32-byte entries
        {
            AddCRCValue(block, Key("probe"), PoolProbe{i, ~i});
        }
        // A value whose copy throws leaves a hole in the arena and no entry.
        EXPECT_THROW(AddCRCValue(block, Key("throws"), ThrowsOnCopy{}), std::runtime_error);
        static LargeValue large{};
        large.bytes[0] = 7;
        AddCRCValue(block, Key("large"), large);
        AddCRCValue(block, Key("large"), large);
        AddCRCValue(block, Key("name"), std::string("a text long enough to take the heap"));
        AddCRCComment(block, "a remark long enough to take the heap as well");
        const PoolProbe made{1, 2};
        block.LinkEntry(MakeValueCRCEntry(Key("made"), &made));
        PopCRCSection(block);
        block.LinkEntry(MakeValueCRCEntry(Key("made last"), &made));
    };

    uint32_t firstChecksum = 0;
    {
        CRCBlock block;
        build(block);
        firstChecksum = block.GetCRCValue();
        EXPECT_EQ(Probe::GetAllocator().GetFreeCount() + 2, std::max<size_t>(poolFree, 100u));
        const std::vector<const CRCEntry*> entries = Entries(block);
        // The records, then the entries made from them when the log was read.
        EXPECT_GE(block.GetArenaChunkCount(), 4u);
        ASSERT_EQ(entries.size(), 5000u + 8u);
        uint32_t expected = 0;
        bool inOrder = true;
        for (size_t i = 1; i <= 5000; ++i)
        {
            const auto* value = dynamic_cast<const Probe*>(entries[i]);
            inOrder = inOrder && value != nullptr && value->GetValue().a == expected++;
        }
        EXPECT_TRUE(inOrder);
        EXPECT_EQ(
            dynamic_cast<const valueCRCEntry<LargeValue>*>(entries[5002])->GetValue().bytes[0], 7);
        EXPECT_EQ(static_cast<const commentCRCEntry*>(entries[5004])->GetText(),
                  "a remark long enough to take the heap as well");
    }
    const MemPoolStats between = MemPoolStatistics(CRCEntry::GetMemoryPool());
    {
        CRCBlock block;
        build(block);
        EXPECT_EQ(block.GetCRCValue(), firstChecksum);
    }
    const MemPoolStats after = MemPoolStatistics(CRCEntry::GetMemoryPool());
    EXPECT_EQ(after.liveAllocations, between.liveAllocations);
    EXPECT_EQ(after.inUseBytes, between.inUseBytes);
    EXPECT_EQ(Probe::GetAllocator().GetFreeCount(), std::max<size_t>(poolFree, 100u));
}

// A value aligned more strictly than the other entries sits on its boundary among them, at
// the ends of chunks as well, and the log keeps every value in order.
struct alignas(16) Aligned16
{
    uint32_t words[4];
};
void valueCRCEntryPrint(LogFile&, const Aligned16&) {}

TEST(CRCBlock, StricterAlignedValuesSitOnTheirBoundaryAmongTheOthers)
{
    CRCBlock block;
    std::vector<uint8_t> folded;
    const auto fold = [&folded](const void* bytes, size_t size)
    {
        const auto* at = static_cast<const uint8_t*>(bytes);
        folded.insert(folded.end(), at, at + size);
    };
    for (uint32_t i = 0; i < 6000; ++i)  // several chunks
    {
        AddCRCValue(block, Key("plain"), i);
        fold(&i, sizeof(i));
        if (i % 3 == 0)
        {
            const Aligned16 value{{i, ~i, i * 7u, 1u}};
            AddCRCValue(block, Key("aligned"), value);
            fold(&value, sizeof(value));
            const bool flag = (i & 1u) != 0;
            AddCRCValue(block, Key("flag"), flag);
            fold(&flag, 1);
        }
    }
    EXPECT_EQ(block.GetCRCValue(), CrcOfBytes(folded));
    const std::vector<const CRCEntry*> entries = Entries(block);
    EXPECT_GE(block.GetArenaChunkCount(), 3u);
    size_t aligned = 0;
    size_t misplaced = 0;
    uint32_t expected = 0;
    for (const CRCEntry* e : entries)
    {
        if (const auto* value = dynamic_cast<const valueCRCEntry<Aligned16>*>(e))
        {
            misplaced += reinterpret_cast<uintptr_t>(value) % 16 != 0 ||
                         value->GetValue().words[0] != expected ||
                         value->GetValue().words[1] != ~expected;
            ++aligned;
            expected += 3;
        }
    }
    EXPECT_EQ(aligned, 2000u);
    EXPECT_EQ(misplaced, 0u);
}

// The checksum and the running checksums are folded when read, however the reads fall among
// the writes: over bytes filling several chunks, with large values across chunk ends and bytes
// folded without an entry, every read gives the CRC-32 of the bytes written so far and every
// entry that of the bytes up to its own.
TEST(CRCBlock, ReadsAmongTheWritesSeeEveryByteWrittenBefore)
{
    static LargeValue large{};
    const std::vector<int> readEvery = {0, 1, 7, 5000};  // 0: read only at the end
    for (const int every : readEvery)
    {
        CRCBlock block;
        uint32_t running = 0;  // the CRC-32 of the bytes written so far
        size_t written = 0;
        std::vector<uint32_t> expectedRunning;  // per entry
        const auto fold = [&](const void* bytes, size_t size)
        {
            running = CRC32Update(running, bytes, size);
            written += size;
        };
        for (uint32_t i = 0; i < 40000; ++i)
        {
            if (i % 10000 == 3)
            {
                large.bytes[0] = static_cast<uint8_t>(i);
                large.bytes[sizeof(large.bytes) - 1] = static_cast<uint8_t>(i >> 8);
                AddCRCValue(block, Key("large"), large);
                fold(&large, sizeof(large));
                expectedRunning.push_back(running);
            }
            if (i % 97 == 0)
            {
                PushCRCSection(block, Key("section"));
                expectedRunning.push_back(running);
                block.FoldBytes(&i, sizeof(i));  // counted, but no line of the log
                fold(&i, sizeof(i));
            }
            const bool odd = (i & 1u) != 0;
            AddCRCValue(block, Key("odd"), odd);
            fold(&odd, 1);
            expectedRunning.push_back(running);
            if (every > 0 && i % static_cast<uint32_t>(every) == 0)
            {
                ASSERT_EQ(block.GetCRCValue(), running) << every << " at " << i;
                ASSERT_EQ(block.GetCRC().byteCount, written);
                if (i % 5000 == 0)  // the log read as well, a few times
                {
                    ASSERT_EQ(Entries(block).back()->GetCRC(), expectedRunning.back());
                }
            }
        }
        EXPECT_GE(block.GetByteChunkCount(), 3u) << every;
        EXPECT_EQ(block.GetCRCValue(), running) << every;
        const std::vector<const CRCEntry*> entries = Entries(block);
        ASSERT_EQ(entries.size(), expectedRunning.size()) << every;
        size_t wrong = 0;
        for (size_t e = 0; e < entries.size(); ++e)
        {
            wrong += entries[e]->GetCRC() != expectedRunning[e];
        }
        EXPECT_EQ(wrong, 0u) << every;
    }
}

// A value is read back from its folded bytes when its entry is made: values of every width,
// many lying across the ends of the chunks that keep the bytes, among bytes folded without an
// entry and entries made apart, come back as written, however the reads fall among the writes.
TEST(CRCBlock, ValuesComeBackFromTheirFoldedBytesAcrossChunkEnds)
{
    for (const int readEvery : {0, 1, 4999})  // 0: read only at the end
    {
        CRCBlock block;
        std::vector<uint32_t> written;  // what each value entry must show, as a number
        for (uint32_t i = 0; i < 40000; ++i)
        {
            switch (i % 5)
            {
                case 0:
                    AddCRCValue(block, Key("flag"), (i & 8u) != 0);
                    written.push_back((i & 8u) != 0 ? 1u : 0u);
                    break;
                case 1:
                    AddCRCValue(block, Key("short"), static_cast<unsigned short>(i));
                    written.push_back(i & 0xFFFFu);
                    break;
                case 2:
                    AddCRCValue(block, Key("probe"), PoolProbe{~i, i});
                    written.push_back(i);
                    break;
                case 3:
                    AddCRCValue(block, Key("vector"),
                                Vector3Like{0.0f, 1.0f, static_cast<float>(i)});
                    written.push_back(i);
                    break;
                default:
                    AddCRCValue(block, Key("int"), static_cast<int>(i) * -3);
                    written.push_back(i * -3u);
                    block.FoldBytes(&i, 3);  // no line of the log
                    if (i % 1000 == 4)
                    {
                        AddCRCComment(block, "made apart");
                    }
                    break;
            }
            if (readEvery > 0 && i % static_cast<uint32_t>(readEvery) == 0)
            {
                block.GetEntryList();
            }
        }
        ASSERT_GE(block.GetByteChunkCount(), 3u);
        std::vector<uint32_t> shown;
        for (const CRCEntry* e : Entries(block))
        {
            if (const auto* flag = dynamic_cast<const valueCRCEntry<bool>*>(e))
            {
                shown.push_back(flag->GetValue() ? 1u : 0u);
            }
            else if (const auto* word = dynamic_cast<const valueCRCEntry<unsigned short>*>(e))
            {
                shown.push_back(word->GetValue());
            }
            else if (const auto* probe = dynamic_cast<const valueCRCEntry<PoolProbe>*>(e))
            {
                shown.push_back(probe->GetValue().a == ~probe->GetValue().b ? probe->GetValue().b
                                                                            : 0xDEADu);
            }
            else if (const auto* vector = dynamic_cast<const valueCRCEntry<Vector3Like>*>(e))
            {
                const Vector3Like v = vector->GetValue();
                shown.push_back(v.x == 0.0f && v.y == 1.0f ? static_cast<uint32_t>(v.z) : 0xDEADu);
            }
            else if (const auto* number = dynamic_cast<const valueCRCEntry<int>*>(e))
            {
                shown.push_back(static_cast<uint32_t>(number->GetValue()));
            }
        }
        ASSERT_EQ(shown.size(), written.size()) << readEvery;
        size_t wrong = 0;
        for (size_t v = 0; v < shown.size(); ++v)
        {
            wrong += shown[v] != written[v];
        }
        EXPECT_EQ(wrong, 0u) << readEvery;
    }
}

// Names are interned through a cache of the writing thread that knows texts by their address:
// the same text elsewhere, a text changed in place (to another length or the same one) and a
// shorter view of a text each get the key of what they read now, on the first call and again.
TEST(CRCBlock, NamesGetTheKeyOfTheTextTheyReadNow)
{
    char buffer[16] = "ember_rifle";
    const std::string elsewhere = "ember_rifle";
    struct Case
    {
        const char* change;  // copied into the buffer first (null: left)
        std::string_view name;
    };
    const Case cases[] = {
        {nullptr, std::string_view(buffer)},
        {nullptr, std::string_view(elsewhere)},
        {"ember_mortar", std::string_view(buffer)},
        {"cinder_rifl", std::string_view(buffer)},  // the first text's length
        {nullptr, std::string_view(buffer, 6)},
        {nullptr, std::string_view(buffer, 0)},
    };
    for (const Case& c : cases)
    {
        if (c.change != nullptr)
        {
            std::strcpy(buffer, c.change);
        }
        const std::string text(c.name.data(), c.name.size());
        const Dictionary::Key expected =
            text.empty() ? Dictionary::Key::INVALID : keyedCRCEntry::s_dictionary.GetKey(text);
        for (int call = 0; call < 2; ++call)
        {
            EXPECT_EQ(InternCRCName(c.name), expected) << text << " call " << call;
        }
        CRCBlock block;
        AddCRCName(block, Key("weapon"), c.name);
        const auto* entry =
            dynamic_cast<const valueCRCEntry<CRCName>*>(block.GetEntryList().GetFirst());
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->GetValue().key, expected) << text;
        EXPECT_EQ(block.GetCRCValue(), 0u);
    }
}

// The log keeps compact records until it is read. Entries made apart at once (a comment, a
// text, a value or section named by a key too large for a record) keep their place among the
// recorded values, and every entry gets the running checksum of the bytes up to its own, also
// when the log is read between the writes.
TEST(CRCBlock, EntriesMadeApartKeepTheirPlaceAmongTheRecords)
{
    const Dictionary::Key huge{1u << 24};  // beyond what a record names
    for (const bool readBetween : {false, true})
    {
        CRCBlock block;
        uint32_t running = 0;
        std::vector<uint32_t> expected;
        const auto fold = [&running](const auto& value, size_t width)
        { running = CRC32Update(running, &value, width); };
        AddCRCValue(block, Key("first"), 7);
        fold(7, 4);
        expected.push_back(running);
        AddCRCComment(block, "remark");
        expected.push_back(running);
        AddCRCValue(block, huge, 2.5f);
        fold(2.5f, 4);
        expected.push_back(running);
        if (readBetween)
        {
            ASSERT_EQ(Entries(block).size(), 3u);
        }
        PushCRCSection(block, huge);
        expected.push_back(running);
        const uint16_t raw = 0xBEEF;
        block.FoldBytes(&raw, sizeof(raw));
        fold(raw, sizeof(raw));
        AddCRCValue(block, Key("text"), std::string("folds nothing"));
        expected.push_back(running);
        AddCRCValue(block, Key("alive"), true);
        fold(true, 1);
        expected.push_back(running);
        PopCRCSection(block);
        expected.push_back(running);

        EXPECT_EQ(block.GetCRCValue(), running);
        const std::vector<const CRCEntry*> e = Entries(block);
        ASSERT_EQ(e.size(), 7u) << readBetween;
        EXPECT_EQ(dynamic_cast<const valueCRCEntry<int>*>(e[0])->GetValue(), 7);
        EXPECT_EQ(static_cast<const commentCRCEntry*>(e[1])->GetText(), "remark");
        const auto* apart = dynamic_cast<const valueCRCEntry<float>*>(e[2]);
        ASSERT_NE(apart, nullptr);
        EXPECT_EQ(apart->GetKey(), huge);
        EXPECT_EQ(dynamic_cast<const pushCRCEntry*>(e[3])->GetKey(), huge);
        EXPECT_EQ(dynamic_cast<const valueCRCEntry<std::string>*>(e[4])->GetValue(),
                  "folds nothing");
        EXPECT_TRUE(dynamic_cast<const valueCRCEntry<bool>*>(e[5])->GetValue());
        EXPECT_NE(dynamic_cast<const popCRCEntry*>(e[6]), nullptr);
        // Sections and comments hold the checksum as it stood there.
        for (size_t i = 0; i < e.size(); ++i)
        {
            EXPECT_EQ(e[i]->GetCRC(), expected[i]) << i << " " << readBetween;
        }
    }
}

// Cells of 32 bytes hold values of up to 8 bytes, three floats take 40.
TEST(CRCBlock, CellSizes)
{
    EXPECT_EQ(valueCRCEntry<int>::Allocator::GetCellSize(), 32u);
    EXPECT_EQ(valueCRCEntry<bool>::Allocator::GetCellSize(), 32u);
    EXPECT_EQ(valueCRCEntry<PoolProbe>::Allocator::GetCellSize(), 32u);
    EXPECT_EQ(valueCRCEntry<Vector3Like>::Allocator::GetCellSize(), 40u);
    EXPECT_EQ(valueCRCEntry<int>::Allocator::GetCellsPerBlock(), 100u);
}

TEST(CRCBlock, FailedConstructionGivesTheCellBack)
{
    using Entry = valueCRCEntry<ThrowsOnCopy>;
    const ThrowsOnCopy value;
    EXPECT_THROW(MakeValueCRCEntry(Key("x"), &value), std::runtime_error);
    EXPECT_EQ(Entry::GetAllocator().GetBlockCount(), 1u);
    EXPECT_EQ(Entry::GetAllocator().GetFreeCount(), 100u);
}

TEST(CRCBlock, MakersRefuseAMissingValue)
{
    EXPECT_EQ(CreateIntCRCEntry(Key("x"), nullptr), nullptr);
    EXPECT_EQ(CreateFloatCRCEntry(Key("x"), nullptr), nullptr);
    EXPECT_EQ(CreateUShortCRCEntry(Key("x"), nullptr), nullptr);
}

// A 16-bit entry made apart folds and keeps the same as the block's own record of the value.
TEST(CRCBlock, SixteenBitEntriesMadeApartMatchTheRecordedOnes)
{
    const unsigned short value = 0xBEEF;
    CRCBlock recorded;
    AddCRCValue(recorded, Key("WP"), value);
    CRCBlock apart;
    apart.FoldBytes(&value, sizeof(value));
    apart.LinkEntry(CreateUShortCRCEntry(Key("WP"), &value));
    EXPECT_EQ(apart.GetCRCValue(), recorded.GetCRCValue());
    for (const CRCBlock* block : {&recorded, &apart})
    {
        const std::vector<const CRCEntry*> entries = Entries(*block);
        ASSERT_EQ(entries.size(), 1u);
        const auto* entry = dynamic_cast<const valueCRCEntry<unsigned short>*>(entries[0]);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->GetValue(), value);
        EXPECT_STREQ(entry->GetName(), "WP");
        EXPECT_EQ(entry->GetCRC(), recorded.GetCRCValue());
    }
}

class CRCBlockPrintTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_previousFolder = LogFile::GetLogFolder();
        LogFile::SetLogFolder(m_folder.Path());
    }
    void TearDown() override { LogFile::SetLogFolder(m_previousFolder); }

    TestFolder m_folder;
    std::string m_previousFolder;
};

// The dump names every entry in order with the running checksum after it, indents sections,
// and shows floats with their bit pattern.
TEST_F(CRCBlockPrintTest, WritesEveryEntryWithTheRunningChecksum)
{
    CRCBlock block;
    PushCRCSection(block, Key("Player"));
    AddCRCValue(block, Key("id"), 1);
    AddCRCComment(block, "resources");
    PushCRCSection(block, Key("Squad"));
    AddCRCValue(block, Key("health"), -0.0f);
    AddCRCValue(block, Key("weapon"), std::string("None"));
    AddCRCName(block, Key("ranged"), "carbine");
    PopCRCSection(block);
    AddCRCValue(block, Key("alive"), true);
    PopCRCSection(block);

    const std::vector<const CRCEntry*> e = Entries(block);
    char expected[1024];
    std::snprintf(expected, sizeof(expected),
                  "Sync token \"SyncError_12\": checksum 0x%08X, 9 bytes folded\n"
                  "00000000 Player {\n"
                  "%08X   id = 1\n"
                  "%08X   // resources\n"
                  "%08X   Squad {\n"
                  "%08X     health = -0 (0x80000000)\n"
                  "%08X     weapon = \"None\"\n"
                  "%08X     ranged = \"carbine\"\n"
                  "%08X   }\n"
                  "%08X   alive = true\n"
                  "%08X }\n",
                  block.GetCRCValue(), e[1]->GetCRC(), e[1]->GetCRC(), e[1]->GetCRC(),
                  e[4]->GetCRC(), e[4]->GetCRC(), e[4]->GetCRC(), e[4]->GetCRC(), e[8]->GetCRC(),
                  e[8]->GetCRC());

    ASSERT_TRUE(block.Print("SyncError_12"));
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(m_folder.Path()))
    {
        files.push_back(entry.path().filename().string());
    }
    ASSERT_EQ(files.size(), 1u);
    EXPECT_TRUE(std::regex_match(files[0], std::regex(R"(SyncError_12-\d{8}-\d{6}\.txt)")))
        << files[0];
    EXPECT_EQ(TestFolder::Read(m_folder.File(files[0])), expected);

    // A second dump under the same label keeps the first.
    ASSERT_TRUE(block.Print("SyncError_12"));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(m_folder.Path()),
                            std::filesystem::directory_iterator()),
              2);
}

// A run of values written together gives the bytes, checksum and dump of the same values
// written one by one: runs of every kind of value (a name and a text among them), runs that
// cross the ends of the chunks, and runs among single values, bytes and comments.
TEST_F(CRCBlockPrintTest, RunsOfValuesFoldAndLogAsTheirValuesOneByOne)
{
    CRCBlock together;
    CRCBlock oneByOne;
    const Dictionary::Key name = InternCRCName("carbine");
    for (uint32_t i = 0; i < 20000; ++i)
    {
        const bool flag = (i & 4u) != 0;
        const auto shortValue = static_cast<unsigned short>(i * 7u);
        const PoolProbe probe{~i, i};
        const Vector3Like vector{0.5f, -0.0f, static_cast<float>(i)};
        const int number = static_cast<int>(i) * -3;
        const float health = static_cast<float>(i) / 8.0f;
        const CRCName named{name};
        if (i % 3 == 0)
        {
            AddCRCValues(together, CRCField{Key("flag"), flag}, CRCField{Key("short"), shortValue},
                         CRCField{Key("probe"), probe}, CRCField{Key("vector"), vector},
                         CRCField{Key("int"), number}, CRCField{Key("name"), named},
                         CRCField{Key("health"), health});
        }
        else
        {
            AddCRCValues(together, CRCField{Key("int"), number}, CRCField{Key("flag"), flag});
            AddCRCValue(together, Key("health"), health);
        }
        if (i % 1000 == 7)
        {
            // A text is never recorded: the run is written value by value.
            AddCRCValues(together, CRCField{Key("int"), number},
                         CRCField{Key("text"), std::string("None")});
            AddCRCComment(together, "made apart");
        }
        together.FoldBytes(&i, 3);

        if (i % 3 == 0)
        {
            AddCRCValue(oneByOne, Key("flag"), flag);
            AddCRCValue(oneByOne, Key("short"), shortValue);
            AddCRCValue(oneByOne, Key("probe"), probe);
            AddCRCValue(oneByOne, Key("vector"), vector);
            AddCRCValue(oneByOne, Key("int"), number);
            AddCRCValue(oneByOne, Key("name"), named);
            AddCRCValue(oneByOne, Key("health"), health);
        }
        else
        {
            AddCRCValue(oneByOne, Key("int"), number);
            AddCRCValue(oneByOne, Key("flag"), flag);
            AddCRCValue(oneByOne, Key("health"), health);
        }
        if (i % 1000 == 7)
        {
            AddCRCValue(oneByOne, Key("int"), number);
            AddCRCValue(oneByOne, Key("text"), std::string("None"));
            AddCRCComment(oneByOne, "made apart");
        }
        oneByOne.FoldBytes(&i, 3);
    }
    ASSERT_GE(together.GetByteChunkCount(), 3u);
    EXPECT_EQ(together.GetCRC().byteCount, oneByOne.GetCRC().byteCount);
    EXPECT_EQ(together.GetCRCValue(), oneByOne.GetCRCValue());
    EXPECT_EQ(Entries(together).size(), Entries(oneByOne).size());

    ASSERT_TRUE(together.Print("Together"));
    ASSERT_TRUE(oneByOne.Print("OneByOne"));
    std::string dumps[2];
    for (const auto& entry : std::filesystem::directory_iterator(m_folder.Path()))
    {
        const std::string file = entry.path().filename().string();
        std::string text = TestFolder::Read(m_folder.File(file));
        // The heading names the label; the lines after it must match.
        dumps[file.rfind("Together", 0) == 0 ? 0 : 1] = text.substr(text.find('\n'));
    }
    ASSERT_FALSE(dumps[0].empty());
    EXPECT_TRUE(dumps[0] == dumps[1]);
}

// A named run gives the bytes, checksum and dump of its sections and values written one by
// one, among single values and runs of values, across the ends of the chunks, and when a
// write gives other types than the first (both written field by field).
TEST_F(CRCBlockPrintTest, NamedRunsFoldAndLogAsTheirFieldsOneByOne)
{
    static const CRCRun s_run{"Unit",  "health", "alive", "vector", "Weapon",
                              "short", "",       "int",   ""};
    static const CRCRun s_open{"Sections"};
    static const CRCRun s_close{""};
    static const CRCRun s_number{"number"};
    CRCBlock together;
    CRCBlock oneByOne;
    for (uint32_t i = 0; i < 12000; ++i)
    {
        const bool flag = (i & 4u) != 0;
        const auto shortValue = static_cast<unsigned short>(i * 7u);
        const Vector3Like vector{0.5f, -0.0f, static_cast<float>(i)};
        const int number = static_cast<int>(i) * -3;
        const float health = static_cast<float>(i) / 8.0f;
        s_open.Add(together, CRCOpen{});
        s_run.Add(together, CRCOpen{}, health, flag, vector, CRCOpen{}, shortValue, CRCClose{},
                  number, CRCClose{});
        AddCRCValues(together, CRCField{Key("int"), number}, CRCField{Key("flag"), flag});
        s_close.Add(together, CRCClose{});
        // Registered for an int by its first write: a float goes field by field.
        if (i % 5 == 0)
        {
            s_number.Add(together, number);
        }
        else if (i % 5 == 1)
        {
            s_number.Add(together, health);
        }
        together.FoldBytes(&i, 3);

        PushCRCSection(oneByOne, Key("Sections"));
        PushCRCSection(oneByOne, Key("Unit"));
        AddCRCValue(oneByOne, Key("health"), health);
        AddCRCValue(oneByOne, Key("alive"), flag);
        AddCRCValue(oneByOne, Key("vector"), vector);
        PushCRCSection(oneByOne, Key("Weapon"));
        AddCRCValue(oneByOne, Key("short"), shortValue);
        PopCRCSection(oneByOne);
        AddCRCValue(oneByOne, Key("int"), number);
        PopCRCSection(oneByOne);
        AddCRCValue(oneByOne, Key("int"), number);
        AddCRCValue(oneByOne, Key("flag"), flag);
        PopCRCSection(oneByOne);
        if (i % 5 == 0)
        {
            AddCRCValue(oneByOne, Key("number"), number);
        }
        else if (i % 5 == 1)
        {
            AddCRCValue(oneByOne, Key("number"), health);
        }
        oneByOne.FoldBytes(&i, 3);
    }
    ASSERT_GE(together.GetByteChunkCount(), 3u);
    // A run's record is one word, not one a field: the records take fewer chunks.
    EXPECT_LT(together.GetArenaChunkCount(), oneByOne.GetArenaChunkCount());
    EXPECT_EQ(together.GetCRC().byteCount, oneByOne.GetCRC().byteCount);
    EXPECT_EQ(together.GetCRCValue(), oneByOne.GetCRCValue());
    EXPECT_EQ(Entries(together).size(), Entries(oneByOne).size());

    ASSERT_TRUE(together.Print("Together"));
    ASSERT_TRUE(oneByOne.Print("OneByOne"));
    std::string dumps[2];
    for (const auto& entry : std::filesystem::directory_iterator(m_folder.Path()))
    {
        const std::string file = entry.path().filename().string();
        std::string text = TestFolder::Read(m_folder.File(file));
        dumps[file.rfind("Together", 0) == 0 ? 0 : 1] = text.substr(text.find('\n'));
    }
    ASSERT_FALSE(dumps[0].empty());
    EXPECT_TRUE(dumps[0] == dumps[1]);
}

TEST_F(CRCBlockPrintTest, RefusesALabelThatIsNoFileName)
{
    CRCBlock block;
    EXPECT_FALSE(block.Print("../escape"));
    EXPECT_FALSE(block.Print(nullptr));
}
}  // namespace
