// The saved match statistics: save, load and save again give the same bytes; the older folders
// load; an unsupported version, a truncated chunk, an oversized count and an overlong name are
// refused and leave the log as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "engine/filesystem/bytestreamadapter.h"
#include "engine/filesystem/chunky.h"
#include "engine/filesystem/ramstream.h"
#include "game/gamemod/contentmanagement/statlogging.h"

namespace
{
using Bytes = std::vector<uint8_t>;

// The callback gets a chunk writer over an empty memory stream, so a test can pass either the
// log's own Save or a hand-written layout and get plain bytes to compare.
Bytes Write(const std::function<void(fs::Chunky&)>& write)
{
    fs::RamStream stream;
    stream.Open(256);
    {
        // The writer lives in its own scope, so it is destroyed before the buffer is read and
        // nothing can still write to the stream when the copy is taken.
        fs::Chunky writer(stream);
        write(writer);
    }
    // The two pointers select the vector's range constructor. The copy is needed because the
    // stream and its buffer go away on return.
    return {stream.GetBuffer(), stream.GetBuffer() + stream.GetBufferLength()};
}

Bytes Saved(const StatLoggingInternal& log)
{
    return Write([&](fs::Chunky& chunky) { log.Save(chunky); });
}

// Takes the bytes by value because Attach gets a mutable pointer; the caller's copy stays as it
// was. An exception from the log's Load passes through to the caller, which the damaged-save test
// relies on. A failed ASSERT returns from this helper only, not from the test that called it.
void Load(StatLoggingInternal& log, Bytes bytes)
{
    fs::RamStream in;
    ASSERT_TRUE(in.Attach(bytes.data(), bytes.size()));
    fs::Chunky reader(in);
    log.Load(reader);
}

// Builds a log with one death, one tally and two players who differ only in id and name. The
// blueprint pointers are null, so saving and loading it must work without any blueprint.
StatLoggingInternal Sample()
{
    StatLoggingInternal log;
    log.cheatsUsed = true;
    log.endKind = 4;
    log.firstEnemyContactTime = 12;
    log.elapsedSeconds = 95;
    log.startTick = 30;
    log.wargearDrops = 2;
    log.deaths.push_back({4.5f, nullptr, nullptr, 1000, 1001, 1.0f, 2.0f, 3.0f, 4.0f, 2});
    log.TallyOf(1001).result = StatLogging::PS_WON;
    for (uint32_t id : {1000u, 1001u})
    {
        PlayerStatsEntry& entry = log.players.emplace_back();
        entry.playerId = id;
        entry.SetName(id == 1000 ? u"Ashen Host" : u"Slate");
        entry.outcome = 5;
        entry.heroEntity = 77;
        entry.kills = 6;
        entry.killCost = {120.0f, 30.0f, 0.0f, 0.0f};
        entry.productionCost = {300.0f, 0.0f, 0.0f, 0.0f};
        entry.heroLevel = 3;
        entry.generatorsLost = 2;
        // 4294967296 is 2^32, one more than 32 bits can hold, so a score cut to 32 bits on its way
        // through the file would read back as 0.
        entry.bastionScore = 4294967296;
        entry.hqOwned = true;
        // The values go by member order: the four floats land in `reserved` and the 5 in `kills`,
        // which the round-trip test reads back. A member added or moved in the struct shifts them.
        entry.units.push_back(
            {nullptr, {1.0f, 2.0f, 3.0f, 4.0f}, 3, 1, 2, 2, 5, 1, 1, 3, 8, 0, 1, 0, 0});
        // One position is given on purpose, so that the round trip can show that positions are
        // dropped while the first use time, 19, is kept.
        entry.blueprintUses.push_back({nullptr, 4, 19, {{1.0f, 2.0f, 3}}});
    }
    return log;
}

TEST(StatLogSave, SaveLoadSaveGivesTheSameBytes)
{
    const StatLoggingInternal log = Sample();
    const Bytes bytes = Saved(log);
    StatLoggingInternal read;
    Load(read, bytes);
    // Equal bytes prove only that what was written comes back. A field that Save leaves out would
    // pass here too, so the checks below look at single values.
    EXPECT_EQ(Saved(read), bytes);
    ASSERT_EQ(read.players.size(), 2u);
    const PlayerStatsEntry& first = read.players[0];
    EXPECT_EQ(first.GetName(), u"Ashen Host");
    EXPECT_EQ(first.heroEntity, 77);
    EXPECT_EQ(first.killCost.requisition, 120.0f);  // the scores of a resumed match hold
    EXPECT_EQ(first.bastionScore, 4294967296);
    ASSERT_EQ(first.units.size(), 1u);
    EXPECT_EQ(first.units[0].kills, 5);
    EXPECT_EQ(first.units[0].reserved[3], 4.0f);
    ASSERT_EQ(first.blueprintUses.size(), 1u);
    EXPECT_EQ(first.blueprintUses[0].firstUseTime, 19);
    EXPECT_TRUE(first.blueprintUses[0].positions.empty());  // not saved
    EXPECT_TRUE(read.cheatsUsed);
    EXPECT_EQ(read.elapsedSeconds, 95);
    EXPECT_EQ(read.startTick, 30u);
    EXPECT_EQ(read.deaths.size(), 1u);
    EXPECT_EQ(read.FindTally(1001)->result, StatLogging::PS_WON);
}

// The first layout: the log's values, one player whose data chunk holds the first 87 counter
// words, its units and uses, and the waves folder with a word record.
Bytes FirstLayout(uint32_t folderVersion, size_t nameLength)
{
    // Every chunk opened here stays open until its PopChunk, so the pops close the innermost one
    // first. The five pops with no write between them and the next folder belong to the use
    // record, its list, the player and the player list, after the data of each is complete.
    return Write(
        [&](fs::Chunky& chunky)
        {
            // The version is the caller's: 2001 must load, while 2000 and one above the current
            // version must be refused although the content is the same.
            chunky.WriteFolderChunkName("STLI", folderVersion, StatLogging::kInternalName);
            chunky.WriteDataChunk("STLS", 2001);
            chunky.GetAdapter().WriteBool(false);
            // Of these, 7 reads back as the first enemy contact time, 61 as the elapsed seconds
            // and 40 as the start tick.
            for (const int32_t value : {1, 7, 61, 40})
            {
                chunky.GetAdapter().WriteInt32(value);
            }
            chunky.PopChunk();
            chunky.WriteFolderChunk("STPL", 2000);
            chunky.WriteFolderChunk("STLP", 2000);
            chunky.WriteDataChunk("STPD", 2002);
            fs::ByteStreamAdapter& out = chunky.GetAdapter();
            out.WriteUInt32(1000);
            // The length probes two limits: 70 characters load but are cut to 63, 255 still load,
            // and 256 make the load fail.
            out.WriteString(std::u16string(nameLength, u'n'));
            for (const int32_t value : {3, -1, 1})
            {
                out.WriteInt32(value);
            }
            // Each word holds its own position, counted from 1, so a wrong value shows which word
            // was read instead. The hero level must be 84 and the generators lost 87, the last
            // word.
            for (int32_t word = 1; word <= 87; ++word)
            {
                out.WriteInt32(word);
            }
            chunky.PopChunk();
            chunky.WriteFolderChunk("STUL", 2000);
            chunky.WriteDataChunk("STLU", 2001);
            chunky.GetAdapter().WriteString(std::string_view());
            // Seventeen words with the values 0 to 16. The first four come before the counters, so
            // `produced` reads 4 and the last one, `targetSquadEvents`, reads 16.
            for (int i = 0; i < 4 + 13; ++i)
            {
                chunky.GetAdapter().WriteInt32(i);
            }
            chunky.PopChunk();
            chunky.PopChunk();
            // The ids STPL and STLP are used a second time, now inside the player's folder, and
            // STLP is a data chunk here rather than a folder. Only the nesting and the chunk kind
            // tell the two uses apart.
            chunky.WriteFolderChunk("STPL", 2000);
            chunky.WriteDataChunk("STLP", 2001);
            chunky.GetAdapter().WriteString(std::string_view());
            chunky.GetAdapter().WriteInt32(2);
            chunky.GetAdapter().WriteInt32(33);
            chunky.PopChunk();
            chunky.PopChunk();
            chunky.PopChunk();
            chunky.PopChunk();
            chunky.WriteFolderChunk("STWE", 2001);
            chunky.WriteDataChunk("STWI", 2001);
            // The test that loads this layout reads none of these four words back; they are here
            // so that the folder's presence is shown not to stop the load.
            for (int i = 0; i < 4; ++i)
            {
                chunky.GetAdapter().WriteInt32(i);
            }
            chunky.PopChunk();
            chunky.PopChunk();
            chunky.PopChunk();
        });
}

TEST(StatLogSave, OlderFoldersLoad)
{
    StatLoggingInternal first;
    Load(first, FirstLayout(2001, 70));
    ASSERT_EQ(first.players.size(), 1u);
    const PlayerStatsEntry& entry = first.players[0];
    EXPECT_EQ(entry.GetName().size(), 63u);  // cut to the entry's 63 characters
    EXPECT_EQ(entry.outcome, 3);
    EXPECT_EQ(entry.eliminationTime, 1);
    EXPECT_EQ(entry.heroLevel, 84);
    EXPECT_EQ(entry.generatorsLost, 87);
    EXPECT_EQ(entry.killCost.requisition, 0.0f);  // not in this layout
    ASSERT_EQ(entry.units.size(), 1u);
    EXPECT_EQ(entry.units[0].produced, 4);
    EXPECT_EQ(entry.units[0].targetSquadEvents, 16);
    ASSERT_EQ(entry.blueprintUses.size(), 1u);
    EXPECT_EQ(entry.blueprintUses[0].firstUseTime, 33);
    EXPECT_EQ(first.elapsedSeconds, 61);
    EXPECT_EQ(first.startTick, 40u);
    EXPECT_EQ(first.firstEnemyContactTime, 7);

    // The records-only folder of the version before: deaths, productions and tallies.
    StatLoggingInternal records = Sample();
    records.players.clear();
    const Bytes current = Saved(records);
    Bytes second = Write(
        [&](fs::Chunky& chunky)
        {
            chunky.WriteFolderChunkName("STLI", 2002, StatLogging::kInternalName);
            chunky.WriteDataChunk("STLD", 1);
            fs::ByteStreamAdapter& out = chunky.GetAdapter();
            // In order: 40 is the start tick; 3, 1, 2 and 0 are the four counts, the first of
            // which reads back as the wargear drops; then come 0 deaths and 1 production, whose
            // record follows.
            for (const uint32_t value : {40u, 3u, 1u, 2u, 0u, 0u, 1u})
            {
                out.WriteUInt32(value);  // start tick, counts, no deaths, one production
            }
            out.WriteFloat(7.25f);
            out.WriteUInt32(1000);
            out.WriteString(std::string_view());
            out.WriteUInt32(0);  // no tallies
            chunky.PopChunk();
            chunky.PopChunk();
        });
    StatLoggingInternal old;
    Load(old, second);
    EXPECT_EQ(old.startTick, 40u);
    EXPECT_EQ(old.wargearDrops, 3);
    ASSERT_EQ(old.productions.size(), 1u);
    EXPECT_EQ(old.productions[0].time, 7.25f);
    EXPECT_TRUE(old.players.empty());
    EXPECT_NE(current, second);
}

// A save of one death whose death count says far more than its chunk holds.
Bytes Oversized()
{
    StatLoggingInternal log;
    // A start tick with four different bytes serves as a marker that can be found again in the
    // saved bytes.
    log.startTick = 0xA1B2C3D4u;
    log.deaths.resize(1);
    Bytes bytes = Saved(log);
    const uint8_t start[] = {0xD4, 0xC3, 0xB2, 0xA1};
    // The tick is stored low byte first and occurs twice: with the log's values and again at the
    // head of the records chunk. The second search starts one byte further on, so that it does not
    // find the first match again.
    const auto at = std::search(bytes.begin(), bytes.end(), std::begin(start), std::end(start));
    // The records chunk: the start tick, four counts, then the death count.
    const auto records = std::search(at + 1, bytes.end(), std::begin(start), std::end(start));
    EXPECT_NE(records, bytes.end());
    // The tick and four counts take 5 x 4 = 20 bytes, so the death count starts at offset 20.
    // Filling it with 0x7F gives 2139062143 deaths where the chunk holds one.
    std::memset(&*(records + 20), 0x7F, 4);
    return bytes;
}

TEST(StatLogSave, DamagedSavesAreRefusedAndChangeNothing)
{
    const Bytes good = Saved(Sample());
    const struct
    {
        const char* what;
        Bytes bytes;
        // Text that must occur in a chunk exception. Null accepts either exception type with
        // whatever text it has, since a cut file may fail in the stream or in the chunk reader.
        const char* message;
    } kCases[] = {
        {"an unsupported version", FirstLayout(2000, 5),
         "StatLoggingInternal::Load -- Unsupported chunk version!"},
        {"a newer version", FirstLayout(StatLoggingInternal::kVersion + 1, 5),
         "StatLoggingInternal::Load -- Unsupported chunk version!"},
        {"a truncated chunk", Bytes(good.begin(), good.end() - 7), nullptr},
        {"a name longer than 255 characters", FirstLayout(2001, 256), "player name too long"},
        {"an oversized count", Oversized(), "statistics deaths"},
    };
    for (const auto& c : kCases)
    {
        // A fresh log for each case, so a refused load cannot influence the next one.
        StatLoggingInternal kept = Sample();
        const Bytes before = Saved(kept);
        try
        {
            Load(kept, c.bytes);
            // Reached only when nothing was thrown. It records the failure without leaving the
            // loop, so the remaining cases still run.
            ADD_FAILURE() << c.what << " loaded";
        }
        catch (const fs::Chunky::Exception& error)
        {
            if (c.message != nullptr)
            {
                EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos)
                    << c.what << ": " << error.what();
            }
        }
        catch (const fs::ByteStream::Exception&)
        {
            EXPECT_EQ(c.message, nullptr) << c.what;
        }
        // Comparing whole saves catches a loader that fills in part of the log before it throws.
        EXPECT_EQ(Saved(kept), before) << c.what;
    }
    StatLoggingInternal fine;
    Load(fine, FirstLayout(2001, 255));  // 255 characters still load
    EXPECT_EQ(fine.players.size(), 1u);
}

// The seeds of the saved statistics' fuzz target are what the writer writes (written instead
// with AFL2_WRITE_FUZZ_SEEDS set).
TEST(StatLogSave, TheFuzzSeedsAreWhatTheWriterWrites)
{
    const char* source = std::getenv("AFL2_SOURCE_DIR");
    ASSERT_NE(source, nullptr);
    const struct
    {
        const char* file;
        Bytes bytes;
    } kSeeds[] = {{"players.chunk", Saved(Sample())}, {"first_layout.chunk", FirstLayout(2001, 5)}};
    for (const auto& seed : kSeeds)
    {
        const std::filesystem::path path =
            std::filesystem::path(source) / "fuzz/corpus/fuzz_statlogsave" / seed.file;
        // The variable's presence is what counts, not its value. In this mode the files are
        // replaced and nothing is compared.
        if (std::getenv("AFL2_WRITE_FUZZ_SEEDS") != nullptr)
        {
            std::filesystem::create_directories(path.parent_path());
            std::ofstream(path, std::ios::binary)
                .write(reinterpret_cast<const char*>(seed.bytes.data()),
                       static_cast<std::streamsize>(seed.bytes.size()));
            continue;
        }
        std::ifstream in(path, std::ios::binary);
        // The extra parentheses keep this from being parsed as a function declaration. A missing
        // file yields no bytes and so fails the comparison below.
        const Bytes stored((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(stored, seed.bytes) << path;
    }
}

// A saved game without statistics restores to an empty logger.
TEST(StatLogSave, NoSavedStatisticsGiveAnEmptyLogger)
{
    // The logger is one shared instance, so it is reset before use and again further down, to keep
    // statistics from passing between tests.
    StatLogging& logging = StatLogging::Instance();
    logging.Reset();
    const Bytes other = Write(
        [](fs::Chunky& chunky)
        {
            chunky.WriteFolderChunk("STLP", 2000);  // a folder of another id
            chunky.PopChunk();
        });
    fs::RamStream in;
    Bytes copy = other;
    ASSERT_TRUE(in.Attach(copy.data(), copy.size()));
    fs::Chunky reader(in);
    logging.LoadInternal(reader);
    ASSERT_TRUE(logging.HasMatchStatistics());
    EXPECT_EQ(logging.GetPlayerCount(), 0);
    EXPECT_EQ(logging.GetPlayerIDAt(0), 0u);
    EXPECT_EQ(logging.GetPlayerResult(1000), 3);  // no entry
    logging.Reset();
    EXPECT_EQ(logging.GetTotalDuration(), -1);
    // The same unknown player gives 3 while an empty logger exists and 1 after the reset, so
    // callers can tell the two states apart.
    EXPECT_EQ(logging.GetPlayerResult(1000), 1);
}
}  // namespace
