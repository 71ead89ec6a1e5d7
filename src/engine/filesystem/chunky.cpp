/*
 * Writes and reads nested chunks over one seekable stream, with a stack of frames recording where
 * each open chunk lies. The first chunk call fixes the direction and handles the container header.
 * Writing puts down a chunk header with a placeholder size, lets values or child chunks follow,
 * and patches the size when the chunk is popped. Reading checks a header against its enclosing
 * chunk, pushes a frame with the payload's end, and seeks to that end on popping. Values pass from
 * the adapter through PayloadStream, which looks up the top frame on each call, so they work only
 * inside a data chunk.
 */
#include "engine/filesystem/chunky.h"

#include <algorithm>
#include <iterator>
#include <limits>
#include <span>

#include "engine/base/bytereader.h"
#include "engine/base/bytewriter.h"

namespace fs
{
namespace
{
constexpr uint8_t kContainerTag[8] = {'A', 'F', 'L', '2', 'C', 'H', 'N', 'K'};
// The eight tag bytes, then a 32-bit format version and a 32-bit platform type.
constexpr size_t kContainerHeaderSize = 16;
// Six 32-bit fields: chunk type, id, version, minimum reader version, size and name length.
constexpr size_t kChunkHeaderSize = 24;  // without the name
// Four 32-bit fields come before the size, so this must change with the field order in PushChunk
// and ReadChunkHeader.
constexpr size_t kSizeFieldOffset = 16;
constexpr uint32_t kUnfinishedSize = 0xFFFFFFFFu;  // a writer that never closed the chunk
constexpr ChunkId kFolderTag("FOLD");
constexpr ChunkId kDataTag("DATA");

const char* TypeName(Chunky::ChunkType type)
{
    return type == Chunky::ChunkType::Folder ? "folder" : "data";
}

[[noreturn]] void Fail(const std::string& message)
{
    throw Chunky::Exception("chunk container: " + message);
}

// Reads from the container's stream, reporting a short read as a container error.
void ReadOrFail(ByteStream& stream, void* buffer, size_t size, const char* what)
{
    if (stream.Read(buffer, size) != size)
    {
        Fail(std::string("truncated ") + what);
    }
}

std::string Quoted(ChunkId id)
{
    return "'" + id.ToString() + "'";
}
}  // namespace

std::string ChunkId::ToString() const
{
    std::string text;
    for (int i = 3; i >= 0; --i)
    {
        const uint8_t c = static_cast<uint8_t>(value_ >> (8 * i));
        // Leading zero bytes are dropped, but the last byte is kept even when zero, so the text is
        // not empty: 0x00414243 gives "ABC" and 0 gives "?".
        if (c == 0 && text.empty() && i > 0)
        {
            continue;
        }
        text.push_back(c >= 0x20 && c <= 0x7E ? static_cast<char>(c) : '?');
    }
    return text;
}

bool ChunkId::IsValid() const
{
    bool started = false;
    for (int i = 3; i >= 0; --i)
    {
        const uint8_t c = static_cast<uint8_t>(value_ >> (8 * i));
        // Zero bytes are accepted only ahead of the first letter: 0x00414243 passes, while
        // 0x41420000 fails at its third byte. An id of 0 never starts and is refused at the end.
        if (c == 0 && !started)
        {
            continue;
        }
        started = true;
        if (c < 0x20 || c > 0x7E)
        {
            return false;
        }
    }
    return started;
}

// The bytes of the current data chunk: reads stop at its end, positions count from its start.
class Chunky::PayloadStream : public ByteStream
{
public:
    // Holds no position or bounds of its own; both come from the owner's stream and top frame, so
    // one object serves each data chunk in turn.
    explicit PayloadStream(Chunky& owner) : owner_(owner) {}

    size_t Read(void* buffer, size_t size) override
    {
        Frame* frame = owner_.CurrentDataFrame();
        if (size == 0)
        {
            return 0;
        }
        if (frame == nullptr || owner_.mode_ != Direction::Reading)
        {
            SetError();
            return 0;
        }
        const size_t count = static_cast<size_t>(std::min<uint64_t>(size, Remaining()));
        const size_t got = owner_.stream_->Read(buffer, count);
        // Compared with the size asked for, not the clamped count: asking for 16 bytes with 10
        // left returns 10 and still sets the error.
        if (got < size)
        {
            SetError();
        }
        return got;
    }

    size_t Write(const void* buffer, size_t size) override
    {
        Frame* frame = owner_.CurrentDataFrame();
        if (size == 0)
        {
            return 0;
        }
        if (frame == nullptr || owner_.mode_ != Direction::Writing)
        {
            SetError();
            return 0;
        }
        const size_t put = owner_.stream_->Write(buffer, size);
        // A high-water mark, so going back to overwrite does not shrink the chunk: after 100
        // bytes, a seek to 8 and a 4-byte write leave the position at 12 and the extent at 100.
        frame->extent = std::max(frame->extent, Tell());
        if (put < size)
        {
            SetError();
        }
        return put;
    }

    bool Seek(int64_t offset, SeekOrigin origin) override
    {
        Frame* frame = owner_.CurrentDataFrame();
        if (frame == nullptr)
        {
            SetError();
            return false;
        }
        const uint64_t length = Length();
        const uint64_t base = origin == SeekOrigin::Begin     ? 0
                              : origin == SeekOrigin::Current ? Tell()
                                                              : length;
        // Targets must lie between 0 and the length, so a writer cannot leave a gap. Adding 1
        // before negating keeps the smallest int64_t from overflowing. From base 5, offset -5
        // gives 4 < 5 and lands on 0, while -6 gives 5 < 5 and is refused.
        const bool fits = offset < 0 ? static_cast<uint64_t>(-(offset + 1)) < base
                                     : static_cast<uint64_t>(offset) <= length - base;
        if (!fits ||
            !owner_.stream_->Seek(static_cast<int64_t>(frame->payloadStart + base) + offset))
        {
            SetError();
            return false;
        }
        return true;
    }

    uint64_t Tell() const override
    {
        const Frame* frame = owner_.CurrentDataFrame();
        const uint64_t position = owner_.stream_->Tell();
        // A position ahead of the payload counts as 0; the unsigned subtraction would otherwise
        // wrap to a huge value.
        return frame != nullptr && position > frame->payloadStart ? position - frame->payloadStart
                                                                  : 0;
    }

    uint64_t Length() const override
    {
        const Frame* frame = owner_.CurrentDataFrame();
        if (frame == nullptr)
        {
            return 0;
        }
        // A reader's length is fixed by the chunk header; a writer's grows with what has been
        // written.
        return owner_.mode_ == Direction::Reading ? frame->end - frame->payloadStart
                                                  : std::max(frame->extent, Tell());
    }

    int32_t GetMode() const override
    {
        if (owner_.CurrentDataFrame() == nullptr)
        {
            return ModeNone;
        }
        return owner_.mode_ == Direction::Reading ? ModeRead : ModeWrite;
    }

    void ReadExact(void* buffer, size_t size) override
    {
        const Frame* frame = owner_.CurrentDataFrame();
        if (frame == nullptr || owner_.mode_ != Direction::Reading)
        {
            Fail("values read outside a data chunk being read");
        }
        // What remains of the payload, from the frame itself (the hot path of every value read).
        const uint64_t position = std::max(owner_.stream_->Tell(), frame->payloadStart);
        // Compared by subtraction, so a huge size cannot overflow a sum. Unlike Read, this refuses
        // the whole request before taking a byte.
        if (position > frame->end || size > frame->end - position)
        {
            Fail("read past the end of data chunk " + Quoted(frame->header.GetId()));
        }
        ReadOrFail(*owner_.stream_, buffer, size, "data chunk payload");
    }

    void WriteExact(const void* buffer, size_t size) override
    {
        Frame* frame = owner_.CurrentDataFrame();
        if (frame == nullptr || owner_.mode_ != Direction::Writing)
        {
            Fail("values written outside a data chunk being written");
        }
        owner_.stream_->WriteExact(buffer, size);
        // Skipped when the write throws, so the extent counts completed exact writes only.
        frame->extent = std::max(frame->extent, Tell());
    }

    const uint8_t* Lock(size_t size) override
    {
        // The bound matters because the underlying stream knows nothing of chunks and could expose
        // bytes of the next one.
        if (owner_.CurrentDataFrame() == nullptr || owner_.mode_ != Direction::Reading ||
            size > Remaining())
        {
            return nullptr;
        }
        return owner_.stream_->Lock(size);
    }

    void Unlock() override { owner_.stream_->Unlock(); }

private:
    Chunky& owner_;
};

// The adapter keeps a reference to the payload stream and a pointer to the converter, so both
// members must stay declared before it in the class. A platform type that is neither of the known
// two gets no converter here and is refused by CheckPlatformType at the first chunk call.
Chunky::Chunky(ByteStream& stream, int32_t platformType)
    : stream_(&stream),
      platformType_(platformType),
      converter_(platformType == kPlatformSwapped ? std::make_unique<ByteSwapConverter>()
                                                  : nullptr),
      payload_(std::make_unique<PayloadStream>(*this)),
      adapter_(*payload_, converter_.get())
{
}

// Defined here, where PayloadStream is a complete type, as its unique_ptr requires. Open chunks
// are not closed: one that was not popped keeps the placeholder size in the stream.
Chunky::~Chunky() = default;

ByteStream& Chunky::GetStream()
{
    return *payload_;
}

// Points into the frame stack, so entering or leaving a chunk can invalidate the result.
const Chunky::ChunkHeader* Chunky::GetCurrentChunk() const
{
    return frames_.empty() ? nullptr : &frames_.back().header;
}

Chunky::Frame* Chunky::CurrentDataFrame()
{
    // Null both at the top level and inside a folder. This one test keeps chunk calls out of data
    // chunks and value calls out of folders.
    if (frames_.empty() || frames_.back().header.GetType() != ChunkType::Data)
    {
        return nullptr;
    }
    return &frames_.back();
}

void Chunky::CheckPlatformType() const
{
    if (platformType_ != kPlatformNative && platformType_ != kPlatformSwapped)
    {
        Fail("unknown platform type " + std::to_string(platformType_));
    }
}

void Chunky::SeekTo(uint64_t position)
{
    // Seek takes a signed offset, so a larger position would turn negative in the cast.
    if (position > static_cast<uint64_t>(std::numeric_limits<int64_t>::max()) ||
        !stream_->Seek(static_cast<int64_t>(position)))
    {
        Fail("cannot seek in the stream");
    }
}

// --- writing ---

void Chunky::WriteContainerHeader()
{
    // Built with ByteWriter instead of the adapter, so the header has the same byte order for both
    // platform types and can be checked whichever one the file uses.
    std::vector<uint8_t> header;
    base::ByteWriter writer(header);
    writer.WriteBytes(kContainerTag);
    writer.WriteU32(kFormatVersion);
    writer.WriteI32(platformType_);
    stream_->WriteExact(header.data(), header.size());
}

void Chunky::BeginWriting()
{
    if (mode_ == Direction::Reading)
    {
        Fail("a container being read cannot be written");
    }
    // Runs once per container. The direction is set after the header is written, so a failed write
    // leaves it undecided.
    if (mode_ == Direction::Unset)
    {
        CheckPlatformType();
        containerStart_ = stream_->Tell();
        WriteContainerHeader();
        mode_ = Direction::Writing;
    }
}

void Chunky::PushChunk(ChunkType type, ChunkId id, uint32_t version, int32_t minReaderVersion,
                       std::string_view name)
{
    // The checks that follow run before any byte of the chunk is written, so a refused chunk
    // leaves the frame stack unchanged.
    BeginWriting();
    if (CurrentDataFrame() != nullptr)
    {
        Fail("data chunk " + Quoted(frames_.back().header.GetId()) + " cannot hold chunks");
    }
    if (frames_.size() >= kMaxDepth)
    {
        Fail("chunks nested deeper than " + std::to_string(kMaxDepth));
    }
    if (!id.IsValid())
    {
        Fail("invalid chunk id " + Quoted(id));
    }
    if (name.size() > kMaxNameLength)
    {
        Fail("name of chunk " + Quoted(id) + " is too long");
    }
    // A top-level chunk rewritten where the container began (a header patched in place)
    // puts the container header back first.
    if (frames_.empty() && stream_->Tell() == containerStart_)
    {
        // Not reached for the first chunk in the ordinary case, since BeginWriting has just moved
        // the stream 16 bytes past the container's start.
        WriteContainerHeader();
    }

    Frame frame;
    frame.header.type_ = type;
    frame.header.id_ = id;
    frame.header.version_ = version;
    frame.header.minReaderVersion_ = minReaderVersion;
    frame.header.name_.assign(name);
    // Taken after any rewritten container header, because PopChunk finds the size field relative
    // to it.
    frame.headerStart = stream_->Tell();

    // Ids most significant byte first, so that the file shows their letters in order.
    std::vector<uint8_t> header;
    base::ByteWriter writer(header);
    writer.WriteU32BE((type == ChunkType::Folder ? kFolderTag : kDataTag).Value());
    writer.WriteU32BE(id.Value());
    writer.WriteU32(version);
    writer.WriteI32(minReaderVersion);
    writer.WriteU32(kUnfinishedSize);  // at kSizeFieldOffset, patched by PopChunk
    writer.WriteU32(static_cast<uint32_t>(name.size()));
    stream_->WriteExact(header.data(), header.size());
    stream_->WriteExact(name.data(), name.size());
    // The name lies before this point, so it is not counted in the chunk's size.
    frame.payloadStart = stream_->Tell();
    // Pushed last: if a write above throws, no frame is left for a chunk whose header is
    // incomplete.
    frames_.push_back(std::move(frame));
}

void Chunky::WriteFolderChunk(ChunkId id, uint32_t version)
{
    // Folders carry no minimum reader version, so EnterChunk does not refuse one for being too
    // new.
    PushChunk(ChunkType::Folder, id, version, kAnyReader, {});
}

void Chunky::WriteFolderChunkName(ChunkId id, uint32_t version, std::string_view name)
{
    PushChunk(ChunkType::Folder, id, version, kAnyReader, name);
}

void Chunky::WriteDataChunk(ChunkId id, uint32_t version, int32_t minReaderVersion,
                            std::string_view name)
{
    PushChunk(ChunkType::Data, id, version, minReaderVersion, name);
}

// --- reading ---

void Chunky::BeginReading()
{
    if (mode_ == Direction::Writing)
    {
        Fail("a container being written cannot be read");
    }
    if (mode_ != Direction::Unset)
    {
        return;
    }
    CheckPlatformType();
    containerStart_ = stream_->Tell();
    uint8_t bytes[kContainerHeaderSize];
    ReadOrFail(*stream_, bytes, sizeof(bytes), "container header");
    base::ByteReader header(bytes);
    std::span<const uint8_t> tag;
    uint32_t formatVersion = 0;
    uint32_t platformType = 0;
    // The results need no check: the buffer holds exactly the 8 + 4 + 4 bytes taken here.
    header.Take(sizeof(kContainerTag), tag);
    header.ReadU32(formatVersion);
    header.ReadU32(platformType);
    if (!std::equal(tag.begin(), tag.end(), std::begin(kContainerTag)))
    {
        Fail("not a chunk container");
    }
    if (formatVersion != kFormatVersion)
    {
        Fail("unknown container version " + std::to_string(formatVersion));
    }
    // The converter was chosen in the constructor, so a container of the other type is refused;
    // the reader does not adapt to it.
    if (platformType != static_cast<uint32_t>(platformType_))
    {
        Fail("container of platform type " + std::to_string(platformType) +
             " read as platform type " + std::to_string(platformType_));
    }
    mode_ = Direction::Reading;
}

uint64_t Chunky::EnclosingEnd() const
{
    // At the top level, chunks are taken to run to the end of the stream, so bytes after the last
    // one are read as another header.
    return frames_.empty() ? stream_->Length() : frames_.back().end;
}

bool Chunky::ReadChunkHeader(ChunkHeader& header)
{
    const uint64_t position = stream_->Tell();
    const uint64_t end = EnclosingEnd();
    // Exactly at the end is the normal way for a folder to finish; past it means the position has
    // left the enclosing chunk.
    if (position >= end)
    {
        if (position > end)
        {
            Fail("read beyond the end of the enclosing chunk");
        }
        return false;
    }
    const uint64_t remaining = end - position;
    if (remaining < kChunkHeaderSize)
    {
        Fail("truncated chunk header");
    }
    uint8_t bytes[kChunkHeaderSize];
    ReadOrFail(*stream_, bytes, sizeof(bytes), "chunk header");
    base::ByteReader fields(bytes);
    ChunkHeader read;
    uint32_t tagValue = 0;
    uint32_t idValue = 0;
    uint32_t nameLength = 0;
    fields.ReadU32BE(tagValue);
    fields.ReadU32BE(idValue);
    fields.ReadU32(read.version_);
    fields.ReadI32(read.minReaderVersion_);
    fields.ReadU32(read.size_);
    fields.ReadU32(nameLength);

    const ChunkId tag(tagValue);
    if (tag != kFolderTag && tag != kDataTag)
    {
        Fail("bad chunk type " + Quoted(tag));
    }
    const ChunkId id(idValue);
    if (!id.IsValid())
    {
        Fail("bad chunk id " + Quoted(id));
    }
    // Each check makes the next subtraction safe from wrapping. With 100 bytes remaining and a
    // 10-byte name, 100 - 24 - 10 leaves at most 66 for the payload.
    if (nameLength > kMaxNameLength || nameLength > remaining - kChunkHeaderSize)
    {
        Fail("bad name length in chunk " + Quoted(id));
    }
    if (read.size_ > remaining - kChunkHeaderSize - nameLength)
    {
        Fail("chunk " + Quoted(id) + " is larger than the chunk enclosing it");
    }
    // Sized only after the length was checked, so a damaged header cannot ask for more than
    // kMaxNameLength bytes.
    read.name_.assign(nameLength, '\0');
    ReadOrFail(*stream_, read.name_.data(), nameLength, "chunk name");
    read.type_ = tag == kFolderTag ? ChunkType::Folder : ChunkType::Data;
    read.id_ = id;
    // The caller's header changes only on success. The stream now stands at the payload, which
    // EnterChunk, SkipNextChunk and FindNextChunk rely on.
    header = std::move(read);
    return true;
}

Chunky::ChunkHeader Chunky::EnterChunk(ChunkType type, ChunkId id, uint32_t version)
{
    BeginReading();
    if (CurrentDataFrame() != nullptr)
    {
        Fail("data chunk " + Quoted(frames_.back().header.GetId()) + " holds no chunks");
    }
    if (frames_.size() >= kMaxDepth)
    {
        Fail("chunks nested deeper than " + std::to_string(kMaxDepth));
    }
    const uint64_t start = stream_->Tell();
    ChunkHeader header;
    if (!ReadChunkHeader(header))
    {
        Fail(std::string("expected ") + TypeName(type) + " chunk " + Quoted(id) +
             " at the end of its enclosing chunk");
    }
    if (header.GetType() != type || header.GetId() != id)
    {
        // Goes back to the header before throwing, so a caller that catches the exception can
        // still peek at, skip or enter this chunk.
        SeekTo(start);
        Fail(std::string("expected ") + TypeName(type) + " chunk " + Quoted(id) + ", found " +
             TypeName(header.GetType()) + " chunk " + Quoted(header.GetId()));
    }
    const int32_t minReader = header.GetMinReaderVersion();
    // A chunk of version 5 with minimum reader 3 refuses a caller that knows version 2 and admits
    // one that knows 3. Negative values such as kAnyReader refuse nobody, and testing the sign
    // first keeps the cast from making them huge.
    if (minReader >= 0 && static_cast<uint32_t>(minReader) > version)
    {
        SeekTo(start);
        Fail("chunk " + Quoted(id) + " version " + std::to_string(header.GetVersion()) +
             " needs a reader of version " + std::to_string(minReader) + ", this one knows " +
             std::to_string(version));
    }
    Frame frame;
    frame.header = header;
    frame.headerStart = start;
    frame.payloadStart = stream_->Tell();
    // Stays within the enclosing chunk, because ReadChunkHeader has checked the size against what
    // remained there.
    frame.end = frame.payloadStart + header.GetSize();
    frames_.push_back(std::move(frame));
    return header;
}

Chunky::ChunkHeader Chunky::ReadFolderChunk(ChunkId id, uint32_t version)
{
    return EnterChunk(ChunkType::Folder, id, version);
}

Chunky::ChunkHeader Chunky::ReadDataChunk(ChunkId id, uint32_t version)
{
    return EnterChunk(ChunkType::Data, id, version);
}

bool Chunky::PeekNextChunk(ChunkHeader& header)
{
    BeginReading();
    if (CurrentDataFrame() != nullptr)
    {
        Fail("data chunk " + Quoted(frames_.back().header.GetId()) + " holds no chunks");
    }
    const uint64_t start = stream_->Tell();
    ChunkHeader next;
    const bool found = ReadChunkHeader(next);
    // Done whether or not a chunk was found. When a malformed header throws above, the position is
    // not restored.
    SeekTo(start);
    if (found)
    {
        header = std::move(next);
    }
    return found;
}

bool Chunky::PeekNextChunk(ChunkHeader& header, bool)
{
    return PeekNextChunk(header);
}

bool Chunky::SkipNextChunk()
{
    BeginReading();
    if (CurrentDataFrame() != nullptr)
    {
        Fail("data chunk " + Quoted(frames_.back().header.GetId()) + " holds no chunks");
    }
    ChunkHeader header;
    if (!ReadChunkHeader(header))
    {
        return false;
    }
    // A folder's size covers all its children, so one seek passes over the whole subtree.
    SeekTo(stream_->Tell() + header.GetSize());
    return true;
}

// Looks only at the chunks still ahead in the current folder, without descending into them. The id
// alone decides, so a folder and a data chunk with the same id both match.
bool Chunky::FindNextChunk(ChunkId id, ChunkHeader* header)
{
    BeginReading();
    if (CurrentDataFrame() != nullptr)
    {
        Fail("data chunk " + Quoted(frames_.back().header.GetId()) + " holds no chunks");
    }
    const uint64_t start = stream_->Tell();
    ChunkHeader next;
    for (;;)
    {
        const uint64_t position = stream_->Tell();
        if (!ReadChunkHeader(next))
        {
            SeekTo(start);
            return false;
        }
        if (next.GetId() == id)
        {
            // Back to the start of the matching header, so that the next ReadFolderChunk or
            // ReadDataChunk can enter it.
            SeekTo(position);
            if (header != nullptr)
            {
                *header = std::move(next);
            }
            return true;
        }
        SeekTo(stream_->Tell() + next.GetSize());
    }
}

// --- both ---

uint32_t Chunky::ReadCount(uint64_t minItemBytes, const char* what)
{
    // Read through the adapter, so the platform's byte order applies. The count's own four bytes
    // are consumed before the remaining bytes are measured.
    const uint32_t count = adapter_.ReadUInt32();
    CheckCount(count, GetStream().Remaining(), minItemBytes, what);
    return count;
}

void Chunky::CheckCount(uint64_t count, uint64_t bytesLeft, uint64_t minItemBytes, const char* what)
{
    // Divides because count times item size could overflow. With 10 bytes left and 4-byte items,
    // 10 / 4 allows 2 and a count of 3 is refused. A minimum of 0 turns the check off.
    if (minItemBytes != 0 && count > bytesLeft / minItemBytes)
    {
        throw Exception(std::string(what) + " count " + std::to_string(count) + " exceeds the " +
                        std::to_string(bytesLeft) + " bytes left");
    }
}

void Chunky::PopChunk()
{
    if (frames_.empty())
    {
        Fail("no chunk to leave");
    }
    Frame& frame = frames_.back();
    if (mode_ == Direction::Reading)
    {
        // Copied first, since popping destroys the frame that the reference names. The seek is
        // absolute, so it does not matter how much of the payload was read.
        const uint64_t end = frame.end;
        frames_.pop_back();
        SeekTo(end);
        return;
    }
    const uint64_t position = stream_->Tell();
    // Takes the larger of the recorded extent and the present position, so a writer that moved
    // back to patch earlier values still gets the full size.
    const uint64_t written =
        std::max(frame.extent, position > frame.payloadStart ? position - frame.payloadStart : 0);
    // The placeholder value itself is refused too, so a closed chunk cannot look unfinished. The
    // frame stays open when this throws.
    if (written >= kUnfinishedSize)
    {
        Fail("chunk " + Quoted(frame.header.GetId()) + " is too large");
    }
    std::vector<uint8_t> size;
    base::ByteWriter(size).WriteU32(static_cast<uint32_t>(written));
    // Overwrites the placeholder in the header, then returns to the payload's end so that the next
    // sibling follows directly.
    SeekTo(frame.headerStart + kSizeFieldOffset);
    stream_->WriteExact(size.data(), size.size());
    const uint64_t end = frame.payloadStart + written;
    SeekTo(end);
    frames_.pop_back();
    if (!frames_.empty())
    {
        Frame& parent = frames_.back();
        // The child's header and name count towards the parent. With the parent's payload at 100,
        // an unnamed child of 50 bytes has its payload at 124 and ends at 174, so the parent's
        // extent is at least 74.
        parent.extent = std::max(parent.extent, end - parent.payloadStart);
    }
}
}  // namespace fs
