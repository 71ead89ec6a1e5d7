#include "kits/movie/moviekit.h"

extern "C"
{
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libavutil/log.h>
#include <libavutil/macros.h>
#include <libavutil/mem.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace
{
using namespace movie;

// One open file: the demuxer, the decoder, the frame last decoded and the caller's settings.
struct Clip
{
    AVFormatContext* format = nullptr;
    AVCodecContext* decoder = nullptr;
    AVPacket* packet = nullptr;
    AVFrame* frame = nullptr;  // the decoded frame `decodedFrame`
    AVFrame* scratch = nullptr;
    SwsContext* scaler = nullptr;
    uint8_t* padded = nullptr;  // rows for a conversion that cannot go straight to the buffer
    int streamIndex = -1;
    AVRational timeBase{0, 1};
    AVRational rate{0, 1};  // frames per second
    int64_t startTime = 0;  // in timeBase
    bool inputEnded = false;

    DivxContentInfo info;
    int32_t outputFormat = kOutputBGRA;
    int32_t mode = kModeFrameControl;
    void* buffer = nullptr;
    int64_t targetFrame = -1;   // the frame of the last DivxGotoFrameEx
    int64_t decodedFrame = -1;  // the frame held in `frame`, -1 when none

    int32_t lastError = kNoError;
    std::string lastDetail;

    ~Clip()
    {
        sws_freeContext(scaler);
        av_free(padded);
        av_frame_free(&scratch);
        av_frame_free(&frame);
        av_packet_free(&packet);
        avcodec_free_context(&decoder);
        avformat_close_input(&format);
    }
};

// The kit's table of handles and its own last error. Guarded by `mutex`; a clip is shared so a
// handle closed on one thread never frees what another still uses.
struct Kit
{
    std::mutex mutex;
    std::map<uint32_t, std::shared_ptr<Clip>> clips;
    uint32_t nextHandle = 1;
    int32_t lastError = kNoError;
    std::string lastDetail;
};

Kit& TheKit()
{
    static Kit kit;
    return kit;
}

std::atomic<uint64_t> g_decodedFrames{0};

// The demuxers a movie may be read with.
constexpr const char* kContainers = "avi,matroska,webm,mov,mp4,m4a,3gp,3g2,mj2,mpeg,mpegts,ogg";

std::string AvErrorText(int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof(text));
    return text;
}

void SetKitError(int32_t code, std::string detail = {})
{
    Kit& kit = TheKit();
    std::lock_guard<std::mutex> lock(kit.mutex);
    kit.lastError = code;
    kit.lastDetail = std::move(detail);
}

// The clip of a handle; null, with the kit's last error kBadHandle when `report` is set, for
// a handle that is not open.
std::shared_ptr<Clip> FindClip(uint32_t handle, bool report = true)
{
    Kit& kit = TheKit();
    std::lock_guard<std::mutex> lock(kit.mutex);
    auto found = kit.clips.find(handle);
    if (found == kit.clips.end())
    {
        if (report)
        {
            kit.lastError = kBadHandle;
            kit.lastDetail.clear();
        }
        return nullptr;
    }
    return found->second;
}

// Records the outcome of a call on a clip and returns the call's result (0 on success).
int32_t Report(Clip& clip, int32_t code, std::string detail = {})
{
    clip.lastError = code;
    clip.lastDetail = std::move(detail);
    return code == kNoError ? 0 : code;
}

int32_t ReportKit(int32_t code, std::string detail = {})
{
    SetKitError(code, std::move(detail));
    return code == kNoError ? 0 : code;
}

void QuietFFmpeg()
{
    static std::once_flag once;
    // The kit reports through its error codes; the libraries' own lines would only be noise.
    std::call_once(once, [] { av_log_set_level(AV_LOG_QUIET); });
}

bool FiniteRate(AVRational rate)
{
    return rate.num > 0 && rate.den > 0 && std::isfinite(av_q2d(rate));
}

// The frame count: the stream's own when it gives one, else computed from the duration.
int64_t CountFrames(const AVFormatContext* format, const AVStream* stream, AVRational rate)
{
    if (stream->nb_frames > 0)
        return stream->nb_frames;
    if (stream->duration > 0 && stream->duration != AV_NOPTS_VALUE)
        return av_rescale_q_rnd(stream->duration, stream->time_base, av_inv_q(rate),
                                AV_ROUND_NEAR_INF);
    if (format->duration > 0 && format->duration != AV_NOPTS_VALUE)
        return av_rescale_q_rnd(format->duration, AVRational{1, AV_TIME_BASE}, av_inv_q(rate),
                                AV_ROUND_NEAR_INF);
    return 0;
}

// Opens the container and the first video stream's decoder; fills `clip` or returns an error.
int32_t OpenClip(const char* path, Clip& clip, std::string* detail)
{
    // A movie is one local file of a plain container: no other protocol, and none of the
    // playlist or script demuxers that would open further files or addresses named inside it.
    AVDictionary* options = nullptr;
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    av_dict_set(&options, "format_whitelist", kContainers, 0);
    int status = avformat_open_input(&clip.format, path, nullptr, &options);
    av_dict_free(&options);
    if (status < 0)
    {
        *detail = AvErrorText(status);
        return kOpenFailed;
    }
    status = avformat_find_stream_info(clip.format, nullptr);
    if (status < 0)
    {
        *detail = AvErrorText(status);
        return kOpenFailed;
    }
    const AVCodec* codec = nullptr;
    const int index = av_find_best_stream(clip.format, AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
    if (index < 0 || codec == nullptr)
        return kNoVideo;
    AVStream* stream = clip.format->streams[index];
    clip.streamIndex = index;
    clip.timeBase = stream->time_base;
    if (clip.timeBase.num <= 0 || clip.timeBase.den <= 0)
        return kBadContent;
    clip.startTime = stream->start_time == AV_NOPTS_VALUE ? 0 : stream->start_time;

    clip.rate = FiniteRate(stream->avg_frame_rate) ? stream->avg_frame_rate : stream->r_frame_rate;
    if (!FiniteRate(clip.rate))
        return kBadContent;
    const AVCodecParameters* parameters = stream->codecpar;
    if (parameters->width < 1 || parameters->width > kMaxDimension || parameters->height < 1 ||
        parameters->height > kMaxDimension)
        return kBadContent;
    const int64_t frames = CountFrames(clip.format, stream, clip.rate);
    if (frames < 1 || frames > static_cast<int64_t>(kMaxFrameCount))
        return kBadContent;

    clip.decoder = avcodec_alloc_context3(codec);
    if (clip.decoder == nullptr || avcodec_parameters_to_context(clip.decoder, parameters) < 0)
        return kNoVideo;
    clip.decoder->thread_count = 1;
    status = avcodec_open2(clip.decoder, codec, nullptr);
    if (status < 0)
    {
        *detail = AvErrorText(status);
        return kNoVideo;
    }
    clip.packet = av_packet_alloc();
    clip.frame = av_frame_alloc();
    clip.scratch = av_frame_alloc();
    if (clip.packet == nullptr || clip.frame == nullptr || clip.scratch == nullptr)
        return kOpenFailed;

    clip.info.width = parameters->width;
    clip.info.height = parameters->height;
    clip.info.frameRate = av_q2d(clip.rate);
    clip.info.frameCount = static_cast<uint32_t>(frames);
    return kNoError;
}

// The frame index of a time stamp (in the stream's time base), kept within 0 and one past the
// largest count; -1 when the stamp is missing or out of any range.
int64_t IndexOfStamp(const Clip& clip, int64_t stamp)
{
    int64_t offset = 0;
    if (stamp == AV_NOPTS_VALUE || __builtin_sub_overflow(stamp, clip.startTime, &offset))
        return -1;
    const int64_t index =
        av_rescale_q_rnd(offset, clip.timeBase, av_inv_q(clip.rate), AV_ROUND_NEAR_INF);
    if (index == AV_NOPTS_VALUE)
        return -1;
    return std::clamp<int64_t>(index, 0, int64_t{kMaxFrameCount});
}

// The index of a decoded frame from its time stamp; `previous` + 1 when it has none.
int64_t FrameIndexOf(const Clip& clip, const AVFrame* frame, int64_t previous)
{
    const int64_t index = IndexOfStamp(clip, frame->best_effort_timestamp);
    return index >= 0 ? index : previous + 1;
}

// The time stamp of a frame index, in the stream's time base (the largest when beyond it).
int64_t StampOf(const Clip& clip, int64_t frameIndex)
{
    const int64_t offset =
        av_rescale_q_rnd(frameIndex, av_inv_q(clip.rate), clip.timeBase, AV_ROUND_NEAR_INF);
    int64_t stamp = 0;
    if (offset == AV_NOPTS_VALUE || __builtin_add_overflow(clip.startTime, offset, &stamp))
        return INT64_MAX;
    return stamp;
}

// The frame index of the keyframe at or before `frameIndex` by the container's index, or -1
// when the container has none.
int64_t KeyframeAtOrBefore(const Clip& clip, int64_t frameIndex)
{
    AVStream* stream = clip.format->streams[clip.streamIndex];
    const int entry =
        av_index_search_timestamp(stream, StampOf(clip, frameIndex), AVSEEK_FLAG_BACKWARD);
    if (entry < 0)
        return -1;
    const AVIndexEntry* found = avformat_index_get_entry(stream, entry);
    if (found == nullptr)
        return -1;
    return IndexOfStamp(clip, found->timestamp);
}

// Takes the next decoded frame into `clip.scratch`: 0, AVERROR_EOF at the end, or an error.
int ReceiveNextFrame(Clip& clip)
{
    for (;;)
    {
        int status = avcodec_receive_frame(clip.decoder, clip.scratch);
        if (status != AVERROR(EAGAIN))
            return status;
        if (clip.inputEnded)
            return AVERROR_EOF;
        status = av_read_frame(clip.format, clip.packet);
        if (status < 0)
        {
            // The end of the input (or a read error): drain what the decoder still holds.
            clip.inputEnded = true;
            avcodec_send_packet(clip.decoder, nullptr);
            continue;
        }
        if (clip.packet->stream_index == clip.streamIndex)
        {
            status = avcodec_send_packet(clip.decoder, clip.packet);
            // A damaged packet is skipped; the decoder goes on with the next one.
            (void)status;
        }
        av_packet_unref(clip.packet);
    }
}

// Decodes forward from the current position until the frame `target` (or the first frame past
// it, or the last frame of the file) is in `clip.frame`.
int32_t DecodeForwardTo(Clip& clip, int64_t target, std::string* detail)
{
    int64_t index = clip.decodedFrame;
    for (;;)
    {
        const int status = ReceiveNextFrame(clip);
        if (status == AVERROR_EOF)
            break;
        if (status < 0)
        {
            *detail = AvErrorText(status);
            return kDecodeFailed;
        }
        g_decodedFrames.fetch_add(1, std::memory_order_relaxed);
        index = FrameIndexOf(clip, clip.scratch, index);
        std::swap(clip.frame, clip.scratch);
        av_frame_unref(clip.scratch);
        clip.decodedFrame = index;
        if (index >= target)
            return kNoError;
    }
    // The file ended before the frame: the last decoded frame stands for it.
    return clip.decodedFrame >= 0 ? kNoError : kDecodeFailed;
}

int32_t SeekTo(Clip& clip, int64_t target, std::string* detail)
{
    const int status =
        av_seek_frame(clip.format, clip.streamIndex, StampOf(clip, target), AVSEEK_FLAG_BACKWARD);
    if (status < 0)
    {
        *detail = AvErrorText(status);
        return kSeekFailed;
    }
    avcodec_flush_buffers(clip.decoder);
    av_frame_unref(clip.frame);
    clip.inputEnded = false;
    const int64_t keyframe = KeyframeAtOrBefore(clip, target);
    // Frames without time stamps are counted on from the keyframe the seek went to.
    clip.decodedFrame = keyframe >= 0 ? keyframe - 1 : -1;
    return kNoError;
}

// Brings the frame `target` into `clip.frame`: decoding forward when no keyframe lies between
// the frame held and the target, else seeking to the keyframe at or before it first.
int32_t GoToFrame(Clip& clip, int64_t target, std::string* detail)
{
    if (clip.decodedFrame == target && clip.frame->data[0] != nullptr)
        return kNoError;
    bool forward = clip.decodedFrame >= 0 && target > clip.decodedFrame;
    if (forward)
    {
        const int64_t keyframe = KeyframeAtOrBefore(clip, target);
        forward = keyframe >= 0 ? keyframe <= clip.decodedFrame : target - clip.decodedFrame <= 64;
    }
    if (!forward)
    {
        const int32_t code = SeekTo(clip, target, detail);
        if (code != kNoError)
            return code;
    }
    const int32_t code = DecodeForwardTo(clip, target, detail);
    if (code != kNoError)
        clip.decodedFrame = -1;
    return code;
}

// Whether swscale may write the frame straight into the caller's buffer: its converters write
// whole groups of 16 pixels, so a row of another width would run past the buffer's end on the
// last row; a frame of another size takes the general scaler, which is not checked for that.
bool ConvertsInPlace(const Clip& clip, const AVFrame* frame)
{
    return frame->width == clip.info.width && frame->height == clip.info.height &&
           clip.info.width % 16 == 0;
}

int32_t ConvertFrame(Clip& clip)
{
    const AVFrame* frame = clip.frame;
    const AVPixelFormat output =
        clip.outputFormat == kOutputRGBA ? AV_PIX_FMT_RGBA : AV_PIX_FMT_BGRA;
    if (frame->width < 1 || frame->height < 1 || frame->format < 0)
        return kDecodeFailed;
    clip.scaler = sws_getCachedContext(
        clip.scaler, frame->width, frame->height, static_cast<AVPixelFormat>(frame->format),
        clip.info.width, clip.info.height, output, SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (clip.scaler == nullptr)
        return kDecodeFailed;
    const int rowBytes = clip.info.width * 4;
    const bool inPlace = ConvertsInPlace(clip, frame);
    // Otherwise into rows padded by a group of 16 pixels and a spare row, copied out after.
    const int pitch = inPlace ? rowBytes : FFALIGN(rowBytes + 16 * 4, 64);
    if (!inPlace && clip.padded == nullptr)
    {
        clip.padded = static_cast<uint8_t*>(
            av_malloc(static_cast<size_t>(pitch) * static_cast<size_t>(clip.info.height + 1)));
        if (clip.padded == nullptr)
            return kDecodeFailed;
    }
    uint8_t* planes[4] = {inPlace ? static_cast<uint8_t*>(clip.buffer) : clip.padded, nullptr,
                          nullptr, nullptr};
    int strides[4] = {pitch, 0, 0, 0};
    const int rows =
        sws_scale(clip.scaler, frame->data, frame->linesize, 0, frame->height, planes, strides);
    if (rows != clip.info.height)
        return kDecodeFailed;
    if (!inPlace)
    {
        auto* out = static_cast<uint8_t*>(clip.buffer);
        for (int row = 0; row < clip.info.height; ++row)
            std::memcpy(out + static_cast<size_t>(row) * rowBytes,
                        clip.padded + static_cast<size_t>(row) * pitch, rowBytes);
    }
    return kNoError;
}

const char* ErrorText(int32_t code)
{
    switch (code)
    {
        case kNoError:
            return "No error";
        case kBadHandle:
            return "No open movie file has this handle";
        case kBadArgument:
            return "A movie kit call was given a bad argument";
        case kOpenFailed:
            return "The movie file could not be opened";
        case kNoVideo:
            return "The movie file has no video stream that can be decoded";
        case kBadContent:
            return "The movie's size, frame rate or frame count is out of bounds";
        case kSeekFailed:
            return "Seeking in the movie failed";
        case kDecodeFailed:
            return "Decoding the movie frame failed";
        case kNoBuffer:
            return "No video buffer was set before decoding a frame";
        case kNotPositioned:
            return "No frame was chosen before decoding";
        default:
            return nullptr;
    }
}
}  // namespace

int32_t DivxSetNumAudVidBuffers(int32_t audio, int32_t video, int32_t subtitles)
{
    if (audio < 1 || video < 1 || subtitles < 1)
        return ReportKit(kBadArgument);
    return ReportKit(kNoError);
}

uint32_t OpenDivxFile(const char* path)
{
    if (path == nullptr || path[0] == '\0')
    {
        ReportKit(kBadArgument);
        return 0;
    }
    QuietFFmpeg();
    auto clip = std::make_shared<Clip>();
    std::string detail;
    const int32_t code = OpenClip(path, *clip, &detail);
    if (code != kNoError)
    {
        ReportKit(code, std::move(detail));
        return 0;
    }
    Kit& kit = TheKit();
    std::lock_guard<std::mutex> lock(kit.mutex);
    const uint32_t handle = kit.nextHandle;
    kit.nextHandle = kit.nextHandle == UINT32_MAX ? 1 : kit.nextHandle + 1;
    kit.clips.emplace(handle, std::move(clip));
    kit.lastError = kNoError;
    kit.lastDetail.clear();
    return handle;
}

int32_t CloseDivxFile(uint32_t handle)
{
    std::shared_ptr<Clip> clip;
    {
        Kit& kit = TheKit();
        std::lock_guard<std::mutex> lock(kit.mutex);
        auto found = kit.clips.find(handle);
        if (found == kit.clips.end())
        {
            kit.lastError = kBadHandle;
            kit.lastDetail.clear();
            return kBadHandle;
        }
        clip = std::move(found->second);
        kit.clips.erase(found);
    }
    return 0;  // the clip is freed here, or by the last call still using it
}

int32_t DivxGetContentInfo(uint32_t handle, DivxContentInfo* info)
{
    auto clip = FindClip(handle);
    if (clip == nullptr)
        return kBadHandle;
    if (info == nullptr)
        return Report(*clip, kBadArgument);
    *info = clip->info;
    return Report(*clip, kNoError);
}

int32_t DivxModeSet(uint32_t handle, int32_t mode)
{
    auto clip = FindClip(handle);
    if (clip == nullptr)
        return kBadHandle;
    if (mode != kModeFrameControl)
        return Report(*clip, kBadArgument);
    clip->mode = mode;
    return Report(*clip, kNoError);
}

int32_t DivxSetOutputVideoFormat(uint32_t handle, int32_t format)
{
    auto clip = FindClip(handle);
    if (clip == nullptr)
        return kBadHandle;
    if (format != kOutputBGRA && format != kOutputRGBA)
        return Report(*clip, kBadArgument);
    clip->outputFormat = format;
    return Report(*clip, kNoError);
}

int32_t DivxSetCallBackFn(uint32_t handle, DivxDecodeCallback callback)
{
    auto clip = FindClip(handle);
    if (clip == nullptr)
        return kBadHandle;
    return Report(*clip, callback == nullptr ? kNoError : kBadArgument);
}

int32_t DivxGotoFrameEx(uint32_t handle, int32_t milliseconds, int32_t* frameIndex)
{
    auto clip = FindClip(handle);
    if (clip == nullptr)
        return kBadHandle;
    if (milliseconds < 0 || frameIndex == nullptr)
        return Report(*clip, kBadArgument);
    // floor(ms x rate / 1000) with the rate as the stream's fraction, clamped to the last frame.
    const int64_t last = static_cast<int64_t>(clip->info.frameCount) - 1;
    const int64_t target =
        std::min(last, av_rescale_rnd(milliseconds, clip->rate.num, int64_t{1000} * clip->rate.den,
                                      AV_ROUND_DOWN));
    std::string detail;
    const int32_t code = GoToFrame(*clip, target, &detail);
    if (code != kNoError)
    {
        clip->targetFrame = -1;
        return Report(*clip, code, std::move(detail));
    }
    clip->targetFrame = target;
    *frameIndex = static_cast<int32_t>(target);
    return Report(*clip, kNoError);
}

int32_t DivxSetVideoBuffer(uint32_t handle, void* pixels)
{
    auto clip = FindClip(handle);
    if (clip == nullptr)
        return kBadHandle;
    if (pixels == nullptr)
        return Report(*clip, kBadArgument);
    clip->buffer = pixels;
    return Report(*clip, kNoError);
}

int32_t DivxDoFrame(uint32_t handle)
{
    auto clip = FindClip(handle);
    if (clip == nullptr)
        return kBadHandle;
    if (clip->buffer == nullptr)
        return Report(*clip, kNoBuffer);
    if (clip->targetFrame < 0 || clip->decodedFrame < 0)
        return Report(*clip, kNotPositioned);
    return Report(*clip, ConvertFrame(*clip));
}

int32_t DivxGetLastError(uint32_t handle, int32_t* code)
{
    if (code == nullptr)
        return ReportKit(kBadArgument);
    if (handle == 0)
    {
        Kit& kit = TheKit();
        std::lock_guard<std::mutex> lock(kit.mutex);
        *code = kit.lastError;
        return 0;
    }
    auto clip = FindClip(handle);
    if (clip == nullptr)
        return kBadHandle;
    *code = clip->lastError;
    return 0;
}

int32_t DivxFormatErrorMessage(uint32_t handle, int32_t code, char* buffer, int32_t size)
{
    if (buffer == nullptr || size < 1)
        return ReportKit(kBadArgument);
    const char* text = ErrorText(code);
    std::string message =
        text != nullptr ? text : "Unknown movie kit error " + std::to_string(code);
    // The detail FFmpeg gave for the handle's (or the kit's) last error, when this is that code.
    std::string detail;
    if (handle == 0)
    {
        Kit& kit = TheKit();
        std::lock_guard<std::mutex> lock(kit.mutex);
        if (kit.lastError == code)
            detail = kit.lastDetail;
    }
    else if (auto clip = FindClip(handle, false))
    {
        if (clip->lastError == code)
            detail = clip->lastDetail;
    }
    if (!detail.empty())
        message += " (" + detail + ")";
    const size_t length = std::min(message.size(), static_cast<size_t>(size) - 1);
    std::memcpy(buffer, message.data(), length);
    buffer[length] = '\0';
    return 0;
}

uint64_t DivxDecodedFrameCount()
{
    return g_decodedFrames.load(std::memory_order_relaxed);
}
