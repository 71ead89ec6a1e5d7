// Fuzz target: the message buffer reader over arbitrary bytes (scalars, floats, 128-bit values,
// byte arrays, blobs, wide strings and 64-bit arrays). The leading bytes choose which
// field to read next from the rest. A failed read must leave the position where it was, and
// every field read must be written to a second buffer that reads back to the same values.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fuzzcheck.h"
#include "shared/assist/messagebuffer.h"

namespace
{
using fuzzsupport::Check;

constexpr int kFieldKinds = 11;

// Reads one field of the kind `op` from `in`, writes it to `out` and appends its value to
// `values`; false when the read fails.
bool CopyField(uint8_t op, MessageBuffer& in, MessageBuffer& out, std::u16string& values)
{
    switch (op % kFieldKinds)
    {
        case 0:
        {
            uint8_t value = 0;
            if (!in.ReadUInt8(value))
            {
                return false;
            }
            values += static_cast<char16_t>(value);
            return out.WriteUInt8(value);
        }
        case 1:
        {
            bool value = false;
            if (!in.ReadBool(value))
            {
                return false;
            }
            values += value ? u'T' : u'F';
            return out.WriteBool(value);
        }
        case 2:
        {
            uint16_t value = 0;
            if (!in.ReadUInt16(value))
            {
                return false;
            }
            values += static_cast<char16_t>(value);
            return out.WriteUInt16(value);
        }
        case 3:
        {
            uint32_t value = 0;
            if (!in.ReadUInt32(value))
            {
                return false;
            }
            values += static_cast<char16_t>(value);
            values += static_cast<char16_t>(value >> 16);
            return out.WriteUInt32(value);
        }
        case 4:
        {
            uint64_t value = 0;
            if (!in.ReadUInt64(value))
            {
                return false;
            }
            for (int shift = 0; shift < 64; shift += 16)
            {
                values += static_cast<char16_t>(value >> shift);
            }
            return out.WriteUInt64(value);
        }
        case 5:
        {
            std::string value;
            if (!in.ReadByteArray(value))
            {
                return false;
            }
            Check(value.size() <= MessageBuffer::kMaxByteArrayLength);
            values += static_cast<char16_t>(value.size());
            values.append(value.begin(), value.end());
            return out.WriteByteArray(value);
        }
        case 6:
        {
            std::u16string value;
            if (!in.ReadPrefixedWideString(value))
            {
                return false;
            }
            Check(value.size() * 2 <= in.GetBytes().size());
            values += static_cast<char16_t>(value.size());
            values += value;
            // Longer strings are never written; the copy simply ends before them.
            return out.WritePrefixedWideString(value);
        }
        case 7:
        {
            float value = 0;
            if (!in.ReadFloat(value))
            {
                return false;
            }
            uint32_t bits = 0;
            std::memcpy(&bits, &value, sizeof bits);
            values += static_cast<char16_t>(bits);
            values += static_cast<char16_t>(bits >> 16);
            return out.WriteFloat(value);
        }
        case 8:
        {
            MessageBuffer::Value128 value{};
            if (!in.Read128(value))
            {
                return false;
            }
            values.append(value.begin(), value.end());
            return out.Write128(value);
        }
        case 9:
        {
            std::string value;
            if (!in.ReadPrefixedBlob(value))
            {
                return false;
            }
            values += static_cast<char16_t>(value.size());
            values.append(value.begin(), value.end());
            // Longer blobs are never written; the copy simply ends before them.
            return out.WritePrefixedBlob(value);
        }
        default:
        {
            std::vector<uint64_t> value;
            if (!in.ReadPrefixedUInt64Array(value))
            {
                return false;
            }
            Check(value.size() <= MessageBuffer::kMaxUInt64ArrayCount);
            values += static_cast<char16_t>(value.size());
            for (const uint64_t item : value)
            {
                values += static_cast<char16_t>(item);
                values += static_cast<char16_t>(item >> 48);
            }
            return out.WritePrefixedUInt64Array(value);
        }
    }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const size_t opCount = size < 8 ? size : 8;
    const std::vector<uint8_t> ops(data, data + opCount);
    const std::vector<uint8_t> payload(data + opCount, data + size);

    MessageBuffer in(payload);
    MessageBuffer out;
    std::vector<uint8_t> copiedOps;
    std::u16string values;
    size_t copiedSize = 0;  // the bytes of the fields copied whole
    for (size_t round = 0; round < 64; ++round)
    {
        const uint8_t op = ops.empty() ? 0 : ops[round % ops.size()];
        const uint32_t before = in.GetPosition();
        const size_t valuesBefore = values.size();
        if (!CopyField(op, in, out, values))
        {
            if (values.size() == valuesBefore)
            {
                Check(in.GetPosition() == before);  // the read itself failed
            }
            values.resize(valuesBefore);
            break;
        }
        Check(in.GetPosition() > before);
        Check(in.GetPosition() + in.GetRemaining() == payload.size());
        copiedOps.push_back(op);
        copiedSize = out.GetBytes().size();
    }

    const std::vector<uint8_t> copied(out.GetBytes().begin(),
                                      out.GetBytes().begin() + static_cast<ptrdiff_t>(copiedSize));
    MessageBuffer reread(copied);
    MessageBuffer sink;
    std::u16string rereadValues;
    for (uint8_t op : copiedOps)
    {
        Check(CopyField(op, reread, sink, rereadValues));
    }
    Check(rereadValues == values);
    Check(reread.GetRemaining() == 0);
    return 0;
}
