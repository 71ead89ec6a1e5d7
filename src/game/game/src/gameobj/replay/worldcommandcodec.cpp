#include "game/game/src/gameobj/replay/worldcommandcodec.h"

#include "engine/corvane/player.h"
#include "engine/corvane/world.h"
#include "engine/corvane/worldcommand.h"

namespace
{
constexpr uint8_t kQueuedBit = 0x80;
constexpr uint32_t kTypeShift = 28;

void PutBigEndian32(std::vector<uint8_t>& out, uint32_t value)
{
    out.push_back(static_cast<uint8_t>(value >> 24));
    out.push_back(static_cast<uint8_t>(value >> 16));
    out.push_back(static_cast<uint8_t>(value >> 8));
    out.push_back(static_cast<uint8_t>(value));
}

void PutLittleEndian32(std::vector<uint8_t>& out, uint32_t value)
{
    out.push_back(static_cast<uint8_t>(value));
    out.push_back(static_cast<uint8_t>(value >> 8));
    out.push_back(static_cast<uint8_t>(value >> 16));
    out.push_back(static_cast<uint8_t>(value >> 24));
}

bool IsEncodable(const WorldCommand& command)
{
    if (command.GetCommandID() > 0xFF || command.GetProcessType() > WorldCommand::PT_Queued ||
        (command.HasPlayer() && !Player::IsValidID(command.GetPlayerID())) ||
        command.GetReceiverCount() > WorldCommandCodec::kMaxReceivers ||
        command.GetCustomData().size() > WorldCommand::kMaxCustomDataSize)
    {
        return false;
    }
    for (const WorldCommand::Receiver& receiver : command.GetReceivers())
    {
        if (receiver.type > WorldCommandReceiver::kMaxType ||
            receiver.id > WorldCommandReceiver::kMaxID)
        {
            return false;
        }
    }
    return true;
}

// Reads the fields of one record; every read fails once the record's bytes are used up.
class RecordReader
{
public:
    RecordReader(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}

    bool ReadByte(uint8_t& value)
    {
        if (m_position >= m_size)
        {
            return false;
        }
        value = m_data[m_position++];
        return true;
    }
    bool ReadBigEndian(size_t width, uint32_t& value)
    {
        if (Left() < width)
        {
            return false;
        }
        value = 0;
        for (size_t i = 0; i < width; ++i)
        {
            value = (value << 8) | m_data[m_position++];
        }
        return true;
    }
    bool ReadLittleEndian32(uint32_t& value)
    {
        if (Left() < 4)
        {
            return false;
        }
        value = uint32_t{m_data[m_position]} | (uint32_t{m_data[m_position + 1]} << 8) |
                (uint32_t{m_data[m_position + 2]} << 16) | (uint32_t{m_data[m_position + 3]} << 24);
        m_position += 4;
        return true;
    }
    const uint8_t* Take(size_t length)
    {
        if (Left() < length)
        {
            return nullptr;
        }
        const uint8_t* at = m_data + m_position;
        m_position += length;
        return at;
    }
    size_t Left() const { return m_size - m_position; }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_position = 0;
};

WorldCommand::Receiver SplitReceiver(uint32_t value)
{
    return {value >> kTypeShift, value & WorldCommandReceiver::kMaxID};
}

bool ReadReceivers(RecordReader& reader, std::vector<WorldCommand::Receiver>& receivers)
{
    uint8_t first = 0;
    if (!reader.ReadByte(first))
    {
        return false;
    }
    if (first < 0x40)
    {
        uint32_t rest = 0;
        if (!reader.ReadBigEndian(3, rest))
        {
            return false;
        }
        receivers.push_back(SplitReceiver((uint32_t{first} << 24) | rest));
        return true;
    }
    uint32_t count = first & 0x3Fu;
    if (first >= 0x80)
    {
        // 0x80..0xBF: the low 14 bits of two bytes; 0xC0 and above: the low 30 of four.
        const size_t extra = first >= 0xC0 ? 3 : 1;
        uint32_t rest = 0;
        if (!reader.ReadBigEndian(extra, rest))
        {
            return false;
        }
        count = (count << (8 * extra)) | rest;
    }
    // Checked before anything is reserved: the count must fit the encoder's limit and the
    // bytes that are left.
    if (count > WorldCommandCodec::kMaxReceivers || reader.Left() / 4 < count)
    {
        return false;
    }
    receivers.reserve(count);
    for (uint32_t i = 0; i < count; ++i)
    {
        uint32_t value = 0;
        reader.ReadLittleEndian32(value);
        if ((value >> kTypeShift) > WorldCommandReceiver::kMaxType)
        {
            return false;
        }
        receivers.push_back(SplitReceiver(value));
    }
    return true;
}
}  // namespace

bool WorldCommandCodec::Encode(const WorldCommand& command, std::vector<uint8_t>& out)
{
    if (!IsEncodable(command))
    {
        return false;
    }
    std::vector<uint8_t> record;
    record.reserve(1000);
    record.push_back(0);  // the length, patched below
    record.push_back(0);
    record.push_back(static_cast<uint8_t>(command.GetCommandID()));
    uint8_t playerByte = kNoPlayer;
    if (command.HasPlayer())
    {
        playerByte = static_cast<uint8_t>(command.GetPlayerID() - Player::Base_PlayerID);
    }
    if (command.GetProcessType() == WorldCommand::PT_Queued)
    {
        playerByte |= kQueuedBit;
    }
    record.push_back(playerByte);
    record.insert(record.end(), command.GetReserved().begin(), command.GetReserved().end());

    const std::vector<WorldCommand::Receiver>& receivers = command.GetReceivers();
    if (receivers.size() == 1)
    {
        PutBigEndian32(record, (receivers[0].type << kTypeShift) | receivers[0].id);
    }
    else
    {
        const auto count = static_cast<uint32_t>(receivers.size());
        if (count <= 63)
        {
            record.push_back(static_cast<uint8_t>(0x40 + count));
        }
        else
        {
            // kMaxReceivers keeps the count below 16,384.
            record.push_back(static_cast<uint8_t>((0x8000 + count) >> 8));
            record.push_back(static_cast<uint8_t>(count));
        }
        for (const WorldCommand::Receiver& receiver : receivers)
        {
            PutLittleEndian32(record, (receiver.type << kTypeShift) | receiver.id);
        }
    }

    record.push_back(command.GetCustomDataType());
    if (command.HasCustomData())
    {
        const std::vector<uint8_t>& data = command.GetCustomData();
        if (data.size() < 128)
        {
            record.push_back(static_cast<uint8_t>(data.size()));
        }
        else
        {
            record.push_back(static_cast<uint8_t>(0x80 | (data.size() >> 8)));
            record.push_back(static_cast<uint8_t>(data.size()));
        }
        record.insert(record.end(), data.begin(), data.end());
    }

    record[0] = static_cast<uint8_t>(record.size());
    record[1] = static_cast<uint8_t>(record.size() >> 8);
    out.insert(out.end(), record.begin(), record.end());
    return true;
}

std::unique_ptr<WorldCommand> WorldCommandCodec::DecodeRecord(const uint8_t* data, size_t size,
                                                              size_t& recordLength, World* world)
{
    if (data == nullptr || size < 2)
    {
        return nullptr;
    }
    const size_t length = size_t{data[0]} | (size_t{data[1]} << 8);
    if (length < kMinRecordSize || length > size)
    {
        return nullptr;
    }
    RecordReader reader(data + 2, length - 2);
    uint8_t commandId = 0;
    uint8_t playerByte = 0;
    WorldCommand::Reserved reserved{};
    reader.ReadByte(commandId);
    reader.ReadByte(playerByte);
    for (uint8_t& byte : reserved)
    {
        reader.ReadByte(byte);
    }
    std::vector<WorldCommand::Receiver> receivers;
    uint8_t customType = 0;
    if (!ReadReceivers(reader, receivers) || !reader.ReadByte(customType))
    {
        return nullptr;
    }
    const uint8_t* customData = nullptr;
    size_t customLength = 0;
    if (customType != WorldCommand::kNoCustomData)
    {
        uint8_t first = 0;
        if (!reader.ReadByte(first))
        {
            return nullptr;
        }
        customLength = first;
        if (first >= 0x80)
        {
            uint8_t second = 0;
            if (!reader.ReadByte(second))
            {
                return nullptr;
            }
            customLength = (size_t{first & 0x7Fu} << 8) | second;
        }
        customData = reader.Take(customLength);
        if (customData == nullptr)
        {
            return nullptr;
        }
    }
    // The record ends exactly where its length says.
    if (reader.Left() != 0)
    {
        return nullptr;
    }

    const uint8_t playerOffset = playerByte & 0x7F;
    uint32_t playerId =
        playerOffset == kNoPlayer ? Player::InvalidID : Player::Base_PlayerID + playerOffset;
    if (world != nullptr && playerId != Player::InvalidID &&
        world->GetPlayerFromID(playerId) == nullptr)
    {
        playerId = Player::InvalidID;
    }
    const auto processType =
        (playerByte & kQueuedBit) != 0 ? WorldCommand::PT_Queued : WorldCommand::PT_Immediate;
    auto command = std::make_unique<WorldCommand>(commandId, processType, playerId);
    if (world != nullptr)
    {
        std::erase_if(receivers, [world](const WorldCommand::Receiver& receiver)
                      { return world->GetReceiverFromID(receiver.type, receiver.id) == nullptr; });
    }
    command->SetReceivers(std::move(receivers));
    command->SetCustomDataRaw(customType, customData, customLength);
    command->SetReserved(reserved);
    command->SetTrusted(false);
    recordLength = length;
    return command;
}

bool WorldCommandCodec::DecodeItem(const std::vector<uint8_t>& bytes,
                                   std::vector<std::unique_ptr<WorldCommand>>& commands,
                                   World* world)
{
    commands.clear();
    size_t offset = 0;
    while (offset < bytes.size())
    {
        size_t length = 0;
        std::unique_ptr<WorldCommand> command =
            DecodeRecord(bytes.data() + offset, bytes.size() - offset, length, world);
        if (command == nullptr)
        {
            commands.clear();
            return false;
        }
        commands.push_back(std::move(command));
        offset += length;
    }
    return true;
}
