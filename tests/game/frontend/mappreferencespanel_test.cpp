#include "game/game/src/frontend/scaleformfrontend/forms/panels/mappreferencespanel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/localizer/localizer.h"
#include "engine/localizer/stringtablesource.h"
#include "engine/murmel/murmel.h"
#include "engine/murmel/pooledcontainer.h"
#include "engine/velloc/velloc.h"
#include "formtestsupport.h"
#include "frontendaudiotest.h"
#include "game/game/src/app/profile/playerprofile.h"
#include "game/game/src/app/profile/playerprofileman.h"
#include "game/game/src/frontend/scaleformfrontend/formscreenmovie.h"
#include "game/gameengine/worldmanager.h"
#include "game/gamemod/contentmanagement/contentmanager.h"
#include "game/scaleform/sfmoviemanager.h"
#include "game/scaleform/uicontract.h"
#include "kits/gfx/uidesc/uidescription.h"
#include "lobbytestsupport.h"
#include "support/tempfolder.h"
#include "support/tracecapture.h"

namespace
{
using formtest::RecordedMovie;

// Ten maps of the 1 versus 1 type (type 1), two of the 2 versus 2 type (type 2).
constexpr const char* kCatalog =
    "QuickMatchMaps = { { map_name = \"m0\", map_mode_type = \"1_vs_1\" }, "
    "{ map_name = \"m1\", map_mode_type = \"1_vs_1\" }, "
    "{ map_name = \"m2\", map_mode_type = \"1_vs_1\" }, "
    "{ map_name = \"m3\", map_mode_type = \"1_vs_1\" }, "
    "{ map_name = \"m4\", map_mode_type = \"1_vs_1\" }, "
    "{ map_name = \"m5\", map_mode_type = \"1_vs_1\" }, "
    "{ map_name = \"m6\", map_mode_type = \"1_vs_1\" }, "
    "{ map_name = \"m7\", map_mode_type = \"1_vs_1\" }, "
    "{ map_name = \"m8\", map_mode_type = \"1_vs_1\" }, "
    "{ map_name = \"Ashen_Ridge\", map_mode_type = \"1_vs_1\" }, "
    "{ map_name = \"w0\", map_mode_type = \"2_vs_2\" }, "
    "{ map_name = \"w1\", map_mode_type = \"2_vs_2\" } }\n";

class MapPreferencesPanelTest : public formtest::FrontEndAudioTest
{
protected:
    void SetUp() override
    {
        FrontEndAudioTest::SetUp();
        WorldManager::Create();
        ScenarioInfo named = lobbytest::MakeScenario("Data:Maps/PvP/ashen_ridge", 8);
        named.SetName(u"Ashen Ridge");
        named.SetLiveID(17);
        WorldManager::Instance()->AddScenario(WorldManager::ScenarioList::Multiplayer, named);
        ASSERT_TRUE(m_catalog.ReadControlText(kCatalog));
        ASSERT_TRUE(PlayerProfileMan::Create(m_folder.Path() + "/"));
        PlayerProfileMan::Instance()->AddProfile(u"Lyra");
        ASSERT_TRUE(PlayerProfileMan::Instance()->SetCurrentProfile(u"Lyra"));
        std::vector<uint8_t> bytes;
        std::string error;
        ASSERT_TRUE(loc::StringTableSource::Compile(
            "9117011\tPreferred\n9117012\tVetoed\n9142995\tVeto up to %1% maps\n", bytes, &error))
            << error;
        ASSERT_TRUE(Localizer::ResLoadFromMemory(bytes, "mappreferencestest", &error)) << error;
        panel.SetNames("_root.prefs", "forms/map_preferences.swf", "map_preferences");
        panel.UseCatalog(&m_catalog);
    }
    void TearDown() override
    {
        Localizer::ResUnload("mappreferencestest");
        PlayerProfileMan::Destroy();
        WorldManager::Destroy();
        FrontEndAudioTest::TearDown();
    }

    Velloc& Settings() { return PlayerProfileMan::Instance()->GetCurrentProfile()->GetSettings(); }
    // The stored preference of a map of a type; -1 when none is stored.
    double Stored(const char* typeTable, const char* key)
    {
        Velloc& settings = Settings();
        double value = -1;
        if (settings.PushTable("MapPreferences"))
        {
            if (settings.PushTable(typeTable))
            {
                settings.GetNumber(key, value);
                settings.PopTable();
            }
            settings.PopTable();
        }
        return value;
    }
    std::vector<int32_t> Preferences(uint32_t type) const
    {
        std::vector<int32_t> values;
        for (const Net::QuickMatchMap& map : panel.GetPreferences().at(type))
        {
            values.push_back(map.preference);
        }
        return values;
    }
    const std::vector<GFxStoredValue>* LastArgs(const std::string& function) const
    {
        return movie.Recording().LastInvokeArgs(("_root.prefs." + function).c_str());
    }
    void Raise(const char* event, const char* text)
    {
        movie.Recording().RaiseFSCommand((std::string("_root.prefs.") + event).c_str(), text);
    }

    testsupport::TempFolder m_folder;
    ContentManager m_catalog;
    RecordedMovie movie;
    MapPreferencesPanel panel{&movie.movie};
};

TEST(MapVetoLimitTest, FortyPercentOfTheMapsAtMostFour)
{
    const struct
    {
        size_t maps;
        uint32_t limit;
    } cases[] = {{10, 4}, {12, 4}, {7, 2}, {2, 0}, {0, 0}, {5, 2}, {3, 1}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.maps);
        EXPECT_EQ(GetMapVetoLimit(c.maps), c.limit);
        // Exactly the limit of vetoes is within it, one more is not.
        std::vector<int32_t> values(c.maps, 1);
        std::fill_n(values.begin(), c.limit, 2);
        EXPECT_TRUE(IsWithinVetoLimit(values));
        if (c.limit < c.maps)
        {
            values[c.limit] = 2;
            EXPECT_FALSE(IsWithinVetoLimit(values));
        }
    }
}

TEST(MapPreferenceListTest, NumbersSeparatedByCommasUpToTheFirstOtherCharacter)
{
    const struct
    {
        const char* text;
        std::vector<int32_t> values;
    } cases[] = {
        {"1,2,0", {1, 2, 0}}, {"1,2,0,", {1, 2, 0}}, {"", {}},      {"1,,2", {1}}, {"2,x,1", {2}},
        {"-1,2", {}},         {"99999999999,1", {}}, {"3 ,1", {3}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        std::vector<int32_t> values{9};
        ParsePreferenceList(c.text, values);
        EXPECT_EQ(values, c.values);
    }
    std::string many;
    for (size_t i = 0; i < kMaxPreferenceValues + 10; ++i)
    {
        many += "1,";
    }
    std::vector<int32_t> values;
    ParsePreferenceList(many, values);
    EXPECT_EQ(values.size(), kMaxPreferenceValues);
}

// The lists come from the catalog by type, with the scenario's value where it has one; the
// movie's list names a known map by its display name.
TEST_F(MapPreferencesPanelTest, TheListsComeFromTheCatalogByType)
{
    panel.Initialize({"map_preferences", "", nullptr});
    ASSERT_EQ(panel.GetPreferences().size(), 2u);
    const std::vector<Net::QuickMatchMap>& single = panel.GetPreferences().at(1);
    ASSERT_EQ(single.size(), 10u);
    EXPECT_EQ(single[9].mapName, u"Ashen_Ridge");
    EXPECT_EQ(single[9].value, 17u);
    EXPECT_EQ(single[0].value, 0u);  // no scenario: still listed

    panel.ShowForMatchType(2);
    EXPECT_EQ(
        *LastArgs("Receive_CreateMapList"),
        (std::vector<GFxStoredValue>{GFxStoredValue::StringW(u"Veto up to 0 maps"),
                                     GFxStoredValue::StringW(u"w0"), GFxStoredValue::Number(0),
                                     GFxStoredValue::StringW(u"w1"), GFxStoredValue::Number(0)}));
    EXPECT_EQ(*LastArgs("Receive_SetSaveButtonEnabled"),
              std::vector<GFxStoredValue>{GFxStoredValue::Bool(true)});
    panel.ShowForMatchType(1);
    const std::vector<GFxStoredValue>& list = *LastArgs("Receive_CreateMapList");
    ASSERT_EQ(list.size(), 21u);  // the title, then ten maps
    EXPECT_EQ(list[19].GetStringW(), u"Ashen Ridge");
    panel.ShowForMatchType(1);  // the same type: the list is not sent again
    EXPECT_EQ(movie.Recording().InvokeCount("_root.prefs.Receive_CreateMapList"), 2u);

    std::vector<Net::QuickMatchMap> search;
    panel.AppendSearchMaps(search);
    ASSERT_EQ(search.size(), 12u);
    EXPECT_EQ(search.front().matchTypeID, 1u);
    EXPECT_EQ(search.back().mapName, u"w1");
}

// The title of a list carries its veto limit: 40 % of the maps, at most four. The names of
// the free-for-all types come from the free-for-all maps, the others' from the team maps; a
// map in neither is shown under its file name, with a trace.
TEST_F(MapPreferencesPanelTest, TheListTitleCarriesTheVetoLimitAndUnknownMapsKeepTheirFileName)
{
    std::string catalog = "QuickMatchMaps = { ";
    const auto add = [&catalog](const char* prefix, int count, const char* mode)
    {
        for (int i = 0; i < count; ++i)
        {
            catalog += std::string("{ map_name = \"") + prefix + std::to_string(i) +
                       "\", map_mode_type = \"" + mode + "\" }, ";
        }
    };
    add("t", 12, "3_vs_3");
    add("f", 7, "solo_ffa");
    add("d", 2, "2_vs_2");
    catalog += "{ map_name = \"ashen_ridge\", map_mode_type = \"team_ffa\" } }\n";
    ContentManager content;
    ASSERT_TRUE(content.ReadControlText(catalog));
    ScenarioInfo crucible = lobbytest::MakeScenario("Data:Maps/FreeForAll/f0", 6);
    crucible.SetName(u"Crucible");
    WorldManager::Instance()->AddScenario(WorldManager::ScenarioList::FreeForAll, crucible);
    panel.UseCatalog(&content);
    panel.Initialize({"map_preferences", "", nullptr});
    const struct
    {
        uint32_t type;
        const char16_t* title;
        size_t maps;
        const char16_t* firstName;
        size_t unnamed;  // maps shown under their file name
    } cases[] = {
        {3, u"Veto up to 4 maps", 12, u"t0", 12},
        {5, u"Veto up to 2 maps", 7, u"Crucible", 6},
        {2, u"Veto up to 0 maps", 2, u"d0", 2},
        {6, u"Veto up to 0 maps", 1, u"ashen_ridge", 1},  // a team map: not in the list
        {9, u"Veto up to 0 maps", 0, nullptr, 0},         // no maps of the type
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.type);
        testsupport::TraceCapture traces;
        panel.ShowForMatchType(c.type);
        const std::vector<GFxStoredValue>& list = *LastArgs("Receive_CreateMapList");
        ASSERT_EQ(list.size(), 1 + 2 * c.maps);
        EXPECT_EQ(list[0].GetStringW(), c.title);
        if (c.firstName != nullptr)
        {
            EXPECT_EQ(list[1].GetStringW(), c.firstName);
        }
        EXPECT_EQ(traces.Count("MapPreferencesPanel::InvokeCreateMapList() - failed to find a "
                               "scenario name. use map file name.["),
                  c.unnamed);
    }
    EXPECT_EQ(panel.GetRatings(9).size(), 0u);
}

// A stored rating loads as itself when it is 0 to 2 and as 0 otherwise (a missing one too);
// the movie's list shows the loaded ratings. A profile without the table leaves them 0.
TEST_F(MapPreferencesPanelTest, StoredRatingsOutsideZeroToTwoLoadAsZero)
{
    const struct
    {
        const char* what;
        bool stored;
        double value;
        int32_t loaded;
    } cases[] = {
        {"3", true, 3, 0}, {"-1", true, -1, 0},      {"2", true, 2, 2},     {"1", true, 1, 1},
        {"0", true, 0, 0}, {"missing", false, 0, 0}, {"2.5", true, 2.5, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        Velloc& settings = Settings();
        settings.SetNil("MapPreferences");
        settings.PushTable("MapPreferences", true);
        settings.PushTable("matchTypeID_1", true);
        if (c.stored)
        {
            settings.SetNumber("map_m1", c.value);
        }
        settings.PopTable();
        settings.PopTable();
        MapPreferencesPanel loaded{&movie.movie};
        loaded.SetNames("_root.prefs", "forms/map_preferences.swf", "map_preferences");
        loaded.UseCatalog(&m_catalog);
        loaded.Initialize({"map_preferences", "", nullptr});
        loaded.ShowForMatchType(1);
        const std::vector<GFxStoredValue>& list = *LastArgs("Receive_CreateMapList");
        ASSERT_EQ(list.size(), 21u);
        EXPECT_EQ(list[2].GetNumber(), 0.0);  // m0: nothing stored
        EXPECT_EQ(list[4].GetNumber(), static_cast<double>(c.loaded));
    }
    Settings().SetNil("MapPreferences");
    panel.Initialize({"map_preferences", "", nullptr});
    EXPECT_EQ(Preferences(1), std::vector<int32_t>(10, 0));
}

// One veto too many: the save button goes off with the toggle-off sound and a save of it
// changes nothing; a list within the limit saves, writes no neutral map and hides the panel.
TEST_F(MapPreferencesPanelTest, TooManyVetoesDisableTheSaveAndNeutralMapsAreNotWritten)
{
    panel.Initialize({"map_preferences", "", nullptr});
    panel.ShowForMatchType(1);
    const char* tooMany = "2,2,2,2,2,0,0,0,0,1";  // 10 maps allow 4
    murmel::clearPlayedNames();
    Raise("OnClickMap", tooMany);
    EXPECT_EQ(*LastArgs("Receive_SetSaveButtonEnabled"),
              std::vector<GFxStoredValue>{GFxStoredValue::Bool(false)});
    EXPECT_EQ(murmel::getPlayCount("ui/fe/x_x_ui_button_toggle_off"), 1);
    EXPECT_EQ(murmel::getPlayCount("ui/fe/x_x_ui_button_toggle_on"), 0);
    Raise("OnClickSave", tooMany);
    EXPECT_FALSE(Settings().TableExists("MapPreferences"));
    EXPECT_EQ(Preferences(1), std::vector<int32_t>(10, 0));
    EXPECT_TRUE(panel.IsClipVisible());

    murmel::clearPlayedNames();
    // Eight values (three vetoes allowed): the two maps left out go neutral.
    const char* within = "2,2,2,1,0,0,0,0";
    Raise("OnClickMap", within);
    EXPECT_EQ(*LastArgs("Receive_SetSaveButtonEnabled"),
              std::vector<GFxStoredValue>{GFxStoredValue::Bool(true)});
    Raise("OnClickSave", within);
    EXPECT_EQ(murmel::getPlayCount("ui/fe/x_x_ui_button_toggle_on"), 1);
    EXPECT_EQ(murmel::getPlayCount("ui/fe/x_x_ui_button_toggle_off"), 0);
    EXPECT_EQ(murmel::getPlayCount("ui/fe/x_x_ui_button_click"), 1);
    EXPECT_EQ(Preferences(1), (std::vector<int32_t>{2, 2, 2, 1, 0, 0, 0, 0, 0, 0}));
    EXPECT_FALSE(panel.IsClipVisible());
    EXPECT_EQ(Stored("matchTypeID_1", "map_m0"), 2.0);
    EXPECT_EQ(Stored("matchTypeID_1", "map_m3"), 1.0);
    EXPECT_EQ(Stored("matchTypeID_1", "map_m4"), -1.0);  // neutral: no entry
    EXPECT_EQ(Stored("matchTypeID_1", "map_Ashen_Ridge"), -1.0);
    Settings().PushTable("MapPreferences");
    ASSERT_TRUE(Settings().PushTable("matchTypeID_1"));
    size_t entries = 0;
    for (auto it = Settings().IterateBegin(); it != Settings().IterateEnd(); ++it)
    {
        ++entries;
    }
    Settings().PopTable();
    EXPECT_TRUE(Settings().TableExists("matchTypeID_2"));
    Settings().PopTable();
    EXPECT_EQ(entries, 4u);
}

// Stored values outside 0 to 2 read as neutral; a type whose stored vetoes exceed its limit
// goes back to neutral as a whole; without a profile nothing is read.
TEST_F(MapPreferencesPanelTest, StoredPreferencesAreClampedAndLimited)
{
    Velloc& settings = Settings();
    settings.PushTable("MapPreferences", true);
    settings.PushTable("matchTypeID_1", true);
    settings.SetNumber("map_m0", 3);
    settings.SetNumber("map_m1", 1);
    settings.SetNumber("map_m2", 2);
    settings.SetNumber("map_m3", -1);
    settings.PopTable();
    settings.PushTable("matchTypeID_2", true);
    settings.SetNumber("map_w0", 2);  // two maps allow no veto
    settings.SetNumber("map_w1", 1);
    settings.PopTable();
    settings.PopTable();

    panel.Initialize({"map_preferences", "", nullptr});
    EXPECT_EQ(Preferences(1), (std::vector<int32_t>{0, 1, 2, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(Preferences(2), (std::vector<int32_t>{0, 0}));

    PlayerProfileMan::Destroy();
    MapPreferencesPanel fresh{&movie.movie};
    fresh.UseCatalog(&m_catalog);
    fresh.Initialize({"map_preferences", "", nullptr});
    fresh.SaveToProfile();  // nowhere to go
    EXPECT_EQ(fresh.GetPreferences().at(1)[1].preference, 0);
}

// The panel on its screen movie: the calls it makes there are answered by the committed
// description, a row press steps the map's mark and the save button saves the marks.
TEST_F(MapPreferencesPanelTest, TheScreenKeepsThePanelsContractAndEditsTheMarks)
{
    SFMovieManager::Create();
    GFxPtr<RecordingMovieDef> definition{
        GFxNew<RecordingMovieDef>("map_preferences.uid", 1024.0f, 768.0f)};
    GFxPtr<GFxMovieView> view{definition->CreateInstance(true)};
    auto& screen = static_cast<RecordingMovieView&>(*view);
    SFMovieManager::Instance()->AddMovie(
        new FormScreenMovie(view.Get(), MapPreferencesPanel::kFormId), FormScreenMovie::kLayer);
    SFMovieManager::Instance()->Update(0.0f);
    panel.Initialize({"map_preferences", "", nullptr});
    panel.ShowForMatchType(2);

    screen.RaiseFSCommand("OnClickMapRow", "1");  // w1: preferred
    EXPECT_EQ(*screen.LastInvokeArgs("Receive_SetMapRow1"),
              (std::vector<GFxStoredValue>{GFxStoredValue::StringW(u"w1 - Preferred"),
                                           GFxStoredValue::Bool(true)}));
    screen.RaiseFSCommand("OnClickMapRow", "0");
    screen.RaiseFSCommand("OnClickMapRow", "0");  // w0: vetoed, beyond the limit of two maps
    EXPECT_EQ(*screen.LastInvokeArgs("Receive_SetSaveButtonEnabled"),
              std::vector<GFxStoredValue>{GFxStoredValue::Bool(false)});
    screen.RaiseFSCommand("OnClickMapRow", "0");  // back to neutral
    screen.RaiseFSCommand("OnClickMapRow", "7");  // no such map: nothing
    EXPECT_EQ(
        *screen.LastInvokeArgs("Receive_SetMapRow2"),
        (std::vector<GFxStoredValue>{GFxStoredValue::StringW(u""), GFxStoredValue::Bool(false)}));

    UIContract contract;
    view->GetJournal().ForEach(
        [&contract](const GFxJournalEntry& entry)
        {
            if (entry.kind == GFxJournalKind::Invoke &&
                std::find(contract.calls.begin(), contract.calls.end(), entry.name) ==
                    contract.calls.end())
            {
                contract.calls.push_back(entry.name);
            }
        });
    EXPECT_EQ(contract.calls.size(), 14u);  // the twelve rows, the save button and the map list
    contract.events = {"OnClickMapRow", "OnClickSave", "OnClickCancel"};
    contract.widgetPaths = {"/map_0/label", "/map_11/label", "/button_save", "/button_cancel"};
    GFxMovieData movie;
    std::string error;
    ASSERT_TRUE(LoadUIDescriptionFile(
        std::string(AFL2_SAMPLE_DATA) + "/UI/movies/front_end/map_preferences.uid", movie, error))
        << error;
    EXPECT_EQ(CheckUIContract(movie, contract, nullptr), std::vector<std::string>{});

    screen.RaiseFSCommand("OnClickSave", "");
    EXPECT_EQ(Preferences(2), (std::vector<int32_t>{0, 1}));
    EXPECT_EQ(Stored("matchTypeID_2", "map_w1"), 1.0);
    EXPECT_FALSE(panel.IsClipVisible());
    panel.OnUnload();
    SFMovieManager::Destroy();
}
}  // namespace
