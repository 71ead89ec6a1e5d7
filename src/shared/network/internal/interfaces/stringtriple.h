#pragma once

// The mod and build identity that machines compare before one joins another's match or party.

#include <cstddef>
#include <cstdint>
#include <string>

class MessageBuffer;

namespace Net
{
class StringTriple
{
public:
    // Three empty counted texts, three 32-bit values and a flag.
    static constexpr size_t kMinWireBytes = 25;

    void Reset() { *this = StringTriple(); }
    // Field by field in the order below; false at the first field that fails.
    bool Write(MessageBuffer& out) const;
    bool Read(MessageBuffer& in);

    bool operator==(const StringTriple&) const = default;

    std::string modName;
    std::string modVersion;
    std::string modDllFile;
    uint32_t dataCRC = 0;
    uint32_t appBinaryCRC = 0;
    uint32_t modDllCRC = 0;
    bool isDevMode = false;
};
}  // namespace Net
