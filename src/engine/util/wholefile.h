#pragma once

// Whole-file reads and replacing writes for the settings files.

#include <cstddef>
#include <string>
#include <string_view>

namespace util
{
enum class ReadResult
{
    kOk,
    kMissing,   // the file does not exist
    kFailed,    // it exists but cannot be read
    kTooLarge,  // larger than the limit
};

// Reads the file into out (untouched unless kOk). error gets a line of text on failure.
ReadResult ReadWholeFile(const std::string& path, size_t maxBytes, std::string& out,
                         std::string& error);

// Writes data to "<path>.tmp", flushes it to the disk and renames it over path, so that the
// old file stays whole until the new one is complete. On failure the temporary file is
// removed, path is unchanged and error says why.
bool WriteFileReplacing(const std::string& path, std::string_view data, std::string& error);
}  // namespace util
