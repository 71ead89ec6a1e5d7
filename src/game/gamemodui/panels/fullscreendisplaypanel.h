#pragma once

// The full-screen display: plays one video over the whole screen with its subtitles, for the
// start-up movies, in-game videos and the campaign's ending. The panel holds its movie id in
// panel slot 16 while it lives. Each show is: LoadMovie, Play, then the end of the video,
// Escape (when modal and skippable) or Stop; the finished callback runs at most once per show.
// Main thread.

#include <cstdint>
#include <vector>

#include "engine/base/fastdelegate.h"
#include "game/scaleform/panelmovieids.h"
#include "game/scaleform/sfmovie.h"
#include "shared/renderanim/movie.h"

class GFxMovieView;
class SFDivXMovie;
class SFText;

// Where a video of `videoAspect` (width / height) sits on a stage of stageWidth x stageHeight
// that is stretched over a viewport of `viewportAspect`. Keeping the aspect letterboxes (or
// pillarboxes) the video, centred; otherwise it fills the stage. Aspects that are not positive
// fill the stage.
struct VideoRect
{
    float x = 0.0f;
    float y = 0.0f;
    float width = 0.0f;
    float height = 0.0f;
};
VideoRect FitVideoRect(float videoAspect, float viewportAspect, float stageWidth, float stageHeight,
                       bool keepAspect);
// Whether the setting "ShowSubtitles" shows subtitles: any value but 0, also when it was
// never stored.
bool AreSubtitlesShown();

class FullScreenDisplayPanel : public SFMovie
{
public:
    static constexpr const char* kMoviePath = "UI\\movies\\fullscreen_display";
    static constexpr int32_t kPanelSlot = PanelMovieIDs::kFullScreenDisplay;
    // The name the video's texture is registered under; the movie's picture shows it.
    static constexpr const char* kVideoTexture = "data:ui/textures/generic/placeholder";
    // The setting that shows the subtitle text of a show (read as each show starts).
    static constexpr const char* kShowSubtitles = "ShowSubtitles";

    // Why a show finished.
    enum FinishReason : int32_t
    {
        Finish_Ended = 0,
        Finish_Skipped = 1,
    };
    using FinishedDelegate = fastdelegate::FastDelegate<void(int32_t)>;

    FullScreenDisplayPanel();
    // Around a view made elsewhere (a test's recording view); a null view is no view.
    explicit FullScreenDisplayPanel(GFxMovieView* view);
    ~FullScreenDisplayPanel() override;

    // Opens the video description `file` (e.g. "movies:startup.lua"); on success places the
    // video for its aspect ratio and takes its subtitles. False when it does not open.
    bool LoadMovie(const char* file);
    void SetFinishedCallback(FinishedDelegate callback) { m_finished = callback; }
    void SetKeepAspect(bool keepAspect);
    void SetModal(bool modal) { m_modal = modal; }
    void SetSkippable(bool skippable) { m_skippable = skippable; }
    // Starts the loaded video (a modal show hides the cursor); `loop` restarts it after each
    // end. The subtitle text shows when the setting "ShowSubtitles" is not 0. Nothing without
    // a loaded video.
    void Play(bool loop);
    // Ends the show without calling the finished callback, which is forgotten.
    void Stop();

    // SFMovie
    void OnUpdate(float dt) override;
    // Escape during a modal, skippable show skips it (consumed); nothing else is consumed.
    bool OnInputEvent(const Plat::InputEvent& event, bool hitThisMovie, bool flag) override;
    // The movie covers the whole viewport grid; the subtitle clip scales with the height.
    void AdjustViewport(int32_t width, int32_t height, float scale, int32_t& left, int32_t& top,
                        int32_t& movieWidth, int32_t& movieHeight) override;

    SFDivXMovie* GetVideoWidget() const { return m_video; }
    SFText* GetSubtitleText() const { return m_subtitleText; }
    bool IsPlaying() const { return m_playing; }
    bool IsCursorHidden() const { return m_cursorHidden; }
    bool GetKeepAspect() const { return m_keepAspect; }
    // Where the video was last placed, in stage units.
    const VideoRect& GetVideoRect() const { return m_videoRect; }

private:
    void CreateWidgets();
    // Tells the movie the video's and the viewport's aspect ratios and places the video clip.
    void SetAspectRatio();
    void OnVideoEnded();
    void Finish(int32_t reason);
    // Tooltips stay hidden while a show plays: one count down per show, given back once
    // when it finishes or stops, however often it was started.
    void HoldTooltips();
    void ReleaseTooltips();
    void RestoreCursor();

    // Owned by the movie.
    SFDivXMovie* m_video = nullptr;
    SFText* m_subtitleText = nullptr;
    std::vector<ra::Movie::Subtitle> m_subtitles;  // of the loaded video; cleared when finished
    float m_subtitleTime = 0.0f;
    int32_t m_subtitleIndex = 0;
    FinishedDelegate m_finished;
    bool m_keepAspect = true;
    bool m_modal = true;
    bool m_skippable = true;
    bool m_cursorHidden = false;
    bool m_tooltipsHeld = false;  // this show counted the tooltip panel's enabling down
    bool m_playing = false;
    bool m_loop = false;
    VideoRect m_videoRect;
};
