#pragma once

// The army painter ("UI\movies\front_end\army_painter", panel slot 14): the screen on which
// the player paints his army. He picks a race and a chapter (a named colour scheme), sets the
// paints of four material layers, chooses a pattern and a badge, turns the preview of a squad
// and keeps the scheme. The paints, badges and chapters are the team-colour manager's; the
// painter takes a copy of them (ArmyPainterData) when its widgets are made. The popup lays out
// one cell per paint (five a row) or per badge (four a row) the painter's race may use, in rows
// duplicated from the first. Main thread; presentation only: the scheme being edited is the
// painter's own until it is kept.
//
// The preview is drawn into the render target "/image" when the renderer's capability record
// says it can carry one; headless (no render device) the target shows a labelled placeholder.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "game/gamemod/mod/teamcolourchapter.h"
#include "game/gamemod/mod/teamcolourmanager.h"
#include "game/scaleform/sfmovie.h"
#include "shared/network/core/leaderboardevents.h"
#include "shared/network/core/listener.h"

class SFButton;
class SFImage;
class SFRenderTarget;
class SFText;

namespace ExtendedWidgets
{
class DropDownBox;
}
namespace pm
{
class RenderTexture;
struct DeviceCaps;
}  // namespace pm

// What the painter shows of the team-colour manager: its paints, its custom and default
// badges, and per race id its user chapters and default chapters.
struct ArmyPainterData
{
    std::vector<TeamColourInfo> paints;
    std::vector<std::string> customBadges;  // picture paths
    std::vector<TeamColourManager::DefaultBadge> defaultBadges;
    std::map<uint8_t, std::vector<Chapter>> userChapters;
    std::map<uint8_t, std::vector<Chapter>> defaultChapters;

    // The manager's paints, default badges and the chapters of the seven races. The manager
    // answers whether a custom badge is known, not which there are: none are copied.
    static ArmyPainterData FromTeamColours(const TeamColourManager& manager);
};

// The preview of the scheme: its turn, its scheme and where it is shown.
class ArmyPainterPreview
{
public:
    static constexpr const char* kTextureName = "army_painter";
    static constexpr const char* kPlaceholderText = "Army preview";

    ArmyPainterPreview();
    ~ArmyPainterPreview();

    // Whether a device with these capabilities carries the preview's render target.
    static bool CanRender(const pm::DeviceCaps& caps);
    // Shows the preview in the target at the size: the render texture when the render device
    // can carry it (the target shows it labelled until it is drawn), else the placeholder
    // text in the target's "/label".
    void ShowIn(SFRenderTarget& target, int32_t width, int32_t height);
    bool IsShown() const { return m_shown; }
    bool IsRendered() const { return m_texture != nullptr; }

    void SetEnabled(bool enabled) { m_enabled = enabled; }
    bool IsEnabled() const { return m_enabled; }
    void SetRotation(float degrees) { m_rotation = degrees; }
    float GetRotation() const { return m_rotation; }
    void SetChapter(const Chapter& chapter) { m_chapter = chapter; }
    const Chapter& GetChapter() const { return m_chapter; }
    void Advance(float seconds) { m_time += seconds; }

private:
    std::unique_ptr<pm::RenderTexture> m_texture;
    Chapter m_chapter;
    float m_rotation = 0.0f;
    float m_time = 0.0f;
    bool m_enabled = false;
    bool m_shown = false;
};

class ArmyPainter : public SFMovie, public Net::LeaderboardListener
{
public:
    static constexpr const char* kMovieName = "UI\\movies\\front_end\\army_painter";
    static constexpr int32_t kPanelSlot = 14;
    // The painter's kind as owner of the front end's 3D view while it shows.
    static constexpr int32_t kActiveOwner = 4;
    static constexpr int32_t kDefaultRace = 4;
    static constexpr int32_t kRaceCount = 7;
    static constexpr int32_t kNoBadgeRace = 6;  // the race that carries no badge
    static constexpr int32_t kColoursPerRow = 5;
    static constexpr int32_t kBadgesPerRow = 4;
    static constexpr int32_t kLayers = 4;
    static constexpr int32_t kPatterns = 4;
    static constexpr uint32_t kAcceptMaterialText = 43306;
    static constexpr uint32_t kBadgeTooltip = 9106579;
    // A second colour with a component above this shows the layer's specular mark.
    static constexpr float kSpecularThreshold = 25.0f;
    static constexpr const char* kPatternPicture =
        "data:UI/textures/generic/fe/army_painter/ptrn_odv_";
    static constexpr const char* kPopupContent =
        "/heroes_mc/panel_container_mc/pop_mat1/popup/content";

    // The movie loaded by name; its widgets are made at once when the team-colour manager
    // exists.
    ArmyPainter();
    // Around a view made elsewhere (a test's), with the data given.
    ArmyPainter(GFxMovieView* view, ArmyPainterData data);
    ~ArmyPainter() override;

    // ---- Widgets and layout
    // Makes the widgets of the screen and of the popup's rows for the data, fills the chapter
    // list and lays out the popup; nothing the second time.
    void CreateWidgets();
    bool HasWidgets() const { return m_widgetsMade; }
    void LayoutMaterialPopup();
    void LayoutBadgePopup();
    // Each layer's colour, specular and finish marks, then the scheme to the preview.
    void RefreshMaterialButtons();
    // The badge button: enabled unless the race carries no badge, showing the scheme's badge.
    void RefreshBadgeButton();

    // ---- Movie hooks
    void OnUpdate(float dt) override;
    void OnVisibilityChanged() override;
    bool OnInputEvent(const Plat::InputEvent& event, bool hitThisMovie, bool flag) override;

    // ---- Lookups
    // The picture of a badge: custom badges first, then default ones; beyond both the empty
    // badge, traced.
    std::string GetBadgeTexturePath(int32_t index) const;
    // A team-colour chapter index of the race (user chapters, then default ones) to the chapter
    // list's index, which shows only the valid default chapters; -1, on the content log, for
    // an index that names none.
    int32_t ConvertChapterIndexFromTeamColoursToUI(int32_t race, int32_t index) const;
    // The race id of a race index 0 to 6 (FactionRaceIds); 255 for another index.
    static uint8_t RaceIdOfIndex(int32_t raceIndex);
    // "data:UI/textures/generic/fe/army_painter/ptrn_odv_" and the pattern as two digits.
    static std::string PatternPicture(int32_t pattern);

    // ---- Rank of the current race
    // Where the painter reads the player's statistics; the defaults use the account's profile
    // 0, the stat logging's race statistics and the leaderboard interface.
    struct RankServices
    {
        // The player's experience with the race; false when it cannot be read.
        std::function<bool(uint8_t raceId, uint32_t& experience)> readRaceExperience;
        // Asks for the player's statistics; the request's id, Net::kNoQuery when none was made.
        std::function<Net::QueryId()> requestPlayerStats;
    };
    static void SetRankServices(RankServices services);
    // With the statistics received: the rank of the race's experience (the rank manager's;
    // 0 without it). Before: asks for the statistics once, keeping the request's handle.
    void UpdateRank();
    // The answer to the statistics request: clears the handle; a success marks the statistics
    // received, updates the rank and, while the painter shows, refreshes the screen.
    void OnLeaderboardEvent(const Net::LeaderboardEvent& event) override;
    uint32_t GetRank() const { return m_rank; }
    bool HasRaceStats() const { return m_rankFromRaceStats; }
    Net::QueryId GetLeaderboardHandle() const { return m_leaderboardHandle; }

    // ---- The popup's choice
    // A chosen badge becomes the scheme's badge, a chosen paint the paint of the edited layer;
    // then the buttons are refreshed and sound 11 plays.
    void ApplyPopupSelection();
    void StartDrag();
    void StopDrag();

    // ---- State and access
    void SetRaceIndex(int32_t race);  // 0 to 6; others are ignored
    int32_t GetRaceIndex() const { return m_raceIndex; }
    void SetChapter(const Chapter& chapter) { m_chapter = chapter; }
    const Chapter& GetChapter() const { return m_chapter; }
    void SetMaterialSlot(int32_t slot);  // 0 to 3; others are ignored
    void SetSelectedBadge(int32_t entry) { m_selectedBadge = entry; }
    void SetSelectedColour(int32_t entry) { m_selectedColour = entry; }
    int32_t GetColourRowCount() const { return m_colourRows; }
    int32_t GetBadgeRowCount() const { return m_badgeRows; }
    // The popup's maps: cell index to entry index and back; -1 for none.
    int32_t BadgeEntryOfCell(int32_t cell) const;
    int32_t BadgeCellOfEntry(int32_t entry) const;
    int32_t ColourEntryOfCell(int32_t cell) const;
    int32_t ColourCellOfEntry(int32_t entry) const;
    bool IsDragging() const { return m_dragging; }
    float GetRotation() const { return m_rotation; }
    const ArmyPainterPreview& GetPreview() const { return m_preview; }
    const ArmyPainterData& GetData() const { return m_data; }
    // The chapter list's entries: the team-colour chapter index of each.
    const std::vector<int32_t>& GetChapterListEntries() const { return m_chapterListEntries; }

    // The widgets (null before CreateWidgets).
    struct MaterialButton
    {
        SFButton* button = nullptr;
        SFImage* colour = nullptr;
        SFImage* specular = nullptr;
        SFWidget* matte = nullptr;
        SFWidget* shiny = nullptr;
    };
    struct PopupCell
    {
        SFButton* button = nullptr;
        SFImage* colour = nullptr;  // colour cells only
        SFImage* specular = nullptr;
        SFWidget* matte = nullptr;
        SFWidget* shiny = nullptr;
        SFWidget* selected = nullptr;
    };
    struct PopupRow
    {
        SFWidget* row = nullptr;
        std::vector<PopupCell> cells;
    };
    const MaterialButton& GetMaterialButton(int32_t layer) const { return m_materials[layer]; }
    const std::vector<PopupRow>& GetColourRows() const { return m_colourRowWidgets; }
    const std::vector<PopupRow>& GetBadgeRows() const { return m_badgeRowWidgets; }
    SFButton* GetBadgeButton() const { return m_badgeButton; }
    SFText* GetBadgeHeader() const { return m_badgeHeader; }

private:
    void MakeRows(const char* group, int32_t rows, int32_t cellsPerRow, bool colours,
                  std::vector<PopupRow>& out);
    void ResetPopup();
    void ShowPaint(const TeamColourInfo& paint, SFImage* colour, SFImage* specular, SFWidget* matte,
                   SFWidget* shiny);
    bool IsBadgeAvailable(const TeamColourManager::DefaultBadge& badge) const;
    bool IsPaintAvailable(const TeamColourInfo& paint) const;
    int32_t ChapterBadgeEntry() const;
    void FillChapterList();
    void OnOwnerChanged(int32_t kind);
    void OnCatchAllPress(SFWidget* widget, const char* args);
    void OnCatchAllRelease(SFWidget* widget, const char* args);

    ArmyPainterData m_data;
    ArmyPainterPreview m_preview;
    Chapter m_chapter;
    std::u16string m_name;

    // Widgets, owned by the movie
    SFRenderTarget* m_renderTarget = nullptr;
    SFWidget* m_catchAll = nullptr;
    SFButton* m_accept = nullptr;
    SFButton* m_cancel = nullptr;
    SFWidget* m_materialPopup = nullptr;
    std::unique_ptr<ExtendedWidgets::DropDownBox> m_chapterList;
    SFButton* m_heroLeft = nullptr;
    SFButton* m_heroRight = nullptr;
    SFText* m_heroName = nullptr;
    MaterialButton m_materials[kLayers];
    SFText* m_patternHeader = nullptr;
    SFButton* m_patterns[kPatterns] = {};
    SFText* m_badgeHeader = nullptr;
    SFButton* m_badgeButton = nullptr;
    SFButton* m_random = nullptr;
    SFButton* m_add = nullptr;
    SFButton* m_delete = nullptr;
    SFButton* m_acceptMaterial = nullptr;
    SFText* m_chapterHeader = nullptr;
    std::vector<PopupRow> m_colourRowWidgets;
    std::vector<PopupRow> m_badgeRowWidgets;

    // State
    int32_t m_raceIndex = kDefaultRace;
    int32_t m_materialSlot = 0;
    int32_t m_colourRows = 0;
    int32_t m_badgeRows = 0;
    int32_t m_selectedBadge = -1;
    int32_t m_selectedColour = -1;
    float m_rotation = 0.0f;
    bool m_dragging = false;
    bool m_firstShow = true;
    bool m_widgetsMade = false;
    std::map<int32_t, int32_t> m_colourEntryOfCell;
    std::map<int32_t, int32_t> m_colourCellOfEntry;
    std::map<int32_t, int32_t> m_badgeEntryOfCell;
    std::map<int32_t, int32_t> m_badgeCellOfEntry;
    std::vector<int32_t> m_chapterListEntries;  // team-colour chapter index per list entry
    Net::QueryId m_leaderboardHandle = Net::kNoQuery;
    bool m_rankFromRaceStats = false;  // the player's statistics have arrived
    uint32_t m_rank = 0;
};
