/*
 * Tests a movie playback API that works through numeric handles, together with the helpers that
 * write numbered test clips and read the numbers back from decoded pixels. Most tests open a clip,
 * go to a time, decode into a 32-bit pixel buffer and compare the frame number in the picture with
 * the index the kit reported, so seeking and decoding check each other. The fixture shares one
 * generated clip across its tests but gives each test its own handle and buffer. A buffer must be
 * set and a position chosen before a frame can be decoded. Errors are read per handle, with handle
 * 0 standing for the kit itself, which is where failed opens report.
 */
#include "kits/movie/moviekit.h"
#include "kits/movie/testpattern.h"

#include <gtest/gtest.h>

extern "C"
{
#include <libavformat/avformat.h>
}

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "support/tempfolder.h"

namespace
{
using Pixels = std::vector<uint32_t>;

// Pass 0 after a failed open, since there is no handle to ask. A closed or unknown handle makes
// the expectation in here fail, so tests of such handles call DivxGetLastError directly.
int32_t LastError(uint32_t handle)
{
    int32_t code = 0;
    EXPECT_EQ(0, DivxGetLastError(handle, &code));
    return code;
}

// Copies the packets of a clip into another container (`muxer`), as a file of another kind.
bool Remux(const std::string& from, const std::string& to, const char* muxer)
{
    AVFormatContext* input = nullptr;
    AVFormatContext* output = nullptr;
    AVPacket* packet = av_packet_alloc();
    // The && chain stops at the first failure and leaves the later pointers null. The cleanup at
    // the end therefore runs on every path, whatever was opened by then.
    bool ok = packet != nullptr &&
              avformat_open_input(&input, from.c_str(), nullptr, nullptr) == 0 &&
              avformat_find_stream_info(input, nullptr) >= 0 &&
              avformat_alloc_output_context2(&output, nullptr, muxer, to.c_str()) >= 0;
    AVStream* stream = ok ? avformat_new_stream(output, nullptr) : nullptr;
    ok = stream != nullptr &&
         avcodec_parameters_copy(stream->codecpar, input->streams[0]->codecpar) >= 0;
    if (ok)
    {
        // The tag belongs to the source container. Zero lets the new muxer choose its own for the
        // same codec.
        stream->codecpar->codec_tag = 0;
        stream->time_base = input->streams[0]->time_base;
        ok = avio_open(&output->pb, to.c_str(), AVIO_FLAG_WRITE) >= 0 &&
             avformat_write_header(output, nullptr) >= 0;
    }
    while (ok && av_read_frame(input, packet) >= 0)
    {
        // Rescaling reads the stream's time base after the header is written, because a muxer may
        // replace the requested one in avformat_write_header. In a millisecond time base, frame 1
        // at 1/30 s becomes 33.
        av_packet_rescale_ts(packet, input->streams[0]->time_base, stream->time_base);
        packet->stream_index = 0;
        ok = av_interleaved_write_frame(output, packet) >= 0;
    }
    ok = ok && av_write_trailer(output) >= 0;
    if (output != nullptr)
    {
        avio_closep(&output->pb);
        avformat_free_context(output);
    }
    avformat_close_input(&input);
    av_packet_free(&packet);
    return ok;
}

// One pattern clip of 320 x 180 at 30 frames per second, 90 frames, written once for the suite.
class MovieKitTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_folder = new testsupport::TempFolder();
        s_clip = s_folder->File("pattern.avi");
        std::string error;
        ASSERT_TRUE(movie::WriteTestPattern(s_clip, movie::PatternClip{}, &error)) << error;
    }
    static void TearDownTestSuite()
    {
        delete s_folder;
        s_folder = nullptr;
    }

    void SetUp() override
    {
        // A fresh handle per test means no position, output format or error carries over from
        // another test.
        m_handle = OpenDivxFile(s_clip.c_str());
        ASSERT_NE(0u, m_handle) << LastError(0);
        ASSERT_EQ(0, DivxGetContentInfo(m_handle, &m_info));
        m_pixels.assign(static_cast<size_t>(m_info.width) * m_info.height, 0);
        // DivxDoFrame takes no buffer argument and writes to the address given here, so m_pixels
        // must not be resized or reallocated while the handle is in use. Copying from it, as some
        // tests do, is fine.
        ASSERT_EQ(0, DivxSetVideoBuffer(m_handle, m_pixels.data()));
    }
    void TearDown() override
    {
        // TearDown also runs when SetUp stopped at a failed open, and then the handle is still 0.
        if (m_handle != 0)
        {
            EXPECT_EQ(0, CloseDivxFile(m_handle));
        }
    }

    // Goes to `seconds`, writes the frame into m_pixels and returns its index (-1 on failure).
    int32_t ShowAt(double seconds)
    {
        int32_t index = -1;
        // The time is cut to whole milliseconds, not rounded. If the goto fails, DivxDoFrame is
        // not called and m_pixels keeps the previous picture.
        if (DivxGotoFrameEx(m_handle, static_cast<int32_t>(seconds * 1000.0), &index) != 0 ||
            DivxDoFrame(m_handle) != 0)
            return -1;
        return index;
    }
    int32_t ShownNumber() const
    {
        // The last argument is the row length in bytes: four per pixel, with no padding between
        // rows.
        return movie::ReadFrameNumber(m_pixels.data(), m_info.width, m_info.height,
                                      m_info.width * 4);
    }
    int32_t ShownBarError() const
    {
        return movie::BarError(m_pixels.data(), m_info.width, m_info.height, m_info.width * 4);
    }

    // A pointer, so that the folder is made and removed by the suite hooks and not during static
    // initialisation.
    static testsupport::TempFolder* s_folder;
    static std::string s_clip;
    uint32_t m_handle = 0;
    DivxContentInfo m_info;
    Pixels m_pixels;
};
testsupport::TempFolder* MovieKitTest::s_folder = nullptr;
std::string MovieKitTest::s_clip;

TEST_F(MovieKitTest, ContentInfoDescribesTheClip)
{
    EXPECT_EQ(320, m_info.width);
    EXPECT_EQ(180, m_info.height);
    EXPECT_DOUBLE_EQ(30.0, m_info.frameRate);
    EXPECT_EQ(90u, m_info.frameCount);
    EXPECT_EQ(movie::kNoError, LastError(m_handle));
}

TEST_F(MovieKitTest, TimesGiveTheirFramesWithThePattern)
{
    // The expected frame is the one on show at that time, rounded down: 0.999 s x 30 = 29.97 gives
    // 29, and 0.034 s gives 1.02, so 1. Times at or after the end stay on the last frame, so 3.0
    // s, which would be frame 90, gives 89.
    struct Case
    {
        double seconds;
        int32_t frame;
    };
    // In an order that goes forward, back and past the end.
    const Case cases[] = {{0.0, 0},   {1.0, 30}, {2.5, 75},  {1.5, 45}, {0.999, 29},
                          {2.99, 89}, {3.0, 89}, {60.0, 89}, {0.034, 1}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.seconds);
        // ShowAt has to come first, as the two checks after it read the pixels it wrote.
        EXPECT_EQ(c.frame, ShowAt(c.seconds));
        EXPECT_EQ(c.frame, ShownNumber());
        EXPECT_LE(ShownBarError(), 8);
    }
}

// Frame 40 is reached twice, once by stepping through every frame and once by a backward seek that
// has to restart at keyframe 30. The pixels must be identical, not just similar, so a seek that
// skipped a reference frame would show up here.
TEST_F(MovieKitTest, SeekingBackGivesThePixelsOfPlayingForward)
{
    Pixels forward;
    for (int32_t frame = 0; frame <= 50; ++frame)
    {
        // The extra millisecond makes up for the cut to whole milliseconds. Frame 31 starts at
        // 1033.33 ms; 1033 would still be frame 30 (30.99), while 1034 gives 31.02.
        ASSERT_EQ(frame, ShowAt(frame / 30.0 + 0.001));
        if (frame == 40)
            forward = m_pixels;
    }
    // Jumping to 80 leaves the group that holds frame 40, so the next call cannot reuse nearby
    // decoder state.
    ASSERT_EQ(80, ShowAt(80 / 30.0 + 0.001));
    ASSERT_EQ(40, ShowAt(40 / 30.0 + 0.001));
    EXPECT_EQ(forward, m_pixels);
}

TEST_F(MovieKitTest, DecodesOnlyTheFramesItNeeds)
{
    // Keyframes are every 15th frame: going forward within a group decodes the frames between;
    // going past a keyframe seeks to it; the frame already held is not decoded again.
    struct Step
    {
        int32_t milliseconds;
        int32_t frame;
        uint64_t decoded;
    };
    // The rows depend on their order, since each count starts from the frame the row before left
    // decoded. From 31 to 44 takes 13 frames (32 to 44), and from 30 to 33 takes 3.
    const Step steps[] = {
        {1000, 30, 1},   // seek to the keyframe 30
        {1010, 30, 0},   // the same frame
        {1034, 31, 1},   // one on
        {1467, 44, 13},  // forward to the end of the group
        {1534, 46, 2},   // past the keyframe 45: seek there, decode 45 and 46
        {1000, 30, 1},   // back to a keyframe
        {1100, 33, 3},
    };
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.milliseconds);
        // The counter takes no handle, so only the difference across a step has meaning.
        const uint64_t before = DivxDecodedFrameCount();
        int32_t frame = -1;
        ASSERT_EQ(0, DivxGotoFrameEx(m_handle, step.milliseconds, &frame));
        EXPECT_EQ(step.frame, frame);
        EXPECT_EQ(0, DivxDoFrame(m_handle));
        // The second call must show the held frame again without decoding; otherwise the count
        // below would be too high.
        EXPECT_EQ(0, DivxDoFrame(m_handle));
        EXPECT_EQ(step.decoded, DivxDecodedFrameCount() - before);
        EXPECT_EQ(step.frame, ShownNumber());
    }
}

TEST_F(MovieKitTest, RgbaOutputSwapsRedAndBlue)
{
    ASSERT_EQ(45, ShowAt(1.5));
    const Pixels bgra = m_pixels;
    ASSERT_EQ(0, DivxSetOutputVideoFormat(m_handle, movie::kOutputRGBA));
    // No new goto is needed: the frame already held is written again in the new format.
    ASSERT_EQ(0, DivxDoFrame(m_handle));
    ASSERT_EQ(bgra.size(), m_pixels.size());
    // Mismatches are counted so that a wrong conversion gives one failure instead of up to 57600.
    size_t mismatches = 0;
    for (size_t i = 0; i < bgra.size(); ++i)
    {
        // Alpha and green stay in place while the lowest byte and the third byte trade places:
        // 0xff102030 becomes 0xff302010.
        const uint32_t swapped =
            (bgra[i] & 0xff00ff00u) | ((bgra[i] >> 16) & 0xffu) | ((bgra[i] & 0xffu) << 16);
        mismatches += swapped != m_pixels[i];
    }
    EXPECT_EQ(0u, mismatches);
    // The first bar is white, the second yellow: in RGBA memory order red comes first.
    const auto* bytes = reinterpret_cast<const uint8_t*>(m_pixels.data());
    // Byte offset of row 60, column 60, inside the second bar: (60 x 320 + 60) x 4 = 77040. The
    // limits below are loose, as yellow only needs strong red and weak blue.
    const size_t yellow = (static_cast<size_t>(m_info.height / 3) * m_info.width + 60) * 4;
    EXPECT_GT(bytes[yellow + 0], 150);
    EXPECT_LT(bytes[yellow + 2], 40);
    EXPECT_EQ(255, bytes[yellow + 3]);
}

TEST_F(MovieKitTest, AContainerWithoutAFrameCountIsCountedFromItsDuration)
{
    // Matroska keeps no frame count, only the clip's duration.
    const std::string path = s_folder->File("pattern.mkv");
    ASSERT_TRUE(Remux(s_clip, path, "matroska"));
    const uint32_t handle = OpenDivxFile(path.c_str());
    ASSERT_NE(0u, handle) << LastError(0);
    DivxContentInfo info;
    ASSERT_EQ(0, DivxGetContentInfo(handle, &info));
    EXPECT_EQ(90u, info.frameCount);
    EXPECT_DOUBLE_EQ(30.0, info.frameRate);
    // This handle borrows the fixture's buffer so that ShownNumber can read its frames. The
    // fixture's own handle must not decode in the meantime.
    ASSERT_EQ(0, DivxSetVideoBuffer(handle, m_pixels.data()));
    for (const int32_t frame : {75, 30, 89})
    {
        int32_t index = -1;
        // Integer division rounds down, so 1 ms is added to land inside the frame: 89 x 1000 / 30
        // = 2966 is still frame 88 (88.98), but 2967 is frame 89.
        ASSERT_EQ(0, DivxGotoFrameEx(handle, frame * 1000 / 30 + 1, &index));
        EXPECT_EQ(frame, index);
        ASSERT_EQ(0, DivxDoFrame(handle));
        EXPECT_EQ(frame, ShownNumber());
    }
    EXPECT_EQ(0, CloseDivxFile(handle));
}

TEST_F(MovieKitTest, CallsOnAHandleFailWithTheirCodes)
{
    int32_t frame = 0;
    DivxContentInfo info;
    const uint32_t h = m_handle;
    struct Case
    {
        const char* what;
        std::function<int32_t()> call;
        int32_t code;
    };
    // The first case relies on no goto having succeeded yet on this handle. SetUp has already set
    // a buffer, so the missing position is what it reports. The lambdas capture locals by
    // reference and are called while those are still in scope.
    const std::vector<Case> cases = {
        {"DoFrame before any goto", [&] { return DivxDoFrame(h); }, movie::kNotPositioned},
        {"null info", [&] { return DivxGetContentInfo(h, nullptr); }, movie::kBadArgument},
        {"unknown mode", [&] { return DivxModeSet(h, 2); }, movie::kBadArgument},
        {"unknown format", [&] { return DivxSetOutputVideoFormat(h, 5); }, movie::kBadArgument},
        {"a callback", [&] { return DivxSetCallBackFn(h, [](void*) {}); }, movie::kBadArgument},
        {"negative time", [&] { return DivxGotoFrameEx(h, -1, &frame); }, movie::kBadArgument},
        {"null frame index", [&] { return DivxGotoFrameEx(h, 0, nullptr); }, movie::kBadArgument},
        {"null buffer", [&] { return DivxSetVideoBuffer(h, nullptr); }, movie::kBadArgument},
        {"bad handle", [&] { return DivxGetContentInfo(h + 1000, &info); }, movie::kBadHandle},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.code, c.call());
        // An unknown handle has nowhere to keep an error, so that code is looked up on the kit's
        // handle 0.
        EXPECT_EQ(c.code, LastError(c.code == movie::kBadHandle ? 0 : h));
        // A success clears the handle's error again.
        EXPECT_EQ(0, DivxModeSet(h, movie::kModeFrameControl));
        EXPECT_EQ(movie::kNoError, LastError(h));
    }

    // Without a buffer: a fresh handle.
    const uint32_t other = OpenDivxFile(s_clip.c_str());
    ASSERT_NE(0u, other);
    EXPECT_NE(h, other);
    // The goto succeeds without a buffer, which leaves the missing buffer as the one reason for
    // DivxDoFrame to fail.
    ASSERT_EQ(0, DivxGotoFrameEx(other, 0, &frame));
    EXPECT_EQ(movie::kNoBuffer, DivxDoFrame(other));
    EXPECT_EQ(movie::kNoBuffer, LastError(other));
    // A closed handle is gone for every call.
    EXPECT_EQ(0, CloseDivxFile(other));
    EXPECT_EQ(movie::kBadHandle, CloseDivxFile(other));
    EXPECT_EQ(movie::kBadHandle, DivxGotoFrameEx(other, 0, &frame));
    int32_t code = 0;
    EXPECT_EQ(movie::kBadHandle, DivxGetLastError(other, &code));
    EXPECT_EQ(movie::kBadHandle, LastError(0));
    EXPECT_EQ(movie::kBadArgument, DivxGetLastError(h, nullptr));
}

TEST(MovieKit, OpeningRefusesWhatIsNotAMovie)
{
    testsupport::TempFolder folder;
    std::string error;
    const std::string still = folder.File("still.avi");
    ASSERT_TRUE(movie::WriteTestPattern(still, movie::PatternClip{64, 32, 10, 1}, &error)) << error;
    // The clip with its frame counts (the AVI main header's and the stream header's) set to 0:
    // no count and no duration.
    std::string uncounted = testsupport::ReadFile(still);
    // Offsets count from the chunk's name: 4 bytes of name and 4 of size, then the frame count at
    // byte 16 of the main header's data (8 + 16 = 24) or the length at byte 32 of the stream
    // header's (8 + 32 = 40). Overwriting in place keeps the file's size and the chunk sizes
    // valid.
    for (const auto& [chunk, offset] : {std::pair{"avih", 24}, std::pair{"strh", 40}})
    {
        const size_t at = uncounted.find(chunk);
        ASSERT_NE(std::string::npos, at);
        uncounted.replace(at + offset, 4, std::string(4, '\0'));
    }
    // The clip with its one stream marked as sound.
    std::string sound = testsupport::ReadFile(still);
    // The replacement has the same length, so nothing after it moves.
    sound.replace(sound.find("vids"), 4, "auds");
    struct Case
    {
        std::string path;
        int32_t code;
    };
    // Files that open but cannot be used get their own codes, while those that cannot be read as a
    // movie share kOpenFailed. The playlist points at a clip that opens on its own, so its refusal
    // is about the playlist itself.
    const Case cases[] = {
        {folder.Write("uncounted.avi", uncounted), movie::kBadContent},
        {folder.Write("sound.avi", sound), movie::kNoVideo},
        {folder.File("missing.avi"), movie::kOpenFailed},
        {folder.Write("text.avi", std::string(4000, 'x')), movie::kOpenFailed},
        {folder.Write("empty.avi", ""), movie::kOpenFailed},
        {folder.Path(), movie::kOpenFailed},
        // A playlist that names another file is not a movie.
        {folder.Write("list.m3u8", "#EXTM3U\n#EXT-X-TARGETDURATION:1\n#EXTINF:1,\n" + still +
                                       "\n#EXT-X-ENDLIST\n"),
         movie::kOpenFailed},
        {"", movie::kBadArgument},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(0u, OpenDivxFile(c.path.c_str()));
        EXPECT_EQ(c.code, LastError(0));
        char text[200];
        // Every code met here must also have a readable text, longer than 10 characters.
        EXPECT_EQ(0, DivxFormatErrorMessage(0, c.code, text, sizeof(text)));
        EXPECT_GT(std::strlen(text), 10u);
    }
    // Checked outside the table because its paths are std::string, which cannot hold a null
    // pointer.
    EXPECT_EQ(0u, OpenDivxFile(nullptr));
    EXPECT_EQ(movie::kBadArgument, LastError(0));

    // A one-frame clip is a movie; opening it clears the kit's error.
    const uint32_t handle = OpenDivxFile(still.c_str());
    ASSERT_NE(0u, handle);
    EXPECT_EQ(movie::kNoError, LastError(0));
    DivxContentInfo info;
    ASSERT_EQ(0, DivxGetContentInfo(handle, &info));
    EXPECT_EQ(1u, info.frameCount);
    EXPECT_DOUBLE_EQ(10.0, info.frameRate);
    EXPECT_EQ(0, CloseDivxFile(handle));
}

TEST(MovieKit, DecodingWritesOnlyTheBuffer)
{
    // Widths that are and are not whole groups of 16 pixels; a guard row on each side.
    testsupport::TempFolder folder;
    constexpr uint32_t kGuard = 0x5a5a5a5au;
    for (const int32_t width : {48, 40, 56, 72, 320})
    {
        SCOPED_TRACE(width);
        const std::string path = folder.File("w" + std::to_string(width) + ".avi");
        std::string error;
        ASSERT_TRUE(movie::WriteTestPattern(path, movie::PatternClip{width, 32, 10, 3}, &error))
            << error;
        const uint32_t handle = OpenDivxFile(path.c_str());
        ASSERT_NE(0u, handle);
        // 32 picture rows plus a guard row above and below. The kit is given the address of the
        // second row, so writing before the picture or past its last row changes a guard value.
        Pixels pixels(static_cast<size_t>(width) * 34, kGuard);
        ASSERT_EQ(0, DivxSetVideoBuffer(handle, pixels.data() + width));
        // At 10 frames per second each frame starts on a whole 100 ms, so no extra millisecond is
        // needed. Going to 2 and then 0 covers a backward seek as well.
        for (const int32_t frame : {2, 0})
        {
            int32_t index = -1;
            ASSERT_EQ(0, DivxGotoFrameEx(handle, frame * 100, &index));
            ASSERT_EQ(0, DivxDoFrame(handle));
            EXPECT_EQ(frame, movie::ReadFrameNumber(pixels.data() + width, width, 32, width * 4));
        }
        EXPECT_EQ(Pixels(width, kGuard), Pixels(pixels.begin(), pixels.begin() + width));
        EXPECT_EQ(Pixels(width, kGuard), Pixels(pixels.end() - width, pixels.end()));
        EXPECT_EQ(0, CloseDivxFile(handle));
    }
}

TEST(MovieKit, ErrorTextsAreCutToTheBuffer)
{
    char text[200];
    ASSERT_EQ(0, DivxFormatErrorMessage(0, movie::kNoBuffer, text, sizeof(text)));
    const std::string whole = text;
    EXPECT_NE(std::string::npos, whole.find("buffer"));
    char small[6];
    // With no zero byte in the array beforehand, the terminator has to come from the call. Six
    // bytes leave room for five characters and that terminator.
    std::memset(small, '#', sizeof(small));
    ASSERT_EQ(0, DivxFormatErrorMessage(0, movie::kNoBuffer, small, sizeof(small)));
    EXPECT_EQ(whole.substr(0, 5), std::string(small));
    // A code without a text of its own still succeeds and names its number.
    ASSERT_EQ(0, DivxFormatErrorMessage(0, 77, text, sizeof(text)));
    EXPECT_NE(std::string::npos, std::string(text).find("77"));
    EXPECT_EQ(movie::kBadArgument, DivxFormatErrorMessage(0, movie::kNoBuffer, nullptr, 10));
    EXPECT_EQ(movie::kBadArgument, DivxFormatErrorMessage(0, movie::kNoBuffer, text, 0));
    EXPECT_EQ(0, DivxSetNumAudVidBuffers(2, 1, 1));
    EXPECT_EQ(movie::kBadArgument, DivxSetNumAudVidBuffers(0, 1, 1));
}

TEST(MovieKit, TheWriterRefusesClipsOutsideItsBoundsAndLeavesNoFile)
{
    testsupport::TempFolder folder;
    // Each row changes one value of the accepted 320 x 180, 30 per second, 90 frame clip, so the
    // refusal can only come from that value. 4104 is a multiple of 8 like the accepted widths, so
    // it is refused for its size.
    const movie::PatternClip bad[] = {
        {324, 180, 30, 90}, {320, 182, 30, 90}, {8, 180, 30, 90},    {4104, 180, 30, 90},
        {320, 180, 0, 90},  {320, 180, 30, 0},  {320, 180, 30, 257},
    };
    for (const movie::PatternClip& clip : bad)
    {
        SCOPED_TRACE(::testing::Message() << clip.width << "x" << clip.height << " "
                                          << clip.framesPerSecond << " " << clip.frameCount);
        std::string error;
        EXPECT_FALSE(movie::WriteTestPattern(folder.File("bad.avi"), clip, &error));
        EXPECT_FALSE(error.empty());
    }
    std::string error;
    // The default clip is valid, so here the missing folder causes the failure. The emptiness
    // check below covers this call and all the refused clips above.
    EXPECT_FALSE(movie::WriteTestPattern(folder.File("no/such/folder.avi"), {}, &error));
    EXPECT_TRUE(std::filesystem::is_empty(folder.Path()));
}

TEST(MovieKit, TheReadersRefuseFramesWithoutThePattern)
{
    const int32_t width = 64;
    const int32_t height = 32;
    Pixels grey(static_cast<size_t>(width) * height, 0xff808080u);
    EXPECT_EQ(-1, movie::ReadFrameNumber(grey.data(), width, height, width * 4));
    EXPECT_EQ(-1, movie::ReadFrameNumber(nullptr, width, height, width * 4));
    // One pixel short of a full row: 252 bytes where 64 pixels need 256.
    EXPECT_EQ(-1, movie::ReadFrameNumber(grey.data(), width, height, width * 4 - 4));
    EXPECT_EQ(-1, movie::ReadFrameNumber(grey.data(), 8, height, width * 4));
    // 256 is more than two 8-bit channels can ever differ, so a refusal can never pass as a small
    // error.
    EXPECT_EQ(256, movie::BarError(grey.data(), width, 8, width * 4));
    // Grey against white (255), black (0) and the 75 % bars: 128 off at most.
    EXPECT_EQ(128, movie::BarError(grey.data(), width, height, width * 4));
}

TEST(MovieKit, TheCommittedSampleShowsItsPattern)
{
    const char* root = std::getenv("AFL2_SOURCE_DIR");
    // Stops here when the variable is unset, because the std::string below cannot be built from a
    // null pointer.
    ASSERT_NE(nullptr, root) << "AFL2_SOURCE_DIR names the source tree";
    const std::string path = std::string(root) + "/data/GameAssets/Data/movies/testpattern.avi";
    const uint32_t handle = OpenDivxFile(path.c_str());
    ASSERT_NE(0u, handle) << LastError(0);
    DivxContentInfo info;
    ASSERT_EQ(0, DivxGetContentInfo(handle, &info));
    EXPECT_EQ(320, info.width);
    EXPECT_EQ(180, info.height);
    EXPECT_DOUBLE_EQ(30.0, info.frameRate);
    EXPECT_EQ(90u, info.frameCount);
    Pixels pixels(static_cast<size_t>(info.width) * info.height);
    ASSERT_EQ(0, DivxSetVideoBuffer(handle, pixels.data()));
    // First, middle and last frame, held to the same number and colour limits as the freshly
    // written clip.
    for (const int32_t frame : {0, 45, 89})
    {
        int32_t index = -1;
        ASSERT_EQ(0, DivxGotoFrameEx(handle, frame * 1000 / 30 + 1, &index));
        ASSERT_EQ(frame, index);
        ASSERT_EQ(0, DivxDoFrame(handle));
        EXPECT_EQ(frame, movie::ReadFrameNumber(pixels.data(), 320, 180, 320 * 4));
        EXPECT_LE(movie::BarError(pixels.data(), 320, 180, 320 * 4), 8);
    }
    EXPECT_EQ(0, CloseDivxFile(handle));
}
}  // namespace
