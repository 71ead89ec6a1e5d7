#pragma once

// The custom badge exchange's message on the match message family 'TMCB': a request for an
// owner's custom badge (type 0) and the badge's file in answer (type 1). docs/formats/
// custombadge.md gives the layout. Written and read through MessageBuffer; every integer is
// little-endian, a 64-bit id its low 32-bit word first, a text or the file a 32-bit length of
// at most 0xFFFF followed by the bytes.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct CustomBadgeMessage
{
    static constexpr uint32_t kFamily = 0x544D4342;  // 'TMCB'
    static constexpr uint32_t kTypeRequest = 0;
    static constexpr uint32_t kTypeBadge = 1;
    static constexpr size_t kMaxLength = 0xFFFF;

    uint32_t type = kTypeRequest;
    uint64_t matchID = 0;
    uint64_t ownerID = 0;
    std::string path;           // the owner's badge path
    std::vector<uint8_t> data;  // type 1: the badge's file

    // The payload; false (nothing usable) when the path or the file is longer than kMaxLength:
    // the writer then puts 0 in that length's place and stops.
    bool Write(std::vector<uint8_t>& payload) const;
    // Reads the fields in order, the type from the first byte. Reading stops at a length above
    // kMaxLength or at a field that runs past the payload; the fields not reached stay unset
    // and the answer is false: such a message is ignored. A type other than 0 and 1 reads the
    // common fields and answers false.
    bool Read(const std::vector<uint8_t>& payload);

    friend bool operator==(const CustomBadgeMessage&, const CustomBadgeMessage&) = default;
};
