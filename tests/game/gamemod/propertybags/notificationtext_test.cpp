/*
 * Checks that a notification's text and icon survive a save and load, that damaged bytes are
 * refused, and that a Lua table can fill them. The fixture puts a one-line string table into the
 * Localizer, which must happen before a test asks for string 4100. Two helpers pass records
 * through memory streams, so tests can compare and damage plain byte vectors. The rule behind the
 * failure and Lua cases is that whatever is not read successfully keeps its earlier value.
 */
#include "game/gamemod/simulation/propertybags/notificationtext.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/filesystem/bytestreamadapter.h"
#include "engine/filesystem/ramstream.h"
#include "engine/localizer/localizer.h"
#include "engine/localizer/stringtablesource.h"
#include "engine/velloc/velloc.h"

namespace
{
class NotificationTextTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::vector<uint8_t> bytes;
        std::string error;
        ASSERT_TRUE(loc::StringTableSource::Compile("4100\tReinforcements arrive\n", bytes, &error))
            << error;
        ASSERT_TRUE(Localizer::ResLoadFromMemory(bytes, "notifications", &error)) << error;
    }
    // The table is registered under a name in the shared Localizer, so it is taken out again
    // before the next test loads it.
    void TearDown() override { Localizer::ResUnload("notifications"); }

    static std::vector<uint8_t> Saved(const NotificationText& text)
    {
        fs::RamStream stream;
        stream.Open(0);
        fs::ByteStreamAdapter out(stream);
        text.Save(out);
        // The bytes are copied out here because the stream and its buffer end with this function.
        return {stream.GetBuffer(), stream.GetBuffer() + stream.GetBufferLength()};
    }
    static bool Loaded(const std::vector<uint8_t>& bytes, NotificationText& text,
                       std::string& error)
    {
        fs::RamStream stream;
        stream.Open(bytes.size());
        stream.Write(bytes.data(), bytes.size());
        // Writing leaves the position at the end; without going back to 0, Load would find nothing
        // to read.
        stream.Seek(0);
        fs::ByteStreamAdapter in(stream);
        return text.Load(in, &error);
    }
};

TEST_F(NotificationTextTest, SaveLoadSaveKeepsTheBytes)
{
    for (const bool empty : {true, false})
    {
        NotificationText text;
        if (!empty)
        {
            text.text = Localizer::GetString(4100);
            text.icon = "icons/reinforce";
        }
        const std::vector<uint8_t> bytes = Saved(text);
        NotificationText loaded;
        // The old icon must be replaced even when the saved one is empty, so a successful load
        // leaves nothing behind.
        loaded.icon = "stale";
        std::string error;
        ASSERT_TRUE(Loaded(bytes, loaded, error)) << error;
        EXPECT_EQ(loaded.text, text.text);
        EXPECT_EQ(loaded.icon, text.icon);
        EXPECT_EQ(Saved(loaded), bytes);
    }
}

TEST_F(NotificationTextTest, BadRecordsAreRefusedAndLeaveTheTextAlone)
{
    NotificationText text;
    text.text = Localizer::GetString(4100);
    text.icon = "icons/reinforce";
    const std::vector<uint8_t> good = Saved(text);

    std::vector<std::vector<uint8_t>> bad;
    // Takes every proper prefix, from no bytes up to one short of the full record; the full length
    // is left out because it is valid.
    for (size_t cut = 0; cut < good.size(); ++cut)
    {
        bad.emplace_back(good.begin(), good.begin() + static_cast<long>(cut));
    }
    std::vector<uint8_t> version = good;
    // Byte 0 holds the version and byte 8 starts the icon length, so these offsets have to follow
    // any change to the saved layout.
    version[0] = 2;
    bad.push_back(version);
    std::vector<uint8_t> longIcon = good;
    longIcon[8] = 0xFF;  // icon length far beyond the bytes left
    longIcon[9] = 0xFF;
    bad.push_back(longIcon);
    for (const std::vector<uint8_t>& bytes : bad)
    {
        NotificationText loaded;
        loaded.icon = "kept";
        std::string error;
        EXPECT_FALSE(Loaded(bytes, loaded, error)) << bytes.size();
        EXPECT_FALSE(error.empty());
        // A record cut inside the icon may already have yielded its text, so both fields are
        // checked for a half-finished load.
        EXPECT_EQ(loaded.icon, "kept");
        EXPECT_TRUE(loaded.text.IsEmpty());
    }
}

TEST_F(NotificationTextTest, LoadFromLuaReadsTheIdAndTheIcon)
{
    Velloc state;
    ASSERT_TRUE(
        state.RunString("full = { loc_id = 4100, icon = \"icons/reinforce\" }\n"
                        "bare = { }\n"));
    NotificationText text;
    ASSERT_TRUE(state.PushTable("full"));
    text.LoadFromLua(state);
    state.PopTable();
    EXPECT_EQ(text.text.GetText(), u"Reinforcements arrive");
    EXPECT_EQ(text.icon, "icons/reinforce");

    ASSERT_TRUE(state.PushTable("bare"));
    // The same object is filled again from a table with neither key, so the values from "full"
    // must remain.
    text.LoadFromLua(state);
    state.PopTable();
    EXPECT_EQ(text.text.GetID(), 4100u);
    EXPECT_EQ(text.icon, "icons/reinforce");
}
}  // namespace
