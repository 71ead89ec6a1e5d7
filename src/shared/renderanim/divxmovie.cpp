/*
 * Plays a movie through the DivX kit as a textured quad with optional streamed audio, speech and
 * subtitles. Load reads the description and then opens the video; Play resets the state and starts
 * the sounds. Update moves the clock, from the audio cursor or from elapsed time, and DecodeAt
 * turns that clock into a frame in the texture, either there or in Render when decoding on render
 * is set. The clock (m_time) and the frame the kit last reported (m_frameIndex) are kept apart,
 * and the time and progress getters read the latter. Natural end and Stop both go through
 * EndPlayback, which gives up the sounds and the raised audio rate.
 */
#include "shared/renderanim/divxmovie.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <utility>

#include "engine/debug/trace.h"
#include "engine/filesystem/filepath.h"
#include "engine/filesystem/pathutil.h"
#include "engine/localizer/localizer.h"
#include "engine/math/colourpacking.h"
#include "engine/murmel/murmel.h"
#include "engine/platform/window.h"
#include "engine/prismel/device.h"
#include "engine/velloc/velloc.h"
#include "engine/velloc/vellocsave.h"
#include "shared/renderanim/renderanim.h"
#include "shared/renderanim/renderanimkeys.h"
#include "shared/velloc/binding/luatablescope.h"

bool MovieKitFailed(int32_t result, uint32_t handle)
{
    if (result == 0)
    {
        return false;
    }
    // A non-zero result whose last error still reads "no error" is not a failure; an error that
    // cannot be read is one.
    int32_t code = movie::kNoError;
    if (DivxGetLastError(handle, &code) != 0)
    {
        return true;
    }
    if (code == movie::kNoError)
    {
        return false;
    }
    // Zero-filled, so the trace prints an empty text if the kit writes nothing into it.
    char text[200] = {};
    DivxFormatErrorMessage(handle, code, text, static_cast<int32_t>(sizeof text));
    dbTracef("MOVIE -- ERROR %d: %s!", static_cast<int>(code), text);
    return true;
}

namespace
{
constexpr const char* kShaderName = "rendersimple";
constexpr const char* kFrameTextureName = "DivX Frame Buffer";
constexpr int32_t kFollowAudioRate = 100;  // audio thread updates per second
// Alpha is the highest byte and the colour bytes are all zero, so the value is the same black in
// BGRA and RGBA textures.
constexpr uint32_t kOpaqueBlack = 0xFF000000u;

// The movie file named by a description: an aliased path under the data root that never
// climbs out of it, at most `maxLength` characters.
bool IsMoviePathAllowed(const std::string& path, size_t maxLength)
{
    std::string root = ra::GetDataRoot();
    // An embedded null is refused because the path is later used as a C string, which would end
    // there and name another file than the one checked.
    if (path.size() > maxLength || path.find('\0') != std::string::npos || root.empty() ||
        !fs::HasAlias(path))
    {
        return false;
    }
    fs::Canonicalize(root);
    // The closing separator makes the prefix test below stop at a folder boundary: without it a
    // root ending in "\data" would also accept "\data2\x".
    if (root.back() != ':' && root.back() != '\\')
    {
        root += '\\';
    }
    std::string canonical = path;
    fs::Canonicalize(canonical);
    if (canonical.size() < root.size() ||
        !fs::EqualsNoCase(std::string_view(canonical).substr(0, root.size()), root))
    {
        return false;
    }
    // A matching prefix is not enough, since a ".." part behind the root would still lead out of
    // it.
    return fs::ForEachPathPart(canonical, [](std::string_view part) { return part != ".."; });
}

// The nearest whole millisecond of a position in seconds, within 0..INT_MAX. (Cut down instead,
// a frame's own time, such as the last frame's, would fall into the frame before it whenever
// frame times are not whole milliseconds.)
int32_t ToMilliseconds(float seconds)
{
    // At 30 frames per second frame 2 starts at 66.67 ms: adding 0.5 gives 67, inside the frame,
    // while cutting down would give 66, still in frame 1.
    const double ms = static_cast<double>(seconds) * 1000.0 + 0.5;
    // Written as a negated comparison so that NaN gives 0 as well. Together with the upper bound
    // below it keeps the cast within the range of int32_t, outside which the conversion is
    // undefined.
    if (!(ms > 0.0))
    {
        return 0;
    }
    return ms >= static_cast<double>(INT_MAX) ? INT_MAX : static_cast<int32_t>(ms);
}
}  // namespace

DivXMovie::DivXMovie(uint32_t id, std::string descriptionPath)
    : m_id(id), m_name(std::move(descriptionPath)), m_shader(kShaderName)
{
}

// A movie destroyed while playing has not gone through EndPlayback, so the audio rate and the
// sounds are given back here too.
DivXMovie::~DivXMovie()
{
    if (m_handle != 0)
    {
        CloseDivxFile(m_handle);
    }
    RestoreAudioRate();
    murmel::free(m_audio, 1);
    murmel::free(m_speech, 1);
}

// The description has to come first because it supplies the video path. Sounds are precached only
// once the video is open, so a failed load requests none.
bool DivXMovie::Load()
{
    if (m_name.empty())
    {
        return false;
    }
    std::string videoPath;
    if (!ReadDescription(videoPath) || !OpenVideo(videoPath))
    {
        return false;
    }
    if (murmel::initialized())
    {
        if (m_hasAudio)
        {
            murmel::precache(m_audioName.c_str());
        }
        if (!m_speechName.empty())
        {
            murmel::precache(m_speechName.c_str());
        }
    }
    return true;
}

bool DivXMovie::ReadDescription(std::string& videoPath)
{
    Velloc state("", false);
    if (!VellocSave::LoadLua(state, m_name.c_str(), VellocSave::Mode::Data))
    {
        dbTracef("MOVIE -- Could not load movie description from '%s'.", m_name.c_str());
        return false;
    }
    if (!state.GetString("movie", videoPath))
    {
        dbTracef("MOVIE -- Could not read movie file name from '%s'.", m_name.c_str());
        return false;
    }
    // The check needs the aliased form, so it runs before ConvertFromAlias turns the same string
    // into the OS path that OpenVideo receives.
    if (!IsMoviePathAllowed(videoPath, kMaxPathLength) ||
        !fs::FilePath::ConvertFromAlias(videoPath, fs::ByteStream::ModeRead))
    {
        dbTracef(
            "MOVIE -- Could not convert movie file name to OS path. Movie description file "
            "'%s'.",
            m_name.c_str());
        return false;
    }

    // Audio and speech are optional: the results are not looked at, and an empty name later means
    // that there is no such sound.
    state.GetString("audio", m_audioName);
    state.GetString("speech", m_speechName);
    m_subtitles.clear();
    {
        // The block ends the scope on the subtitle table before the placement values below are
        // read from the top level of the description.
        LuaTableScope table(state, "subtitle");
        const int count = table ? state.CountEntry() : 0;
        // Lua arrays count from 1. An entry that is not a table is passed over without ending the
        // loop.
        for (int i = 1; i <= count; ++i)
        {
            if (!state.PushTable(i))
            {
                continue;
            }
            Subtitle subtitle;
            VellocGetFloat(state, "start", subtitle.start);
            VellocGetFloat(state, "duration", subtitle.duration);
            int locId = 0;
            if (VellocGetInt(state, "locId", locId))
            {
                subtitle.text = Localizer::GetString(static_cast<uint32_t>(locId));
            }
            // Popped before the checks, so that a skipped entry leaves the state's stack as
            // balanced as an accepted one.
            state.PopTable();
            // Besides being useless for display, a NaN start would break the ordering that the
            // sort below depends on. A negative start is accepted.
            if (!std::isfinite(subtitle.start) || !std::isfinite(subtitle.duration) ||
                subtitle.duration < 0.0f)
            {
                dbTracef("MOVIE -- Subtitle %d of '%s' has no valid start or duration; skipped.", i,
                         m_name.c_str());
                continue;
            }
            m_subtitles.push_back(std::move(subtitle));
        }
    }
    // Stable, so subtitles with equal starts keep the order of the description.
    std::stable_sort(m_subtitles.begin(), m_subtitles.end(),
                     [](const Subtitle& a, const Subtitle& b) { return a.start < b.start; });

    m_hasAudio = !m_audioName.empty();
    VellocGetBool(state, "maintainAspect", m_maintainAspect);
    VellocGetFloat(state, "movieOffsetX", m_offsetX);
    VellocGetFloat(state, "movieOffsetY", m_offsetY);
    VellocGetBool(state, "ignoreAudioSync", m_ignoreAudioSync);
    return true;
}

// Opens the video and prepares all that decoding and drawing need. Once the handle is stored, a
// failing step leaves through the fail lambda, so a false result leaves neither an open handle nor
// a frame texture behind.
bool DivXMovie::OpenVideo(const std::string& videoPath)
{
    if (m_handle != 0)  // loaded again: the earlier video goes
    {
        CloseDivxFile(m_handle);
        m_handle = 0;
        m_texture.reset();
    }
    const char* path = videoPath.c_str();
    const uint32_t handle = OpenDivxFile(path);
    // Opening yields a handle and no result code, so -1 stands in for a failed result and makes
    // MovieKitFailed ask for the last error of the kit itself, under handle 0.
    if (handle == 0 && MovieKitFailed(-1, 0))
    {
        dbTracef("MOVIE -- Could not open DivX movie '%s' because an error occured.", path);
        return false;
    }
    m_handle = handle;
    const auto fail = [this]
    {
        m_texture.reset();
        CloseDivxFile(m_handle);
        m_handle = 0;
        m_info = DivxContentInfo{};
        return false;
    };

    // The content is judged only after the call has succeeded. Later code divides by the frame
    // rate and sizes the texture from these numbers, so unusable values must stop the load here.
    if (MovieKitFailed(DivxGetContentInfo(handle, &m_info), handle) || !IsPlayableContent(m_info))
    {
        dbTracef("MOVIE -- Could not get file information for DivX movie '%s'.", path);
        return fail();
    }
    // Under frame control DecodeAt chooses each frame itself instead of letting the kit run on its
    // own clock.
    if (MovieKitFailed(DivxModeSet(handle, movie::kModeFrameControl), handle))
    {
        dbTracef("MOVIE -- Could not set playback to frame control for DivX movie '%s'.", path);
        return fail();
    }

    pm::Texture::Format format;
    format.width = m_info.width;
    format.height = m_info.height;
    format.depth = 1;
    format.dimension = pm::Texture::kDimension2D;
    format.texelType = pm::Texture::kTexelColour32Alpha;
    format.mipFlag = 0;
    if (pm::Device* device = pm::Device::Instance())
    {
        m_texture = device->CreateTexture(format, kFrameTextureName, pm::Texture::kUsageManaged);
    }
    // Covers a missing device as well as a failed creation, since the pointer is null in both
    // cases.
    if (m_texture == nullptr)
    {
        dbTracef("MOVIE -- Could not create frame texture for DivX movie '%s'.", path);
        return fail();
    }

    // Green above the lowest byte: the texels are B, G, R, A in memory.
    const int32_t output =
        m_texture->GetLayout().greenShift != 0 ? movie::kOutputBGRA : movie::kOutputRGBA;
    if (MovieKitFailed(DivxSetOutputVideoFormat(handle, output), handle))
    {
        dbTracef("MOVIE -- Could not set 32bit ARGB output video format for DivX movie '%s'.",
                 path);
        return fail();
    }
    // Without a callback decoding blocks, which DecodeAt relies on: it unlocks the texture as soon
    // as DivxDoFrame returns.
    if (MovieKitFailed(DivxSetCallBackFn(handle, nullptr), handle))
    {
        dbTracef("MOVIE -- Could not set frame decoding to be blocking for DivX movie '%s'.", path);
        return fail();
    }
    if (m_shader.GetShader() == nullptr)
    {
        m_shader.SetShaderName(kShaderName);  // the device may have started since
    }
    if (m_shader.GetShader() == nullptr)
    {
        dbTracef("MOVIE -- Could not create shader for DivX movie '%s'.", path);
        return fail();
    }
    return true;
}

// The comparison with 0 already rejects a NaN frame rate; isfinite is there for infinity, which
// would give a duration of 0.
bool DivXMovie::IsPlayableContent(const DivxContentInfo& info)
{
    return info.width > 0 && info.height > 0 && info.frameRate > 0.0 &&
           std::isfinite(info.frameRate) && info.frameCount > 0;
}

// Starts from the beginning, also when already playing. It returns true even if a sound does not
// start; without a usable audio handle the clock runs on elapsed time. No frame is decoded here,
// that is left to Update or Render.
bool DivXMovie::Play()
{
    m_time = 0.0f;
    m_frameIndex = 0;
    m_playing = true;
    m_paused = false;
    m_finished = false;
    // The order of the conditions matters: the audio is started even when its sync is ignored, and
    // only the raised thread rate is left out then.
    if (m_hasAudio && murmel::playStreamed(m_audioName.c_str(), m_audio, -1) && !m_ignoreAudioSync)
    {
        murmel::setThreadFPS(kFollowAudioRate);
        m_raisedAudioRate = true;
    }
    if (!m_speechName.empty())
    {
        // Speech runs beside the movie and never drives the clock; FollowsAudio looks at m_audio
        // alone.
        murmel::playStreamed(m_speechName.c_str(), m_speech, -1);
    }
    return true;
}

// Rewinds before ending, so the time and progress getters read 0 afterwards, unlike after a
// natural end, where they keep the last frame. m_finished is not changed.
bool DivXMovie::Stop()
{
    if (!m_playing)
    {
        return false;
    }
    m_time = 0.0f;
    m_frameIndex = 0;
    m_paused = false;
    EndPlayback();
    return true;
}

// m_playing stays set while paused, so neither Update nor Render paints the texture black and the
// current frame remains visible.
bool DivXMovie::Pause()
{
    if (!m_playing || m_paused)
    {
        return false;
    }
    m_paused = true;
    return true;
}

bool DivXMovie::Resume()
{
    if (!m_playing || !m_paused)
    {
        return false;
    }
    m_paused = false;
    return true;
}

bool DivXMovie::FollowsAudio() const
{
    return m_hasAudio && m_audio != nullptr && !m_audio->isEmpty() && !m_ignoreAudioSync;
}

// Advances the clock, decodes its frame and ends playback when the end is reached. False means
// only that decoding failed.
bool DivXMovie::Update(float elapsedSeconds)
{
    if (m_playing && !m_paused)
    {
        if (FollowsAudio())
        {
            const int32_t cursor = m_audio->cursorTime();
            // A cursor back at 0 after a later frame has been shown means the sound is over.
            // Taking it as the time would throw the picture back to the start.
            if (!m_audio->active() || (cursor == 0 && m_frameIndex > 0))
            {
                m_finished = true;
            }
            else
            {
                // The cursor counts milliseconds: 2500 becomes 2.5 seconds.
                m_time = static_cast<float>(cursor) * 0.001f;
            }
        }
        else
        {
            // A step that is not a finite forward one leaves the clock where it is.
            if (std::isfinite(elapsedSeconds) && elapsedSeconds > 0.0f)
            {
                m_time += elapsedSeconds;
            }
            // Negated so that a NaN clock, which Seek could have stored, ends the movie instead of
            // running forever.
            if (!(GetDuration() > m_time))
            {
                m_finished = true;
            }
        }
        if (m_finished)
        {
            // Puts the clock on the last frame, so that this is the picture decoded below and left
            // at the end.
            m_time = ClampToLastFrame(GetDuration());
        }
        // Returning here skips EndPlayback and leaves m_playing set, so a later call can decode
        // again before the movie ends.
        if (!m_decodeOnRender && !DecodeAt(m_time))
        {
            return false;
        }
    }
    // Tested before EndPlayback below, so the call that finishes the movie still leaves the last
    // frame in the texture and black follows with the next call.
    if (!m_playing && !m_decodeOnRender)
    {
        FillBlack();
    }
    // Finished in this call, or in one whose last frame failed to decode.
    if (m_finished && m_playing)
    {
        EndPlayback();
    }
    return true;
}

// Jumps to a time and plays on from there without starting any sound. Audio sync is switched off
// because the next Update would otherwise overwrite the new time with the audio cursor; Play does
// not switch it on again. The frame is decoded at once, even when decoding on render is set.
void DivXMovie::Seek(float seconds)
{
    m_playing = true;
    m_ignoreAudioSync = true;
    m_time = seconds;
    m_frameIndex = 0;
    m_paused = false;
    m_finished = false;
    DecodeAt(seconds);
}

// Leaves m_time, m_frameIndex and m_finished alone, so callers can still read where and how the
// movie ended.
void DivXMovie::EndPlayback()
{
    RestoreAudioRate();
    m_playing = false;
    murmel::free(m_audio, 1);
    m_audio.reset();
    murmel::free(m_speech, 1);
    m_speech.reset();
    m_subtitles.clear();
}

void DivXMovie::RestoreAudioRate()
{
    // The flag keeps a movie that never raised the rate from resetting it, and makes a second call
    // harmless, as when the destructor follows EndPlayback.
    if (m_raisedAudioRate)
    {
        murmel::setThreadFPS(murmel::setup().threadFPS);
        m_raisedAudioRate = false;
    }
}

// With 100 frames at 25 per second the duration is 4 s, and any time from 4 s on becomes 3.96 s,
// the start of the last frame. Negative and NaN times pass through and become 0 in ToMilliseconds.
// Needs the non-zero frame rate that IsPlayableContent demands.
float DivXMovie::ClampToLastFrame(float seconds) const
{
    const float duration = GetDuration();
    if (seconds >= duration)
    {
        return duration - static_cast<float>(1.0 / m_info.frameRate);
    }
    return seconds;
}

bool DivXMovie::DecodeAt(float seconds)
{
    const float position = ClampToLastFrame(seconds);
    int32_t frame = 0;
    if (MovieKitFailed(DivxGotoFrameEx(m_handle, ToMilliseconds(position), &frame), m_handle))
    {
        dbTracef("MOVIE -- Could not go to frame at %.2f in movie %s.",
                 static_cast<double>(position), m_name.c_str());
        return false;
    }
    // The kit's own answer is kept, not a computed index, and it stands even if locking or
    // decoding fails below.
    m_frameIndex = frame;
    uint32_t* pixels = LockFrame();
    if (pixels == nullptr)
    {
        return false;
    }
    bool decoded = false;
    // The buffer is handed over for each frame, since the pointer is valid only while this lock
    // lasts.
    if (MovieKitFailed(DivxSetVideoBuffer(m_handle, pixels), m_handle))
    {
        dbTracef("MOVIE -- Could not set output video buffer for DivX movie %s.", m_name.c_str());
    }
    else if (MovieKitFailed(DivxDoFrame(m_handle), m_handle))
    {
        dbTracef("MOVIE -- Could not decode frame at %.2f in movie %s.",
                 static_cast<double>(position), m_name.c_str());
    }
    else
    {
        decoded = true;
    }
    m_texture->Unlock();
    return decoded;
}

// On a non-null result the texture is locked and the caller must unlock it; on null nothing stays
// locked.
uint32_t* DivXMovie::LockFrame()
{
    pm::Device* device = pm::Device::Instance();
    if (m_texture == nullptr || device == nullptr || !device->IsUsable())
    {
        return nullptr;
    }
    pm::Texture::LockResult lock;
    if (!m_texture->Lock(pm::Texture::Region{}, 1, lock))
    {
        dbTracef("MOVIE -- Failed to Lock texture for writing in movie %s.", m_name.c_str());
        return nullptr;
    }
    // The kit gets only a pointer and FillBlack writes one unbroken run, so rows must follow each
    // other without padding: a width of 640 needs a pitch of exactly 2560 bytes.
    if (lock.rowPitch != m_info.width * 4)
    {
        m_texture->Unlock();
        return nullptr;
    }
    return reinterpret_cast<uint32_t*>(lock.data);
}

void DivXMovie::FillBlack()
{
    uint32_t* pixels = LockFrame();
    if (pixels == nullptr)
    {
        return;
    }
    std::fill_n(pixels, static_cast<size_t>(m_info.width) * static_cast<size_t>(m_info.height),
                kOpaqueBlack);
    m_texture->Unlock();
}

void DivXMovie::SetScreenRect(float x0, float x1, float y0, float y1, float depth)
{
    m_x0 = x0;
    m_x1 = x1;
    m_y0 = y0;
    m_y1 = y1;
    m_depth = depth;
}

// Fits the rectangle to the video's shape if asked, then shifts it by the offsets, which therefore
// move the picture without distorting it.
void DivXMovie::BuildQuad(pm::ImmediateVertex out[6]) const
{
    float x0 = m_x0, x1 = m_x1, y0 = m_y0, y1 = m_y1;
    if (m_maintainAspect && m_info.width > 0 && m_info.height > 0 && x1 != x0)
    {
        const float windowWidth = static_cast<float>(Plat::Window::GetWidth());
        const float windowHeight = static_cast<float>(Plat::Window::GetHeight());
        const float video = static_cast<float>(m_info.height) / static_cast<float>(m_info.width);
        // Height over width of the rectangle in window pixels, comparable with the video's own
        // ratio.
        const float shown = ((y1 - y0) / (x1 - x0)) * (windowHeight / windowWidth);
        if (video > shown)
        {
            // For the default rectangle of -1 to 1: a 640x480 video (0.75) in a 1920x1080 window
            // (0.5625) gives 1 - 1080 / 1440 = 0.25, so x runs from -0.75 to 0.75, which is 1440
            // pixels beside 1080.
            const float margin = 1.0f - windowHeight / (video * windowWidth);
            x0 += margin;
            x1 -= margin;
        }
        else if (video < shown)
        {
            // The opposite case, with bars above and below: a 1920x800 video in the same window
            // gives a margin of about 0.26 and a picture 800 pixels high.
            const float margin = 1.0f - video * windowWidth / windowHeight;
            y0 += margin;
            y1 -= margin;
        }
    }
    x0 += m_offsetX;
    x1 += m_offsetX;
    y0 += m_offsetY;
    y1 += m_offsetY;

    const uint32_t colour = Math::MakeColour(1.0f, 1.0f, 1.0f, m_alpha).Packed();
    const float width = m_info.width > 0 ? static_cast<float>(m_info.width) : 1.0f;
    const float height = m_info.height > 0 ? static_cast<float>(m_info.height) : 1.0f;
    // Half a texel is taken off each edge so that sampling starts and ends on texel centres and
    // filtering does not reach across the border.
    const float uLeft = 0.5f / width, uRight = 1.0f - 0.5f / width;
    const float vTop = 0.5f / height, vBottom = 1.0f - 0.5f / height;
    const auto vertex = [&](float x, float y, float u, float v)
    { return pm::ImmediateVertex{x, y, m_depth, colour, u, v}; };
    // Two triangles sharing the diagonal from (x0, y0) to (x1, y1). y0 is the lower edge on screen
    // while v grows downwards in the frame, hence vBottom goes with y0.
    out[0] = vertex(x0, y0, uLeft, vBottom);
    out[1] = vertex(x1, y1, uRight, vTop);
    out[2] = vertex(x0, y1, uLeft, vTop);
    out[3] = vertex(x0, y0, uLeft, vBottom);
    out[4] = vertex(x1, y0, uRight, vBottom);
    out[5] = vertex(x1, y1, uRight, vTop);
}

// A paused movie is drawn from what the texture already holds. A failed decode does not stop the
// drawing either.
void DivXMovie::Render()
{
    if (m_decodeOnRender)
    {
        if (m_playing && !m_paused)
        {
            DecodeAt(m_time);
        }
        else if (!m_playing)
        {
            FillBlack();
        }
    }
    pm::Device* device = pm::Device::Instance();
    if (device == nullptr || m_texture == nullptr || m_shader.GetShader() == nullptr)
    {
        return;
    }
    // Created once and refilled on each call, as rectangle, offsets, alpha and window size may
    // change between frames.
    if (m_quadVertices == nullptr)
    {
        m_quadVertices = device->CreateVertexBuffer({{pm::kElementPosition, pm::kDataFloat3, 0},
                                                     {pm::kElementDiffuse, pm::kDataBytes4, 0},
                                                     {pm::kElementTexCoord0, pm::kDataFloat2, 0}},
                                                    6);
        if (m_quadVertices == nullptr)
        {
            return;
        }
        m_quadVertices->SetName("DivX Frame Quad");
    }
    pm::ImmediateVertex quad[6];
    BuildQuad(quad);
    pm::Texture::LockResult lock;
    // The vertices are copied as raw bytes, so the buffer's stride must equal the struct's size.
    // It is tested first, so a mismatch returns without a lock to undo.
    if (m_quadVertices->GetStride() != static_cast<int32_t>(sizeof(pm::ImmediateVertex)) ||
        !m_quadVertices->LockAll(lock))
    {
        return;
    }
    std::memcpy(lock.data, quad, sizeof quad);
    m_quadVertices->Unlock();

    // Has to precede the submission, because the draw item only points to the shader's data
    // buffer.
    pm::SimpleShader::SetVariable(ra::keys::kTex0, m_shader, m_texture.get());
    pm::DrawItem item;
    item.shader = m_shader.GetShader();
    item.technique = ra::keys::kNoDepthNoCull;
    item.vertices = m_quadVertices.get();
    item.primitiveCode = pm::kPrimitiveTriangleList;
    item.count = 6;
    item.instanceBlock = &m_shader.GetDataBuffer();
    device->SubmitDrawItem(item);
}

// Derived from the frame index and not from the clock: frame 45 at 30 per second gives 1.5 s.
float DivXMovie::GetTime() const
{
    return m_info.frameRate > 0.0
               ? static_cast<float>(static_cast<double>(m_frameIndex) / m_info.frameRate)
               : 0.0f;
}

float DivXMovie::GetProgress() const
{
    return m_info.frameCount > 0
               ? static_cast<float>(m_frameIndex) / static_cast<float>(m_info.frameCount)
               : 0.0f;
}

float DivXMovie::GetDuration() const
{
    return m_info.frameRate > 0.0
               ? static_cast<float>(static_cast<double>(m_info.frameCount) / m_info.frameRate)
               : 0.0f;
}

// Callers get null, not an empty string, when there is no audio.
const char* DivXMovie::GetAudioName() const
{
    return m_hasAudio && !m_audioName.empty() ? m_audioName.c_str() : nullptr;
}

// Width over height, the inverse of the ratio used in BuildQuad.
float DivXMovie::GetAspectRatio() const
{
    return m_info.height != 0 ? static_cast<float>(m_info.width) / static_cast<float>(m_info.height)
                              : 1.0f;
}
