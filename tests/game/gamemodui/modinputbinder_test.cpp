/*
 * Checks how key bindings are chosen, read, copied and looked up, against real files in two
 * temporary folders that stand behind the "settings:" and "data:" aliases. The file tests write a
 * shipped defaults file and a user file with set ages, run LoadKeyBindings, then look at both the
 * resulting bindings and what is left on disk. The text tests skip the disk and feed Lua source
 * straight to LoadKeyText. Expected traces are captured around the call that causes them, so a
 * capture has to be constructed before that call. The last two tests need no folders: they check
 * the grid key names and the shipped defaults file.
 */
#include "game/gamemodui/modinputbinder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "engine/filesystem/filepath.h"
#include "engine/platform/clock.h"
#include "engine/platform/keynames.h"
#include "support/tempfolder.h"
#include "support/tracecapture.h"

namespace
{
constexpr const char* kSource = "keybinder-test";

// "settings:" and "data:" over two temporary folders.
class ModInputBinderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Both aliases are added under the same source name. TearDown passes that name again, so
        // it takes away the entries made here.
        ASSERT_TRUE(fs::FilePath::AddAlias("settings", kSource, m_settings.Path(), 1000));
        ASSERT_TRUE(fs::FilePath::AddAlias("data", kSource, m_data.Path(), 1000));
    }
    void TearDown() override
    {
        // The folders are members of the fixture and outlive TearDown, so the aliases are gone
        // before the folders' destructors run.
        fs::FilePath::RemoveAlias("settings", kSource);
        fs::FilePath::RemoveAlias("data", kSource);
    }

    // Writes a file and stamps it `age` seconds before a fixed moment.
    static void WriteAged(const testsupport::TempFolder& folder, const std::string& name,
                          const std::string& text, int age)
    {
        const std::string path = folder.Write(name, text);
        // The clock is read anew on each call, so two files are ordered by age only if their ages
        // differ by far more than the time between the calls. The tests keep them at least 40
        // seconds apart: 10, 50 and 90. The stamp must follow the write, which would itself set
        // the time to now.
        const auto base = std::filesystem::file_time_type::clock::now();
        std::filesystem::last_write_time(path, base - std::chrono::seconds(age));
    }
    void WriteDefaults(const std::string& text, int age)
    {
        WriteAged(m_data, "config/TaskBar/keydefaults.lua", text, age);
    }
    void WriteUser(const std::string& text, int age)
    {
        WriteAged(m_settings, "keydefaults.lua", text, age);
    }
    static std::string Bound(const ModInputBinder& binder, const char* name)
    {
        ModInputBinder::KeyBinding binding;
        // A missing binding becomes "-", so a table of cases can hold bound and unbound names in
        // one text column.
        return binder.FindKey(name, binding) ? Plat::Input::GetComboKeyName(binding.combo) : "-";
    }

    testsupport::TempFolder m_settings;
    testsupport::TempFolder m_data;
};

const std::string kDefaults = R"(bindings = { retreat = "R", select_all = "Ctrl+A" })";
const std::string kUser = R"(bindings = { retreat = "Shift+T" })";

TEST_F(ModInputBinderTest, WhichFileApplies)
{
    struct Case
    {
        const char* label;
        int userAge;  // seconds; -1 for no user file
        std::string userText;
        int defaultsAge;
        const char* retreat;
        bool userKept;
    };
    // A lower age means a newer file. User age 10 against defaults age 50 keeps the user file; 90
    // against 50 makes it give way to the defaults. The last four rows have a newer user file that
    // yields no usable binding: the defaults apply for this load, yet the user's file stays on
    // disk.
    const Case cases[] = {
        {"no user file", -1, "", 50, "R", false},
        {"newer user file", 10, kUser, 50, "Shift+T", true},
        {"older user file", 90, kUser, 50, "R", false},
        {"garbage user file", 10, "bindings = {{{ \x01 garbage", 50, "R", true},
        {"partial user file", 10, "bindings = { retreat = \"Shift+T\", sel", 50, "R", true},
        {"no bindings table", 10, "keys = { retreat = \"T\" }", 50, "R", true},
        {"nothing usable", 10, "bindings = { retreat = \"Ctrl+\" }", 50, "R", true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        // The cases share one folder, so the previous round's user file, reference copy and
        // backups are cleared first. Otherwise an old backup would be counted again in this round.
        for (const auto& entry : std::filesystem::directory_iterator(m_settings.Path()))
        {
            std::filesystem::remove_all(entry.path());
        }
        WriteDefaults(kDefaults, c.defaultsAge);
        if (c.userAge >= 0)
        {
            WriteUser(c.userText, c.userAge);
        }
        testsupport::TraceCapture trace("Key defaults have changed.");
        ModInputBinder binder;
        // Loading succeeds in all seven cases, because the shipped defaults stand in whenever the
        // user file is absent, outdated or unusable.
        EXPECT_TRUE(binder.LoadKeyBindings());
        EXPECT_EQ(Bound(binder, "retreat"), c.retreat);
        EXPECT_EQ(std::filesystem::exists(m_settings / "keydefaults.lua"), c.userKept);
        // The reference copy of the shipped file is kept up to date.
        EXPECT_EQ(testsupport::ReadFile(m_settings / "_keydefaults.lua"), kDefaults);
        const auto backups = m_settings.FilesStartingWith("_keydefaults.lua.backup-");
        // A backup is due just when the user file is older than the defaults. Without a user file
        // the age is -1, and -1 > 50 is false, so that case needs no condition of its own.
        const bool backedUp = c.userAge > c.defaultsAge;
        ASSERT_EQ(backups.size(), backedUp ? 1u : 0u);
        EXPECT_EQ(trace.Count("success."), backedUp ? 1u : 0u);
        if (backedUp)
        {
            // The backup bears the reference file's name but holds the user's text, so an outdated
            // user file is moved aside and its contents survive.
            EXPECT_EQ(testsupport::ReadFile(backups[0]), c.userText);
        }
        EXPECT_TRUE(m_settings.FilesStartingWith("keydefaults.lua.tmp").empty());
    }
}

TEST_F(ModInputBinderTest, NoFileLeavesEverythingUnbound)
{
    ModInputBinder binder;
    EXPECT_FALSE(binder.LoadKeyBindings());
    ModInputBinder::KeyBinding binding;
    // Filled beforehand to show that a failed lookup by name resets the whole binding, display
    // name included, and leaves nothing of an earlier result.
    binding.displayName = u"x";
    EXPECT_FALSE(binder.FindKey("retreat", binding));
    EXPECT_FALSE(binding.IsBound());
    EXPECT_EQ(binding.combo.keyCount, 0);
    EXPECT_EQ(binding.combo.key, Plat::Key_None);
    EXPECT_TRUE(binding.displayName.empty());
}

TEST_F(ModInputBinderTest, BackupNameTakesTheNextFreeNumber)
{
    // The parts of the time go into the name padded to two digits: 2 January 2027, 3:04:05 becomes
    // 2027_01_02_03h-04m_05s. The first name has no number; once it is taken the search goes on
    // with -01, then -02.
    const Plat::Time::DateTime when{2027, 1, 2, 3, 4, 5};
    const std::string first = "settings:_keydefaults.lua.backup-2027_01_02_03h-04m_05s.lua";
    EXPECT_EQ(ModInputBinder::MakeBackupName(ModInputBinder::kReferenceFile, when), first);
    m_settings.Write("_keydefaults.lua.backup-2027_01_02_03h-04m_05s.lua", "a");
    m_settings.Write("_keydefaults.lua.backup-2027_01_02_03h-04m_05s-01.lua", "b");
    EXPECT_EQ(ModInputBinder::MakeBackupName(ModInputBinder::kReferenceFile, when),
              "settings:_keydefaults.lua.backup-2027_01_02_03h-04m_05s-02.lua");
    // Numbers run up to kMaxBackupTries - 1, since the name without a number counts as the first
    // try. With 2 and up filled here, and the plain name and -01 written above, no try is left:
    // the result is an empty name and one trace.
    for (int i = 2; i < ModInputBinder::kMaxBackupTries; ++i)
    {
        char name[80];
        std::snprintf(name, sizeof(name), "_keydefaults.lua.backup-2027_01_02_03h-04m_05s-%02d.lua",
                      i);
        m_settings.Write(name, "c");
    }
    testsupport::TraceCapture trace("No free backup name");
    EXPECT_EQ(ModInputBinder::MakeBackupName(ModInputBinder::kReferenceFile, when), "");
    EXPECT_EQ(trace.Count(), 1u);
}

TEST_F(ModInputBinderTest, UserFileKeptWhenNoBackupCanBeWritten)
{
    // The calendar time is held still so that the name worked out here and the one LoadKeyBindings
    // works out carry the same second. With a running clock the load could find a free name and
    // the test would miss its case.
    Plat::VirtualClock clock;
    clock.SetCalendarSeconds(1'800'000'000);
    Plat::Time::SetClock(&clock);
    const std::string first =
        ModInputBinder::MakeBackupName(ModInputBinder::kReferenceFile, Plat::Time::TimeNow());
    ASSERT_FALSE(first.empty());
    // Cuts "settings:" (9 characters) from the front and ".lua" (4) from the end, leaving the stem
    // to which the numbers are added.
    const std::string stem = first.substr(std::string("settings:").size(),
                                          first.size() - std::string("settings:").size() - 4);
    m_settings.Write(stem + ".lua", "taken");
    for (int i = 1; i < ModInputBinder::kMaxBackupTries; ++i)
    {
        char number[8];
        std::snprintf(number, sizeof(number), "-%02d", i);
        m_settings.Write(stem + number + ".lua", "taken");
    }
    WriteDefaults(kDefaults, 10);
    WriteUser(kUser, 90);
    testsupport::TraceCapture trace("Key defaults have changed.");
    ModInputBinder binder;
    EXPECT_TRUE(binder.LoadKeyBindings());
    // The clock is a local object, so the platform's own is put back before the test body ends.
    Plat::Time::SetClock(nullptr);
    EXPECT_EQ(trace.Count("FAILED!"), 1u);
    EXPECT_EQ(trace.Count("No free backup name"), 1u);
    // The user file is older (90 against 10) and would normally give way. As its text can't be
    // saved anywhere, it stays in place and its bindings apply.
    EXPECT_EQ(testsupport::ReadFile(m_settings / "keydefaults.lua"), kUser);
    EXPECT_EQ(Bound(binder, "retreat"), "Shift+T");
}

TEST_F(ModInputBinderTest, CopyReplacesTheTargetWhole)
{
    // The new text is far longer than the three bytes it replaces, and the missing temporary file
    // afterwards shows that the copy was finished. In the second half the source can't be opened,
    // and the target keeps its earlier contents.
    m_settings.Write("from.lua", std::string(10000, 'k'));
    m_settings.Write("to.lua", "old");
    EXPECT_TRUE(ModInputBinder::CopyKeyFile("settings:from.lua", "settings:to.lua"));
    EXPECT_EQ(testsupport::ReadFile(m_settings / "to.lua"), std::string(10000, 'k'));
    EXPECT_FALSE(std::filesystem::exists(m_settings / "to.lua.tmp"));

    testsupport::TraceCapture trace("Can't open key binding file");
    EXPECT_FALSE(ModInputBinder::CopyKeyFile("settings:missing.lua", "settings:to.lua"));
    EXPECT_EQ(trace.Count("(settings:missing.lua) for read."), 1u);
    EXPECT_EQ(testsupport::ReadFile(m_settings / "to.lua"), std::string(10000, 'k'));
}

TEST_F(ModInputBinderTest, GridTableWinsWithGridKeys)
{
    ModInputBinder binder;
    ASSERT_TRUE(binder.LoadKeyText(R"(bindings = {
        retreat = "R", halt = "H",
        grid_keys = { retreat = "Q", AB_key_1 = "W" },
        odd = 5,
    })",
                                   "grid"));
    struct Case
    {
        bool grid;
        const char* name;
        const char* key;
    };
    // With grid keys on, the grid table is asked first and the plain table answers for the rest:
    // "retreat" gives Q, "halt" still gives H. With them off, "AB_key_1" is unbound. A number as
    // value, an empty name and the table's own name "grid_keys" bind nothing.
    const Case cases[] = {
        {false, "retreat", "R"}, {true, "retreat", "Q"},    {false, "AB_key_1", "-"},
        {true, "AB_key_1", "W"}, {true, "halt", "H"},       {true, "odd", "-"},
        {true, "", "-"},         {false, "grid_keys", "-"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.name) + (c.grid ? " grid" : ""));
        binder.SetGridKeys(c.grid);
        EXPECT_EQ(Bound(binder, c.name), c.key);
    }
    ModInputBinder::KeyBinding binding;
    EXPECT_TRUE(binder.FindKey("halt", binding));
    EXPECT_EQ(binding.displayName, u"H");
    binding.displayName = u"kept";
    // A null name returns before the binding is touched, unlike an unknown name, which clears it.
    EXPECT_FALSE(binder.FindKey(nullptr, binding));
    EXPECT_EQ(binding.displayName, u"kept");
}

TEST_F(ModInputBinderTest, GridTableOnlyReadWithATableEntry)
{
    ModInputBinder binder;
    // "grid_keys" as a string is an ordinary (invalid) binding, not the grid table.
    ASSERT_TRUE(binder.LoadKeyText(R"(bindings = { halt = "H", grid_keys = "Q" })", "flat"));
    EXPECT_TRUE(binder.GetGridTable().empty());
    EXPECT_EQ(binder.GetKeys().size(), 2u);
}

TEST_F(ModInputBinderTest, InvalidCombosAreSkippedWithATrace)
{
    ModInputBinder binder;
    testsupport::TraceCapture trace("MOD UI LoadKeys - Invalid key combo");
    ASSERT_TRUE(binder.LoadKeyText(R"(bindings = {
        good = "Ctrl+F5", empty = "", dangling = "Ctrl+", unknown = "Hyper+Q",
        twice = "Shift+Shift", four = "Ctrl+Shift+Alt+Win+A",
    })",
                                   "invalid"));
    // One usable entry out of six is enough for the load to succeed. Modifiers without a key
    // ("Shift+Shift") and four modifiers with a key are turned down like an unknown key name, each
    // with one trace naming the entry.
    EXPECT_EQ(binder.GetKeys().size(), 1u);
    EXPECT_EQ(Bound(binder, "good"), "Ctrl+F5");
    for (const char* name : {"empty", "dangling", "unknown", "twice", "four"})
    {
        EXPECT_EQ(trace.Count(std::string("(") + name + ") found."), 1u) << name;
        EXPECT_EQ(Bound(binder, name), "-");
    }
}

TEST_F(ModInputBinderTest, FailedLoadKeepsTheTables)
{
    ModInputBinder binder;
    ASSERT_TRUE(binder.LoadKeyText(R"(bindings = { halt = "H" })", "first"));
    testsupport::TraceCapture trace("MOD UI - Error loading key bindings file");
    // One text for each way to fail: a syntax error, a value that is no table, a script that
    // doesn't end by itself, a table without a usable combo, and the opening bytes of precompiled
    // Lua. The loader has to stop the endless loop, or this test would hang. Tables are replaced
    // on success only, so "halt" stays H.
    for (const char* text : {"bindings = ", "bindings = 3", "while true do end",
                             "bindings = { halt = \"Ctrl+\" }", "\x1bLua"})
    {
        EXPECT_FALSE(binder.LoadKeyText(text, "bad")) << text;
        EXPECT_EQ(Bound(binder, "halt"), "H") << text;
    }
    EXPECT_EQ(trace.Count(), 5u);
}

TEST(ModInputBinderGridKeyNames, Table)
{
    struct Case
    {
        int32_t index;
        int32_t keyType;
        const char* name;
    };
    // The index counts row by row: type 2 has three columns, so index 4 is row 2, column 2; type 3
    // has six, so index 17 is row 3, column 6. The rows probe the last valid index of each type
    // and the one after it, plus a negative index and types outside 0 to 3.
    const Case cases[] = {
        {0, 0, "AB_key_1"},     {6, 0, "AB_key_7"},     {7, 0, nullptr},
        {3, 1, "UU_key_4"},     {4, 1, nullptr},        {-1, 1, nullptr},
        {0, 2, "HU_Row1_Col1"}, {4, 2, "HU_Row2_Col2"}, {11, 2, "HU_Row4_Col3"},
        {12, 2, nullptr},       {6, 3, "UC_Row2_Col1"}, {17, 3, "UC_Row3_Col6"},
        {18, 3, nullptr},       {0, 4, nullptr},        {0, -1, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.keyType) + "/" + std::to_string(c.index));
        testsupport::TraceCapture trace("ModInputBinder::GetGridKeyName - failed");
        // The third argument plays no part in the choice of name; it is what the failure trace
        // reports as the key type, hence the odd 77.
        const char* name = ModInputBinder::GetGridKeyName(c.index, c.keyType, 77);
        if (c.name == nullptr)
        {
            EXPECT_EQ(name, nullptr);
            EXPECT_EQ(trace.Count("keyType[77], index[" + std::to_string(c.index) + "]"), 1u);
        }
        else
        {
            ASSERT_NE(name, nullptr);
            EXPECT_STREQ(name, c.name);
            EXPECT_EQ(trace.Count(), 0u);
        }
    }
}

TEST(ModInputBinderShipped, DefaultsBindEveryGridKeyAndTheHudNames)
{
    ModInputBinder binder;
    ASSERT_TRUE(
        binder.LoadKeyFile(std::string(AFL2_SAMPLE_DATA) + "/config/TaskBar/keydefaults.lua"));
    binder.SetGridKeys(true);
    // The number of names per key type, the same limits as in the table test above: 7 + 4 + 12 +
    // 18 = 41 grid keys that the shipped file has to bind. A larger count would make
    // GetGridKeyName return null here.
    const int32_t counts[] = {7, 4, 12, 18};
    for (int32_t type = 0; type < 4; ++type)
    {
        for (int32_t index = 0; index < counts[type]; ++index)
        {
            const char* name = ModInputBinder::GetGridKeyName(index, type, type);
            EXPECT_EQ(binder.GetGridTable().count(name), 1u) << name;
        }
    }
    for (const char* name :
         {"ping", "infantry_fow", "ui_arrow", "jumbo_cursor", "observer_panel_visibility",
          "fow_options", "next_primary_selection", "prev_primary_selection", "retreat",
          "retreat_queue", "select_all", "unload", "hkgroup_select3", "halt", "attack"})
    {
        EXPECT_EQ(binder.GetKeys().count(name), 1u) << name;
    }
}
}  // namespace
