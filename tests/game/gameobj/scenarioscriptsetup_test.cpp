// Finding and loading the scenario's scripts: the safe-path rules for the option and the
// scenario's own path, and which files are loaded (none at all is no failure).
#include <gtest/gtest.h>

#include <string>

#include "engine/corvane/world.h"
#include "engine/filesystem/filepath.h"
#include "game/game/src/gameobj/scenarioscriptsetup.h"
#include "game/gamemod/mod/vesk.h"
#include "support/tempfolder.h"

namespace
{
using namespace ScenarioScriptSetup;

// Puts each text through both functions. An option is relative to the maps folder and must not
// name it, while a scenario path must begin with it, so no text in the table is accepted by both.
TEST(ScenarioScriptSetup, ScriptPathsStayUnderTheMapsFolder)
{
    struct Case
    {
        const char* value;
        const char* option;    // "" when refused
        const char* scenario;  // the same text as a scenario path: "" when refused
    };
    // An accepted path gets the folder prefix in its fixed spelling, and the rest keeps its own
    // case and slashes: "data:maps\pvp\ember" becomes "DATA:Maps\pvp\ember".
    const Case cases[] = {
        {"FreeForAll\\ash_fields", "DATA:Maps\\FreeForAll\\ash_fields", ""},
        {"DATA:Maps\\FreeForAll\\ash_fields", "", "DATA:Maps\\FreeForAll\\ash_fields"},
        {"data:maps\\pvp\\ember", "", "DATA:Maps\\pvp\\ember"},
        {"pvp/ember.vesk", "DATA:Maps\\pvp/ember.vesk", ""},
        {"..\\..\\etc\\passwd", "", ""},
        {"DATA:Maps\\..\\Simulation\\x", "", ""},
        {"DATA:Maps\\pvp\\..", "", ""},
        {"/etc/passwd", "", ""},
        {"\\\\server\\share\\x", "", ""},
        {"C:\\maps\\x", "", ""},
        {"USER:x", "", ""},
        {"DATA:Mapsx\\y", "", ""},
        {"DATA:Maps\\", "", ""},
        {"pvp\\\\double", "", ""},
        {"pvp\\.\\x", "", ""},
        {"", "", ""},
        {"a\nb", "", ""},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(ScriptPathFromOption(c.value).value_or(""), c.option) << c.value;
        EXPECT_EQ(ScriptPathFromScenario(c.value).value_or(""), c.scenario) << c.value;
    }
    // Too long is refused, never cut.
    const std::string longName(251, 'a');
    // With the ten characters of "DATA:Maps\" in front, 249 characters make a path of 259, which
    // is accepted, and 251 make 261, which is refused.
    EXPECT_TRUE(ScriptPathFromOption(longName.substr(0, 249)).has_value());
    EXPECT_FALSE(ScriptPathFromOption(longName).has_value());
    EXPECT_FALSE(ScriptPathFromScenario("DATA:Maps\\" + longName).has_value());
}

TEST(ScenarioScriptSetup, SplitGivesFolderAndBase)
{
    std::string base;
    std::string folder;
    SplitScriptPath("DATA:Maps\\pvp\\ember.vesk", base, folder);
    // "pvp" and one separator are four characters, so this checks that the folder ends with them,
    // separator included, whatever it begins with.
    EXPECT_EQ(folder.find("pvp"), folder.size() - 4) << folder;
    // The base keeps the folder and loses only the extension.
    EXPECT_EQ(base, folder + "ember");
}

class ScenarioFilesTest : public ::testing::Test
{
protected:
    // Files written to the temporary folder become reachable as "SSTEST:name"; the alias is
    // removed after each test because the next one has a folder of its own.
    void SetUp() override { fs::FilePath::AddAlias("SSTEST", "folder", m_folder.Path(), 0); }
    void TearDown() override { fs::FilePath::RemoveAlias("SSTEST"); }
    // Each test script sets one global number named after itself, so finding that number proves
    // that the script ran. The value is not looked at.
    bool Loaded(const char* name)
    {
        double value = 0.0;
        return m_vesk.GetState().GetNumber(name, value);
    }

    testsupport::TempFolder m_folder;
    // Must stay declared before m_vesk, which is constructed from it and has to be destroyed
    // first.
    World m_world;
    Vesk m_vesk{m_world};
};

// One base name leads to three files: map.vesk, map.vevt and map_ID.vesk.
TEST_F(ScenarioFilesTest, ScriptEventsAndIdFilesLoadWhenPresent)
{
    m_folder.Write("map.vesk", "script = 1");
    m_folder.Write("map.vevt", "events = 1");
    m_folder.Write("map_ID.vesk", "id = 1");
    const std::string base = std::string("SSTEST:map");
    EXPECT_TRUE(LoadScenarioScript(m_vesk, base, m_folder.Path()));
    EXPECT_TRUE(LoadScenarioIdScript(m_vesk, base));
    EXPECT_TRUE(Loaded("script"));
    EXPECT_TRUE(Loaded("events"));
    EXPECT_TRUE(Loaded("id"));
}

TEST_F(ScenarioFilesTest, MissingFilesAreSkippedAndNoScriptIsNoFailure)
{
    m_folder.Write("only.vesk", "script = 1");
    EXPECT_TRUE(LoadScenarioScript(m_vesk, std::string("SSTEST:only"), m_folder.Path()));
    EXPECT_TRUE(LoadScenarioIdScript(m_vesk, std::string("SSTEST:only")));
    EXPECT_TRUE(Loaded("script"));
    EXPECT_FALSE(Loaded("events"));
    // No file has this base name, yet both calls succeed. True therefore does not mean that a
    // script ran; false is kept for one that was found and failed.
    EXPECT_TRUE(LoadScenarioScript(m_vesk, std::string("SSTEST:none"), m_folder.Path()));
    EXPECT_TRUE(LoadScenarioIdScript(m_vesk, std::string("SSTEST:none")));
    // A script that fails to run is reported.
    m_folder.Write("broken.vesk", "error('no')");
    EXPECT_FALSE(LoadScenarioScript(m_vesk, std::string("SSTEST:broken"), m_folder.Path()));
}

TEST_F(ScenarioFilesTest, WarningsGoToTheHandlerOnly)
{
    std::string shown;
    m_vesk.LogMessage(Vesk::kLogWarning, "before %d", 1);
    m_vesk.SetWarningHandler([&shown](const char* text) { shown += text; });
    m_vesk.LogMessage(Vesk::kLogNotice, "a notice");
    m_vesk.LogMessage(Vesk::kLogWarning, "warning %d", 2);
    EXPECT_EQ(shown, "warning 2");
    // All three messages are logged, whatever their level and whether or not a handler was set;
    // the handler got only the warning sent after it was set.
    EXPECT_EQ(m_vesk.GetLog().size(), 3u);
}
}  // namespace
