// fxplay's command line run as a program over the null device: the path and the camera it
// takes, and the clear errors (with the usage line, exit code 2) for numbers it cannot use.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <string>

namespace
{
// Runs fxplay over the sample data with the arguments; what it printed (both streams) and its
// exit code.
std::string RunFxplay(const std::string& arguments, int& status)
{
    const std::string command =
        std::string(AFL2_FXPLAY) + " '" + AFL2_SAMPLE_DATA + "' " + arguments + " 2>&1";
    std::string printed;
    FILE* pipe = popen(command.c_str(), "r");
    EXPECT_NE(pipe, nullptr);
    std::array<char, 512> buffer{};
    while (pipe != nullptr && fgets(buffer.data(), buffer.size(), pipe) != nullptr)
    {
        printed += buffer.data();
    }
    const int wait = pipe != nullptr ? pclose(pipe) : -1;
    status = WIFEXITED(wait) ? WEXITSTATUS(wait) : -1;
    return printed;
}

TEST(FxplayArguments, BadPlacesAndViewsAreClearErrors)
{
    struct Case
    {
        const char* arguments;
        const char* error;
    };
    const Case cases[] = {
        {"shell_trail --path 1 2 3 4 5 x",
         "fxplay: --path wants six numbers (the start and the end)"},
        {"shell_trail --path 1 2 3 4 5 inf", "fxplay: --path wants six numbers"},
        {"shell_trail --path 1 2 3", "fxplay: unknown or incomplete option --path"},
        {"laser_beam --camera 0 1 0 0 1 0", "fxplay: --camera wants an eye apart from its target"},
        {"laser_beam --camera 0 1 0 0 y 5",
         "fxplay: --camera wants six numbers (the eye and the target)"},
        {"laser_beam --camera 0 1 0 0 1", "fxplay: unknown or incomplete option --camera"},
        {"laser_beam --at 0 0 0 --path 0 0 0 1 1 1",
         "fxplay: --at and --path both place the effect"},
    };
    for (const Case& c : cases)
    {
        int status = 0;
        const std::string printed = RunFxplay(c.arguments, status);
        EXPECT_EQ(status, 2) << c.arguments << "\n" << printed;
        EXPECT_NE(printed.find(c.error), std::string::npos) << c.arguments << "\n" << printed;
        EXPECT_NE(printed.find("[--at x y z | --path x0 y0 z0 x1 y1 z1]"), std::string::npos)
            << printed;
        EXPECT_NE(printed.find("[--camera ex ey ez tx ty tz]"), std::string::npos) << printed;
    }
}

TEST(FxplayArguments, ATrailOnItsPathUnderAPlacedCameraDraws)
{
    int status = 0;
    // 20 m in a second, seen from the side: the ribbon follows and is drawn.
    const std::string printed =
        RunFxplay("shell_trail --path -10 2 0 10 2 0 --seconds 1 --camera 0 4 -25 0 2 0", status);
    EXPECT_EQ(status, 0) << printed;
    EXPECT_NE(printed.find("frame 30 1.000 s: 1 objects"), std::string::npos) << printed;
    const size_t summary = printed.find("effects: shell_trail 1.0 s, peak 1 objects, 1 batches");
    EXPECT_NE(summary, std::string::npos) << printed;
    // Still, it would draw nothing.
    const std::string still = RunFxplay("shell_trail --at 0 2 0 --seconds 1", status);
    EXPECT_EQ(status, 0) << still;
    EXPECT_NE(still.find("effects: shell_trail 1.0 s, peak 1 objects, 0 batches, 0 triangles"),
              std::string::npos)
        << still;
}
}  // namespace
