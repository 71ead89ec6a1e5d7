/*
 * Reads a stream block by block into a running CRC and byte count, which continue from the values
 * the caller passes in.
 */
#include "engine/filesystem/crcstream.h"

namespace fs
{
bool CRCAddStream(CRC& state, ByteStream& stream)
{
    if (!stream.Seek(0))
    {
        return false;
    }
    uint8_t block[4096];
    for (;;)
    {
        const size_t got = stream.Read(block, sizeof(block));
        if (got == 0)
        {
            break;
        }
        state.crc = CRC32Update(state.crc, block, got);
        state.byteCount += static_cast<uint32_t>(got);
    }
    // An empty read does not say why it stopped; the position does.
    return stream.Tell() >= stream.Length();
}
}  // namespace fs
