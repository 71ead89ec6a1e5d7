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

#include "engine/util/random.h"
#include "game/game/src/frontend/scaleformfrontend/forms/chapterselector.h"
#include "game/game/src/frontend/scaleformfrontend/frontendraces.h"
#include "game/gamemod/mod/teamcolourchapter.h"
#include "game/gamemod/mod/teamcolourmanager.h"
#include "game/scaleform/sfmovie.h"
#include "shared/network/core/leaderboardevents.h"
#include "shared/network/core/listener.h"

class FrontEndModelScene;
class InputBoxManager;
class LocString;
class MessageBoxManager;
class SFButton;
class SFImage;
class SFRenderTarget;
class SFText;

namespace pm
{
class Texture;
struct DeviceCaps;
}  // namespace pm

// What the painter shows of the team-colour manager: its paints, its custom and default
// badges, and per race id its user chapters and default chapters.
struct ArmyPainterData
{
    std::vector<TeamColourInfo> paints;
    std::vector<std::string> customBadges;  // picture paths
    std::vector<Badge> defaultBadges;
    std::map<uint8_t, std::vector<Chapter>> userChapters;
    std::map<uint8_t, std::vector<Chapter>> defaultChapters;
    // The race blueprints in race order, with their icons and preview squads.
    std::vector<FrontEndRace> races;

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
    // A preview whose texture is registered under another name (another screen's stage).
    explicit ArmyPainterPreview(std::string textureName);
    ~ArmyPainterPreview();

    // Whether a device with these capabilities carries a render target.
    static bool CanRender(const pm::DeviceCaps& caps);
    // Shows the preview in the target at the size: a texture of the stage's picture when a
    // render device makes one (the target shows it labelled until it is first drawn), else the
    // placeholder text in the target's "/label".
    void ShowIn(SFRenderTarget& target, int32_t width, int32_t height);
    // Detaches the texture from the target and drops it.
    void Release(SFRenderTarget& target);
    bool IsShown() const { return m_shown; }
    bool IsRendered() const { return m_texture != nullptr; }

    void SetEnabled(bool enabled) { m_enabled = enabled; }
    bool IsEnabled() const { return m_enabled; }
    void SetRotation(float degrees) { m_rotation = degrees; }
    float GetRotation() const { return m_rotation; }
    void SetChapter(const Chapter& chapter) { m_chapter = chapter; }
    const Chapter& GetChapter() const { return m_chapter; }
    void Advance(float seconds) { m_time += seconds; }
    // The stage's picture into the preview's texture; nothing without one.
    void Draw(const FrontEndModelScene& scene);
    // The stage's picture as last drawn (0xAARRGGBB, rows top down).
    const std::vector<uint32_t>& GetPixels() const { return m_pixels; }

private:
    std::string m_textureName = kTextureName;
    std::unique_ptr<pm::Texture> m_texture;
    std::vector<uint32_t> m_pixels;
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
    // Above the screens' layer: the painter covers the menu it was opened from.
    static constexpr int32_t kLayer = 3;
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
    // The race drop-down's selection event.
    static constexpr const char* kRaceSelectedEvent = "_level0.OnSelectDropDownItem";
    // The preview's stage page and window file.
    static constexpr const char* kPaperdollKey = "army_painter";
    static constexpr const char* kPreviewWindowFile = "ui\\movies\\front_end\\armypainterwindow";
    static constexpr const char* kPopupContent =
        "/heroes_mc/panel_container_mc/pop_mat1/popup/content";
    // The screen the painter hides and goes back to: the form manager's movie.
    static constexpr int32_t kReturnPanelSlot = 67;
    // The race tab whose chapters can be edited.
    static constexpr int32_t kEditableRace = 4;
    static constexpr size_t kMaxUserChapters = 350;
    static constexpr uint32_t kDoubleClickMs = 500;
    static constexpr uint32_t kPatternTooltip = 9106582;
    static constexpr uint32_t kDisabledTint = 0xFF999999;  // red, green and blue 153
    static constexpr const char* kUseArmyPainterAchievement = "MP_UseArmyPainter";
    // The chapter header's text per race tab.
    static constexpr uint32_t kRaceHeaderTexts[kRaceCount] = {9134146, 9110097, 9145409, 9110099,
                                                              9110096, 9160658, 9110098};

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

    // One cell of a popup grid of pictures (four a row): the row widget shown at (x, y), the
    // cell of the column shown with the material's picture and name, toggled on when
    // selected; then the next column, or column 0 of the next row after column 3.
    struct MaterialRecord
    {
        std::u16string name;
        std::string image;
    };
    void AddMaterialCell(int32_t& row, int32_t& column, float x, float y, bool selected,
                         const MaterialRecord& material);

    // ---- Movie hooks
    // Fits the movie's stage into the window: narrower than 4:3 a 4:3 frame across the whole
    // width, otherwise the whole height; "Receive_SetXOffset" tells the movie its shift in
    // stage units.
    void AdjustViewport(int32_t width, int32_t height, float scale, int32_t& left, int32_t& top,
                        int32_t& movieWidth, int32_t& movieHeight) override;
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

    // ---- Chapters, races and the preview
    // A click on one of the screen's buttons; only event 0 (the press) acts.
    void OnClick(SFWidget* widget, int32_t event);
    // "_level0.OnSelectDropDownItem" of the race drop-down: "<drop-down>;<race tab>".
    void OnRaceSelected(const char* text);
    // The race tab 0 to 6 (others are ignored): its icon, pattern and badge buttons, chapter
    // header, preview unit, badge grid and the chapter list of its race.
    void SetRace(int32_t race);
    // The chapter becomes the edited one; its buttons and the preview follow.
    void ApplyChapter(const Chapter& chapter);
    // The race's preview squad at the unit index (wrapped into its list) with its name.
    void ShowSelectedRaceUnit();
    // Enabled, white and with their tooltip only on the editable race tab; the chapter's
    // pattern toggled on.
    void RefreshPatternButtons();
    void CloseMaterialPopup();
    void HideGrids();
    void HideColourGrid();
    void HideBadgeGrid();
    // Draws four paints, a badge and (on the editable race tab) a pattern from the painter's
    // own generator; with no paint or no badge for the race nothing changes (traced).
    void Randomise();
    // Offers a new user chapter for the race (reason 0: asked for, 1: a built-in chapter was
    // to be edited): a box when the race has kMaxUserChapters already, else the name input.
    void OfferNewChapter(int32_t reason);
    // The name input's answer: an accepted, unused name makes a user chapter of the edited
    // colours and selects it.
    void OnNewChapterName(int32_t accepted, const LocString& name);
    // The delete question's answer: button 1 deletes the selected user chapter.
    void OnDeleteChapterAnswer(int32_t boxId, int32_t answer);
    // The badge palette index of the chapter's badge (custom, then default badges); 0 when
    // neither list has it.
    int32_t GetBadgePaletteIndex(const Chapter& chapter) const;
    // The race drop-down (drop-down 0): name and icon of every race, in race order.
    void PopulateRaceList();
    // "Receive_SetRaceIcon" with the current race's army painter icon.
    void SendRaceIcon();
    // The front end released the 3D view the preview draws in.
    void OnBackgroundReleased(int32_t ownerKind);
    // The dialogs the painter opens (tests); null: the front end's.
    void SetDialogManagers(InputBoxManager* inputs, MessageBoxManager* boxes);

    // ---- State and access
    void SetRaceIndex(int32_t race) { SetRace(race); }
    int32_t GetRaceIndex() const { return m_raceIndex; }
    void SetChapter(const Chapter& chapter) { m_chapter = chapter; }
    int32_t GetUnitIndex() const { return m_unitIndex; }
    ChapterSelector* GetChapterSelector() const { return m_chapterSelector.get(); }
    uint32_t GetLastClickTime() const { return m_lastClickTime; }
    // The popup is open on the colour grid or the badge grid.
    bool IsPopupOpen() const { return m_selectedColour >= 0 || m_selectedBadge >= 0; }
    bool IsChapterCreated() const { return m_chapterCreated; }
    uint32_t GetRandomDrawCount() const { return m_randomiser.GetIndex(); }
    bool NeedsBackgroundSetup() const { return m_backgroundNeedsSetup; }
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
    // The preview's stage; null while the background is released.
    const FrontEndModelScene* GetScene() const { return m_scene.get(); }
    const ArmyPainterData& GetData() const { return m_data; }
    // The chapter list's entries: the team-colour chapter index of each, by UI index.
    std::vector<int32_t> GetChapterListEntries() const;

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
    SFButton* GetPatternButton(int32_t pattern) const { return m_patterns[pattern]; }
    SFText* GetPatternHeader() const { return m_patternHeader; }
    SFText* GetHeroName() const { return m_heroName; }

private:
    void MakeRows(const char* group, int32_t rows, int32_t cellsPerRow, bool colours,
                  std::vector<PopupRow>& out);
    void HideRows(std::vector<PopupRow>& rows);
    void ShowPaint(const TeamColourInfo& paint, SFImage* colour, SFImage* specular, SFWidget* matte,
                   SFWidget* shiny);
    bool IsBadgeAvailable(const Badge& badge) const;
    bool IsPaintAvailable(const TeamColourInfo& paint) const;
    // Without widgets: the team-colour manager's paints, badges and chapters and the races,
    // then the widgets; with them: the chapters and races again. Only for the painter made
    // by name, whose data is the manager's.
    void ReadTeamColours();
    void FillChapterList();
    RaceChapters GetRaceChapters(uint8_t raceId) const;
    const FrontEndRace* CurrentRace() const;
    // The edited chapter back into its user chapter (and the team-colour manager's).
    void StoreEditedChapter();
    void OnButtonPress(SFWidget* widget, const char* args);
    // A click on a cell of the colour or badge grid: its choice made, `same` telling whether
    // it was the one made already; false for a widget of no shown cell.
    bool OnColourCellClick(SFWidget* widget, bool& same);
    bool OnBadgeCellClick(SFWidget* widget, bool& same);
    // Shows or hides a widget and sends it even when the widget already holds that value (a
    // new widget holds "hidden" without its clip knowing).
    static void SendVisible(SFWidget* widget, bool visible);
    int32_t GetPreviewLevel() const { return static_cast<int32_t>(m_rank); }
    void OpenPopup();
    void LeaveScreen();
    void OnPreviewPress(SFWidget* widget, const char* args);
    void OnCatchAllRelease(SFWidget* widget, const char* args);

    ArmyPainterData m_data;
    ArmyPainterPreview m_preview;
    std::unique_ptr<FrontEndModelScene> m_scene;  // the preview's stage while it is set up
    Chapter m_chapter;
    std::u16string m_name;

    // Widgets, owned by the movie
    SFRenderTarget* m_renderTarget = nullptr;
    SFWidget* m_catchAll = nullptr;
    SFButton* m_accept = nullptr;
    SFButton* m_cancel = nullptr;
    SFWidget* m_materialPopup = nullptr;
    std::unique_ptr<ChapterSelector> m_chapterSelector;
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
    bool m_widgetsMade = false;
    std::map<int32_t, int32_t> m_colourEntryOfCell;
    std::map<int32_t, int32_t> m_colourCellOfEntry;
    std::map<int32_t, int32_t> m_badgeEntryOfCell;
    std::map<int32_t, int32_t> m_badgeCellOfEntry;
    bool m_readsTeamColours = false;
    int32_t m_unitIndex = 0;
    uint32_t m_lastClickTime = 0;   // milliseconds
    bool m_chapterCreated = false;  // a new chapter was made on this visit
    bool m_backgroundNeedsSetup = true;
    Random m_randomiser{0};  // the randomiser's own generator, seeded at each use
    InputBoxManager* m_inputs = nullptr;
    MessageBoxManager* m_boxes = nullptr;
    Net::QueryId m_leaderboardHandle = Net::kNoQuery;
    bool m_rankFromRaceStats = false;  // the player's statistics have arrived
    uint32_t m_rank = 0;
};
