#pragma once

// Reads a command's custom data through base::ByteReader: every field checks the bytes left;
// a record of another type, a field past the end or bytes left over refuse the whole record
// (traced), and the reader's caller changes nothing. Object ids are resolved through the
// world, never trusted as pointers.

#include <cstdint>

#include "engine/base/bytereader.h"

class Target;
class WorldCommand;

class WorldCommandReadStream
{
public:
    // The command's custom data when its type is `expectedType`; otherwise the stream has
    // failed from the start.
    WorldCommandReadStream(const WorldCommand& command, uint8_t expectedType);
    WorldCommandReadStream(const WorldCommandReadStream&) = delete;
    WorldCommandReadStream& operator=(const WorldCommandReadStream&) = delete;

    base::ByteReader& GetReader() { return m_reader; }
    bool ReadTarget(Target& target);
    // True when nothing failed and every byte was read; otherwise traces the refusal of the
    // record named `what`.
    bool Finish(const char* what);

private:
    uint32_t m_commandID;
    bool m_typeMatches;
    uint8_t m_type;
    base::ByteReader m_reader;
    bool m_failed = false;
};
