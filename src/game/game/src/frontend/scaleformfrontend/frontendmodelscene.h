#pragma once

// The front end's small 3D stage: a paperdoll page of the campaign (or survival-mode) tuning
// gives its background scene, position and camera markers; on it stand models, each an
// animated visual of one squad's unit with the wargear it wears, timed animation variables
// drawn from the stage's own generator (seed 4) and, once a chapter is set, that chapter's
// colours. A screen creates a stage at the size of its render-target clip, fills it, steps it
// every frame and shows what it draws. The transition form keeps one behind the screens, the
// army painter one for its preview. Main thread; presentation only.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/math/matrix.h"
#include "engine/util/dcakey.h"
#include "engine/util/dictionary.h"
#include "engine/util/random.h"
#include "game/gamemod/mod/teamcolourchapter.h"
#include "game/simvis/animatorvisual.h"

class EntityExtInfo;
class FrontEndModelEntry;
class PropertyBagGroup;
class TeamColourManager;
class Wargear;
class WeaponBag;
struct SquadStageSettings;

// The colours a chapter puts on a model: a value, then the paints as the visual keeps them,
// with the badge and the pattern texts.
struct TeamColourScheme
{
    TeamColourScheme();

    // Fills the record from the chapter's paints (looked up in the manager), badge and pattern.
    void Fill(const TeamColourManager& colours, const Chapter& chapter);

    int32_t value = 0;
    AnimatorVisual::TeamColourRecord colours;  // its badge and pattern texts end the record
};

// What the stage does to the animated visual of one of its models. The visual comes from the
// stage's model factory; tests install their own.
class FrontEndModelVisual
{
public:
    virtual ~FrontEndModelVisual() = default;

    // Sets the animator variable to the value ("animation_template" included).
    virtual void SetState(dca::Key variable, dca::Key value) = 0;
    virtual dca::Key GetState(dca::Key variable) const = 0;
    // Starts the action on the attachment named by `attachment`; the started action's id, 0
    // when nothing started.
    virtual int32_t StartAction(dca::Key action) = 0;
    virtual void StopAction(int32_t id, dca::Key attachment) = 0;
    virtual void Attach(dca::Key attachment) = 0;
    virtual void Detach(dca::Key attachment) = 0;
    virtual void SetTeamColour(const TeamColourScheme& scheme) = 0;
    virtual void SetTransform(const Math::Matrix43f& transform) = 0;
    virtual void SetVisible(bool visible) = 0;
    // Applies pending attachments and template after a change of the wargear.
    virtual void Refresh() = 0;
    virtual void Update(float seconds) = 0;
    // The visualisation's object, for the deferred release; null when there is none.
    virtual Visual* GetVisual() const = 0;
};

// Makes the visuals of the stage's models and hands them back for release.
class FrontEndModelFactory
{
public:
    virtual ~FrontEndModelFactory() = default;
    // The visual of the animator with the attachments; null when it cannot be made.
    virtual std::unique_ptr<FrontEndModelVisual> CreateModel(
        const std::string& animator, const std::vector<dca::Key>& attachments) = 0;
    // Reports the visual to the visualisation before it is destroyed.
    virtual void QueueObjectUpdate(FrontEndModelVisual& visual) = 0;

    // The factory the stages use: the installed one, else the one over the visualisation's
    // animator visuals.
    static FrontEndModelFactory& Instance();
    // Null restores the default.
    static void Install(FrontEndModelFactory* factory);
};

// A select state with a timed return: after the duration the model switches the state
// machine to the next state.
struct FrontEndAnimationRequest
{
    static constexpr float kMaxDuration = 1000.0f;

    void Reset();
    // Given: a duration above 0.
    bool IsGiven() const { return duration > 0.0f; }

    float duration = 0.0f;
    dca::Key stateMachine;
    dca::Key nextState;
    bool pending = false;
};

// A model's animation variables to set at given times.
class ModelAnimationVariables
{
public:
    // Mode flags of an entry.
    static constexpr uint32_t kNotRanged = 1;  // not for a model whose weapon is ranged
    static constexpr uint32_t kNotMelee = 2;   // not for a model whose weapon is melee

    struct Entry
    {
        dca::Key variable;
        dca::Key value;
        float time = 0.0f;  // seconds on the elapsed-time scale
        uint32_t mode = 0;
    };

    explicit ModelAnimationVariables(FrontEndModelEntry& owner);

    // Elapsed time 0, no entries.
    void Clear();
    // A time of 0 or less fires the entry at once; any other queues it.
    void Add(dca::Key variable, dca::Key value, float time, uint32_t mode);
    // Adds the seconds and fires, once, every queued entry whose time is below the elapsed
    // time.
    void Advance(float seconds);
    // Sets the variable unless the mode excludes the model's weapon kind.
    void Fire(const Entry& entry);

    float GetElapsed() const { return m_elapsed; }
    const std::vector<Entry>& GetEntries() const { return m_entries; }

private:
    FrontEndModelEntry& m_owner;
    float m_elapsed = 0.0f;
    std::vector<Entry> m_entries;
};

// One model of the stage.
class FrontEndModelEntry
{
public:
    // A started animator action of a worn piece.
    struct StartedAction
    {
        int32_t id = 0;
        dca::Key attachment;
    };
    struct WornWargear
    {
        const Wargear* wargear = nullptr;
        std::vector<StartedAction> actions;
        std::vector<dca::Key> attached;  // the models attached for it (chapter or level ones)
    };
    struct Bounds
    {
        static constexpr float kEmpty = 3.40282347e+38f;  // the largest finite float
        void Reset();
        int32_t count = 0;
        float extent[4] = {kEmpty, kEmpty, kEmpty, kEmpty};
        float last = 0.0f;
    };

    FrontEndModelEntry(std::unique_ptr<FrontEndModelVisual> visual,
                       const PropertyBagGroup* squadGroup);
    ~FrontEndModelEntry();
    FrontEndModelEntry(const FrontEndModelEntry&) = delete;
    FrontEndModelEntry& operator=(const FrontEndModelEntry&) = delete;

    // The weapon bag of the worn weapons' first weapon for the squad: the ranged one when
    // preferred or without a melee one, else the melee one; null when no weapon is worn.
    const WeaponBag* PickWeapon(bool preferRanged) const;

    FrontEndModelVisual& GetVisual() const { return *m_visual; }
    const PropertyBagGroup* GetSquadGroup() const { return m_squadGroup; }
    std::vector<WornWargear>& GetWargear() { return m_wargear; }
    const std::vector<WornWargear>& GetWargear() const { return m_wargear; }
    ModelAnimationVariables& GetVariables() { return *m_variables; }
    FrontEndAnimationRequest& GetRequest() { return m_request; }
    const FrontEndAnimationRequest& GetRequest() const { return m_request; }
    Bounds& GetBounds() { return m_bounds; }
    const Bounds& GetBounds() const { return m_bounds; }
    // The placement AddModel gave; the model stands at its marker with this turn.
    float rotation = 0.0f;  // degrees about the up axis
    bool flag = true;

private:
    std::unique_ptr<FrontEndModelVisual> m_visual;
    std::vector<WornWargear> m_wargear;
    Bounds m_bounds;
    std::unique_ptr<ModelAnimationVariables> m_variables;
    const PropertyBagGroup* m_squadGroup;
    FrontEndAnimationRequest m_request;
};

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

    // A stage drawing at width x height pixels (sizes below 1 taken as 1).
    FrontEndModelScene(int32_t width, int32_t height);
    ~FrontEndModelScene();
    FrontEndModelScene(const FrontEndModelScene&) = delete;
    FrontEndModelScene& operator=(const FrontEndModelScene&) = delete;

    // ---- Stage
    // Takes the paperdoll page named by the key ("main_menu", "army_painter",
    // "hero_selection", "race_selection") and the screen's preview file; false for a key that
    // names no page (the stage stays as it was).
    bool Load(Dictionary::Key paperdollKey, const std::string& previewFile);
    int32_t GetStagePage() const { return m_page; }
    const std::string& GetPreviewFile() const { return m_previewFile; }
    // Stores the squad key and reloads the markers and camera for it.
    void SetSquadKey(Dictionary::Key key);
    Dictionary::Key GetSquadKey() const { return m_squadKey; }
    const std::string& GetPositionMarker() const { return m_positionMarker; }
    const std::string& GetCameraMarker() const { return m_cameraMarker; }
    float GetCameraFov() const { return m_cameraFov; }
    float GetSelectStateDuration() const { return m_selectStateDuration; }
    // Copies the chapter and marks the colours changed; null drops the colours.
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
    void PlaceModel(uint32_t index);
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

    // ---- Frame
    // Advances the models' timed variables, ends the timed requests, updates the visuals.
    void Update(float seconds);
    // Draws the stage into `pixels` (width x height, 0xAARRGGBB, rows top down) without a
    // render device: the backdrop colour and, while the stage is visible, each model's figure
    // (an upright ellipse around GetModelCentre) in the chapter's first paint, white without
    // colours. True.
    bool RenderToImage(std::vector<uint32_t>& pixels) const;
    int32_t GetWidth() const { return m_width; }
    int32_t GetHeight() const { return m_height; }
    // The pixel at which model `index` stands (the centre of its figure); false past the count.
    bool GetModelCentre(uint32_t index, int32_t& x, int32_t& y) const;

    static constexpr uint32_t kBackdropColour = 0xFF101820u;

private:
    void PlaceAll();

    int32_t m_width;
    int32_t m_height;
    int32_t m_page = -1;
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
    Chapter m_chapter;
    float m_rotation = 0.0f;
    bool m_visible = true;
};

// The stage settings of the squad on the page (PaperdollSettings::Stage) of the paperdolls
// of the survival-mode tuning while the survival mode runs, else of the campaign tuning: the
// squad's own, else the page's defaults; false (out untouched) without a tuning or page.
bool GetStageSettings(int32_t stagePage, Dictionary::Key squadKey, SquadStageSettings& out);
// The group's entity information, or null for a null group or one without.
const EntityExtInfo* QueryEntityExtInfoOrNull(const PropertyBagGroup* group);
// The paperdoll page of a key, -1 for none.
int32_t PaperdollPageOf(Dictionary::Key paperdollKey);
// Shows the campaign tuning's main-menu squad (level -1, no chapter name) on the stage.
void ShowDefaultSceneUnit(FrontEndModelScene& preview);
