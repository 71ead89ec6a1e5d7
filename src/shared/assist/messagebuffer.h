#pragma once

// The cursor through which a message's fields are appended when it is built and read back
// when it arrives, over the program's byte cursor (base::ByteWriter, base::ByteReader), whose
// field encoding it shares. Values are little-endian; a 64-bit value is its low 32-bit word, then
// its high word; a float is its IEEE-754 bits. Byte arrays, blobs (narrow strings), wide strings,
// 64-bit arrays and lists are a 32-bit length or count followed by their contents.
// docs/formats/network-messages.md gives every form with its limits.
//
// Reads fail (false) when the bytes they need are not all there, whatever length or count the
// data claims; a failed read leaves the position where it was and, except for a list, the output
// unchanged, so the caller stops decoding and rejects the message. A count is checked against
// the bytes left at its element's smallest size before anything is allocated for it.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

class MessageBuffer
{
public:
    static constexpr size_t kReservedBytes = 32767;
    static constexpr size_t kMaxByteArrayLength = 65535;
    static constexpr size_t kMaxWideStringUnits = 65535;
    static constexpr size_t kMaxBlobLength = 65535;  // on writing; reading takes what is there
    static constexpr size_t kMaxUInt64ArrayCount = 65535;
    static constexpr size_t kMaxListCount = 65535;

    // A 128-bit identifier: its 16 bytes as they are, in both directions.
    using Value128 = std::array<uint8_t, 16>;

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
    bool WriteInt32(int32_t value);  // its two's-complement bits as a U32
    // The low 8 bits of a 32-bit field (a status of 256 travels as 0).
    bool WriteUInt8AsInt(int32_t value);
    bool WriteFloat(float value);  // the bit pattern, NaN payloads included
    bool Write128(const Value128& value);
    // More than kMaxByteArrayLength bytes: writes the length 0 and fails.
    bool WriteByteArray(std::string_view bytes);
    bool WriteByteArray(std::span<const uint8_t> bytes);
    // More than kMaxBlobLength bytes: writes the length 0 and fails.
    bool WritePrefixedBlob(std::string_view bytes);
    // Narrow (8-bit) text travels as a blob.
    bool WriteNarrowString(std::string_view text) { return WritePrefixedBlob(text); }
    // More than kMaxWideStringUnits units: writes the count 0 and fails.
    bool WritePrefixedWideString(std::u16string_view text);
    // More than kMaxUInt64ArrayCount values: writes the count 0 and fails.
    bool WritePrefixedUInt64Array(std::span<const uint64_t> values);
    // The count, then each item through `write(buffer, item)`, which answers success; more than
    // kMaxListCount items writes the count 0 and fails. Stops at the first item that fails,
    // leaving the bytes written so far.
    template <typename T, typename WriteItem>
    bool WriteList(const std::vector<T>& items, WriteItem write);

    // Reading: from the position on
    bool ReadUInt8(uint8_t& value);
    bool ReadBool(bool& value);  // true for any byte but 0
    bool ReadUInt16(uint16_t& value);
    bool ReadUInt32(uint32_t& value);
    bool ReadUInt64(uint64_t& value);
    bool ReadInt32(int32_t& value);
    // One byte, zero-extended.
    bool ReadUInt8AsInt(int32_t& value);
    bool ReadUInt8AsInt(uint32_t& value);
    bool ReadFloat(float& value);
    bool Read128(Value128& value);
    // Fails on a length above kMaxByteArrayLength.
    bool ReadByteArray(std::string& bytes);
    bool ReadByteArray(std::vector<uint8_t>& bytes);
    // Any length the bytes left hold.
    bool ReadPrefixedBlob(std::string& bytes);
    bool ReadNarrowString(std::string& text) { return ReadPrefixedBlob(text); }
    bool ReadPrefixedWideString(std::u16string& text);
    // Fails on a count above kMaxUInt64ArrayCount.
    bool ReadPrefixedUInt64Array(std::vector<uint64_t>& values);
    // A count no greater than kMaxListCount whose items, each at least `minItemBytes` (> 0)
    // bytes on the wire, fit in the bytes left; then `items` holds that many default (reset)
    // items, read in order through `read(buffer, item)`. On failure the position goes back to
    // the count; `items` keeps what was read, the rest reset (or is untouched when the count
    // itself was refused).
    template <typename T, typename ReadItem>
    bool ReadList(std::vector<T>& items, size_t minItemBytes, ReadItem read);
    // As ReadList, but `items` is only resized to the count: the items it held keep their values
    // until read over (what a record keeps only locally survives), the new ones are default.
    template <typename T, typename ReadItem>
    bool ReadListInPlace(std::vector<T>& items, size_t minItemBytes, ReadItem read);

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
    // Reads a count no greater than `limit` whose items of `minItemBytes` fit in the bytes left.
    bool ReadCheckedCount(uint32_t& count, size_t limit, size_t minItemBytes);
    // ReadList's body; `keepItems` only resizes `items` instead of resetting it.
    template <typename T, typename ReadItem>
    bool ReadListItems(std::vector<T>& items, size_t minItemBytes, ReadItem read, bool keepItems);

    const std::vector<uint8_t>* m_data;  // the bytes in use: m_own, or a received payload
    uint32_t m_position;
    bool m_ownsData;
    std::vector<uint8_t> m_own;
};

template <typename T, typename WriteItem>
bool MessageBuffer::WriteList(const std::vector<T>& items, WriteItem write)
{
    if (items.size() > kMaxListCount)
    {
        WriteUInt32(0);
        return false;
    }
    if (!WriteUInt32(static_cast<uint32_t>(items.size())))
    {
        return false;
    }
    for (const T& item : items)
    {
        if (!write(*this, item))
        {
            return false;
        }
    }
    return true;
}

template <typename T, typename ReadItem>
bool MessageBuffer::ReadList(std::vector<T>& items, size_t minItemBytes, ReadItem read)
{
    return ReadListItems(items, minItemBytes, read, false);
}

template <typename T, typename ReadItem>
bool MessageBuffer::ReadListInPlace(std::vector<T>& items, size_t minItemBytes, ReadItem read)
{
    return ReadListItems(items, minItemBytes, read, true);
}

template <typename T, typename ReadItem>
bool MessageBuffer::ReadListItems(std::vector<T>& items, size_t minItemBytes, ReadItem read,
                                  bool keepItems)
{
    const uint32_t start = m_position;
    uint32_t count = 0;
    if (minItemBytes == 0 || !ReadCheckedCount(count, kMaxListCount, minItemBytes))
    {
        return false;
    }
    if (!keepItems)
    {
        items.clear();
    }
    items.resize(count);
    for (T& item : items)
    {
        if (!read(*this, item))
        {
            m_position = start;
            return false;
        }
    }
    return true;
}
