#pragma once

// The War Room's tutorial: pages of texts and pictures read from the campaign's tutorial data.
// Panel slot 48, movie layer 5; created once by the front end, hidden. Main thread.
//
// The pages are read into one value list (FEHelpers::WarRoom::LoadTutorialPages) that the
// movie receives whole each time the tutorial shows; the pictures they name are loaded when
// the pages are read, so that they are ready when shown. The movie's "OnExit" returns the War
// Room to its plain view.

#include <cstdint>
#include <memory>
#include <vector>

#include "game/scaleform/sfmovie.h"
#include "kits/gfx/gfxvalue.h"

class GFxMovieView;
class SFButton;
class SFWidget;

class WarRoomTutorial : public SFMovie
{
public:
    static constexpr const char* kMovieName = "UI\\movies\\war_room\\tutorial";
    static constexpr int32_t kPanelSlot = 48;
    static constexpr int32_t kLayer = 5;

    // The page buttons "/menu_btn_00" to "/menu_btn_09".
    static constexpr int32_t kMenuButtonCount = 10;
    static constexpr const char* kMenuButtonFormat = "/menu_btn_%02d";
    static constexpr const char* kAddPagesCall = "AddTutorialPages";
    static constexpr const char* kInitializeCall = "InitializeTutorial";
    static constexpr const char* kExitEvent = "OnExit";

    // The movie by name through the loader, or around a view made elsewhere (tests).
    WarRoomTutorial();
    explicit WarRoomTutorial(GFxMovieView* view);
    ~WarRoomTutorial() override;

    // The live panel of the slot; null when none is registered.
    static WarRoomTutorial* Find();

    // Reads the campaign's pages; a file that does not load (or a null name) keeps what was
    // there. The pages' pictures are loaded once here.
    void LoadPages(const char* campaign);
    void ReleasePages();
    bool HasPages() const;
    // Null until pages are loaded.
    const std::vector<GFxStoredValue>* GetPages() const { return m_pages.get(); }
    SFButton* GetMenuButton(int32_t index) const;

    // SFMovie: fitted and centred; shown with pages, the movie receives them.
    void AdjustViewport(int32_t width, int32_t height, float scale, int32_t& left, int32_t& top,
                        int32_t& movieWidth, int32_t& movieHeight) override;
    void OnVisibilityChanged() override;

private:
    void CreateWidgets();
    void OnExit(const char* args);

    SFButton* m_menuButtons[kMenuButtonCount] = {};
    std::unique_ptr<std::vector<GFxStoredValue>> m_pages;
};
