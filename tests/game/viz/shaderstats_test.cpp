// Shader statistics: counting per shader over a period, the on-screen rows, the sort orders
// (stable), long names, the log dump and the Lua library "ShaderStats".

#include "game/viz/shaderstats.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/util/debugrender.h"
#include "engine/util/logfile.h"
#include "engine/velloc/velloc.h"
#include "game/viz/shaderstatsdisplay.h"
#include "support/tempfolder.h"

namespace
{
class ShaderStatsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_previousLogFolder = LogFile::GetLogFolder();
        LogFile::SetLogFolder(m_folder.Path());
        Stats().ResetForTest();
        DebugRender::Clear("ShaderStats");
    }
    void TearDown() override
    {
        Stats().ResetForTest();
        DebugRender::Clear("ShaderStats");
        LogFile::SetLogFolder(m_previousLogFolder);
    }

    static ShaderStats& Stats() { return ShaderStats::Instance(); }

    static std::vector<std::string> Shaders()
    {
        std::vector<std::string> names;
        for (const ShaderStats::Record& record : Stats().GetRecords())
        {
            names.push_back(record.shader);
        }
        return names;
    }

    static std::vector<std::string> ReadLines(const std::string& path)
    {
        std::ifstream file(path);
        std::vector<std::string> lines;
        for (std::string line; std::getline(file, line);)
        {
            lines.push_back(line);
        }
        return lines;
    }

    testsupport::TempFolder m_folder;
    std::string m_previousLogFolder;
};

TEST_F(ShaderStatsTest, NothingIsCollectedWhileDisabledOrForANullName)
{
    Stats().AddShaderPixels("afl2_unit", 10);
    Stats().Update(0.001f);
    EXPECT_TRUE(Stats().GetRecords().empty());
    EXPECT_TRUE(DebugRender::GetTexts("ShaderStats").empty());

    Stats().Enable();
    Stats().Update(0.001f);  // enabling ends the period at the next update
    Stats().AddShaderPixels(nullptr, 10);
    Stats().AddShaderPixels("afl2_unit", 10);
    Stats().AddShaderPixels("afl2_unit", 5);
    ASSERT_EQ(Stats().GetRecords().size(), 1u);
    EXPECT_EQ(Stats().GetRecords()[0].view, "World View");
    EXPECT_EQ(Stats().GetRecords()[0].pixels, 15u);

    Stats().Update(0.001f);
    EXPECT_FALSE(DebugRender::GetTexts("ShaderStats").empty());
    Stats().Disable();
    EXPECT_TRUE(Stats().GetRecords().empty());
    EXPECT_TRUE(DebugRender::GetTexts("ShaderStats").empty());
}

// 30 shaders: 25 rows on screen (with the three headings), all 30 in the dump, whose first line
// is the header.
TEST_F(ShaderStatsTest, ThirtyShadersShowTwentyFiveRowsAndDumpAll)
{
    Stats().Enable();
    Stats().SetUpdateTime(10.0f);
    Stats().Update(0.0f);
    for (uint32_t i = 0; i < 30; ++i)
    {
        Stats().AddShaderPixels(("shader" + std::to_string(i)).c_str(), 100 + i);
    }
    Stats().RequestDump();
    Stats().Update(0.001f);

    const std::vector<DebugRender::StoredText2D> texts = DebugRender::GetTexts("ShaderStats");
    ASSERT_EQ(texts.size(), 3u + 2u * 25u);
    EXPECT_EQ(texts[0].text, "Shader Stats");
    EXPECT_FLOAT_EQ(texts[0].x, 0.2f);
    EXPECT_FLOAT_EQ(texts[0].y, 0.1f);
    EXPECT_EQ(texts[2].text, "Pixel Count");
    EXPECT_FLOAT_EQ(texts[2].x, 0.6f);
    EXPECT_EQ(texts[3].text, "shader29");  // by pixel count, most first
    EXPECT_FLOAT_EQ(texts[3].y, 0.175f);
    EXPECT_EQ(texts[4].text, "129");
    EXPECT_FLOAT_EQ(texts.back().y, 0.175f + 0.03f * 24.0f);
    EXPECT_EQ(texts.back().colour, 0xFFFFFFFFu);

    ASSERT_FALSE(Stats().GetLastDumpPath().empty());
    const std::vector<std::string> lines = ReadLines(Stats().GetLastDumpPath());
    ASSERT_EQ(lines.size(), 31u);
    EXPECT_EQ(lines[0], "View, Shader, Pixels");
    EXPECT_EQ(lines[1], "World View, shader29, 129");
    EXPECT_EQ(lines[30], "World View, shader0, 100");
    EXPECT_NE(Stats().GetLastDumpPath().find("ShaderStats"), std::string::npos);
    EXPECT_EQ(Stats().GetLastDumpPath().substr(Stats().GetLastDumpPath().size() - 4), ".csv");
}

// An update time of 2 keeps the counts for 2 seconds; setting it starts a fresh period at the
// next update.
TEST_F(ShaderStatsTest, UpdateTimeKeepsCountsForThePeriod)
{
    Stats().Enable();
    Stats().AddShaderPixels("kept", 1);
    Stats().SetUpdateTime(2.0f);
    Stats().Update(0.25f);
    EXPECT_TRUE(Stats().GetRecords().empty());  // the fresh period began, 0.25 s into it

    Stats().AddShaderPixels("a", 4);
    for (int i = 0; i < 3; ++i)
    {
        Stats().Update(0.5f);  // 1.75 s of the 2
    }
    ASSERT_EQ(Stats().GetRecords().size(), 1u);
    Stats().Update(0.25f);  // 2.0: not beyond the period
    EXPECT_EQ(Stats().GetRecords().size(), 1u);
    Stats().Update(0.5f);  // 2.5: beyond
    EXPECT_TRUE(Stats().GetRecords().empty());

    // A period that is not a positive number ends at every update (and an update ends).
    Stats().SetUpdateTime(0.0f);
    Stats().AddShaderPixels("a", 4);
    Stats().Update(0.5f);
    EXPECT_TRUE(Stats().GetRecords().empty());
    Stats().SetUpdateTime(-1.0f);
    Stats().AddShaderPixels("a", 4);
    Stats().Update(1e30f);
    EXPECT_TRUE(Stats().GetRecords().empty());
    // A long frame over a short period ends at once too.
    Stats().SetUpdateTime(1e-7f);
    Stats().Update(0.0f);
    Stats().Update(1e6f);
}

TEST_F(ShaderStatsTest, SortModesAreStable)
{
    // Reports of m 5, z 9, b 5, a 5 (Z for z in byte order's case), sorted in the mode.
    const auto sorted = [](int32_t mode, const char* big)
    {
        Stats().ResetForTest();
        Stats().Enable();
        Stats().SetUpdateTime(100.0f);
        Stats().SetSortMode(mode);
        Stats().Update(0.0f);
        Stats().AddShaderPixels("m", 5);
        Stats().AddShaderPixels(big, 9);
        Stats().AddShaderPixels("b", 5);
        Stats().AddShaderPixels("a", 5);
        Stats().Update(0.0f);
        return Shaders();
    };
    EXPECT_EQ(sorted(2, "z"), (std::vector<std::string>{"m", "z", "b", "a"}));  // as reported
    EXPECT_EQ(sorted(-1, "z"), (std::vector<std::string>{"m", "z", "b", "a"}));
    // Ties of the pixel count keep the order they were first reported in.
    EXPECT_EQ(sorted(1, "z"), (std::vector<std::string>{"z", "m", "b", "a"}));
    EXPECT_EQ(sorted(0, "Z"), (std::vector<std::string>{"Z", "a", "b", "m"}));  // byte order
}

// A 300-character name is kept as its first 255 characters; reports with the same first 255
// add to it.
TEST_F(ShaderStatsTest, LongNamesAreCutAndMerged)
{
    Stats().Enable();
    Stats().SetUpdateTime(100.0f);
    Stats().Update(0.0f);
    const std::string name(300, 'q');
    Stats().AddShaderPixels(name.c_str(), 3);
    std::string other = name.substr(0, 255) + "different tail";
    Stats().AddShaderPixels(other.c_str(), 4);
    Stats().AddShaderPixels(name.substr(0, 255).c_str(), 5);
    ASSERT_EQ(Stats().GetRecords().size(), 1u);
    EXPECT_EQ(Stats().GetRecords()[0].shader, name.substr(0, 255));
    EXPECT_EQ(Stats().GetRecords()[0].pixels, 12u);
    Stats().AddShaderPixels(name.substr(0, 254).c_str(), 1);
    EXPECT_EQ(Stats().GetRecords().size(), 2u);
}

// The Lua library's seven functions, and the display that forwards to the statistics.
TEST_F(ShaderStatsTest, LuaLibraryAndDisplay)
{
    Velloc state("shaderstats test");
    RegisterShaderStatsLibrary(state.GetState());
    ASSERT_TRUE(state.IsLibraryRegistered("ShaderStats"));
    ASSERT_TRUE(state.RunString("ShaderStats_Enable() ShaderStats_SetUpdateTime(2)"));
    EXPECT_TRUE(Stats().IsEnabled());
    Stats().AddShaderPixels("b", 1);
    Stats().AddShaderPixels("a", 1);
    ASSERT_TRUE(state.RunString("ShaderStats_SortShaderNames() ShaderStats_DumpToLogFile()"));
    Stats().Update(0.5f);  // the period ended by the calls: after the dump the counts go
    EXPECT_TRUE(Stats().GetRecords().empty());
    const std::vector<std::string> lines = ReadLines(Stats().GetLastDumpPath());
    EXPECT_EQ(lines, (std::vector<std::string>{"View, Shader, Pixels", "World View, a, 1",
                                               "World View, b, 1"}));
    EXPECT_FALSE(state.RunString("ShaderStats_SetUpdateTime('soon')", false));
    ASSERT_TRUE(state.RunString("ShaderStats_SortPixelCount() ShaderStats_Toggle()"));
    EXPECT_FALSE(Stats().IsEnabled());
    ASSERT_TRUE(state.RunString("ShaderStats_Toggle() ShaderStats_Disable()"));
    EXPECT_FALSE(Stats().IsEnabled());

    const int redraws = ShaderStatsDisplay::GetRedrawCount();
    ShaderStatsDisplay::SetEnabled(true);
    EXPECT_TRUE(Stats().IsEnabled());
    ShaderStatsDisplay::Advance(0.01f);
    EXPECT_EQ(ShaderStatsDisplay::GetRedrawCount(), redraws + 1);
    EXPECT_FALSE(DebugRender::GetTexts("ShaderStats").empty());
    ShaderStatsDisplay::SetEnabled(false);
    EXPECT_FALSE(ShaderStatsDisplay::IsEnabled());
    ShaderStatsDisplay::Advance(0.01f);
    EXPECT_EQ(ShaderStatsDisplay::GetRedrawCount(), redraws + 1);
}
}  // namespace
