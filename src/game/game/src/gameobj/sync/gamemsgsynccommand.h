#pragma once

// The stream form of one frame's sync command, the body of a replay's command record:
//   one byte 0x20 (message type 2 in the high four bits);
//   frame, total commands, checksum: u32 each;
//   item count: u32, then per item: station u64, byte count u32, one check byte equal to the
//   low 8 bits of the byte count, then the bytes.
// All numbers little-endian. The reader checks every count against the bytes left in the body
// and against the limits below.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "game/game/src/gameobj/sync/synchronizationinterface.h"

class GameMsgSyncCommand
{
public:
    static constexpr uint8_t kMessageType = 2;
    // Fixed bytes of a body without items, and of an item without its bytes.
    static constexpr size_t kFixedSize = 1 + 4 * 4;
    static constexpr size_t kItemFixedSize = 8 + 4 + 1;
    // Limits: a frame carries one item per station of the match; the largest body holds the
    // most items, each the largest world command record and a full frame of further ones.
    static constexpr uint32_t kMaxItems = 16;
    static constexpr uint32_t kMaxBodySize = 2u << 20;

    GameMsgSyncCommand() = delete;

    // Appends the body to `out`; throws fs::ByteStream::Exception (`out` unchanged) when the
    // command exceeds the limits.
    static void StreamMessageOut(const SyncCommand& command, std::vector<uint8_t>& out);
    // Decodes a whole body. False (no command) when the type in the first byte is not 2;
    // throws fs::ByteStream::Exception ("stream is corrupt!") for an item whose check byte
    // differs, a count beyond what is left or the limits, or bytes after the last item, and
    // the stream exception of a short body. `type` receives the type found (2 when the body is
    // empty).
    static bool StreamMessageIn(const uint8_t* data, size_t size, SyncCommand& command, int& type);
};
