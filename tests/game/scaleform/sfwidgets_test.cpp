#include <gtest/gtest.h>

#include <cstdarg>
#include <limits>
#include <string>
#include <vector>

#include "engine/corvane/tracecapture.h"
#include "game/scaleform/sfmovie.h"
#include "game/scaleform/sfmovieinvoke.h"
#include "game/scaleform/sfprogressdial.h"

namespace
{
// A movie that logs the frames it is told and answers calls with a scripted result.
class ScriptedMovie : public SFMovie
{
public:
    ScriptedMovie() : SFMovie("scripted") {}

    bool InvokeWithFormat(const char* name, SFValue& result, const char* format,
                          va_list args) override
    {
        calls.push_back(name);
        // "%d" and "%s" arguments, in order.
        for (const char* f = format; *f != '\0'; ++f)
        {
            if (f[0] == '%' && f[1] == 'd')
            {
                arguments += std::to_string(va_arg(args, int)) + ";";
            }
            else if (f[0] == '%' && f[1] == 's')
            {
                arguments += std::string(va_arg(args, const char*)) + ";";
            }
        }
        result = answer;
        return succeed;
    }
    void GotoClipFrame(const std::string& clipPath, int32_t frame, bool play) override
    {
        frames.push_back(frame);
        SFMovie::GotoClipFrame(clipPath, frame, play);
    }

    SFValue answer;
    bool succeed = true;
    std::vector<std::string> calls;
    std::string arguments;
    std::vector<int32_t> frames;
};

TEST(SFProgressDial, ShowsAFrameOnlyWhenItChanges)
{
    ScriptedMovie movie;
    SFProgressDial dial(&movie, "root.dial");
    EXPECT_EQ(movie.frames, (std::vector<int32_t>{1}));
    EXPECT_EQ(movie.GetClipFrame("root.dial"), 1);

    const struct
    {
        float progress;
        std::vector<int32_t> shown;  // frames shown by this call
    } steps[] = {
        {0.005f, {}},  // frame 1 both times
        {0.01f, {2}},  // 100 * 0.01 is 1 in float
        {0.019f, {}},
        {0.5f, {51}},
        {1.0f, {101}},
        {2.0f, {}},    // clamped to 1
        {-1.0f, {1}},  // clamped to 0
        {std::numeric_limits<float>::quiet_NaN(), {}},
    };
    for (const auto& step : steps)
    {
        movie.frames.clear();
        dial.SetProgress(step.progress);
        EXPECT_EQ(movie.frames, step.shown) << step.progress;
        EXPECT_GE(dial.GetProgress(), 0.0f);
        EXPECT_LE(dial.GetProgress(), 1.0f);
    }
}

TEST(SFMovieInvokeNumber, ConvertsTheResultWithARangeCheck)
{
    ScriptedMovie movie;
    movie.answer.kind = SFValue::Kind::Number;
    movie.answer.number = 41.9;
    EXPECT_EQ(SFMovieInvokeNumber(movie, "GetCount", "%d,%s", 7, "squads"), 41);
    EXPECT_EQ(movie.calls, (std::vector<std::string>{"GetCount"}));
    EXPECT_EQ(movie.arguments, "7;squads;");

    corvanetest::TraceCapture trace;
    const struct
    {
        SFValue::Kind kind;
        double number;
        bool boolean;
        bool succeed;
        int32_t expected;
    } cases[] = {
        {SFValue::Kind::Number, -3.7, false, true, -3},
        {SFValue::Kind::Number, 2147483647.0, false, true, 2147483647},
        {SFValue::Kind::Number, -2147483648.0, false, true, -2147483647 - 1},
        {SFValue::Kind::Number, 2147483648.0, false, true, 0},  // beyond: traced
        {SFValue::Kind::Number, std::numeric_limits<double>::quiet_NaN(), false, true, 0},
        {SFValue::Kind::Number, 5.0, false, false, 0},  // the call failed
        {SFValue::Kind::Boolean, 0.0, true, true, 1},
        {SFValue::Kind::Undefined, 9.0, false, true, 0},
    };
    for (const auto& c : cases)
    {
        movie.answer.kind = c.kind;
        movie.answer.number = c.number;
        movie.answer.boolean = c.boolean;
        movie.succeed = c.succeed;
        EXPECT_EQ(SFMovieInvokeNumber(movie, "Get", ""), c.expected) << c.number;
    }
    EXPECT_EQ(trace.Count("beyond the integer range"), 2u);

    // The headless movie has no ActionScript: every call fails.
    SFMovie plain("plain");
    EXPECT_EQ(SFMovieInvokeNumber(plain, "Get", ""), 0);
}
}  // namespace
