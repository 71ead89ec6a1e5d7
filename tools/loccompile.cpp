// loccompile: compiles a UTF-8 string table source into the binary table the localiser loads.
//
//   loccompile <source.txt> <table.stb>
//
// The table is written to a temporary file next to the target and renamed over it, so a
// failed run never leaves a half-written table. Exit code 0 on success, 1 on bad input or
// I/O failure, 2 on bad usage.

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include "engine/localizer/stringtable.h"
#include "engine/localizer/stringtablesource.h"

namespace
{
// A source is text; several times the largest table is a generous bound.
constexpr uintmax_t kMaxSourceBytes = 4 * loc::StringTable::kMaxFileBytes;

bool ReadSource(const std::string& path, std::string& text, std::string& error)
{
    std::error_code ec;
    const uintmax_t size = std::filesystem::file_size(path, ec);
    if (ec)
    {
        error = ec.message();
        return false;
    }
    if (size > kMaxSourceBytes)
    {
        error = "file too large";
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    std::string data(static_cast<size_t>(size), '\0');
    if (!in || !in.read(data.data(), static_cast<std::streamsize>(data.size())))
    {
        error = "cannot be read";
        return false;
    }
    text = std::move(data);
    return true;
}

bool WriteReplacing(const std::string& path, const std::vector<uint8_t>& bytes, std::string& error)
{
    const std::string temp = path + ".tmp";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        if (!out.write(reinterpret_cast<const char*>(bytes.data()),
                       static_cast<std::streamsize>(bytes.size())) ||
            !out.flush())
        {
            error = "cannot write " + temp;
            std::error_code ignored;
            std::filesystem::remove(temp, ignored);
            return false;
        }
    }
    std::error_code ec;
    std::filesystem::rename(temp, path, ec);
    if (ec)
    {
        error = "cannot replace " + path + ": " + ec.message();
        std::filesystem::remove(temp, ec);
        return false;
    }
    return true;
}
}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3)
    {
        std::fprintf(stderr, "usage: loccompile <source.txt> <table.stb>\n");
        return 2;
    }
    const std::string sourcePath = argv[1];
    const std::string tablePath = argv[2];

    std::string source;
    std::string error;
    if (!ReadSource(sourcePath, source, error))
    {
        std::fprintf(stderr, "loccompile: %s: %s\n", sourcePath.c_str(), error.c_str());
        return 1;
    }
    std::vector<uint8_t> table;
    if (!loc::StringTableSource::Compile(source, table, &error))
    {
        std::fprintf(stderr, "loccompile: %s: %s\n", sourcePath.c_str(), error.c_str());
        return 1;
    }
    if (!WriteReplacing(tablePath, table, error))
    {
        std::fprintf(stderr, "loccompile: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
