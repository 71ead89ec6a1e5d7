/*
 * Tests the streams behind the ByteStream interface: RamStream over its own or a caller's memory,
 * FileStream over host files, and ByteStreamProxy as a shared handle to a stream. Read and Write
 * report a short count, while their Exact forms throw when they cannot finish. File tests work in
 * a folder of their own and check the disk directly, because a write stream changes the target
 * only when it is closed or destroyed without an error. Many tests are one sequence of calls in
 * which each step starts from the position the last one left.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "engine/filesystem/bytestreamproxy.h"
#include "engine/filesystem/filestream.h"
#include "engine/filesystem/ramstream.h"

namespace
{
using fs::ByteStream;
using fs::FileStream;
using fs::RamStream;
using Origin = ByteStream::SeekOrigin;

// Reads through the standard library and not FileStream, so the check does not depend on the code
// under test. A file that cannot be opened gives an empty string.
std::string Slurp(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void Spit(const std::filesystem::path& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

class TempFolder : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Process id and test name together keep tests that run at the same time out of each
        // other's folder.
        folder_ = std::filesystem::temp_directory_path() /
                  ("afl2-bytestream-" + std::to_string(getpid()) + "-" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears what an earlier run with the same process id may have left, since CountFiles
        // relies on an empty start.
        std::filesystem::remove_all(folder_);
        std::filesystem::create_directories(folder_);
    }
    void TearDown() override { std::filesystem::remove_all(folder_); }

    // Counts direct entries only; used to show that no temporary file stays beside the target.
    size_t CountFiles() const
    {
        return static_cast<size_t>(std::distance(std::filesystem::directory_iterator(folder_),
                                                 std::filesystem::directory_iterator()));
    }

    std::filesystem::path folder_;
};

TEST(RamStreamTest, GrowsOnWriteAndReadsBack)
{
    RamStream stream;
    // The 4 is only a reserve: the text of 30 bytes must still fit.
    ASSERT_TRUE(stream.Open(4, ByteStream::ModeWrite));
    EXPECT_TRUE(stream.CanRead());
    const std::string text = "a text longer than the reserve";
    ASSERT_EQ(stream.Write(text.data(), text.size()), text.size());
    EXPECT_EQ(stream.Length(), text.size());
    EXPECT_EQ(
        std::string(reinterpret_cast<const char*>(stream.GetBuffer()), stream.GetBufferLength()),
        text);

    // Overwriting inside keeps the length; writing at the end grows it.
    ASSERT_TRUE(stream.Seek(2));
    ASSERT_EQ(stream.Write("XY", 2), 2u);
    EXPECT_EQ(stream.Length(), text.size());
    ASSERT_TRUE(stream.Seek(0));
    // Zero-filled and larger than the text, so the bytes read end in a terminator and can be
    // compared as a string.
    char back[64] = {};
    // 64 bytes are asked for and 30 returned. Reaching the end this way sets Eof but is no error.
    EXPECT_EQ(stream.Read(back, sizeof(back)), text.size());
    EXPECT_EQ(std::string(back), "a XYxt longer than the reserve");
    EXPECT_TRUE(stream.Eof());
    EXPECT_FALSE(stream.HasError());
}

TEST(RamStreamTest, SeekStaysInsideTheData)
{
    const char data[10] = {};
    RamStream stream;
    ASSERT_TRUE(stream.Attach(data, sizeof(data)));
    struct Case
    {
        int64_t offset;
        Origin origin;
        bool ok;
        uint64_t position;
    };
    // The order matters, since a refused seek must leave the position of the case before. Position
    // 10, just past the last byte, is valid and 11 is not. From 4, a step of -5 would give -1 and
    // is refused, then -4 reaches 0.
    const Case cases[] = {
        {0, Origin::Begin, true, 0},        {10, Origin::Begin, true, 10},
        {11, Origin::Begin, false, 10},     {-1, Origin::Begin, false, 10},
        {-10, Origin::End, true, 0},        {-11, Origin::End, false, 0},
        {1, Origin::End, false, 0},         {4, Origin::Current, true, 4},
        {-5, Origin::Current, false, 4},    {-4, Origin::Current, true, 0},
        {INT64_MIN, Origin::End, false, 0}, {INT64_MAX, Origin::Current, false, 0},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(stream.Seek(c.offset, c.origin), c.ok) << c.offset;
        EXPECT_EQ(stream.Tell(), c.position) << c.offset;
    }
    // The flag set by a refused seek stays until ClearError.
    EXPECT_TRUE(stream.HasError());
    stream.ClearError();
    EXPECT_FALSE(stream.HasError());
}

TEST(RamStreamTest, AttachedBytesAreReadInPlaceAndNotWritten)
{
    const uint8_t data[4] = {1, 2, 3, 4};
    RamStream stream;
    ASSERT_TRUE(stream.Attach(data, sizeof(data)));
    // The same address, so the bytes were not copied and the caller must keep them alive while the
    // stream uses them.
    EXPECT_EQ(stream.GetBuffer(), data);
    EXPECT_EQ(stream.Write("x", 1), 0u);
    EXPECT_TRUE(stream.HasError());
    EXPECT_EQ(stream.Lock(4), data);
    // Lock gives all the bytes asked for or null, never a shorter range.
    EXPECT_EQ(stream.Lock(5), nullptr);

    uint8_t out[8] = {};
    EXPECT_EQ(stream.Read(out, 3), 3u);
    // Only one of the four bytes is left. Read returns that count, while ReadExact below throws
    // because it cannot get its byte.
    EXPECT_EQ(stream.Read(out, 8), 1u);
    EXPECT_THROW(stream.ReadExact(out, 1), ByteStream::Exception);
}

TEST(RamStreamTest, FixedBufferRefusesWritesBeyondItsCapacity)
{
    uint8_t buffer[6] = {};
    RamStream stream;
    ASSERT_TRUE(stream.AttachForWrite(buffer, sizeof(buffer)));
    stream.WriteExact("abcd", 4);
    // Four bytes are used and 4 + 3 exceeds the capacity of 6. Nothing of the second write counts,
    // not even the two bytes that would fit: the length stays 4.
    EXPECT_THROW(stream.WriteExact("efg", 3), ByteStream::Exception);
    EXPECT_EQ(stream.Length(), 4u);
    EXPECT_EQ(std::memcmp(buffer, "abcd", 4), 0);
    EXPECT_EQ(stream.GetBuffer(), buffer);
}

TEST_F(TempFolder, WriteReplacesTheFileOnlyWhenClosed)
{
    const auto path = folder_ / "save.sv";
    Spit(path, "old contents");
    auto stream = FileStream::Open(path.string(), ByteStream::ModeWrite);
    ASSERT_NE(stream, nullptr);
    stream->WriteExact("new", 3);
    EXPECT_EQ(Slurp(path), "old contents");  // a crash now leaves the old file
    EXPECT_EQ(stream->Length(), 3u);
    EXPECT_TRUE(stream->Close());
    EXPECT_EQ(Slurp(path), "new");
    // Only the target is left, so whatever held the new bytes before the close is gone.
    EXPECT_EQ(CountFiles(), 1u);
}

TEST_F(TempFolder, AbandonedOrFailedWriteLeavesTheOldFile)
{
    const auto path = folder_ / "profile.dat";
    Spit(path, "keep me");
    {
        auto stream = FileStream::Open(path.string(), ByteStream::ModeWrite);
        ASSERT_NE(stream, nullptr);
        stream->WriteExact("half", 4);
        // After this the destructor at the end of the block must not put the half-written bytes in
        // place.
        stream->Abandon();
    }
    EXPECT_EQ(Slurp(path), "keep me");
    {
        auto stream = FileStream::Open(path.string(), ByteStream::ModeWrite);
        ASSERT_NE(stream, nullptr);
        stream->WriteExact("half", 4);
        char byte = 0;
        EXPECT_EQ(stream->Read(&byte, 1), 0u);  // a write stream does not read: error
        // An error earlier in the stream's life makes Close fail and drop the new bytes, so a
        // damaged save cannot replace a good one.
        EXPECT_FALSE(stream->Close());
    }
    EXPECT_EQ(Slurp(path), "keep me");
    EXPECT_EQ(CountFiles(), 1u);
}

TEST_F(TempFolder, DestroyingAWriteStreamFinishesTheFile)
{
    const auto path = folder_ / "new.bin";
    {
        auto stream = FileStream::Open(path.string(), ByteStream::ModeWrite);
        ASSERT_NE(stream, nullptr);
        stream->WriteExact("0123456789", 10);
        // Four back from the end of 10 bytes is position 6; "AB" then covers 6 and 7 and leaves
        // the position at 8, with "89" kept.
        ASSERT_TRUE(stream->Seek(-4, Origin::End));
        stream->WriteExact("AB", 2);
        EXPECT_EQ(stream->Tell(), 8u);
    }
    EXPECT_EQ(Slurp(path), "012345AB89");
}

TEST_F(TempFolder, ReadsAndUpdatesInPlace)
{
    const auto path = folder_ / "data.bin";
    Spit(path, "0123456789");
    EXPECT_EQ(FileStream::Open((folder_ / "missing").string(), ByteStream::ModeRead), nullptr);
    // A folder is not a file to read, even though the path exists.
    EXPECT_EQ(FileStream::Open(folder_.string(), ByteStream::ModeRead), nullptr);
    EXPECT_EQ(FileStream::Open(path.string(), 7), nullptr);

    auto reader = FileStream::Open(path.string(), ByteStream::ModeRead);
    ASSERT_NE(reader, nullptr);
    EXPECT_EQ(reader->Length(), 10u);
    ASSERT_TRUE(reader->Seek(3));
    // Lock shows bytes 3 to 6 without moving the position, which is still 3 after Unlock.
    const uint8_t* locked = reader->Lock(4);
    ASSERT_NE(locked, nullptr);
    EXPECT_EQ(std::memcmp(locked, "3456", 4), 0);
    reader->Unlock();
    EXPECT_EQ(reader->Tell(), 3u);
    // 3 + 8 is 11, one more than the 10 bytes in the file.
    EXPECT_EQ(reader->Lock(8), nullptr);
    EXPECT_EQ(reader->Write("x", 1), 0u);
    reader.reset();

    auto updater = FileStream::Open(path.string(), ByteStream::ModeReadWrite);
    ASSERT_NE(updater, nullptr);
    char two[2] = {};
    // Reads and writes share one position: "01" is read, "ab" replaces bytes 2 and 3, and the next
    // read gets "45".
    updater->ReadExact(two, 2);
    updater->WriteExact("ab", 2);  // a write right after a read
    updater->ReadExact(two, 2);    // and a read right after a write
    EXPECT_EQ(std::string(two, 2), "45");
    EXPECT_TRUE(updater->Close());
    EXPECT_EQ(Slurp(path), "01ab456789");
}

// Without a stream behind it, each call must give a failure value, or throw in the Exact form, and
// not touch a null pointer.
TEST(ByteStreamProxyTest, EmptyProxyFailsCleanly)
{
    fs::ByteStreamProxy proxy;
    EXPECT_FALSE(proxy);
    char byte = 0;
    EXPECT_EQ(proxy.Read(&byte, 1), 0u);
    EXPECT_TRUE(proxy.HasError());
    EXPECT_THROW(proxy.ReadExact(&byte, 1), ByteStream::Exception);
    EXPECT_FALSE(proxy.Seek(0));
    EXPECT_EQ(proxy.Length(), 0u);
    EXPECT_EQ(proxy.GetMode(), ByteStream::ModeNone);
}

TEST(ByteStreamProxyTest, CopiesShareOneStream)
{
    auto ram = std::make_shared<RamStream>();
    ASSERT_TRUE(ram->Open(0));
    fs::ByteStreamProxy first(ram);
    first.WriteExact("hello", 5);
    fs::ByteStreamProxy second = first;
    EXPECT_EQ(second.Tell(), 5u);
    // Moves the position for both proxies, so the read through first starts at 1 and gets "ello".
    ASSERT_TRUE(second.Seek(1));
    char out[4] = {};
    first.ReadExact(out, 4);
    EXPECT_EQ(std::string(out, 4), "ello");
    // The owners are ram itself and the two proxies.
    EXPECT_EQ(ram.use_count(), 3);
    // Gives up only this proxy's share; the stream lives on for second and ram.
    first.Reset();
    EXPECT_FALSE(first.IsOpen());
    EXPECT_EQ(ram.use_count(), 2);
}
}  // namespace
