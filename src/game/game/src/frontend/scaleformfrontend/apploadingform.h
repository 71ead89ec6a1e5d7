#pragma once

// The application loading screen: shown while the front end finishes starting, it steps the
// front end's load list once per frame (the first frame after a layout change is skipped),
// shows the list's progress and the age rating of the user's region, and hides itself when
// the list is done. Main thread.

#include <cstdint>
#include <functional>
#include <memory>

#include "game/game/src/frontend/scaleformfrontend/loadingscreenhelper.h"
#include "game/scaleform/sfmovie.h"

class SFImage;

class AppLoadingForm : public SFMovie
{
public:
    static constexpr const char* kMovieName = "ui\\movies\\front_end\\app_loading";
    static constexpr int32_t kPanelSlot = 13;
    static constexpr int32_t kLayer = 2;
    static constexpr int32_t kRegionCount = 7;
    static constexpr uint32_t kLegalText = 9144312;

    // The rating picture of a region (0 to 6); the first one for any other value.
    static const char* GetRatingImage(int32_t region);

    // `loader`: the front end's load list; `onComplete`: called once the list is done (the
    // front end goes on to its main menu). Without a view the movie only steps the list.
    AppLoadingForm(std::unique_ptr<FEHelpers::LoadingScreenHelper> loader,
                   std::function<void()> onComplete, int32_t ratingRegion);
    AppLoadingForm(GFxMovieView* view, std::unique_ptr<FEHelpers::LoadingScreenHelper> loader,
                   std::function<void()> onComplete, int32_t ratingRegion);
    ~AppLoadingForm() override;

    void OnUpdate(float dt) override;
    void AdjustViewport(int32_t width, int32_t height, float scale, int32_t& left, int32_t& top,
                        int32_t& movieWidth, int32_t& movieHeight) override;
    void OnVisibilityChanged() override;

    // Shows the fraction (0 to 1) on "/progress_bar" as frame fraction x 100.
    void SetProgress(float fraction);
    bool IsComplete() const { return m_complete; }

private:
    void Construct();
    void OnLoadComplete();

    std::unique_ptr<FEHelpers::LoadingScreenHelper> m_loader;
    std::function<void()> m_onComplete;
    int32_t m_ratingRegion = 0;
    bool m_skipNextUpdate = true;
    bool m_complete = false;
    SFWidget* m_progressBar = nullptr;
    SFImage* m_rating = nullptr;
};
