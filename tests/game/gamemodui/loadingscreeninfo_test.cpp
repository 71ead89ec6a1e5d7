/*
 * Checks how a loading screen's title, description and icons are read from script globals and what
 * happens to entries of the wrong kind. The fixture loads a two-entry string table, so ids 9200001
 * and 9200002 resolve to "First" and "Second", and unloads it after each test. Most tests run a
 * short script in a fresh state, hand that state to a reader, then compare the result and, where
 * messages matter, the captured count. The last test reads a sample file from disk instead.
 */
#include "game/gamemodui/loadingscreeninfo.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/localizer/localizer.h"
#include "engine/localizer/stringtablesource.h"
#include "engine/velloc/velloc.h"
#include "support/contentcapture.h"

namespace
{
class LoadingScreenTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::vector<uint8_t> bytes;
        std::string error;
        // Each table row is an id, a tab and the text. A failed assertion here keeps the test body
        // from running, so no test reads ids that do not resolve.
        ASSERT_TRUE(loc::StringTableSource::Compile("9200001\tFirst\n9200002\tSecond\n", bytes,
                                                    &error))
            << error;
        ASSERT_TRUE(Localizer::ResLoadFromMemory(bytes, "loadingscreen", &error)) << error;
    }
    void TearDown() override { Localizer::ResUnload("loadingscreen"); }

    // The globals of a state that ran `text`.
    Velloc& Run(const std::string& text)
    {
        // Replaces the state of the previous call, so no global carries over between cases. The
        // returned reference is good only until the next call or the end of the test.
        m_state = std::make_unique<Velloc>("test");
        EXPECT_TRUE(m_state->RunString(text.c_str())) << text;
        return *m_state;
    }

    std::unique_ptr<Velloc> m_state;
};

// Text ids and loc-id strings are joined by one empty line; other entries are left out with a
// content message.
TEST_F(LoadingScreenTest, DescriptionJoinsAcceptedEntries)
{
    struct Case
    {
        const char* script;
        bool found;
        const char16_t* text;
        size_t messages;
    } cases[] = {
        {"description_text_array = { 9200001, '$9200002' }", true, u"First\n\nSecond", 0},
        {"description_text_array = { 9200001, true, {}, '$9200002' }", true, u"First\n\nSecond",
         2},
        {"description_text_array = { 'plain', 1.5, -3 }", true, u"plain", 2},
        {"description_text_array = {}", true, u"", 0},
        {"description_text_array = 9200001", false, u"kept", 1},
        {"other = 1", false, u"kept", 0},
    };
    for (const Case& c : cases)
    {
        testsupport::ContentCapture content;
        LocString text;
        // The preset text tells an untouched output from a cleared one: an empty table succeeds
        // and leaves "", while a number in place of the table fails and leaves "kept".
        text.SetText(u"kept");
        EXPECT_EQ(ReadDescriptionTextArray(Run(c.script), text), c.found) << c.script;
        EXPECT_EQ(text.GetText(), c.text) << c.script;
        EXPECT_EQ(content.Count("loading_screen.lua"), c.messages) << c.script;
    }
}

// A string starting with '$' is looked up by its id, and another string is taken as it stands.
// Negative or fractional numbers, booleans, tables and nil are refused with the output unchanged.
TEST_F(LoadingScreenTest, LocalisedTextTakesIdsAndLocIdStringsOnly)
{
    struct Case
    {
        const char* value;
        bool accepted;
        const char16_t* text;
    } cases[] = {
        {"9200001", true, u"First"},  {"'$9200002'", true, u"Second"}, {"'as is'", true, u"as is"},
        {"true", false, u"kept"},     {"-1", false, u"kept"},          {"2.5", false, u"kept"},
        {"{}", false, u"kept"},       {"nil", false, u"kept"},
    };
    for (const Case& c : cases)
    {
        LocString text;
        text.SetText(u"kept");
        Velloc& state = Run(std::string("title = ") + c.value);
        EXPECT_EQ(ReadLocalisedText(text, "title", state), c.accepted) << c.value;
        EXPECT_EQ(text.GetText(), c.text) << c.value;
    }
}

TEST_F(LoadingScreenTest, IconsKeepThreeAndWarnOnce)
{
    testsupport::ContentCapture content;
    LoadingScreenInfo info;
    // Five icons are given: 'a', 'b' and 'c' stay, 'd' and 'e' are dropped with a single warning
    // between them, and index 3 then reads as an empty string.
    LoadingScreenInfo::Load(info, Run("icon = { 'a', 'b', 'c', 'd', 'e' }\ntitle = 9200001\n"
                                      "description_text_array = { '$9200002' }"));
    ASSERT_EQ(info.GetIconCount(), 3u);
    EXPECT_EQ(info.GetIcon(0), "a");
    EXPECT_EQ(info.GetIcon(2), "c");
    EXPECT_EQ(info.GetIcon(3), "");
    EXPECT_EQ(content.Count("too many icons! Currently room for 3"), 1u);
    EXPECT_EQ(info.GetTitle().GetText(), u"First");
    EXPECT_EQ(info.GetDescription().GetText(), u"Second");
}

TEST_F(LoadingScreenTest, IconFormsAndBadIcons)
{
    // A 300-character name is cut to its first 255 characters without a message.
    const std::string longName(300, 'x');
    struct Case
    {
        std::string script;
        std::vector<std::string> icons;
        size_t messages;
    } cases[] = {
        {"icon = 'single'", {"single"}, 0},
        {"icon = { 'a', 7, {}, 'b' }", {"a", "b"}, 2},
        {"icon = true", {}, 1},
        {"icon = '" + longName + "'", {std::string(255, 'x')}, 0},
        {"title = 9200001", {}, 0},
    };
    for (const Case& c : cases)
    {
        testsupport::ContentCapture content;
        LoadingScreenInfo info;
        LoadingScreenInfo::Load(info, Run(c.script));
        // Collected in index order to show that refused entries leave no gap: { 'a', 7, {}, 'b' }
        // gives "a" at 0 and "b" at 1, with two messages.
        std::vector<std::string> icons;
        for (size_t index = 0; index < info.GetIconCount(); ++index)
        {
            icons.push_back(info.GetIcon(index));
        }
        EXPECT_EQ(icons, c.icons) << c.script;
        EXPECT_EQ(content.Count("loading_screen.lua"), c.messages) << c.script;
    }
}

// The sample file of the data reads whole; a missing file leaves the record alone.
TEST_F(LoadingScreenTest, SampleFileReads)
{
    testsupport::ContentCapture content;
    LoadingScreenInfo info;
    ASSERT_TRUE(LoadingScreenInfo::LoadFile(
        info, AFL2_SAMPLE_DATA "/Maps/PvP/ember_crossing/loading_screen.lua"));
    EXPECT_EQ(info.GetIconCount(), 2u);
    EXPECT_FALSE(info.GetTitle().IsEmpty());
    EXPECT_NE(info.GetDescription().GetText().find(u"\n\n"), std::u16string::npos);
    // Counted before the missing file is tried, so this covers the sample file's messages alone.
    EXPECT_EQ(content.Count(), 0u);
    LoadingScreenInfo missing;
    EXPECT_FALSE(LoadingScreenInfo::LoadFile(missing, AFL2_SAMPLE_DATA "/no/such/file.lua"));
    EXPECT_EQ(missing.GetIconCount(), 0u);
}
}  // namespace
