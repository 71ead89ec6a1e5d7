#pragma once

// The network datastore: small named stores of records kept on disk between runs through a file
// accessor, each read when the datastore is built and written back when it is destroyed. The
// stores are a fixed list of the program's (empty today: the datastore then reads and writes
// nothing). Main thread.
//
// A store's file: a 32-bit record count, then each record as its first and second values,
// third value, fourth value (32-bit each) and its data as a 32-bit length and that many bytes;
// little-endian, nothing else. A store is written to "<name>.tmp" and renamed over its file, so
// an interrupted write leaves the earlier file whole.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "shared/network/core/fileaccessor.h"

class MessageBuffer;

namespace Net
{
struct DatastoreRecord
{
    int32_t first = -1;
    int32_t second = 0;
    int32_t third = 0;
    int32_t fourth = 0;
    std::vector<uint8_t> data;

    bool operator==(const DatastoreRecord&) const = default;
};

struct DatastoreStore
{
    std::string name;       // the file name, given to the file accessor as it is
    int32_t parameter = 0;  // kept from the store list; reading and writing ignore it
    std::vector<DatastoreRecord> records;
};

// One entry of a store list.
struct DatastoreStoreEntry
{
    const char* name;
    int32_t parameter;
};

class Datastore
{
public:
    static constexpr uint32_t kMaxRecords = 65535;
    static constexpr size_t kMaxDataLength = 65535;
    // Count, values and data length: the fewest bytes a store or a record can take.
    static constexpr size_t kCountBytes = 4;
    static constexpr size_t kSmallestRecordBytes = 20;

    // The program's stores, read through `files` (a StandardFileAccessor when null). Owns the
    // accessor.
    explicit Datastore(std::unique_ptr<FileAccessor> files);
    // The given stores in place of the program's.
    Datastore(std::unique_ptr<FileAccessor> files, std::span<const DatastoreStoreEntry> stores);
    // Writes every store back, in list order.
    ~Datastore();
    Datastore(const Datastore&) = delete;
    Datastore& operator=(const Datastore&) = delete;

    std::vector<DatastoreStore>& GetStores() { return m_stores; }
    FileAccessor* GetFileAccessor() const { return m_files.get(); }

    // The records of a store's bytes, in order, up to the first that is damaged or cut short.
    static std::vector<DatastoreRecord> Parse(const std::vector<uint8_t>& bytes);
    // False, `out` empty, when the records do not fit the file's limits (more than kMaxRecords
    // records, or data longer than kMaxDataLength).
    static bool Encode(const std::vector<DatastoreRecord>& records, std::vector<uint8_t>& out);

private:
    void Read(DatastoreStore& store);
    void Write(const DatastoreStore& store);

    std::vector<DatastoreStore> m_stores;
    std::unique_ptr<FileAccessor> m_files;
};
}  // namespace Net
