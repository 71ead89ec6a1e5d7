/*
 * Encodes and decodes the bodies of the sync channel's messages. Each writer fills a local
 * MessageBuffer, type first, and stores it in the body as its last step; each reader checks the
 * type and takes the fields back in the same order. Fields carry no tags, so a writer and its
 * reader have to change together, on every machine in the match. Readers decode into locals and
 * assign the outputs at the end, so a failed read changes nothing for the caller.
 */
#include "game/game/src/gameobj/sync/synchronizationstrategymessage.h"

#include <string>

#include "shared/assist/messagebuffer.h"

namespace
{
// Consumes the type word, so the caller's next read starts at the first field. It fails both on a
// body too short for a type and on a different type.
bool ReadType(MessageBuffer& buffer, uint32_t expected)
{
    uint32_t type = 0;
    return buffer.ReadUInt32(type) && type == expected;
}

void Store(std::vector<uint8_t>& body, const MessageBuffer& buffer)
{
    buffer.CopyBytes(body);
}

// The kick and quit messages share one body: their type, a zero word and a frame number.
void WriteFrameNotice(std::vector<uint8_t>& body, uint32_t type, uint32_t frame)
{
    MessageBuffer buffer;
    buffer.WriteUInt32(type);
    buffer.WriteUInt32(0);
    buffer.WriteUInt32(frame);
    Store(body, buffer);
}

// The zero word is read to move past it, and its value is not checked. The frame is assigned only
// after all three words were read.
bool ReadFrameNotice(const std::vector<uint8_t>& body, uint32_t type, uint32_t& frame)
{
    MessageBuffer buffer(body);
    uint32_t zero = 0;
    uint32_t value = 0;
    if (!ReadType(buffer, type) || !buffer.ReadUInt32(zero) || !buffer.ReadUInt32(value))
    {
        return false;
    }
    frame = value;
    return true;
}
}  // namespace

int32_t SynchronizationStrategyMessage::GetTypeByte() const
{
    // Integers are little-endian, so the first byte is the low byte of the type: a kick body
    // starts with 4. This looks at one byte and does not show that the rest of the message is
    // present; the readers check that.
    return GetBody().empty() ? -1 : static_cast<int32_t>(GetBody()[0]);
}

bool SynchronizationStrategyMessage::WriteSyncCmd(const SyncCommand& command)
{
    static const std::vector<uint8_t> kNone;
    // The static empty vector gives the reference something to bind to when there is no item, and
    // no bytes are copied in either case. Only the first item travels, so a command with several
    // items needs WriteConsolidationSyncCmd.
    const std::vector<uint8_t>& bytes = command.items.empty() ? kNone : command.items[0].bytes;
    if (bytes.size() > kMaxCommandBytes)
    {
        // The refusal comes before anything is stored, so the previous body stays as it was.
        return false;
    }
    MessageBuffer buffer;
    buffer.WriteUInt32(kSyncCmd);
    buffer.WriteUInt32(command.frame);
    buffer.WriteUInt32(command.totalCommands);
    buffer.WriteUInt32(command.checksum);
    buffer.WriteByteArray(
        std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    Store(GetBody(), buffer);
    return true;
}

void SynchronizationStrategyMessage::WritePause(bool paused)
{
    MessageBuffer buffer;
    buffer.WriteUInt32(kPause);
    buffer.WriteBool(paused);
    Store(GetBody(), buffer);
}

void SynchronizationStrategyMessage::WriteKick(uint32_t frame)
{
    WriteFrameNotice(GetBody(), kKick, frame);
}

void SynchronizationStrategyMessage::WriteQuitSession(uint32_t lastFrame)
{
    WriteFrameNotice(GetBody(), kQuitSession, lastFrame);
}

void SynchronizationStrategyMessage::WriteLagComplaint(uint64_t reporter, uint64_t lagging,
                                                       uint32_t threshold)
{
    // The body is 4 + 8 + 8 + 4 + 4 = 28 bytes, with the zero word sitting between the lagging
    // station and the threshold.
    MessageBuffer buffer;
    buffer.WriteUInt32(kLagComplaint);
    buffer.WriteUInt64(reporter);
    buffer.WriteUInt64(lagging);
    buffer.WriteUInt32(0);
    buffer.WriteUInt32(threshold);
    Store(GetBody(), buffer);
}

bool SynchronizationStrategyMessage::ReadSyncCmd(SyncCommand& command) const
{
    MessageBuffer buffer(GetBody());
    SyncCommand read;
    std::string bytes;
    // The || chain stops at the first failed read, and its order is the wire order; swapping two
    // terms would swap their values without any error.
    if (!ReadType(buffer, kSyncCmd) || !buffer.ReadUInt32(read.frame) ||
        !buffer.ReadUInt32(read.totalCommands) || !buffer.ReadUInt32(read.checksum) ||
        !buffer.ReadByteArray(bytes))
    {
        return false;
    }
    StationCommands item;
    item.bytes.assign(bytes.begin(), bytes.end());
    // An item is added even when the byte count is 0, so a command written with no items comes
    // back with one empty item and does not compare equal to the original.
    read.items.push_back(std::move(item));
    command = std::move(read);
    return true;
}

bool SynchronizationStrategyMessage::ReadPause(bool& paused) const
{
    MessageBuffer buffer(GetBody());
    bool value = false;
    if (!ReadType(buffer, kPause) || !buffer.ReadBool(value))
    {
        return false;
    }
    paused = value;
    return true;
}

bool SynchronizationStrategyMessage::ReadKick(uint32_t& frame) const
{
    return ReadFrameNotice(GetBody(), kKick, frame);
}

bool SynchronizationStrategyMessage::ReadQuitSession(uint32_t& lastFrame) const
{
    return ReadFrameNotice(GetBody(), kQuitSession, lastFrame);
}

bool SynchronizationStrategyMessage::ReadLagComplaint(uint64_t sender,
                                                      LagComplaint& complaint) const
{
    MessageBuffer buffer(GetBody());
    uint64_t named = 0;
    LagComplaint read;
    uint32_t zero = 0;
    // The reporter named in the body has to be read to reach the fields behind it, but its value
    // is then dropped.
    if (!ReadType(buffer, kLagComplaint) || !buffer.ReadUInt64(named) ||
        !buffer.ReadUInt64(read.lagging) || !buffer.ReadUInt32(zero) ||
        !buffer.ReadUInt32(read.threshold))
    {
        return false;
    }
    // The transport's sender takes the place of the named reporter, so a station cannot complain
    // in another's name.
    read.reporter = sender;
    complaint = read;
    return true;
}

void SynchronizationStrategyMessage::WriteConsolidationVote(uint64_t usi, uint32_t frameNo)
{
    MessageBuffer buffer;
    buffer.WriteUInt32(kConsolidationVote);
    buffer.WriteUInt64(usi);
    buffer.WriteUInt32(frameNo);
    Store(GetBody(), buffer);
}

// Unlike WriteSyncCmd, this keeps each item's own station, because the frame is passed on by a
// machine other than the one that sent it. The item count goes ahead of the items so the reader
// knows how many to expect.
bool SynchronizationStrategyMessage::WriteConsolidationSyncCmd(uint64_t station,
                                                               const SyncCommand& command)
{
    if (command.items.size() > kMaxItems)
    {
        return false;
    }
    MessageBuffer buffer;
    buffer.WriteUInt32(kConsolidationSyncCmd);
    buffer.WriteUInt64(station);
    buffer.WriteUInt32(command.frame);
    buffer.WriteUInt32(command.totalCommands);
    buffer.WriteUInt32(command.checksum);
    buffer.WriteUInt32(static_cast<uint32_t>(command.items.size()));
    for (const StationCommands& item : command.items)
    {
        if (item.bytes.size() > kMaxCommandBytes)
        {
            // Items already written exist only in the local buffer, so giving up here leaves the
            // body unchanged.
            return false;
        }
        buffer.WriteUInt64(item.station);
        buffer.WriteByteArray(
            std::string_view(reinterpret_cast<const char*>(item.bytes.data()), item.bytes.size()));
    }
    Store(GetBody(), buffer);
    return true;
}

bool SynchronizationStrategyMessage::ReadConsolidationVote(ConsolidationVote& vote) const
{
    MessageBuffer buffer(GetBody());
    ConsolidationVote read;
    if (!ReadType(buffer, kConsolidationVote) || !buffer.ReadUInt64(read.usi) ||
        !buffer.ReadUInt32(read.frameNo))
    {
        return false;
    }
    vote = read;
    return true;
}

bool SynchronizationStrategyMessage::ReadConsolidationSyncCmd(uint64_t& station,
                                                              SyncCommand& command) const
{
    MessageBuffer buffer(GetBody());
    uint64_t departed = 0;
    SyncCommand read;
    uint32_t count = 0;
    // The limit on count is tested last, after the count itself was read; a larger count is
    // refused before the loop starts.
    if (!ReadType(buffer, kConsolidationSyncCmd) || !buffer.ReadUInt64(departed) ||
        !buffer.ReadUInt32(read.frame) || !buffer.ReadUInt32(read.totalCommands) ||
        !buffer.ReadUInt32(read.checksum) || !buffer.ReadUInt32(count) || count > kMaxItems)
    {
        return false;
    }
    // Each item takes at least 12 bytes, so the count never reserves more than the body.
    for (uint32_t i = 0; i < count; ++i)
    {
        StationCommands item;
        std::string bytes;
        // A count larger than the items present ends here: with a count of 3 and two items in the
        // body, the third read fails and the two decoded items are discarded with the local
        // command.
        if (!buffer.ReadUInt64(item.station) || !buffer.ReadByteArray(bytes))
        {
            return false;
        }
        item.bytes.assign(bytes.begin(), bytes.end());
        read.items.push_back(std::move(item));
    }
    // Both outputs are set together after the last item, so the caller never sees a station
    // without its command.
    station = departed;
    command = std::move(read);
    return true;
}
