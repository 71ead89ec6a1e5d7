#pragma once

// The campaign selection ("campaign_selection_form"): the player picks the campaign and its
// race over a 3D squad stage drawn into the front end's render texture and shown by the clip
// "/squad_view". The stage is made on the first visible moment while a campaign session
// exists: the form takes the front end's 3D view as active owner kind 2, sizes the clip to
// its movie cell, and fills a FrontEndModelScene on the "race_selection" page with the squad
// window "ui\movies\front_end\race_select_squadwindow". Hiding the form gives the view up;
// the front end then calls OnRenderTargetReleased, which drops the stage, so the next visible
// moment builds it anew. Without a campaign session nothing is built. Main thread.

#include <cstdint>
#include <memory>

#include "game/game/src/frontend/scaleformfrontend/baseform.h"
#include "game/game/src/frontend/scaleformfrontend/formscreenmovie.h"
#include "game/game/src/frontend/scaleformfrontend/frontendmodelscene.h"

class ScaleformFrontEnd;
class SFRenderTarget;

class CampaignSelectionForm : public BaseForm
{
public:
    static constexpr const char* kFormId = "campaign_selection_form";
    // The form's kind as owner of the front end's 3D view.
    static constexpr int32_t kActiveOwner = 2;
    static constexpr const char* kSceneClip = "/squad_view";
    static constexpr const char* kRenderTargetImage =
        "DATA:UI\\textures\\generic\\fe\\render_target";
    static constexpr const char* kPaperdollKey = "race_selection";
    static constexpr const char* kSceneScript = FrontEndSquadScene::kRaceSelectScript;

    explicit CampaignSelectionForm(SFMovie* movie);
    // Drops the stage.
    ~CampaignSelectionForm() override;

    // Shows the screen movie, takes the stage's clip and handles the first visible moment.
    void Initialize(const ChildRequest& request) override;
    // Gives up the 3D view, removes the stage's clip and hides the screen movie.
    void OnUnload() override;
    // Steps the stage.
    void OnUpdate(float seconds) override;
    // Hidden: the 3D view given up. Shown with a campaign session and no stage: the stage
    // built (see above).
    void OnVisibilityChanged(bool visible) override;
    // The owner delegate: the render texture given back, the stage cleared and deleted, the
    // clip hidden.
    void OnRenderTargetReleased(int32_t ownerKind);
    // The mouse over the stage's cell as 0 ... 1 in each axis; the outputs are left as they
    // were while the mouse is not strictly inside the cell.
    void GetCursorInScene(float& x, float& y) const;
    // The same for a given mouse position in window pixels, cell origin and cell size.
    static bool MapCursorToCell(float mouseX, float mouseY, float cellLeft, float cellTop,
                                float cellWidth, float cellHeight, float& x, float& y);

    FrontEndModelScene* GetScene() const { return m_scene.get(); }
    const FormScreen& GetScreen() const { return m_screen; }
    SFRenderTarget* GetSceneClip() const { return m_sceneClip; }
    // The front end whose 3D view the stage uses; null (the default) takes the
    // application's.
    void SetFrontEnd(ScaleformFrontEnd* frontEnd) { m_frontEnd = frontEnd; }

private:
    ScaleformFrontEnd* FrontEnd() const;
    void CreateScene();

    FormScreen m_screen{kFormId};
    bool m_firstFlag = false;
    bool m_secondFlag = false;
    SFRenderTarget* m_sceneClip = nullptr;  // owned by the movie
    std::unique_ptr<FrontEndSquadScene> m_scene;
    ScaleformFrontEnd* m_frontEnd = nullptr;  // not owned
};
