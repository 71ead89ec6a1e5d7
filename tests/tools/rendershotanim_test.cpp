// The pictures of rendershot's "anim" scene: runs the tool and checks its line, and where the
// soldier's "hand_r" marker lands in each of the three pictures against the pose this test
// chains itself from the soldier's description.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "rendershot/animscene.h"
#include "rendershotrun.h"
#include "support/descriptionpose.h"

namespace
{
namespace scene = rendershot::anim;

int32_t Channel(uint32_t colour, int shift)
{
    return static_cast<int32_t>((colour >> shift) & 0xFF);
}

// The tool runs once for all the checks below.
class RendershotAnimTest : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_folder = new testsupport::TempFolder();
        s_printed =
            new std::string(testsupport::RunRendershot("anim", s_folder->File("render_anim.png")));
        s_pictures = new std::vector<std::optional<pm::PNGImage>>();
        for (const int32_t frame : scene::kPictureFrames)
        {
            s_pictures->push_back(
                testsupport::ReadPicture(s_folder->File(scene::PictureName(frame))));
        }
    }
    static void TearDownTestSuite()
    {
        delete s_pictures;
        delete s_printed;
        delete s_folder;
    }
    void SetUp() override
    {
        const std::string& printed = *s_printed;
        if (printed.find("animation: skipped (no EGL device: ") != std::string::npos)
        {
            GTEST_SKIP() << printed;
        }
        ASSERT_NE(printed.find("exit 0\n"), std::string::npos) << printed;
        for (const std::optional<pm::PNGImage>& picture : *s_pictures)
        {
            ASSERT_TRUE(picture.has_value()) << printed;
            ASSERT_EQ(picture->width, rendershot::kWidth);
            ASSERT_EQ(picture->height, rendershot::kHeight);
        }
    }
    static uint32_t At(size_t picture, int32_t column, int32_t row)
    {
        const pm::PNGImage& image = *(*s_pictures)[picture];
        return image.pixels[static_cast<size_t>(row) * image.width + column];
    }

    static inline testsupport::TempFolder* s_folder = nullptr;
    static inline std::string* s_printed = nullptr;
    static inline std::vector<std::optional<pm::PNGImage>>* s_pictures = nullptr;
};

// The scene checked its own bones and counted the two footsteps of one stride.
TEST_F(RendershotAnimTest, LineReportsTheCheckedPoseAndTheEvents)
{
    EXPECT_NE(s_printed->find("animation: SCREEN:render_anim_f00..f30.png, soldier walking, 10 "
                              "bones within 1e-5 of the key frames, 2 events\n"),
              std::string::npos)
        << *s_printed;
}

// In each picture the hand lands where the description's pose puts it (the scene's own
// projection of the marker within 2 pixels of it) and shows the figure's olive there; half a
// stride moves it as far as the pose says, a whole stride brings it back.
TEST_F(RendershotAnimTest, HandLandsWhereThePosePutsIt)
{
    modelmake::ModelDescription description;
    std::string error;
    ASSERT_TRUE(testsupport::ReadDescriptionModel(
        std::string(AFL2_MODEL_DESCRIPTIONS) + "/" + scene::kDescriptionFile,
        scene::kDescriptionModel, description, error))
        << error;
    const modelmake::AnimationDescription* walk = description.FindAnimation(scene::kAnimation);
    ASSERT_NE(walk, nullptr);

    std::vector<Math::Vector3f> expected;
    for (size_t i = 0; i < scene::kPictureFrames.size(); ++i)
    {
        const int32_t frame = scene::kPictureFrames[i];
        SCOPED_TRACE(frame);
        const Math::Vector3f hand = testsupport::DescriptionMarkerAt(
            description,
            testsupport::DescriptionPoseAt(description, *walk, scene::FrameTime(frame)),
            scene::kMarker);
        const Math::Vector3f pixel = scene::kCamera.Project(hand);
        expected.push_back(pixel);

        const std::string line = "animation: frame " + std::to_string(frame) +
                                 " SCREEN:" + scene::PictureName(frame) + ", " + scene::kMarker +
                                 " at ";
        const size_t at = s_printed->find(line);
        ASSERT_NE(at, std::string::npos) << line << "\n" << *s_printed;
        float x = 0, y = 0, z = 0, column = -1, row = -1;
        ASSERT_EQ(std::sscanf(s_printed->c_str() + at + line.size(), "%f, %f, %f, pixel %f, %f", &x,
                              &y, &z, &column, &row),
                  5)
            << *s_printed;
        EXPECT_LE(std::hypot(column - pixel.x, row - pixel.y), 2.0f) << *s_printed;

        const uint32_t colour = At(i, static_cast<int32_t>(std::floor(pixel.x)),
                                   static_cast<int32_t>(std::floor(pixel.y)));
        EXPECT_FALSE(testsupport::Near(colour, scene::kSkyColour, 12)) << std::hex << colour;
        EXPECT_GT(Channel(colour, 8), Channel(colour, 0) + 20) << std::hex << colour;
        EXPECT_GT(Channel(colour, 16), Channel(colour, 0)) << std::hex << colour;
    }
    ASSERT_EQ(expected.size(), 3u);
    const float halfStride =
        std::hypot(expected[1].x - expected[0].x, expected[1].y - expected[0].y);
    EXPECT_GT(halfStride, 30.0f);
    EXPECT_LE(std::hypot(expected[2].x - expected[0].x, expected[2].y - expected[0].y), 2.0f);
}
}  // namespace
