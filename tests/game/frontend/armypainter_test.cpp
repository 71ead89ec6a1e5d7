// The army painter on its own description, run by the kit's runtime: the popup's rows and
// cells for the paints and badges a race may use, the material and badge buttons, and the
// badge and chapter lookups.

#include <gtest/gtest.h>

#include <array>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/corvane/propertysystem/propertybaggroupmanager.h"
#include "engine/filesystem/filepath.h"
#include "engine/localizer/localizer.h"
#include "engine/platform/clock.h"
#include "engine/platform/input.h"
#include "engine/platform/time.h"
#include "engine/prismel/devicetypes.h"
#include "engine/util/dictionary.h"
#include "frontendmodelscenetestsupport.h"
#include "game/game/src/frontend/scaleformfrontend/fehelper/rankmanager.h"
#include "game/game/src/frontend/scaleformfrontend/forms/armypainter.h"
#include "game/game/src/frontend/scaleformfrontend/frontendmodelscene.h"
#include "game/game/src/frontend/scaleformfrontend/frontendraces.h"
#include "game/game/src/frontend/scaleformfrontend/inputboxmanager.h"
#include "game/gamemod/contentmanagement/modachievement.h"
#include "game/gamemod/mod/armycolours.h"
#include "game/gamemod/mod/modsetup.h"
#include "game/gamemod/mod/raceblueprintloader.h"
#include "game/gamemod/simulation/modifiers/modifiermanager.h"
#include "game/gamemod/simulation/propertybags/factionraceids.h"
#include "game/gamemod/simulation/propertybags/familymanager.h"
#include "game/gamemod/simulation/propertybags/registergamebagkinds.h"
#include "game/gamemodui/panels/messageboxmanager.h"
#include "game/scaleform/panelmovieids.h"
#include "game/scaleform/sfbutton.h"
#include "game/scaleform/sfimage.h"
#include "game/scaleform/sfmoviemanager.h"
#include "game/scaleform/sftext.h"
#include "game/scaleform/uicontract.h"
#include "kits/gfx/recordingmovieview.h"
#include "kits/gfx/runtime/gfxmoviedefimpl.h"
#include "kits/gfx/uidesc/uidescription.h"
#include "shared/network/core/achievementinterface.h"
#include "support/contentcapture.h"
#include "support/tracecapture.h"

namespace
{
const std::string kPainterMovie =
    std::string(AFL2_SAMPLE_DATA) + "/UI/movies/front_end/army_painter.uid";
// The ids differ from the tab indices 4 and 6, so mixing the two up shows: SetRace takes 4, while
// badges, chapters and statistics are keyed by 40.
constexpr uint8_t kRaceFour = 40;  // the race id of race index 4
constexpr uint8_t kRaceSix = 60;
// Never entered in FactionRaceIds here, so a badge for this race alone gets no cell on the tabs
// under test.
constexpr uint8_t kOtherRace = 70;

TeamColourInfo Paint(float r, float g, float b, float sr, float sg, float sb, float gloss,
                     bool visible = true)
{
    TeamColourInfo paint;
    paint.teamColour[0] = r;
    paint.teamColour[1] = g;
    paint.teamColour[2] = b;
    paint.teamSpecular[0] = sr;
    paint.teamSpecular[1] = sg;
    paint.teamSpecular[2] = sb;
    paint.teamGloss = gloss;
    paint.armyPainterVisibility = visible;
    return paint;
}

// An empty race list means that no race may use the badge, not that all may: the badge still
// counts as an entry but takes no cell.
Badge MakeBadge(const std::string& path, std::vector<uint8_t> races)
{
    Badge badge;
    badge.path = path;
    badge.armyPainterVisibility = true;
    badge.usableRaces = std::move(races);
    return badge;
}

// Each test gets the painter's own movie description and the two race names it needs. The
// definition is built once per test, and Make can then take as many fresh views from it as the
// test wants.
class ArmyPainterTest : public ::testing::Test
{
protected:
    // The race ids go in before a painter is made, since its tabs find their race through these
    // names. A fatal failure to load the description ends SetUp and keeps the test body from
    // running without a definition.
    void SetUp() override
    {
        FactionRaceIds::Set("nethrax_ordovars", kRaceFour);
        FactionRaceIds::Set("sollun", kRaceSix);
        GFxMovieData movie;
        std::string error;
        ASSERT_TRUE(LoadUIDescriptionFile(kPainterMovie, movie, error)) << error;
        m_definition = GFxPtr<GFxMovieDef>(GFxNew<GFxMovieDefImpl>(std::move(movie)));
    }
    // The ids are shared by the whole process and would carry over into the next test.
    void TearDown() override { FactionRaceIds::Reset(); }

    // A painter over a fresh view of the description with its widgets made.
    std::unique_ptr<ArmyPainter> Make(ArmyPainterData data, const Chapter& chapter = {})
    {
        GFxPtr<GFxMovieView> view(m_definition->CreateInstance(true));
        auto painter = std::make_unique<ArmyPainter>(view.Get(), std::move(data));
        // The chapter is set before the widgets are made, so the cells can be marked for its badge
        // from the start; the badge popup test reads the marks right after Make without any
        // further call.
        painter->SetChapter(chapter);
        painter->CreateWidgets();
        return painter;
    }

    // Which cells of each badge row show, as "1111 1000".
    static std::string ShownBadgeCells(const ArmyPainter& painter)
    {
        std::string shown;
        for (const ArmyPainter::PopupRow& row : painter.GetBadgeRows())
        {
            if (!shown.empty())
            {
                shown += ' ';
            }
            // A hidden row is reported as one '-', whatever its cells say. A painter with three
            // rows of which the last is unused reads "1111 1000 -".
            if (!row.row->IsVisible())
            {
                shown += '-';
                continue;
            }
            for (const ArmyPainter::PopupCell& cell : row.cells)
            {
                shown += cell.button->IsVisible() ? '1' : '0';
            }
        }
        return shown;
    }

    GFxPtr<GFxMovieDef> m_definition;
};

// Colours take five cells a row and badges four, a partial row counting as one.
TEST_F(ArmyPainterTest, PaintsAndBadgesGiveTheirRows)
{
    // Rows round up: 11 paints at five a row need 3 and 10 need 2; 8 badges at four a row need 2
    // and 9 need 3. None at all gives no row, not an empty one.
    struct Case
    {
        size_t paints;
        size_t badges;
        int32_t colourRows;
        int32_t badgeRows;
    };
    const Case cases[] = {{11, 8, 3, 2}, {10, 9, 2, 3}, {1, 1, 1, 1}, {0, 0, 0, 0}};
    for (const Case& c : cases)
    {
        ArmyPainterData data;
        data.paints.assign(c.paints, Paint(10, 20, 30, 0, 0, 0, 0));
        data.defaultBadges.assign(c.badges, MakeBadge("b", {kRaceFour}));
        const std::unique_ptr<ArmyPainter> painter = Make(data);
        EXPECT_EQ(painter->GetColourRowCount(), c.colourRows) << c.paints;
        EXPECT_EQ(painter->GetBadgeRowCount(), c.badgeRows) << c.badges;
        // The popup shows one group at a time; the colour rows that show hold the paints, all
        // available here.
        painter->LayoutMaterialPopup();
        int32_t shownRows = 0;
        for (const ArmyPainter::PopupRow& row : painter->GetColourRows())
        {
            shownRows += row.row->IsVisible() ? 1 : 0;
        }
        EXPECT_EQ(shownRows, c.colourRows) << c.paints;
    }
}

// Custom badges first, then the default ones the race may use, four to a row; the chapter's
// badge marks its cell, found by its entry index even when a default badge before it takes no
// cell.
TEST_F(ArmyPainterTest, TheBadgePopupPlacesTheRacesBadges)
{
    // An entry is a place in the list of custom and default badges together, usable or not; a cell
    // is a place in the popup, counted through all rows. The two part as soon as a badge is passed
    // over.
    struct Case
    {
        std::vector<std::string> custom;
        std::vector<Badge> defaults;
        std::string chapterBadge;
        std::string shown;
        int32_t selectedEntry;
        int32_t selectedCell;
    };
    // For race four d1 and d3 get cells; d0 and d2 belong to another race and d4 to none.
    const std::vector<Badge> fiveDefaults = {
        MakeBadge("d0", {kOtherRace}), MakeBadge("d1", {kRaceFour}), MakeBadge("d2", {kOtherRace}),
        MakeBadge("d3", {kRaceFour, kOtherRace}), MakeBadge("d4", {})};
    std::vector<Badge> nineDefaults = fiveDefaults;
    // Adds four more badges that race four can't use: with the three custom ones there are 12
    // entries, which make three rows, but still five cells, so the last row stays hidden.
    nineDefaults.resize(9, MakeBadge("dx", {kOtherRace}));
    // In the first case the entries are c0, c1, c2, d0, d1, d2, d3, d4. Badge d1 is entry 4, and
    // as d0 has no cell it lands in cell 3; d3 then opens the second row. In the last case the
    // path is in neither list and entry 0 is marked.
    const Case cases[] = {
        {{"c0", "c1", "c2"}, fiveDefaults, "d1", "1111 1000", 4, 3},
        {{"c0", "c1", "c2"}, nineDefaults, "c1", "1111 1000 -", 1, 1},
        {{}, fiveDefaults, "d3", "1100 -", 3, 1},
        {{"c0"}, fiveDefaults, "unknown", "1110 -", 0, 0},
    };
    for (const Case& c : cases)
    {
        ArmyPainterData data;
        data.customBadges = c.custom;
        data.defaultBadges = c.defaults;
        Chapter chapter;
        chapter.badgePath = c.chapterBadge;
        const std::unique_ptr<ArmyPainter> painter = Make(data, chapter);
        EXPECT_EQ(ShownBadgeCells(*painter), c.shown) << c.chapterBadge;
        EXPECT_EQ(painter->BadgeCellOfEntry(c.selectedEntry), c.selectedCell) << c.chapterBadge;
        EXPECT_EQ(painter->BadgeEntryOfCell(c.selectedCell), c.selectedEntry) << c.chapterBadge;
        int32_t marked = 0;
        int32_t markedCell = -1;
        // Hidden cells are counted too, which keeps the index in step with the cell numbers of a
        // row of four.
        int32_t cellIndex = 0;
        for (const ArmyPainter::PopupRow& row : painter->GetBadgeRows())
        {
            for (const ArmyPainter::PopupCell& cell : row.cells)
            {
                if (cell.button->IsVisible() && cell.selected->IsVisible())
                {
                    ++marked;
                    markedCell = cellIndex;
                }
                ++cellIndex;
            }
        }
        EXPECT_EQ(marked, 1) << c.chapterBadge;
        EXPECT_EQ(markedCell, c.selectedCell) << c.chapterBadge;
    }
}

// The later badge rows are placed one row height apart, from the first row's place; a row
// left unused goes back onto the first.
TEST_F(ArmyPainterTest, BadgeRowsStackFromTheFirst)
{
    ArmyPainterData data;
    data.defaultBadges.assign(6, MakeBadge("b", {kRaceFour}));
    const std::unique_ptr<ArmyPainter> painter = Make(data);
    ASSERT_EQ(painter->GetBadgeRows().size(), 2u);
    float x0 = 0.0f;
    float y0 = 0.0f;
    float x1 = 0.0f;
    float y1 = 0.0f;
    ASSERT_TRUE(painter->GetBadgeRows()[0].row->GetPosition(x0, y0));
    ASSERT_TRUE(painter->GetBadgeRows()[1].row->GetPosition(x1, y1));
    EXPECT_FLOAT_EQ(x1, x0);
    EXPECT_FLOAT_EQ(y1 - y0, painter->GetBadgeRows()[0].row->GetHeight());
    // Rules out a row height of 0, with which the line above would hold though the rows lay on
    // each other.
    EXPECT_GT(y1, y0);
    // Laid out again for a race with fewer badges, the unused row goes back onto the first.
    painter->SetRace(6);
    // No badge here is for race six, so the second row is left without cells. It is hidden and its
    // place must be back at y0, not one height below.
    ASSERT_TRUE(painter->GetBadgeRows()[1].row->GetPosition(x1, y1));
    EXPECT_FALSE(painter->GetBadgeRows()[1].row->IsVisible());
    EXPECT_FLOAT_EQ(y1, y0);
}

// A layer's specular mark shows when a component of its second colour is above 25; a finish
// above 0 shows the shiny mark, else the matte one.
TEST_F(ArmyPainterTest, MaterialButtonsShowTheirMarks)
{
    struct Case
    {
        TeamColourInfo paint;
        bool specular;
        bool shiny;
    };
    // The limit is strict and one part is enough to pass it: a single 26 shows the mark, three
    // times 25 does not. The finish of 0.5 shows that shiny needs no full value.
    const Case cases[] = {
        {Paint(1, 2, 3, 26, 0, 0, 0.0f), true, false},
        {Paint(1, 2, 3, 25, 25, 25, 0.5f), false, true},
        {Paint(1, 2, 3, 0, 0, 26, 0.0f), true, false},
    };
    for (const Case& c : cases)
    {
        ArmyPainterData data;
        // With one paint in the list the chapter's four layers all use index 0, so the loop below
        // expects the same marks on each button.
        data.paints = {c.paint};
        const std::unique_ptr<ArmyPainter> painter = Make(data);
        for (int32_t layer = 0; layer < ArmyPainter::kLayers; ++layer)
        {
            const ArmyPainter::MaterialButton& button = painter->GetMaterialButton(layer);
            EXPECT_EQ(button.specular->IsVisible(), c.specular) << c.paint.teamSpecular[0];
            EXPECT_EQ(button.shiny->IsVisible(), c.shiny);
            EXPECT_EQ(button.matte->IsVisible(), !c.shiny);
        }
        // The popup's cell shows the paint the same way.
        painter->LayoutMaterialPopup();
        const ArmyPainter::PopupCell& cell = painter->GetColourRows()[0].cells[0];
        EXPECT_TRUE(cell.button->IsVisible());
        EXPECT_EQ(cell.specular->IsVisible(), c.specular);
        EXPECT_EQ(cell.shiny->IsVisible(), c.shiny);
        EXPECT_TRUE(cell.selected->IsVisible());  // paint 0 is every layer's
    }
}

// The popup's choice becomes the scheme's: a paint for the edited layer, or a badge; a drag
// over the preview turns it by six degrees a pixel until the button is released.
TEST_F(ArmyPainterTest, ThePopupsChoiceAndTheDragChangeOnlyThePainter)
{
    ArmyPainterData data;
    // The third paint alone has a second colour above 25 and a finish, so the marks on a button
    // tell whether its layer took it.
    data.paints = {Paint(1, 1, 1, 0, 0, 0, 0), Paint(2, 2, 2, 0, 0, 0, 0),
                   Paint(3, 3, 3, 90, 0, 0, 1.0f)};
    data.defaultBadges = {MakeBadge("d0", {kRaceFour}), MakeBadge("d1", {kRaceFour})};
    const std::unique_ptr<ArmyPainter> painter = Make(data);
    // The slot names the layer to change and has to be set before the choice is applied: 2 then
    // goes into paintIndex[1] and the other three layers keep 0.
    painter->SetMaterialSlot(1);
    painter->SetSelectedColour(2);
    painter->ApplyPopupSelection();
    EXPECT_EQ(painter->GetChapter().paintIndex, (std::array<int32_t, 4>{0, 2, 0, 0}));
    EXPECT_TRUE(painter->GetMaterialButton(1).specular->IsVisible());
    EXPECT_TRUE(painter->GetMaterialButton(1).shiny->IsVisible());
    EXPECT_FALSE(painter->GetMaterialButton(0).specular->IsVisible());
    // The colour choice is cleared with -1 before the badge is chosen, so that applying takes the
    // badge.
    painter->SetSelectedColour(-1);
    painter->SetSelectedBadge(1);
    painter->ApplyPopupSelection();
    EXPECT_EQ(painter->GetChapter().badgePath, "d1");
    EXPECT_EQ(painter->GetPreview().GetChapter(), painter->GetChapter());

    painter->StartDrag();
    Plat::InputEvent move;
    move.type = Plat::InputEvent_MouseMove;
    // Five pixels to the right at six degrees each give -30: the angle falls as the mouse goes
    // right.
    move.dx = 5.0f;
    EXPECT_TRUE(painter->OnInputEvent(move, true, false));
    EXPECT_FLOAT_EQ(painter->GetRotation(), -30.0f);
    Plat::InputEvent release;
    release.type = Plat::InputEvent_KeyRelease;
    // The mouse button arrives as a key of the keyboard device, so the end of a drag is a key
    // release.
    release.device = Plat::InputDevice_Keyboard;
    release.key = Plat::Key_MouseLeft;
    EXPECT_TRUE(painter->OnInputEvent(release, true, false));
    EXPECT_FALSE(painter->IsDragging());
    EXPECT_FLOAT_EQ(painter->GetPreview().GetRotation(), -30.0f);
    // The same move after the release turns nothing, so the angle stays -30 and does not reach
    // -60.
    painter->OnInputEvent(move, true, false);
    EXPECT_FLOAT_EQ(painter->GetRotation(), -30.0f);
}

// Race index 6 carries no badge: the badge button and header are disabled.
TEST_F(ArmyPainterTest, RaceSixDisablesTheBadge)
{
    ArmyPainterData data;
    // The badge may be used by race six as well, so the disabling below comes from the tab and not
    // from an empty list.
    data.defaultBadges = {MakeBadge("b", {kRaceFour, kRaceSix})};
    const std::unique_ptr<ArmyPainter> painter = Make(data);
    EXPECT_TRUE(painter->GetBadgeButton()->IsEnabled());
    painter->SetRace(6);
    EXPECT_FALSE(painter->GetBadgeButton()->IsEnabled());
    EXPECT_FALSE(painter->GetBadgeHeader()->IsEnabled());
    painter->SetRace(4);
    EXPECT_TRUE(painter->GetBadgeButton()->IsEnabled());
}

// The rank: one statistics request until its answer; a success ranks the race's experience,
// a failure or another request's answer only as the table says.
TEST_F(ArmyPainterTest, TheRankFollowsTheStatisticsAnswer)
{
    // 250 lies between the first two thresholds and gives rank 2; 5000 is past the last one and
    // gives 60.
    RankManager::Create()->SetThresholds({}, {100, 300, 600});
    int32_t requests = 0;
    std::map<uint8_t, uint32_t> experience = {{kRaceFour, 250}, {kRaceSix, 5000}};
    // The first service reads a race's experience and returns false for a race without any; the
    // second starts a request and returns its id, 40 and then 41. Both hold references to this
    // test's locals.
    ArmyPainter::SetRankServices(
        {[&](uint8_t race, uint32_t& out)
         {
             const auto found = experience.find(race);
             out = found != experience.end() ? found->second : 0;
             return found != experience.end();
         },
         [&] { return Net::QueryId{40} + static_cast<Net::QueryId>(requests++); }});
    // One row is one action and the state after it. An eventType of -1 means that the race is set
    // instead of an event being sent; request is the id the answer carries, handle the id still
    // awaited afterwards, and requests the total so far.
    struct Step
    {
        const char* what;
        int32_t eventType;
        Net::QueryId request;
        bool success;
        int32_t race;
        Net::QueryId handle;
        bool received;
        uint32_t rank;
        int32_t requests;
    };
    // The rows build on each other and can't be reordered. Making the painter asks with id 40; a
    // foreign event and a foreign id leave it waiting; the failure clears it, and setting the race
    // then asks again, with 41. Once that is answered, changes of race rank from the experience at
    // hand and the total stays at 2.
    const Step steps[] = {
        {"another event type", Net::kLeaderboardStoredUserStatsExt, 40, true, 4, 40, false, 0, 1},
        {"another request", Net::kLeaderboardReceivedUserStatsExt, 7, true, 4, 40, false, 0, 1},
        {"a failure clears the handle", Net::kLeaderboardReceivedUserStatsExt, 40, false, 4,
         Net::kNoQuery, false, 0, 1},
        {"nothing pending: the next race asks", -1, 0, false, 4, 41, false, 0, 2},
        {"the answer ranks race four", Net::kLeaderboardReceivedUserStatsExt, 41, true, 4,
         Net::kNoQuery, true, 2, 2},
        {"race six above every threshold", -1, 0, false, 6, Net::kNoQuery, true, 60, 2},
        {"a race without statistics", -1, 0, false, 0, Net::kNoQuery, true, 0, 2},
    };
    // Made after the services are in place, because the first request goes out while the painter
    // is built: the first row already expects a total of 1.
    const std::unique_ptr<ArmyPainter> painter = Make({});
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.what);
        if (step.eventType >= 0)
        {
            if (step.eventType == Net::kLeaderboardReceivedUserStatsExt)
            {
                painter->OnLeaderboardEvent(
                    Net::ReceivedUserStatsExtEvent(step.success, step.request, 1));
            }
            else
            {
                painter->OnLeaderboardEvent(
                    Net::StoredUserStatsExtEvent(step.success, step.request));
            }
        }
        else
        {
            painter->SetRace(step.race);
        }
        EXPECT_EQ(painter->GetLeaderboardHandle(), step.handle);
        EXPECT_EQ(painter->HasRaceStats(), step.received);
        EXPECT_EQ(painter->GetRank(), step.rank);
        EXPECT_EQ(requests, step.requests);
    }
    // Takes the lambdas out again before experience and requests, which they refer to, go out of
    // scope.
    ArmyPainter::SetRankServices({});
    RankManager::Destroy();
}

// Badge pictures by index: custom, then default, beyond both the empty badge with a trace.
TEST_F(ArmyPainterTest, BadgePathsByIndex)
{
    ArmyPainterData data;
    data.customBadges = {"c0", "c1"};
    data.defaultBadges = {MakeBadge("d0", {}), MakeBadge("d1", {})};
    const std::unique_ptr<ArmyPainter> painter = Make(data);
    // Counts traces with this text alone: of the six lookups 4 and -1 fall outside the list, hence
    // two.
    testsupport::TraceCapture traces("GetBadgeTexturePath -- failed");
    const std::pair<int32_t, std::string> cases[] = {{0, "c0"},
                                                     {1, "c1"},
                                                     {2, "d0"},
                                                     {3, "d1"},
                                                     {4, ArmyColours::kNoBadge},
                                                     {-1, ArmyColours::kNoBadge}};
    for (const auto& [index, path] : cases)
    {
        EXPECT_EQ(painter->GetBadgeTexturePath(index), path) << index;
    }
    EXPECT_EQ(traces.Count(), 2u);
}

// User chapters keep their index; default chapters count only the valid ones before them.
TEST_F(ArmyPainterTest, ChapterIndicesBecomeListIndices)
{
    const auto chapter = [](bool valid)
    {
        Chapter made;
        made.armyPainterVisibility = valid;
        return made;
    };
    ArmyPainterData data;
    // The user list keeps its second chapter although it is not valid; the default list loses its
    // middle one.
    data.userChapters[kRaceFour] = {chapter(true), chapter(false)};
    data.defaultChapters[kRaceFour] = {chapter(true), chapter(false), chapter(true)};
    const std::unique_ptr<ArmyPainter> painter = Make(data);
    // Index 4 is the third default chapter: two user chapters and one valid default lie before it,
    // so it becomes 3. Index 3 is the default that is not valid and, like 5 and -1, gives -1.
    const std::pair<int32_t, int32_t> cases[] = {{0, 0}, {1, 1},  {2, 2},  {3, -1},
                                                 {4, 3}, {5, -1}, {-1, -1}};
    for (const auto& [index, expected] : cases)
    {
        EXPECT_EQ(painter->ConvertChapterIndexFromTeamColoursToUI(4, index), expected) << index;
    }
    // The list holds the user chapters and the valid default ones.
    EXPECT_EQ(painter->GetChapterListEntries(), (std::vector<int32_t>{0, 1, 2, 4}));
}

// Headless the preview is the render target's labelled placeholder.
TEST_F(ArmyPainterTest, HeadlessThePreviewIsAPlaceholder)
{
    const std::unique_ptr<ArmyPainter> painter = Make({});
    painter->SetVisible(false);
    painter->SetVisible(true);
    EXPECT_TRUE(painter->GetPreview().IsShown());
    EXPECT_FALSE(painter->GetPreview().IsRendered());
    EXPECT_TRUE(painter->GetPreview().IsEnabled());
    pm::DeviceCaps caps;
    EXPECT_FALSE(ArmyPainterPreview::CanRender(caps));
    caps.capabilityLevelA = 1;
    EXPECT_TRUE(ArmyPainterPreview::CanRender(caps));
}

// The chat lobby closes while the painter shows and opens again when it hides.
TEST_F(ArmyPainterTest, TheChatLobbyClosesWhileThePainterShows)
{
    SFMovieManager::Create();
    GFxPtr<GFxMovieView> chatView(m_definition->CreateInstance(true));
    auto* chat = new SFMovie(chatView.Get(), "chat_lobby");
    SFMovieManager::Instance()->AddMovie(chat, 3);
    SFMovieManager::Instance()->Update(0.0f);
    // The painter is given no pointer to the chat; it finds the movie through this panel slot, so
    // the id has to be there before the painter is shown.
    SetPanelMovieID(PanelMovieIDs::kChatChannels, chat->GetMovieId());
    chat->SetVisible(true);
    {
        // The block ends the painter before the slot is cleared and the movie manager destroyed.
        const std::unique_ptr<ArmyPainter> painter = Make({});
        painter->SetVisible(false);
        EXPECT_TRUE(chat->IsVisible());
        painter->SetVisible(true);
        EXPECT_FALSE(chat->IsVisible());
        painter->SetVisible(false);
        EXPECT_TRUE(chat->IsVisible());
        EXPECT_FALSE(painter->GetPreview().IsEnabled());
    }
    ClearPanelMovieID(PanelMovieIDs::kChatChannels);
    SFMovieManager::Destroy();
}

TEST(ArmyPainterMovie, OurDescriptionHoldsEveryWidgetThePainterMakes)
{
    GFxMovieData movie;
    std::string error;
    ASSERT_TRUE(LoadUIDescriptionFile(kPainterMovie, movie, error)) << error;
    // The description is read twice because the runtime takes the second copy over, while the
    // first has to stay whole for the contract check.
    GFxMovieData played;
    ASSERT_TRUE(LoadUIDescriptionFile(kPainterMovie, played, error)) << error;
    GFxPtr<GFxMovieDef> definition(GFxNew<GFxMovieDefImpl>(std::move(played)));
    GFxPtr<GFxMovieView> view(definition->CreateInstance(true));
    ArmyPainterData data;
    // Seven paints and five badges are enough for two rows of each kind, so the painter has to
    // duplicate the first row of both.
    data.paints.assign(7, Paint(1, 1, 1, 0, 0, 0, 0));
    data.defaultBadges.assign(5, MakeBadge("b", {}));
    ArmyPainter painter(view.Get(), data);
    painter.CreateWidgets();
    UIContract contract;
    contract.widgetPaths = {"/image",
                            "/heroes_mc/catch_all",
                            "/heroes_mc/accept_btn",
                            "/heroes_mc/cancel_btn",
                            "/heroes_mc/random_btn",
                            "/heroes_mc/panel_container_mc/pop_mat1",
                            "/heroes_mc/panel_container_mc/pop_mat1/popup/accept_mat_btn",
                            "/heroes_mc/panel_container_mc/map_dropdown_mc",
                            "/heroes_mc/panel_container_mc/panel_rollover/cycle_hero_left",
                            "/heroes_mc/panel_container_mc/panel_rollover/cycle_hero_right",
                            "/heroes_mc/panel_container_mc/panel_rollover/hero_name",
                            "/heroes_mc/panel_container_mc/header_patterns_mc",
                            "/heroes_mc/panel_container_mc/header_badge_mc",
                            "/heroes_mc/panel_container_mc/badge_mc",
                            "/heroes_mc/panel_container_mc/add_btn",
                            "/heroes_mc/panel_container_mc/delete_btn",
                            "/heroes_mc/panel_container_mc/header_chapter"};
    for (int32_t n = 0; n < 4; ++n)
    {
        const std::string material = "/heroes_mc/panel_container_mc/btn_mat" + std::to_string(n);
        for (const char* child : {"", "/colour", "/specular", "/matte", "/shiny"})
        {
            contract.widgetPaths.push_back(material + child);
        }
        contract.widgetPaths.push_back("/heroes_mc/panel_container_mc/btn_pattern_0" +
                                       std::to_string(n));
    }
    // Only row 0 of each kind is asked of the description; the later rows are made at run time.
    const std::string content = ArmyPainter::kPopupContent;
    for (int32_t c = 0; c < ArmyPainter::kColoursPerRow; ++c)
    {
        const std::string cell = content + "/mat_row0/mat" + std::to_string(c);
        for (const char* child : {"", "/colour", "/specular", "/matte", "/shiny", "/selected"})
        {
            contract.widgetPaths.push_back(cell + child);
        }
    }
    for (int32_t c = 0; c < ArmyPainter::kBadgesPerRow; ++c)
    {
        const std::string cell = content + "/badge_row0/badge" + std::to_string(c);
        contract.widgetPaths.push_back(cell);
        contract.widgetPaths.push_back(cell + "/selected");
    }
    for (int32_t tab = 0; tab < ArmyPainter::kRaceCount; ++tab)
    {
        contract.widgetPaths.push_back("/heroes_mc/race_tab_" + std::to_string(tab));
    }
    // Row duplication and the drop-down are the runtime's own calls.
    contract.calls = {"Receive_SetDropDownSelection", "OnMaterialLayoutChanged",
                      "Receive_SetXOffset", "Receive_PopulateDropDownListWithImage",
                      "Receive_SetRaceIcon"};
    contract.events = {"OnPress", "OnRelease", "OnReleaseOutside", ArmyPainter::kRaceSelectedEvent};
    EXPECT_EQ(CheckUIContract(movie, contract, nullptr), std::vector<std::string>{});
    // The second colour and badge rows were duplicated from the first.
    EXPECT_EQ(painter.GetColourRows().size(), 2u);
    EXPECT_EQ(painter.GetBadgeRows().size(), 2u);
}

// ---------------------------------------------------------------------------------------------
// Viewport, chapters, buttons and the preview unit

// A window narrower than 4:3 keeps a 4:3 frame across its width; a wider one is filled in
// height, and the movie learns its shift in stage units.
TEST_F(ArmyPainterTest, TheViewportFitsTheWindow)
{
    // 1280 by 1024: the width gives 960 rows, and (1024 - 960) / 2 = 32 is the top. 1920 by 1080:
    // the height gives 1440 columns and a left of 240 pixels. The movie is drawn at 1080 / 768 =
    // 1.40625 times its stage size, so the shift it is told is 240 / 1.40625, about 170.7.
    struct Case
    {
        int32_t width;
        int32_t height;
        int32_t movieWidth;
        int32_t movieHeight;
        int32_t left;
        int32_t top;
        double offset;
    };
    const Case cases[] = {
        {1280, 1024, 1280, 960, 0, 32, 0.0},
        {1920, 1080, 1440, 1080, 240, 0, 240.0 / 1.40625},
        {1024, 768, 1024, 768, 0, 0, 0.0},
    };
    const std::unique_ptr<ArmyPainter> painter = Make({});
    GFxPtr<GFxMovieView> view(painter->GetMovieView());
    for (const Case& c : cases)
    {
        int32_t left = -1;
        int32_t top = -1;
        int32_t width = 1024;
        int32_t height = 768;
        painter->AdjustViewport(c.width, c.height, 1.0f, left, top, width, height);
        EXPECT_EQ(width, c.movieWidth) << c.width;
        EXPECT_EQ(height, c.movieHeight) << c.width;
        EXPECT_EQ(left, c.left) << c.width;
        EXPECT_EQ(top, c.top) << c.width;
        const GFxJournalEntry* sent =
            view->GetJournal().Last(GFxJournalKind::Invoke, "Receive_SetXOffset");
        ASSERT_NE(sent, nullptr);
        ASSERT_EQ(sent->args.size(), 1u);
        EXPECT_NEAR(sent->args[0].GetNumber(), c.offset, 0.01) << c.width;
    }
}

namespace
{
// Made for race four; a test on another tab has to add that race itself.
Chapter NamedChapter(const std::u16string& name, bool listed = true, int32_t pattern = 1)
{
    Chapter chapter;
    chapter.keyName = name;
    chapter.armyPainterVisibility = listed;
    chapter.pattern = pattern;
    chapter.SetUsableRace(kRaceFour);
    return chapter;
}

// Counts what the painter adds to the achievements.
class CountingAchievements final : public Net::AchievementInterface
{
public:
    void BeginLoad() override {}
    void EndLoad() override {}
    void Load(const char*, const char*, int32_t, int32_t) override {}
    void LoadAchievement(const char*) override {}
    bool AreStatsReady() override { return true; }
    void RequestStats() override {}
    void Grant(const char*) override {}
    void Clear(const char*) override {}
    // Values are summed per id, so an achievement counted twice reads 2.
    void SetProgressOrGrant(const char* id, int32_t value) override { added[id] += value; }
    void SetProgress(const char*, int32_t) override {}
    bool GetAchievementInfo(const char*, bool&) override { return false; }
    bool IsAchieved(const char*, bool&) override { return false; }
    bool GetProgress(const char*, int32_t&) override { return false; }
    bool GetProgressRange(const char*, int32_t&, int32_t&, int32_t&) override { return false; }
    bool GetName(const char*, char16_t*, int32_t) override { return false; }
    bool GetDescription(const char*, char16_t*, int32_t) override { return false; }
    void FetchIcon(const char*) override {}

    std::map<std::string, int32_t> added;
};

// A message-box list that only counts and names its boxes.
class CountingBoxes final : public MessageBoxManager
{
public:
    bool Invoke(const char* function, GFxValue* result, const GFxValue* args,
                uint32_t count) override
    {
        // Box creation is the one call that gets an answer, a new name each time; other calls
        // succeed without one.
        if (std::string(function) == "Receive_CreateMessageBox" && result != nullptr)
        {
            m_name = "box" + std::to_string(m_created++);
            *result = GFxValue::MakeString(m_name.c_str());
            // The first argument is taken as the title when it is a wide string; the tests match
            // it against the localised texts.
            if (count > 1 && args[0].IsStringW())
            {
                titles.push_back(args[0].stringW);
            }
        }
        return true;
    }
    // Callbacks are dropped, so a button press on a box never comes back by itself; the tests call
    // the painter's answer methods.
    void RegisterCallback(const char*, EventDelegate) override {}

    std::vector<std::u16string> titles;

private:
    std::string m_name;
    int32_t m_created = 0;
};
}  // namespace

// The painter over three user chapters and two built-in ones, with paints, badges and a race
// list whose race four has three preview squads; its dialogs and clock are the test's.
class ArmyPainterEditingTest : public ArmyPainterTest
{
protected:
    void SetUp() override
    {
        ArmyPainterTest::SetUp();
        Plat::Time::SetClock(&m_clock);
        // Ten seconds in microseconds. It moves the time off zero before the first click.
        m_clock.Advance(10'000'000);
    }
    void TearDown() override
    {
        // The clock is a member of the fixture and must be taken out of the shared time source
        // before it dies.
        Plat::Time::SetClock(nullptr);
        ArmyPainterTest::TearDown();
    }

    // On tab 4 the list holds the user chapters, then the one built-in chapter that is listed:
    // with the default three, list index 3 is "builtin". Race six has a built-in chapter but no
    // user one, and race four alone has squads to preview.
    ArmyPainterData Data(size_t userChapters = 3) const
    {
        ArmyPainterData data;
        for (int32_t i = 0; i < 7; ++i)
        {
            data.paints.push_back(Paint(static_cast<float>(10 * i), 20, 30, 0, 0, 0, 0));
        }
        // d1 is for another race, so race four gets d0 and d2, and race six d2 alone.
        data.defaultBadges = {MakeBadge("d0", {kRaceFour}), MakeBadge("d1", {kOtherRace}),
                              MakeBadge("d2", {kRaceFour, kRaceSix})};
        for (size_t i = 0; i < userChapters; ++i)
        {
            // Names run from minea to minez and then repeat, so with 349 or 350 chapters a name is
            // no key.
            data.userChapters[kRaceFour].push_back(
                NamedChapter(u"mine" + std::u16string(1, u'a' + static_cast<char16_t>(i % 26))));
        }
        data.defaultChapters[kRaceFour] = {NamedChapter(u"builtin"),
                                           NamedChapter(u"hidden", false)};
        data.defaultChapters[kRaceSix] = {NamedChapter(u"sixth")};
        FrontEndRace race;
        race.raceId = kRaceFour;
        race.displayName = u"Nethrax";
        race.armyPainterIcon = "icons/nethrax";
        race.painterUnits = {{nullptr, u"First"}, {nullptr, u"Second"}, {nullptr, u"Third"}};
        data.races = {race};
        return data;
    }
    std::unique_ptr<ArmyPainter> MakeEditor(ArmyPainterData data)
    {
        std::unique_ptr<ArmyPainter> painter = Make(std::move(data));
        // The managers are set before the race, and both before any click, since the buttons under
        // test open input or message boxes through them.
        painter->SetDialogManagers(&m_inputs, &m_boxes);
        painter->SetRace(4);  // selects the remembered chapter 0, a user chapter
        return painter;
    }
    // Time moves on before the click. The default of 1000 ms lies outside the 500 ms double-click
    // rule, so clicks in a row stay single unless a test passes a shorter gap.
    void Click(ArmyPainter& painter, const std::string& path, int64_t afterMs = 1000)
    {
        m_clock.Advance(afterMs * 1000);
        SFWidget* widget = painter.FindWidget(path.c_str());
        ASSERT_NE(widget, nullptr) << path;
        // Event 0 is the one the painter acts on; TheDoubleClickRule sends 1 to see it ignored.
        painter.OnClick(widget, 0);
    }
    static std::string Panel(const std::string& rest)
    {
        return "/heroes_mc/panel_container_mc/" + rest;
    }

    Plat::VirtualClock m_clock;
    // Definition, view and manager are initialised in this order, as the later ones are built from
    // the one before; moving a declaration would break that.
    GFxPtr<RecordingMovieDef> m_inputDefinition{
        GFxNew<RecordingMovieDef>("input_box.uid", 400.0f, 200.0f)};
    GFxPtr<GFxMovieView> m_inputView{m_inputDefinition->CreateInstance(true)};
    InputBoxManager m_inputs{m_inputView.Get(), nullptr};
    CountingBoxes m_boxes;
};

// Cycling the preview squads wraps at both ends and names the squad shown.
TEST_F(ArmyPainterEditingTest, UnitCyclingWraps)
{
    const std::unique_ptr<ArmyPainter> painter = MakeEditor(Data());
    // From squad 0 left wraps to 2, then 1; right goes back to 2 and wraps to 0.
    const std::pair<const char*, int32_t> steps[] = {{"cycle_hero_left", 2},
                                                     {"cycle_hero_left", 1},
                                                     {"cycle_hero_right", 2},
                                                     {"cycle_hero_right", 0}};
    const std::u16string names[] = {u"First", u"Second", u"Third"};
    for (const auto& [button, unit] : steps)
    {
        Click(*painter, Panel(std::string("panel_rollover/") + button));
        EXPECT_EQ(painter->GetUnitIndex(), unit) << button;
        EXPECT_EQ(painter->GetHeroName()->GetText().GetText(), names[unit]) << button;
    }
}

// Only race tab 4 edits patterns: elsewhere the buttons are disabled; the chapter's pattern
// is toggled on.
TEST_F(ArmyPainterEditingTest, PatternButtonsFollowTheRaceTab)
{
    ArmyPainterData data = Data();
    // Patterns count from 1 and buttons from 0, so pattern 3 is button 2.
    data.userChapters[kRaceFour][0].pattern = 3;
    const std::unique_ptr<ArmyPainter> painter = MakeEditor(data);
    for (int32_t i = 0; i < ArmyPainter::kPatterns; ++i)
    {
        EXPECT_TRUE(painter->GetPatternButton(i)->IsEnabled()) << i;
        EXPECT_EQ(painter->GetPatternButton(i)->IsToggledOn(), i == 2) << i;
    }
    Click(*painter, Panel("btn_pattern_00"));
    EXPECT_EQ(painter->GetChapter().pattern, 1);
    // The painter's current chapter and the stored list are read separately; the list has the
    // change without an accept.
    EXPECT_EQ(painter->GetData().userChapters.at(kRaceFour)[0].pattern, 1);  // stored at once
    // The tint of a pattern button as last sent: its red multiplier; its tooltip's text.
    GFxPtr<GFxMovieView> view(painter->GetMovieView());
    // Goes through the whole journal and keeps the latest match for button 2, since other buttons
    // get the same call with another path as first argument. It is called again after the race
    // changes, because the pointer stands for the last entry at that time.
    const auto last = [&](const char* call)
    {
        const GFxJournalEntry* found = nullptr;
        view->GetJournal().ForEach(
            [&](const GFxJournalEntry& entry)
            {
                if (entry.kind == GFxJournalKind::Invoke && entry.name == call &&
                    !entry.args.empty() && entry.args[0].GetString() == Panel("btn_pattern_02"))
                {
                    found = &entry;
                }
            });
        return found;
    };
    ASSERT_NE(last("Receive_TransformMovieClipColor"), nullptr);
    EXPECT_DOUBLE_EQ(last("Receive_TransformMovieClipColor")->args[1].GetNumber(), 1.0);
    ASSERT_NE(last("Receive_SetTooltipInfo"), nullptr);
    EXPECT_EQ(last("Receive_SetTooltipInfo")->args[2].GetStringW(),
              Localizer::GetString(ArmyPainter::kPatternTooltip).GetText());
    painter->SetRace(6);
    for (int32_t i = 0; i < ArmyPainter::kPatterns; ++i)
    {
        EXPECT_FALSE(painter->GetPatternButton(i)->IsEnabled()) << i;
    }
    // Off tab 4 the button is dimmed to 153 / 255 = 0.6, and an undefined text takes the tooltip
    // away.
    EXPECT_DOUBLE_EQ(last("Receive_TransformMovieClipColor")->args[1].GetNumber(), 153.0 / 255.0);
    EXPECT_EQ(last("Receive_SetTooltipInfo")->args[2].GetType(), GFxValue::Undefined);
}

// Losing the front end's 3D view drops the preview; the next showing sets it up again.
TEST_F(ArmyPainterEditingTest, TheBackgroundIsSetUpAgainAfterItsRelease)
{
    const std::unique_ptr<ArmyPainter> painter = MakeEditor(Data());
    painter->SetVisible(false);
    painter->SetVisible(true);
    EXPECT_FALSE(painter->NeedsBackgroundSetup());
    EXPECT_TRUE(painter->GetPreview().IsShown());
    // The release itself drops and disables the preview but sets nothing up; that waits for the
    // next showing, hence the hide and show below.
    painter->OnBackgroundReleased(2);
    EXPECT_TRUE(painter->NeedsBackgroundSetup());
    EXPECT_FALSE(painter->GetPreview().IsShown());
    EXPECT_FALSE(painter->GetPreview().IsEnabled());
    painter->SetVisible(false);
    painter->SetVisible(true);
    EXPECT_FALSE(painter->NeedsBackgroundSetup());
    EXPECT_TRUE(painter->GetPreview().IsShown());
}

// A click with another event changes nothing, not even the time of the last click; a second
// click on the slot's own swatch within 500 ms closes the popup, later or on another swatch
// it stays open.
TEST_F(ArmyPainterEditingTest, TheDoubleClickRule)
{
    struct Case
    {
        const char* what;
        int32_t secondCell;
        int64_t gapMs;
        bool open;
    };
    // The limit is strict: 499 ms after the first click closes the popup, 500 does not. The other
    // swatch at 10 ms shows that speed alone is not enough.
    const Case cases[] = {
        {"the same swatch within 499 ms", 0, 499, false},
        {"the same swatch 500 ms later", 0, 500, true},
        {"another swatch at once", 1, 10, true},
    };
    for (const Case& c : cases)
    {
        const std::unique_ptr<ArmyPainter> painter = MakeEditor(Data());
        Click(*painter, Panel("btn_mat1"));
        ASSERT_TRUE(painter->IsPopupOpen()) << c.what;
        // Kept to see that the click with event 1, sent 100 ms later, moves neither the time nor
        // the paint. Had it counted, slot 1 would hold paint 3.
        const uint32_t opened = painter->GetLastClickTime();
        m_clock.Advance(100'000);
        painter->OnClick(painter->FindWidget(
                             (std::string(ArmyPainter::kPopupContent) + "/mat_row0/mat3").c_str()),
                         1);
        EXPECT_EQ(painter->GetLastClickTime(), opened) << c.what;
        EXPECT_EQ(painter->GetChapter().paintIndex[1], 0) << c.what;
        // The first click picks paint 0 again (the slot's own), the second follows.
        Click(*painter, std::string(ArmyPainter::kPopupContent) + "/mat_row0/mat0");
        // The helper moves the clock by the case's gap before this click, so gapMs is exactly the
        // time between the two.
        Click(*painter,
              std::string(ArmyPainter::kPopupContent) + "/mat_row0/mat" +
                  std::to_string(c.secondCell),
              c.gapMs);
        EXPECT_EQ(painter->IsPopupOpen(), c.open) << c.what;
        EXPECT_EQ(painter->GetChapter().paintIndex[1], c.secondCell) << c.what;
    }
}

// With a built-in chapter selected the editing buttons offer a new chapter (the input box's
// text 9110560) and change nothing; delete shows box 9110399.
TEST_F(ArmyPainterEditingTest, ABuiltInChapterOffersANewOne)
{
    for (const std::string& button : {Panel("btn_mat2"), Panel("btn_pattern_01"), Panel("badge_mc"),
                                      std::string("/heroes_mc/random_btn")})
    {
        const std::unique_ptr<ArmyPainter> painter = MakeEditor(Data());
        painter->GetChapterSelector()->SelectUIIndex(3);  // the listed built-in chapter
        ASSERT_FALSE(painter->GetChapterSelector()->IsUserChapterSelected());
        const Chapter before = painter->GetChapter();
        Click(*painter, button);
        EXPECT_EQ(painter->GetChapter(), before) << button;
        EXPECT_FALSE(painter->IsPopupOpen()) << button;
        ASSERT_EQ(m_inputs.GetPendingCount(), 1u) << button;
        const auto* args = static_cast<RecordingMovieView&>(*m_inputView)
                               .LastInvokeArgs("Receive_PopulateInputBox");
        ASSERT_NE(args, nullptr);
        EXPECT_EQ((*args)[1].GetStringW(), Localizer::GetString(9110560).GetText()) << button;
        // The input boxes belong to the fixture and outlive the painter of this pass; left open,
        // the box would still be pending in the next one.
        m_inputs.Close();
    }
    const std::unique_ptr<ArmyPainter> painter = MakeEditor(Data());
    painter->GetChapterSelector()->SelectUIIndex(3);
    Click(*painter, Panel("delete_btn"));
    ASSERT_EQ(m_boxes.titles.size(), 1u);
    EXPECT_EQ(m_boxes.titles[0], Localizer::GetString(9110399).GetText());
}

// Randomising draws four paints and a badge, and a pattern only on race tab 4; with no paint
// or no badge for the race nothing is drawn and the chapter stays.
TEST_F(ArmyPainterEditingTest, RandomiseDrawsFromItsOwnGenerator)
{
    struct Case
    {
        const char* what;
        int32_t race;
        bool noPaints;
        bool noBadges;
        uint32_t draws;
    };
    // Tab 4 draws four paints, a badge and a pattern, 6 in all; tab 6 leaves out the pattern and
    // draws 5. When paints or badges are missing the draw is given up before the first number, so
    // the count is 0 and not a part of 6.
    const Case cases[] = {
        {"race tab 4", 4, false, false, 6},
        {"race tab 6", 6, false, false, 5},
        {"no paints", 4, true, false, 0},
        {"no badge for the race", 4, false, true, 0},
    };
    for (const Case& c : cases)
    {
        ArmyPainterData data = Data();
        // Race six has only a built-in chapter in Data, and with that selected the button would
        // offer a new chapter instead of drawing.
        data.userChapters[kRaceSix] = {NamedChapter(u"six")};
        data.userChapters[kRaceSix][0].SetUsableRace(kRaceSix);
        if (c.noPaints)
        {
            data.paints.clear();
        }
        if (c.noBadges)
        {
            data.defaultBadges = {MakeBadge("elsewhere", {kOtherRace})};
        }
        const std::unique_ptr<ArmyPainter> painter = MakeEditor(data);
        painter->SetRace(c.race);
        ASSERT_TRUE(painter->GetChapterSelector()->IsUserChapterSelected()) << c.what;
        const Chapter before = painter->GetChapter();
        testsupport::TraceCapture traces("Randomise -- nothing to draw from");
        Click(*painter, "/heroes_mc/random_btn");
        EXPECT_EQ(painter->GetRandomDrawCount(), c.draws) << c.what;
        EXPECT_EQ(traces.Count(), c.draws == 0 ? 1u : 0u) << c.what;
        if (c.draws == 0)
        {
            EXPECT_EQ(painter->GetChapter(), before) << c.what;
            continue;
        }
        const Chapter& made = painter->GetChapter();
        EXPECT_EQ(made.keyName, before.keyName) << c.what;
        // The result is usable by the race of the tab and no other: {40} on tab 4, {60} on tab 6.
        EXPECT_EQ(made.usableRaces, std::vector<uint8_t>{ArmyPainter::RaceIdOfIndex(c.race)});
        EXPECT_TRUE(c.race == 4 ? made.pattern >= 1 && made.pattern <= 4 : made.pattern == 1);
        for (int32_t paint : made.paintIndex)
        {
            EXPECT_TRUE(paint >= 0 && paint < 7) << c.what;
        }
        EXPECT_NE(made.badgePath, "d1") << c.what;  // not a badge of the race
    }
}

// 350 user chapters refuse a new one with a box; 349 open the name input, whose name makes a
// chapter that is selected; accepting counts "MP_UseArmyPainter" once per visit.
TEST_F(ArmyPainterEditingTest, NewChaptersAndTheirAchievement)
{
    {
        // 350 is the full list, so the click leads to a message box and no name is asked for.
        const std::unique_ptr<ArmyPainter> painter = MakeEditor(Data(350));
        Click(*painter, Panel("add_btn"));
        EXPECT_EQ(m_inputs.GetPendingCount(), 0u);
        ASSERT_EQ(m_boxes.titles.size(), 1u);
        EXPECT_EQ(m_boxes.titles[0], Localizer::GetString(9110397).GetText());
    }
    CountingAchievements achievements;
    // The counting achievements go in before ModAchievement is created and come out after it is
    // destroyed, so that it has them for its whole life.
    Net::AchievementInterface::Install(&achievements);
    ModAchievement::Create(true);
    const std::unique_ptr<ArmyPainter> painter = MakeEditor(Data(349));
    Click(*painter, Panel("add_btn"));
    ASSERT_EQ(m_inputs.GetPendingCount(), 1u);
    // The handler is called straight with button 1 and the name, standing in for the player's
    // answer.
    painter->OnNewChapterName(1, LocString(std::u16string_view(u"Ashen Host")));
    m_inputs.Close();
    EXPECT_TRUE(painter->IsChapterCreated());
    ASSERT_EQ(painter->GetData().userChapters.at(kRaceFour).size(), 350u);
    EXPECT_EQ(painter->GetChapter().keyName, u"Ashen Host");
    // The new chapter goes to the end of the user chapters: 350 of them, the last at index 349.
    EXPECT_EQ(painter->GetChapterSelector()->GetSelectedIndex(), 349);
    painter->SetVisible(true);
    Click(*painter, "/heroes_mc/accept_btn");
    // The second visit makes no chapter, and accepting it leaves the total at 1.
    painter->SetVisible(true);
    Click(*painter, "/heroes_mc/accept_btn");
    EXPECT_EQ(achievements.added[ArmyPainter::kUseArmyPainterAchievement], 1);
    EXPECT_FALSE(painter->IsChapterCreated());
    ModAchievement::Destroy();
    Net::AchievementInterface::Install(nullptr);
}

// Deleting asks first; button 1 removes the selected user chapter and selects the list's
// first entry.
TEST_F(ArmyPainterEditingTest, DeletingTheSelectedChapter)
{
    const std::unique_ptr<ArmyPainter> painter = MakeEditor(Data());
    painter->GetChapterSelector()->SelectUIIndex(1);
    Click(*painter, Panel("delete_btn"));
    ASSERT_EQ(m_boxes.titles.size(), 1u);
    EXPECT_EQ(m_boxes.titles[0], Localizer::GetString(9110401).GetText());
    painter->OnDeleteChapterAnswer(0, 2);
    EXPECT_EQ(painter->GetData().userChapters.at(kRaceFour).size(), 3u);
    painter->OnDeleteChapterAnswer(0, 1);
    const std::vector<Chapter>& left = painter->GetData().userChapters.at(kRaceFour);
    ASSERT_EQ(left.size(), 2u);
    // mineb, at index 1, is gone and minec has moved into its place.
    EXPECT_EQ(left[1].keyName, u"minec");
    // The drop-down shows the built-in chapter first.
    EXPECT_EQ(painter->GetChapter().keyName, u"builtin");
}

// The fifth picture of the popup goes to column 0 of the second row.
TEST_F(ArmyPainterEditingTest, TheFifthMaterialStartsTheSecondRow)
{
    ArmyPainterData data = Data();
    // Six badges give the popup its second badge row, which the fifth cell needs.
    data.defaultBadges.assign(6, MakeBadge("b", {kRaceFour}));
    const std::unique_ptr<ArmyPainter> painter = MakeEditor(data);
    int32_t row = 0;
    int32_t column = 0;
    // row and column are the place for the next cell and are moved on by the call. The fourth call
    // fills (0, 3) and wraps to (1, 0); the fifth fills that cell.
    const std::pair<int32_t, int32_t> expected[] = {{0, 1}, {0, 2}, {0, 3}, {1, 0}, {1, 1}};
    for (const auto& [nextRow, nextColumn] : expected)
    {
        painter->AddMaterialCell(row, column, 0.0f, 0.0f, false, {u"name", "pic"});
        EXPECT_EQ(row, nextRow);
        EXPECT_EQ(column, nextColumn);
    }
    EXPECT_TRUE(painter->GetBadgeRows()[1].cells[0].button->IsVisible());
}

// A badge in neither list has palette index 0; custom badges come before default ones.
TEST_F(ArmyPainterEditingTest, BadgePaletteIndices)
{
    ArmyPainterData data = Data();
    data.customBadges = {"c0"};
    const std::unique_ptr<ArmyPainter> painter = MakeEditor(data);
    // With c0 in front the defaults start at 1; d1 is counted although race four can't use it, so
    // d2 is 3. Index 0 is shared by c0 and a path that is in no list.
    const std::pair<const char*, int32_t> cases[] = {{"c0", 0}, {"d0", 1}, {"d2", 3}, {"none", 0}};
    for (const auto& [path, index] : cases)
    {
        Chapter chapter;
        chapter.badgePath = path;
        EXPECT_EQ(painter->GetBadgePaletteIndex(chapter), index) << path;
    }
}

// The race drop-down gets two texts per race, the name first; the icon goes to the movie.
TEST_F(ArmyPainterEditingTest, TheRaceListHasTwoTextsPerRace)
{
    ArmyPainterData data = Data();
    FrontEndRace other;
    other.raceId = kRaceSix;
    other.displayName = u"Sollun";
    other.armyPainterIcon = "icons/sollun";
    data.races.push_back(other);
    const std::unique_ptr<ArmyPainter> painter = MakeEditor(data);
    painter->PopulateRaceList();
    GFxPtr<GFxMovieView> view(painter->GetMovieView());
    const GFxJournalEntry* list =
        view->GetJournal().Last(GFxJournalKind::Invoke, "Receive_PopulateDropDownListWithImage");
    ASSERT_NE(list, nullptr);
    // Two leading values and then a name and a picture per race: 2 + 2 * 2 = 6.
    ASSERT_EQ(list->args.size(), 6u);
    EXPECT_EQ(list->args[0].GetNumber(), 0.0);
    EXPECT_EQ(list->args[1].GetStringW(), u"");
    EXPECT_EQ(list->args[2].GetStringW(), u"Nethrax");
    EXPECT_EQ(list->args[3].GetStringW(), u"img://DATA:UI\\Textures\\icons/nethrax");
    EXPECT_EQ(list->args[4].GetStringW(), u"Sollun");
    EXPECT_EQ(list->args[5].GetStringW(), u"img://DATA:UI\\Textures\\icons/sollun");
    // The movie's text holds two numbers with a semicolon; the second one is the race tab. A text
    // that can't be read this way leads to tab 0, as "nonsense" does below.
    painter->OnRaceSelected("0;6");
    EXPECT_EQ(painter->GetRaceIndex(), 6);
    const GFxJournalEntry* icon =
        view->GetJournal().Last(GFxJournalKind::Invoke, "Receive_SetRaceIcon");
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(icon->args[0].GetString(), "img://DATA:UI\\Textures\\icons/sollun");
    painter->OnRaceSelected("nonsense");
    EXPECT_EQ(painter->GetRaceIndex(), 0);
}
}  // namespace

namespace
{
// The sample mod's races stand on the painter's race tabs 0 (Vendrake) and 4 (Ordovar, the
// editable tab): a chapter made there belongs to "ordovar", and the preview shows the first
// squad of the race's unit list on the painter's own stage page.
TEST(ArmyPainterSample, TheSampleRacesHaveTabsAndTheEditableTabPreviewsItsUnit)
{
    // The steps have an order: the bag kinds and the alias are needed before the database is set
    // up and loaded, and both managers are created first as well. The end of the test takes them
    // down after the database.
    const std::string sample = std::string(AFL2_SAMPLE_DATA) + "/Simulation/Attrib";
    ASSERT_TRUE(GameBlueprints::RegisterGameBagKinds());
    fs::FilePath::AddAlias("BagSample", "folder", sample, 0);
    ASSERT_TRUE(ModifierManager::Create());
    ASSERT_TRUE(FamilyManager::Create("BagSample:"));
    PropertyBagGroupManager& database = PropertyBagGroupManager::Create();
    GameBlueprints::SetUpDatabase(database, "BagSample:");
    EXPECT_TRUE(database.LoadAll());
    {
        // The block keeps setup, stage and factory inside the life of the database, whose groups
        // the races and the stage use.
        ModSetup setup;
        ASSERT_EQ(RaceBlueprintLoader::LoadRaces(setup, database), 2u);
        ModSetup::SetInstance(&setup);
        // Its destructor clears the shared pointer even when an ASSERT leaves the test early. It
        // is declared after setup and so runs first, while setup is still alive.
        struct Uninstall
        {
            ~Uninstall() { ModSetup::SetInstance(nullptr); }
        } uninstall;
        EXPECT_EQ(ArmyPainter::RaceIdOfIndex(0), 0);  // vendrake
        EXPECT_EQ(ArmyPainter::RaceIdOfIndex(4), 1);  // ordovar
        // The sample has no race on these tabs, and they report that rather than an id of 0, which
        // is a real race here.
        for (const int32_t tab : {1, 2, 3, 5, 6})
        {
            EXPECT_EQ(ArmyPainter::RaceIdOfIndex(tab), FactionRaceIds::kNoRace) << tab;
        }
        const uint8_t editable = ArmyPainter::RaceIdOfIndex(4);
        EXPECT_EQ(setup.GetRaceName(editable), "ordovar");
        const std::vector<FrontEndRace> races = FrontEndRaceSource::Instance().GetRaces();
        const FrontEndRace* race = FindFrontEndRace(races, editable);
        ASSERT_NE(race, nullptr);
        ASSERT_EQ(race->painterUnits.size(), 2u);
        EXPECT_EQ(race->painterUnits[0].squad, database.GetGroup("sbps\\ordovar\\quarry_line"));

        // Declared before the stage, so it outlives it; its log shows which animator the stage
        // asked for.
        stagetest::RecordingFactory factory;
        FrontEndModelScene stage(256, 256);
        ASSERT_TRUE(stage.Load(Dictionary::Instance().GetKey("army_painter"), "ui\\window"));
        EXPECT_EQ(stage.ShowSquad(race->painterUnits[0].squad, -1, u"ordovar_iron_guard"), 1);
        ASSERT_EQ(stage.GetModelCount(), 1u);
        EXPECT_EQ(factory.logs[0]->animator, "art\\races\\ordovar\\troops\\quarry_slinger");
        EXPECT_FLOAT_EQ(stage.GetCameraFov(), 40.0f);  // the painter page's default
    }
    // With setup no longer installed and the database gone, tab 4 has no race again, as checked
    // below.
    PropertyBagGroupManager::Destroy();
    GameBlueprints::UnregisterGameBagKinds();
    EXPECT_EQ(ArmyPainter::RaceIdOfIndex(4), FactionRaceIds::kNoRace);
    FamilyManager::Destroy();
    ModifierManager::Destroy();
    fs::FilePath::RemoveAlias("BagSample");
}
}  // namespace
