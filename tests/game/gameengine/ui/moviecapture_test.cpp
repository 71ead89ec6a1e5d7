// Movie capture over the device's read-back hook.
#include "game/gameengine/ui/moviecapture.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "engine/filesystem/filepath.h"
#include "engine/prismel/device.h"
#include "engine/velloc/velloc.h"
#include "support/tempfolder.h"
#include "support/tracecapture.h"

namespace
{
// Records movies as numbered TGA frames and checks which movie number a capture takes. Start,
// called directly or through the bound script function, takes the lowest number whose frame 0 file
// doesn't exist, and CaptureFrame then writes one file per call until the stop. The read-back hook
// supplies a picture of one pixel, and the SCREEN alias sends the files to a temporary folder.
// Hook and alias are global, so a test removes what it has set.
TEST(MovieCaptureTest, NumberingSkipsExistingMoviesAndASecondStartIsRefused)
{
    testsupport::TempFolder folder;
    fs::FilePath::AddAlias("SCREEN", "test", folder.Path(), 0);
    pm::Device::SetReadBackHook(
        [](pm::Device::FrameGrab& out)
        {
            out.width = 1;
            out.height = 1;
            out.pixels = {0xFF00FF00u};
            return true;
        });
    // Movies 0, 1 and 3 are taken by their first frames. The gap at 2 must be used, not the number
    // after the highest.
    folder.Write("moviecap_00_00000.tga", "x");
    folder.Write("moviecap_01_00000.tga", "x");
    folder.Write("moviecap_03_00000.tga", "x");

    MovieCapture capture;
    EXPECT_FALSE(capture.CaptureFrame());  // not capturing: nothing written
    Velloc state("movie");
    // The script functions exist in this state only once the capture is bound, so this comes
    // before RunString.
    capture.Bind(state);
    ASSERT_TRUE(state.RunString("capturemoviestart(true)"));
    EXPECT_TRUE(capture.IsCapturing());
    EXPECT_EQ(capture.GetMovie(), 2);
    EXPECT_TRUE(capture.CaptureFrame());
    EXPECT_TRUE(capture.CaptureFrame());
    {
        testsupport::TraceCapture traces("CaptureMovieStart FAILED.  Already capturing a movie.");
        capture.Start(false);
        EXPECT_EQ(traces.Count(), 1u);
    }
    // Two frames were written as 00000 and 00001, so the next number is 2.
    EXPECT_EQ(capture.GetFrame(), 2);  // the running capture keeps its numbers
    EXPECT_TRUE(std::filesystem::exists(folder.File("moviecap_02_00000.tga")));
    EXPECT_TRUE(std::filesystem::exists(folder.File("moviecap_02_00001.tga")));
    ASSERT_TRUE(state.RunString("capturemoviestop()"));
    EXPECT_FALSE(capture.CaptureFrame());
    EXPECT_FALSE(std::filesystem::exists(folder.File("moviecap_02_00002.tga")));

    pm::Device::SetReadBackHook({});
    fs::FilePath::RemoveAlias("SCREEN");
}

TEST(MovieCaptureTest, StartIsRefusedWhenEveryMovieNumberIsTaken)
{
    testsupport::TempFolder folder;
    fs::FilePath::AddAlias("SCREEN", "test", folder.Path(), 0);
    // The bound is inclusive: numbers 0 to 99 make 100 files, which leaves none free.
    for (int32_t movie = 0; movie <= MovieCapture::kMaxMovie; ++movie)
    {
        // FrameName starts with the alias "Screen:", which is cut off because the folder takes
        // names relative to itself.
        folder.Write(MovieCapture::FrameName(movie, 0).substr(std::string("Screen:").size()), "x");
    }
    MovieCapture capture;
    {
        testsupport::TraceCapture traces("CaptureMovieStart FAILED.  Movie numbers 00 to 99");
        capture.Start(true);
        EXPECT_EQ(traces.Count(), 1u);
    }
    EXPECT_FALSE(capture.IsCapturing());
    EXPECT_FALSE(capture.CaptureFrame());

    // One number free again: the capture takes it.
    std::filesystem::remove(folder.File("moviecap_57_00000.tga"));
    // The refused start left the object idle, so the same capture can start again.
    capture.Start(true);
    EXPECT_TRUE(capture.IsCapturing());
    EXPECT_EQ(capture.GetMovie(), 57);
    fs::FilePath::RemoveAlias("SCREEN");
}
}  // namespace
