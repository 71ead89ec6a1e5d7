#pragma once

// Reads a command's custom data through base::ByteReader: every field checks the bytes left;
// a record of another type, a field past the end, a count beyond the bytes left or bytes left
// over, and a float that is not finite refuse the whole record (traced with the command and
// the kind), and the reader's caller changes nothing. Object ids are resolved through the world,
// never trusted as pointers. Records list their fields in a static Transfer (record, stream) shared
// with WorldCommandWriteStream.

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "engine/base/bytereader.h"
#include "engine/corvane/command/customdatakind.h"
#include "engine/corvane/target/constentitypointer.h"
#include "engine/corvane/target/constsquadpointer.h"
#include "engine/corvane/target/target.h"
#include "engine/math/vector.h"

class WorldCommand;

class WorldCommandReadStream
{
public:
    // The command's custom data when its kind is `expected`; otherwise the stream has failed
    // from the start.
    WorldCommandReadStream(const WorldCommand& command, CustomDataKind expected);
    // Bytes a WorldCommandWriteStream wrote outside a command (a saved record): the type is not
    // checked and traces name the record alone.
    explicit WorldCommandReadStream(std::span<const uint8_t> bytes);
    WorldCommandReadStream(const WorldCommandReadStream&) = delete;
    WorldCommandReadStream& operator=(const WorldCommandReadStream&) = delete;

    base::ByteReader& GetReader() { return m_reader; }
    CustomDataKind GetDataKind() const { return static_cast<CustomDataKind>(m_type); }
    bool ReadTarget(Target& target);

    // Fields in wire order, as WorldCommandWriteStream::Transfer writes them. A vector of
    // records must have Record::kWireSize, the fewest bytes one item takes, so that its count
    // is checked against the bytes left before anything is allocated.
    template <typename... Fields>
    void Transfer(Fields&... fields)
    {
        (Read(fields), ...);
    }
    // Refuses the record for a reason of the record's own (a field out of its range).
    void Fail() { m_failed = true; }
    bool HasFailed() const { return m_failed || m_reader.HasFailed(); }

    // True when nothing failed and every byte was read; otherwise traces the refusal of the
    // record named `what`.
    bool Finish(const char* what);

private:
    bool Usable() const { return m_typeMatches && !HasFailed(); }
    template <typename Value, typename Read>
    void ReadWith(Value& value, Read read)
    {
        if (!Usable() || !read(value))
        {
            m_failed = true;
        }
    }
    void Read(uint8_t& value)
    {
        ReadWith(value, [this](uint8_t& v) { return m_reader.ReadU8(v); });
    }
    void Read(bool& value)
    {
        ReadWith(value, [this](bool& v) { return m_reader.ReadBool(v); });
    }
    void Read(int32_t& value)
    {
        ReadWith(value, [this](int32_t& v) { return m_reader.ReadI32(v); });
    }
    void Read(uint32_t& value)
    {
        ReadWith(value, [this](uint32_t& v) { return m_reader.ReadU32(v); });
    }
    // A float that is not finite refuses the record, as it does inside a target.
    void Read(float& value)
    {
        ReadWith(value, [this](float& v) { return m_reader.ReadF32(v) && std::isfinite(v); });
    }
    void Read(Math::Vector2f& value) { Transfer(value.x, value.y); }
    void Read(Math::Vector3f& value) { Transfer(value.x, value.y, value.z); }
    void Read(Target& target) { ReadTarget(target); }
    void Read(ConstEntityPointer& entity)
    {
        ReadWith(entity, [this](ConstEntityPointer& e) { return UnpackEntity(m_reader, e); });
    }
    void Read(ConstSquadPointer& squad)
    {
        ReadWith(squad, [this](ConstSquadPointer& s) { return UnpackSquad(m_reader, s); });
    }
    template <typename Item, size_t Count>
    void Read(std::array<Item, Count>& items)
    {
        for (Item& item : items)
        {
            Read(item);
        }
    }
    template <typename Record>
    void Read(std::vector<Record>& records)
    {
        uint32_t count = 0;
        if (!Usable() || !m_reader.ReadCount(count, m_reader.GetRemaining(), Record::kWireSize))
        {
            m_failed = true;
            return;
        }
        records.assign(count, Record{});
        for (Record& record : records)
        {
            Read(record);
        }
    }
    template <typename Record>
    requires requires(Record& record, WorldCommandReadStream& stream)
    {
        Record::Transfer(record, stream);
    }
    void Read(Record& record) { Record::Transfer(record, *this); }

    uint32_t m_commandID;
    bool m_typeMatches;
    uint8_t m_type;
    base::ByteReader m_reader;
    bool m_failed = false;
    bool m_saved = false;
};
