#pragma once

// The input form of the fuzz targets that feed datagrams to a station: a list of records, each
//   u8 sender (its low bit picks one of two sending sockets), u16 length (little-endian), bytes;
// a record cut short by the end of the input is dropped. The seed corpora are written in this
// form by the tests (tests/shared/network/session/sessionfuzzseeds_test.cpp).

#include <cstddef>
#include <cstdint>
#include <vector>

namespace fuzzsupport
{
struct DatagramRecord
{
    uint8_t sender = 0;
    std::vector<uint8_t> bytes;
};

inline std::vector<DatagramRecord> SplitDatagramRecords(const uint8_t* data, size_t size)
{
    std::vector<DatagramRecord> records;
    size_t at = 0;
    while (size - at >= 3)
    {
        const uint8_t sender = data[at];
        const size_t length = data[at + 1] | (static_cast<size_t>(data[at + 2]) << 8);
        at += 3;
        if (length > size - at)
        {
            break;
        }
        records.push_back({sender, std::vector<uint8_t>(data + at, data + at + length)});
        at += length;
    }
    return records;
}
}  // namespace fuzzsupport
