/*
 * Checks, against a recording movie view, which calls the War Room helpers send to their movie, in
 * what order and with which values. Most tests build a fresh host, call a helper, and then read
 * the view's journal back through the small lookup functions at the top. Widgets bound to the
 * host's movie stand for the clips, and where a helper asks the movie a question the test sets the
 * answer beforehand. Further down, the tutorial tests run Lua text through the page reader and
 * compare the flat value list it fills, without a movie.
 */
#include "game/game/src/frontend/scaleformfrontend/warroomcalls.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/localizer/localizer.h"
#include "engine/murmel/audiodriver.h"
#include "engine/murmel/murmel.h"
#include "formtestsupport.h"
#include "frontendaudiotest.h"
#include "game/game/src/frontend/scaleformfrontend/frontendsounds.h"
#include "game/game/src/frontend/scaleformfrontend/screenmoviecalls.h"
#include "game/scaleform/sfbutton.h"
#include "game/scaleform/sfimage.h"
#include "game/scaleform/sftext.h"
#include "game/scaleform/sfwidget.h"

namespace
{
using namespace FEHelpers;
using formtest::RecordedMovie;

// Looks only at the latest call of the method, so a test that sends it twice sees the second one.
// A method that was never invoked gives an empty list, which lets a caller compare the size with 0
// instead of handling a null pointer.
std::vector<GFxStoredValue> ArgsOf(const RecordedMovie& host, const char* method)
{
    const auto* args = host.Recording().LastInvokeArgs(method);
    return args != nullptr ? *args : std::vector<GFxStoredValue>{};
}

// The invokes the view recorded, oldest first.
std::vector<GFxJournalEntry> Invokes(const RecordedMovie& host)
{
    // The entries are copied out, so a list taken here does not grow when a later call adds to the
    // journal. Other journal kinds are dropped, which makes an index in the result a position
    // among invokes only.
    std::vector<GFxJournalEntry> invokes;
    host.Recording().GetJournal().ForEach(
        [&invokes](const GFxJournalEntry& entry)
        {
            if (entry.kind == GFxJournalKind::Invoke)
            {
                invokes.push_back(entry);
            }
        });
    return invokes;
}

// The y each "Receive_SetMovieClipY" gave a clip, in order.
std::vector<std::pair<std::string, double>> PlacedYs(const RecordedMovie& host)
{
    std::vector<std::pair<std::string, double>> placed;
    for (const GFxJournalEntry& entry : Invokes(host))
    {
        // The size check comes before both arguments are read, so a call of another shape is
        // skipped rather than indexed past its end.
        if (entry.name == "Receive_SetMovieClipY" && entry.args.size() == 2)
        {
            placed.emplace_back(entry.args[0].GetString(), entry.args[1].GetNumber());
        }
    }
    return placed;
}

// Walks the running y through rows with a header, without one, and with nothing in them. The order
// of the placements is checked along with their values, because the expected list is compared as a
// whole.
TEST(WarRoomCalls, SurvivalInventoryRowsStackBelowTheTitle)
{
    RecordedMovie host;
    SFWidget* title = host.movie.AddBoundWidget(new SFWidget(&host.movie, "/title"));
    SFWidget* header = host.movie.AddBoundWidget(new SFWidget(&host.movie, "/weapons_header"));
    SFWidget* line0 = host.movie.AddBoundWidget(new SFWidget(&host.movie, "/weapons0"));
    SFWidget* line1 = host.movie.AddBoundWidget(new SFWidget(&host.movie, "/weapons1"));
    SFWidget* bare = host.movie.AddBoundWidget(new SFWidget(&host.movie, "/bare0"));
    // The recording view has no real clip to measure, so the title's position is set as the answer
    // to the query. The pair is x then y: the 40 is where the first row starts, and the 5 appears
    // in no placement.
    host.Recording().SetArrayAnswer("Receive_GetMovieClipPosition",
                                    GFxStoredValue::String("/title"),
                                    {GFxStoredValue::Number(5.0), GFxStoredValue::Number(40.0)});
    // The last row has neither header nor lines and adds no height: the bottom is 284 + 89 = 373,
    // straight after the bare line.
    const float bottom = WarRoom::LayOutSurvivalInventory(
        &host.movie, title, {{header, {line0, line1}}, {nullptr, {bare}}, {nullptr, {}}});
    // 40, header +66, two lines +89 each, a row without header, one line +89.
    const std::vector<std::pair<std::string, double>> expected = {
        {"/weapons_header", 40.0}, {"/weapons0", 106.0}, {"/weapons1", 195.0}, {"/bare0", 284.0}};
    EXPECT_EQ(PlacedYs(host), expected);
    EXPECT_FLOAT_EQ(bottom, 373.0f);
    const auto changed = ArgsOf(host, "OnInventoryLayoutChanged");
    ASSERT_EQ(changed.size(), 1u);
    // The movie is told a height 20 larger than the returned bottom: 373 + 20 = 393. A change to
    // that margin has to be made here as well, since the return value does not include it.
    EXPECT_EQ(changed[0].GetNumber(), 393.0);

    // A title that gives no position starts at the top.
    RecordedMovie other;
    SFWidget* lone = other.movie.AddBoundWidget(new SFWidget(&other.movie, "/lone0"));
    EXPECT_FLOAT_EQ(WarRoom::LayOutSurvivalInventory(&other.movie, nullptr, {{nullptr, {lone}}}),
                    89.0f);
    EXPECT_EQ(PlacedYs(other).front().second, 0.0);
}

// The empty subclass gives the tooltip test a suite name of its own while it keeps the audio
// fixture's set-up, which the play count check below relies on.
class TraitTooltipTest : public formtest::FrontEndAudioTest
{
};

TEST_F(TraitTooltipTest, OnlyTheFourteenTraitSlotsShowATooltip)
{
    // The cases sit on both edges of the range: 0 and 13 are the first and last slots that show,
    // while 14 and -1 lie just outside. The minion flag varies as well, since it picks the
    // function but must not change the range.
    const struct
    {
        int32_t slot;
        bool minion;
        bool shown;
    } cases[] = {{0, false, true},
                 {13, true, true},
                 {7, false, true},
                 {14, false, false},
                 {-1, true, false}};
    for (const auto& c : cases)
    {
        RecordedMovie host;
        // Play counts outlive the host made for each case, so they are cleared here; otherwise the
        // second case would count the first one's sound too.
        murmel::clearPlayedNames();
        EXPECT_EQ(WarRoom::ShowTraitTooltip(&host.movie, c.slot, c.minion), c.shown) << c.slot;
        EXPECT_EQ(murmel::getPlayCount("ui/fe/x_x_ui_mouse_rollover"), c.shown ? 1 : 0);
        const char* function = c.minion ? "ShowMinionTraitTooltip" : "ShowTraitTooltip";
        const auto args = ArgsOf(host, function);
        // A refused slot must leave no arguments behind and play no rollover sound. For a shown
        // one the slot number is the single argument, as the minion choice is already carried by
        // the function's name.
        ASSERT_EQ(args.size(), c.shown ? 1u : 0u) << c.slot;
        if (c.shown)
        {
            EXPECT_EQ(args[0].GetNumber(), static_cast<double>(c.slot));
        }
    }
}

TEST(WarRoomCalls, TraitsAndHidingTooltips)
{
    RecordedMovie host;
    WarRoom::AddTrait(&host.movie, false, u"Iron Will", u"+10% health", u"rank 2", "trait_icon",
                      true);
    // Empty texts and an empty icon still send six values, so the argument positions stay the same
    // for a trait with nothing but a name.
    WarRoom::AddTrait(&host.movie, true, u"Swarm", u"", u"", "", false);
    const auto trait = ArgsOf(host, "AddTrait");
    ASSERT_EQ(trait.size(), 6u);
    EXPECT_EQ(trait[0].GetStringW(), u"Iron Will");
    // The second value is an empty narrow string that comes from none of the texts passed in. It
    // holds a position between the name and the description, so dropping it would shift the
    // remaining four values.
    EXPECT_EQ(trait[1].GetType(), GFxValue::String);
    EXPECT_EQ(trait[1].GetString(), "");
    EXPECT_EQ(trait[2].GetStringW(), u"+10% health");
    EXPECT_EQ(trait[3].GetStringW(), u"rank 2");
    EXPECT_EQ(trait[4].GetString(), "trait_icon");
    EXPECT_TRUE(trait[5].GetBool());
    EXPECT_EQ(ArgsOf(host, "AddMinionTrait").size(), 6u);
    WarRoom::HideTraitTooltip(&host.movie);
    WarRoom::HideWargearTooltip(&host.movie);
    WarRoom::HideAbilityTraitTooltip(&host.movie);
    for (const char* function :
         {"HideTraitTooltip", "HideWargearTooltip", "HideAbilityTraitTooltip"})
    {
        EXPECT_EQ(host.Recording().InvokeCount(function), 1u) << function;
    }
}

TEST(WarRoomCalls, HeroSlotPathsAndTheDeploymentAnswer)
{
    // The index is padded to two digits, so 0 to 99 are valid and 7 becomes "07". An index outside
    // that range gives an empty path, and an empty child name gives the slot's own path without a
    // trailing slash.
    EXPECT_EQ(WarRoom::HeroSlotPath(0), "/hero_00");
    EXPECT_EQ(WarRoom::HeroSlotPath(7, "select_btn"), "/hero_07/select_btn");
    EXPECT_EQ(WarRoom::HeroSlotPath(42, ""), "/hero_42");
    EXPECT_EQ(WarRoom::HeroSlotPath(-1), "");
    EXPECT_EQ(WarRoom::HeroSlotPath(100), "");

    const struct
    {
        int32_t value;
        double sent;
    } cases[] = {{1, 0.0}, {0, 1.0}, {2, 1.0}, {-1, 1.0}};
    for (const auto& c : cases)
    {
        RecordedMovie host;
        WarRoom::SetDeploymentSelection(&host.movie, 3, c.value);
        const auto args = ArgsOf(host, "Receive_SetDropDownSelection");
        ASSERT_EQ(args.size(), 2u);
        // The types are checked apart from the values because the movie must receive numbers here,
        // not booleans.
        EXPECT_EQ(args[0].GetType(), GFxValue::Number);
        EXPECT_EQ(args[0].GetNumber(), 3.0);
        EXPECT_EQ(args[1].GetType(), GFxValue::Number);
        EXPECT_EQ(args[1].GetNumber(), c.sent) << c.value;
    }
}

TEST(WarRoomCalls, StarMapMarkerAndInfoPanel)
{
    RecordedMovie host;
    WarRoom::SetMarkerXOffset(&host.movie, 12.5, -3.0);
    const auto offset = ArgsOf(host, "Receive_SetMarkerXOffset");
    ASSERT_EQ(offset.size(), 2u);
    EXPECT_EQ(offset[0].GetNumber(), 12.5);
    EXPECT_EQ(offset[1].GetNumber(), -3.0);
    SFWidget* hovered = host.movie.AddBoundWidget(new SFWidget(&host.movie, "/planet_3"));
    WarRoom::HideInfoPanel(&host.movie, hovered, "/info_panel");
    // The button goes back to "up" before the panel is hidden.
    const std::vector<GFxJournalEntry> entries = Invokes(host);
    // The list's size serves as "not found", since no valid index can equal it. The two ASSERT_LT
    // checks below rule it out before either index is used on the list.
    size_t frame = entries.size();
    size_t hide = entries.size();
    for (size_t i = 0; i < entries.size(); ++i)
    {
        // Keeps the first frame change, because the index is replaced only while it still holds
        // the "not found" value. The line after it keeps the last hide instead.
        frame = entries[i].name == "Receive_SetFrame" && frame == entries.size() ? i : frame;
        hide = entries[i].name == "Receive_HideInfoPanel" ? i : hide;
    }
    ASSERT_LT(frame, entries.size());
    ASSERT_LT(hide, entries.size());
    EXPECT_LT(frame, hide);
    EXPECT_EQ(entries[frame].args[0].GetString(), "/planet_3");
    EXPECT_EQ(entries[frame].args[1].GetString(), "up");
    EXPECT_EQ(entries[hide].args[0].GetString(), "/info_panel");
    // With no hovered button there is no frame to reset, but the panel must still be hidden, which
    // brings the total to two.
    WarRoom::HideInfoPanel(&host.movie, nullptr, "/info_panel");
    EXPECT_EQ(host.Recording().InvokeCount("Receive_HideInfoPanel"), 2u);
}

TEST(WarRoomCalls, BriefingListsAreCounted)
{
    RecordedMovie host;
    WarRoom::Briefing briefing;
    briefing.title = u"Ash Fields";
    briefing.first = {u"a", u"b"};
    briefing.second = {};
    briefing.picture = "briefing_ash";
    briefing.pairs = {{u"Reward", u"200"}};
    WarRoom::UpdateBriefing(&host.movie, briefing);
    const auto args = ArgsOf(host, "Receive_UpdateBriefing");
    // The eight values are the title, the count 2 with its two texts, the count 0 of the empty
    // second list, the picture, and one pair as two values. An empty list still sends its count,
    // so what follows it can be found; the pairs come last and have no count.
    ASSERT_EQ(args.size(), 8u);
    EXPECT_EQ(args[0].GetStringW(), u"Ash Fields");
    EXPECT_EQ(args[1].GetNumber(), 2.0);
    EXPECT_EQ(args[2].GetStringW(), u"a");
    EXPECT_EQ(args[3].GetStringW(), u"b");
    EXPECT_EQ(args[4].GetNumber(), 0.0);
    EXPECT_EQ(args[5].GetType(), GFxValue::String);
    EXPECT_EQ(args[5].GetString(), "briefing_ash");
    EXPECT_EQ(args[6].GetStringW(), u"Reward");
    EXPECT_EQ(args[7].GetStringW(), u"200");

    WarRoom::PopulateDescriptionScrollbox(&host.movie, u"Wargear found");
    const auto reward = ArgsOf(host, "Receive_PopulateDescriptionScrollbox");
    ASSERT_EQ(reward.size(), 1u);
    EXPECT_EQ(reward[0].GetStringW(), u"Wargear found");
}

// Only an entry that was visible and is hidden after the refresh shows its marker.
TEST(WarRoomCalls, EntryMarkersShowWhereAnEntryWentAway)
{
    RecordedMovie host;
    std::vector<SFWidget*> entries;
    std::vector<SFWidget*> markers;
    for (int i = 0; i < 4; ++i)
    {
        entries.push_back(host.movie.AddBoundWidget(
            new SFWidget(&host.movie, ("/entry" + std::to_string(i)).c_str())));
        markers.push_back(new SFWidget(&host.movie, ("/marker" + std::to_string(i)).c_str()));
        // The marker is handed to the movie with AddWidget, without the binding the entries get;
        // the checks below read only its visible state.
        host.movie.AddWidget(markers.back());
    }
    entries[2]->SetVisible(false);
    // A null entry is allowed and is noted as not visible, so it can never count as having gone
    // away. The null marker keeps both lists the same length.
    entries.push_back(nullptr);
    markers.push_back(nullptr);
    // The state has to be noted before the refresh, because afterwards a hidden entry no longer
    // tells whether it was visible earlier. Entry 2 was already hidden here, so its marker stays
    // hidden whatever happens next.
    const std::vector<bool> before = WarRoom::NoteVisibleEntries(entries);
    EXPECT_EQ(before, (std::vector<bool>{true, true, false, true, false}));
    entries[1]->SetVisible(false);  // went away
    entries[2]->SetVisible(true);   // came back
    WarRoom::ShowMarkersOfHiddenEntries(before, entries, markers);
    EXPECT_FALSE(markers[0]->IsVisible());
    EXPECT_TRUE(markers[1]->IsVisible());
    EXPECT_FALSE(markers[2]->IsVisible());
    EXPECT_FALSE(markers[3]->IsVisible());
    // Lists of different lengths compare over the shorter.
    WarRoom::ShowMarkersOfHiddenEntries({true}, entries, {});
}

TEST(WarRoomCalls, ClearingARowRemovesItsDuplicatedLines)
{
    RecordedMovie host;
    InventoryRow row(&host.movie, "slot_armor");
    ASSERT_NE(row.GetSlot(9), nullptr);  // lines 0 to 2
    const size_t widgets = host.movie.GetWidgetCount();
    // Each slot owns six widgets, so three lines of four slots make 72; after the clear that keeps
    // the first line, 24 are left.
    EXPECT_EQ(widgets, 3u * InventoryRow::kSlotsPerLine * 6u);
    row.Clear(true);
    EXPECT_EQ(row.GetLineCount(), 1u);
    EXPECT_EQ(host.movie.GetWidgetCount(), InventoryRow::kSlotsPerLine * 6u);
    EXPECT_EQ(host.Recording().InvokeCount("Receive_RemoveMovieClip"), 2u);
    const auto last = ArgsOf(host, "Receive_RemoveMovieClip");
    ASSERT_EQ(last.size(), 1u);
    EXPECT_EQ(last[0].GetString(), "/scrollbox/content/slot_armor2");
    row.Clear(false);
    EXPECT_EQ(row.GetLineCount(), 0u);
    EXPECT_EQ(host.movie.GetWidgetCount(), 0u);
    EXPECT_EQ(host.Recording().InvokeCount("Receive_RemoveMovieClip"), 2u);
    // The row grows again from line 0.
    ASSERT_NE(row.GetSlot(4), nullptr);
    EXPECT_EQ(row.GetLineCount(), 2u);
}

TEST(WarRoomCalls, NoViewSendsNothing)
{
    // Covers two separate cases: a movie object that has no view, and a null movie pointer. The
    // helpers must return quietly in both, and SendValues reports false because nothing was sent.
    SFMovie movie(nullptr, "none");
    EXPECT_FLOAT_EQ(WarRoom::LayOutSurvivalInventory(&movie, nullptr, {}), 0.0f);
    WarRoom::SetDeploymentSelection(&movie, 1, 1);
    WarRoom::UpdateBriefing(&movie, {});
    WarRoom::SetMarkerXOffset(nullptr, 1.0, 2.0);
    EXPECT_FALSE(SendValues(&movie, "Receive_X", {}));
    EXPECT_FALSE(SendValues(nullptr, "Receive_X", {}));
}
}  // namespace

namespace
{
// The list starts with one marker value, so a caller can tell a refused read, which leaves it in
// place, from one that replaced the contents. The result flag is optional.
std::vector<GFxStoredValue> Tutorial(const char* text, bool* ok = nullptr)
{
    std::vector<GFxStoredValue> values = {GFxStoredValue::String("untouched")};
    const bool read = WarRoom::ReadTutorialPages(text, "tutorial", values);
    if (ok != nullptr)
    {
        *ok = read;
    }
    return values;
}

TEST(WarRoomTutorial, PagesBecomeOneValueList)
{
    bool ok = false;
    // Covers both title forms, a plain text and a localizer id given as a number or as "$" with
    // digits. The second page leaves out its button title and widgets, and the "movie" widget has
    // a type the reader does not know.
    const auto values = Tutorial(R"(
        bridge_tutorial_data = {
          { page_title = "Squads", button_title = 9100607,
            widgets = {
              { type = "text", data = "Drag a squad", x_pos = 10, y_pos = 20 },
              { type = "image", data = "tutorial/drag", x_pos = 30, y_pos = 40 },
              { type = "movie", data = "x", x_pos = 1, y_pos = 2 },
            } },
          { page_title = "$2933" },
        })",
                                 &ok);
    ASSERT_TRUE(ok);
    // The list opens with the page count; each page then gives its title, button title and widget
    // count. A text widget is 0 and an image 1, each followed by data, x and y, while an unknown
    // type is a lone -1. That makes 1 + 3 + 4 + 4 + 1 + 3 = 16 values, with an empty text and a 0
    // for what the second page leaves out.
    const std::vector<GFxStoredValue> expected = {
        GFxStoredValue::Number(2),
        GFxStoredValue::StringW(u"Squads"),
        GFxStoredValue::StringW(Localizer::GetString(9100607).c_str()),
        GFxStoredValue::Number(3),
        GFxStoredValue::Number(0),
        GFxStoredValue::StringW(u"Drag a squad"),
        GFxStoredValue::Number(10),
        GFxStoredValue::Number(20),
        GFxStoredValue::Number(1),
        GFxStoredValue::String("tutorial/drag"),
        GFxStoredValue::Number(30),
        GFxStoredValue::Number(40),
        GFxStoredValue::Number(-1),
        GFxStoredValue::StringW(Localizer::GetString(2933).c_str()),
        GFxStoredValue::StringW(u""),
        GFxStoredValue::Number(0),
    };
    ASSERT_EQ(values.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
    {
        EXPECT_TRUE(values[i] == expected[i]) << "value " << i;
    }
}

// A file that is not a page list, or too long a one, leaves the list as it was.
TEST(WarRoomTutorial, BadFilesAreRefused)
{
    std::string tooMany = "bridge_tutorial_data = {";
    // The "<=" makes one page more than the limit, the smallest count that must be refused. The
    // widget loop below does the same within a single page.
    for (size_t i = 0; i <= WarRoom::kMaxTutorialPages; ++i)
    {
        tooMany += "{},";
    }
    tooMany += "}";
    std::string tooManyWidgets = "bridge_tutorial_data = {{ widgets = {";
    for (size_t i = 0; i <= WarRoom::kMaxTutorialWidgets; ++i)
    {
        tooManyWidgets += "{ type = 'text' },";
    }
    tooManyWidgets += "}}}";
    // The cases go from text that does not parse, through a missing or wrongly typed table at each
    // level, to scripts that misbehave. The os.exit call must not end the test program, and the
    // endless loop must be broken off by the reader for the test to finish at all.
    const std::string cases[] = {
        "this is not lua",
        "x = 1",
        "bridge_tutorial_data = 5",
        "bridge_tutorial_data = { 5 }",
        "bridge_tutorial_data = { { widgets = 3 } }",
        "bridge_tutorial_data = { { widgets = { 7 } } }",
        "bridge_tutorial_data = { os.exit() }",
        "while true do end",
        tooMany,
        tooManyWidgets,
    };
    for (const std::string& text : cases)
    {
        // Starts as true so that the false checked below has to come from the read itself.
        bool ok = true;
        const auto values = Tutorial(text.c_str(), &ok);
        EXPECT_FALSE(ok) << text.substr(0, 60);
        ASSERT_EQ(values.size(), 1u);
        EXPECT_EQ(values[0].GetString(), "untouched");
    }
    bool ok = false;
    // An empty page table is not an error, unlike the cases above: the read succeeds.
    EXPECT_EQ(Tutorial("bridge_tutorial_data = {}", &ok).size(), 1u);
    EXPECT_TRUE(ok);
}

TEST(WarRoomTutorial, CampaignNamesStayInTheCampaignFolder)
{
    std::vector<GFxStoredValue> values;
    // A name must be a single folder name: empty and dot names, both kinds of slash and a drive
    // prefix are refused, and the value list stays empty.
    for (const char* name : {"", ".", "..", "../x", "a/b", "a\\b", "C:x"})
    {
        EXPECT_FALSE(WarRoom::LoadTutorialPages(name, values)) << name;
    }
    EXPECT_TRUE(values.empty());
}
}  // namespace

namespace
{
TEST(WarRoomCalls, HeroSlotWidgetsBelowTheSlot)
{
    RecordedMovie host;
    const WarRoom::HeroSlotWidgets slot = WarRoom::CreateHeroSlot(&host.movie, 3, "select_btn");
    const struct
    {
        const SFWidget* widget;
        const char* path;
    } expected[] = {
        {slot.slot, "/hero_03"},
        {slot.button, "/hero_03/select_btn"},
        {slot.portrait, "/hero_03/portrait_mc"},
        {slot.name, "/hero_03/squad_text/squad_name/hero_txt"},
        {slot.type, "/hero_03/squad_text/squad_type/hero_txt"},
        {slot.info, "/hero_03/squad_text/squad_info/hero_txt"},
        {slot.blueHighlight, "/hero_03/portrait_highlight/blue"},
        {slot.yellowHighlight, "/hero_03/portrait_highlight/yellow"},
    };
    for (const auto& e : expected)
    {
        ASSERT_NE(e.widget, nullptr) << e.path;
        EXPECT_EQ(e.widget->GetClipPath(), e.path);
        // The movie must find the very same object under the path, so the slot's widgets are
        // registered with it and not merely created.
        EXPECT_EQ(host.movie.FindWidget(e.path), e.widget);
    }
    // Leaving out the button name gives a null button while the portrait is still created, so
    // callers have to check the button before they use it.
    const WarRoom::HeroSlotWidgets plain = WarRoom::CreateHeroSlot(&host.movie, 12);
    EXPECT_EQ(plain.button, nullptr);
    ASSERT_NE(plain.portrait, nullptr);
    EXPECT_EQ(plain.portrait->GetClipPath(), "/hero_12/portrait_mc");
    const WarRoom::HeroSlotWidgets none = WarRoom::CreateHeroSlot(&host.movie, 100, "b");
    EXPECT_EQ(none.slot, nullptr);
    EXPECT_EQ(none.button, nullptr);
    // Slot 3 adds eight widgets and slot 12 seven, as it has no button. Index 100 has no valid
    // path and adds none, so the total stays at 15.
    EXPECT_EQ(host.movie.GetWidgetCount(), 8u + 7u);
}

// Every row is emptied; all but row 4 get their first line back.
TEST(WarRoomCalls, ClearingTheSurvivalInventory)
{
    RecordedMovie host;
    std::vector<InventoryRow> rows;
    for (const char* name : WarRoom::kSurvivalInventoryRows)
    {
        rows.emplace_back(&host.movie, name);
    }
    // Only row 0 gets a second line, so the single removal checked at the end belongs to it. Row 4
    // is given a line so that its count of 0 afterwards shows it was really emptied.
    ASSERT_NE(rows[0].GetSlot(5), nullptr);  // two lines
    ASSERT_NE(rows[4].GetSlot(0), nullptr);
    WarRoom::ClearSurvivalInventory(rows);
    for (size_t i = 0; i < rows.size(); ++i)
    {
        EXPECT_EQ(rows[i].GetLineCount(), i == WarRoom::kRowWithoutFirstLine ? 0u : 1u) << i;
    }
    EXPECT_EQ(host.Recording().InvokeCount("Receive_RemoveMovieClip"), 1u);
    EXPECT_STREQ(WarRoom::kWarRoomInventoryRows[5], "slot_expendable");
    EXPECT_STREQ(WarRoom::kSurvivalInventoryRows[5], "");
}
}  // namespace
