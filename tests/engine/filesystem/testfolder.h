#pragma once

// A fresh folder under the system's temporary folder for one test, removed with everything in
// it afterwards; helpers to put files there and to read a stream whole.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include "support/tempfolder.h"

#include "engine/filesystem/bytestream.h"

namespace fstest
{
using TestFolder = testsupport::TempFolder;

inline void WriteHostFile(const std::string& path, const std::string& content)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << content;
}

inline std::string ReadHostFile(const std::string& path)
{
    return testsupport::ReadFile(path);
}

// Everything from the stream's position to its end.
inline std::string ReadAll(fs::ByteStream& stream)
{
    std::string content;
    char buffer[256];
    for (size_t got = stream.Read(buffer, sizeof(buffer)); got > 0;
         got = stream.Read(buffer, sizeof(buffer)))
    {
        content.append(buffer, got);
    }
    return content;
}
}  // namespace fstest
