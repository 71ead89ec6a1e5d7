// The picture of rendershot's "model" scene: runs the tool and checks the written PNG where the
// scene's points project (the lighting of the walls, the point lights' tints, the default
// model's colour, the crate before the block, the sky), and the picks and splash points the
// tool reports.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

#include "rendershot/modelscene.h"
#include "rendershotrun.h"

namespace
{
namespace scene = rendershot::model;
using testsupport::Near;

int32_t Red(uint32_t colour)
{
    return static_cast<int32_t>((colour >> 16) & 0xFF);
}
int32_t Green(uint32_t colour)
{
    return static_cast<int32_t>((colour >> 8) & 0xFF);
}
int32_t Blue(uint32_t colour)
{
    return static_cast<int32_t>(colour & 0xFF);
}
int32_t Brightness(uint32_t colour)
{
    return Red(colour) + Green(colour) + Blue(colour);
}

// The tool runs once for all the checks below.
class RendershotModelTest : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_folder = new testsupport::TempFolder();
        const std::string path = s_folder->File("render_model.png");
        s_printed = new std::string(testsupport::RunRendershot("model", path));
        s_picture = new std::optional<pm::PNGImage>(testsupport::ReadPicture(path));
    }
    static void TearDownTestSuite()
    {
        delete s_picture;
        delete s_printed;
        delete s_folder;
    }
    void SetUp() override
    {
        const std::string& printed = *s_printed;
        if (printed.find("model: skipped (no EGL device: ") != std::string::npos)
        {
            GTEST_SKIP() << printed;
        }
        ASSERT_NE(printed.find("exit 0\n"), std::string::npos) << printed;
        ASSERT_TRUE(s_picture->has_value());
        ASSERT_EQ((*s_picture)->width, rendershot::kWidth);
        ASSERT_EQ((*s_picture)->height, rendershot::kHeight);
    }
    static uint32_t At(int32_t column, int32_t row)
    {
        const pm::PNGImage& picture = **s_picture;
        return picture.pixels[static_cast<size_t>(row) * picture.width + column];
    }
    static uint32_t At(const Math::Vector3f& point)
    {
        const std::array<int32_t, 2> pixel = scene::PixelOf(point);
        return At(pixel[0], pixel[1]);
    }
    // The mean colour of the 5 x 5 pixels around where the point lands.
    static uint32_t MeanAround(const Math::Vector3f& point)
    {
        const std::array<int32_t, 2> pixel = scene::PixelOf(point);
        std::array<int32_t, 3> sum{};
        for (int32_t row = pixel[1] - 2; row <= pixel[1] + 2; ++row)
        {
            for (int32_t column = pixel[0] - 2; column <= pixel[0] + 2; ++column)
            {
                const uint32_t colour = At(column, row);
                sum[0] += Red(colour);
                sum[1] += Green(colour);
                sum[2] += Blue(colour);
            }
        }
        return 0xFF000000u | static_cast<uint32_t>(sum[0] / 25) << 16 |
               static_cast<uint32_t>(sum[1] / 25) << 8 | static_cast<uint32_t>(sum[2] / 25);
    }

    static inline testsupport::TempFolder* s_folder = nullptr;
    static inline std::string* s_printed = nullptr;
    static inline std::optional<pm::PNGImage>* s_picture = nullptr;
};

TEST_F(RendershotModelTest, LinePrintsTheCounts)
{
    EXPECT_NE(s_printed->find("model: SCREEN:render_model.png, 3 models (1 default), 2 point "
                              "lights, 5 picks hit\n"),
              std::string::npos)
        << *s_printed;
}

// Nothing reaches the top rows: they keep the clear colour.
TEST_F(RendershotModelTest, SkyRowsKeepTheClearColour)
{
    int32_t other = 0;
    for (int32_t row = 0; row < scene::kSkyRows; ++row)
    {
        for (int32_t column = 0; column < rendershot::kWidth; ++column)
        {
            other += Near(At(column, row), scene::kSkyColour, 1) ? 0 : 1;
        }
    }
    EXPECT_EQ(other, 0);
}

// The sun lights the right wall; the front wall, facing away from it, has only the ambient
// light and a little of the point lights.
TEST_F(RendershotModelTest, SunFacingWallBrighterThanTheWallFacingAway)
{
    const uint32_t lit = MeanAround(scene::kSunWallPoint);
    const uint32_t shaded = MeanAround(scene::kShadedWallPoint);
    EXPECT_GT(Brightness(lit), Brightness(shaded) + 90)
        << std::hex << "0x" << lit << " against 0x" << shaded;
    EXPECT_FALSE(Near(lit, scene::kSkyColour, 8));
    EXPECT_FALSE(Near(shaded, scene::kSkyColour, 8));
}

// Where each point light stands before the wall its colour leads, and leads by more than on the
// wall away from both lights (the bricks are red of themselves).
TEST_F(RendershotModelTest, PointLightsTintTheWallNearThem)
{
    const uint32_t nearRed = MeanAround(scene::kPointLights[0].wallPoint);
    const uint32_t nearBlue = MeanAround(scene::kPointLights[1].wallPoint);
    const uint32_t away = MeanAround(scene::kShadedWallPoint);
    const auto redOverBlue = [](uint32_t colour) { return Red(colour) - Blue(colour); };
    EXPECT_GT(Red(nearRed), Blue(nearRed) + 40) << std::hex << "0x" << nearRed;
    EXPECT_GT(Blue(nearBlue), Red(nearBlue) + 40) << std::hex << "0x" << nearBlue;
    EXPECT_GT(redOverBlue(nearRed), redOverBlue(away) + 60)
        << std::hex << "0x" << nearRed << " against 0x" << away;
    EXPECT_LT(redOverBlue(nearBlue), redOverBlue(away) - 60)
        << std::hex << "0x" << nearBlue << " against 0x" << away;
}

// "art\nothing" has no file: the default model, a magenta cube, stands in its place.
TEST_F(RendershotModelTest, DefaultModelIsMagentaAtItsCentre)
{
    const uint32_t colour = At(scene::kPlacements[scene::kMissing].centre);
    EXPECT_GT(Red(colour), Green(colour) + 50) << std::hex << "0x" << colour;
    EXPECT_GT(Blue(colour), Green(colour) + 50) << std::hex << "0x" << colour;
}

// Where the crate stands before the block's wall its wood shows (green over red as where only
// sky is behind it), not the wall's brick beside it.
TEST_F(RendershotModelTest, CrateHidesTheBlockBehindIt)
{
    const auto greenOverRed = [](uint32_t colour)
    { return static_cast<double>(Green(colour)) / std::max(Red(colour), 1); };
    const uint32_t overWall = MeanAround(scene::kCrateOverWallPoint);
    const uint32_t overSky = MeanAround(scene::kCrateOverSkyPoint);
    const uint32_t wall = MeanAround(scene::kWallBesideCratePoint);
    EXPECT_NEAR(greenOverRed(overWall), greenOverRed(overSky), 0.1)
        << std::hex << "0x" << overWall << " against 0x" << overSky;
    EXPECT_GT(greenOverRed(overWall), greenOverRed(wall) + 0.2)
        << std::hex << "0x" << overWall << " against 0x" << wall;
    EXPECT_FALSE(Near(overWall, scene::kSkyColour, 24));
}

// Each pick's ray hits its model first, close to where its pixel is, and the picture shows a
// model there.
TEST_F(RendershotModelTest, PicksHitTheirModels)
{
    for (size_t i = 0; i < scene::kPicks.size(); ++i)
    {
        const scene::Pick& pick = scene::kPicks[i];
        const std::array<int32_t, 2> pixel = scene::PixelOf(pick.point);
        const std::string line = "model: pick " + std::to_string(i) + " at " +
                                 std::to_string(pixel[0]) + ", " + std::to_string(pixel[1]) + ": " +
                                 scene::kPlacements[static_cast<size_t>(pick.model)].name + " at ";
        const size_t at = s_printed->find(line);
        ASSERT_NE(at, std::string::npos) << line << "\n" << *s_printed;
        const std::string rest = s_printed->substr(at, s_printed->find('\n', at) - at);
        float error = -1.0f;
        float x = 0.0f, y = 0.0f, z = 0.0f;
        ASSERT_EQ(
            std::sscanf(rest.c_str() + line.size(), "%f, %f, %f, %f px off", &x, &y, &z, &error), 4)
            << rest;
        EXPECT_LE(error, scene::kPickTolerancePixels) << rest;
        EXPECT_EQ(rest.find("(missed)"), std::string::npos) << rest;
        EXPECT_NEAR(x, pick.point.x, 0.05f) << rest;
        EXPECT_NEAR(y, pick.point.y, 0.05f) << rest;
        EXPECT_NEAR(z, pick.point.z, 0.05f) << rest;
        EXPECT_FALSE(Near(At(pixel[0], pixel[1]), scene::kSkyColour, 8)) << rest;
    }
}

// Rain splashes on the block land on its roof only: its walls are vertical.
TEST_F(RendershotModelTest, SplashPointsOnlyOnTheRoof)
{
    const size_t line = s_printed->find(" splash points on the roof, ");
    ASSERT_NE(line, std::string::npos) << *s_printed;
    const size_t start = s_printed->rfind("model: ", line);
    unsigned onRoof = 0;
    unsigned elsewhere = 0;
    ASSERT_EQ(std::sscanf(s_printed->c_str() + start,
                          "model: %u splash points on the roof, %u elsewhere", &onRoof, &elsewhere),
              2)
        << *s_printed;
    EXPECT_GT(onRoof, 8u);
    EXPECT_EQ(elsewhere, 0u);
}
}  // namespace
