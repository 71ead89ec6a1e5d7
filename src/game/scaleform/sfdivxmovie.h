#pragma once

// A widget playing a video in its clip: the video's texture is registered under a name for
// the movie's definition (see SFRenderTextureRegistry) and the movie shows it by that name.
// The video is made and released through the movie manager.

#include <string>

#include "engine/base/fastdelegate.h"
#include "game/scaleform/sfwidget.h"

class DivXMovie;
class GFxMovieDef;

class SFDivXMovie : public SFWidget
{
public:
    using EndDelegate = fastdelegate::FastDelegate<void()>;

    SFDivXMovie(SFMovie* movie, const char* clipPath);
    ~SFDivXMovie() override;

    // SFWidget
    // Advances an open video; at its end calls (and clears) the end delegate, then restarts a
    // looping video that is still open.
    void Update(float dt) override;
    // Becoming invisible closes the video (the clip itself is not hidden).
    void ApplyVisible() override;

    // Closes any open video, then opens the description `file` and registers its texture as
    // `textureName`; true when both succeed (a failed registration closes the video again).
    // False without a movie view.
    bool Open(const char* file, const char* textureName);
    // Unregisters the texture, stops the video and releases it.
    void Close();
    bool IsOpen() const { return m_video != nullptr; }
    // The open video (its aspect ratio and subtitles); null when none is open.
    const DivXMovie* GetVideo() const { return m_video; }

    void Restart();
    // Stops the video and clears the end delegate.
    void Stop();
    // Holds the open video where it is, and lets it go on from there.
    void Pause();
    void Resume();
    void SeekTo(float seconds);
    float GetTime() const;  // 0 without a video
    void SetLoop(bool loop) { m_loop = loop; }
    // Called once, at the end of the video.
    void SetEndDelegate(EndDelegate callback) { m_onEnd = callback; }
    const std::string& GetTextureName() const { return m_textureName; }

private:
    DivXMovie* m_video = nullptr;  // the movie manager's
    EndDelegate m_onEnd;
    bool m_loop = false;
    std::string m_textureName;
    const GFxMovieDef* m_definition = nullptr;  // of the registered texture
};
