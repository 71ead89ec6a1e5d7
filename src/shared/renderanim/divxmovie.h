#pragma once

// A movie played through the movie kit (kits/movie/moviekit.h): the description file names the
// video, its streamed audio and speech, its subtitles and its placement (the format is
// docs/formats/moviedescription.md). Frames are decoded on demand straight into the frame
// texture (texel type 1, BGRA in memory) and drawn with the "rendersimple" shader as a quad of
// six vertices. The clock runs on elapsed time, or on the cursor of the streamed audio while
// the movie follows it (then the audio library updates 100 times a second).

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/murmel/pooledcontainer.h"
#include "engine/prismel/shader.h"
#include "engine/prismel/texture.h"
#include "engine/prismel/vertexbuffer.h"
#include "kits/movie/moviekit.h"
#include "shared/renderanim/movie.h"

// Whether a movie kit call failed: a non-zero result while the handle's last error (0: the
// kit's own) is not kNoError; that error is traced as "MOVIE -- ERROR <code>: <text>!".
bool MovieKitFailed(int32_t result, uint32_t handle);

class DivXMovie : public ra::Movie
{
public:
    // Description
    // Messages name the movie by its description path.
    DivXMovie(uint32_t id, std::string descriptionPath);
    ~DivXMovie() override;
    uint32_t GetId() const { return m_id; }

    // ra::Movie
    bool Load() override;
    bool Play() override;
    bool Stop() override;
    bool Pause() override;
    bool Resume() override;
    bool Update(float elapsedSeconds) override;
    void Seek(float seconds) override;
    void SetDecodeOnRender(bool onRender) override { m_decodeOnRender = onRender; }
    bool GetDecodeOnRender() const override { return m_decodeOnRender; }
    void SetScreenRect(float x0, float x1, float y0, float y1, float depth) override;
    void Render() override;
    const std::string& GetName() const override { return m_name; }
    float GetTime() const override;
    float GetProgress() const override;
    float GetDuration() const override;
    murmel::PooledHandle GetAudioContainer() const override { return m_audio; }
    const char* GetAudioName() const override;
    const std::vector<Subtitle>& GetSubtitles() const override { return m_subtitles; }
    void SetAlpha(float alpha) override { m_alpha = alpha; }
    float GetAlpha() const override { return m_alpha; }
    bool IsFinished() const override { return m_finished; }
    pm::Texture* GetTexture() const override { return m_texture.get(); }
    float GetAspectRatio() const override;

    // State the callers and tests read
    bool IsPlaying() const { return m_playing; }
    bool IsPaused() const { return m_paused; }
    bool IgnoresAudioSync() const { return m_ignoreAudioSync; }
    bool HasAudio() const { return m_hasAudio; }
    bool GetMaintainAspect() const { return m_maintainAspect; }
    // The clock in seconds (GetTime is that of the decoded frame).
    float GetClock() const { return m_time; }
    // The frame the kit reported for the last decoding.
    int32_t GetFrameIndex() const { return m_frameIndex; }
    const DivxContentInfo& GetContentInfo() const { return m_info; }
    // The six vertices Render draws (for the current rectangle, aspect and offsets).
    void BuildQuad(pm::ImmediateVertex out[6]) const;

    // Limits of a description and its video
    static constexpr size_t kMaxPathLength = 259;
    // A size, a positive finite frame rate and at least one frame (the duration and the last
    // frame divide by them).
    static bool IsPlayableContent(const DivxContentInfo& info);

private:
    // Load's steps
    bool ReadDescription(std::string& videoPath);
    bool OpenVideo(const std::string& videoPath);
    // The clock at or beyond the end shows the last frame.
    float ClampToLastFrame(float seconds) const;
    // Goes to the frame of `seconds`, decodes it into the texture; false (with its message)
    // when a step fails. The texture is unlocked on every path once locked.
    bool DecodeAt(float seconds);
    // The pixels of the whole frame texture locked for writing, or null (with a message where
    // the lock itself failed).
    uint32_t* LockFrame();
    void FillBlack();
    // The end of playback: normal audio rate, no sounds, no subtitles.
    void EndPlayback();
    void RestoreAudioRate();
    bool FollowsAudio() const;

    // Identity
    uint32_t m_id = 0;
    std::string m_name;

    // Video
    uint32_t m_handle = 0;
    DivxContentInfo m_info;
    std::unique_ptr<pm::Texture> m_texture;
    pm::SimpleShader m_shader;
    std::unique_ptr<pm::VertexBuffer> m_quadVertices;  // made at the first Render

    // Placement
    float m_x0 = -1.0f, m_x1 = 1.0f, m_y0 = -1.0f, m_y1 = 1.0f;
    float m_depth = 0.0f;
    float m_alpha = 1.0f;
    bool m_maintainAspect = false;
    float m_offsetX = 0.0f, m_offsetY = 0.0f;

    // Clock
    float m_time = 0.0f;
    int32_t m_frameIndex = 0;
    bool m_decodeOnRender = false;

    // Sound and subtitles
    bool m_hasAudio = false;
    std::string m_audioName;
    std::string m_speechName;
    murmel::PooledHandle m_audio;
    murmel::PooledHandle m_speech;
    std::vector<Subtitle> m_subtitles;

    // Playback
    bool m_playing = false;
    bool m_paused = false;
    bool m_ignoreAudioSync = false;
    bool m_finished = false;
    // This movie raised the audio library's thread rate and puts it back when it ends.
    bool m_raisedAudioRate = false;
};
