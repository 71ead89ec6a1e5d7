// replaychecksums: prints the checksum stream a replay carries, one line per recorded frame:
// "<frame> <checksum as 8 hex digits>" (0 when the frame carried none). The replay's header
// and chunks are skipped unchecked; each record is checked against the bytes that remain.
//
//   replaychecksums file.rec
//
// Exit code 0 when every record read, 1 when the file is malformed, 2 for bad arguments or a
// file that does not open.

#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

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
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: replaychecksums file.rec\n");
        return 2;
    }
    auto stream = fs::FileStream::Open(argv[1], fs::ByteStream::ModeRead);
    if (!stream)
    {
        std::fprintf(stderr, "replaychecksums: cannot open %s\n", argv[1]);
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
            std::printf("%" PRIu32 " %08" PRIX32 "\n", ReadU32(body.data() + 1),
                        ReadU32(body.data() + 9));
        }
    }
    catch (const fs::ByteStream::Exception& e)
    {
        std::fflush(stdout);
        std::fprintf(stderr, "replaychecksums: %s: %s (at byte %llu)\n", argv[1], e.what(),
                     static_cast<unsigned long long>(stream->Tell()));
        return 1;
    }
    return 0;
}
