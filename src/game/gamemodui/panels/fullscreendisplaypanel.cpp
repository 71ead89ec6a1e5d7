/*
 * Runs a show around one video widget and one subtitle text. LoadMovie opens the video, fits it
 * and takes its subtitle list; Play resets the subtitle clock, takes the cursor and the tooltips
 * and starts the video; OnUpdate then steps the subtitles by frame time. A show leaves through
 * OnVideoEnded or OnInputEvent, which both go through Finish and report a reason, or through Stop,
 * which reports nothing. Two flags record whether the cursor and the tooltips were taken, so that
 * each way out gives back just what this panel took.
 */
#include "game/gamemodui/panels/fullscreendisplaypanel.h"

#include "engine/platform/input.h"
#include "engine/util/dictionary.h"
#include "engine/util/systemconfig.h"
#include "game/gamemodui/panels/tooltippanel.h"
#include "game/scaleform/panelmovieids.h"
#include "game/scaleform/sfcalls.h"
#include "game/scaleform/sfdivxmovie.h"
#include "game/scaleform/sftext.h"
#include "kits/gfx/gfx.h"
#include "shared/renderanim/divxmovie.h"

namespace
{
constexpr const char* kVideoClip = "/display_item";
constexpr const char* kSubtitleClip = "/subtitle_text";
constexpr float kReferenceHeight = 768.0f;
}  // namespace

bool AreSubtitlesShown()
{
    // A setting never stored (or no settings store) shows them.
    if (!SystemConfig::IsInitialized())
    {
        return true;
    }
    const Dictionary::Key key =
        Dictionary::Instance().GetKey(FullScreenDisplayPanel::kShowSubtitles);
    return SystemConfig::Instance().GetSetting(key) != 0;
}

// The bars are sized by the ratio of the two aspects, because the stage is stretched to the
// viewport whatever its own shape. On a 1024 x 768 stage and a 1.6 viewport, a 2.4 video gets
// height 768 x 1.6 / 2.4 = 512 and y = 128; a 1.2 video gets width 1024 x 1.2 / 1.6 = 768 and x =
// 128.
VideoRect FitVideoRect(float videoAspect, float viewportAspect, float stageWidth, float stageHeight,
                       bool keepAspect)
{
    VideoRect rect{0.0f, 0.0f, stageWidth, stageHeight};
    // The negated comparisons also catch an aspect that is not a number, which then fills the
    // stage too.
    if (!keepAspect || !(videoAspect > 0.0f) || !(viewportAspect > 0.0f))
    {
        return rect;
    }
    if (videoAspect > viewportAspect)
    {
        // Wider than the screen: bars above and below.
        rect.height = stageHeight * viewportAspect / videoAspect;
        rect.y = (stageHeight - rect.height) * 0.5f;
    }
    else
    {
        rect.width = stageWidth * videoAspect / viewportAspect;
        rect.x = (stageWidth - rect.width) * 0.5f;
    }
    return rect;
}

FullScreenDisplayPanel::FullScreenDisplayPanel() : SFMovie(kMoviePath)
{
    CreateWidgets();
}

FullScreenDisplayPanel::FullScreenDisplayPanel(GFxMovieView* view) : SFMovie(view, kMoviePath)
{
    CreateWidgets();
}

FullScreenDisplayPanel::~FullScreenDisplayPanel()
{
    // The cursor and the tooltip panel outlive this panel, so one destroyed in the middle of a
    // show has to hand them back here.
    RestoreCursor();
    ReleaseTooltips();
    // The video and its texture go before the movie that shows them.
    m_video->Close();
    // A newer panel may hold the slot by now; its id must stay.
    if (GetPanelMovieID(kPanelSlot) == GetMovieId())
    {
        ClearPanelMovieID(kPanelSlot);
    }
}

void FullScreenDisplayPanel::CreateWidgets()
{
    m_video = new SFDivXMovie(this, kVideoClip);
    AddBoundWidget(m_video);
    m_subtitleText = new SFText(this, kSubtitleClip);
    AddWidget(m_subtitleText);
    SetPanelMovieID(kPanelSlot, GetMovieId());
}

bool FullScreenDisplayPanel::LoadMovie(const char* file)
{
    if (!m_video->Open(file, kVideoTexture))
    {
        return false;
    }
    SetAspectRatio();
    // Finish and Stop empty this list and Play does not refill it, so each show with subtitles
    // needs its own LoadMovie.
    m_subtitles = m_video->GetVideo()->GetSubtitles();
    return true;
}

void FullScreenDisplayPanel::SetKeepAspect(bool keepAspect)
{
    m_keepAspect = keepAspect;
    // Without an open video the flag is only stored; LoadMovie applies it when it places the next
    // one.
    if (m_video->IsOpen())
    {
        SetAspectRatio();
    }
}

void FullScreenDisplayPanel::SetAspectRatio()
{
    GFxPtr<GFxMovieView> view(GetMovieView());
    const DivXMovie* video = m_video->GetVideo();
    if (!view || video == nullptr)
    {
        return;
    }
    const GFxMovieDef* definition = view->GetMovieDef();
    const float stageWidth = definition != nullptr ? definition->GetWidth() : 0.0f;
    const float stageHeight = definition != nullptr ? definition->GetHeight() : 0.0f;
    GFxViewport viewport;
    view->GetViewport(&viewport);
    // Stays 0 when neither the viewport nor the stage has a size; FitVideoRect then fills the
    // stage.
    float viewportAspect = 0.0f;
    if (viewport.width > 0 && viewport.height > 0)
    {
        viewportAspect = static_cast<float>(viewport.width) / static_cast<float>(viewport.height);
    }
    else if (stageHeight > 0.0f)
    {
        viewportAspect = stageWidth / stageHeight;  // not placed yet: the stage's own shape
    }
    const float videoAspect = video->GetAspectRatio();
    SFCallInvoke(this, "SetAspectRatio",
                 {GFxValue::MakeNumber(videoAspect), GFxValue::MakeNumber(viewportAspect),
                  GFxValue::MakeBool(m_keepAspect)});
    m_videoRect = FitVideoRect(videoAspect, viewportAspect, stageWidth, stageHeight, m_keepAspect);
    m_video->SetPosition(m_videoRect.x, m_videoRect.y);
    m_video->SetWidth(m_videoRect.width);
    m_video->SetHeight(m_videoRect.height);
}

void FullScreenDisplayPanel::Play(bool loop)
{
    if (!m_video->IsOpen())
    {
        return;  // nothing loaded: no show to start
    }
    // Playing again during a show must not hide the cursor twice, since RestoreCursor shows it
    // only once.
    if (m_modal && !m_cursorHidden)
    {
        Plat::Input::ShowCursor(false);
        m_cursorHidden = true;
    }
    m_loop = loop;
    m_video->SetLoop(loop);
    m_video->SetEndDelegate({this, &FullScreenDisplayPanel::OnVideoEnded});
    // Clock and index have to start over together, because OnUpdate only ever moves the index
    // forward.
    m_subtitleTime = 0.0f;
    m_subtitleIndex = 0;
    m_subtitleText->SetText(u"");
    // The setting decides the visibility alone; OnUpdate goes on setting the texts while they are
    // hidden.
    m_subtitleText->SetVisible(AreSubtitlesShown());
    HoldTooltips();
    m_video->SetVisible(true);
    m_video->Restart();
    m_playing = true;
    m_video->Update(0.0f);
}

void FullScreenDisplayPanel::Stop()
{
    RestoreCursor();
    ReleaseTooltips();
    m_video->Stop();
    // Without the delegate, an end of the video after this point no longer reaches OnVideoEnded.
    m_video->SetEndDelegate({});
    m_video->SetVisible(false);
    m_subtitles.clear();
    m_playing = false;
    // Finish drops the callback as well, so it has to be set anew for each show.
    m_finished.clear();
}

// Shows the text whose span, from start up to but not including start + duration, holds the clock,
// and blanks the clip between spans. With spans 1 to 3 and 5 to 6, the clip is blank at 0.5, shows
// the first text at 2, is blank at 4 and shows the second at 5. The starts must be in ascending
// order.
void FullScreenDisplayPanel::OnUpdate(float dt)
{
    if (m_subtitles.empty())
    {
        return;
    }
    m_subtitleTime += dt;
    const int32_t count = static_cast<int32_t>(m_subtitles.size());
    if (m_subtitleIndex >= count)
    {
        m_subtitleText->SetText(u"");
        m_subtitles.clear();
        return;
    }
    // One long step can pass several subtitles, so this loops; of two with the same start the
    // later one wins.
    while (m_subtitleIndex + 1 < count &&
           !(m_subtitles[m_subtitleIndex + 1].start > m_subtitleTime))
    {
        ++m_subtitleIndex;
    }
    const ra::Movie::Subtitle& current = m_subtitles[m_subtitleIndex];
    const float end = current.start + current.duration;
    if (current.start <= m_subtitleTime && m_subtitleTime < end)
    {
        m_subtitleText->SetText(current.text.c_str());
        return;
    }
    m_subtitleText->SetText(u"");
    if (m_subtitleTime >= end && m_subtitleIndex + 1 == count)
    {
        ++m_subtitleIndex;  // the last one is over: the list goes on the next step
    }
}

bool FullScreenDisplayPanel::OnInputEvent(const Plat::InputEvent& event, bool /*hitThisMovie*/,
                                          bool /*flag*/)
{
    if (!m_playing || !m_modal || !m_skippable || event.type != Plat::InputEvent_KeyPress ||
        event.key != Plat::Key_Escape)
    {
        return false;
    }
    m_video->Stop();
    Finish(Finish_Skipped);
    return true;
}

void FullScreenDisplayPanel::AdjustViewport(int32_t width, int32_t height, float /*scale*/,
                                            int32_t& left, int32_t& top, int32_t& movieWidth,
                                            int32_t& movieHeight)
{
    const float columns = static_cast<float>(GetHorizontalMonitorCount());
    const float rows = static_cast<float>(GetVerticalMonitorCount());
    // The movie's size comes in through movieWidth and movieHeight and is overwritten below, so
    // the subtitle scale has to be worked out first.
    if (width > 0 && height > 0)
    {
        const float viewWidth = static_cast<float>(width);
        const float viewHeight = static_cast<float>(height);
        // The clip's scale undoes the stretch of the movie. For a 1024 x 768 movie on one 1920 x
        // 1080 monitor s is 1.40625, the scales are 0.75 and 1.0, and the width is 1920 / 1.40625
        // x 0.9 = 1228.8.
        const float s = viewHeight / kReferenceHeight;
        m_subtitleText->SetScale(static_cast<float>(movieWidth) / viewWidth * columns * s,
                                 static_cast<float>(movieHeight) / viewHeight * rows * s);
        m_subtitleText->SetWidth(columns / s * viewWidth * 0.9f);
        m_subtitleText->SetX(20.0f);
    }
    movieWidth = static_cast<int32_t>(columns) * width;
    movieHeight = static_cast<int32_t>(rows) * height;
    // The offsets count from one monitor's cell, which ends up in the middle of the columns and in
    // the bottom row. Three columns of 1920 give left = 2 x -960 = -1920; two rows of 1080 give
    // top = -1080.
    left = (static_cast<int32_t>(columns) - 1) * (-width / 2);
    top = -(height * (static_cast<int32_t>(rows) - 1));
}

void FullScreenDisplayPanel::OnVideoEnded()
{
    if (m_loop)
    {
        // A looping show goes on until it is skipped or stopped.
        m_video->SetEndDelegate({this, &FullScreenDisplayPanel::OnVideoEnded});
        return;
    }
    m_video->Stop();
    Finish(Finish_Ended);
}

void FullScreenDisplayPanel::Finish(int32_t reason)
{
    m_subtitles.clear();
    m_subtitleText->SetText(u"");
    RestoreCursor();
    ReleaseTooltips();
    m_video->SetVisible(false);
    m_playing = false;
    // Copied and cleared before the call, with the rest of the show already wound up, so that the
    // callback can set a new callback or start the next show without this function wiping it
    // afterwards.
    FinishedDelegate finished = m_finished;
    m_finished.clear();
    if (finished)
    {
        finished(reason);
    }
}

void FullScreenDisplayPanel::HoldTooltips()
{
    TooltipPanel* tooltips = TooltipPanel::Instance();
    // With no tooltip panel the flag stays false, so the release does not enable a panel made
    // later.
    if (tooltips == nullptr)
    {
        return;
    }
    tooltips->HideAll();
    if (!m_tooltipsHeld)
    {
        tooltips->SetEnabled(false);
        m_tooltipsHeld = true;
    }
}

void FullScreenDisplayPanel::ReleaseTooltips()
{
    if (!m_tooltipsHeld)
    {
        return;
    }
    // Falls even when the tooltip panel has gone meanwhile, as there is then nothing left to give
    // back.
    m_tooltipsHeld = false;
    if (TooltipPanel* tooltips = TooltipPanel::Instance())
    {
        tooltips->SetEnabled(true);
    }
}

void FullScreenDisplayPanel::RestoreCursor()
{
    if (m_cursorHidden)
    {
        Plat::Input::ShowCursor(true);
        m_cursorHidden = false;
    }
}
