/*
 * Builds containers of nested chunks in memory, reads them back and damages them to check how
 * Chunky reports errors. WriteSample produces the file that most of the tests start from, and
 * WalkAll visits a container recursively by peeking at a header, opening that chunk and popping
 * it. Each opened chunk has to be popped, and values go through the adapter only while a data
 * chunk is open. Chunky works at the current position of the stream it is given, so tests rewind
 * or seek that stream before they start another reader. Changing the sample means updating the
 * chunk counts, sizes and offsets that the tests spell out.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "engine/base/endian.h"
#include "engine/filesystem/chunky.h"
#include "engine/filesystem/ramstream.h"

namespace
{
using fs::ByteStream;
using fs::Chunky;
using Header = Chunky::ChunkHeader;

// Returns a copy, which lets WriteSample hand out the bytes after its local stream is gone.
std::vector<uint8_t> Bytes(const fs::RamStream& stream)
{
    return {stream.GetBuffer(), stream.GetBuffer() + stream.GetBufferLength()};
}

// A small scene: a named root folder with a data chunk, a nested folder of two cards and an
// unknown chunk, then a trailing data chunk.
std::vector<uint8_t> WriteSample(int32_t platformType = Chunky::kPlatformNative)
{
    fs::RamStream stream;
    EXPECT_TRUE(stream.Open(0));
    Chunky writer(stream, platformType);
    writer.WriteFolderChunkName("SCEN", 2007, "Skirmish");
    // The chunk has version 1003 but accepts readers from version 1000 on, which the tests for old
    // and new readers depend on. Its payload is 14 bytes: 4 for the number, 4 for the string
    // length and 6 for three 16-bit units.
    writer.WriteDataChunk("HEAD", 1003, 1000);
    writer.GetAdapter().WriteUInt32(42);
    writer.GetAdapter().WriteString(u"Ash");
    writer.PopChunk();
    writer.WriteFolderChunk("CRDS", 1000);
    for (int i = 0; i < 2; ++i)
    {
        writer.WriteFolderChunk("CARD", 1000);
        writer.WriteDataChunk("DATA", 1000, 1000);
        writer.GetAdapter().WriteFloat(0.25f * static_cast<float>(i));
        writer.GetAdapter().WriteBool(i == 1);
        writer.PopChunk();
        writer.PopChunk();
    }
    writer.WriteDataChunk("ZZZZ", 1);  // one a reader does not know
    writer.GetAdapter().WriteUInt64(7);
    writer.PopChunk();                                                   // ZZZZ
    writer.PopChunk();                                                   // CRDS
    writer.PopChunk();                                                   // SCEN
    // The first letter sits in the highest byte, so the number equals the id that readers ask for
    // as "MTRL".
    writer.WriteDataChunk(0x4D54524Cu, 1, Chunky::kAnyReader, "stone");  // 'MTRL' as a number
    writer.GetAdapter().WriteInt16(-3);
    writer.PopChunk();
    // Depth 0 proves that each opened chunk was popped.
    EXPECT_EQ(writer.GetDepth(), 0u);
    return Bytes(stream);
}

// Reads every chunk and every payload byte; throws what the container throws.
size_t WalkAll(Chunky& reader, size_t depth = 0)
{
    size_t chunks = 0;
    Header header;
    while (reader.PeekNextChunk(header))
    {
        ++chunks;
        if (header.IsFolder())
        {
            // Passing back the id and version just peeked means that a well-formed chunk is
            // accepted whatever it is, so a throw points to damage in the data.
            reader.ReadFolderChunk(header.GetId(), header.GetVersion());
            chunks += WalkAll(reader, depth + 1);
        }
        else
        {
            reader.ReadDataChunk(header.GetId(), header.GetVersion());
            std::vector<uint8_t> payload(header.GetSize());
            reader.GetAdapter().ReadBytes(payload.data(), payload.size());
        }
        // Closes the folder or data chunk opened above, which puts the next peek on its following
        // sibling.
        reader.PopChunk();
    }
    return chunks;
}

TEST(ChunkyTest, NestedChunksRoundTrip)
{
    const std::vector<uint8_t> file = WriteSample();
    fs::RamStream stream;
    ASSERT_TRUE(stream.Attach(file.data(), file.size()));
    Chunky reader(stream);

    const Header root = reader.ReadFolderChunk("SCEN", 2007);
    EXPECT_EQ(root.GetName(), "Skirmish");
    EXPECT_EQ(root.GetVersion(), 2007u);
    EXPECT_TRUE(root.IsFolder());

    const Header head = reader.ReadDataChunk("HEAD", 1000);  // newer version, readable by 1000
    EXPECT_EQ(head.GetVersion(), 1003u);
    EXPECT_EQ(head.GetSize(), 4u + 4 + 6);
    EXPECT_EQ(reader.GetAdapter().ReadUInt32(), 42u);
    std::u16string name;
    reader.GetAdapter().ReadString(name);
    EXPECT_EQ(name, u"Ash");
    // This is the end of HEAD's payload, not of the file; CRDS follows directly.
    EXPECT_TRUE(reader.GetStream().Eof());
    reader.PopChunk();

    reader.ReadFolderChunk("CRDS", 1000);
    for (int i = 0; i < 2; ++i)
    {
        reader.ReadFolderChunk("CARD", 1000);
        reader.ReadDataChunk("DATA", 1000);
        EXPECT_EQ(reader.GetAdapter().ReadFloat(), 0.25f * static_cast<float>(i));
        EXPECT_EQ(reader.GetAdapter().ReadBool(), i == 1);
        reader.PopChunk();
        reader.PopChunk();
    }
    Header unknown;
    ASSERT_TRUE(reader.PeekNextChunk(unknown));
    EXPECT_EQ(unknown.GetId(), fs::ChunkId("ZZZZ"));
    EXPECT_TRUE(reader.SkipNextChunk());
    EXPECT_FALSE(reader.PeekNextChunk(unknown));  // the end of CRDS
    EXPECT_FALSE(reader.SkipNextChunk());
    reader.PopChunk();
    reader.PopChunk();

    const Header material = reader.ReadDataChunk("MTRL", 1);
    EXPECT_EQ(material.GetName(), "stone");
    EXPECT_EQ(reader.GetAdapter().ReadInt16(), -3);
    reader.PopChunk();
    EXPECT_FALSE(reader.PeekNextChunk(unknown));
    // After the last pop the outer stream stands exactly at the end, with no stray bytes behind
    // MTRL.
    EXPECT_EQ(stream.Tell(), file.size());
}

TEST(ChunkyTest, PeekDoesNotMoveAndPopSkipsWhatWasNotRead)
{
    const std::vector<uint8_t> file = WriteSample();
    fs::RamStream stream;
    ASSERT_TRUE(stream.Attach(file.data(), file.size()));
    Chunky reader(stream);
    Header header;
    ASSERT_TRUE(reader.PeekNextChunk(header));
    // Peeking twice must find the same chunk, which fails if the first peek moves the position.
    // The name is checked only after the peek that passes true.
    ASSERT_TRUE(reader.PeekNextChunk(header, true));
    EXPECT_EQ(header.GetId(), fs::ChunkId("SCEN"));
    EXPECT_EQ(header.GetName(), "Skirmish");
    // SCEN was written without a minimum reader version, so a reader of version 1 may open it
    // although the chunk is version 2007.
    reader.ReadFolderChunk("SCEN", 1);
    reader.ReadDataChunk("HEAD", 1000);
    // A pop goes to the end of the chunk no matter how much was read. The second one passes over
    // all of CRDS as well, which puts MTRL next.
    reader.PopChunk();  // nothing of HEAD was read
    reader.PopChunk();  // nor anything else of SCEN
    const Header material = reader.ReadDataChunk("MTRL", 1);
    EXPECT_EQ(material.GetName(), "stone");
    EXPECT_EQ(reader.GetAdapter().ReadInt16(), -3);
}

TEST(ChunkyTest, FindNextChunkSkipsSiblingsOrLeavesThePositionAlone)
{
    const std::vector<uint8_t> file = WriteSample();
    fs::RamStream stream;
    ASSERT_TRUE(stream.Attach(file.data(), file.size()));
    Chunky reader(stream);
    reader.ReadFolderChunk("SCEN", 1);
    const uint64_t start = stream.Tell();
    // A failed search has to put the position back, or the search for CRDS would start behind it.
    EXPECT_FALSE(reader.FindNextChunk("TERR"));
    EXPECT_EQ(stream.Tell(), start);
    Header header;
    // A successful search passes over HEAD and stops in front of CRDS, so the chunk still has to
    // be opened.
    ASSERT_TRUE(reader.FindNextChunk("CRDS", &header));
    EXPECT_TRUE(header.IsFolder());
    reader.ReadFolderChunk("CRDS", 1000);
    // The walk stops at the end of the open folder, so MTRL is not counted.
    EXPECT_EQ(WalkAll(reader), 5u);  // two CARD/DATA pairs and ZZZZ
}

TEST(ChunkyTest, PayloadPositionsCountFromTheChunkAndStopAtItsEnd)
{
    const std::vector<uint8_t> file = WriteSample();
    fs::RamStream stream;
    ASSERT_TRUE(stream.Attach(file.data(), file.size()));
    Chunky reader(stream);
    reader.ReadFolderChunk("SCEN", 1);
    reader.ReadDataChunk("HEAD", 1000);
    ByteStream& payload = reader.GetStream();
    EXPECT_EQ(payload.Tell(), 0u);
    EXPECT_EQ(payload.Length(), 14u);
    ASSERT_TRUE(payload.Seek(4));
    // The payload is 14 bytes long, so 15 is refused and the position stays at 4. The next read
    // shows this by returning the string length stored there.
    ASSERT_FALSE(payload.Seek(15));
    EXPECT_EQ(reader.GetAdapter().ReadUInt32(), 3u);  // the string's length
    uint8_t rest[16];
    // Eight bytes are consumed by now, so a plain Read returns the 6 that are left instead of
    // throwing. The typed read after it does throw, although the file itself goes on.
    EXPECT_EQ(payload.Read(rest, sizeof(rest)), 6u);
    EXPECT_THROW(reader.GetAdapter().ReadUInt8(), Chunky::Exception);
    std::string text;
    ASSERT_TRUE(payload.Seek(0));
    // At offset 0 the value 42 is taken as a string length, but only 10 bytes of the payload
    // follow it.
    EXPECT_THROW(reader.GetAdapter().ReadString(text), ByteStream::Exception);  // 42 as a length
}

TEST(ChunkyTest, UnexpectedChunksAreRefusedWithoutMoving)
{
    const std::vector<uint8_t> file = WriteSample();
    fs::RamStream stream;
    ASSERT_TRUE(stream.Attach(file.data(), file.size()));
    Chunky reader(stream);
    reader.ReadFolderChunk("SCEN", 1);
    const uint64_t start = stream.Tell();
    const std::vector<std::function<void()>> wrong = {
        [&] { reader.ReadDataChunk("HEAD", 999); },     // needs a reader of 1000
        [&] { reader.ReadFolderChunk("HEAD", 1000); },  // a data chunk
        [&] { reader.ReadDataChunk("HEDA", 1000); },    // another id
    };
    for (const auto& read : wrong)
    {
        // Position and depth are checked after each refusal, because a chunk left half open would
        // spoil the next attempt and the valid read after the loop.
        EXPECT_THROW(read(), Chunky::Exception);
        EXPECT_EQ(stream.Tell(), start);
        EXPECT_EQ(reader.GetDepth(), 1u);
    }
    reader.ReadDataChunk("HEAD", 1000);
    EXPECT_THROW(reader.ReadDataChunk("HEAD", 1000), Chunky::Exception);  // inside a data chunk
    Header header;
    EXPECT_THROW(reader.PeekNextChunk(header), Chunky::Exception);
    reader.PopChunk();
    reader.PopChunk();
    EXPECT_THROW(reader.PopChunk(), Chunky::Exception);
    reader.ReadDataChunk("MTRL", 1);
    reader.PopChunk();
    EXPECT_THROW(reader.ReadDataChunk("MTRL", 1), Chunky::Exception);   // the end of the file
    EXPECT_THROW(reader.WriteDataChunk("MTRL", 1), Chunky::Exception);  // a reader does not write
}

TEST(ChunkyTest, WriterRefusesMalformedChunks)
{
    fs::RamStream stream;
    ASSERT_TRUE(stream.Open(0));
    Chunky writer(stream);
    EXPECT_THROW(writer.PopChunk(), Chunky::Exception);
    EXPECT_THROW(writer.WriteFolderChunk(fs::ChunkId(0u), 1), Chunky::Exception);
    EXPECT_THROW(writer.WriteFolderChunk(0x41420A43u, 1), Chunky::Exception);  // "AB\nC"
    EXPECT_THROW(
        writer.WriteFolderChunkName("NAME", 1, std::string(Chunky::kMaxNameLength + 1, 'n')),
        Chunky::Exception);
    EXPECT_THROW(writer.GetAdapter().WriteUInt32(1), Chunky::Exception);  // outside a data chunk
    writer.WriteDataChunk("DATA", 1);
    // The refused chunk does not close the open one, so a single pop is still due.
    EXPECT_THROW(writer.WriteDataChunk("DATA", 1), Chunky::Exception);
    writer.PopChunk();
    // Exactly kMaxDepth folders fit only if none of the refused chunks above counted as open.
    for (size_t i = 0; i < Chunky::kMaxDepth; ++i)
    {
        writer.WriteFolderChunk("DEEP", 1);
    }
    EXPECT_THROW(writer.WriteFolderChunk("DEEP", 1), Chunky::Exception);
    Header header;
    EXPECT_THROW(writer.PeekNextChunk(header), Chunky::Exception);  // a writer does not read
}

TEST(ChunkyTest, WriteFailuresOfTheStreamPassOut)
{
    uint8_t buffer[64];
    fs::RamStream stream;
    ASSERT_TRUE(stream.AttachForWrite(buffer, sizeof(buffer)));
    Chunky writer(stream);
    // The container header takes 16 bytes and the chunk header 24, so both fit into the 64 bytes.
    // Only 24 remain, and the 64-byte payload must fail.
    writer.WriteDataChunk("DATA", 1);
    const uint8_t big[64] = {};
    EXPECT_THROW(writer.GetAdapter().WriteBytes(big, sizeof(big)), ByteStream::Exception);
}

TEST(ChunkyTest, SwappedPlatformStoresValuesBigEndianAndMustMatch)
{
    const std::vector<uint8_t> file = WriteSample(Chunky::kPlatformSwapped);
    fs::RamStream stream;
    ASSERT_TRUE(stream.Attach(file.data(), file.size()));
    {
        Chunky reader(stream, Chunky::kPlatformSwapped);
        reader.ReadFolderChunk("SCEN", 1);
        reader.ReadDataChunk("HEAD", 1000);
        // Lock exposes the raw bytes without moving on, as the typed read below still finds the
        // same value. Stored big-endian, 42 is 00 00 00 2A, which read as little-endian gives
        // 0x2A000000.
        const uint8_t* raw = reader.GetStream().Lock(4);
        ASSERT_NE(raw, nullptr);
        EXPECT_EQ(base::ReadLE32(raw), 0x2A000000u);
        EXPECT_EQ(reader.GetAdapter().ReadUInt32(), 42u);
    }
    ASSERT_TRUE(stream.Seek(0));
    Chunky native(stream, Chunky::kPlatformNative);
    EXPECT_THROW(native.ReadFolderChunk("SCEN", 1), Chunky::Exception);
    fs::RamStream other;
    ASSERT_TRUE(other.Open(0));
    // Constructing with an unknown platform type succeeds; the first write is what throws.
    Chunky unknown(other, 5);
    EXPECT_THROW(unknown.WriteFolderChunk("SCEN", 1), Chunky::Exception);
}

// A recording writes a raw header, the container after it, then patches its first chunk in
// place: by a new writer at the container's start or by the same writer.
TEST(ChunkyTest, ChunksRewrittenInPlaceKeepTheFileReadable)
{
    for (const bool sameWriter : {false, true})
    {
        fs::RamStream stream;
        ASSERT_TRUE(stream.Open(0x40000));
        const std::vector<uint8_t> rawHeader(84, 0xAB);
        stream.WriteExact(rawHeader.data(), rawHeader.size());
        // Writes the same number of bytes on each call whatever the frame count is, so a second
        // call covers the first exactly and leaves SDSC intact.
        auto writePost = [&](Chunky& writer, uint32_t frames)
        {
            writer.WriteFolderChunk("POST", 1);
            writer.WriteDataChunk("DATA", 1);
            writer.GetAdapter().WriteUInt32(frames);
            writer.PopChunk();
            writer.PopChunk();
        };
        Chunky writer(stream);
        writePost(writer, 0);
        writer.WriteDataChunk("SDSC", 2008);
        writer.GetAdapter().WriteString("map");
        writer.PopChunk();
        // Raw bytes go straight to the stream, which works because popping the last chunk leaves
        // the position at its end.
        stream.WriteExact("records", 7);
        const uint64_t length = stream.Length();

        // The container starts behind the 84 raw bytes, not at 0. The reader below also starts
        // here and needs a container header, so either way of patching must leave one in place.
        ASSERT_TRUE(stream.Seek(84));
        if (sameWriter)
        {
            writePost(writer, 1234);
        }
        else
        {
            Chunky patcher(stream);
            writePost(patcher, 1234);
        }
        // Patching must overwrite; a changed length would mean that data was cut off or appended.
        EXPECT_EQ(stream.Length(), length);

        ASSERT_TRUE(stream.Seek(84));
        Chunky reader(stream);
        reader.ReadFolderChunk("POST", 1);
        reader.ReadDataChunk("DATA", 1);
        EXPECT_EQ(reader.GetAdapter().ReadUInt32(), 1234u) << sameWriter;
        reader.PopChunk();
        reader.PopChunk();
        reader.ReadDataChunk("SDSC", 2008);
        std::string map;
        reader.GetAdapter().ReadString(map);
        EXPECT_EQ(map, "map");
        reader.PopChunk();
        char records[7];
        stream.ReadExact(records, sizeof(records));
        EXPECT_EQ(std::string(records, 7), "records");
    }
}

TEST(ChunkyTest, EveryTruncationIsAChunkError)
{
    const std::vector<uint8_t> file = WriteSample();
    // A cut between top-level chunks leaves a shorter but whole container.
    std::vector<size_t> boundaries;
    {
        fs::RamStream whole;
        ASSERT_TRUE(whole.Attach(file.data(), file.size()));
        Chunky reader(whole);
        EXPECT_EQ(WalkAll(reader), 9u);
        ASSERT_TRUE(whole.Seek(0));
        Chunky topLevel(whole);
        Header first;
        ASSERT_TRUE(topLevel.PeekNextChunk(first));  // past the container header
        // Records the position before each top-level chunk and once more after the last one, where
        // the skip returns false and ends the loop.
        do
        {
            boundaries.push_back(whole.Tell());
        } while (topLevel.SkipNextChunk());
    }
    ASSERT_EQ(boundaries.size(), 3u);  // before SCEN, before MTRL, the end
    for (size_t length = 0; length < file.size(); ++length)
    {
        const std::vector<uint8_t> cut(file.begin(), file.begin() + static_cast<ptrdiff_t>(length));
        fs::RamStream stream;
        ASSERT_TRUE(stream.Attach(cut.data(), cut.size()));
        Chunky reader(stream);
        // At the first boundary only the container header is left and the walk counts 0; at the
        // second MTRL is missing and it counts 8. The third boundary equals the file size, which
        // the loop does not reach.
        if (length == boundaries[0] || length == boundaries[1])
        {
            EXPECT_LT(WalkAll(reader), 9u);
        }
        else
        {
            EXPECT_THROW(WalkAll(reader), Chunky::Exception) << length;
        }
    }
}

TEST(ChunkyTest, CorruptHeadersAreChunkErrors)
{
    const std::vector<uint8_t> good = WriteSample();
    // The first chunk (SCEN) starts after the 16-byte container header; HEAD follows its
    // 24-byte header and its 8-byte name.
    constexpr size_t kScen = 16;
    // Works out to 48, and is valid only while SCEN has the 8-letter name "Skirmish" and HEAD is
    // its first child.
    constexpr size_t kHead = kScen + 24 + 8;
    struct Case
    {
        const char* what;
        std::function<void(std::vector<uint8_t>&)> corrupt;
    };
    // The offsets used are 0 for the tag, 8 for the version and 12 for the platform type in the
    // container header, and 0 for the type, 4 for the id, 16 for the size and 20 for the name
    // length in a chunk header. A folder size of 30 is too small for HEAD alone, which needs 24 +
    // 14 bytes.
    const Case cases[] = {
        {"container tag", [](auto& f) { f[0] = 'X'; }},
        {"container version", [](auto& f) { base::WriteLE32(f.data() + 8, 2); }},
        {"platform type", [](auto& f) { base::WriteLE32(f.data() + 12, 1); }},
        {"chunk type", [](auto& f) { std::memcpy(f.data() + kScen, "FOLK", 4); }},
        {"chunk id", [](auto& f) { f[kHead + 5] = 0x01; }},
        {"folder size beyond the file",
         [](auto& f) { base::WriteLE32(f.data() + kScen + 16, 0x7FFFFFFF); }},
        {"data size beyond its folder",
         [](auto& f) { base::WriteLE32(f.data() + kHead + 16, 4000); }},
        {"unfinished chunk", [](auto& f) { base::WriteLE32(f.data() + kHead + 16, 0xFFFFFFFF); }},
        {"name length", [](auto& f) { base::WriteLE32(f.data() + kScen + 20, 0xFFFFFF00); }},
        {"folder shorter than its children",
         [](auto& f) { base::WriteLE32(f.data() + kScen + 16, 30); }},
        {"garbage after a chunk",
         [](auto& f) {
             // Three bytes are too few for a 24-byte header and must be reported, not taken for
             // the end of the file.
             f.insert(f.end(), {1, 2, 3});
         }},
    };
    for (const Case& c : cases)
    {
        // The damage is done in place, so each case starts from its own copy.
        std::vector<uint8_t> file = good;
        c.corrupt(file);
        fs::RamStream stream;
        ASSERT_TRUE(stream.Attach(file.data(), file.size()));
        Chunky reader(stream);
        EXPECT_THROW(WalkAll(reader), Chunky::Exception) << c.what;
    }
}

TEST(ChunkyTest, NestingDeeperThanTheLimitIsRefused)
{
    // Deep folders written by hand, since the writer refuses them.
    const size_t depth = Chunky::kMaxDepth + 1;
    std::vector<uint8_t> file(16 + 24 * depth);
    std::memcpy(file.data(), "AFL2CHNK", 8);
    base::WriteLE32(file.data() + 8, Chunky::kFormatVersion);
    // Each folder holds all the later ones, so its size is 24 bytes for each header after it. With
    // three folders the sizes would be 48, 24 and 0. Because they fit together exactly, the
    // nesting depth is what the walk should trip over.
    for (size_t i = 0; i < depth; ++i)
    {
        uint8_t* h = file.data() + 16 + 24 * i;
        const char tags[] = "FOLDDEEP";
        // Copies the type and the id but not the terminator, which would spill into the next
        // header field.
        std::copy(tags, tags + 8, h);
        base::WriteLE32(h + 16, static_cast<uint32_t>(24 * (depth - i - 1)));
    }
    fs::RamStream stream;
    ASSERT_TRUE(stream.Attach(file.data(), file.size()));
    Chunky reader(stream);
    EXPECT_THROW(WalkAll(reader), Chunky::Exception);
}

TEST(ChunkyTest, GarbageNeverCrashes)
{
    const std::vector<uint8_t> good = WriteSample();
    // A fixed seed makes each run damage the same bytes, so a failure can be repeated.
    uint32_t seed = 12345;
    auto next = [&seed]
    {
        seed = seed * 1664525u + 1013904223u;
        // The low bits of such a generator repeat after a few steps, the lowest one simply
        // alternating, so they are dropped before the modulo operations use the value.
        return seed >> 8;
    };
    for (int round = 0; round < 300; ++round)
    {
        std::vector<uint8_t> file = good;
        const int flips = 1 + static_cast<int>(next() % 4);
        for (int i = 0; i < flips; ++i)
        {
            // The 16-byte container header is left alone; damage there could end the walk before
            // any chunk is parsed.
            file[16 + next() % (file.size() - 16)] = static_cast<uint8_t>(next());
        }
        fs::RamStream stream;
        ASSERT_TRUE(stream.Attach(file.data(), file.size()));
        Chunky reader(stream);
        // No throw is demanded, since a changed payload byte can leave the container readable. An
        // exception of an unrelated type would escape the catch and fail the test.
        try
        {
            WalkAll(reader);
        }
        catch (const ByteStream::Exception&)
        {
            // refused cleanly
        }
    }
}
}  // namespace
