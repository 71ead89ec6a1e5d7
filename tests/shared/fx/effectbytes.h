#pragma once

// Hand-made binary effect files for the reader's tests, value by value, little-endian. A test's
// own builder derives from EffectBytes<Itself> to add the bodies of its classes. Also the bytes
// of a whole file as the writer writes an object, and the object the reader makes of them.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/filesystem/ramstream.h"
#include "shared/fx/bytestream.h"

namespace fxtest
{
template <class Self>
class EffectBytes
{
public:
    Self& U8(uint8_t v)
    {
        data.push_back(v);
        return Me();
    }
    Self& U32(uint32_t v)
    {
        for (int i = 0; i < 4; ++i) data.push_back(static_cast<uint8_t>(v >> (8 * i)));
        return Me();
    }
    Self& F32(float v)
    {
        uint32_t bits = 0;
        std::memcpy(&bits, &v, sizeof(bits));
        return U32(bits);
    }
    Self& Str(const std::string& s)
    {
        U32(static_cast<uint32_t>(s.size()));
        data.insert(data.end(), s.begin(), s.end());
        return Me();
    }
    // A tag of a tagged stream: the name in a zero-padded field of the stream's width.
    Self& Tag(const char* name, uint32_t width)
    {
        const size_t at = data.size();
        data.resize(at + width, 0);
        std::memcpy(data.data() + at, name, std::min<size_t>(std::strlen(name), width - 1));
        return Me();
    }
    // Untagged stream header: magic, version and the number of path tables.
    Self& Header(uint32_t version, uint32_t tables = 0)
    {
        return U8(0).U32(0).U32(fx::kBinaryEffectMagic).U32(version).U32(tables);
    }

    std::vector<uint8_t> data;

private:
    Self& Me() { return static_cast<Self&>(*this); }
};

// The file the writer makes of the object (a failure is reported to the test).
inline std::vector<uint8_t> WriteEffectFile(FXBase* root)
{
    fs::RamStream stream;
    EXPECT_TRUE(stream.Open(256));
    std::string error;
    EXPECT_TRUE(fx::WriteBinaryEffect(stream, root, &error)) << error;
    return {stream.GetBuffer(), stream.GetBuffer() + stream.GetBufferLength()};
}

// The object the reader makes of the bytes; null when it refuses them.
inline FXBase* ReadEffectFile(const std::vector<uint8_t>& bytes, const char* source)
{
    fs::RamStream stream;
    EXPECT_TRUE(stream.Attach(bytes.data(), bytes.size()));
    return fx::ReadBinaryEffect(stream, source);
}
}  // namespace fxtest
