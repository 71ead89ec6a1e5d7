// physmake: writes a physics blueprint file of a Lua layout, checks one against its layout and
// prints one back (docs/formats/physicsblueprint.md).
//
//   physmake <layout.lua> <out>             the file, written beside its old copy and renamed
//   physmake --check <layout.lua> <file>    whether the file holds what the layout makes
//   physmake --dump <file>                  every part of the file, one line each
//
// Exits 0 on success, 1 on a usage error, 2 when the layout or the file does not read or the
// file cannot be written, 3 when a checked file differs from its layout.

#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "engine/util/wholefile.h"
#include "physicslayout.h"

namespace
{
int Usage()
{
    std::fprintf(stderr,
                 "usage: physmake <layout.lua> <out>\n"
                 "       physmake --check <layout.lua> <file>\n"
                 "       physmake --dump <file>\n");
    return 1;
}

bool MakeBytes(const std::string& layout, std::vector<uint8_t>& bytes)
{
    Phy::BluePrintFile file;
    std::string error;
    if (!physmake::ReadLayoutFile(layout, file, error))
    {
        std::fprintf(stderr, "physmake: %s\n", error.c_str());
        return false;
    }
    try
    {
        bytes = Phy::WriteBluePrintFile(file);
    }
    catch (const std::exception& e)
    {
        std::fprintf(stderr, "physmake: %s: %s\n", layout.c_str(), e.what());
        return false;
    }
    return true;
}

bool ReadFileBytes(const std::string& path, std::string& text)
{
    std::string error;
    if (util::ReadWholeFile(path, Phy::kMaxBluePrintFileBytes, text, error) !=
        util::ReadResult::kOk)
    {
        std::fprintf(stderr, "physmake: %s: %s\n", path.c_str(),
                     error.empty() ? "cannot be read" : error.c_str());
        return false;
    }
    return true;
}

int Make(const std::string& layout, const std::string& out)
{
    std::vector<uint8_t> bytes;
    if (!MakeBytes(layout, bytes))
    {
        return 2;
    }
    std::string error;
    if (!util::WriteFileReplacing(out, std::string(bytes.begin(), bytes.end()), error))
    {
        std::fprintf(stderr, "physmake: %s: %s\n", out.c_str(), error.c_str());
        return 2;
    }
    std::printf("physmake: %s: %zu bytes\n", out.c_str(), bytes.size());
    return 0;
}

int Check(const std::string& layout, const std::string& path)
{
    std::vector<uint8_t> bytes;
    std::string text;
    if (!MakeBytes(layout, bytes) || !ReadFileBytes(path, text))
    {
        return 2;
    }
    if (std::string(bytes.begin(), bytes.end()) != text)
    {
        std::fprintf(stderr, "physmake: %s differs from what %s makes\n", path.c_str(),
                     layout.c_str());
        return 3;
    }
    std::printf("physmake: %s matches %s\n", path.c_str(), layout.c_str());
    return 0;
}

int Dump(const std::string& path)
{
    std::string text;
    if (!ReadFileBytes(path, text))
    {
        return 2;
    }
    Phy::BluePrintFile file;
    try
    {
        Phy::ReadBluePrintFile(reinterpret_cast<const uint8_t*>(text.data()), text.size(), file);
    }
    catch (const std::exception& e)
    {
        std::fprintf(stderr, "physmake: %s: %s\n", path.c_str(), e.what());
        return 2;
    }
    std::fputs(physmake::DumpBluePrint(file).c_str(), stdout);
    return 0;
}
}  // namespace

int main(int argc, char** argv)
{
    if (argc == 4 && std::string(argv[1]) == "--check")
    {
        return Check(argv[2], argv[3]);
    }
    if (argc == 3 && std::string(argv[1]) == "--dump")
    {
        return Dump(argv[2]);
    }
    if (argc != 3 || argv[1][0] == '-')
    {
        return Usage();
    }
    return Make(argv[1], argv[2]);
}
