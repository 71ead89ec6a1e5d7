/*
 * Encodes a sync command into a buffer of precomputed size and decodes it back, testing counts
 * against the limits before memory is reserved for them. StreamMessageOut appends to the caller's
 * vector as its last step, and StreamMessageIn fills a local command first, so an exception leaves
 * the caller's vector or command as it was.
 */
#include "game/game/src/gameobj/sync/gamemsgsynccommand.h"

#include "engine/filesystem/bytestreamadapter.h"
#include "engine/filesystem/ramstream.h"

namespace
{
[[noreturn]] void Corrupt()
{
    throw fs::ByteStream::Exception("stream is corrupt!");
}
}  // namespace

void GameMsgSyncCommand::StreamMessageOut(const SyncCommand& command, std::vector<uint8_t>& out)
{
    if (command.items.size() > kMaxItems)
    {
        throw fs::ByteStream::Exception("sync command of " + std::to_string(command.items.size()) +
                                        " items, at most " + std::to_string(kMaxItems));
    }
    // Works out the body length the stream is opened with: one item of 5 bytes gives 17 + 13 + 5 =
    // 35.
    size_t size = kFixedSize;
    for (const StationCommands& item : command.items)
    {
        size += kItemFixedSize + item.bytes.size();
    }
    if (size > kMaxBodySize)
    {
        throw fs::ByteStream::Exception("sync command of " + std::to_string(size) +
                                        " bytes, at most " + std::to_string(kMaxBodySize));
    }
    fs::RamStream stream;
    if (!stream.Open(size, fs::ByteStream::ModeWrite))
    {
        throw fs::ByteStream::Exception("no memory for a sync command of " + std::to_string(size) +
                                        " bytes");
    }
    fs::ByteStreamAdapter writer(stream);
    writer.WriteUInt8(kMessageType << 4);
    writer.WriteUInt32(command.frame);
    writer.WriteUInt32(command.totalCommands);
    writer.WriteUInt32(command.checksum);
    writer.WriteUInt32(static_cast<uint32_t>(command.items.size()));
    for (const StationCommands& item : command.items)
    {
        const uint32_t count = static_cast<uint32_t>(item.bytes.size());
        writer.WriteUInt64(item.station);
        writer.WriteUInt32(count);
        // Repeats the low byte of the count, so that a damaged length can be noticed on reading:
        // 300 is 0x12C and gives 0x2C.
        writer.WriteUInt8(static_cast<uint8_t>(count & 0xFF));
        writer.WriteBytes(item.bytes.data(), item.bytes.size());
    }
    out.insert(out.end(), stream.GetBuffer(), stream.GetBuffer() + stream.GetBufferLength());
}

bool GameMsgSyncCommand::StreamMessageIn(const uint8_t* data, size_t size, SyncCommand& command,
                                         int& type)
{
    // Set before the first read, because that read throws on an empty body and the caller still
    // gets a type.
    type = kMessageType;
    if (size > kMaxBodySize)
    {
        Corrupt();
    }
    fs::RamStream stream;
    stream.Attach(data, size);
    fs::ByteStreamAdapter reader(stream);
    const uint8_t first = reader.ReadUInt8();
    type = first >> 4;
    if (type != kMessageType)
    {
        return false;
    }
    SyncCommand read;
    read.frame = reader.ReadUInt32();
    read.totalCommands = reader.ReadUInt32();
    read.checksum = reader.ReadUInt32();
    const uint32_t itemCount = reader.ReadUInt32();
    // An item takes at least 13 bytes, so 30 bytes left allow at most 2 items; a huge count is
    // refused before resize reserves memory for it.
    if (itemCount > kMaxItems || itemCount > stream.Remaining() / kItemFixedSize)
    {
        Corrupt();
    }
    read.items.resize(itemCount);
    for (StationCommands& item : read.items)
    {
        item.station = reader.ReadUInt64();
        const uint32_t count = reader.ReadUInt32();
        const uint8_t check = reader.ReadUInt8();
        if (check != (count & 0xFF) || count > stream.Remaining())
        {
            Corrupt();
        }
        item.bytes.resize(count);
        reader.ReadBytes(item.bytes.data(), count);
    }
    if (stream.Remaining() != 0)
    {
        Corrupt();
    }
    command = std::move(read);
    return true;
}
