// nistool: makes cinematic files of Lua descriptions and prints them back
// (docs/formats/cinematicdescription.md, docs/formats/cinematic.md).
//
//   nistool make <description.lua> <out.nis>   the file, written beside its old copy and
//                                              renamed over it
//   nistool dump <file.nis>                    header, streams, keys, events, remain squads
//
// Exits 0 on success, 1 on a usage error, 2 when the description or the file does not read or
// the file cannot be written.

#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "engine/filesystem/ramstream.h"
#include "engine/util/wholefile.h"
#include "game/nis/cinematic.h"
#include "game/nis/event.h"
#include "game/nis/streamfactory.h"
#include "nisdescription.h"

namespace
{
// The size limit Dump passes when reading its input: 64 << 20 is 67,108,864 bytes.
constexpr size_t kMaxFileBytes = size_t{64} << 20;

int Usage()
{
    std::fprintf(stderr,
                 "usage: nistool make <description.lua> <out.nis>\n"
                 "       nistool dump <file.nis>\n");
    return 1;
}

// Builds the whole file in memory before touching the output path, so a bad description or a
// stream that cannot be saved leaves an existing output file as it was.
int Make(const NIS::StreamFactoryRegistry& registry, const std::string& description,
         const std::string& out)
{
    std::string error;
    const std::unique_ptr<NIS::Cinematic> cinematic =
        nistool::ReadDescriptionFile(description, registry, error);
    if (cinematic == nullptr)
    {
        std::fprintf(stderr, "nistool: %s\n", error.c_str());
        return 2;
    }
    std::vector<uint8_t> bytes;
    if (!nistool::WriteCinematicFile(*cinematic, bytes))
    {
        std::fprintf(stderr, "nistool: %s: a stream cannot be saved\n", description.c_str());
        return 2;
    }
    // The iterator pair carries the length, so zero bytes in the binary data are kept.
    if (!util::WriteFileReplacing(out, std::string(bytes.begin(), bytes.end()), error))
    {
        std::fprintf(stderr, "nistool: %s: %s\n", out.c_str(), error.c_str());
        return 2;
    }
    std::printf("nistool: %s: %zu bytes, %zu streams\n", out.c_str(), bytes.size(),
                cinematic->GetStreamCount());
    return 0;
}

int Dump(const NIS::StreamFactoryRegistry& registry, const std::string& path)
{
    std::string text;
    std::string error;
    if (util::ReadWholeFile(path, kMaxFileBytes, text, error) != util::ReadResult::kOk)
    {
        // The reader may fail without filling in error, so a fixed text stands in for an empty
        // one.
        std::fprintf(stderr, "nistool: %s: %s\n", path.c_str(),
                     error.empty() ? "cannot be read" : error.c_str());
        return 2;
    }
    // text is declared before stream and so outlives it, and it must not be changed while the
    // cinematic is being read.
    fs::RamStream stream;
    if (!stream.Attach(text.data(), text.size()))
    {
        std::fprintf(stderr, "nistool: %s: cannot be read\n", path.c_str());
        return 2;
    }
    std::unique_ptr<NIS::Cinematic> cinematic;
    // A bad file can show itself in two ways, as an exception or as a null result; both end in
    // exit code 2.
    try
    {
        cinematic = NIS::ReadCinematic(stream, registry, NIS::EventIdCounter::Get());
    }
    catch (const std::exception& e)
    {
        std::fprintf(stderr, "nistool: %s: not a cinematic file: %s\n", path.c_str(), e.what());
        return 2;
    }
    if (cinematic == nullptr)
    {
        std::fprintf(stderr, "nistool: %s: not a cinematic file\n", path.c_str());
        return 2;
    }
    std::fputs(nistool::DumpCinematic(*cinematic).c_str(), stdout);
    return 0;
}
}  // namespace

int main(int argc, char** argv)
{
    const std::string command = argc > 1 ? argv[1] : "";
    // The argument count must match the command exactly, counting the program's name: 4 for make
    // and 3 for dump. This is what lets the last line use argv[2] and argv[3] unchecked.
    if (!((command == "make" && argc == 4) || (command == "dump" && argc == 3)))
    {
        return Usage();
    }
    // The counter is reset and the factories are registered before either command runs, since both
    // commands read through this registry and Dump also hands the counter to the reader.
    NIS::EventIdCounter::Reset();
    NIS::StreamFactoryRegistry registry;
    NIS::RegisterStreamFactories(registry, nullptr);
    return command == "make" ? Make(registry, argv[2], argv[3]) : Dump(registry, argv[2]);
}
