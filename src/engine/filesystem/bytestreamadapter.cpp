/*
 * Reads and writes typed values, arrays and length-prefixed strings over a ByteStream. Scalars
 * funnel through ReadRaw and WriteRaw, which hand the value to the converter when one is set and
 * otherwise encode it as little-endian bytes. Signed and floating-point forms only reinterpret the
 * unsigned value of the same width. Strings are stored as a 32-bit count of units followed by the
 * units, without a terminator, and every string reader passes through ReadStringLength before it
 * touches the text. Failures surface as ByteStream::Exception.
 */
#include "engine/filesystem/bytestreamadapter.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>
#include <type_traits>
#include <utility>

#include "engine/base/endian.h"

namespace fs
{
// Keeps plain pointers to both objects, so they must outlive the adapter; a null converter selects
// the built-in little-endian encoding.
ByteStreamAdapter::ByteStreamAdapter(ByteStream& stream, ByteStreamConverter* converter)
    : stream_(&stream), converter_(converter)
{
}

namespace
{
// A run of 4-byte little-endian values in one transfer, each then decoded in place.
template <typename T>
void ReadRun32(ByteStream& stream, T* values, size_t count)
{
    static_assert(sizeof(T) == sizeof(uint32_t));
    // Guards the byte count below: with a 32-bit size_t, 0x40000001 values of 4 bytes would wrap
    // to a transfer of 4 bytes.
    if (count > std::numeric_limits<size_t>::max() / sizeof(T))
    {
        throw ByteStream::Exception("array too long to read");
    }
    stream.ReadExact(values, count * sizeof(T));
    if constexpr (std::endian::native == std::endian::little)
    {
        return;  // already in the host's order
    }
    for (size_t i = 0; i < count; ++i)
    {
        uint8_t bytes[sizeof(T)];
        // The bytes are copied out first because the decoded value overwrites the same slot.
        std::memcpy(bytes, &values[i], sizeof(bytes));
        values[i] = std::bit_cast<T>(static_cast<uint32_t>(base::ReadUIntLE(bytes, sizeof(bytes))));
    }
}
}  // namespace

// Unsigned integers of 1, 2, 4 or 8 bytes, little-endian in the stream: the field encoding of
// base::ByteReader and base::ByteWriter.
template <typename T>
T ByteStreamAdapter::ReadRaw()
{
    static_assert(std::is_unsigned_v<T>);
    T value = 0;
    if (converter_ != nullptr)
    {
        // The converter gets the address of the value, the element size and a count of 1, and is
        // then responsible for the byte order.
        converter_->Read(*stream_, &value, sizeof(T), 1);
        return value;
    }
    uint8_t bytes[sizeof(T)];
    stream_->ReadExact(bytes, sizeof(T));
    return static_cast<T>(base::ReadUIntLE(bytes, sizeof(T)));
}

// Mirrors ReadRaw; both must take the same converter branch for data to survive a round trip.
template <typename T>
void ByteStreamAdapter::WriteRaw(T value)
{
    static_assert(std::is_unsigned_v<T>);
    if (converter_ != nullptr)
    {
        converter_->Write(*stream_, &value, sizeof(T), 1);
        return;
    }
    uint8_t bytes[sizeof(T)];
    base::WriteUIntLE(bytes, value, sizeof(T));
    stream_->WriteExact(bytes, sizeof(T));
}

uint8_t ByteStreamAdapter::ReadUInt8()
{
    return ReadRaw<uint8_t>();
}

uint16_t ByteStreamAdapter::ReadUInt16()
{
    return ReadRaw<uint16_t>();
}

uint32_t ByteStreamAdapter::ReadUInt32()
{
    return ReadRaw<uint32_t>();
}

uint64_t ByteStreamAdapter::ReadUInt64()
{
    return ReadRaw<uint64_t>();
}

int8_t ByteStreamAdapter::ReadInt8()
{
    return static_cast<int8_t>(ReadRaw<uint8_t>());
}

int16_t ByteStreamAdapter::ReadInt16()
{
    return static_cast<int16_t>(ReadRaw<uint16_t>());
}

int32_t ByteStreamAdapter::ReadInt32()
{
    return static_cast<int32_t>(ReadRaw<uint32_t>());
}

int64_t ByteStreamAdapter::ReadInt64()
{
    return static_cast<int64_t>(ReadRaw<uint64_t>());
}

float ByteStreamAdapter::ReadFloat()
{
    // bit_cast keeps the exact bit pattern, where a numeric conversion would turn the stored
    // integer into a different number.
    return std::bit_cast<float>(ReadRaw<uint32_t>());
}

double ByteStreamAdapter::ReadDouble()
{
    return std::bit_cast<double>(ReadRaw<uint64_t>());
}

bool ByteStreamAdapter::ReadBool()
{
    // Any non-zero byte counts as true, although WriteBool stores only 0 or 1.
    return ReadRaw<uint8_t>() != 0;
}

void ByteStreamAdapter::WriteUInt8(uint8_t value)
{
    WriteRaw(value);
}

void ByteStreamAdapter::WriteUInt16(uint16_t value)
{
    WriteRaw(value);
}

void ByteStreamAdapter::WriteUInt32(uint32_t value)
{
    WriteRaw(value);
}

void ByteStreamAdapter::WriteUInt64(uint64_t value)
{
    WriteRaw(value);
}

void ByteStreamAdapter::WriteInt8(int8_t value)
{
    WriteRaw(static_cast<uint8_t>(value));
}

void ByteStreamAdapter::WriteInt16(int16_t value)
{
    WriteRaw(static_cast<uint16_t>(value));
}

void ByteStreamAdapter::WriteInt32(int32_t value)
{
    WriteRaw(static_cast<uint32_t>(value));
}

void ByteStreamAdapter::WriteInt64(int64_t value)
{
    WriteRaw(static_cast<uint64_t>(value));
}

void ByteStreamAdapter::WriteFloat(float value)
{
    WriteRaw(std::bit_cast<uint32_t>(value));
}

void ByteStreamAdapter::WriteDouble(double value)
{
    WriteRaw(std::bit_cast<uint64_t>(value));
}

void ByteStreamAdapter::WriteBool(bool value)
{
    WriteRaw(static_cast<uint8_t>(value ? 1 : 0));
}

// With a converter the whole array goes over in one call with element size 4; without one,
// ReadRun32 moves it in a single transfer.
void ByteStreamAdapter::ReadArray(uint32_t* values, size_t count)
{
    if (converter_ != nullptr)
    {
        converter_->Read(*stream_, values, sizeof(uint32_t), count);
        return;
    }
    ReadRun32(*stream_, values, count);
}

void ByteStreamAdapter::ReadArray(float* values, size_t count)
{
    if (converter_ != nullptr)
    {
        // Each float passes through ReadFloat, so the converter sees 32-bit unsigned values here
        // as it does for single floats.
        for (size_t i = 0; i < count; ++i)
        {
            values[i] = ReadFloat();
        }
        return;
    }
    ReadRun32(*stream_, values, count);
}

// Writes element by element, so a failure part way leaves the earlier elements in the stream.
void ByteStreamAdapter::WriteArray(const uint32_t* values, size_t count)
{
    for (size_t i = 0; i < count; ++i)
    {
        WriteRaw(values[i]);
    }
}

void ByteStreamAdapter::WriteArray(const float* values, size_t count)
{
    for (size_t i = 0; i < count; ++i)
    {
        WriteFloat(values[i]);
    }
}

// Element size 1 tells the converter that these are single bytes with no order to swap.
void ByteStreamAdapter::ReadBytes(void* buffer, size_t size)
{
    if (converter_ != nullptr)
    {
        converter_->Read(*stream_, buffer, 1, size);
        return;
    }
    stream_->ReadExact(buffer, size);
}

void ByteStreamAdapter::WriteBytes(const void* buffer, size_t size)
{
    if (converter_ != nullptr)
    {
        converter_->Write(*stream_, buffer, 1, size);
        return;
    }
    stream_->WriteExact(buffer, size);
}

void ByteStreamAdapter::WriteString(std::string_view text)
{
    // The prefix has 32 bits; a longer text would be stored with a truncated count and misplace
    // everything after it.
    if (text.size() > std::numeric_limits<uint32_t>::max())
    {
        throw ByteStream::Exception("string too long to store");
    }
    WriteUInt32(static_cast<uint32_t>(text.size()));
    WriteBytes(text.data(), text.size());
}

// The prefix counts 16-bit units, not bytes: without a converter u"AB" is stored as 02 00 00 00 41
// 00 42 00.
void ByteStreamAdapter::WriteString(std::u16string_view text)
{
    if (text.size() > std::numeric_limits<uint32_t>::max())
    {
        throw ByteStream::Exception("string too long to store");
    }
    WriteUInt32(static_cast<uint32_t>(text.size()));
    for (const char16_t unit : text)
    {
        WriteRaw(static_cast<uint16_t>(unit));
    }
}

// Returns the count in units, after checking it against the bytes left, so that a corrupt prefix
// is refused before a caller allocates or reads for it.
size_t ByteStreamAdapter::ReadStringLength(size_t unitSize)
{
    const uint32_t length = ReadUInt32();
    // Widened to 64 bits first: 0x80000000 units of 2 bytes would wrap to 0 in 32 bits and pass
    // the check.
    if (static_cast<uint64_t>(length) * unitSize > stream_->Remaining())
    {
        throw ByteStream::Exception("stored string length exceeds the data left");
    }
    return length;
}

void ByteStreamAdapter::Skip(uint64_t bytes)
{
    if (bytes == 0)
    {
        return;
    }
    // Seek takes a signed offset, so a larger count would turn negative and move backwards.
    // Seeking past the end is refused by the stream and becomes the same exception as a short
    // read.
    if (bytes > static_cast<uint64_t>(std::numeric_limits<int64_t>::max()) ||
        !stream_->Seek(static_cast<int64_t>(bytes), ByteStream::SeekOrigin::Current))
    {
        throw ByteStream::Exception("read past the end of the stream");
    }
}

void ByteStreamAdapter::ReadUnits(char16_t* out, size_t count)
{
    for (size_t i = 0; i < count; ++i)
    {
        out[i] = static_cast<char16_t>(ReadRaw<uint16_t>());
    }
}

// Cuts the text to fit but consumes all of it, so the next field is read from the right place. A
// stored length of 10 with a buffer of 8 keeps 7 characters, puts the terminator at index 7, skips
// 3 and returns 7.
size_t ByteStreamAdapter::ReadString(char* buffer, size_t bufferSize)
{
    if (bufferSize > 0)
    {
        // Terminated up front so that the buffer holds an empty string if reading the length
        // throws.
        buffer[0] = '\0';
    }
    const size_t length = ReadStringLength(1);
    // A buffer of size 0 has no room even for the terminator: nothing is stored and the whole text
    // is skipped.
    const size_t kept = bufferSize > 0 ? std::min(length, bufferSize - 1) : 0;
    ReadBytes(buffer, kept);
    if (bufferSize > 0)
    {
        buffer[kept] = '\0';
    }
    Skip(length - kept);
    return kept;
}

// `bufferSize` and the result count 16-bit units, including room for the terminator in the former.
size_t ByteStreamAdapter::ReadString(char16_t* buffer, size_t bufferSize)
{
    if (bufferSize > 0)
    {
        buffer[0] = u'\0';
    }
    const size_t length = ReadStringLength(2);
    const size_t kept = bufferSize > 0 ? std::min(length, bufferSize - 1) : 0;
    ReadUnits(buffer, kept);
    if (bufferSize > 0)
    {
        buffer[kept] = u'\0';
    }
    // Skip takes bytes, so 3 dropped units move the stream by 6.
    Skip(static_cast<uint64_t>(length - kept) * 2);
    return kept;
}

void ByteStreamAdapter::ReadString(std::string& out)
{
    const size_t length = ReadStringLength(1);
    // Unlike the overload with `maxLength`, this one refuses an overlong text instead of cutting
    // it; the stream is then left just behind the length prefix.
    if (length > kMaxStringLength)
    {
        throw ByteStream::Exception("stored string is longer than the limit");
    }
    // Filled in a local string first, so `out` keeps its old value if the read throws.
    std::string text(length, '\0');
    ReadBytes(text.data(), length);
    out = std::move(text);
}

void ByteStreamAdapter::ReadString(std::u16string& out)
{
    const size_t length = ReadStringLength(2);
    if (length > kMaxStringLength)
    {
        throw ByteStream::Exception("stored string is longer than the limit");
    }
    std::u16string text(length, u'\0');
    ReadUnits(text.data(), length);
    out = std::move(text);
}

// Keeps at most `maxLength` characters and skips the rest: 10 stored with a limit of 4 gives 4 and
// skips 6.
void ByteStreamAdapter::ReadString(std::string& out, size_t maxLength)
{
    const size_t length = ReadStringLength(1);
    const size_t kept = std::min(length, maxLength);
    std::string text(kept, '\0');
    ReadBytes(text.data(), kept);
    Skip(length - kept);
    out = std::move(text);
}

void ByteStreamAdapter::ReadString(std::u16string& out, size_t maxLength)
{
    const size_t length = ReadStringLength(2);
    const size_t kept = std::min(length, maxLength);
    std::u16string text(kept, u'\0');
    ReadUnits(text.data(), kept);
    // Both numbers are units, hence the factor 2; `out` is replaced only once the skip has
    // succeeded too.
    Skip(static_cast<uint64_t>(length - kept) * 2);
    out = std::move(text);
}
}  // namespace fs
