/*
 * Checks a store of integer settings that reports changes to callbacks and saves itself as a small
 * Lua table. Most tests build their own SystemConfig, so nothing carries over between them; the
 * last one uses the process-wide store. A recording callback logs each change and can run a hook,
 * which lets a test alter settings or registrations in the middle of a notification. Loading goes
 * through the same change reporting as setting values directly.
 */
#include "engine/util/systemconfig.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/debug/fatalhandler.h"
#include "testfolder.h"

namespace
{
// Holds the key as text so that expected lists read plainly. The defaulted comparison is what lets
// whole vectors of changes be compared.
struct Change
{
    std::string key;
    int32_t oldValue;
    int32_t newValue;
    friend bool operator==(const Change&, const Change&) = default;
};

class RecordingCallback : public SystemConfig::Callback
{
public:
    void OnSettingChanged(Dictionary::Key key, int32_t oldValue, int32_t newValue) override
    {
        // Recorded before the hook runs, so when the hook stores another value the outer change
        // comes first in the list.
        changes.push_back({Dictionary::Instance().GetString(key), oldValue, newValue});
        // The hook is optional, and calling an empty std::function would throw.
        if (onChange)
        {
            onChange(key);
        }
    }

    std::vector<Change> changes;
    std::function<void(Dictionary::Key)> onChange;
};

Dictionary::Key K(const char* name)
{
    return Dictionary::Instance().GetKey(name);
}

// The value -1 means unset, both when read and when stored, so it cannot be kept as an ordinary
// value.
TEST(SystemConfigTest, UnsetReadsMinusOneAndStoringMinusOneUnsets)
{
    SystemConfig config;
    EXPECT_EQ(config.GetSetting(K("ScreenGamma")), -1);
    EXPECT_TRUE(config.SetSetting(K("ScreenGamma"), 3));
    EXPECT_EQ(config.GetSetting(K("ScreenGamma")), 3);
    EXPECT_TRUE(config.SetSetting(K("ScreenGamma"), -1));
    EXPECT_EQ(config.GetSetting(K("ScreenGamma")), -1);
    // The key is gone from the list, not kept with a value of -1.
    EXPECT_TRUE(config.GetAllSettings().empty());
    EXPECT_FALSE(config.SetSetting(Dictionary::Key::INVALID, 5));
}

// A callback runs only when the stored value differs from the one before, and unsetting a key
// counts as a change to -1.
TEST(SystemConfigTest, CallbacksFireOnlyOnRealChangesOfTheirKeys)
{
    SystemConfig config;
    RecordingCallback volume;
    RecordingCallback global;
    const int volumeId = config.RegisterCallback(&volume, {K("MasterVolume"), K("MusicVolume")});
    const int globalId = config.RegisterGlobalCallback(&global);
    // Ids are positive and grow with each registration, which leaves -1 free to report a refused
    // one, as for the null callback below.
    EXPECT_GT(volumeId, 0);
    EXPECT_GT(globalId, volumeId);

    config.SetSetting(K("MasterVolume"), 200);
    config.SetSetting(K("MasterVolume"), 200);  // the same value: no call
    config.SetSetting(K("SfxVolume"), 10);      // not a key of the volume callback
    config.SetSetting(K("MusicVolume"), -1);    // unset to unset: no change
    config.SetSetting(K("MasterVolume"), -1);

    EXPECT_EQ(volume.changes,
              (std::vector<Change>{{"MasterVolume", -1, 200}, {"MasterVolume", 200, -1}}));
    EXPECT_EQ(global.changes,
              (std::vector<Change>{
                  {"MasterVolume", -1, 200}, {"SfxVolume", -1, 10}, {"MasterVolume", 200, -1}}));

    EXPECT_TRUE(config.UnregisterCallback(volumeId));
    EXPECT_FALSE(config.UnregisterCallback(volumeId));
    config.SetSetting(K("MasterVolume"), 1);
    EXPECT_EQ(volume.changes.size(), 2u);
    EXPECT_EQ(config.RegisterCallback(nullptr, {K("MasterVolume")}), -1);
}

TEST(SystemConfigTest, ListStoresEverythingBeforeTheFirstCallback)
{
    SystemConfig config;
    config.SetSetting(K("ScreenHeight"), 600);
    RecordingCallback callback;
    std::vector<int32_t> heightsSeen;
    callback.onChange = [&](Dictionary::Key)
    { heightsSeen.push_back(config.GetSetting(K("ScreenHeight"))); };
    config.RegisterCallback(&callback, {K("ScreenWidth"), K("ScreenHeight")});

    // The whole list is stored first, then each changed key is reported once, from its value
    // before the list to its value after it. ScreenWidth is therefore reported as -1 to 1280 and
    // the 1024 in between is not seen. The invalid key is passed over without spoiling the rest.
    config.SetSetting({{K("ScreenWidth"), 1024},
                       {K("ScreenHeight"), 768},
                       {K("ScreenWidth"), 1280},
                       {Dictionary::Key::INVALID, 4}});
    EXPECT_EQ(callback.changes,
              (std::vector<Change>{{"ScreenWidth", -1, 1280}, {"ScreenHeight", 600, 768}}));
    // The callback for ScreenWidth runs first but already reads the new height, not 600.
    EXPECT_EQ(heightsSeen, (std::vector<int32_t>{768, 768}));

    // A key that ends the list with the value it had is no change.
    callback.changes.clear();
    // ScreenWidth goes from 1280 to 1 and back within one list, so its start and end values are
    // equal.
    config.SetSetting({{K("ScreenWidth"), 1}, {K("ScreenWidth"), 1280}});
    EXPECT_TRUE(callback.changes.empty());
}

TEST(SystemConfigTest, CallbacksMayChangeRegistrationsAndSettings)
{
    SystemConfig config;
    RecordingCallback first;
    RecordingCallback second;
    RecordingCallback third;
    // Declared before the hook, which captures them by reference: the ids are only known after
    // both callbacks are registered.
    int secondId = 0;
    int firstId = 0;
    // Runs inside the first notification and changes the registrations being walked. A removal
    // takes effect at once, while an added callback has to wait for the next change.
    first.onChange = [&](Dictionary::Key)
    {
        config.UnregisterCallback(secondId);  // removed before its turn: not called
        config.UnregisterCallback(firstId);   // itself
        config.RegisterCallback(&third, {K("Shadows")});
    };
    firstId = config.RegisterCallback(&first, {K("Shadows")});
    secondId = config.RegisterCallback(&second, {K("Shadows")});

    config.SetSetting(K("Shadows"), 1);
    EXPECT_EQ(first.changes.size(), 1u);
    EXPECT_TRUE(second.changes.empty());
    EXPECT_TRUE(third.changes.empty());  // added during the notification

    config.SetSetting(K("Shadows"), 2);
    EXPECT_EQ(first.changes.size(), 1u);
    EXPECT_EQ(third.changes, (std::vector<Change>{{"Shadows", 1, 2}}));

    // A callback that stores another setting notifies that one at once.
    RecordingCallback restart;
    RecordingCallback previous;
    // The inner change is delivered before the outer SetSetting returns.
    restart.onChange = [&](Dictionary::Key) { config.SetSetting(K("ScreenPrevWidth"), 800); };
    config.RegisterCallback(&restart, {K("ScreenWidth")});
    config.RegisterCallback(&previous, {K("ScreenPrevWidth")});
    config.SetSetting(K("ScreenWidth"), 1024);
    EXPECT_EQ(previous.changes, (std::vector<Change>{{"ScreenPrevWidth", -1, 800}}));

    // One that keeps changing its own key ends after a bounded depth.
    RecordingCallback runaway;
    // Each call stores a value one higher and so triggers the next call.
    runaway.onChange = [&](Dictionary::Key key)
    { config.SetSetting(key, config.GetSetting(key) + 1); };
    config.RegisterCallback(&runaway, {K("Runaway")});
    config.SetSetting(K("Runaway"), 0);
    // Values 0 to kMaxNotifyDepth - 1 are each reported once. The last call still stores
    // kMaxNotifyDepth, but that change is no longer reported, so the setting ends one above the
    // last value the callback was told.
    EXPECT_EQ(runaway.changes.size(), static_cast<size_t>(SystemConfig::kMaxNotifyDepth));
    EXPECT_EQ(config.GetSetting(K("Runaway")), SystemConfig::kMaxNotifyDepth);
}

TEST(SystemConfigTest, SavesAndLoadsTheSettingsTable)
{
    TestFolder folder;
    const std::string path = folder.File("configuration.lua");
    SystemConfig config;
    // AntiAliasing is stored as -1, so it counts as unset and must not appear in the file. The
    // name end is a reserved word in Lua and the odd one is no identifier, so both are written in
    // brackets, with quotes and backslashes escaped. The lines come out in byte order, not in the
    // order stored.
    config.SetSetting({{K("MasterVolume"), 200},
                       {K("AntiAliasing"), -1},
                       {K("ScreenGamma"), -4},
                       {K("odd \"name\" \\ here"), 7},
                       {K("end"), 1}});
    ASSERT_TRUE(config.Save(path));
    EXPECT_EQ(TestFolder::Read(path),
              "-- Game settings, written by the game.\n"
              "Settings =\n"
              "{\n"
              "\tMasterVolume = 200,\n"
              "\tScreenGamma = -4,\n"
              "\t[\"end\"] = 1,\n"
              "\t[\"odd \\\"name\\\" \\\\ here\"] = 7,\n"
              "}\n");
    // No temporary file may be left beside the saved one.
    EXPECT_FALSE(std::filesystem::exists(path + ".tmp"));

    // Loading merges into what is there: a key the file does not name keeps its value. Of the four
    // settings in the file, ScreenGamma already has its value, which leaves three changes to
    // report.
    SystemConfig loaded;
    loaded.SetSetting(K("NotInFile"), 5);
    loaded.SetSetting(K("ScreenGamma"), -4);
    RecordingCallback callback;
    loaded.RegisterGlobalCallback(&callback);
    ASSERT_TRUE(loaded.Load(path)) << loaded.GetLastError();
    EXPECT_EQ(loaded.GetSetting(K("MasterVolume")), 200);
    EXPECT_EQ(loaded.GetSetting(K("odd \"name\" \\ here")), 7);
    EXPECT_EQ(loaded.GetSetting(K("NotInFile")), 5);
    EXPECT_EQ(callback.changes.size(), 3u);  // ScreenGamma kept its value

    EXPECT_FALSE(loaded.Load(folder.File("missing.lua")));
}

TEST(SystemConfigTest, TheReaderAcceptsOnlyTheTableShape)
{
    // Comments may stand before, inside and after the table, entries may be separated by commas or
    // semicolons, and a separator may follow the last entry.
    const char* accepted[] = {
        "Settings = {}",
        "-- head\nSettings=\n{ -- open\n a = 1; b = -2, [\"c d\"] = 3 -- last\n}\n-- tail",
        "Settings = { a = 1, }",
    };
    for (const char* text : accepted)
    {
        SystemConfig config;
        EXPECT_TRUE(config.LoadFromText(text, "ok")) << text << ": " << config.GetLastError();
    }

    // Only whole decimal numbers that fit 32 bits are values, so fractions, hexadecimal, text and
    // nested tables are refused. So are reserved words as plain names, a missing separator and
    // anything after the closing brace.
    const char* refused[] = {
        "",
        "Settings = {",
        "Other = { a = 1 }",
        "Settings = { a = 1.5 }",
        "Settings = { a = 0x10 }",
        "Settings = { a = 99999999999 }",
        "Settings = { a = -}",
        "Settings = { and = 1 }",
        "Settings = { [\"x\\n\"] = 1 }",
        "Settings = { [\"\"] = 1 }",
        "Settings = { [\"open] = 1 }",
        "Settings = { a = 1 b = 2 }",
        "Settings = { a = 1 } extra",
        "Settings = { a = \"text\" }",
        "Settings = { a = {} }",
        "Settings = { a }",
    };
    for (const char* text : refused)
    {
        SystemConfig config;
        // A refused text must leave the store as it was. In the case with the missing separator, a
        // = 1 is read before the error, and still only Kept may remain.
        config.SetSetting(K("Kept"), 9);
        EXPECT_FALSE(config.LoadFromText(text, "bad.lua")) << text;
        // The message names its source, followed by an opening bracket.
        EXPECT_NE(config.GetLastError().find("bad.lua("), std::string::npos) << text;
        EXPECT_EQ(config.GetAllSettings().size(), 1u) << text;
    }
    SystemConfig config;
    // A name of 300 characters is too long, even though the table around it is well formed.
    EXPECT_FALSE(
        config.LoadFromText("Settings = { [\"" + std::string(300, 'n') + "\"] = 1 }", "long"));

    // Every cut before the closing brace is refused.
    const std::string valid = "Settings =\n{\n\tMasterVolume = 200,\n\t[\"a b\"] = -3,\n}\n";
    // Some cuts fall right after a complete entry, such as the one behind the first comma. Even
    // then nothing may be stored, since the table is not closed.
    for (size_t length = 0; length < valid.rfind('}'); ++length)
    {
        SystemConfig cut;
        EXPECT_FALSE(cut.LoadFromText(valid.substr(0, length), "cut")) << length;
        EXPECT_TRUE(cut.GetAllSettings().empty());
    }
    // The same object refused a text above, and that failure must not stop a later load.
    EXPECT_TRUE(config.LoadFromText(valid, "whole"));
}

TEST(SystemConfigTest, TheProcessWideStore)
{
    EXPECT_FALSE(SystemConfig::IsInitialized());
    {
        // Turns the fatal error of using the store too early into an exception the test can catch,
        // for this block only.
        dbFatal::ScopedThrowingHandler throwing;
        EXPECT_THROW(SystemConfig::Instance(), dbFatal::FatalException);
    }
    SystemConfig::Initialize();
    ASSERT_TRUE(SystemConfig::IsInitialized());
    SystemConfig::Instance().SetSetting(K("UIScale"), 90);
    SystemConfig::Initialize();  // a second call keeps the store
    EXPECT_EQ(SystemConfig::Instance().GetSetting(K("UIScale")), 90);
    // Puts the process back as the test found it, so the first check also holds when the test is
    // repeated.
    SystemConfig::Shutdown();
    EXPECT_FALSE(SystemConfig::IsInitialized());
}
}  // namespace
