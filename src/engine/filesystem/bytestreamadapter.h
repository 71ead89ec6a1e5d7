#pragma once

// Typed little-endian values and length-prefixed strings over a ByteStream. Every read throws
// ByteStream::Exception when the stream runs short or a stored length cannot be right; writes
// throw when the stream refuses bytes. With a ByteStreamConverter, values go through it.
//
// String forms: a narrow string is a 32-bit byte count followed by that many UTF-8 bytes; a
// wide string is a 32-bit count of UTF-16 units followed by the units, two bytes each. No
// terminator is stored. These are the fields of base::ByteReader and base::ByteWriter, the
// cursor over bytes in memory; the adapter is their form over a stream that throws.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/filesystem/bytestream.h"
#include "engine/filesystem/bytestreamconverter.h"

namespace fs
{
class ByteStreamAdapter
{
public:
    // Longest string (in characters) read into a string object when the caller gives no limit.
    static constexpr size_t kMaxStringLength = 1u << 20;

    explicit ByteStreamAdapter(ByteStream& stream, ByteStreamConverter* converter = nullptr);

    ByteStream& GetStream() const { return *stream_; }
    ByteStreamConverter* GetConverter() const { return converter_; }

    // Values
    uint8_t ReadUInt8();
    uint16_t ReadUInt16();
    uint32_t ReadUInt32();
    uint64_t ReadUInt64();
    int8_t ReadInt8();
    int16_t ReadInt16();
    int32_t ReadInt32();
    int64_t ReadInt64();
    float ReadFloat();
    double ReadDouble();
    bool ReadBool();  // one byte, any non-zero value is true

    void WriteUInt8(uint8_t value);
    void WriteUInt16(uint16_t value);
    void WriteUInt32(uint32_t value);
    void WriteUInt64(uint64_t value);
    void WriteInt8(int8_t value);
    void WriteInt16(int16_t value);
    void WriteInt32(int32_t value);
    void WriteInt64(int64_t value);
    void WriteFloat(float value);
    void WriteDouble(double value);
    void WriteBool(bool value);  // 0 or 1

    // Groups of values of one width (a 2D vector is two floats), converted item by item.
    void ReadArray(uint32_t* values, size_t count);
    void ReadArray(float* values, size_t count);
    void WriteArray(const uint32_t* values, size_t count);
    void WriteArray(const float* values, size_t count);

    // Plain bytes (the converter's one-byte path when there is one).
    void ReadBytes(void* buffer, size_t size);
    void WriteBytes(const void* buffer, size_t size);

    // Strings
    void WriteString(std::string_view text);
    void WriteString(std::u16string_view text);

    // Into a fixed buffer of `bufferSize` characters: keeps at most bufferSize - 1 and
    // terminates; the rest of the stored string is skipped. Returns the characters kept.
    size_t ReadString(char* buffer, size_t bufferSize);
    size_t ReadString(char16_t* buffer, size_t bufferSize);
    // Into a string object: a stored length above kMaxStringLength is an error.
    void ReadString(std::string& out);
    void ReadString(std::u16string& out);
    // Keeps at most `maxLength` characters; the rest is skipped.
    void ReadString(std::string& out, size_t maxLength);
    void ReadString(std::u16string& out, size_t maxLength);

private:
    template <typename T>
    T ReadRaw();
    template <typename T>
    void WriteRaw(T value);
    // Reads a string's length and checks that `unitSize`-byte units of that count remain.
    size_t ReadStringLength(size_t unitSize);
    void Skip(uint64_t bytes);
    void ReadUnits(char16_t* out, size_t count);

    ByteStream* stream_;
    ByteStreamConverter* converter_;
};
}  // namespace fs
