// The survival progress files: the wrapper of "Bastion.sav" and the compact progress file.

#include "game/gamemod/contentmanagement/bastionsavefile.h"

#include "engine/base/bytereader.h"
#include "engine/base/bytewriter.h"
#include "engine/base/crc.h"

namespace BastionSaveFile
{
namespace
{
// Serves both as the length that Wrap writes and as the least that Unwrap accepts.
constexpr uint32_t kChecksumLength = 4;
}  // namespace

std::vector<uint8_t> Wrap(std::span<const uint8_t> payload)
{
    std::vector<uint8_t> file;
    // The 12 bytes are the three 32-bit fields around the payload: its length, the checksum length
    // and the checksum. A payload of 100 bytes makes a file of 112.
    file.reserve(payload.size() + 12);
    base::ByteWriter out(file);
    out.WriteU32(static_cast<uint32_t>(payload.size()));
    out.WriteBytes(payload);
    out.WriteU32(kChecksumLength);
    out.WriteU32(CRC32Update(0, payload.data(), payload.size()));
    return file;
}

bool Unwrap(std::span<const uint8_t> file, std::vector<uint8_t>& payload)
{
    base::ByteReader in(file);
    uint32_t payloadLength = 0;
    std::span<const uint8_t> body;
    uint32_t checksumLength = 0;
    std::span<const uint8_t> checksum;
    // Each length is checked against the bytes that remain before anything is taken.
    if (!in.ReadU32(payloadLength) || !in.Take(payloadLength, body) ||
        !in.ReadU32(checksumLength) || checksumLength < kChecksumLength ||
        !in.Take(checksumLength, checksum))
    {
        return false;
    }
    // Only the first four bytes of the checksum block are compared, so a longer block is accepted
    // and its remaining bytes are ignored.
    base::ByteReader stored(checksum);
    uint32_t crc = 0;
    if (!stored.ReadU32(crc) || crc != CRC32Update(0, body.data(), body.size()))
    {
        return false;
    }
    // Assigned after the last check, which is why a refused file leaves `payload` unchanged.
    payload.assign(body.begin(), body.end());
    return true;
}
}  // namespace BastionSaveFile

namespace BastionLegacyFile
{
namespace
{
constexpr uint32_t kVersion = 1;
}  // namespace

bool Read(std::span<const uint8_t> bytes, uint64_t userId, Progress& out)
{
    // The 60 bytes are 4 for the version, 8 for the owner, 4 for the count, 5 × 8 for the pairs
    // and 4 for the CRC.
    if (bytes.size() != kSize)
    {
        return false;
    }
    base::ByteReader in(bytes);
    uint32_t version = 0;
    uint64_t owner = 0;
    Progress progress;
    uint32_t crc = 0;
    // The results of the single reads are not tested; HasFailed below covers them all at once.
    in.ReadU32(version);
    in.ReadU64(owner);
    in.ReadU32(progress.pairCount);
    for (auto& [prestige, experience] : progress.pairs)
    {
        in.ReadI32(prestige);
        in.ReadI32(experience);
    }
    in.ReadU32(crc);
    // The stored pair count is not judged here, so callers must limit it to kPairCount before they
    // index the pairs.
    if (in.HasFailed() || !in.IsAtEnd() || crc != CRC32Update(0, bytes.data(), bytes.size() - 4) ||
        version != kVersion || owner != userId)
    {
        return false;
    }
    out = progress;
    return true;
}
}  // namespace BastionLegacyFile
