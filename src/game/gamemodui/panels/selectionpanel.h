#pragma once

// The player's main HUD panel: portrait, health, energy and experience, ability buttons,
// global abilities, core actions, reinforcement, squad and selection texts, multi-selection
// portraits, build queue, wargear, tech tree, the third faction's meter, resources and their
// kickers. The panel holds no game state: it makes the widgets, which the command-card,
// portrait and resource bindings find by path; it only animates the experience bars and
// moves the global abilities for the co-operative layout. It sits in the bottom-right corner,
// scaled by the HUD scale, and holds its movie id in panel slot 0 while it lives. Main thread.

#include <cstdint>
#include <string>

#include "game/scaleform/sfmovie.h"

class GFxMovieView;
class SFButton;
class SFProgressBar;
class SFWidget;

// The experience bars of the selection panel and the observer's unit info. The first bar
// fills toward the second, which shows the fraction last set and flashes from grey to white
// when it changes; a level gained blinks the first bar for a second and drains it over three
// before it fills again.
class ExperienceBarAnimation
{
public:
    static constexpr float kFillPerSecond = 0.2f;
    static constexpr float kBlinkSeconds = 1.0f;
    static constexpr float kDrainSeconds = 3.0f;
    static constexpr float kFlashSeconds = 0.5f;
    static constexpr uint32_t kFlashColour = 0xFFC0C0C0u;
    static constexpr uint32_t kWhite = 0xFFFFFFFFu;

    // Either bar may be null.
    void SetBars(SFProgressBar* bar, SFProgressBar* bar2);
    // A fraction below the last one is a level gained; another unit (`sameUnit` false) shows
    // its fraction at once without animation.
    void SetProgress(float fraction, bool sameUnit);
    void Update(float dt);

    float GetShown() const { return m_xpShown; }
    float GetTarget() const { return m_xpTarget; }
    float GetFlashTime() const { return m_xpFlashTime; }
    float GetLevelUpTime() const { return m_levelUpTime; }
    uint32_t GetBar2Colour() const { return m_bar2Colour; }

private:
    void SetBar2Colour(uint32_t colour);

    float m_xpShown = 0.0f;
    float m_xpTarget = 0.0f;
    float m_xpFlashTime = 0.0f;
    float m_levelUpTime = 10000.0f;  // no level-up animation running
    SFProgressBar* m_xpBar = nullptr;
    SFProgressBar* m_xpBar2 = nullptr;
    uint32_t m_bar2Colour = kWhite;
};

// The placement of both panels: the native size scaled by GetHUDScale, at the bottom-right
// corner of the viewport.
void PlaceAtBottomRightByHUDScale(int32_t width, int32_t height, float scale, int32_t& left,
                                  int32_t& top, int32_t& movieWidth, int32_t& movieHeight);

class SelectionPanel : public SFMovie
{
public:
    static constexpr const char* kMoviePath = "ui\\movies\\hud\\selection_panel";
    static constexpr int32_t kPanelSlot = 0;
    static constexpr int32_t kAbilityButtons = 7;
    static constexpr int32_t kGlobalAbilityButtons = 5;
    static constexpr int32_t kCoreActionButtons = 6;
    static constexpr int32_t kMiniPortraits = 9;
    static constexpr int32_t kQueueButtons = 5;
    static constexpr int32_t kWargearButtons = 12;
    static constexpr int32_t kTechTiers = 3;
    static constexpr int32_t kTechSlotsPerTier = 6;
    static constexpr int32_t kTechUpgradesPerTier = 3;
    // How far the global abilities move left in the co-operative layout.
    static constexpr float kCoopOffset = 115.0f;

    SelectionPanel();
    // Around a view made elsewhere (a test's recording view); a null view is no view.
    explicit SelectionPanel(GFxMovieView* view);
    ~SelectionPanel() override;

    // SFMovie
    void OnUpdate(float dt) override;
    void AdjustViewport(int32_t width, int32_t height, float scale, int32_t& left, int32_t& top,
                        int32_t& movieWidth, int32_t& movieHeight) override;

    // The experience shown for the selection (ExperienceBarAnimation::SetProgress).
    void SetXpProgress(float fraction, bool sameUnit) { m_xp.SetProgress(fraction, sameUnit); }
    // Either panel by its movie: the selection panel or the observer's player list; nothing
    // for any other movie.
    static void SetXpProgress(SFMovie* panel, float fraction, bool sameUnit);
    // The co-operative layout: the global abilities kCoopOffset left of where the movie put
    // them, or back there.
    void ShiftGlobalAbilities(bool enabled);

    const ExperienceBarAnimation& GetExperience() const { return m_xp; }
    SFButton* GetFirstAbilityButton() const { return m_firstAbilityButton; }
    SFWidget* GetGlobalAbilities() const { return m_globalAbilities; }
    SFWidget* GetGlobalAbilitiesAnchor() const { return m_globalAbilitiesAnchor; }

private:
    void CreateWidgets();
    // A command button's parts below `button` ("/casting", "/progress_bar", ...).
    void AddAbilityParts(const char* button);

    ExperienceBarAnimation m_xp;
    SFButton* m_firstAbilityButton = nullptr;  // widgets are owned by the movie
    SFWidget* m_globalAbilitiesAnchor = nullptr;
    SFWidget* m_globalAbilities = nullptr;
    float m_globalAbilitiesX = 0.0f;  // where the movie put "/global_abilities"
    float m_globalAbilitiesY = 0.0f;
};
