#pragma once

// Writes a command's custom data: a type byte and the fields, through base::ByteWriter, then
// sets them on the command.

#include <cstdint>
#include <vector>

#include "engine/base/bytewriter.h"

class WorldCommand;

class WorldCommandWriteStream
{
public:
    explicit WorldCommandWriteStream(uint8_t dataType) : m_dataType(dataType), m_writer(m_bytes) {}
    WorldCommandWriteStream(const WorldCommandWriteStream&) = delete;
    WorldCommandWriteStream& operator=(const WorldCommandWriteStream&) = delete;

    base::ByteWriter& GetWriter() { return m_writer; }
    uint8_t GetDataType() const { return m_dataType; }
    const std::vector<uint8_t>& GetBytes() const { return m_bytes; }

    // False (the command unchanged) when the data exceed WorldCommand::kMaxCustomDataSize.
    bool ApplyTo(WorldCommand& command) const;

private:
    uint8_t m_dataType;
    std::vector<uint8_t> m_bytes;
    base::ByteWriter m_writer;
};
