#pragma once

// Forms hosted by a movie around a recording view, and a form that logs its hooks.

#include <string>
#include <vector>

#include "game/game/src/frontend/scaleformfrontend/baseform.h"
#include "game/scaleform/sfmovie.h"
#include "kits/gfx/recordingmovieview.h"

namespace formtest
{
// A movie of a 1024 x 768 stage on a recording view.
struct RecordedMovie
{
    GFxPtr<RecordingMovieDef> definition{
        GFxNew<RecordingMovieDef>("formmanager.uid", 1024.0f, 768.0f)};
    GFxPtr<GFxMovieView> view{definition->CreateInstance(true)};
    SFMovie movie{view.Get(), "formmanager"};

    RecordingMovieView& Recording() const { return static_cast<RecordingMovieView&>(*view); }
};

// Counts the data objects alive, so a test sees each deleted exactly once.
struct CountedData : BaseForm::InitInfoData
{
    explicit CountedData(int* alive) : alive(alive) { ++*alive; }
    ~CountedData() override { --*alive; }
    int* alive;
};

// Logs its hooks as "<form id> <hook>" into a shared log.
class LoggingForm : public BaseForm
{
public:
    static constexpr const char* kFormId = "player_list_panel";

    explicit LoggingForm(SFMovie* movie) : BaseForm(movie) {}

    void Initialize(const ChildRequest& request) override
    {
        received = request;
        Log("initialize");
    }
    void OnUnload() override { Log("unload"); }
    void OnChildAdded(BaseForm* child) override { Log("added " + child->GetClipPath()); }
    void OnChildRemoved(BaseForm* child) override { Log("removed " + child->GetClipPath()); }
    void OnLayout(int32_t width, int32_t height, float, int32_t, int32_t, int32_t stageWidth,
                  int32_t stageHeight) override
    {
        layout = {width, height, stageWidth, stageHeight};
    }

    static std::vector<std::string>& SharedLog()
    {
        static std::vector<std::string> log;
        return log;
    }

    ChildRequest received;
    std::vector<int32_t> layout;

private:
    void Log(const std::string& what) { SharedLog().push_back(GetClipPath() + " " + what); }
};

// A second form type for trees of mixed types.
class OtherForm : public LoggingForm
{
public:
    static constexpr const char* kFormId = "main_menu";
    using LoggingForm::LoggingForm;
};
}  // namespace formtest
