/*
 * Runs a load list from the movie's frame update, one step per call, and ends in a completion
 * callback that runs at most once. Construct has to bind both widgets first, because the progress
 * and rating code uses their pointers unchecked. Layout and update meet in m_skipNextUpdate, which
 * a layout change sets and the next update consumes; m_complete stops all later stepping.
 */
#include "game/game/src/frontend/scaleformfrontend/apploadingform.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/localizer/localizer.h"
#include "game/game/src/frontend/scaleformfrontend/formmanager.h"
#include "game/scaleform/panelmovieids.h"
#include "game/scaleform/sfcalls.h"
#include "game/scaleform/sfimage.h"

namespace
{
// The position is the region value, so the order matters; fewer entries than kRegionCount would
// still compile and leave null pointers at the end.
constexpr const char* kRatingImages[AppLoadingForm::kRegionCount] = {
    "data:UI/textures/generic/fe/game_load/rating_esrb",
    "data:UI/textures/generic/fe/game_load/rating_pegi",
    "data:UI/textures/generic/fe/game_load/rating_usk",
    "data:UI/textures/generic/fe/game_load/rating_oflc_aus",
    "data:UI/textures/generic/fe/game_load/rating_oflc_nz",
    "data:UI/textures/generic/fe/game_load/rating_korea",
    "data:UI/textures/generic/fe/game_load/rating_china",
};
}  // namespace

const char* AppLoadingForm::GetRatingImage(int32_t region)
{
    return region >= 0 && region < kRegionCount ? kRatingImages[region] : kRatingImages[0];
}

AppLoadingForm::AppLoadingForm(std::unique_ptr<FEHelpers::LoadingScreenHelper> loader,
                               std::function<void()> onComplete, int32_t ratingRegion)
    : SFMovie(kMovieName),
      m_loader(std::move(loader)),
      m_onComplete(std::move(onComplete)),
      m_ratingRegion(ratingRegion)
{
    Construct();
}

AppLoadingForm::AppLoadingForm(GFxMovieView* view,
                               std::unique_ptr<FEHelpers::LoadingScreenHelper> loader,
                               std::function<void()> onComplete, int32_t ratingRegion)
    : SFMovie(view, kMovieName),
      m_loader(std::move(loader)),
      m_onComplete(std::move(onComplete)),
      m_ratingRegion(ratingRegion)
{
    Construct();
}

AppLoadingForm::~AppLoadingForm()
{
    // The slot is cleared only while it still names this movie; if another movie has registered
    // there since, its entry must survive.
    if (GetPanelMovieID(kPanelSlot) == GetMovieId())
    {
        ClearPanelMovieID(kPanelSlot);
    }
}

void AppLoadingForm::Construct()
{
    m_progressBar = AddBoundWidget(new SFWidget(this, "/progress_bar"));
    m_rating = static_cast<SFImage*>(AddBoundWidget(new SFImage(this, "/rating_mc")));
    SetPanelMovieID(kPanelSlot, GetMovieId());
}

void AppLoadingForm::OnUpdate(float dt)
{
    (void)dt;
    if (m_skipNextUpdate)
    {
        m_skipNextUpdate = false;
        return;
    }
    if (m_complete || m_loader == nullptr)
    {
        return;
    }
    // Asked before stepping, so the end of the list is noticed on the update after the step that
    // finished it.
    if (m_loader->IsDone())
    {
        OnLoadComplete();
        return;
    }
    if (m_loader->HasFailed())
    {
        return;  // the failing step has ended the program or stopped the list
    }
    m_loader->Step();
    SetProgress(m_loader->GetList().LoadProgress());
}

void AppLoadingForm::AdjustViewport(int32_t width, int32_t height, float scale, int32_t& left,
                                    int32_t& top, int32_t& movieWidth, int32_t& movieHeight)
{
    // Set ahead of the size check, so even a layout with an unusable height holds back the next
    // step.
    m_skipNextUpdate = true;
    if (movieHeight <= 0 || height <= 0)
    {
        return;
    }
    // With a fit factor and a scale of 1, a 1280x720 movie on a 1920x1080 screen gets k = 1.5 and
    // becomes 1920x1080 at offsets 0, 0.
    const float k = static_cast<float>(height) * FormManager::FitFactor(width, height) * scale /
                    static_cast<float>(movieHeight);
    movieWidth = static_cast<int32_t>(static_cast<float>(movieWidth) * k);
    movieHeight = static_cast<int32_t>(static_cast<float>(movieHeight) * k);
    left = (width - movieWidth) / 2;
    top = (height - movieHeight) / 2;
}

void AppLoadingForm::OnVisibilityChanged()
{
    if (!IsVisible())
    {
        return;
    }
    m_rating->SetImage(GetRatingImage(m_ratingRegion));
    SFCallInvoke(this, "Receive_SetProductIdentity", {GFxValue::MakeNumber(0.0)});
    const LocString legal = Localizer::GetString(kLegalText);
    SFCallInvoke(this, "Receive_SetLegalText", {GFxValue::MakeStringW(legal.c_str())});
}

void AppLoadingForm::SetProgress(float fraction)
{
    // NaN is caught first because clamp would pass it through, and converting it to an integer is
    // undefined. The conversion below truncates: 0.999 gives frame 99.
    const float clamped = std::isnan(fraction) ? 0.0f : std::clamp(fraction, 0.0f, 1.0f);
    m_progressBar->SetFrame(static_cast<int32_t>(clamped * 100.0f), false);
}

void AppLoadingForm::OnLoadComplete()
{
    // Marked complete before hiding and calling out, so an update reached from either finds
    // nothing left to do.
    m_complete = true;
    SetVisible(false);
    if (m_onComplete)
    {
        m_onComplete();
    }
}
