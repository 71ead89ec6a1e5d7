/*
 * Folds memory or a whole file into a running CRC-32; CRCAddFile passes each block's result to
 * CRC32Update as the next starting value.
 */
#include "engine/base/crc.h"

#include <cstring>

#include "engine/base/crc32kernels.h"

uint32_t CRC32Update(uint32_t previous, const void* data, size_t length)
{
    if (length == 0)
    {
        return previous;
    }
    if (data == nullptr)
    {
        return 0;
    }
    return CRC32Kernels::UpdateFastest(previous, static_cast<const uint8_t*>(data), length);
}

bool CRCAddFile(CRC& state, std::FILE* file)
{
    if (file == nullptr || std::fseek(file, 0, SEEK_SET) != 0)
    {
        return false;
    }
    constexpr size_t kBlockSize = 4096;
    uint8_t block[kBlockSize];
    for (;;)
    {
        const size_t got = std::fread(block, 1, kBlockSize, file);
        if (got == 0)
        {
            break;
        }
        state.crc = CRC32Update(state.crc, block, got);
        state.byteCount += static_cast<uint32_t>(got);
    }
    // fread returns 0 both at the end of the file and on an error, so the error flag tells them
    // apart.
    return std::ferror(file) == 0;
}
