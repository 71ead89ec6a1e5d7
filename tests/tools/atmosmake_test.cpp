/*
 * Checks atmosphere descriptions against the binary files kept beside them, and the loading of
 * those files by path. Sample makes an atmosphere from a ".lua" description, requires its bytes to
 * equal the committed ".atmosphere" file, then reads that file back for the tests to inspect field
 * by field. Other tests print a file's chunks, feed in faulty descriptions and cut files short to
 * see that each is refused with a reason. The loading test registers path aliases first and
 * removes them at its end, since they are not tied to any object of the test.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "atmospheredescription.h"
#include "engine/filesystem/filepath.h"
#include "engine/prismel/pngfile.h"
#include "engine/util/wholefile.h"
#include "shared/renderanim/atmospherefile.h"
#include "shared/renderanim/atmospherestate.h"
#include "shared/renderanim/lightgridimpl.h"
#include "support/tracelines.h"

namespace
{
const std::string kFolder = std::string(AFL2_SAMPLE_DATA) + "/art/scenarios/atmospheres/";

// Returns the file's bytes, reading at most 1 MiB. A failed read is recorded by EXPECT, which does
// not stop the caller.
std::vector<uint8_t> Committed(const std::string& name)
{
    std::string text;
    std::string error;
    EXPECT_EQ(util::ReadWholeFile(kFolder + name + ".atmosphere", 1u << 20, text, error),
              util::ReadResult::kOk)
        << error;
    return {text.begin(), text.end()};
}

// The description made and the committed file read back.
void Sample(const std::string& name, ra::Atmosphere& made, ra::Atmosphere& read)
{
    std::string error;
    // A failing ASSERT leaves only Sample; the test that called it carries on with the atmospheres
    // as they stand.
    ASSERT_TRUE(atmosmake::ReadDescriptionFile(kFolder + name + ".lua", made, error)) << error;
    const std::vector<uint8_t> committed = Committed(name);
    // The comparison is byte for byte, so a change to a description or to the writer needs the
    // committed file made again.
    EXPECT_EQ(atmosmake::WriteAtmosphereFile(made), committed)
        << name << ".atmosphere is not what atmosmake makes of " << name << ".lua";
    ra::ReadAtmosphereFileBytes(committed.data(), committed.size(), nullptr, read,
                                ra::atmosphereblock::kAll, false);
}
}  // namespace

TEST(AtmosmakeTest, AshFieldsDayIsItsDescription)
{
    ra::Atmosphere made;
    ra::Atmosphere read;
    Sample("ash_fields_day", made, read);
    const ra::AtmosphereData& d = read.GetData();
    EXPECT_EQ(d.sun.heading, 30.0f);
    EXPECT_EQ(d.sun.pitch, 50.0f);
    EXPECT_EQ(d.fog.start, 50.0f);
    EXPECT_EQ(d.fog.end, 300.0f);
    ASSERT_GE(d.fog.colours.size(), 2u);
    // Blue-grey: blue above red, green between.
    for (const ra::ColourRampKey& key : d.fog.colours)
    {
        // Blue is the low byte and red is bits 16 to 23: 0x405060 has blue 96 above red 64 and
        // would pass.
        EXPECT_GT(key.colour & 0xFFu, (key.colour >> 16) & 0xFFu);
    }
    EXPECT_EQ(d.ambient.coefficients.size(), 9u);
    EXPECT_GT(d.wind.strength, 0.0f);
    EXPECT_EQ(d.weather.weatherType, "neutral");
    EXPECT_EQ(d.sky.model, "art/sky/test_sky");
    const LightGridImpl* grid = read.GetLightGrid();
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->GetColumns(), 4);
    EXPECT_EQ(grid->GetRows(), 4);
    // Red in the west, blue in the east, on every row; its light map shows the same.
    LightGrid::Coefficients west, east;
    // West is negative x. In the first coefficient x is red and z is blue.
    grid->Sample({-120.0f, 0.0f, 0.0f}, west);
    grid->Sample({120.0f, 0.0f, 0.0f}, east);
    EXPECT_GT(west[0].x, west[0].z);
    EXPECT_GT(east[0].z, east[0].x);
    const auto image =
        pm::ReadPNG(grid->GetLightMapImage().data(), grid->GetLightMapImage().size());
    ASSERT_TRUE(image.has_value());
    // Pixels are stored row by row, so index 0 and index width - 1 are the two ends of the first
    // row.
    const uint32_t left = image->pixels[0];
    const uint32_t right = image->pixels[static_cast<size_t>(image->width - 1)];
    EXPECT_GT((left >> 16) & 0xFFu, left & 0xFFu);
    EXPECT_GT(right & 0xFFu, (right >> 16) & 0xFFu);
}

TEST(AtmosmakeTest, TestRainIsItsDescription)
{
    ra::Atmosphere made;
    ra::Atmosphere read;
    Sample("test_rain", made, read);
    const ra::WeatherSettings& w = read.GetData().weather;
    EXPECT_EQ(w.weatherType, "rain1");
    EXPECT_EQ(w.rainTexture, "rain_streak");
    EXPECT_EQ(w.splashRate, 50.0f);
    EXPECT_GT(w.rainRate, 0.0f);
    // A file without a light grid gives a null pointer, not an empty grid.
    EXPECT_EQ(read.GetLightGrid(), nullptr);
}

TEST(AtmosmakeTest, DumpPrintsEveryChunkAndBlock)
{
    std::string dump;
    std::string error;
    ASSERT_TRUE(atmosmake::DumpAtmosphereFile(Committed("ash_fields_day"), dump, error)) << error;
    for (const char* id : {"APRE", "ATMO", "SUN ", "SOLD", "AMBL", "FOG ", "EXPO", "SKY ", "WIND",
                           "MENV", "FX  ", "LGRD", "WETH", "FOGC", "FDAT"})
    {
        // Ids are four characters, padded with spaces. With a space on either side "FOG " is
        // searched as " FOG  ", which the entry for "FOGC" cannot satisfy.
        EXPECT_NE(dump.find(std::string(" ") + id + " "), std::string::npos) << id;
    }
    EXPECT_NE(dump.find("LGRD 4 x 4"), std::string::npos);
    std::vector<uint8_t> cut = Committed("test_rain");
    // Three missing bytes at the end are enough for the whole dump to be refused.
    cut.resize(cut.size() - 3);
    EXPECT_FALSE(atmosmake::DumpAtmosphereFile(cut, dump, error));
    EXPECT_FALSE(error.empty());
}

TEST(AtmosmakeTest, FaultyDescriptionsAreRefusedWithTheField)
{
    // Each text is meant to break one rule. For example, the ramp positions go from 0.5 down to
    // 0.2, and the 2 x 2 grid gets only the three numbers that the 1 x 1 grid of the 'bounds' case
    // has.
    struct Case
    {
        const char* text;
        const char* expected;  // part of the error
    } const cases[] = {
        {"x = 1", "no table 'Atmosphere'"},
        {"Atmosphere = { sun = { pitch = 'high' } }", "'pitch'"},
        {"Atmosphere = { sun = { pitch = 95 } }", "'pitch'"},
        {"Atmosphere = { sunny = {} }", "sunny"},
        {"Atmosphere = { fog = { colours = { { position = 0.5, colour = 1 }, "
         "{ position = 0.2, colour = 1 } } } }",
         "fall"},
        {"Atmosphere = { ambient = { coefficients = { 1, 2, 3 } } }", "'coefficients'"},
        {"Atmosphere = { lightGrid = { bounds = { 0, 1, 0, 1 }, columns = 2, rows = 2, "
         "cells = { 1, 1, 1 } } }",
         "'cells'"},
        {"Atmosphere = { lightGrid = { bounds = { 1, 0, 0, 1 }, columns = 1, rows = 1, "
         "cells = { 1, 1, 1 } } }",
         "'bounds'"},
        {"Atmosphere = { lightGrid = { bounds = { 0, 1, 0, 1 }, columns = 0, rows = 1, "
         "cells = {} } }",
         "'columns'"},
        {"while true do end", ""},
    };
    for (const Case& c : cases)
    {
        ra::Atmosphere atmosphere;
        std::string error;
        EXPECT_FALSE(atmosmake::ReadDescription(c.text, "case", atmosphere, error)) << c.text;
        // The endless loop expects an empty text, which is found in any error; its real check is
        // that ReadDescription returns at all, and with false.
        EXPECT_NE(error.find(c.expected), std::string::npos) << c.text << ": " << error;
    }
}

// A committed file loads by its name under the data folder; a file that does not read is traced
// with its path and reason, and the atmosphere keeps what it held.
TEST(AtmosmakeTest, SampleFilesLoadAndBrokenOnesAreTraced)
{
    // DATA lets the sample be found by its bare name, and ATMOTMP reaches the file written to the
    // temporary folder below. The second argument is the tag by which both are removed again.
    ASSERT_TRUE(fs::FilePath::AddAlias("DATA", "atmosmake-test", AFL2_SAMPLE_DATA, 0));
    ASSERT_TRUE(fs::FilePath::AddAlias("ATMOTMP", "atmosmake-test", ::testing::TempDir(), 0));
    std::string error;
    const std::unique_ptr<ra::Atmosphere> rain = ra::LoadAtmosphereFile(
        ra::AtmosphereFilePath("test_rain"), ra::atmosphereblock::kAll, false, &error);
    ASSERT_NE(rain, nullptr) << error;
    EXPECT_EQ(rain->GetData().weather.weatherType, "rain1");

    std::vector<uint8_t> cut = Committed("ash_fields_day");
    cut.resize(cut.size() / 2);
    ASSERT_TRUE(util::WriteFileReplacing(::testing::TempDir() + "cut.atmosphere",
                                         std::string(cut.begin(), cut.end()), error));
    const std::string path = "ATMOTMP:cut.atmosphere";
    ra::Atmosphere kept;
    // A marker value that differs from the 30 in the cut file, so a partly applied load would
    // show.
    kept.GetData().sun.heading = 11.0f;
    // Must exist before the load, so that the line traced by it is caught.
    testsupport::TraceLines trace;
    EXPECT_FALSE(
        ra::LoadAtmosphereFile(path, nullptr, kept, ra::atmosphereblock::kAll, true, &error));
    // The text searched for stops at the quote that opens the reason, leaving the wording of the
    // reason free.
    EXPECT_EQ(trace.Count("ATMOSPHERE -- Could not load '" + path + "': '"), 1u);
    EXPECT_EQ(kept.GetData().sun.heading, 11.0f);
    // The whole ash_fields_day file has a light grid, so a null here means none of it was handed
    // over from the half that was read.
    EXPECT_EQ(kept.GetLightGrid(), nullptr);
    // A missing file gives null as well, here without an error text being asked for.
    EXPECT_EQ(ra::LoadAtmosphereFile("ATMOTMP:none.atmosphere", ra::atmosphereblock::kAll, false),
              nullptr);
    fs::FilePath::RemoveAlias("ATMOTMP", "atmosmake-test");
    fs::FilePath::RemoveAlias("DATA", "atmosmake-test");
}
