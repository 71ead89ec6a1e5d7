#pragma once

// The hero selection of a lobby slot ("hero_selection_panel"): the player picks a race, a hero
// of that race and an army chapter (team colours); the chosen hero turns as a 3D model in the
// front end's squad scene, drawn into the panel's render target. The owner form (the game
// set-up form, the matchmaking form) creates the panel as its child with an InitData holding
// its hero-chosen delegate, which hears (slot, race, hero, chapter index), and opens it for a
// slot with ShowForSlot, optionally with a close delegate, which then is all a cancel does.
// The panel remembers the last hero per race, for slot 0 (the local player's choice), in the
// player profile ("live"."HeroSelection".<race name>."hero"). Main thread.
//
// Clip events: "OnSelectHero" (hero index), "OnClickAccept", "OnClickCancel", "OnClickRandom",
// "OnSelectDropDownItem" ("<drop-down id>;<item>", drop-down 0 the race by its place among the
// listed races: the race never offered is left out, so with it at blueprint index 5 the items
// from 5 on name the blueprint one further), "OnRotateHero"
// (a drag step, 128 steps a radian; empty: face the front), "OnRotateHeroBegin" and
// "OnRotateHeroEnd".

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/base/fastdelegate.h"
#include "game/game/src/frontend/scaleformfrontend/baseform.h"
#include "game/game/src/frontend/scaleformfrontend/fehelper/moviepath.h"
#include "game/game/src/frontend/scaleformfrontend/forms/armychapterpicker.h"
#include "game/game/src/frontend/scaleformfrontend/formscreenmovie.h"
#include "game/game/src/frontend/scaleformfrontend/heroselection.h"
#include "game/gamemod/mod/teamcolourchapter.h"
#include "game/gamemod/simulation/propertybags/racebag.h"

class FrontEndModelScene;
class SFWidget;

// One hero of a race: its texts, pictures, abilities and squad blueprint group.
using HeroInfo = RaceBag::HeroInfo;
// The hero list of the race's blueprint group ("racebps\<race name>", loaded), by hero index;
// false, `out` emptied, when the race has no loaded blueprint group.
bool GetRaceHeroes(uint8_t race, std::vector<HeroInfo>& out);
// Shows one squad in the preview: with level -1 the campaign tuning's main-menu squad, else
// the squad of the race's hero at that index. The preview's models are replaced by the first
// loadout unit that is the squad's only unit or its leader, once per member of that unit,
// wearing the unit's chapter attachments (else its default ones and, unless level is -1, those
// of the online level) and the visuals of the unit's wargear. False, the preview untouched,
// when there is no such squad.
bool SetPreviewUnit(FrontEndModelScene& preview, uint8_t race, uint8_t hero, int32_t level,
                    std::u16string_view chapterName);

// Holds the hero model the panel shows in the scene: which scene, which model, and the view
// rectangle of the render target it is drawn into. Destroying it (or Release) takes the model
// out of the scene.
class ModelViewHolder
{
public:
    ModelViewHolder();
    ~ModelViewHolder();
    ModelViewHolder(const ModelViewHolder&) = delete;
    ModelViewHolder& operator=(const ModelViewHolder&) = delete;

    // The scene's models are now the held hero (the scene stays the caller's).
    void Hold(FrontEndModelScene* scene, int32_t modelCount);
    // Clears the held scene's models and forgets the scene.
    void Release();
    bool IsHolding() const { return m_view.scene != nullptr && m_modelCount > 0; }
    int32_t GetModelCount() const { return m_modelCount; }
    FrontEndModelScene* GetScene() const { return m_view.scene; }
    void SetViewRect(int32_t left, int32_t top, int32_t width, int32_t height);

private:
    struct View
    {
        View();
        FrontEndModelScene* scene;
    };

    int32_t m_modelCount;
    View m_view;
    int32_t m_left;
    int32_t m_top;
    int32_t m_width;
    int32_t m_height;
};

class HeroSelectPanel : public BaseForm, public FEHelpers::HeroSelectionPanelAccess
{
public:
    static constexpr const char* kFormId = "hero_selection_panel";
    // The panel's kind as owner of the front end's render target.
    static constexpr int32_t kActiveOwner = 3;
    static constexpr uint8_t kRandom = 254;
    static constexpr uint8_t kNone = 255;
    static constexpr int32_t kRandomRaceFlags = 3;
    static constexpr int32_t kRaceDropDown = 0;
    static constexpr const char* kRenderTexture =
        "DATA:UI\\textures\\generic\\fe\\game_setup\\heroes\\hero_render_target";
    static constexpr const char* kHeroImage = "/heroes_mc/hero_image";
    static constexpr const char* kChapterDropDown = "/heroes_mc/army_dropdown_mc";
    // Radians per rotation step of "OnRotateHero".
    static constexpr float kRadiansPerRotationStep = 0.0078125f;
    // The profile's remembered heroes: "live"."HeroSelection".<race name>."hero".
    static constexpr const char* kProfileTable = "live";
    static constexpr const char* kProfileHeroTable = "HeroSelection";
    static constexpr const char* kProfileHeroKey = "hero";
    // Front-end sounds.
    static constexpr int32_t kCancelSound = 1;
    static constexpr int32_t kClickSound = 2;
    static constexpr int32_t kJumpSound = 14;
    static constexpr int32_t kWipeSound = 17;

    // (slot, race, hero, chapter index) of the choice; (-1, 255, 255, -1) for a cancel.
    using ResultDelegate = FEHelpers::HeroSelectionPanelAccess::ResultDelegate;
    using CloseDelegate = FEHelpers::HeroSelectionPanelAccess::Delegate;

    // What the owner hands the panel when it queues it as a child: its hero-chosen delegate.
    class InitData : public BaseForm::InitInfoData
    {
    public:
        InitData() = default;
        explicit InitData(ResultDelegate chosen) : heroChosen(chosen) {}
        ResultDelegate heroChosen;
    };

    explicit HeroSelectPanel(SFMovie* movie);
    ~HeroSelectPanel() override;

    // ---- Form hooks
    // The show step: the remembered heroes loaded from the profile, the request's InitData
    // delegate kept (when it carries one), the clip's events bound, the race drop-down filled,
    // the front end's render target taken as owner 3, the hero scene made at the panel's size
    // with the window settings of "ui\movies\front_end\hero_selection_window.lua", the army
    // drop-down made with the team colour manager's remembered chapters, the rotation reset.
    void Initialize(const ChildRequest& request) override;
    // The closing hook: the remembered heroes saved to the profile, the render target, the
    // picture widget and the army drop-down given up, the mouse cursor shown again.
    void OnUnload() override;
    // Steps the hero scene.
    void OnUpdate(float seconds) override;

    // ---- The owner's side
    void SetResultDelegate(ResultDelegate result) override { m_result = result; }
    // Opens the panel for the slot with the race (254 random, 255 the slot has none yet):
    // stores the close delegate (empty: none) and the computer flag (a computer slot's
    // chapter is not stored as the player's), shows the panel, then ApplyRace.
    void ShowForSlot(int32_t slot, uint8_t race, bool computer, CloseDelegate onClose);
    bool IsShowing() const { return m_showing; }
    // HeroSelectionPanelAccess.
    bool IsHeroSelectShown() const override { return IsShowing(); }
    void OpenForSlot(int32_t slotIndex, uint8_t race, bool computer,
                     CloseDelegate onClose) override;

    // ---- Choice
    // Takes the race for the slot: the lobby chat hidden, the race shown (a random race for
    // 254; for 255, a slot without a race yet, the profile's last used race when the mod knows
    // it, else the race drop-down's first), the scene script loaded, the hero model and
    // rotation shown, the chapter list rebuilt for the race, then the result delegate hears
    // (slot, race, hero, chapter index), 254 for random.
    void ApplyRace(int32_t slot, uint8_t race);
    // Shows the race of that name (a race blueprint's name): its drop-down entry, its hero
    // list with the remembered hero selected, its icon, the army drop-down and the preview.
    // Nothing for a name no race has.
    void SetRace(std::string_view raceName);
    uint8_t GetRememberedHero(uint8_t race) const;
    void RememberHero(uint8_t race, uint8_t hero);
    // The profile's remembered heroes (nothing without a profile or the mod set-up); saving
    // writes every remembered race, ascending by id, under its race name.
    void LoadRememberedHeroes();
    void SaveRememberedHeroes() const;
    // The chapter picker's result: the chapter kept, the hero model shown in its colours.
    int32_t OnArmyChosen(const Chapter& chapter);

    // ---- Clip events
    void OnClickRandom(const char* text);
    void OnClickCancel(const char* text);
    void OnClickAccept(const char* text);
    void OnSelectHero(const char* text);
    void OnSelectDropDownItem(const char* text);
    void OnRotateHero(const char* text);
    void OnRotateHeroBegin(const char* text);
    void OnRotateHeroEnd(const char* text);
    // The front end took its render target from the panel: the texture given back, the
    // target emptied, the scene destroyed, the rotation control and hero picture hidden.
    void OnRenderTargetReleased(int32_t newOwner);

    // ---- State
    uint8_t GetRace() const { return m_race; }
    // The race the panel shows: the drawn one while the race is random.
    uint8_t GetShownRace() const { return m_shownRace; }
    uint8_t GetHero() const { return m_hero; }
    int32_t GetSlot() const { return m_slot; }
    bool IsComputerSlot() const { return m_computer; }
    const Chapter& GetChapter() const { return m_chapter; }
    // The preview's turn, in radians.
    float GetRotationAngle() const { return m_angle; }
    FrontEndModelScene* GetScene() const { return m_scene.get(); }
    ArmyChapterPicker& GetChapterPicker() { return *m_picker; }
    // Gives the panel a scene of its own (tests; the panel makes one when it initialises).
    void SetScene(std::unique_ptr<FrontEndModelScene> scene);

private:
    // The lobby chat shown and wanting the keyboard again, or hidden while the panel is up.
    void SetLobbyChatVisible(bool visible);
    // The hero scene's window settings (the scene script of our hero selection window).
    void LoadWindowSettings();
    // The team colour manager's settings from the profile, then its last chapter per race as
    // the army drop-down's choice for a slot that has made none.
    void LoadRememberedChapters();
    // The race shown: drop-down entry, icon, hero list with the remembered hero, preview
    // (facing the front) and the army drop-down for the slot.
    void ShowRace(uint8_t race);
    // After a choice was reported: the preview cleared, the slot, race and hero forgotten, the
    // click and jump sounds, the panel hidden.
    void FinishChoice();
    void ShowHeroModel();
    void HideHeroModel();
    void Hide();
    void Receive_SetRaceIcon(uint8_t race);
    // "Receive_SetCurrentRank": the local user's rank with the race.
    void Receive_SetCurrentRank(uint8_t race);

    uint8_t m_race = kRandom;
    uint8_t m_hero = 1;
    int32_t m_slot = -1;
    FEHelpers::HeroSelection m_selection;  // the remembered heroes and the hero list calls
    ResultDelegate m_result;
    // Cleared at construction.
    CloseDelegate m_onClose;
    SFWidget* m_heroImage = nullptr;
    std::unique_ptr<FrontEndModelScene> m_scene;
    bool m_showing = false;
    bool m_computer = false;
    bool m_cursorHidden = false;
    float m_cursorX = 0.0f;  // the cursor where a drag began, fractions of the window
    float m_cursorY = 0.0f;
    uint8_t m_shownRace = kNone;
    std::unique_ptr<ArmyChapterPicker> m_picker;  // on the panel's screen once initialised
    ModelViewHolder m_modelView;
    Chapter m_chapter;
    float m_angle = 0.0f;
    bool m_firstSelection = true;  // the first hero selection after construction is silent
    FormScreen m_screen{kFormId};
};
