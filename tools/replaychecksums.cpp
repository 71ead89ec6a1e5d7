// replaychecksums: prints the checksum stream a replay carries, one line per recorded frame:
// "<frame> <checksum as 8 hex digits>" (0 when the frame carried none). The replay's header
// and chunks are skipped unchecked; each record is checked against the bytes that remain.
// With --commands each line also gives the commands sent before the frame and the CRC-32 of
// the frame's command items (stations and encoded commands), so two replays' command streams
// compare line by line: "<frame> <checksum> <commands before> <items CRC>".
//
//   replaychecksums [--commands] file.rec
//
// Exit code 0 when every record read, 1 when the file is malformed, 2 for bad arguments or a
// file that does not open.

#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/base/crc.h"
#include "engine/filesystem/chunky.h"
#include "engine/filesystem/filestream.h"

namespace
{
// The replay layout (docs/formats/replay.md).
constexpr int64_t kHeaderSize = 84;
constexpr int kTopLevelChunks = 3;
constexpr uint32_t kSyncCommandRecord = 0;
constexpr uint8_t kSyncCommandByte = 0x20;
constexpr uint32_t kMaxRecordLength = 1u << 24;

uint32_t ReadU32(const uint8_t* bytes)
{
    return static_cast<uint32_t>(bytes[0]) | (static_cast<uint32_t>(bytes[1]) << 8) |
           (static_cast<uint32_t>(bytes[2]) << 16) | (static_cast<uint32_t>(bytes[3]) << 24);
}

// Skips `count` chunks of this level (every chunk when count is negative).
void SkipChunks(fs::Chunky& reader, int count)
{
    fs::Chunky::ChunkHeader header;
    for (int i = 0; i != count && reader.PeekNextChunk(header); ++i)
    {
        if (header.IsFolder())
        {
            reader.ReadFolderChunk(header.GetId(), header.GetVersion());
            SkipChunks(reader, -1);
        }
        else
        {
            reader.ReadDataChunk(header.GetId(), header.GetVersion());
        }
        reader.PopChunk();
    }
}
}  // namespace

int main(int argc, char** argv)
{
    const bool commands = argc == 3 && std::string(argv[1]) == "--commands";
    if (argc != 2 && !commands)
    {
        std::fprintf(stderr, "usage: replaychecksums [--commands] file.rec\n");
        return 2;
    }
    const char* path = argv[argc - 1];
    auto stream = fs::FileStream::Open(path, fs::ByteStream::ModeRead);
    if (!stream)
    {
        std::fprintf(stderr, "replaychecksums: cannot open %s\n", path);
        return 2;
    }
    try
    {
        if (!stream->Seek(kHeaderSize))
        {
            throw fs::ByteStream::Exception("shorter than the replay header");
        }
        {
            // "POST", "SDSC" and "INFO"; the records follow the container.
            fs::Chunky reader(*stream, fs::Chunky::kPlatformNative);
            SkipChunks(reader, kTopLevelChunks);
        }
        std::vector<uint8_t> body;
        while (!stream->Eof())
        {
            uint8_t head[8];
            stream->ReadExact(head, sizeof(head));
            const uint32_t kind = ReadU32(head);
            const uint32_t length = ReadU32(head + 4);
            if (length > kMaxRecordLength || length > stream->Remaining())
            {
                throw fs::ByteStream::Exception("a record longer than the file");
            }
            body.resize(length);
            stream->ReadExact(body.data(), body.size());
            if (kind != kSyncCommandRecord)
            {
                continue;
            }
            if (length < 13 || body[0] != kSyncCommandByte)
            {
                throw fs::ByteStream::Exception("a frame record without its sync command");
            }
            if (commands)
            {
                std::printf("%" PRIu32 " %08" PRIX32 " %" PRIu32 " %08" PRIX32 "\n",
                            ReadU32(body.data() + 1), ReadU32(body.data() + 9),
                            ReadU32(body.data() + 5),
                            CRC32Update(0, body.data() + 13, body.size() - 13));
            }
            else
            {
                std::printf("%" PRIu32 " %08" PRIX32 "\n", ReadU32(body.data() + 1),
                            ReadU32(body.data() + 9));
            }
        }
    }
    catch (const fs::ByteStream::Exception& e)
    {
        std::fflush(stdout);
        std::fprintf(stderr, "replaychecksums: %s: %s (at byte %llu)\n", path, e.what(),
                     static_cast<unsigned long long>(stream->Tell()));
        return 1;
    }
    return 0;
}
