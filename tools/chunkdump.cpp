// chunkdump: prints any chunk container as a tree of its chunks (type, id, version, size and
// name), with the first bytes of each data chunk in hex.
//
//   chunkdump [-o offset] [-p platformType] [-n previewBytes] file...
//
// -o skips bytes before the container (a replay has 84); -p reads a container of that
// platform type. Exit code 0 when every file read whole, 1 when one is malformed, 2 for bad
// arguments or a file that does not open.

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/filesystem/chunky.h"
#include "engine/filesystem/filestream.h"

namespace
{
struct Options
{
    uint64_t offset = 0;
    int32_t platformType = fs::Chunky::kPlatformNative;
    size_t previewBytes = 32;
    std::vector<std::string> files;
};

// Prints the start of the data chunk the reader has just entered, so ReadDataChunk must come
// first. A payload of 100 bytes with a limit of 40 gives rows of 16, 16 and 8 bytes, then "... 60
// more bytes"; with a limit of 0 only that last line is left.
void PrintPreview(fs::Chunky& reader, size_t depth, size_t previewBytes)
{
    fs::ByteStream& payload = reader.GetStream();
    const size_t total = static_cast<size_t>(payload.Length());
    const size_t shown = std::min(total, previewBytes);
    std::vector<uint8_t> bytes(shown);
    payload.ReadExact(bytes.data(), shown);
    for (size_t row = 0; row < shown; row += 16)
    {
        std::string hex;
        std::string text;
        for (size_t i = row; i < std::min(shown, row + 16); ++i)
        {
            // Holds two digits, a space and the terminator. Sixteen cells make 48 characters, the
            // field width below that keeps the text column aligned when the last row is short.
            char cell[4];
            std::snprintf(cell, sizeof(cell), "%02x ", bytes[i]);
            hex += cell;
            text += std::isprint(bytes[i]) != 0 ? static_cast<char>(bytes[i]) : '.';
        }
        std::printf("%*s%-48s %s\n", static_cast<int>(2 * depth + 2), "", hex.c_str(),
                    text.c_str());
    }
    if (total > shown)
    {
        std::printf("%*s... %zu more bytes\n", static_cast<int>(2 * depth + 2), "", total - shown);
    }
}

// Prints the chunks at the reader's current level and calls itself for folders. Each chunk entered
// is popped before the next peek, so the loop goes on with its sibling. A stream exception passes
// through all levels and is caught in DumpFile.
void DumpLevel(fs::Chunky& reader, size_t depth, const Options& options)
{
    fs::Chunky::ChunkHeader header;
    while (reader.PeekNextChunk(header))
    {
        std::printf("%*s%s '%s' v%u", static_cast<int>(2 * depth), "",
                    header.IsFolder() ? "FOLD" : "DATA", header.GetId().ToString().c_str(),
                    header.GetVersion());
        if (header.GetMinReaderVersion() != fs::Chunky::kAnyReader)
        {
            std::printf(" (reader %d)", header.GetMinReaderVersion());
        }
        std::printf(" size %u", header.GetSize());
        if (!header.GetName().empty())
        {
            std::printf(" \"%s\"", header.GetName().c_str());
        }
        std::printf("\n");
        if (header.IsFolder())
        {
            // The peeked id and version are handed straight back, since the tool takes whatever
            // chunk comes next instead of expecting a certain one.
            reader.ReadFolderChunk(header.GetId(), header.GetVersion());
            DumpLevel(reader, depth + 1, options);
        }
        else
        {
            reader.ReadDataChunk(header.GetId(), header.GetVersion());
            PrintPreview(reader, depth, options.previewBytes);
        }
        reader.PopChunk();
    }
}

int DumpFile(const std::string& path, const Options& options)
{
    auto stream = fs::FileStream::Open(path, fs::ByteStream::ModeRead);
    if (!stream)
    {
        std::fprintf(stderr, "chunkdump: cannot open %s\n", path.c_str());
        return 2;
    }
    std::printf("%s\n", path.c_str());
    if (options.offset > 0 && !stream->Seek(static_cast<int64_t>(options.offset)))
    {
        std::fprintf(stderr, "chunkdump: %s is shorter than the offset\n", path.c_str());
        return 1;
    }
    try
    {
        fs::Chunky reader(*stream, options.platformType);
        DumpLevel(reader, 1, options);
        // Bytes after the last chunk are mentioned but are no error: the result stays 0.
        if (!stream->Eof())
        {
            std::printf("  (%llu bytes of other data follow)\n",
                        static_cast<unsigned long long>(stream->Remaining()));
        }
    }
    catch (const fs::ByteStream::Exception& e)
    {
        // Flushing first puts the message after the part of the tree already printed when both
        // outputs go to the same place. The stream was opened outside the try block, so its
        // position can still be asked for here.
        std::fflush(stdout);
        std::fprintf(stderr, "chunkdump: %s: %s (at byte %llu)\n", path.c_str(), e.what(),
                     static_cast<unsigned long long>(stream->Tell()));
        return 1;
    }
    return 0;
}

// Base 0 lets strtoull take hexadecimal and octal too: 84, 0x54 and 0124 give the same value. Text
// without digits, or with anything after them as in `12k`, is refused.
bool ParseNumber(const char* text, uint64_t& value)
{
    char* end = nullptr;
    value = std::strtoull(text, &end, 0);
    return end != text && *end == '\0';
}

bool ParseArguments(int argc, char** argv, Options& options)
{
    for (int i = 1; i < argc; ++i)
    {
        const std::string arg = argv[i];
        uint64_t value = 0;
        // An option at the very end has no value, so it falls through to the next branch and is
        // refused like an unknown one.
        if ((arg == "-o" || arg == "-p" || arg == "-n") && i + 1 < argc)
        {
            if (!ParseNumber(argv[++i], value))
            {
                return false;
            }
            if (arg == "-o")
            {
                options.offset = value;
            }
            else if (arg == "-p")
            {
                options.platformType = static_cast<int32_t>(value);
            }
            else
            {
                options.previewBytes = static_cast<size_t>(value);
            }
        }
        else if (!arg.empty() && arg[0] == '-')
        {
            return false;
        }
        else
        {
            options.files.push_back(arg);
        }
    }
    return !options.files.empty();
}
}  // namespace

int main(int argc, char** argv)
{
    Options options;
    if (!ParseArguments(argc, argv, options))
    {
        std::fprintf(stderr,
                     "usage: chunkdump [-o offset] [-p platformType] [-n previewBytes] file...\n");
        return 2;
    }
    int result = 0;
    for (const std::string& file : options.files)
    {
        // A failed file does not stop the run, and the largest code wins: results of 0, 2 and 1
        // exit with 2.
        result = std::max(result, DumpFile(file, options));
    }
    return result;
}
