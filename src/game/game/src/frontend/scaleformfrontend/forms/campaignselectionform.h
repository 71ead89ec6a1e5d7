#pragma once

// The campaign selection ("campaign_selection_form"): the player picks the campaign and its
// race over a 3D squad stage drawn into the front end's render texture and shown by the clip
// "/squad_view". The stage is made on the first visible moment while a campaign session
// exists: the form takes the front end's 3D view as active owner kind 2, sizes the clip to
// its movie cell, and fills a FrontEndModelScene on the "race_selection" page with the squad
// window "ui\movies\front_end\race_select_squadwindow". Hiding the form gives the view up;
// the front end then calls OnRenderTargetReleased, which drops the stage, so the next visible
// moment builds it anew. Without a campaign session nothing is built.
//
// The stage holds one model per campaign description (its leader squad's first unit with
// that unit's and the squad's default wargear, idle). The model under the mouse gets the
// tuning's hover action; a click on the background ("OnClickBackground") selects the
// campaign of the model under the mouse: "Receive_ShowNewCampaign" with its key, the select
// animation and highlight on that model, every other model back to idle. The new-campaign
// panel's "OnNewCampaign" (the campaign name) starts the campaign and enters the War Room;
// "OnBack" ends the campaign session and returns to the save selection. In a co-operative
// campaign the form waits for the partner as the save selection does. Main thread.

#include <cstdint>
#include <memory>

#include "game/game/src/frontend/scaleformfrontend/baseform.h"
#include "game/game/src/frontend/scaleformfrontend/forms/campaignentrysteps.h"
#include "game/game/src/frontend/scaleformfrontend/formscreenmovie.h"
#include "game/game/src/frontend/scaleformfrontend/frontendmodelscene.h"

class ScaleformFrontEnd;
class SFRenderTarget;
namespace Net
{
class MatchInterface;
}

class CampaignSelectionForm : public BaseForm, public CampaignEntryScreen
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
    static constexpr const char* kBackScreen = "campaign_save_game_selection_form";
    // The highlight columns of the stage's models.
    static constexpr uint32_t kHoverHighlight = 0;
    static constexpr uint32_t kSelectHighlight = 1;
    // Front-end sounds of the back button.
    static constexpr int32_t kCancelSound = 1;
    static constexpr int32_t kWipeSound = 17;

    explicit CampaignSelectionForm(SFMovie* movie);
    // Drops the stage.
    ~CampaignSelectionForm() override;

    // Shows the screen movie, binds "OnNewCampaign", "OnBack" and "OnClickBackground", sends
    // "Reset", waits for the partner when a match of more than one player runs, asks for the
    // lobby chat and handles the first visible moment.
    void Initialize(const ChildRequest& request) override;
    // Gives up the 3D view, removes the stage's clip and hides the screen movie.
    void OnUnload() override;
    // Steps the stage and moves the hover highlight to the model under the mouse; then, with a
    // campaign session and the screen shown, the partner's wait (see the header comment).
    void OnUpdate(float seconds) override;

    // ---- The screen's events
    // The new-campaign panel's name: the campaign started and entered.
    void OnNewCampaign(const char* args);
    // The campaign session ended, sounds 1 and 17, back to the save selection.
    void OnBack(const char* args);
    // Selects the campaign of the model under the mouse; nothing when no model is there.
    void OnClickBackground(const char* args);
    // The selection of a picked model (OnClickBackground's second half): the first
    // description, in description order, whose leader squad has the model's group id is
    // shown; the model plays its select animation and highlight, every other model returns
    // to idle. False, nothing changed, for an index of no model.
    bool SelectModel(int32_t modelIndex);
    // One model per campaign description (see the header comment), on the stage's markers in
    // order, the stage in the chapter colours the race selection names for the squad;
    // descriptions without a squad, loadout, unit or entity data get none. Nothing without a
    // stage.
    void PopulateStage();
    // The model under the mouse, or -1.
    int32_t PickModelUnderCursor() const;

    // ---- CampaignEntryScreen
    void SetCampaignStarting(bool starting) override { m_starting = starting; }
    bool IsCampaignStarting() const override { return m_starting; }
    bool IsWaitingForPartner() const { return m_waiting; }
    // The match layer (the network manager's by default).
    void SetMatch(Net::MatchInterface* match) { m_match = match; }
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
    Net::MatchInterface* Match() const;
    void UpdateHover();
    void UpdateWaiting();

    FormScreen m_screen{kFormId};
    SFRenderTarget* m_sceneClip = nullptr;  // owned by the movie
    std::unique_ptr<FrontEndSquadScene> m_scene;
    ScaleformFrontEnd* m_frontEnd = nullptr;  // not owned
    Net::MatchInterface* m_match = nullptr;   // not owned
    bool m_starting = false;
    bool m_waiting = false;
};
