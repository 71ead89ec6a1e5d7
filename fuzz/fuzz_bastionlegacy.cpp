// Fuzz target: the reader of the compact survival progress file ("steamdata01.dat"). The input
// is the file's bytes, read once for the owner it names (bytes 4-11) and once for another user.
// An accepted file is exactly 60 bytes long, holds its owner and a matching CRC; a refused one
// leaves the output as it was.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "engine/base/bytereader.h"
#include "engine/base/crc.h"
#include "game/gamemod/contentmanagement/bastionsavefile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::span<const uint8_t> bytes(data, size);
    uint64_t named = 0;
    base::ByteReader header(bytes);
    header.Skip(4);
    header.ReadU64(named);
    for (const uint64_t user : {named, named + 1})
    {
        BastionLegacyFile::Progress progress;
        progress.pairCount = 0xDEADBEEF;
        if (!BastionLegacyFile::Read(bytes, user, progress))
        {
            if (progress.pairCount != 0xDEADBEEF)
            {
                std::abort();
            }
            continue;
        }
        uint32_t stored = 0;
        base::ByteReader tail(bytes.subspan(size >= 4 ? size - 4 : 0));
        if (size != BastionLegacyFile::kSize || user != named || !tail.ReadU32(stored) ||
            stored != CRC32Update(0, data, size - 4))
        {
            std::abort();
        }
    }
    return 0;
}
