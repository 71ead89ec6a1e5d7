#pragma once

// The observer's player list: one row per player slot (portrait, build queue, resources,
// rank, mini portraits, team backgrounds) and the unit-info area of the watched selection,
// with the same experience bars and bottom-right placement as the selection panel. The panel
// holds no game state; the observer's player-list binding finds its widgets by path. It holds
// its movie id in panel slot 55 while it lives. Main thread.

#include <cstdint>

#include "game/gamemodui/panels/selectionpanel.h"
#include "game/scaleform/sfmovie.h"

class GFxMovieView;

class ObserverPlayerListPanel : public SFMovie
{
public:
    static constexpr const char* kMoviePath = "ui\\movies\\hud\\observer_player_list";
    static constexpr int32_t kPanelSlot = 55;
    static constexpr int32_t kSlots = 6;
    static constexpr int32_t kMiniPortraits = 7;
    static constexpr int32_t kTeams = 6;

    ObserverPlayerListPanel();
    // Around a view made elsewhere (a test's recording view); a null view is no view.
    explicit ObserverPlayerListPanel(GFxMovieView* view);
    ~ObserverPlayerListPanel() override;

    // SFMovie
    void OnUpdate(float dt) override;
    void AdjustViewport(int32_t width, int32_t height, float scale, int32_t& left, int32_t& top,
                        int32_t& movieWidth, int32_t& movieHeight) override;

    // The experience of the watched unit (ExperienceBarAnimation::SetProgress).
    void SetXpProgress(float fraction, bool sameUnit) { m_xp.SetProgress(fraction, sameUnit); }
    const ExperienceBarAnimation& GetExperience() const { return m_xp; }

    // The player slots that show a player: those whose name text is not empty.
    int32_t CountFilledPlayerRows() const;

private:
    void CreateWidgets();

    ExperienceBarAnimation m_xp;
};
