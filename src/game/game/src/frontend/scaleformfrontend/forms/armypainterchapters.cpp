// The army painter's screen logic: the viewport, the button dispatch with the popup's choices,
// the race change, the chapters (apply, randomise, add, delete, accept), the preview unit and
// the race list.

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include "engine/base/utf.h"
#include "engine/debug/trace.h"
#include "engine/localizer/localizer.h"
#include "engine/platform/input.h"
#include "engine/platform/time.h"
#include "game/game/src/frontend/scaleformfrontend/fehelper.h"
#include "game/game/src/frontend/scaleformfrontend/forms/armypainter.h"
#include "game/game/src/frontend/scaleformfrontend/forms/panels/gameoptionspanel.h"
#include "game/game/src/frontend/scaleformfrontend/frontendmodelscene.h"
#include "game/game/src/frontend/scaleformfrontend/frontendsounds.h"
#include "game/game/src/frontend/scaleformfrontend/optionssettings.h"
#include "game/game/src/frontend/scaleformfrontend/screenmoviecalls.h"
#include "game/gamemod/contentmanagement/modachievement.h"
#include "game/gamemodui/panels/messageboxmanager.h"
#include "game/scaleform/panelmovieids.h"
#include "game/scaleform/sfbutton.h"
#include "game/scaleform/sfcalls.h"
#include "game/scaleform/sfmoviemanager.h"
#include "game/scaleform/sfrendertarget.h"
#include "game/scaleform/sftext.h"
#include "kits/gfx/gfx.h"

namespace
{
constexpr int32_t kSoundCancel = 1;
constexpr int32_t kSoundClick = 2;
constexpr int32_t kSoundDropDown = 11;
constexpr int32_t kSoundJump = 14;
constexpr int32_t kSoundWipe = 17;
constexpr uint32_t kWhite = 0xFFFFFFFFu;

// Message boxes and the name input.
constexpr uint32_t kDeleteTitle = 9110401;
constexpr uint32_t kDeleteText = 9110402;
constexpr uint32_t kCannotDeleteTitle = 9110399;
constexpr uint32_t kCannotDeleteText = 9110400;
constexpr int32_t kNewChapterAsked = 0;
constexpr int32_t kNewChapterForBuiltIn = 1;

}  // namespace

// ---------------------------------------------------------------------------------------------
// Viewport

void ArmyPainter::AdjustViewport(int32_t width, int32_t height, float scale, int32_t& left,
                                 int32_t& top, int32_t& movieWidth, int32_t& movieHeight)
{
    // A window or stage without a size would divide by zero below, so the rectangle passed in
    // stays as it is and the movie is sent no offset.
    if (width <= 0 || height <= 0 || movieHeight <= 0)
    {
        return;
    }
    const float aspect = static_cast<float>(width) / static_cast<float>(height);
    // For a window narrower than 4:3, height * aspect * 0.75 equals width * 0.75, the height of a
    // 4:3 frame spanning the full width. At 1280x1024 the aspect is 1.25 and the factor 0.9375, so
    // the frame is 960 high and leaves 32 pixels above and below.
    const float factor = aspect < 4.0f / 3.0f ? aspect * 0.75f : 1.0f;
    // Window pixels per stage unit. It is worked out before movieWidth and movieHeight are
    // overwritten, because they come in as the stage's size and go out as the size on screen.
    const float fit = static_cast<float>(height) * factor * scale / static_cast<float>(movieHeight);
    movieWidth = static_cast<int32_t>(static_cast<float>(movieWidth) * fit);
    movieHeight = static_cast<int32_t>(static_cast<float>(movieHeight) * fit);
    left = (width - movieWidth) / 2;
    top = (height - movieHeight) / 2;
    // Dividing by the fit turns the pixel offset back into stage units. A 1024x768 stage in a
    // 1920x1080 window at scale 1 has a fit of 1.40625, is 1440 wide and starts at pixel 240, so
    // the movie receives about 170.7.
    SFCallInvoke(
        this, "Receive_SetXOffset",
        {GFxValue::MakeNumber(static_cast<double>(1.0f / fit * static_cast<float>(left)))});
}

// ---------------------------------------------------------------------------------------------
// Buttons

void ArmyPainter::OnButtonPress(SFWidget* widget, const char* /*args*/)
{
    OnClick(widget, 0);
}

// Finds the pressed widget by comparing pointers, one branch per button or group of buttons. Edits
// go straight into m_chapter, and StoreEditedChapter then writes them to the selected user
// chapter. While a built-in chapter is selected, the badge, random, material and pattern buttons
// change nothing and offer a new user chapter instead.
void ArmyPainter::OnClick(SFWidget* widget, int32_t event)
{
    if (event != 0 || widget == nullptr)
    {
        return;
    }
    // Depends on the selected chapter, not on the race tab; a missing selector counts as not
    // editable.
    const bool editable =
        m_chapterSelector != nullptr && m_chapterSelector->IsUserChapterSelected();
    const uint32_t now = Plat::Time::GetTimeMilliseconds();
    // Unsigned subtraction keeps the interval right when the millisecond counter wraps. The
    // earlier press may have been on another widget, so this alone does not prove a double click;
    // the cell branch also asks for the same choice.
    const bool doubleClick = now - m_lastClickTime < kDoubleClickMs;
    if (widget == m_accept || widget == m_cancel)
    {
        if (widget == m_accept)
        {
            PlayFrontEndSound(kSoundClick);
            PlayFrontEndSound(kSoundJump);
            std::vector<uint8_t> raceIds;
            for (const FrontEndRace& race : m_data.races)
            {
                raceIds.push_back(race.raceId);
            }
            // Only the last used chapters are saved here. The colours themselves were stored as
            // each edit was made.
            if (m_chapterSelector->SaveLastUsedChapters(raceIds))
            {
                dbTracef("FE -- Army painter: the chapters were saved to the profile");
            }
            // Progress counts once per visit on which a chapter was created, however many were
            // made; clearing the flag keeps the next accept from counting it again.
            if (m_chapterCreated)
            {
                if (ModAchievement* achievements = ModAchievement::Instance())
                {
                    achievements->AddProgress(
                        ModAchievement::FindAchievementIndex(kUseArmyPainterAchievement), 1);
                }
                m_chapterCreated = false;
            }
        }
        else
        {
            PlayFrontEndSound(kSoundCancel);
            PlayFrontEndSound(kSoundWipe);
            // Without this, accepting on a later visit would earn progress for a chapter made on
            // this one.
            m_chapterCreated = false;
        }
        LeaveScreen();
    }
    else if (widget == m_heroLeft || widget == m_heroRight)
    {
        PlayFrontEndSound(kSoundClick);
        // May step to -1 or one past the last unit; ShowSelectedRaceUnit wraps it.
        m_unitIndex += widget == m_heroLeft ? -1 : 1;
        ShowSelectedRaceUnit();
    }
    else if (widget == m_badgeButton)
    {
        if (editable)
        {
            // The two selections exclude each other: the one at 0 or above tells which grid is
            // open, and IsPopupOpen reads both. Both are set before the grid is laid out.
            m_selectedColour = -1;
            m_selectedBadge = GetBadgePaletteIndex(m_chapter);
            // Colours and badges share one popup, so both grids are hidden before the wanted one
            // is laid out.
            HideGrids();
            LayoutBadgePopup();
            OpenPopup();
        }
        else
        {
            OfferNewChapter(kNewChapterForBuiltIn);
        }
        PlayFrontEndSound(kSoundDropDown);
    }
    else if (widget == m_random)
    {
        if (editable)
        {
            Randomise();
        }
        else
        {
            OfferNewChapter(kNewChapterForBuiltIn);
        }
        PlayFrontEndSound(kSoundClick);
    }
    else if (widget == m_add)
    {
        OfferNewChapter(kNewChapterAsked);
        PlayFrontEndSound(kSoundClick);
    }
    else if (widget == m_delete)
    {
        // A manager set through SetDialogManagers takes precedence over the front end's. With
        // neither, the press only plays its sound.
        MessageBoxManager* boxes = m_boxes != nullptr ? m_boxes : MessageBoxManager::GetFrontEnd();
        if (boxes != nullptr && editable)
        {
            // Nothing is deleted yet: the deletion happens in OnDeleteChapterAnswer when the
            // player answers.
            boxes->CreateMessageBox(
                Localizer::GetString(kDeleteTitle), Localizer::GetString(kDeleteText), 1, 2,
                fastdelegate::MakeDelegate(this, &ArmyPainter::OnDeleteChapterAnswer), nullptr);
        }
        else if (boxes != nullptr)
        {
            boxes->CreateSimpleMessageBox(Localizer::GetString(kCannotDeleteTitle),
                                          Localizer::GetString(kCannotDeleteText), 3, 0);
        }
        PlayFrontEndSound(kSoundClick);
    }
    else if (widget == m_acceptMaterial)
    {
        PlayFrontEndSound(kSoundDropDown);
        // Nothing needs applying here, since each cell click has already put its paint or badge
        // into the chapter.
        CloseMaterialPopup();
    }
    else if (const auto material = std::find_if(std::begin(m_materials), std::end(m_materials),
                                                [widget](const MaterialButton& button)
                                                { return button.button == widget; });
             material != std::end(m_materials))
    {
        if (editable)
        {
            // The button's position in m_materials is the layer number, 0 to 3, which also indexes
            // paintIndex.
            m_materialSlot = static_cast<int32_t>(material - std::begin(m_materials));
            m_selectedBadge = -1;
            m_selectedColour = m_chapter.paintIndex[static_cast<size_t>(m_materialSlot)];
            HideGrids();
            LayoutMaterialPopup();
            OpenPopup();
        }
        else
        {
            OfferNewChapter(kNewChapterForBuiltIn);
        }
        PlayFrontEndSound(kSoundDropDown);
    }
    else if (bool same = false; OnColourCellClick(widget, same) || OnBadgeCellClick(widget, same))
    {
        // A second click on the choice already made, within the double-click time, closes the
        // popup.
        if (same && doubleClick)
        {
            CloseMaterialPopup();
        }
        // Runs for each handled cell click, whether or not the popup was closed, so the stored
        // chapter follows the edited one.
        StoreEditedChapter();
    }
    else if (const auto pattern = std::find(std::begin(m_patterns), std::end(m_patterns), widget);
             pattern != std::end(m_patterns))
    {
        if (editable)
        {
            // Patterns are stored from 1 while the buttons count from 0: the third button has
            // index 2 and stores pattern 3. RefreshPatternButtons subtracts the 1 again.
            m_chapter.pattern = static_cast<int32_t>(pattern - std::begin(m_patterns)) + 1;
            RefreshPatternButtons();
            RefreshMaterialButtons();
            StoreEditedChapter();
        }
        else
        {
            OfferNewChapter(kNewChapterForBuiltIn);
        }
        PlayFrontEndSound(kSoundClick);
    }
    // Set after a press on any widget, even one that no branch handled. It uses the time read on
    // entry, so time spent in the handlers does not shorten the measured gap.
    m_lastClickTime = now;
}

// Searches the popup's colour cells for the widget and gives the cell's paint to the layer in
// m_materialSlot. It changes only m_chapter and the widgets; OnClick stores the result. False lets
// OnClick go on to the badge cells and then the patterns.
bool ArmyPainter::OnColourCellClick(SFWidget* widget, bool& same)
{
    for (size_t row = 0; row < m_colourRowWidgets.size(); ++row)
    {
        for (size_t column = 0; column < m_colourRowWidgets[row].cells.size(); ++column)
        {
            if (m_colourRowWidgets[row].cells[column].button != widget)
            {
                continue;
            }
            // Cells are numbered row by row: row 2, column 3 is cell 2 * 5 + 3 = 13. The popup's
            // maps use the same numbering.
            const auto cell = static_cast<int32_t>(row * kColoursPerRow + column);
            const int32_t paint = ColourEntryOfCell(cell);
            // A cell with no paint behind it counts as not clicked, and the chapter keeps its
            // paint.
            if (paint < 0)
            {
                return false;
            }
            // The old paint and its cell must be read before paintIndex is overwritten; otherwise
            // `same` would be true every time and the old mark would stay visible.
            const int32_t current = m_chapter.paintIndex[static_cast<size_t>(m_materialSlot)];
            const int32_t currentCell = ColourCellOfEntry(current);
            same = paint == current;
            m_chapter.paintIndex[static_cast<size_t>(m_materialSlot)] = paint;
            m_selectedColour = paint;
            // The layer's current paint may have no cell in the grid, in which case there is no
            // mark to hide.
            if (currentCell >= 0)
            {
                SendVisible(m_colourRowWidgets[static_cast<size_t>(currentCell / kColoursPerRow)]
                                .cells[static_cast<size_t>(currentCell % kColoursPerRow)]
                                .selected,
                            false);
            }
            // Shown after the old mark is hidden, so a click on the cell already chosen leaves its
            // mark visible.
            SendVisible(m_colourRowWidgets[row].cells[column].selected, true);
            RefreshMaterialButtons();
            PlayFrontEndSound(kSoundClick);
            return true;
        }
    }
    return false;
}

// The badge counterpart of OnColourCellClick, with four cells a row and the button's toggle as the
// mark. The chapter keeps a badge as a picture path, so the index has to be turned into a path on
// the way in and looked up again to find the current one.
bool ArmyPainter::OnBadgeCellClick(SFWidget* widget, bool& same)
{
    for (size_t row = 0; row < m_badgeRowWidgets.size(); ++row)
    {
        for (size_t column = 0; column < m_badgeRowWidgets[row].cells.size(); ++column)
        {
            if (m_badgeRowWidgets[row].cells[column].button != widget)
            {
                continue;
            }
            const auto cell = static_cast<int32_t>(row * kBadgesPerRow + column);
            const int32_t badge = BadgeEntryOfCell(cell);
            if (badge < 0)
            {
                return false;
            }
            // Looked up from the chapter's path before that path changes. A path found in neither
            // badge list gives 0, so the first badge is then taken as the current one.
            const int32_t current = GetBadgePaletteIndex(m_chapter);
            const int32_t currentCell = BadgeCellOfEntry(current);
            same = badge == current;
            if (currentCell >= 0)
            {
                m_badgeRowWidgets[static_cast<size_t>(currentCell / kBadgesPerRow)]
                    .cells[static_cast<size_t>(currentCell % kBadgesPerRow)]
                    .button->SetToggledOn(false);
            }
            // Toggled on after the old cell is toggled off, so that choosing the same badge again
            // leaves it on.
            m_badgeRowWidgets[row].cells[column].button->SetToggledOn(true);
            std::string path = GetBadgeTexturePath(badge);
            // Cuts the path to the longest a chapter may hold; a shorter path is unchanged.
            // Randomise applies the same limit.
            path.resize(std::min(path.size(), Chapter::kMaxPathLength));
            m_chapter.badgePath = std::move(path);
            m_selectedBadge = badge;
            RefreshBadgeButton();
            PlayFrontEndSound(kSoundClick);
            return true;
        }
    }
    return false;
}

void ArmyPainter::OpenPopup()
{
    if (m_materialPopup != nullptr)
    {
        m_materialPopup->SetFrameLabel("opening", true);
    }
}

// Clears both selections even when there is no popup widget, so IsPopupOpen turns false in either
// case. The chapter is not touched.
void ArmyPainter::CloseMaterialPopup()
{
    m_selectedBadge = -1;
    m_selectedColour = -1;
    if (m_materialPopup != nullptr)
    {
        m_materialPopup->SetFrameLabel("closed", true);
    }
}

// Hides the painter first, then shows the movie in the return panel slot. Without a movie manager,
// an id for the slot or a movie of that id, the painter is still hidden and nothing takes its
// place.
void ArmyPainter::LeaveScreen()
{
    SetVisible(false);
    SFMovieManager* movies = SFMovieManager::Instance();
    const int32_t id = GetPanelMovieID(kReturnPanelSlot);
    if (SFMovie* back =
            movies != nullptr && id != PanelMovieIDs::kNoMovie ? movies->FindMovie(id) : nullptr)
    {
        back->SetVisible(true);
    }
}

void ArmyPainter::SetDialogManagers(InputBoxManager* inputs, MessageBoxManager* boxes)
{
    m_inputs = inputs;
    m_boxes = boxes;
}

// ---------------------------------------------------------------------------------------------
// Races

void ArmyPainter::OnRaceSelected(const char* text)
{
    int32_t dropDown = 0;
    int32_t race = 0;
    // The text "0;3" selects race tab 3; the drop-down's number is read but not used. Text that
    // does not parse selects tab 0, whatever the parse left in `race`.
    if (!ParseIntPair(text, dropDown, race))
    {
        race = 0;
    }
    SetRace(race);
}

// Switches the race tab and then brings everything that depends on it up to date. m_raceIndex has
// to change first, because the helpers called below read it rather than take the race as an
// argument.
void ArmyPainter::SetRace(int32_t race)
{
    if (race < 0 || race >= kRaceCount)
    {
        return;
    }
    m_raceIndex = race;
    // Comes before ShowSelectedRaceUnit, which passes the rank to the scene as the squad's level.
    // It also comes before the widget check, so the rank follows the race even when no widgets
    // exist.
    UpdateRank();
    if (!m_widgetsMade)
    {
        return;
    }
    SendRaceIcon();
    RefreshPatternButtons();
    RefreshBadgeButton();
    if (m_chapterHeader != nullptr)
    {
        const LocString header = Localizer::GetString(kRaceHeaderTexts[race]);
        m_chapterHeader->SetText(header.c_str());
    }
    ShowSelectedRaceUnit();
    LayoutMaterialPopup();
    LayoutBadgePopup();
    FillChapterList();
    // The list now holds another race's chapters, so the selection is made anew in the selector's
    // current slot.
    m_chapterSelector->SelectSlot(m_chapterSelector->GetSlot());
}

// Searches by race id instead of using m_raceIndex as a position in m_data.races, so the list need
// not hold each race. The result is null when the race is absent, and callers must check for that.
const FrontEndRace* ArmyPainter::CurrentRace() const
{
    return FindFrontEndRace(m_data.races, RaceIdOfIndex(m_raceIndex));
}

void ArmyPainter::PopulateRaceList()
{
    // Holds the strings whose pointers go into the arguments. It is complete before the first
    // pointer is taken and lives until the call has returned.
    std::vector<std::u16string> texts;
    texts.reserve(m_data.races.size() * 2);
    for (const FrontEndRace& race : m_data.races)
    {
        texts.push_back(race.displayName);
        texts.push_back(base::Utf8ToUtf16(FEHelpers::MakeUITextureUrl(race.armyPainterIcon)));
    }
    // The arguments are the drop-down's number, an empty string, then a name and an icon for each
    // race: seven races make 2 + 7 * 2 = 16.
    std::vector<GFxValue> args = {GFxValue::MakeNumber(0), GFxValue::MakeStringW(u"")};
    for (const std::u16string& text : texts)
    {
        args.push_back(GFxValue::MakeStringW(text.c_str()));
    }
    if (GFxMovieView* view = GetMovieView())
    {
        view->Invoke("Receive_PopulateDropDownListWithImage", nullptr, args.data(),
                     static_cast<uint32_t>(args.size()));
        // Gives back the view obtained from GetMovieView once the call is done.
        view->Release();
    }
}

void ArmyPainter::SendRaceIcon()
{
    const FrontEndRace* race = CurrentRace();
    // With no current race the URL is made from an empty icon name, so the movie still gets its
    // call.
    const std::string url =
        FEHelpers::MakeUITextureUrl(race != nullptr ? race->armyPainterIcon : std::string());
    SFCallInvoke(this, "Receive_SetRaceIcon", {GFxValue::MakeString(url.c_str())});
}

// ---------------------------------------------------------------------------------------------
// The chapter and the preview

void ArmyPainter::ApplyChapter(const Chapter& chapter)
{
    // Must come first, because the refreshes below read m_chapter. This copies in one direction
    // only: nothing is written to the stored chapters.
    m_chapter = chapter;
    RefreshBadgeButton();
    RefreshPatternButtons();
    RefreshMaterialButtons();
    ShowSelectedRaceUnit();
}

void ArmyPainter::RefreshPatternButtons()
{
    // Goes by the race tab alone. On that tab the buttons are enabled for a built-in chapter too,
    // and OnClick then answers a press by offering a new chapter.
    const bool editable = m_raceIndex == kEditableRace;
    const uint32_t tint = editable ? kWhite : kDisabledTint;
    const LocString tooltip = Localizer::GetString(kPatternTooltip);
    const auto dress = [&](SFWidget* widget)
    {
        widget->SetColourTransform(tint, 0);
        if (editable)
        {
            widget->SetTooltipInfo(0, tooltip.c_str(), nullptr, nullptr, nullptr);
        }
        else
        {
            widget->SetTooltipNumber(0);
        }
    };
    for (int32_t i = 0; i < kPatterns; ++i)
    {
        SFButton* button = m_patterns[i];
        if (button == nullptr)
        {
            continue;
        }
        button->SetEnabled(editable);
        dress(button);
        // Pattern 1 lights button 0. A pattern outside 1 to 4 matches no button and leaves them
        // all off.
        button->SetToggledOn(i == m_chapter.pattern - 1);
    }
    if (m_patternHeader != nullptr)
    {
        dress(m_patternHeader);
    }
    if (m_scene != nullptr)
    {
        // The scene is handed the painter's own m_chapter, so this follows the change to it.
        m_scene->SetChapter(&m_chapter);
    }
}

void ArmyPainter::ShowSelectedRaceUnit()
{
    const FrontEndRace* race = CurrentRace();
    // A race that is absent or has no preview units leaves the name, squad, rotation and unit
    // index as they were.
    if (race == nullptr || race->painterUnits.empty())
    {
        return;
    }
    const auto count = static_cast<int32_t>(race->painterUnits.size());
    // Steps past either end wrap: with three units, -1 becomes 2 and 3 becomes 0. An index left
    // over from a race with more units also falls back to 0.
    if (m_unitIndex < 0)
    {
        m_unitIndex = count - 1;
    }
    else if (m_unitIndex >= count)
    {
        m_unitIndex = 0;
    }
    // The rotation is held by the painter, the preview and the scene, and all three are reset so
    // that a new unit starts facing front.
    m_rotation = 0.0f;
    m_preview.SetRotation(m_rotation);
    const FrontEndRaceUnit& unit = race->painterUnits[static_cast<size_t>(m_unitIndex)];
    if (m_heroName != nullptr)
    {
        m_heroName->SetText(unit.name.c_str());
    }
    if (m_scene != nullptr)
    {
        m_scene->SetRotation(m_rotation);
        m_scene->ShowSquad(unit.squad, GetPreviewLevel(), m_chapter.keyName);
        m_scene->SetChapter(&m_chapter);
    }
}

// Acts the same for any owner kind. The texture is detached from the target and the models are
// cleared before the scene is destroyed. From then on m_scene is null, which is why the other
// methods test it before use.
void ArmyPainter::OnBackgroundReleased(int32_t /*ownerKind*/)
{
    if (m_renderTarget != nullptr)
    {
        m_preview.Release(*m_renderTarget);
    }
    if (m_scene != nullptr)
    {
        m_scene->SetVisible(false);
        m_scene->ClearModels();
    }
    m_scene.reset();
    m_backgroundNeedsSetup = true;
}

// ---------------------------------------------------------------------------------------------
// Editing the chapters

void ArmyPainter::StoreEditedChapter()
{
    // Built-in chapters are never written to; with one selected this does nothing.
    if (m_chapterSelector == nullptr || !m_chapterSelector->IsUserChapterSelected())
    {
        return;
    }
    const uint8_t raceId = RaceIdOfIndex(m_raceIndex);
    const int32_t index = m_chapterSelector->GetSelectedIndex();
    // Indexing the map adds an empty list for a race that had none, and the range check below then
    // turns every index away.
    std::vector<Chapter>& user = m_data.userChapters[raceId];
    if (index < 0 || static_cast<size_t>(index) >= user.size())
    {
        return;
    }
    if (TeamColourManager* manager = TeamColourManager::Instance())
    {
        manager->StoreUserChapter(raceId, index, m_chapter);
        // The manager's list is the one that counts, so the painter's copy is replaced by it as a
        // whole. Without a manager the copy alone is changed.
        user = manager->GetRaceChapterList(raceId);
    }
    else
    {
        user[static_cast<size_t>(index)] = m_chapter;
    }
}

// Builds a fresh chapter and swaps it in only when it is complete, so an early return leaves the
// edited one untouched. OnClick calls this only while a user chapter is selected.
void ArmyPainter::Randomise()
{
    const uint8_t raceId = RaceIdOfIndex(m_raceIndex);
    // Holds badge palette indices, in which default badges follow the custom ones: with two custom
    // badges, default badge 3 is entry 5. GetBadgeTexturePath expects this numbering.
    std::vector<int32_t> badges;
    badges.reserve(m_data.customBadges.size() + m_data.defaultBadges.size());
    const auto customCount = static_cast<int32_t>(m_data.customBadges.size());
    for (int32_t i = 0; i < customCount; ++i)
    {
        badges.push_back(i);
    }
    for (size_t k = 0; k < m_data.defaultBadges.size(); ++k)
    {
        const std::vector<uint8_t>& races = m_data.defaultBadges[k].usableRaces;
        if (std::find(races.begin(), races.end(), raceId) != races.end())
        {
            badges.push_back(customCount + static_cast<int32_t>(k));
        }
    }
    // Checked before any draw, because the results are used as indices and an empty list has no
    // valid one.
    if (m_data.paints.empty() || badges.empty())
    {
        dbTracef(
            "ArmyPainter - Randomise -- nothing to draw from (%d paints, %d badges): the "
            "chapter stays as it is.",
            static_cast<int32_t>(m_data.paints.size()), static_cast<int32_t>(badges.size()));
        return;
    }
    // The painter's own generator; never the world's stream.
    m_randomiser.SetSeed(static_cast<uint32_t>(Plat::Time::GetCycle()));
    Chapter chapter;
    // The key name and, further down, the visibility are carried over, so the result is still the
    // same chapter in new colours.
    chapter.keyName = m_chapter.keyName;
    chapter.SetUsableRace(raceId);
    for (int32_t& paint : chapter.paintIndex)
    {
        paint =
            static_cast<int32_t>(m_randomiser.GetMax(static_cast<uint32_t>(m_data.paints.size())));
    }
    std::string path =
        GetBadgeTexturePath(badges[m_randomiser.GetMax(static_cast<uint32_t>(badges.size()))]);
    path.resize(std::min(path.size(), Chapter::kMaxPathLength));
    chapter.badgePath = std::move(path);
    chapter.pattern = 1;
    // On other race tabs the pattern stays 1 and nothing is drawn for it. Here a draw of 0 to 3
    // becomes pattern 1 to 4.
    if (m_raceIndex == kEditableRace)
    {
        chapter.pattern = static_cast<int32_t>(m_randomiser.GetMax(kPatterns)) + 1;
    }
    chapter.armyPainterVisibility = m_chapter.armyPainterVisibility;
    m_chapter = chapter;
    RefreshBadgeButton();
    RefreshPatternButtons();
    RefreshMaterialButtons();
    // Comes after m_chapter has been replaced, since that is what gets stored.
    StoreEditedChapter();
    CloseMaterialPopup();
}

void ArmyPainter::OfferNewChapter(int32_t reason)
{
    const uint8_t raceId = RaceIdOfIndex(m_raceIndex);
    // Uses find rather than indexing, so that merely offering a chapter adds no empty list for the
    // race.
    const auto user = m_data.userChapters.find(raceId);
    const size_t count = user != m_data.userChapters.end() ? user->second.size() : 0;
    // With 349 user chapters the name can still be entered; with 350 the first argument is false
    // and no further chapter is offered.
    FEHelper::ShowSchemeNameBox(count < kMaxUserChapters, reason,
                                fastdelegate::MakeDelegate(this, &ArmyPainter::OnNewChapterName),
                                m_inputs, m_boxes);
}

void ArmyPainter::OnNewChapterName(int32_t accepted, const LocString& name)
{
    const std::u16string& text = name.GetText();
    // A cancelled or empty name ends here with nothing changed.
    if (accepted != 1 || text.empty() || m_chapterSelector == nullptr)
    {
        return;
    }
    const uint8_t raceId = RaceIdOfIndex(m_raceIndex);
    std::vector<Chapter>& user = m_data.userChapters[raceId];
    // The limit is checked again because the answer arrives separately from the offer, and
    // OnNewChapterName can be called without it.
    if (user.size() >= kMaxUserChapters)
    {
        return;
    }
    // Starts from the chapter being shown, so a player who tried to change a built-in chapter gets
    // an editable copy of it under the new name.
    Chapter chapter = m_chapter;
    chapter.keyName = text;
    chapter.nameID = 0;
    chapter.SetUsableRace(raceId);
    chapter.armyPainterVisibility = true;
    if (TeamColourManager* manager = TeamColourManager::Instance())
    {
        // A refused name returns before the list, the created flag or the selection has changed.
        if (!manager->AddUserChapter(chapter))
        {
            dbTracef(
                "ArmyPainter - the chapter name is taken by a built-in chapter: no new "
                "chapter.");
            return;
        }
        user = manager->GetRaceChapterList(raceId);
    }
    else
    {
        user.push_back(chapter);
    }
    m_chapterCreated = true;
    FillChapterList();
    // The new chapter is taken to be the last user chapter, and the list shows user chapters ahead
    // of default ones. With four of them its UI index is therefore 3. The list must be refilled
    // first, or that entry would not exist yet.
    m_chapterSelector->SelectUIIndex(static_cast<int32_t>(user.size()) - 1);
}

void ArmyPainter::OnDeleteChapterAnswer(int32_t /*boxId*/, int32_t answer)
{
    // The selection is tested again when the answer comes, and the chapter deleted is the one
    // selected then, not one remembered from the button press.
    if (answer != 1 || m_chapterSelector == nullptr || !m_chapterSelector->IsUserChapterSelected())
    {
        return;
    }
    const uint8_t raceId = RaceIdOfIndex(m_raceIndex);
    const int32_t index = m_chapterSelector->GetSelectedIndex();
    std::vector<Chapter>& user = m_data.userChapters[raceId];
    if (TeamColourManager* manager = TeamColourManager::Instance())
    {
        manager->DeleteUserChapter(raceId, index);
        user = manager->GetRaceChapterList(raceId);
    }
    else if (index >= 0 && static_cast<size_t>(index) < user.size())
    {
        user.erase(user.begin() + index);
    }
    // Erasing shifts the indices of the chapters behind the deleted one, so the list is rebuilt
    // before a new selection is made, and that selection is the first entry rather than the old
    // index.
    FillChapterList();
    m_chapterSelector->SelectFirstEntry();
}
