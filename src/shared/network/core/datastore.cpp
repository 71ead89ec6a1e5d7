/*
 * Keeps lists of records in memory, one list per named store, and moves them to and from files.
 * The constructor reads each store, and the destructor writes them back, so changes reach the disk
 * only when the object is destroyed. Parse and Encode convert between records and bytes and must
 * agree on the layout: a count, then for each record four 32-bit values and a byte array.
 */
#include "shared/network/core/datastore.h"

#include <algorithm>
#include <string_view>
#include <utility>

#include "engine/debug/trace.h"
#include "shared/assist/messagebuffer.h"

namespace Net
{
namespace
{
// The program's stores, ended by an entry with an empty name: none today.
constexpr DatastoreStoreEntry kStoreList[] = {{"", 0}};

std::span<const DatastoreStoreEntry> ProgramStores()
{
    return kStoreList;
}

bool ReadRecord(MessageBuffer& in, DatastoreRecord& record)
{
    // The first and second values are one 8-byte block: both or neither.
    uint64_t firstPair = 0;
    uint32_t third = 0;
    uint32_t fourth = 0;
    std::string data;
    if (!in.ReadUInt64(firstPair) || !in.ReadUInt32(third) || !in.ReadUInt32(fourth) ||
        !in.ReadByteArray(data))
    {
        return false;
    }
    // The low half is the first value and the high half the second: 0x0000000200000001 gives 1 and
    // 2. Encode writes them as two separate 32-bit values in that order, so both sides must change
    // together.
    record.first = static_cast<int32_t>(static_cast<uint32_t>(firstPair));
    record.second = static_cast<int32_t>(static_cast<uint32_t>(firstPair >> 32));
    record.third = static_cast<int32_t>(third);
    record.fourth = static_cast<int32_t>(fourth);
    record.data.assign(data.begin(), data.end());
    return true;
}
}  // namespace

Datastore::Datastore(std::unique_ptr<FileAccessor> files)
    : Datastore(std::move(files), ProgramStores())
{
}

Datastore::Datastore(std::unique_ptr<FileAccessor> files,
                     std::span<const DatastoreStoreEntry> stores)
    : m_files(files != nullptr ? std::move(files) : std::make_unique<StandardFileAccessor>())
{
    // The list ends at an entry without a name or at the end of the span, whichever comes first.
    for (const DatastoreStoreEntry& entry : stores)
    {
        if (entry.name == nullptr || entry.name[0] == '\0')
        {
            break;
        }
        m_stores.push_back(DatastoreStore{entry.name, entry.parameter, {}});
        // Reading needs m_files, which the initializer list has already set, with the standard
        // accessor in place of null.
        Read(m_stores.back());
    }
}

Datastore::~Datastore()
{
    // Has to come before m_files is released, because Write goes through it.
    for (const DatastoreStore& store : m_stores)
    {
        Write(store);
    }
    dbTracef("Datastore -- uninitialize complete");
    m_stores.clear();
    m_files.reset();
}

std::vector<DatastoreRecord> Datastore::Parse(const std::vector<uint8_t>& bytes)
{
    std::vector<DatastoreRecord> records;
    MessageBuffer in(bytes);
    uint32_t count = 0;
    // A count above the limit rejects the whole input, and an input too short for a count gives no
    // records either.
    if (!in.ReadUInt32(count) || count > kMaxRecords)
    {
        return records;
    }
    // Room only for the records the bytes can hold, whatever the count claims.
    records.reserve(std::min<size_t>(count, in.GetRemaining() / kSmallestRecordBytes));
    for (uint32_t index = 0; index < count; ++index)
    {
        DatastoreRecord record;
        if (!ReadRecord(in, record))
        {
            // Input that ends early keeps the complete records read so far; the partial one is
            // dropped.
            break;
        }
        records.push_back(std::move(record));
    }
    return records;
}

bool Datastore::Encode(const std::vector<DatastoreRecord>& records, std::vector<uint8_t>& out)
{
    out.clear();
    if (records.size() > kMaxRecords)
    {
        return false;
    }
    MessageBuffer buffer;
    buffer.WriteUInt32(static_cast<uint32_t>(records.size()));
    for (const DatastoreRecord& record : records)
    {
        const std::string_view data(reinterpret_cast<const char*>(record.data.data()),
                                    record.data.size());
        if (record.data.size() > kMaxDataLength)
        {
            // One record with too much data fails the whole list. The bytes are copied to `out`
            // only at the end, so it is still empty here.
            return false;
        }
        buffer.WriteUInt32(static_cast<uint32_t>(record.first));
        buffer.WriteUInt32(static_cast<uint32_t>(record.second));
        buffer.WriteUInt32(static_cast<uint32_t>(record.third));
        buffer.WriteUInt32(static_cast<uint32_t>(record.fourth));
        buffer.WriteByteArray(data);
    }
    buffer.CopyBytes(out);
    return true;
}

void Datastore::Read(DatastoreStore& store)
{
    store.records.clear();
    // A file that cannot be opened counts as a store without records, not as an error.
    if (!m_files->Open(store.name.c_str(), FileAccessor::kModeRead))
    {
        dbTracef("Skipping empty datastore %s", store.name.c_str());
        return;
    }
    std::vector<uint8_t> bytes;
    uint64_t read = 0;
    // The size is found by going to the end and asking for the position; the second seek returns
    // to the start for reading. An empty file skips the read and leaves the store empty.
    if (m_files->Seek(FileAccessor::kOriginEnd, 0))
    {
        const int64_t size = m_files->Tell();
        if (size > 0 && m_files->Seek(FileAccessor::kOriginStart, 0))
        {
            read = m_files->Read(bytes, static_cast<uint64_t>(size));
            if (read != static_cast<uint64_t>(size))
            {
                // A short read is treated as nothing read, so Parse is not given part of a file.
                read = 0;
            }
        }
    }
    dbTracef("Read %u bytes from network datastore %s", static_cast<unsigned>(read),
             store.name.c_str());
    if (read > 0)
    {
        bytes.resize(static_cast<size_t>(read));
        store.records = Parse(bytes);
    }
    // Reached on every path after a successful open, including a failed seek or read.
    m_files->Close();
}

void Datastore::Write(const DatastoreStore& store)
{
    // An empty store leaves its file as it was.
    if (store.records.empty())
    {
        return;
    }
    std::vector<uint8_t> bytes;
    // Encoding comes before a file is opened, so records that do not fit touch nothing on disk.
    if (!Encode(store.records, bytes))
    {
        dbTracef(
            "Datastore::Write - error, the records of '%s' do not fit its file; the file "
            "is left as it was.",
            store.name.c_str());
        return;
    }
    // Written beside the store's file and then renamed over it: the earlier file stays whole
    // until the new one is complete.
    const std::string temporary = store.name + ".tmp";
    if (!m_files->Open(temporary.c_str(), FileAccessor::kModeUpdateFromStart))
    {
        dbTracef("Datastore::Write - error, could not open '%s'.", temporary.c_str());
        return;
    }
    // Opened at its start: a file left by an interrupted write is written over, and should it
    // be longer, what follows the records is never read.
    dbTracef("About to write %u bytes to network datastore %s", static_cast<unsigned>(bytes.size()),
             store.name.c_str());
    if (!m_files->Write(bytes.data(), bytes.size()))
    {
        // Only the temporary file is affected by a failed write; the store's own file has not been
        // touched yet.
        m_files->Close();
        dbTracef("Datastore::Write -- Failed to Save to file: '%s', error: '%s'",
                 store.name.c_str(), "the bytes could not be written");
        return;
    }
    dbTracef("Wrote %u bytes to network datastore %s", static_cast<unsigned>(bytes.size()),
             store.name.c_str());
    // Comes only after the full write succeeded. The call names just the target, so the accessor
    // has to know the temporary file from the Open above.
    if (!m_files->Rename(store.name.c_str()))
    {
        dbTracef("Datastore::Write -- Failed to Save to file: '%s', error: '%s'",
                 store.name.c_str(), "the new file could not replace the old one");
    }
}
}  // namespace Net
