// The pictures of rendershot's "occlusion" and "teamcolour" scenes: runs the tool on each and
// reads back what it wrote. Behind the bunker each raider's place on the wall is half its
// class colour over the bare wall; the raider in the open is drawn in its own colours; the
// recoloured raiders show their primary colours' hues.

#include <gtest/gtest.h>

#include <stdlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>

#include "rendershot/occlusionscene.h"
#include "rendershotrun.h"

namespace
{
namespace scene = rendershot::occlusion;

int32_t Channel(uint32_t colour, int32_t index)
{
    return static_cast<int32_t>((colour >> (16 - 8 * index)) & 0xFFu);
}

class RendershotOcclusionTest : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // The leak checker's stop of the tool's threads at its exit does not follow the GL
        // driver's dynamic thread-local blocks and crashed there: the tool runs with the
        // option `make test` gives every test.
        const char* asan = std::getenv("ASAN_OPTIONS");
        const std::string before = asan != nullptr ? asan : "";
        const std::string options =
            (before.empty() ? std::string() : before + ":") + "intercept_tls_get_addr=0";
        setenv("ASAN_OPTIONS", options.c_str(), 1);
        s_folder = new testsupport::TempFolder();
        s_occlusion = new std::string(
            testsupport::RunRendershot("occlusion", s_folder->File("unit_occlusion.png")));
        s_teamColour = new std::string(
            testsupport::RunRendershot("teamcolour", s_folder->File("unit_team_colour.png")));
        if (asan != nullptr)
        {
            setenv("ASAN_OPTIONS", before.c_str(), 1);
        }
        else
        {
            unsetenv("ASAN_OPTIONS");
        }
    }
    static void TearDownTestSuite()
    {
        delete s_teamColour;
        delete s_occlusion;
        delete s_folder;
    }
    // The scene's picture, or a skip without an EGL device.
    static std::optional<pm::PNGImage> Picture(const std::string& printed, const char* scene,
                                               const char* file)
    {
        if (printed.find(std::string(scene) + ": skipped (no EGL device: ") != std::string::npos)
        {
            return std::nullopt;
        }
        EXPECT_NE(printed.find("exit 0\n"), std::string::npos) << printed;
        std::optional<pm::PNGImage> picture = testsupport::ReadPicture(s_folder->File(file));
        EXPECT_TRUE(picture.has_value()) << printed;
        if (picture.has_value() &&
            (picture->width != rendershot::kWidth || picture->height != rendershot::kHeight))
        {
            ADD_FAILURE() << "a picture of " << picture->width << " x " << picture->height;
            return std::nullopt;
        }
        return picture;
    }
    static uint32_t At(const pm::PNGImage& picture, const Math::Vector3f& world)
    {
        int32_t column = 0;
        int32_t row = 0;
        EXPECT_TRUE(scene::PixelOf(scene::MakeCamera(), world, column, row));
        return picture.pixels[static_cast<size_t>(row) * static_cast<size_t>(picture.width) +
                              static_cast<size_t>(column)];
    }
    static Math::Vector3f Chest(const Math::Vector3f& feet)
    {
        return {feet.x, feet.y + scene::kChest, feet.z};
    }

    static inline testsupport::TempFolder* s_folder = nullptr;
    static inline std::string* s_occlusion = nullptr;
    static inline std::string* s_teamColour = nullptr;
};

TEST_F(RendershotOcclusionTest, HiddenRaidersShowTheirClassColoursOverTheWall)
{
    const std::optional<pm::PNGImage> picture =
        Picture(*s_occlusion, "occlusion", "unit_occlusion.png");
    if (!picture.has_value())
    {
        GTEST_SKIP() << *s_occlusion;
    }
    EXPECT_NE(s_occlusion->find("three raiders behind the bunker shown in their class colours"),
              std::string::npos)
        << *s_occlusion;
    const uint32_t wall = At(*picture, scene::kBareWall);
    ASSERT_NE(wall & 0xFFFFFFu, 0u) << "the bunker's wall is drawn";
    for (size_t i = 0; i < scene::kHidden.size(); ++i)
    {
        SCOPED_TRACE(scene::kHidden[i].mode);
        const uint32_t tinted = At(*picture, Chest(scene::kHidden[i].at));
        for (int32_t channel = 0; channel < 3; ++channel)
        {
            EXPECT_NEAR(Channel(tinted, channel),
                        (Channel(scene::kClassColours[i], channel) + Channel(wall, channel)) / 2,
                        scene::kChannelTolerance)
                << "channel " << channel << std::hex << ": " << tinted << " over " << wall;
        }
    }
    // In sight, the raider is drawn, and as the tool drew it with the occlusion off.
    EXPECT_NE(At(*picture, Chest(scene::kOpen)) & 0xFFFFFFu, 0u);
    EXPECT_NE(s_occlusion->find("the one in the open as it is\n"), std::string::npos)
        << *s_occlusion;
}

TEST_F(RendershotOcclusionTest, RecolouredRaidersShowTheirPrimaryHues)
{
    const std::optional<pm::PNGImage> picture =
        Picture(*s_teamColour, "teamcolour", "unit_team_colour.png");
    if (!picture.has_value())
    {
        GTEST_SKIP() << *s_teamColour;
    }
    EXPECT_NE(s_teamColour->find("two raiders recoloured by set_team_colour show their new hues"),
              std::string::npos)
        << *s_teamColour;
    for (const scene::Recoloured& raider : scene::kRecoloured)
    {
        SCOPED_TRACE(raider.primary);
        const uint32_t pixel = At(*picture, Chest(raider.at));
        // The primary colour's strongest channel is the pixel's too, well above the others.
        const float wanted[3] = {raider.r, raider.g, raider.b};
        const auto strongest = static_cast<int32_t>(std::max_element(wanted, wanted + 3) - wanted);
        for (int32_t channel = 0; channel < 3; ++channel)
        {
            if (channel != strongest)
            {
                EXPECT_GT(Channel(pixel, strongest), Channel(pixel, channel) + 40)
                    << std::hex << pixel;
            }
        }
    }
}
}  // namespace
