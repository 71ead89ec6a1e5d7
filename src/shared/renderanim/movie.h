#pragma once

// The movie interface: a full-screen video, a video inside a UI widget or a cinematic's movie
// stream, loaded from a movie description, played on its own clock (or on the clock of its
// streamed audio) and drawn as a screen-space quad. Made, numbered and destroyed by the movie
// manager (moviemanager.h); DivXMovie (divxmovie.h) is the implementation. Main thread only.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/localizer/locstring.h"
#include "engine/murmel/pooledcontainer.h"

namespace pm
{
class Texture;
}

namespace ra
{
class Movie
{
public:
    // A text shown from `start` for `duration` seconds of the movie's clock.
    struct Subtitle
    {
        LocString text;
        float start = 0.0f;
        float duration = 0.0f;
    };

    Movie() = default;
    Movie(const Movie&) = delete;
    Movie& operator=(const Movie&) = delete;
    virtual ~Movie() = default;

    // Life: reads the description and opens the video; false leaves nothing open.
    virtual bool Load() = 0;

    // Playback
    // Starts from time 0 (with its audio and speech); true.
    virtual bool Play() = 0;
    // False when not playing.
    virtual bool Stop() = 0;
    // The picture holds while the audio goes on. False unless playing and not paused.
    virtual bool Pause() = 0;
    // False unless playing and paused.
    virtual bool Resume() = 0;
    // Advances the clock by the elapsed seconds (or to the audio's position) and decodes the
    // frame of the new time; false when decoding failed.
    virtual bool Update(float elapsedSeconds) = 0;
    // Plays from `seconds` and decodes that frame; from then on the clock runs on elapsed time.
    virtual void Seek(float seconds) = 0;
    // Decode in Render instead of Update.
    virtual void SetDecodeOnRender(bool onRender) = 0;
    virtual bool GetDecodeOnRender() const = 0;

    // Drawing
    // Where the quad goes, in clip-space units (y upwards), and its z.
    virtual void SetScreenRect(float x0, float x1, float y0, float y1, float depth) = 0;
    virtual void Render() = 0;

    // Queries
    virtual const std::string& GetName() const = 0;
    // Seconds of the shown frame: frame index / frame rate.
    virtual float GetTime() const = 0;
    // Frame index / frame count.
    virtual float GetProgress() const = 0;
    // Frame count / frame rate.
    virtual float GetDuration() const = 0;
    // The playing audio (empty when none).
    virtual murmel::PooledHandle GetAudioContainer() const = 0;
    // Null when the movie has no audio.
    virtual const char* GetAudioName() const = 0;
    // Sorted by start; emptied when the movie stops or ends, so callers copy it after Load.
    virtual const std::vector<Subtitle>& GetSubtitles() const = 0;
    virtual void SetAlpha(float alpha) = 0;
    virtual float GetAlpha() const = 0;
    virtual bool IsFinished() const = 0;
    // The decoded frame (null before Load).
    virtual pm::Texture* GetTexture() const = 0;
    // Width / height of the video; 1 when the height is 0.
    virtual float GetAspectRatio() const = 0;
};
}  // namespace ra
