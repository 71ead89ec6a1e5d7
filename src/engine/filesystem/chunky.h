#pragma once

// The chunked container every persistent format is built from: folder chunks hold further
// chunks, data chunks hold values; each chunk has a four-character id, a version and an
// optional name. The byte layout is described in docs/formats/chunky.md.
//
// One Chunky either writes or reads, decided by its first call. The container header is
// written (or checked) at the stream position of that first call; chunks follow. Reading
// checks every header against the chunk that encloses it and throws Chunky::Exception on
// anything malformed; the values inside a data chunk are read through GetAdapter(), which
// cannot read past the end of that chunk.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/filesystem/bytestream.h"
#include "engine/filesystem/bytestreamadapter.h"
#include "engine/filesystem/bytestreamconverter.h"

namespace fs
{
// A four-character chunk id. The value is that of the C multi-character constant of the same
// letters ('MTRL' is 0x4D54524C), so ids can be given as numbers or as text ("MTRL").
class ChunkId
{
public:
    constexpr ChunkId() = default;
    constexpr ChunkId(uint32_t value) : value_(value) {}  // NOLINT: ids are numbers too
    template <size_t N>
    constexpr ChunkId(const char (&text)[N]) : value_(FromText({text, N - 1}).value_)  // NOLINT
    {
        static_assert(N >= 2 && N <= 5, "a chunk id has one to four characters");
    }
    // One to four characters; others give the id 0, which is never valid.
    static constexpr ChunkId FromText(std::string_view text)
    {
        if (text.empty() || text.size() > 4)
        {
            return ChunkId(0u);
        }
        uint32_t value = 0;
        for (const char c : text)
        {
            value = (value << 8) | static_cast<uint8_t>(c);
        }
        return ChunkId(value);
    }

    constexpr uint32_t Value() const { return value_; }
    // The letters, with unprintable bytes shown as '?' (leading zero bytes of a short id are
    // left out).
    std::string ToString() const;
    // Printable ASCII letters, possibly after leading zero bytes; not all zero.
    bool IsValid() const;

    friend constexpr bool operator==(ChunkId a, ChunkId b) { return a.value_ == b.value_; }

private:
    uint32_t value_ = 0;
};

class Chunky
{
public:
    // Platform types: how values inside data chunks are stored.
    static constexpr int32_t kPlatformNative = 0;   // little-endian, no converter
    static constexpr int32_t kPlatformSwapped = 1;  // most significant byte first
    static constexpr uint32_t kFormatVersion = 1;
    static constexpr size_t kMaxDepth = 64;
    static constexpr size_t kMaxNameLength = 1024;  // bytes
    static constexpr int32_t kAnyReader = -1;       // a data chunk every reader may read

    // Malformed or unexpected container contents, or a misuse of the writer.
    class Exception : public ByteStream::Exception
    {
    public:
        using ByteStream::Exception::Exception;
    };

    enum class ChunkType
    {
        Folder,
        Data,
    };

    class ChunkHeader
    {
    public:
        ChunkType GetType() const { return type_; }
        bool IsFolder() const { return type_ == ChunkType::Folder; }
        ChunkId GetId() const { return id_; }
        uint32_t GetVersion() const { return version_; }
        // The oldest reader version that may read the chunk (kAnyReader for all).
        int32_t GetMinReaderVersion() const { return minReaderVersion_; }
        // Payload bytes after the header (all children of a folder).
        uint32_t GetSize() const { return size_; }
        const std::string& GetName() const { return name_; }

    private:
        friend class Chunky;

        ChunkType type_ = ChunkType::Data;
        ChunkId id_;
        uint32_t version_ = 0;
        int32_t minReaderVersion_ = kAnyReader;
        uint32_t size_ = 0;
        std::string name_;
    };

    explicit Chunky(ByteStream& stream, int32_t platformType = kPlatformNative);
    ~Chunky();
    Chunky(const Chunky&) = delete;
    Chunky& operator=(const Chunky&) = delete;

    // Writing: each call opens a chunk inside the one last opened; PopChunk closes it.
    void WriteFolderChunk(ChunkId id, uint32_t version);
    void WriteFolderChunkName(ChunkId id, uint32_t version, std::string_view name);
    // `minReaderVersion`: a reader that asks for an older version is refused.
    void WriteDataChunk(ChunkId id, uint32_t version, int32_t minReaderVersion = kAnyReader,
                        std::string_view name = {});

    // Reading: enter the next chunk, which must have this kind and id. `version` is the
    // newest version the caller knows; newer chunks are accepted unless they say otherwise.
    ChunkHeader ReadFolderChunk(ChunkId id, uint32_t version);
    ChunkHeader ReadDataChunk(ChunkId id, uint32_t version);
    // Reports the next chunk of the enclosing folder without moving; false at its end.
    bool PeekNextChunk(ChunkHeader& header);
    bool PeekNextChunk(ChunkHeader& header, bool);  // the flag of the older call form is unused
    // Passes over the next chunk whole; false when there is none.
    bool SkipNextChunk();
    // Skips chunks until the next one has this id; false (and nothing skipped) when none has.
    bool FindNextChunk(ChunkId id, ChunkHeader* header = nullptr);

    // A 32-bit count read from the current data chunk, refused (Chunky::Exception naming
    // `what`) when the chunk's bytes left cannot hold that many items of at least
    // `minItemBytes` bytes each; so nothing is ever sized from a count the file cannot back.
    uint32_t ReadCount(uint64_t minItemBytes, const char* what);
    // The same check for a count read otherwise, against `bytesLeft`.
    static void CheckCount(uint64_t count, uint64_t bytesLeft, uint64_t minItemBytes,
                           const char* what);

    // Leaves the chunk last entered: a writer closes it, a reader skips what was not read.
    void PopChunk();
    size_t GetDepth() const { return frames_.size(); }
    // The chunk last entered; null at the top level.
    const ChunkHeader* GetCurrentChunk() const;

    // The values of the current data chunk, and the byte stream under them, whose positions
    // count from the start of the chunk's payload.
    ByteStreamAdapter& GetAdapter() { return adapter_; }
    ByteStream& GetStream();
    ByteStreamConverter* GetConverter() const { return converter_.get(); }
    int32_t GetPlatformType() const { return platformType_; }

private:
    class PayloadStream;
    struct Frame
    {
        ChunkHeader header;
        uint64_t headerStart = 0;
        uint64_t payloadStart = 0;
        uint64_t end = 0;     // reading: end of the payload
        uint64_t extent = 0;  // writing: payload bytes written so far
    };
    enum class Direction
    {
        Unset,
        Reading,
        Writing,
    };

    void BeginWriting();
    void BeginReading();
    void CheckPlatformType() const;
    void PushChunk(ChunkType type, ChunkId id, uint32_t version, int32_t minReaderVersion,
                   std::string_view name);
    void WriteContainerHeader();
    ChunkHeader EnterChunk(ChunkType type, ChunkId id, uint32_t version);
    // Reads the header at the current position; false at the end of the enclosing chunk.
    bool ReadChunkHeader(ChunkHeader& header);
    uint64_t EnclosingEnd() const;
    void SeekTo(uint64_t position);
    Frame* CurrentDataFrame();

    ByteStream* stream_;
    int32_t platformType_;
    Direction mode_ = Direction::Unset;
    uint64_t containerStart_ = 0;
    std::vector<Frame> frames_;
    std::unique_ptr<ByteStreamConverter> converter_;
    std::unique_ptr<PayloadStream> payload_;
    ByteStreamAdapter adapter_;
};
}  // namespace fs
