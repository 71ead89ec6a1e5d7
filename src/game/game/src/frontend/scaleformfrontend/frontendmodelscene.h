#pragma once

// The front end's small 3D stage: a paperdoll page of the campaign (or survival-mode) tuning
// gives its background scene, position and camera markers; on it stand models, each an
// animated visual of one squad's unit with the wargear it wears, timed animation variables
// drawn from the stage's own generator (seed 4) and, once a chapter is set, that chapter's
// colours. A screen creates a stage at the size of its render-target clip, fills it, steps it
// every frame and shows what it draws. The transition form keeps one behind the screens, the
// army painter one for its preview.
//
// A screen that poses a squad loads a scene script (LoadSceneScript; docs/formats/
// frontendscene.md): a Lua data file naming the background model, the base name of the
// markers its units stand on, the marker the camera looks from, the team colours the units may
// wear and the keys and durations of the units' animation states. AddUnit then puts a unit on
// "<base>_01", "<base>_02", ... (or on "<base>" itself), Update runs each unit's timed
// triggers, animation states and delayed key, PickUnit finds the unit under a point of the
// picture by its geometry and ApplyTeamColours dresses a unit in a scheme of the script.
// FrontEndSquadScene names the same class. Main thread; presentation only.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/math/matrix.h"
#include "engine/util/dcakey.h"
#include "engine/util/dictionary.h"
#include "engine/util/random.h"
#include "game/game/src/frontend/scaleformfrontend/frontendmodelentry.h"
#include "game/game/src/frontend/scaleformfrontend/frontendmodelvisual.h"
#include "game/gamemod/mod/teamcolourchapter.h"

struct lua_State;
class EntityExtInfo;
class FrontEndVis;
class PropertyBagGroup;
class SquadLoadoutExtInfo;
class Wargear;
struct SquadStageSettings;

class FrontEndModelScene
{
public:
    // A variation a model draws when randomised: set the variable to the value at a time
    // between lower and upper.
    struct Variation
    {
        dca::Key variable;
        dca::Key value;
        float lower = 0.0f;
        float upper = 0.0f;
        uint32_t mode = 0;
    };
    static constexpr uint32_t kRandomSeed = 4;
    static constexpr const char* kAnimationTemplate = "animation_template";

    // A named team colour scheme of a scene script: a chapter of the team colour manager by
    // its key name.
    struct TeamColourEntry
    {
        std::string name;
        std::string chapter;
    };
    // What a scene script gives (docs/formats/frontendscene.md).
    struct SceneData
    {
        static constexpr size_t kMaxNameBytes = 255;
        static constexpr size_t kMaxTeamColours = 64;
        std::string background;    // the background model's animator; "" for none
        std::string unitMarker;    // the base name of the units' markers
        std::string cameraMarker;  // the marker the camera looks from (along its Z axis)
        std::string teamColour;    // the scheme ApplyTeamColours uses for an empty reference
        std::vector<TeamColourEntry> teamColours;
        FrontEndStateKeys states;  // the units' animation states (all invalid: none)
        float introTime = 0.0f;    // how long a new unit's state 1 lasts; 0: no states
        float firstDuration = FrontEndAnimationStateMachine::kForever;
        float secondDuration = FrontEndAnimationStateMachine::kForever;
        float thirdDuration = 0.0f;
    };
    // The scene scripts of our screens.
    static constexpr const char* kHeroSelectionScript =
        "ui\\movies\\front_end\\hero_selection_window.lua";
    static constexpr const char* kRaceSelectScript =
        "ui\\movies\\front_end\\race_select_squadwindow";
    // The content message of a unit that has no place on the background.
    static constexpr int32_t kContentMessageType = 1;
    static constexpr int32_t kContentMessageCategory = 14;
    static constexpr uint32_t kPickReserve = 8;

    // A stage drawing at width x height pixels (sizes below 1 taken as 1).
    FrontEndModelScene(int32_t width, int32_t height);
    ~FrontEndModelScene();
    FrontEndModelScene(const FrontEndModelScene&) = delete;
    FrontEndModelScene& operator=(const FrontEndModelScene&) = delete;

    // ---- Stage
    // Takes the paperdoll page named by the key ("main_menu", "army_painter",
    // "hero_selection", "race_selection") and the screen's preview file, and lights the render
    // view for that screen (FrontEndVis::LightScreen); false for a key that names no page (the
    // stage stays as it was).
    bool Load(Dictionary::Key paperdollKey, const std::string& previewFile);
    // The front end's 3D scene the models are drawn in (not owned); until one is set, the
    // front end's (FrontEndVis::Current), null without one.
    void SetRenderView(FrontEndVis* view) { m_renderView = view; }
    FrontEndVis* GetRenderView() const;
    int32_t GetStagePage() const { return m_page; }
    const std::string& GetPreviewFile() const { return m_previewFile; }
    // Stores the squad key and reloads the markers and camera for it.
    void SetSquadKey(Dictionary::Key key);
    Dictionary::Key GetSquadKey() const { return m_squadKey; }
    const std::string& GetPositionMarker() const { return m_positionMarker; }
    const std::string& GetCameraMarker() const { return m_cameraMarker; }
    float GetCameraFov() const { return m_cameraFov; }
    float GetSelectStateDuration() const { return m_selectStateDuration; }
    // Copies the chapter and marks the colours changed (the next Update puts them on the
    // models on show; models shown later wear them once randomised); null drops the colours.
    void SetChapter(const Chapter* chapter);
    bool HasColours() const { return m_colours; }
    const Chapter& GetChapter() const { return m_chapter; }
    // The variations model `index` draws when randomised.
    void SetVariations(uint32_t index, std::vector<Variation> variations);
    // The turn of every model, in degrees about the up axis.
    void SetRotation(float degrees);
    float GetRotation() const { return m_rotation; }
    void SetVisible(bool visible);
    bool IsVisible() const { return m_visible; }

    // ---- Models
    // A model of the squad group with the animator and attachments, placed on its marker;
    // its index, or -1 when the visual cannot be made.
    int32_t AddModel(const PropertyBagGroup* squadGroup, const std::string& animator,
                     const std::vector<dca::Key>& attachments, bool flag);
    // On a scene script's marker (GetUnitLocation) once a script is loaded; before, side by
    // side on the stage, one unit apart, turned as the stage is.
    void PlaceModel(uint32_t index);
    // Turns model `index` by `angle` radians about the up axis, from where PlaceModel puts it
    // (the rotation applied to that base transform, its position kept). Nothing past the count.
    void RotateModel(uint32_t index, float angle);
    void ClearModels();
    size_t GetModelCount() const { return m_models.size(); }
    // Null at or beyond the count.
    FrontEndModelEntry* GetModel(uint32_t index) const;
    // Shows the squad's units (only leaders in a squad of more than one unit) wearing the
    // chapter's or the level's attachments (-1: none) and the squad's default wargear; the
    // squad's number of units, 0 without a loadout.
    int32_t ShowSquad(const PropertyBagGroup* squadGroup, int32_t onlineLevel,
                      std::u16string_view chapterName);
    // Every per-model operation ignores an index at or beyond the model count.
    void RandomiseVariations(uint32_t index);
    // Sets the state; a given request with valid keys starts the timed return unless one is
    // pending.
    void SetAnimation(uint32_t index, dca::Key stateMachine, dca::Key state,
                      const FrontEndAnimationRequest* request);
    void AttachWargear(uint32_t index, const Wargear* wargear, int32_t level,
                       const char16_t* chapterName);
    void ClearModelWargear(uint32_t index);
    void UpdateAnimationTemplate(FrontEndModelEntry& entry);
    static void DetachWargearKeys(const PropertyBagGroup* squadGroup, FrontEndModelVisual& visual,
                                  const Wargear& wargear);

    // ---- Squad scene
    // Reads the scene script (a name below the data folder, "\\" or "/" separated, the
    // ".lua" optional; the alias "data:" is put in front), clears the units and makes the
    // script's background model (none when it names none or the model cannot be made). False,
    // the scene as it was, for a name outside the data folder or a file that cannot be read.
    bool LoadSceneScript(const std::string& file);
    // The same from the text of a script (tests, tools).
    bool LoadSceneScriptText(std::string_view text, const char* chunkName);
    const std::string& GetSceneScript() const { return m_sceneScript; }
    const SceneData& GetSceneData() const { return m_sceneData; }
    // The background model, null without one.
    FrontEndModelVisual* GetBackground() const { return m_background.get(); }

    // A unit of the blueprint group drawn as the model with the animator keys, standing on
    // its marker, its animation states started from state 1 when the script gives them. -1
    // for a null group or an empty model name; the unit count, adding nothing, when the model
    // cannot be made; else the new unit's index.
    int32_t AddUnit(const PropertyBagGroup* group, const std::string& model,
                    const std::vector<dca::Key>& keys, bool numbered);
    size_t GetUnitCount() const { return m_models.size(); }
    // "<base>_NN" (two digits, index + 1) for a numbered unit, else "<base>"; "" past the
    // count.
    std::string GetUnitMarkerName(uint32_t index) const;
    // The transform of the unit's marker on the background. Without a background, or when it
    // lacks the marker, a content message (type 1, category 14, the scene script's name) and
    // the identity; the identity past the count.
    void GetUnitLocation(uint32_t index, Math::Matrix43f& out) const;
    // The background's camera marker; the identity without a background or that marker.
    void GetCameraMarkerTransform(Math::Matrix43f& out) const;
    // The unit under the pixel (x, y) of the render view's picture: the ray through it from the
    // picture-in-picture camera, the visuals it hits, and of the units drawn by them the one
    // nearest the camera marker (the first found of equal ones). Its blueprint group, its
    // index to `outIndex` when given; null (outIndex untouched) when no unit is hit or there is
    // no render view.
    const PropertyBagGroup* PickUnit(int32_t x, int32_t y, int32_t* outIndex) const;
    // Starts the effect on the unit when its slot of the column (0 or 1) is free; stops the
    // slot's effect and frees it. Other columns and indices do nothing.
    void StartUnitEffect(uint32_t column, uint32_t index, dca::Key effect);
    void StopUnitEffect(uint32_t column, uint32_t index);
    // Dresses the unit in the script's scheme of that name (an empty name: the script's own
    // team colour): the chapter of that key name from the team colour manager. Nothing past
    // the count, for a name the script lacks or without the manager.
    void ApplyTeamColours(uint32_t index, std::string_view reference);

    // ---- Frame
    // Puts a newly set chapter's colours on the models, runs each model's timed triggers,
    // animation states and delayed key, updates the visuals and aims the render view's camera
    // (from the camera marker when the scene script has a background, else at the models).
    void Update(float seconds);
    // Draws the render view's picture-in-picture scene (the models, lit, over the backdrop)
    // and reads its render texture back into `pixels` (width x height, 0xAARRGGBB, rows top
    // down). The view is set up at the stage's size when it has no render views or another
    // size. False, `pixels` emptied, without a render view or a render device, or when the
    // device cannot read the texture back.
    bool RenderToImage(std::vector<uint32_t>& pixels) const;
    int32_t GetWidth() const { return m_width; }
    int32_t GetHeight() const { return m_height; }
    // The pixel at which the centre of model `index` (its world box's) appears in the render
    // view; false past the count, without a render view or for a model without a box.
    bool GetModelCentre(uint32_t index, int32_t& x, int32_t& y) const;
    // The render view's camera looks at the first model's centre (a figure's middle on the
    // marker without models) from the front and a little above, from as far as shows
    // kFramedHeight world units from the bottom of the picture to its top.
    static constexpr float kFramedHeight = 2.6f;
    // The colour the picture shows behind the models (FrontEndVis::kBackdropColour).
    static constexpr uint32_t kBackdropColour = 0xFF1C2430u;

private:
    void PlaceAll();
    // Where PlaceModel puts model `index`; false past the count.
    bool GetPlacement(uint32_t index, Math::Matrix43f& out) const;
    // Reports the background model to the visualisation and drops it.
    void ReleaseBackground();
    // Reads the globals of a loaded scene script into the scene data.
    void ReadSceneScript(lua_State* L);
    // Points the render view's picture-in-picture camera at the models with the stage's
    // field of view.
    void AimRenderView() const;
    // Puts the chapter's colours on the model.
    void ApplyColours(FrontEndModelEntry& entry) const;
    // The scene script's key table and durations on the unit's state machine, then state 1.
    void StartAnimationTemplate(FrontEndModelEntry& entry);

    int32_t m_width;
    int32_t m_height;
    int32_t m_page = -1;
    Dictionary::Key m_paperdollKey;
    FrontEndVis* m_renderView = nullptr;
    std::string m_previewFile;
    Dictionary::Key m_squadKey;
    std::string m_positionMarker;
    std::string m_cameraMarker;
    float m_cameraFov = 60.0f;
    float m_selectStateDuration = 0.0f;
    std::vector<std::vector<Variation>> m_variations;
    std::vector<std::unique_ptr<FrontEndModelEntry>> m_models;
    Random m_random{kRandomSeed};
    bool m_colours = false;
    bool m_coloursChanged = false;
    Chapter m_chapter;
    float m_rotation = 0.0f;
    bool m_visible = true;
    std::string m_sceneScript;
    bool m_sceneLoaded = false;
    SceneData m_sceneData;
    std::unique_ptr<FrontEndModelVisual> m_background;
};

// The squad scene of the screens is the stage above.
using FrontEndSquadScene = FrontEndModelScene;

// Applies the wargear's look to the visual: its animator keys of the chapter `name`, else its
// render models for the blueprint group (the item's own when the group has none of its own),
// each valid key attached.
void ApplyWargearLook(FrontEndModelVisual& visual, const Wargear& wargear,
                      const PropertyBagGroup* group, std::u16string_view name);
// When the wargear gives the group a weapon: the weapon's equip state machine set on the
// visual, to its equip value (state 3) when highlighted, else its unequip value (state 0).
void PlayWargearState(const PropertyBagGroup* group, bool highlighted, FrontEndModelVisual& visual,
                      const Wargear& wargear);

// The stage settings of the squad on the page (PaperdollSettings::Stage) of the paperdolls
// of the survival-mode tuning while the survival mode runs, else of the campaign tuning: the
// squad's own, else the page's defaults; false (out untouched) without a tuning or page.
bool GetStageSettings(int32_t stagePage, Dictionary::Key squadKey, SquadStageSettings& out);
// The group's entity information, or null for a null group or one without.
const EntityExtInfo* QueryEntityExtInfoOrNull(const PropertyBagGroup* group);
// The dictionary key of a squad blueprint's file name (its folders left off).
Dictionary::Key SquadKeyOf(const PropertyBagGroup& squadGroup);
// The entity information of loadout unit `index` when the stage shows that unit: one with
// entity information that is the loadout's only unit or a leader; null for any other.
const EntityExtInfo* GetShownLoadoutUnit(const SquadLoadoutExtInfo& loadout, size_t index);
// The attachments a unit's model wears: its entity's attachments for the chapter name; when
// there are none, its default attachments followed, unless the level is -1, by those of that
// online level.
void GetUnitAttachments(const EntityExtInfo& info, std::u16string_view chapterName,
                        int32_t onlineLevel, std::vector<dca::Key>& out);
// The paperdoll page of a key, -1 for none.
int32_t PaperdollPageOf(Dictionary::Key paperdollKey);
// Shows the campaign tuning's main-menu squad (level -1, no chapter name) on the stage.
void ShowDefaultSceneUnit(FrontEndModelScene& preview);
