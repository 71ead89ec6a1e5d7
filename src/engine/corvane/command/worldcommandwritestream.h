#pragma once

// Writes a command's custom data: a type byte and the fields, through base::ByteWriter, then
// sets them on the command. Records list their fields once, in wire order, in a static
// Transfer (record, stream) that serves this stream and WorldCommandReadStream alike.

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/base/bytewriter.h"
#include "engine/corvane/target/constentitypointer.h"
#include "engine/corvane/target/constsquadpointer.h"
#include "engine/corvane/target/target.h"
#include "engine/corvane/worldcommand.h"
#include "engine/math/vector.h"

class WorldCommandWriteStream
{
public:
    explicit WorldCommandWriteStream(CustomDataKind kind)
        : m_dataType(CustomDataKindByte(kind)), m_writer(m_bytes)
    {
    }
    // A saved record (read back by WorldCommandReadStream's span form): after each packed
    // target a flag, set for an entity, squad or player target, which then also keeps the
    // position it holds (three floats).
    struct SavedRecord
    {
    };
    explicit WorldCommandWriteStream(SavedRecord) : m_dataType(0), m_writer(m_bytes), m_saved(true)
    {
    }
    WorldCommandWriteStream(const WorldCommandWriteStream&) = delete;
    WorldCommandWriteStream& operator=(const WorldCommandWriteStream&) = delete;

    base::ByteWriter& GetWriter() { return m_writer; }
    CustomDataKind GetDataKind() const { return static_cast<CustomDataKind>(m_dataType); }
    const WorldCommand::CustomDataBytes& GetBytes() const { return m_bytes; }

    // Fields in wire order, each in its natural width: bytes and bools one byte, 32-bit
    // integers and floats four, vectors their floats, targets packed, entity and squad
    // references as ids, fixed arrays item by item, a vector of records behind a 32-bit count,
    // a record through its own Transfer.
    template <typename... Fields>
    void Transfer(const Fields&... fields)
    {
        (Write(fields), ...);
    }

    // False (the command unchanged) when the data exceed WorldCommand::kMaxCustomDataSize.
    bool ApplyTo(WorldCommand& command) const;

private:
    void Write(uint8_t value) { m_writer.WriteU8(value); }
    void Write(bool value) { m_writer.WriteBool(value); }
    void Write(int32_t value) { m_writer.WriteI32(value); }
    void Write(uint32_t value) { m_writer.WriteU32(value); }
    void Write(float value) { m_writer.WriteF32(value); }
    void Write(const Math::Vector2f& value) { Transfer(value.x, value.y); }
    void Write(const Math::Vector3f& value) { Transfer(value.x, value.y, value.z); }
    void Write(const Target& target);
    void Write(const ConstEntityPointer& entity) { PackEntity(m_writer, entity); }
    void Write(const ConstSquadPointer& squad) { PackSquad(m_writer, squad); }
    template <typename Item, size_t Count>
    void Write(const std::array<Item, Count>& items)
    {
        for (const Item& item : items)
        {
            Write(item);
        }
    }
    template <typename Record>
    void Write(const std::vector<Record>& records)
    {
        m_writer.WriteU32(static_cast<uint32_t>(records.size()));
        for (const Record& record : records)
        {
            Write(record);
        }
    }
    template <typename Record>
    requires requires(const Record& record, WorldCommandWriteStream& stream)
    {
        Record::Transfer(record, stream);
    }
    void Write(const Record& record) { Record::Transfer(record, *this); }

    uint8_t m_dataType;
    // A command's usual record fits inside the stream, as it fits inside the command.
    WorldCommand::CustomDataBytes m_bytes;
    base::ByteWriter m_writer;
    bool m_saved = false;
};
