/*
 * Makes numbered test clips and measures decoded frames against the same pattern. WriteTestPattern
 * checks the clip's bounds, then WriteFile paints each frame as RGB, converts it to YUV 4:2:0,
 * encodes it and muxes it into an AVI file, which takes the final name only when complete.
 * ReadFrameNumber and BarError go the other way: they average a small square at the centre of each
 * block or bar and compare it with what PaintFrame draws. Both directions rely on eight equal
 * columns and a split at three quarters of the height, so the layout must change in both together.
 */
#include "kits/movie/testpattern.h"

extern "C"
{
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libavutil/log.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace movie
{
// The index is the column from the left, for painting and for checking alike; 191 is 75 % of 255,
// rounded down.
const Rgb kBarColours[8] = {
    {255, 255, 255}, {191, 191, 0}, {0, 191, 191}, {0, 191, 0},
    {191, 0, 191},   {191, 0, 0},   {0, 0, 191},   {0, 0, 0},
};

namespace
{
constexpr int32_t kMinSide = 16;
constexpr int32_t kMaxSide = 4096;
constexpr int32_t kMaxFramesPerSecond = 240;
constexpr int32_t kMaxPatternFrames = 256;
constexpr int kKeyframeInterval = 15;
// The encoder's fixed quantiser: small files whose colours stay within a few levels.
constexpr int kQuantiser = 3;

// Returns false whatever the text, so a failing caller can set the error and leave in one
// statement; with a null `error` the text is dropped.
bool SetError(std::string* error, std::string text)
{
    if (error != nullptr)
        *error = std::move(text);
    return false;
}

std::string AvErrorText(int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof(text));
    return text;
}

// Paints frame `number` as packed RGB, `width` x 3 bytes per row.
void PaintFrame(std::vector<uint8_t>& rgb, int32_t width, int32_t height, int32_t number)
{
    // The width must be a multiple of 8. With 20 the bars would be 2 wide and x = 16 would give
    // column 8, past the end of kBarColours; WriteTestPattern refuses such sizes.
    const int32_t barWidth = width / 8;
    const int32_t blockTop = height * 3 / 4;
    for (int32_t y = 0; y < height; ++y)
    {
        uint8_t* row = rgb.data() + static_cast<size_t>(y) * static_cast<size_t>(width) * 3;
        for (int32_t x = 0; x < width; ++x)
        {
            const int32_t column = x / barWidth;
            Rgb colour = kBarColours[column];
            if (y >= blockTop)
            {
                // Column 0 shows bit 7 and column 7 shows bit 0: frame 5 (00000101) is white in
                // columns 5 and 7 only.
                const bool on = ((number >> (7 - column)) & 1) != 0;
                colour = on ? Rgb{255, 255, 255} : Rgb{0, 0, 0};
            }
            row[x * 3 + 0] = colour.r;
            row[x * 3 + 1] = colour.g;
            row[x * 3 + 2] = colour.b;
        }
    }
}

// The encoder and muxer of one file being written; frees everything it holds.
struct PatternWriter
{
    AVFormatContext* format = nullptr;
    AVCodecContext* encoder = nullptr;
    // Belongs to `format` and is freed with it, so the destructor does not touch it.
    AVStream* stream = nullptr;
    AVFrame* frame = nullptr;
    AVPacket* packet = nullptr;
    SwsContext* scaler = nullptr;
    // True while the destructor still has to close the output file.
    bool fileOpen = false;

    ~PatternWriter()
    {
        // The FFmpeg free calls used here accept null, so a writer abandoned halfway through its
        // setup is released the same way as a full one.
        sws_freeContext(scaler);
        av_packet_free(&packet);
        av_frame_free(&frame);
        avcodec_free_context(&encoder);
        if (format != nullptr)
        {
            // avformat_free_context does not close the file, so this must come first, while `pb`
            // can still be reached.
            if (fileOpen)
                avio_closep(&format->pb);
            avformat_free_context(format);
        }
    }

    // Sends `input` (null to flush) and writes every packet the encoder gives back.
    int Encode(const AVFrame* input)
    {
        int status = avcodec_send_frame(encoder, input);
        if (status < 0)
            return status;
        for (;;)
        {
            status = avcodec_receive_packet(encoder, packet);
            // EAGAIN means the encoder wants another frame, EOF that a flush has drained it; both
            // are the normal end of the loop.
            if (status == AVERROR(EAGAIN) || status == AVERROR_EOF)
                return 0;
            if (status < 0)
                return status;
            // The encoder counts in frames, but avformat_write_header may have given the stream
            // another time base, so timestamps are converted with the value the stream holds now.
            av_packet_rescale_ts(packet, encoder->time_base, stream->time_base);
            packet->stream_index = stream->index;
            // Takes over the packet's data and leaves the packet blank, so the next round can
            // reuse it without an unref.
            status = av_interleaved_write_frame(format, packet);
            if (status < 0)
                return status;
        }
    }
};

// Every early return leaves the cleanup to `writer`. A failure after avio_open leaves a partial
// file at `path`, which the caller removes.
bool WriteFile(const std::string& path, const PatternClip& clip, std::string* error)
{
    PatternWriter writer;
    // The container is named outright because the path passed in ends in ".tmp", an extension that
    // does not tell FFmpeg the format.
    int status = avformat_alloc_output_context2(&writer.format, nullptr, "avi", path.c_str());
    if (status < 0 || writer.format == nullptr)
        return SetError(error, "no AVI muxer: " + AvErrorText(status));
    // No library version in the file: the same clip gives the same bytes.
    writer.format->flags |= AVFMT_FLAG_BITEXACT;
    const AVCodec* codec = avcodec_find_encoder_by_name("mpeg4");
    if (codec == nullptr)
        return SetError(error, "no mpeg4 encoder");
    writer.stream = avformat_new_stream(writer.format, nullptr);
    writer.encoder = avcodec_alloc_context3(codec);
    writer.frame = av_frame_alloc();
    writer.packet = av_packet_alloc();
    if (writer.stream == nullptr || writer.encoder == nullptr || writer.frame == nullptr ||
        writer.packet == nullptr)
        return SetError(error, "out of memory");

    AVCodecContext* encoder = writer.encoder;
    encoder->width = clip.width;
    encoder->height = clip.height;
    // One tick per frame, which lets the frame number serve directly as the timestamp.
    encoder->time_base = AVRational{1, clip.framesPerSecond};
    encoder->framerate = AVRational{clip.framesPerSecond, 1};
    encoder->pix_fmt = AV_PIX_FMT_YUV420P;
    encoder->gop_size = kKeyframeInterval;
    encoder->max_b_frames = 0;
    encoder->thread_count = 1;
    encoder->flags |= AV_CODEC_FLAG_QSCALE | AV_CODEC_FLAG_BITEXACT;
    // With the QSCALE flag the encoder holds a constant quantiser, read from here in lambda units,
    // hence the factor FF_QP2LAMBDA.
    encoder->global_quality = FF_QP2LAMBDA * kQuantiser;
    // Must be set before avcodec_open2, which is where the encoder decides whether its headers go
    // into extradata or into the stream.
    if (writer.format->oformat->flags & AVFMT_GLOBALHEADER)
        encoder->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    status = avcodec_open2(encoder, codec, nullptr);
    if (status < 0)
        return SetError(error, "mpeg4 encoder: " + AvErrorText(status));
    // Comes after the open so that the extradata made there is copied to the stream too.
    status = avcodec_parameters_from_context(writer.stream->codecpar, encoder);
    if (status < 0)
        return SetError(error, "stream parameters: " + AvErrorText(status));
    writer.stream->time_base = encoder->time_base;
    writer.stream->avg_frame_rate = encoder->framerate;

    writer.frame->format = encoder->pix_fmt;
    writer.frame->width = clip.width;
    writer.frame->height = clip.height;
    // Allocates from the format, width and height set just above; they must be filled in first.
    status = av_frame_get_buffer(writer.frame, 0);
    if (status < 0)
        return SetError(error, "frame buffer: " + AvErrorText(status));
    writer.scaler =
        sws_getContext(clip.width, clip.height, AV_PIX_FMT_RGB24, clip.width, clip.height,
                       AV_PIX_FMT_YUV420P, SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (writer.scaler == nullptr)
        return SetError(error, "no RGB to YUV conversion");

    status = avio_open(&writer.format->pb, path.c_str(), AVIO_FLAG_WRITE);
    if (status < 0)
        return SetError(error, "cannot write " + path + ": " + AvErrorText(status));
    writer.fileOpen = true;
    status = avformat_write_header(writer.format, nullptr);
    if (status < 0)
        return SetError(error, "AVI header: " + AvErrorText(status));

    std::vector<uint8_t> rgb(static_cast<size_t>(clip.width) * static_cast<size_t>(clip.height) *
                             3);
    for (int32_t number = 0; number < clip.frameCount; ++number)
    {
        PaintFrame(rgb, clip.width, clip.height, number);
        // The encoder may still hold a reference to the previous picture; this gives the frame a
        // buffer of its own before sws_scale overwrites it.
        status = av_frame_make_writable(writer.frame);
        if (status < 0)
            return SetError(error, "frame buffer: " + AvErrorText(status));
        const uint8_t* source[1] = {rgb.data()};
        const int sourceStride[1] = {clip.width * 3};
        sws_scale(writer.scaler, source, sourceStride, 0, clip.height, writer.frame->data,
                  writer.frame->linesize);
        writer.frame->pts = number;
        status = writer.Encode(writer.frame);
        if (status < 0)
            return SetError(
                error, "encoding frame " + std::to_string(number) + ": " + AvErrorText(status));
    }
    // Flushes packets the encoder still holds. It must precede the trailer, and no frame can be
    // sent after it.
    status = writer.Encode(nullptr);
    if (status < 0)
        return SetError(error, "encoding: " + AvErrorText(status));
    status = av_write_trailer(writer.format);
    if (status < 0)
        return SetError(error, "AVI trailer: " + AvErrorText(status));
    // Cleared before the explicit close so the destructor does not close again. Closing here
    // rather than there lets a failed last write be reported.
    writer.fileOpen = false;
    status = avio_closep(&writer.format->pb);
    if (status < 0)
        return SetError(error, "closing " + path + ": " + AvErrorText(status));
    return true;
}

// The mean of each channel over a 5 x 5 square around (x, y), kept inside the frame, as R, G, B.
void SampleSquare(const void* pixels, int32_t width, int32_t height, int32_t pitch, int32_t x,
                  int32_t y, int32_t mean[3])
{
    int32_t sum[3] = {0, 0, 0};
    for (int32_t dy = -2; dy <= 2; ++dy)
    {
        // Near an edge the border pixels are counted repeatedly, so the sum always has 25 samples.
        const int32_t row = std::clamp(y + dy, 0, height - 1);
        const auto* line = static_cast<const uint8_t*>(pixels) + static_cast<size_t>(row) * pitch;
        for (int32_t dx = -2; dx <= 2; ++dx)
        {
            const int32_t column = std::clamp(x + dx, 0, width - 1);
            const uint8_t* bgra = line + static_cast<size_t>(column) * 4;
            // Pixels are stored B, G, R, A, while the result is ordered R, G, B like the fields of
            // Rgb.
            sum[0] += bgra[2];
            sum[1] += bgra[1];
            sum[2] += bgra[0];
        }
    }
    // Adding 12, half of 25 rounded down, rounds to the nearest value: a sum of 62 gives 2, and 63
    // gives 3.
    for (int channel = 0; channel < 3; ++channel) mean[channel] = (sum[channel] + 12) / 25;
}

bool UsableFrame(const void* pixels, int32_t width, int32_t height, int32_t pitch)
{
    // The sides are bounded before `width * 4` is computed, so the product cannot overflow; a
    // negative pitch fails the last test.
    return pixels != nullptr && width >= kMinSide && height >= kMinSide && width <= kMaxSide &&
           height <= kMaxSide && pitch >= width * 4;
}
}  // namespace

bool WriteTestPattern(const std::string& path, const PatternClip& clip, std::string* error)
{
    if (path.empty())
        return SetError(error, "no output path");
    // Multiples of 8 and 4 make the columns fill the row and the split at three quarters fall on a
    // whole row.
    if (clip.width < kMinSide || clip.width > kMaxSide || clip.width % 8 != 0 ||
        clip.height < kMinSide || clip.height > kMaxSide || clip.height % 4 != 0)
        return SetError(error, "the size must be multiples of 8 x 4 within 16..4096");
    if (clip.framesPerSecond < 1 || clip.framesPerSecond > kMaxFramesPerSecond)
        return SetError(error, "the frame rate must be 1..240");
    if (clip.frameCount < 1 || clip.frameCount > kMaxPatternFrames)
        return SetError(error, "the frame count must be 1..256");
    // Applies to FFmpeg in the whole process and stays in force after the call; failures are
    // reported through `error` instead.
    av_log_set_level(AV_LOG_QUIET);

    // Next to the target, so the rename stays within one directory and a failed write leaves an
    // existing clip at `path` untouched.
    const std::string temporary = path + ".tmp";
    if (!WriteFile(temporary, clip, error))
    {
        // The writer inside WriteFile has already closed the file by the time this runs.
        std::remove(temporary.c_str());
        return false;
    }
    if (std::rename(temporary.c_str(), path.c_str()) != 0)
    {
        std::remove(temporary.c_str());
        return SetError(error, "cannot rename the clip over " + path);
    }
    return true;
}

int32_t ReadFrameNumber(const void* pixels, int32_t width, int32_t height, int32_t pitch)
{
    if (!UsableFrame(pixels, width, height, pitch))
        return -1;
    // The middle of the block rows: at height 180 they are 135 to 179 and this gives 135 + 22 =
    // 157.
    const int32_t y = height * 3 / 4 + height / 8;
    int32_t number = 0;
    for (int32_t block = 0; block < 8; ++block)
    {
        int32_t mean[3];
        // The column's centre: at width 320, block 2 spans 80 to 119 and is sampled around 80 + 20
        // = 100.
        SampleSquare(pixels, width, height, pitch, block * width / 8 + width / 16, y, mean);
        // The margin of 55 at either end absorbs compression loss; anything between makes the
        // whole number unreadable instead of guessing a bit.
        const bool white = mean[0] >= 200 && mean[1] >= 200 && mean[2] >= 200;
        const bool black = mean[0] <= 55 && mean[1] <= 55 && mean[2] <= 55;
        if (!white && !black)
            return -1;
        // The leftmost block ends up as the highest bit: 0, 0, 0, 0, 0, 1, 0, 1 builds up to 5.
        number = number * 2 + (white ? 1 : 0);
    }
    return number;
}

int32_t BarError(const void* pixels, int32_t width, int32_t height, int32_t pitch)
{
    // A real difference is at most 255, so 256 cannot be mistaken for a measurement.
    if (!UsableFrame(pixels, width, height, pitch))
        return 256;
    int32_t worst = 0;
    for (int32_t bar = 0; bar < 8; ++bar)
    {
        int32_t mean[3];
        // Half of the bars' three quarters: row 67 at height 180, where the bars end at row 134.
        SampleSquare(pixels, width, height, pitch, bar * width / 8 + width / 16, height * 3 / 8,
                     mean);
        const Rgb& want = kBarColours[bar];
        worst = std::max({worst, std::abs(mean[0] - want.r), std::abs(mean[1] - want.g),
                          std::abs(mean[2] - want.b)});
    }
    return worst;
}
}  // namespace movie
