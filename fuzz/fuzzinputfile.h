#pragma once

// The file a fuzz target's reader opens: one per process in the temporary folder, rewritten
// with every input and removed at exit.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

class FuzzInputFile
{
public:
    // `stem` and `extension` name the file: afl2-fuzz-<stem>-<pid><extension>.
    FuzzInputFile(const char* stem, const char* extension)
        : m_path((std::filesystem::temp_directory_path() /
                  (std::string("afl2-fuzz-") + stem + "-" + std::to_string(::getpid()) + extension))
                     .string())
    {
    }
    ~FuzzInputFile()
    {
        std::error_code ignored;
        std::filesystem::remove(m_path, ignored);
    }
    FuzzInputFile(const FuzzInputFile&) = delete;
    FuzzInputFile& operator=(const FuzzInputFile&) = delete;

    // Replaces the file's bytes with the input; returns its path.
    const std::string& Write(const uint8_t* data, size_t size) const
    {
        std::ofstream out(m_path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
        return m_path;
    }
    const std::string& Path() const { return m_path; }

private:
    std::string m_path;
};
