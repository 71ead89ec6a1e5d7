#pragma once

// The cursor through which a message's fields are appended when it is built and read back
// when it arrives, over the program's byte cursor (base::ByteWriter, base::ByteReader), whose
// field encoding it shares. Values are little-endian; a 64-bit value is its low 32-bit word, then
// its high word. Byte arrays and wide strings are a 32-bit length or UTF-16 unit count followed by
// their contents.
//
// Reads fail (false) when the bytes they need are not all there, whatever length or count the
// data claims; a failed read leaves the position and the output unchanged, so the caller stops
// decoding and rejects the message.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class MessageBuffer
{
public:
    static constexpr size_t kReservedBytes = 32767;
    static constexpr size_t kMaxByteArrayLength = 65535;
    static constexpr size_t kMaxWideStringUnits = 65535;

    // Construction
    // For building a message: the buffer's own, empty vector with kReservedBytes reserved.
    MessageBuffer();
    // For reading `payload`, which must outlive the buffer; writes to such a buffer fail.
    explicit MessageBuffer(const std::vector<uint8_t>& payload);
    MessageBuffer(const MessageBuffer&) = delete;
    MessageBuffer& operator=(const MessageBuffer&) = delete;
    ~MessageBuffer();

    // Writing: appends at the end and returns true
    bool WriteUInt8(uint8_t value);
    bool WriteBool(bool value);  // one byte, 1 for true
    bool WriteUInt16(uint16_t value);
    bool WriteUInt32(uint32_t value);
    bool WriteUInt64(uint64_t value);
    // More than kMaxByteArrayLength bytes: writes the length 0 and fails.
    bool WriteByteArray(std::string_view bytes);
    // More than kMaxWideStringUnits units: writes the count 0 and fails.
    bool WritePrefixedWideString(std::u16string_view text);

    // Reading: from the position on
    bool ReadUInt8(uint8_t& value);
    bool ReadBool(bool& value);  // true for any byte but 0
    bool ReadUInt16(uint16_t& value);
    bool ReadUInt32(uint32_t& value);
    bool ReadUInt64(uint64_t& value);
    // Fails on a length above kMaxByteArrayLength.
    bool ReadByteArray(std::string& bytes);
    bool ReadPrefixedWideString(std::u16string& text);

    // State
    const std::vector<uint8_t>& GetBytes() const { return *m_data; }
    // Replaces `out` with the bytes in use.
    void CopyBytes(std::vector<uint8_t>& out) const;
    uint32_t GetPosition() const { return m_position; }
    size_t GetRemaining() const;
    bool OwnsData() const { return m_ownsData; }

private:
    // Runs `write` on a base::ByteWriter at the end of the own bytes; false for a buffer that
    // reads a payload.
    template <typename Write>
    bool Append(Write write);
    // Runs `read` on a base::ByteReader over the bytes from the position on and moves past what
    // it read; false, the position unchanged, when it fails.
    template <typename Read>
    bool ReadAtPosition(Read read);

    const std::vector<uint8_t>* m_data;  // the bytes in use: m_own, or a received payload
    uint32_t m_position;
    bool m_ownsData;
    std::vector<uint8_t> m_own;
};
