#pragma once

// Plain disk files, bypassing path aliases and archives (scripts named on the command line,
// file times of replays). Paths may use '\' or '/'; a part that is absent as spelt is looked up
// without regard to ASCII case, as the folder sources do.

#include <cstdint>
#include <string>

#include "engine/filesystem/bytestreamproxy.h"

namespace fs
{
class FilePathHDRaw
{
public:
    // ByteStream::ModeRead, ModeWrite or ModeReadWrite; an empty proxy when it does not open.
    static ByteStreamProxy UnaliasedFileOpen(const std::string& path, int32_t mode);
    // The time the file was last written, in seconds since 1970 (UTC).
    static bool UnaliasedFileTime(const std::string& path, int64_t& seconds);
};
}  // namespace fs
