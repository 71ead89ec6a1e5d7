#pragma once

// The downloader link's wire form for the tests and the fake downloader: one SOCK_SEQPACKET
// message of little-endian UTF-16 text ending in a 0 unit.

#include <sys/socket.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/base/utf.h"

namespace downloaderwire
{
inline std::vector<uint8_t> Encode(const std::string& text)
{
    std::vector<uint8_t> bytes;
    for (const char16_t unit : base::Utf8ToUtf16(text))
    {
        bytes.push_back(static_cast<uint8_t>(unit));
        bytes.push_back(static_cast<uint8_t>(unit >> 8));
    }
    bytes.push_back(0);
    bytes.push_back(0);
    return bytes;
}

inline bool SendText(int socket, const std::string& text)
{
    const std::vector<uint8_t> bytes = Encode(text);
    return send(socket, bytes.data(), bytes.size(), MSG_NOSIGNAL) ==
           static_cast<ssize_t>(bytes.size());
}

// One message; false when none waits (`flags` MSG_DONTWAIT) or the peer has gone.
inline bool ReceiveText(int socket, std::string& text, int flags)
{
    uint8_t buffer[8194];
    const ssize_t got = recv(socket, buffer, sizeof(buffer), flags);
    if (got <= 0)
    {
        return false;
    }
    std::u16string wide;
    for (ssize_t i = 0; i + 1 < got; i += 2)
    {
        const auto unit = static_cast<char16_t>(buffer[i] | (buffer[i + 1] << 8));
        if (unit == 0)
        {
            break;
        }
        wide.push_back(unit);
    }
    text = base::Utf16ToUtf8(wide);
    return true;
}
}  // namespace downloaderwire
