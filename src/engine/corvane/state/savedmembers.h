#pragma once

// The saved members of states and their movement helpers: fields listed once, in
// wire order, through the command-data streams (WorldCommandWriteStream and ReadStream), so a
// damaged record is refused whole. Records for the values the streams do not frame themselves.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "engine/corvane/command/worldcommandreadstream.h"
#include "engine/corvane/command/worldcommandwritestream.h"
#include "engine/math/vector.h"

namespace savedmembers
{
struct Point3
{
    static constexpr size_t kWireSize = 12;
    Math::Vector3f value;
    template <typename Self, typename Stream>
    static void Transfer(Self& self, Stream& stream)
    {
        stream.Transfer(self.value);
    }
};

struct Point2
{
    static constexpr size_t kWireSize = 8;
    Math::Vector2f value;
    template <typename Self, typename Stream>
    static void Transfer(Self& self, Stream& stream)
    {
        stream.Transfer(self.value);
    }
};

struct Id
{
    static constexpr size_t kWireSize = 4;
    uint32_t value = 0;
    template <typename Self, typename Stream>
    static void Transfer(Self& self, Stream& stream)
    {
        stream.Transfer(self.value);
    }
};

// A member's count: its entity id and a signed number of ticks.
struct IdTicks
{
    static constexpr size_t kWireSize = 8;
    uint32_t entityID = 0;
    int32_t ticks = 0;
    template <typename Self, typename Stream>
    static void Transfer(Self& self, Stream& stream)
    {
        stream.Transfer(self.entityID, self.ticks);
    }
};

template <typename Record, typename Value>
std::vector<Record> Wrap(const std::vector<Value>& values)
{
    std::vector<Record> records;
    records.reserve(values.size());
    for (const Value& value : values)
    {
        records.push_back(Record{value});
    }
    return records;
}

template <typename Value, typename Record>
std::vector<Value> Unwrap(const std::vector<Record>& records)
{
    std::vector<Value> values;
    values.reserve(records.size());
    for (const Record& record : records)
    {
        values.push_back(record.value);
    }
    return values;
}

// The bytes of whatever `write` (stream) writes.
template <typename Write>
std::vector<uint8_t> WriteRecord(Write write)
{
    WorldCommandWriteStream stream{WorldCommandWriteStream::SavedRecord{}};
    write(stream);
    const WorldCommand::CustomDataBytes& bytes = stream.GetBytes();
    return {bytes.begin(), bytes.end()};
}

// `read` (stream) reads into copies; `apply` () runs only when every byte read and none is left.
template <typename Read, typename Apply>
bool ReadRecord(std::span<const uint8_t> bytes, const char* what, Read read, Apply apply)
{
    WorldCommandReadStream stream(bytes);
    read(stream);
    if (!stream.Finish(what))
    {
        return false;
    }
    apply();
    return true;
}

// For a state whose parts (sub-states, processors) read in place: `write` (stream) writes the
// record that `read` (stream) reads. A record that is refused, or that `accept` () turns down
// once read, is undone by reading back what `write` wrote before, so the state stands as it
// stood. The record written beforehand always reads back whole.
template <typename Write, typename Read, typename Accept>
bool ReadRecordInPlace(std::span<const uint8_t> bytes, const char* what, Write write, Read read,
                       Accept accept)
{
    const std::vector<uint8_t> held = WriteRecord(write);
    WorldCommandReadStream stream(bytes);
    read(stream);
    if (stream.Finish(what) && accept())
    {
        return true;
    }
    WorldCommandReadStream undo(held);
    read(undo);
    return false;
}

template <typename Write, typename Read>
bool ReadRecordInPlace(std::span<const uint8_t> bytes, const char* what, Write write, Read read)
{
    return ReadRecordInPlace(bytes, what, write, read, [] { return true; });
}
}  // namespace savedmembers
