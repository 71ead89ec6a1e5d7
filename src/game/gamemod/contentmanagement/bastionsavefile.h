#pragma once

// The survival progress files of the account's remote storage (docs/formats/bastion.md).
//
// "Bastion.sav": payload length N (32 bits), the N payload bytes (BastionState's save form),
// the checksum length M (32 bits, written as 4) and M bytes whose first four are the CRC-32 of
// the payload.
//
// "steamdata01.dat", the compact progress file of an earlier release (read only, 60 bytes):
// version 1, the owner's 64-bit user id, a count of hero pairs, five (prestige level,
// experience) pairs for heroes 0 to 4, the CRC-32 of the first 56 bytes.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace BastionSaveFile
{
inline constexpr const char16_t* kFileName = u"Bastion.sav";

// The file around a payload.
std::vector<uint8_t> Wrap(std::span<const uint8_t> payload);
// The payload of a file: false (nothing written to `payload`) for a file whose lengths do not
// fit its size, whose checksum length is below 4 or whose checksum differs.
bool Unwrap(std::span<const uint8_t> file, std::vector<uint8_t>& payload);
}  // namespace BastionSaveFile

namespace BastionLegacyFile
{
inline constexpr const char16_t* kFileName = u"steamdata01.dat";
inline constexpr size_t kSize = 60;
inline constexpr int32_t kPairCount = 5;

struct Progress
{
    uint32_t pairCount = 0;  // as stored; at most kPairCount are used
    std::array<std::array<int32_t, 2>, kPairCount> pairs{};  // (prestige level, experience)
};

// The file's bytes as read: false unless exactly kSize bytes with a matching CRC-32, version 1
// and the given owner; `out` is then unchanged.
bool Read(std::span<const uint8_t> bytes, uint64_t userId, Progress& out);
}  // namespace BastionLegacyFile
