#pragma once

// The byte record of one world command as it crosses the network and the replay file. Fields:
//   1. total length of the record, these two bytes included: 16-bit little-endian;
//   2. command id: 1 byte;
//   3. player byte: bit 7 set for process type 1 (queued); bits 0-6 the player's id minus
//      Player::Base_PlayerID, or 127 for no player;
//   4. the four reserved bytes, in order;
//   5. receivers: exactly one receiver is a 32-bit big-endian value type * 2^28 + id (so its
//      first byte is below 0x40); any other count is a count, then each receiver as a 32-bit
//      little-endian value type * 2^28 + id. A count up to 63 is one byte 0x40 + count, up to
//      16,383 two bytes big-endian 0x8000 + count, larger four bytes 0xC0000000 + count;
//   6. custom-data type: 1 byte; 0xFF means no custom data and ends the record;
//   7. otherwise the data length, one byte when below 128, else two bytes big-endian with bit
//      15 set (at most 32,767), then that many bytes.
//
// The encoder refuses what the record cannot carry: command ids above 255, players outside
// Player::IsValidID, receiver types above 3 or ids above 2^28 - 1, more than kMaxReceivers
// receivers (so that a record always fits its 16-bit length). The decoder checks every
// length, count and size against the bytes left in the record and in the item, and refuses
// the whole item at the first record that does not hold together.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

class World;
class WorldCommand;

class WorldCommandCodec
{
public:
    static constexpr size_t kMaxRecordSize = 65535;
    // The most receivers whose record fits kMaxRecordSize together with the largest custom
    // data: 8 fixed bytes, a 2-byte count, 4 bytes a receiver, 3 + 32,767 bytes of data.
    static constexpr size_t kMaxReceivers = (kMaxRecordSize - 8 - 2 - 3 - 32767) / 4;
    // Length, id, player, reserved, a one-byte receiver count and the custom-data type.
    static constexpr size_t kMinRecordSize = 10;
    static constexpr uint8_t kNoPlayer = 127;

    WorldCommandCodec() = delete;

    // Appends the record to `out`; false (and `out` unchanged) when the command exceeds the
    // limits above.
    static bool Encode(const WorldCommand& command, std::vector<uint8_t>& out);

    // Reads the record at the front of `data`; on success `recordLength` is its length. The
    // command is untrusted. With a world, a player the world does not know becomes no player
    // and receivers it does not know are left out; without one, nothing is resolved (for the
    // controller's own queue, which is read while a step may run elsewhere). Null when the
    // record does not hold together.
    static std::unique_ptr<WorldCommand> DecodeRecord(const uint8_t* data, size_t size,
                                                      size_t& recordLength, World* world = nullptr);
    // Every record of an item in order; false (and `commands` empty) when one does not hold
    // together.
    static bool DecodeItem(const std::vector<uint8_t>& bytes,
                           std::vector<std::unique_ptr<WorldCommand>>& commands,
                           World* world = nullptr);
};
