/*
 * Drives a GameLoadPanel on a recording movie view and checks what it shows through widget state,
 * the journal of calls sent to the movie, and its own description. A test first fills the
 * fixture's match info, sources and set of existing files, then calls Show, which hands them to
 * the panel; progress, waiting, completion and input come after that. Most layouts are rows of one
 * table run by a single parameterised test, the rest are tests of their own. The command line
 * options are shared by the whole process, so tests that depend on them set them first. One test
 * uses no panel and checks a movie description file on disk instead.
 */
#include "game/game/src/frontend/scaleformfrontend/gameloadpanel.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "engine/localizer/localizer.h"
#include "engine/platform/input.h"
#include "engine/platform/options.h"
#include "game/game/src/app/gameinfo/gameinfo.h"
#include "game/scaleform/sfimage.h"
#include "game/scaleform/sftext.h"
#include "game/scaleform/uicontract.h"
#include "kits/gfx/recordingmovieview.h"
#include "kits/gfx/uidesc/uidescription.h"

namespace
{
using Kind = GameInfo::PlayerKind;

// One player slot in short form. The defaults, race 1 and hero 0, lead to the one race and the one
// hero that the fixture puts in its sources; a hero index of -1 means no hero was picked.
struct SlotSpec
{
    Kind kind;
    int32_t position;
    uint32_t team;
    uint8_t raceId = 1;
    int32_t heroIndex = 0;
};

// A panel on a recording view, with sources for a map called Ash Fields. No file exists until a
// test adds its path to files, and no player exists until SetSlots runs.
struct Fixture
{
    Fixture()
        : definition(GFxNew<RecordingMovieDef>("game_load_screen.uid", 1024.0f, 768.0f)),
          view(definition->CreateInstance(true)),
          panel(view.Get())
    {
        ScenarioInfo scenario;
        scenario.SetPath("data:maps\\pvp\\ash_fields");
        info.SetScenario(scenario);
        sources.mapDisplayName = u"Ash Fields";
        sources.scenarioPath = "data:maps\\pvp\\ash_fields";
        sources.winConditionName = "annihilate";
        sources.races[1] = {"race_legion", u"Legion", {{"hero_warden", u"Warden"}}};
        sources.survivalHeroes = {{"hero_warden", u"Warden"}};
        // Each relation colour carries its own index in the blue byte, with full alpha. Entry 2 is
        // 0xFF000002, so a test can tell from a colour sent to the movie which entry the panel
        // took.
        for (size_t index = 0; index < sources.relationColours.size(); ++index)
        {
            sources.relationColours[index] = 0xFF000000u + static_cast<uint32_t>(index);
        }
        // The lambda reads files at the time of the call, so a test may fill the set after
        // construction. It holds this fixture's address: a copied fixture would still look in the
        // first one's set. Paths must match character for character, slashes included.
        sources.fileExists = [this](const std::string& path) { return files.count(path) != 0; };
    }

    // Sets the game type and the number of players before writing the slots, because the loop
    // fills players that already have to be there. Fields without a counterpart in SlotSpec, such
    // as referee, are left alone and can be set afterwards.
    void SetSlots(uint32_t type, const std::vector<SlotSpec>& slots)
    {
        info.SetGameType(type);
        info.SetPlayerCount(slots.size());
        for (size_t index = 0; index < slots.size(); ++index)
        {
            GameInfo::PlayerInfo& slot = info.GetPlayer(index);
            slot.kind = slots[index].kind;
            slot.setupPosition = slots[index].position;
            slot.team = slots[index].team;
            slot.raceId = slots[index].raceId;
            slot.heroIndex = slots[index].heroIndex;
            slot.raceName = "legion";
            // Names run P0, P1 and so on. Adding the index to the character '0' gives a digit only
            // up to index 9; index 10 would give a colon.
            slot.name = u"P" + std::u16string(1, static_cast<char16_t>(u'0' + index));
        }
    }

    RecordingMovieView& Recording() { return static_cast<RecordingMovieView&>(*view); }
    // Rows shown, by row index.
    std::vector<int32_t> ShownRows() const
    {
        std::vector<int32_t> rows;
        for (size_t index = 0; index < GameLoadPanel::kRowCount; ++index)
        {
            if (panel.GetRow(index).clip->IsVisible())
            {
                rows.push_back(static_cast<int32_t>(index));
            }
        }
        return rows;
    }
    // A path the panel has no widget for counts as not visible, so false means either hidden or
    // not found.
    bool WidgetVisible(const char* path) const
    {
        const SFWidget* widget = panel.FindWidget(path);
        return widget != nullptr && widget->IsVisible();
    }
    // The newest frame sent to a clip, 0 when none.
    int32_t LastFrame(const std::string& path)
    {
        // The whole journal is walked and each match overwrites the one before, which leaves the
        // newest. Zero can stand for no call because the bars' frames start at 1.
        int32_t frame = 0;
        Recording().GetJournal().ForEach(
            [&](const GFxJournalEntry& entry)
            {
                if (entry.kind == GFxJournalKind::Invoke && entry.name == "Receive_SetFrame" &&
                    entry.args.size() >= 2 && entry.args[0].GetString() == path)
                {
                    frame = static_cast<int32_t>(entry.args[1].GetNumber());
                }
            });
        return frame;
    }
    void Show() { panel.Show(true, info, sources); }

    // The order of these three matters: the view is made from the definition and the panel from
    // the view, and members are initialised in the order they are declared. They are destroyed in
    // reverse, so the panel goes before the view it was given.
    GFxPtr<RecordingMovieDef> definition;
    GFxPtr<GFxMovieView> view;
    GameLoadPanel panel;
    GameInfo info;
    GameLoadSources sources;
    std::set<std::string> files;
};

// Expected texts are looked up by id in the same localizer, so the tests fix which string is shown
// and not its wording.
std::u16string Text(uint32_t id)
{
    return std::u16string(Localizer::GetString(id).c_str());
}

const char* const kDefault = GameLoadPanel::kDefaultPicture;

// One row of the layout table. The test calls arrange before Show and check after it, on the same
// fixture, so whatever the panel should read during Show belongs in arrange.
struct LayoutCase
{
    const char* name;
    std::function<void(Fixture&)> arrange;
    std::function<void(Fixture&)> check;
};

const LayoutCase kLayoutCases[] = {
    {"campaign: mission and Loading/ pictures missing, the default shown",
     [](Fixture& f)
     {
         f.SetSlots(GT_SINGLEPLAYER_CAMPAIGN, {{GameInfo::LocalHuman, 0, 0}});
         f.sources.hasMission = true;
         f.sources.missionImage = "data:ui/missions/m01";
         f.files = {kDefault};
     },
     [](Fixture& f)
     {
         EXPECT_EQ(f.panel.GetLayout(), GameLoadPanel::Layout_Campaign);
         // The default is looked up and shown under its full name as it stands, unlike the
         // scenario picture, whose folder and .dds ending are added.
         EXPECT_EQ(f.panel.GetBackground()->GetImage(), kDefault);
         EXPECT_FALSE(f.WidgetVisible("/campaign_mc/tip_mc"));
     }},
    {"campaign: the scenario's Loading/ picture before the default",
     [](Fixture& f)
     {
         f.SetSlots(GT_SINGLEPLAYER_CAMPAIGN, {{GameInfo::LocalHuman, 0, 0}});
         f.sources.hasMission = true;
         f.sources.missionImage = "data:ui/missions/m01";
         // Built from the scenario path: the folder data:maps\pvp\, then Loading/, then the file
         // name ash_fields and .dds. The mix of slashes is part of the expected string. The
         // mission picture is missing from the set, so this is the next choice, ahead of the
         // default.
         f.files = {"data:maps\\pvp\\Loading/ash_fields.dds", kDefault};
     },
     [](Fixture& f)
     { EXPECT_EQ(f.panel.GetBackground()->GetImage(), "data:maps\\pvp\\Loading/ash_fields.dds"); }},
    {"campaign: no picture at all leaves the background as it was",
     [](Fixture& f)
     {
         f.SetSlots(GT_SINGLEPLAYER_CAMPAIGN, {{GameInfo::LocalHuman, 0, 0}});
         f.sources.hasMission = true;
         // Set before Show, with no file in the set: if the panel cleared the picture or set the
         // default unasked, this value would be gone.
         f.panel.GetBackground()->SetImage("earlier");
     },
     [](Fixture& f) { EXPECT_EQ(f.panel.GetBackground()->GetImage(), "earlier"); }},
    {"campaign: a mission picture path over 260 characters is refused",
     [](Fixture& f)
     {
         f.SetSlots(GT_SINGLEPLAYER_CAMPAIGN, {{GameInfo::LocalHuman, 0, 0}});
         f.sources.hasMission = true;
         f.sources.missionImage = "data:ui/missions/" + std::string(250, 'm');
         // The prefix has 17 characters, so the path is 267 long before .dds is added. The file is
         // listed as existing, which leaves the length as the only reason to pass over it and take
         // the default.
         f.files = {f.sources.missionImage + ".dds", kDefault};
     },
     [](Fixture& f) { EXPECT_EQ(f.panel.GetBackground()->GetImage(), kDefault); }},
    {"campaign: a tip with one image shows icon 0 only",
     [](Fixture& f)
     {
         f.SetSlots(GT_SINGLEPLAYER_CAMPAIGN, {{GameInfo::LocalHuman, 0, 0}});
         f.sources.hasMission = true;
         f.sources.hasMissionTip = true;
         f.sources.missionTip.images = {"tip_icon"};
     },
     [](Fixture& f)
     {
         EXPECT_TRUE(f.WidgetVisible("/campaign_mc/tip_mc"));
         EXPECT_TRUE(f.WidgetVisible("/campaign_mc/tip_mc/icon00"));
         EXPECT_FALSE(f.WidgetVisible("/campaign_mc/tip_mc/icon01"));
         EXPECT_FALSE(f.WidgetVisible("/campaign_mc/tip_mc/icon02"));
         EXPECT_EQ(f.panel.GetIconCount(), 1);
     }},
    {"free-for-all teams: even positions rows 0-3, odd rows 4-7",
     [](Fixture& f)
     {
         std::vector<SlotSpec> slots;
         for (int32_t position = 0; position < 8; ++position)
         {
             // Positions 0 to 7 get teams 0, 1, 2, 3, 0, 1, 2, 3, so positions 0 and 4 are on one
             // team.
             slots.push_back({position == 0 ? GameInfo::LocalHuman : GameInfo::RemoteHuman,
                              position, static_cast<uint32_t>(position % 4)});
         }
         f.SetSlots(GT_MULTIPLAYER_FFA_TEAM, slots);
     },
     [](Fixture& f)
     {
         // Indexed by row, with the setup position as value: row 1 holds position 2 and row 4
         // holds position 1. The slots are handed over in position order, so the panel has to do
         // the rearranging.
         const int32_t expected[8] = {0, 2, 4, 6, 1, 3, 5, 7};
         for (size_t row = 0; row < 8; ++row)
         {
             EXPECT_EQ(f.panel.GetRow(row).rowPosition, expected[row]) << "row " << row;
         }
     }},
    {"multiplayer: computer rows full at once, people's not",
     [](Fixture& f)
     {
         f.SetSlots(GT_MULTIPLAYER_SKIRMISH, {{GameInfo::LocalHuman, 0, 0},
                                              {GameInfo::LocalComputer, 1, 1},
                                              {GameInfo::RemoteComputer, 2, 1}});
     },
     [](Fixture& f)
     {
         EXPECT_EQ(f.ShownRows(), (std::vector<int32_t>{0, 1, 2}));
         // Zero means that Show sent the local player's bar no frame at all; the two computer rows
         // below got frame 100 without any update.
         EXPECT_EQ(f.LastFrame("/mp_mc/mp_status_slot_00/loading_bar"), 0);
         EXPECT_EQ(f.LastFrame("/mp_mc/mp_status_slot_01/loading_bar"), 100);
         EXPECT_EQ(f.LastFrame("/mp_mc/mp_status_slot_02/loading_bar"), 100);
         EXPECT_EQ(f.panel.GetMainBar(), f.panel.GetRow(0).loadingBar);
         // The slot itself is named P1, so this also shows that a computer player's row takes a
         // localized text in place of the slot's name.
         EXPECT_EQ(f.panel.GetRow(1).nameText->GetText().GetText(), Text(555035));
     }},
    {"survival: computer players get no row",
     [](Fixture& f)
     {
         f.SetSlots(GT_MULTIPLAYER_BASTION,
                    {{GameInfo::LocalHuman, 0, 0}, {GameInfo::RemoteComputer, 1, 0}});
     },
     [](Fixture& f)
     {
         EXPECT_EQ(f.ShownRows(), (std::vector<int32_t>{0}));
         EXPECT_FALSE(f.panel.GetMinimap()->IsVisible());
     }},
    {"perftest: the default picture whatever the game type, never waiting",
     [](Fixture& f)
     {
         f.SetSlots(GT_MULTIPLAYER_SKIRMISH, {{GameInfo::LocalHuman, 0, 0}});
         // The slots describe an ordinary skirmish, and the flag alone has to override the layout
         // that game type would get.
         f.info.SetPerfTestMode(true);
     },
     [](Fixture& f)
     {
         EXPECT_EQ(f.panel.GetLayout(), GameLoadPanel::Layout_PerfTest);
         // The set of files is empty here, so this layout shows the default without depending on
         // the file check. The campaign layout, with no file found, leaves the background alone.
         EXPECT_EQ(f.panel.GetBackground()->GetImage(), kDefault);
         EXPECT_FALSE(f.panel.IsWaitingForUser());
         EXPECT_FALSE(f.WidgetVisible("/mp_mc"));
         EXPECT_TRUE(f.WidgetVisible("/loading_mc"));
     }},
    {"replay: map and minimap, no rows, no tips",
     [](Fixture& f) {
         f.SetSlots(GT_PLAYBACK, {{GameInfo::RemoteHuman, 0, 0}, {GameInfo::RemoteHuman, 1, 1}});
     },
     [](Fixture& f)
     {
         EXPECT_EQ(f.panel.GetLayout(), GameLoadPanel::Layout_Replay);
         EXPECT_EQ(f.panel.GetBackground()->GetImage(),
                   "DATA:ui/textures/generic/fe/loading/ash_fields");
         // The fixture's win condition, annihilate, selects the minimaps_anh folder; the file name
         // is the last part of the scenario path, the same as for the background.
         EXPECT_EQ(f.panel.GetMinimap()->GetImage(),
                   "DATA:ui/textures/generic/fe/loading/minimaps_anh/ash_fields");
         EXPECT_TRUE(f.ShownRows().empty());
         EXPECT_FALSE(f.panel.GetTipsText()->IsVisible());
         EXPECT_FALSE(f.WidgetVisible("/mp_mc/status_txt"));
     }},
    {"survival: hero index -1 shows the random picture",
     [](Fixture& f) {
         f.SetSlots(GT_SINGLEPLAYER_BASTION, {{GameInfo::LocalHuman, 0, 0, 1, -1}});
     },
     [](Fixture& f)
     {
         // The same hero index of -1 has a different result in the multiplayer case that follows:
         // there the picture and the text are empty, here both say random.
         EXPECT_EQ(f.panel.GetRow(0).raceImage->GetImage(),
                   "DATA:ui/textures/generic/fe/game_load/mp_status_random");
         EXPECT_EQ(f.panel.GetRow(0).heroText->GetText().GetText(), Text(9099222));
     }},
    {"multiplayer: own team hero index -1 gives an empty picture and text",
     [](Fixture& f)
     {
         f.SetSlots(GT_MULTIPLAYER_SKIRMISH, {{GameInfo::LocalHuman, 0, 0, 1, -1}});
         // An old text is put in first, so the check tells a text that was cleared from one that
         // was never touched.
         f.panel.GetRow(0).heroText->SetText(u"old");
     },
     [](Fixture& f)
     {
         EXPECT_EQ(f.panel.GetRow(0).raceImage->GetImage(), "");
         EXPECT_EQ(f.panel.GetRow(0).heroText->GetText().GetText(), u"");
     }},
    {"multiplayer: own team sees the hero, opponents the race",
     [](Fixture& f)
     {
         f.SetSlots(GT_MULTIPLAYER_SKIRMISH,
                    {{GameInfo::LocalHuman, 0, 0}, {GameInfo::RemoteHuman, 1, 1}});
     },
     [](Fixture& f)
     {
         // Both slots have race 1 and hero 0 and differ in their team. Row 0 is on the local
         // player's team 0 and shows the hero; row 1 is on team 1 and shows only the race.
         EXPECT_EQ(f.panel.GetRow(0).raceImage->GetImage(),
                   "DATA:ui/textures/generic/fe/game_load/hero_warden");
         EXPECT_EQ(f.panel.GetRow(1).raceImage->GetImage(),
                   "DATA:ui/textures/generic/fe/game_load/race_legion");
         EXPECT_TRUE(f.panel.GetTipsText()->IsVisible());
     }},
    {"no local team: every row an opponent, tips hidden",
     [](Fixture& f)
     {
         // Both players share team 0, but neither is local, so there is no team to compare with
         // and both rows are treated as opponents. For the same reason no row supplies the main
         // bar.
         f.SetSlots(GT_MULTIPLAYER_SKIRMISH,
                    {{GameInfo::RemoteHuman, 0, 0}, {GameInfo::RemoteHuman, 1, 0}});
     },
     [](Fixture& f)
     {
         for (size_t row = 0; row < 2; ++row)
         {
             EXPECT_EQ(f.panel.GetRow(row).raceImage->GetImage(),
                       "DATA:ui/textures/generic/fe/game_load/race_legion");
         }
         EXPECT_FALSE(f.panel.GetTipsText()->IsVisible());
         EXPECT_EQ(f.panel.GetMainBar(), nullptr);
         // Opponent colour: entry 2 of the relation table on each row's bar.
         size_t transforms = 0;
         f.Recording().GetJournal().ForEach(
             [&](const GFxJournalEntry& entry)
             {
                 // Entry 2 of the fixture's colours has blue 2 and alpha 255. They arrive as 2/255
                 // and 1, so blue times 255 comes back as 2 within rounding, while alpha can be
                 // compared as exactly 1. The size test comes before the indexing below.
                 if (entry.kind == GFxJournalKind::Invoke &&
                     entry.name == "Receive_TransformMovieClipColor" && entry.args.size() == 9)
                 {
                     // Clip path, then the multiplier's red, green, blue and alpha as fractions.
                     EXPECT_NEAR(entry.args[3].GetNumber() * 255.0, 2.0, 1e-6);
                     EXPECT_DOUBLE_EQ(entry.args[4].GetNumber(), 1.0);
                     ++transforms;
                 }
             });
         // One call for each of the two shown rows; a call for a row without a player would raise
         // the count.
         EXPECT_EQ(transforms, 2u);
     }},
    {"observers: referee and observer pictures",
     [](Fixture& f)
     {
         f.SetSlots(GT_MULTIPLAYER_SKIRMISH,
                    {{GameInfo::LocalObserver, 0, 0}, {GameInfo::RemoteObserver, 1, 0}});
         // SlotSpec has no referee field, so the flag goes straight into the player, after
         // SetSlots has made it. It turns the second observer's picture into the referee's.
         f.info.GetPlayer(1).referee = true;
     },
     [](Fixture& f)
     {
         EXPECT_EQ(f.panel.GetRow(0).raceImage->GetImage(),
                   "DATA:ui/textures/generic/fe/game_load/mp_status_obsrvr");
         EXPECT_EQ(f.panel.GetRow(1).raceImage->GetImage(),
                   "DATA:ui/textures/generic/fe/game_load/mp_status_referee");
     }},
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// LayoutCase. Failure output then shows the case's name instead of a dump of its bytes.
void PrintTo(const LayoutCase& layoutCase, std::ostream* out)
{
    *out << layoutCase.name;
}

class GameLoadPanelLayout : public ::testing::TestWithParam<LayoutCase>
{
};

// Each table row gets a fresh fixture, so no picture or text carries over from one case to the
// next. The checks made here hold for every layout, and the case's own come last.
TEST_P(GameLoadPanelLayout, ShowsWhatTheMatchNeeds)
{
    Fixture fixture;
    GetParam().arrange(fixture);
    fixture.Show();
    EXPECT_EQ(fixture.panel.GetState(), GameLoadPanel::State_Loading);
    EXPECT_TRUE(fixture.panel.IsVisible());
    // Offline nobody answers for the win probability.
    EXPECT_EQ(fixture.Recording().InvokeCount("Receive_UpdateProbability"), 0u);
    GetParam().check(fixture);
}

// Test names may not contain the spaces and punctuation of the case names, so the index is used:
// the first row is Case0. A row inserted in the middle therefore renames those after it.
INSTANTIATE_TEST_SUITE_P(Cases, GameLoadPanelLayout, ::testing::ValuesIn(kLayoutCases),
                         [](const ::testing::TestParamInfo<LayoutCase>& info)
                         { return "Case" + std::to_string(info.index); });

// The name is cut after its last backslash, slash or colon, so ../x/../y leaves y and c:evil
// leaves evil. A bare .. leaves nothing, and the result is the folder alone. A path that is too
// long gives an empty string, not a shortened one.
TEST(GameLoadPanel, PictureNamesKeepOnlyTheFileNameAndRefuseLongPaths)
{
    struct Case
    {
        std::string fileName;
        std::string expected;
    } cases[] = {
        {"ash_fields", "DATA:ui/textures/generic/fe/loading/ash_fields"},
        {"..\\..\\secret", "DATA:ui/textures/generic/fe/loading/secret"},
        {"../x/../y", "DATA:ui/textures/generic/fe/loading/y"},
        {"c:evil", "DATA:ui/textures/generic/fe/loading/evil"},
        {"..", "DATA:ui/textures/generic/fe/loading/"},
        {std::string(260, 'a'), ""},
    };
    for (const Case& c : cases)
    {
        // The message shows at most 20 characters of the name, which keeps the 260-character case
        // readable.
        EXPECT_EQ(GameLoadPanel::JoinPicturePath(GameLoadPanel::kLoadingFolder, c.fileName),
                  c.expected)
            << c.fileName.substr(0, 20);
    }
}

// The two free-for-all conditions share the points folder with ControlVP, and an empty condition
// falls back to the annihilate folder.
TEST(GameLoadPanel, MinimapFolderFollowsTheWinCondition)
{
    struct Case
    {
        const char* condition;
        const char* folder;
    } cases[] = {
        {"Annihilate", GameLoadPanel::kMinimapFolderAnnihilate},
        {"ControlVP", GameLoadPanel::kMinimapFolderPoints},
        {"ffa_solo", GameLoadPanel::kMinimapFolderPoints},
        {"FFA_Team", GameLoadPanel::kMinimapFolderPoints},
        {"", GameLoadPanel::kMinimapFolderAnnihilate},
    };
    for (const Case& c : cases)
    {
        // A new panel for each condition, so a minimap left by the case before cannot satisfy the
        // check.
        Fixture fixture;
        fixture.SetSlots(GT_MULTIPLAYER_SKIRMISH, {{GameInfo::LocalHuman, 0, 0}});
        fixture.sources.winConditionName = c.condition;
        fixture.Show();
        EXPECT_EQ(fixture.panel.GetMinimap()->GetImage(), std::string(c.folder) + "ash_fields")
            << c.condition;
    }
}

TEST(GameLoadPanel, BarFramesAndProgressClamp)
{
    Fixture fixture;
    fixture.SetSlots(GT_SINGLEPLAYER_SKIRMISH, {{GameInfo::LocalHuman, 0, 0}});
    fixture.Show();
    const std::string bar = "/mp_mc/mp_status_slot_00/loading_bar";
    struct Case
    {
        float value;
        int32_t frame;
    } cases[] = {{0.0f, 1},   {0.015f, 1}, {0.5f, 50}, {0.999f, 99},
                 {1.0f, 100}, {7.0f, 100}, {-3.0f, 1}};
    // One panel takes all the values in turn. The last step goes from 7, held at frame 100, to -3,
    // held at frame 1, so the bar must also be able to move backwards. The frame is read after
    // OnUpdate, once the new progress has had an update to reach the bar.
    for (const Case& c : cases)
    {
        fixture.panel.SetProgress(c.value);
        fixture.panel.OnUpdate(0.1f);
        EXPECT_EQ(fixture.LastFrame(bar), c.frame) << c.value;
    }
}

TEST(GameLoadPanel, KeysEndTheWaitOnlyOnceComplete)
{
    // Options such as -exec make ShowComplete end the wait by itself, so the command line is
    // emptied before the keys are tried.
    Plat::Options::SetCommandLine(0, nullptr);
    Fixture fixture;
    fixture.SetSlots(GT_SINGLEPLAYER_SKIRMISH, {{GameInfo::LocalHuman, 0, 0}});
    fixture.Show();
    Plat::InputEvent key;
    key.type = Plat::InputEvent_KeyPress;
    key.key = Plat::Key_Space;
    fixture.panel.OnInputEvent(key, true, false);
    // The same key press is sent in all three states. While loading and while waiting for others
    // it changes nothing, and the press is not remembered: after ShowComplete the panel still
    // waits until a new one arrives.
    EXPECT_TRUE(fixture.panel.IsWaitingForUser());
    fixture.panel.ShowWaiting();
    fixture.panel.OnInputEvent(key, true, false);
    EXPECT_TRUE(fixture.panel.IsWaitingForUser());
    fixture.panel.ShowComplete();
    EXPECT_TRUE(fixture.panel.IsWaitingForUser());
    // Neither SetProgress nor OnUpdate has been called, so ShowComplete itself fills the bar.
    EXPECT_EQ(fixture.LastFrame("/mp_mc/mp_status_slot_00/loading_bar"), 100);
    fixture.panel.OnInputEvent(key, true, false);
    EXPECT_FALSE(fixture.panel.IsWaitingForUser());
}

TEST(GameLoadPanel, OnlyKeysAndMouseButtonsEndTheWait)
{
    Plat::Options::SetCommandLine(0, nullptr);
    struct Case
    {
        Plat::InputEventType type;
        int32_t code;
        bool consumed;
    } cases[] = {
        {Plat::InputEvent_KeyPress, 1, true},    {Plat::InputEvent_KeyPress, 172, true},
        {Plat::InputEvent_KeyPress, 173, false}, {Plat::InputEvent_KeyRelease, 65, false},
        {Plat::InputEvent_KeyPress, 174, true},  {Plat::InputEvent_KeyRelease, 177, true},
        {Plat::InputEvent_KeyPress, 178, false}, {Plat::InputEvent_MouseMove, 0, false},
    };
    // The codes sit at the edges of the accepted ranges. A press counts at 1 and 172 but not at
    // 173, and again at 174 but not at 178. A release counts at 177 but not at 65.
    for (const Case& c : cases)
    {
        // An accepted event ends the wait for good, so each case needs a panel that is still
        // waiting.
        Fixture fixture;
        fixture.SetSlots(GT_SINGLEPLAYER_SKIRMISH, {{GameInfo::LocalHuman, 0, 0}});
        fixture.Show();
        fixture.panel.ShowComplete();
        Plat::InputEvent event;
        event.type = c.type;
        event.key = static_cast<Plat::InputKey>(c.code);
        EXPECT_EQ(fixture.panel.OnInputEvent(event, true, false), c.consumed) << c.code;
        // Taking the event and ending the wait go together: an event the panel does not consume
        // leaves it waiting.
        EXPECT_EQ(fixture.panel.IsWaitingForUser(), !c.consumed) << c.code;
    }
}

TEST(GameLoadPanel, TipLayoutResizesOnceEveryNamedIconHasLoaded)
{
    Fixture fixture;
    fixture.SetSlots(GT_SINGLEPLAYER_CAMPAIGN, {{GameInfo::LocalHuman, 0, 0}});
    fixture.sources.hasMission = true;
    fixture.sources.hasMissionTip = true;
    // The empty name in the middle is not counted, but the others keep their places: icon_a goes
    // to icon00 and icon_c to icon02. The resize therefore waits for two loads, not three.
    fixture.sources.missionTip.images = {"icon_a", "", "icon_c"};
    fixture.Show();
    ASSERT_EQ(fixture.panel.GetIconCount(), 2);
    SFWidget* first = fixture.panel.FindWidget("/campaign_mc/tip_mc/icon00");
    SFWidget* last = fixture.panel.FindWidget("/campaign_mc/tip_mc/icon02");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(last, nullptr);
    // The recording view loads no pictures, so the test reports each load as finished by calling
    // the widget's handler itself.
    first->OnLoadMovieComplete();
    EXPECT_EQ(fixture.Recording().InvokeCount("ResizeTipUI"), 0u);
    last->OnLoadMovieComplete();
    EXPECT_EQ(fixture.Recording().InvokeCount("ResizeTipUI"), 1u);
    // A second report for an icon already loaded must not trigger another resize.
    first->OnLoadMovieComplete();
    EXPECT_EQ(fixture.Recording().InvokeCount("ResizeTipUI"), 1u);
}

TEST(GameLoadPanel, StatusTextFollowsTheState)
{
    Fixture fixture;
    fixture.SetSlots(GT_MULTIPLAYER_SKIRMISH, {{GameInfo::LocalHuman, 0, 0}});
    fixture.Show();
    const SFText* status = fixture.panel.FindTextWidget("/mp_mc/status_txt");
    const SFText* loading = fixture.panel.FindTextWidget("/loading_mc/loading_text");
    ASSERT_NE(status, nullptr);
    ASSERT_NE(loading, nullptr);
    // Each text is read after an update that follows the change of state. The first two states
    // write to the status line of the multiplayer clip, the complete state to the text of the
    // loading clip.
    fixture.panel.OnUpdate(0.1f);
    EXPECT_EQ(status->GetText().GetText(), Text(1607));
    fixture.panel.ShowWaiting();
    fixture.panel.OnUpdate(0.1f);
    EXPECT_EQ(status->GetText().GetText(), Text(1606));
    fixture.panel.ShowComplete();
    fixture.panel.OnUpdate(0.1f);
    EXPECT_EQ(loading->GetText().GetText(), Text(704504));
}

TEST(GameLoadPanel, ScriptedRunsNeverWaitWhenComplete)
{
    for (const char* name : {"exec", "init", "smoketest", "perftest", "fescript"})
    {
        const std::string option = std::string("-") + name;
        // Kept in a named string because argv holds only a pointer to its characters, which must
        // stay valid while the options are read. The first argument stands for the program name.
        const char* argv[] = {"afl2", option.c_str()};
        Plat::Options::SetCommandLine(2, argv);
        Fixture fixture;
        fixture.SetSlots(GT_SINGLEPLAYER_SKIRMISH, {{GameInfo::LocalHuman, 0, 0}});
        fixture.Show();
        fixture.panel.ShowComplete();
        EXPECT_FALSE(fixture.panel.IsWaitingForUser()) << name;
    }
    // Clears the last option, -fescript, which would otherwise stay set for the tests that run
    // after this one. The loop uses EXPECT, so a failed check does not return early and skip this
    // line.
    Plat::Options::SetCommandLine(0, nullptr);
}

TEST(GameLoadPanel, WinProbabilityAndSignOutTexts)
{
    Fixture fixture;
    fixture.SetSlots(GT_MULTIPLAYER_SKIRMISH, {{GameInfo::LocalHuman, 0, 0}});
    fixture.info.SetRanked(true);
    fixture.Show();
    // Even a ranked match sends nothing to the movie on Show; the call is made only when a
    // probability is received.
    EXPECT_EQ(fixture.Recording().InvokeCount("Receive_UpdateProbability"), 0u);
    fixture.panel.ReceiveWinProbability(0.25f);
    const auto* args = fixture.Recording().LastInvokeArgs("Receive_UpdateProbability");
    ASSERT_NE(args, nullptr);
    ASSERT_EQ(args->size(), 1u);
    // 0.25 is exact both as float and as double, so widening it on the way to the movie adds no
    // error.
    EXPECT_DOUBLE_EQ((*args)[0].GetNumber(), 0.25);

    const SFText* text = fixture.panel.FindTextWidget("/sign_out_mc/waiting_for_txt");
    ASSERT_NE(text, nullptr);
    // The first element has to spell out std::pair: it fixes the type of the list, and the plain
    // braces after it could not be deduced without it.
    for (auto [kind, id] : {std::pair{1, 559067u}, {2, 9108028u}, {7, 9106690u}})
    {
        fixture.panel.ShowSignOutMessage(true, kind);
        EXPECT_EQ(text->GetText().GetText(), Text(id)) << kind;
        EXPECT_TRUE(fixture.WidgetVisible("/sign_out_mc"));
    }
}
}  // namespace

namespace
{
// The panel's tests run on an empty recording definition, which cannot show whether a clip exists
// in the real description. This one loads the file from the sample data and compares it with the
// paths and calls written out here, so a clip newly used by the panel has to be added to the list.
TEST(GameLoadPanelMovie, OurDescriptionHasEveryClipAndCallThePanelUses)
{
    GFxMovieData movie;
    std::string error;
    ASSERT_TRUE(LoadUIDescriptionFile(
        std::string(AFL2_SAMPLE_DATA) + "/UI/movies/front_end/game_load_screen.uid", movie, error))
        << error;
    UIContract contract;
    contract.widgetPaths = {"/background",
                            "/campaign_mc",
                            "/campaign_mc/tip_mc",
                            "/campaign_mc/tip_mc/title_txt",
                            "/campaign_mc/tip_mc/description_txt",
                            "/campaign_mc/tip_mc/icon00",
                            "/campaign_mc/tip_mc/icon01",
                            "/campaign_mc/tip_mc/icon02",
                            "/mp_mc",
                            "/mp_mc/map_txt",
                            "/mp_mc/tips_txt",
                            "/mp_mc/minimap",
                            "/mp_mc/status_txt",
                            "/loading_mc",
                            "/loading_mc/loading_text",
                            "/loading_mc/progress_bar",
                            "/sign_out_mc",
                            "/sign_out_mc/waiting_for_txt"};
    for (int row = 0; row < 8; ++row)
    {
        char path[64];
        std::snprintf(path, sizeof(path), "/mp_mc/mp_status_slot_%02d", row);
        // The empty name stands for the row's own clip, so each of the eight rows adds five paths,
        // for example /mp_mc/mp_status_slot_03 and its /loading_bar.
        for (const char* child : {"", "/loading_bar", "/race_img", "/hero_txt", "/name_txt"})
        {
            contract.widgetPaths.push_back(std::string(path) + child);
        }
    }
    contract.calls = {"Receive_UpdateProbability", "ResizeTipUI"};
    // The result is compared with an empty list rather than tested for emptiness, so a failure
    // prints the entries themselves.
    EXPECT_EQ(CheckUIContract(movie, contract, nullptr), std::vector<std::string>{});
}
}  // namespace

// In a network match each shown row follows its member: the member's load progress on its
// bar, a computer player's bar left full, a row without a member without a bar. Single-player
// loads move only the main bar.
TEST(GameLoadPanel, NetworkRowsFollowTheirMembers)
{
    struct Member
    {
        int32_t position;
        GameLoadMember member;
        int32_t frame;  // of the row's bar after an update; 0: none sent
        bool barShown;
    };
    // The progress values are chosen to be misleading where they must not count. Position 2
    // reports 0.1, but as a computer player it has a full bar, frame 100; position 3 reports 1.0,
    // but without a member it gets no frame and its bar is hidden.
    const Member members[] = {
        {0, {true, false, 0.3f}, 30, true},
        {1, {true, false, 0.75f}, 75, true},
        {2, {true, true, 0.1f}, 100, true},
        {3, {false, false, 1.0f}, 0, false},
    };
    Fixture fixture;
    fixture.SetSlots(GT_MULTIPLAYER_SKIRMISH, {{GameInfo::LocalHuman, 0, 0},
                                               {GameInfo::RemoteHuman, 1, 1},
                                               {GameInfo::RemoteComputer, 2, 1},
                                               {GameInfo::RemoteHuman, 3, 1}});
    int32_t asked = 0;
    fixture.panel.SetMemberSource(
        [&](int32_t position)
        {
            ++asked;
            for (const Member& m : members)
            {
                if (m.position == position)
                {
                    return m.member;
                }
            }
            return GameLoadMember{};
        });
    fixture.Show();
    // This value must not reach a bar here: row 0 is the local player's and still shows frame 30,
    // from its member's 0.3.
    fixture.panel.SetProgress(0.5f);
    fixture.panel.OnUpdate(0.1f);
    // Show and one update together ask once for each of the four rows.
    EXPECT_EQ(asked, 4);
    for (const Member& m : members)
    {
        char bar[64];
        std::snprintf(bar, sizeof(bar), "/mp_mc/mp_status_slot_%02d/loading_bar", m.position);
        EXPECT_EQ(fixture.LastFrame(bar), m.frame) << bar;
        EXPECT_EQ(fixture.WidgetVisible(bar), m.barShown) << bar;
        // Only the bar of the row without a member goes away; the row itself stays.
        EXPECT_TRUE(fixture.panel.GetRow(static_cast<size_t>(m.position)).clip->IsVisible());
    }

    // The same rows in a single-player match: the members are not asked, the main bar moves.
    Fixture single;
    single.SetSlots(GT_SINGLEPLAYER_SKIRMISH,
                    {{GameInfo::LocalHuman, 0, 0}, {GameInfo::LocalComputer, 1, 1}});
    asked = 0;
    single.panel.SetMemberSource(
        [&](int32_t)
        {
            ++asked;
            return GameLoadMember{};
        });
    single.Show();
    single.panel.SetProgress(0.5f);
    single.panel.OnUpdate(0.1f);
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(single.LastFrame("/mp_mc/mp_status_slot_00/loading_bar"), 50);
}

// The mission tip's title and text take the commander's name.
TEST(GameLoadPanel, CampaignTipTextsTakeThePlayersName)
{
    Fixture fixture;
    fixture.SetSlots(GT_SINGLEPLAYER_CAMPAIGN, {{GameInfo::LocalHuman, 0, 0}});
    fixture.sources.hasMission = true;
    fixture.sources.hasMissionTip = true;
    // The placeholder stands at the end of the title and at the start of the text, so both places
    // are tried with the same name.
    fixture.sources.missionTip.title = u"Orders for %1%";
    fixture.sources.missionTip.text = u"%1%, hold the gate.";
    fixture.sources.campaignPlayerName = u"Vess";
    fixture.Show();
    EXPECT_EQ(fixture.panel.FindTextWidget("/campaign_mc/tip_mc/title_txt")->GetText().GetText(),
              u"Orders for Vess");
    EXPECT_EQ(
        fixture.panel.FindTextWidget("/campaign_mc/tip_mc/description_txt")->GetText().GetText(),
        u"Vess, hold the gate.");
}

// The screen's own account of how it stands, as the program's run prints it.
TEST(GameLoadPanel, DescribesItsLayoutRowsAndState)
{
    struct Case
    {
        uint32_t gameType;
        std::vector<SlotSpec> slots;
        int32_t state;  // 1 loading, 2 waiting, 3 complete
        const char* text;
    } cases[] = {
        {GT_SINGLEPLAYER_FFA_SOLO,
         {{GameInfo::LocalComputer, 0, 0}, {GameInfo::LocalComputer, 1, 1}},
         3,
         "multiplayer layout, 2 player rows, complete"},
        {GT_MULTIPLAYER_SKIRMISH,
         {{GameInfo::LocalHuman, 0, 0}},
         2,
         "multiplayer layout, 1 player row, waiting"},
        {GT_PLAYBACK, {{GameInfo::RemoteHuman, 0, 0}}, 1, "replay layout, 0 player rows, loading"},
        {GT_SINGLEPLAYER_CAMPAIGN,
         {{GameInfo::LocalHuman, 0, 0}},
         3,
         "campaign layout, 0 player rows, complete"},
    };
    for (const Case& c : cases)
    {
        Fixture fixture;
        fixture.SetSlots(c.gameType, c.slots);
        fixture.Show();
        // State 1 needs no call, since Show already leaves the panel loading.
        if (c.state == 2)
        {
            fixture.panel.ShowWaiting();
        }
        else if (c.state == 3)
        {
            fixture.panel.ShowComplete();
        }
        EXPECT_EQ(fixture.panel.Describe(), c.text);
    }
}
