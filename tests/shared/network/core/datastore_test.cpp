// The network datastore: stores read at construction and written back at destruction, the
// parse of damaged files, the replacement of a store's file and the ownership of the accessor.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "shared/network/core/datastore.h"
#include "support/tempfolder.h"
#include "support/tracecapture.h"

namespace
{
using Net::Datastore;
using Net::DatastoreRecord;
using Net::DatastoreStoreEntry;
using Net::StandardFileAccessor;
using testsupport::ReadFile;
using testsupport::TempFolder;
using testsupport::TraceCapture;
using Bytes = std::vector<uint8_t>;

// A standard accessor that can be told to fail its writes, and tells when it is destroyed.
class ProbeAccessor : public StandardFileAccessor
{
public:
    explicit ProbeAccessor(bool* destroyed = nullptr) : m_destroyed(destroyed) {}
    ~ProbeAccessor() override
    {
        if (m_destroyed != nullptr)
        {
            *m_destroyed = true;
        }
    }
    bool Write(const void* data, uint64_t length) override
    {
        return !failWrites && StandardFileAccessor::Write(data, length);
    }
    bool failWrites = false;

private:
    bool* m_destroyed;
};

std::string Text(const Bytes& bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

// first -1, second 2, third 3, fourth 4, data "xy"
const Bytes kRecord = {0xff, 0xff, 0xff, 0xff, 2, 0, 0, 0, 3, 0,   0,
                       0,    4,    0,    0,    0, 2, 0, 0, 0, 'x', 'y'};

Bytes Store(uint32_t count, const std::vector<Bytes>& records, const Bytes& tail = {})
{
    Bytes bytes = {static_cast<uint8_t>(count), static_cast<uint8_t>(count >> 8),
                   static_cast<uint8_t>(count >> 16), static_cast<uint8_t>(count >> 24)};
    for (const Bytes& record : records)
    {
        bytes.insert(bytes.end(), record.begin(), record.end());
    }
    bytes.insert(bytes.end(), tail.begin(), tail.end());
    return bytes;
}

const DatastoreRecord kParsed{-1, 2, 3, 4, {'x', 'y'}};

class DatastoreTest : public ::testing::Test
{
protected:
    std::vector<DatastoreStoreEntry> List() const
    {
        return {{m_path.c_str(), 7}, {"", 0}, {"never-read", 0}};
    }

    TempFolder m_folder;
    std::string m_path = m_folder.File("store.dat");
};
}  // namespace

TEST(DatastoreParse, KeepsTheRecordsBeforeTheFirstDamagedOne)
{
    Bytes cut = kRecord;
    cut.pop_back();
    Bytes longData = kRecord;
    longData[16] = 3;  // claims 3 bytes, 2 remain
    Bytes hugeData = kRecord;
    hugeData[18] = 1;  // claims 65,538 bytes
    struct Case
    {
        const char* name;
        Bytes bytes;
        size_t records;
    };
    const Case cases[] = {
        {"empty", {}, 0},
        {"count cut short", {1, 0, 0}, 0},
        {"count 0", Store(0, {kRecord}), 0},
        {"one record", Store(1, {kRecord}), 1},
        {"fewer than counted", Store(3, {kRecord, kRecord}), 2},
        {"last record cut short", Store(3, {kRecord, kRecord, cut}), 2},
        {"value block cut short", Store(2, {kRecord, Bytes(kRecord.begin(), kRecord.begin() + 6)}),
         1},
        {"data beyond the end", Store(2, {kRecord, longData}), 1},
        {"data above the limit", Store(2, {kRecord, hugeData}), 1},
        {"largest count", Store(65535, {kRecord}), 1},
        {"count above the limit", Store(65536, {kRecord}), 0},
        {"garbage count", Store(0xffffffffu, {kRecord}), 0},
        {"tail after the records", Store(1, {kRecord}, {9, 9, 9}), 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::vector<DatastoreRecord> records = Datastore::Parse(c.bytes);
        ASSERT_EQ(records.size(), c.records);
        for (const DatastoreRecord& record : records)
        {
            EXPECT_EQ(record, kParsed);
        }
    }
}

TEST(DatastoreParse, EncodesTheFileFormatAndRefusesWhatItCannotHold)
{
    Bytes bytes;
    ASSERT_TRUE(Datastore::Encode({kParsed, kParsed}, bytes));
    EXPECT_EQ(bytes, Store(2, {kRecord, kRecord}));
    EXPECT_EQ(Datastore::Parse(bytes), (std::vector<DatastoreRecord>{kParsed, kParsed}));

    DatastoreRecord wide = kParsed;
    wide.data.assign(65535, 1);
    ASSERT_TRUE(Datastore::Encode({wide}, bytes));
    EXPECT_EQ(Datastore::Parse(bytes), std::vector<DatastoreRecord>{wide});
    wide.data.push_back(1);
    EXPECT_FALSE(Datastore::Encode({kParsed, wide}, bytes));
    EXPECT_TRUE(bytes.empty());
    EXPECT_FALSE(Datastore::Encode(std::vector<DatastoreRecord>(65536), bytes));
    EXPECT_TRUE(bytes.empty());
}

TEST(DatastoreLife, TheProgramsEmptyListReadsAndWritesNothing)
{
    TraceCapture traces;
    bool destroyed = false;
    {
        Datastore given(std::make_unique<ProbeAccessor>(&destroyed));
        EXPECT_TRUE(given.GetStores().empty());
        Datastore own(nullptr);
        EXPECT_NE(dynamic_cast<StandardFileAccessor*>(own.GetFileAccessor()), nullptr);
    }
    EXPECT_TRUE(destroyed);
    ASSERT_EQ(traces.Size(), 2u);
    EXPECT_EQ(traces.Count("Datastore -- uninitialize complete"), 2u);
}

TEST_F(DatastoreTest, ReadsAtConstructionAndWritesBackOverTheOldFile)
{
    // A longer earlier file: the new one holds exactly the records, nothing of the old.
    m_folder.Write("store.dat", Text(Store(3, {kRecord, kRecord, kRecord})));
    const std::vector<DatastoreStoreEntry> list = List();
    {
        TraceCapture traces;
        Datastore store(nullptr, list);
        ASSERT_EQ(store.GetStores().size(), 1u);  // up to the end marker
        EXPECT_EQ(store.GetStores()[0].parameter, 7);
        EXPECT_EQ(store.GetStores()[0].records.size(), 3u);
        EXPECT_EQ(traces.Count("Read 70 bytes from network datastore " + m_path), 1u);
        store.GetStores()[0].records = {DatastoreRecord{}};
    }
    EXPECT_EQ(
        ReadFile(m_path),
        Text(Store(1, {{0xff, 0xff, 0xff, 0xff, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}})));
    EXPECT_FALSE(std::filesystem::exists(m_path + ".tmp"));

    // A longer file left by an interrupted write: what follows the records is never read.
    m_folder.Write("store.dat.tmp", Text(Store(3, {kRecord, kRecord, kRecord})));
    {
        Datastore store(nullptr, list);
        ASSERT_EQ(store.GetStores()[0].records.size(), 1u);
        store.GetStores()[0].records.push_back(kParsed);
    }
    Datastore again(nullptr, list);
    EXPECT_EQ(again.GetStores()[0].records,
              (std::vector<DatastoreRecord>{DatastoreRecord{}, kParsed}));
}

TEST_F(DatastoreTest, EmptyStoresAreNotWrittenBack)
{
    const std::vector<DatastoreStoreEntry> list = List();
    struct Case
    {
        const char* name;
        bool exists;
        Bytes bytes;
        const char* trace;
    };
    const Case cases[] = {
        {"missing", false, {}, "Skipping empty datastore "},
        {"empty file", true, {}, "Read 0 bytes from network datastore "},
        {"count 0", true, Store(0, {}), "Read 4 bytes from network datastore "},
        {"garbage", true, {0xde, 0xad, 0xbe, 0xef, 1}, "Read 5 bytes from network datastore "},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(m_path);
        if (c.exists)
        {
            m_folder.Write("store.dat", Text(c.bytes));
        }
        TraceCapture traces;
        {
            Datastore store(nullptr, list);
            EXPECT_TRUE(store.GetStores()[0].records.empty());
        }
        EXPECT_EQ(traces.Count(c.trace + m_path), 1u);
        EXPECT_EQ(traces.Count("About to write"), 0u);
        EXPECT_EQ(std::filesystem::exists(m_path), c.exists);
        if (c.exists)
        {
            EXPECT_EQ(ReadFile(m_path), Text(c.bytes));
        }
        EXPECT_FALSE(std::filesystem::exists(m_path + ".tmp"));
    }
}

TEST_F(DatastoreTest, AFailedWriteLeavesTheOldFileAndGoesOn)
{
    const std::string second = m_folder.File("second.dat");
    m_folder.Write("store.dat", Text(Store(1, {kRecord})));
    m_folder.Write("second.dat", Text(Store(1, {kRecord})));
    const std::vector<DatastoreStoreEntry> list = {{m_path.c_str(), 0}, {second.c_str(), 0}};
    TraceCapture traces;
    {
        auto files = std::make_unique<ProbeAccessor>();
        ProbeAccessor* probe = files.get();
        Datastore store(std::move(files), list);
        probe->failWrites = true;
        store.GetStores()[0].records.push_back(kParsed);
        // Data too long for the file: refused before anything is written.
        store.GetStores()[1].records[0].data.assign(65536, 0);
    }
    EXPECT_EQ(traces.Count("Datastore::Write -- Failed to Save to file: '" + m_path + "'"), 1u);
    EXPECT_EQ(traces.Count("Datastore::Write - error, the records of '" + second + "'"), 1u);
    EXPECT_EQ(traces.Count("Wrote "), 0u);
    EXPECT_EQ(ReadFile(m_path), Text(Store(1, {kRecord})));
    EXPECT_EQ(ReadFile(second), Text(Store(1, {kRecord})));
    EXPECT_EQ(traces.Count("Datastore -- uninitialize complete"), 1u);
}
