#pragma once

// What a party's received-data event carries: the sender, the sender's name as the account
// service gave it, and the bytes another station sent. Built on this machine from a received
// message; it has no wire form of its own.

#include <cstdint>
#include <string>
#include <vector>

namespace Net
{
struct ReceivedPartyData
{
    void Reset() { *this = ReceivedPartyData(); }

    uint64_t userID = 0;
    std::u16string name;
    std::vector<uint8_t> data;
};
}  // namespace Net
