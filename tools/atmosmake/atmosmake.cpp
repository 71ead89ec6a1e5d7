// atmosmake: makes an atmosphere file of a Lua description, and prints one back
// (docs/formats/atmosphere.md).
//
//   atmosmake <desc.lua> <out>     the file, written beside its old copy and renamed over it
//   atmosmake --dump <file>        every chunk and every block of the file
//
// Exits 0 on success, 1 on a usage error, 2 when the description or the file does not read or
// the file cannot be written.

#include <cstdio>
#include <string>
#include <vector>

#include "atmospheredescription.h"
#include "engine/util/wholefile.h"
#include "shared/renderanim/atmospherestate.h"

namespace
{
constexpr size_t kMaxFileBytes = size_t{64} << 20;

int Usage()
{
    std::fprintf(stderr,
                 "usage: atmosmake <desc.lua> <out>\n"
                 "       atmosmake --dump <file>\n");
    return 1;
}

int Make(const std::string& description, const std::string& out)
{
    ra::Atmosphere atmosphere;
    std::string error;
    if (!atmosmake::ReadDescriptionFile(description, atmosphere, error))
    {
        std::fprintf(stderr, "atmosmake: %s\n", error.c_str());
        return 2;
    }
    const std::vector<uint8_t> bytes = atmosmake::WriteAtmosphereFile(atmosphere);
    if (!util::WriteFileReplacing(out, std::string(bytes.begin(), bytes.end()), error))
    {
        std::fprintf(stderr, "atmosmake: %s: %s\n", out.c_str(), error.c_str());
        return 2;
    }
    std::printf("atmosmake: %s: %zu bytes\n", out.c_str(), bytes.size());
    return 0;
}

int Dump(const std::string& path)
{
    std::string text;
    std::string error;
    if (util::ReadWholeFile(path, kMaxFileBytes, text, error) != util::ReadResult::kOk)
    {
        std::fprintf(stderr, "atmosmake: %s: %s\n", path.c_str(),
                     error.empty() ? "cannot be read" : error.c_str());
        return 2;
    }
    const std::vector<uint8_t> bytes(text.begin(), text.end());
    std::string dump;
    if (!atmosmake::DumpAtmosphereFile(bytes, dump, error))
    {
        std::fprintf(stderr, "atmosmake: %s: %s\n", path.c_str(), error.c_str());
        return 2;
    }
    std::fputs(dump.c_str(), stdout);
    return 0;
}
}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3)
    {
        return Usage();
    }
    const std::string first = argv[1];
    if (first == "--dump")
    {
        return Dump(argv[2]);
    }
    if (!first.empty() && first[0] == '-')
    {
        return Usage();
    }
    return Make(first, argv[2]);
}
