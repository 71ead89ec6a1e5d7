#pragma once

// What the campaign entry screens' tests share: the front-end sounds the forms play, and the
// campaign selection form made over a recording view.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "frontendmodelscenetestsupport.h"
#include "game/game/src/app/monitors/monitorservices.h"
#include "game/game/src/frontend/scaleformfrontend/formmanager.h"
#include "game/game/src/frontend/scaleformfrontend/forms/campaignselectionform.h"
#include "game/game/src/frontend/scaleformfrontend/scaleformfrontend.h"
#include "game/gamemod/campaign/campaignmanager.h"
#include "game/scaleform/sfmoviemanager.h"
#include "kits/gfx/gfx.h"
#include "kits/gfx/recordingmovieview.h"

namespace campaigntest
{
class SoundServices : public MonitorServicesImpl
{
public:
    void PlayFrontEndSound(int32_t index) override { sounds.push_back(index); }
    void SetMouseInputEnabled(bool) override {}
    std::vector<int32_t> sounds;
};

// The campaign selection form as a form manager over a recording view makes it once the
// movie reports its load, given the fixture's front end. `Preload` is what the test needs
// loaded before anything else (the sample data, or the stage's blueprints). TearDown drops the
// form manager, the movie manager and the campaign manager.
template <typename Preload>
class CampaignSelectionFormTest : public ::testing::Test
{
protected:
    void OpenForm()
    {
        SFMovieManager::Create();
        manager = std::make_unique<FormManager>(view.Get());
        Recording().RaiseFSCommand("OnLoadInit",
                                   "name:=_root.screen;url:=campaign_selection_form.swf");
        form =
            dynamic_cast<CampaignSelectionForm*>(manager->FindForm(CampaignSelectionForm::kFormId));
        ASSERT_NE(form, nullptr);
        form->SetFrontEnd(&frontEnd);
    }
    void TearDown() override
    {
        manager.reset();
        SFMovieManager::Destroy();
        CampaignManager::Destroy();
    }

    RecordingMovieView& Recording() const { return static_cast<RecordingMovieView&>(*view); }

    Preload preload;
    stagetest::RecordingFactory factory;
    ScaleformFrontEnd frontEnd;
    GFxPtr<RecordingMovieDef> definition{GFxNew<RecordingMovieDef>("cs.uid", 1024.0f, 768.0f)};
    GFxPtr<GFxMovieView> view{definition->CreateInstance(true)};
    std::unique_ptr<FormManager> manager;
    CampaignSelectionForm* form = nullptr;
};
}  // namespace campaigntest
