/*
 * Checks the reader that turns a Lua script of step tables into UIScriptStep records. Good scripts
 * are read from strings and compared field by field, including the line each step came from and
 * how its frame number is counted. Refused scripts run through one parameterised test, which
 * expects a reason in the error text and an untouched output object. The last tests cover the two
 * name helpers and read the real scripts from the source tree, whose root comes from an
 * environment variable, so that test needs the variable set.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include "game/scaleform/uiscript.h"

namespace
{
using Kind = UIScriptStep::Kind;

TEST(UIScript, ReadsEveryKindOfStepWithItsLine)
{
    const char* text =
        "step { frame = 2, open = 'ui/movies/test_card', layer = 3 }\n"
        "step { frame = 4, click = 'test_card:/button_ok', button = 'right' }\n"
        "step { simframe = 5, move = { 0.25, 1 } }\n"
        "step { frame = 6, key = 'Enter' }\n"
        "step { frame = 7, text = 'ab' }\n"
        "step { frame = 8, settext = 'test_card:/title', value = '' }\n"
        "\n"
        "step { frame = 9, expect = 'Receive_SetText', movie = 'test_card',\n"
        "       args = { '/title', false, 'Ready' }, count = 1 }\n"
        "step { frame = 20, shot = 'test_card' }\n"
        "step { frame = 21, popup = 'Squad', items = { 'Hold', 'Retreat' } }\n"
        "step { after = 3, shot = 'later' }\n";
    UIScript script;
    std::string error;
    ASSERT_TRUE(ReadUIScriptText(text, "t.lua", script, error)) << error;
    // Fatal on purpose, since the indexing below would run past the end of a shorter vector.
    ASSERT_EQ(script.steps.size(), 10u);
    const auto& s = script.steps;
    EXPECT_EQ(s[0].kind, Kind::Open);
    EXPECT_EQ(s[0].movie, "ui/movies/test_card");
    EXPECT_EQ(s[0].layer, 3);
    EXPECT_EQ(s[1].kind, Kind::Click);
    // A clip target is split at the colon: 'test_card:/button_ok' gives the movie 'test_card' and
    // the clip '/button_ok', which keeps its leading slash.
    EXPECT_EQ(s[1].movie, "test_card");
    EXPECT_EQ(s[1].clip, "/button_ok");
    EXPECT_EQ(s[1].button, Plat::Key_MouseRight);
    EXPECT_EQ(s[1].line, 2);
    EXPECT_TRUE(s[2].simulationFrame);
    EXPECT_TRUE(s[2].atPoint);
    EXPECT_FLOAT_EQ(s[2].x, 0.25f);
    EXPECT_FLOAT_EQ(s[2].y, 1.0f);
    EXPECT_EQ(s[3].key, Plat::Key_Enter);
    EXPECT_EQ(s[4].text, "ab");
    EXPECT_EQ(s[5].kind, Kind::SetText);
    EXPECT_EQ(s[5].clip, "/title");
    // An empty value is legal for settext, because it clears a field, while an empty 'text' step
    // is refused in the table below.
    EXPECT_EQ(s[5].text, "");
    EXPECT_EQ(s[6].line, 8);
    // The slot of a false argument stays in args as an empty string, so later arguments keep their
    // positions. Only anyArgs tells such a wildcard from an argument that is really expected to be
    // empty.
    EXPECT_EQ(s[6].args, (std::vector<std::string>{"/title", "", "Ready"}));
    EXPECT_EQ(s[6].anyArgs, (std::vector<size_t>{1}));  // false: any argument there
    EXPECT_EQ(s[6].count, 1);
    EXPECT_EQ(s[6].frames, 0);  // an expectation without frames is checked once
    EXPECT_EQ(s[7].kind, Kind::Shot);
    EXPECT_EQ(s[7].frame, 20);
    EXPECT_EQ(s[8].kind, Kind::Popup);
    // A popup has no fields of its own for its content: the title goes into text and the items
    // into args, the same members that other kinds use for typed text and expected arguments.
    EXPECT_EQ(s[8].text, "Squad");
    EXPECT_EQ(s[8].args, (std::vector<std::string>{"Hold", "Retreat"}));
    EXPECT_FALSE(s[8].afterPrevious);
    // An 'after' step stores its distance in frame, here 3, and afterPrevious marks that number as
    // relative. Code that reads frame without looking at the flag would take it for an absolute
    // frame.
    EXPECT_TRUE(s[9].afterPrevious);
    EXPECT_FALSE(s[9].simulationFrame);
    EXPECT_EQ(s[9].frame, 3);
    EXPECT_EQ(script.file, "t.lua");
}

// World steps give ground points (x, z); a key step names a key or a combination, whose
// modifiers come in the platform's order whatever order the name gives them.
TEST(UIScript, ReadsWorldStepsAndKeyCombinations)
{
    const char* text =
        "step { simframe = 30, world_box = { 44, -5, 48.5, -0.25 } }\n"
        "step { simframe = 40, world_click = { 50, -5 }, button = 'right' }\n"
        "step { after = 4, world_click = { -1.5, 2 } }\n"
        "step { after = 4, key = 'Ctrl+1' }\n"
        "step { after = 2, key = 'shift+ctrl+F5' }\n"
        "step { after = 2, key = '1' }\n";
    UIScript script;
    std::string error;
    ASSERT_TRUE(ReadUIScriptText(text, "w.lua", script, error)) << error;
    ASSERT_EQ(script.steps.size(), 6u);
    const auto& s = script.steps;
    EXPECT_EQ(s[0].kind, Kind::WorldBox);
    EXPECT_TRUE(s[0].simulationFrame);
    // The four numbers come as x1, z1, x2, z2 and are stored by axis, so { 44, -5, 48.5, -0.25 }
    // becomes worldX = 44, 48.5 and worldZ = -5, -0.25. Nothing is sorted or converted to a size.
    EXPECT_FLOAT_EQ(s[0].worldX[0], 44.0f);
    EXPECT_FLOAT_EQ(s[0].worldZ[0], -5.0f);
    EXPECT_FLOAT_EQ(s[0].worldX[1], 48.5f);
    EXPECT_FLOAT_EQ(s[0].worldZ[1], -0.25f);
    EXPECT_EQ(s[1].kind, Kind::WorldClick);
    EXPECT_EQ(s[1].button, Plat::Key_MouseRight);
    EXPECT_FLOAT_EQ(s[1].worldX[0], 50.0f);
    EXPECT_FLOAT_EQ(s[1].worldZ[0], -5.0f);
    // This step names no button, and a click without one falls back to the left button.
    EXPECT_EQ(s[2].button, Plat::Key_MouseLeft);
    EXPECT_FLOAT_EQ(s[2].worldX[0], -1.5f);
    // Expected modifiers fill the slots from the front, and unused slots hold Key_None.
    // 'shift+ctrl+F5' must therefore come out as Control, Shift, None, which also shows that the
    // case of a modifier's name is ignored.
    struct Keys
    {
        Plat::InputKey key;
        Plat::InputKey modifiers[3];
    } keys[] = {
        {Plat::Key_1, {Plat::Key_Control, Plat::Key_None, Plat::Key_None}},
        {Plat::Key_F5, {Plat::Key_Control, Plat::Key_Shift, Plat::Key_None}},
        {Plat::Key_1, {Plat::Key_None, Plat::Key_None, Plat::Key_None}},
    };
    for (size_t i = 0; i < std::size(keys); ++i)
    {
        // The key steps follow the three world steps, so row i of the table belongs to step 3 + i.
        const UIScriptStep& step = s[3 + i];
        EXPECT_EQ(step.kind, Kind::Key) << i;
        EXPECT_EQ(step.key, keys[i].key) << i;
        for (int m = 0; m < 3; ++m)
        {
            EXPECT_EQ(step.modifiers[m], keys[i].modifiers[m]) << i << " " << m;
        }
    }
}

// One refused script and a piece of the error it must produce. Both are borrowed pointers, so
// whatever they point to has to outlive the test run.
struct BadCase
{
    const char* text;
    const char* message;
};

// The case's name in test listings: the letters and digits of its text, every other run of
// characters one '_'.
std::string CaseName(const char* text)
{
    std::string name;
    for (const char* c = text; *c != '\0' && name.size() < 120; ++c)
    {
        const bool keep =
            (*c >= 'a' && *c <= 'z') || (*c >= 'A' && *c <= 'Z') || (*c >= '0' && *c <= '9');
        // A separator is added only after a kept character, which folds runs and drops leading
        // ones: "step { frame = 1 }" becomes "step_frame_1_". An empty script gives an empty name,
        // and the loop above stops at 120 characters.
        if (keep || (!name.empty() && name.back() != '_'))
        {
            name += keep ? *c : '_';
        }
    }
    return name;
}

// GoogleTest finds this overload by argument-dependent lookup, so it must stay in the same
// namespace as BadCase. Without it the parameter would be printed as raw bytes, which here are
// pointer values that can change between runs.
void PrintTo(const BadCase& c, std::ostream* os)
{
    *os << CaseName(c.text);
}

class UIScriptRefuses : public testing::TestWithParam<BadCase>
{
};

TEST_P(UIScriptRefuses, WithFileLineAndReason)
{
    UIScript script;
    // A marker that a failed read must leave alone. Together with the empty steps checked at the
    // end, it shows that steps read before the error do not leak into the caller's object.
    script.file = "kept";
    std::string error;
    EXPECT_FALSE(ReadUIScriptText(GetParam().text, "bad.lua", script, error));
    // A substring search, so a row may give just the telling part of a message, or include the
    // file and line where those are what it checks.
    EXPECT_NE(error.find(GetParam().message), std::string::npos) << error;
    EXPECT_EQ(script.file, "kept");
    EXPECT_TRUE(script.steps.empty());
}

// One byte over the 1024 that the error message names as the limit. The table stores only c_str()
// pointers into the strings built here, so they must stay unchanged at namespace scope rather than
// become temporaries.
const std::string kLongText(1025, 'a');
const std::string kLongStep = "step { frame = 1, text = '" + kLongText + "' }";
// The loop runs step 4097 times, one more than the limit, which also shows that the limit counts
// executed steps and not step statements in the source.
const std::string kManySteps = "for i = 1, 4097 do step { frame = 1, text = 'a' } end";

// In Lua 0/0 is NaN and 1/0 is infinity; NaN fails every ordered comparison, so a range check
// written as two rejections would let it through. The doubled backslashes leave an escape for Lua
// to decode: 'a\\0b' reaches it as backslash and zero, whereas a real zero byte would end the C
// string early. The last two rows must be refused without harm to the test run: os.exit(1) would
// end the process if it worked, and the endless loop would hang it unless the reader cuts it off.
INSTANTIATE_TEST_SUITE_P(
    Table, UIScriptRefuses,
    testing::Values(
        BadCase{"", "UI -- bad.lua: the script has no steps"}, BadCase{"step {", "UI -- bad.lua: "},
        BadCase{"\nstep { text = 'a' }", "UI -- bad.lua:2: the step has no 'frame'"},
        BadCase{"step { frame = 1, simframe = 1, text = 'a' }",
                "more than one of 'frame', 'simframe'"},
        BadCase{"step { after = 1, frame = 1, text = 'a' }",
                "more than one of 'frame', 'simframe'"},
        BadCase{"step { after = -1, text = 'a' }", "'after' is not a whole number"},
        BadCase{"step { frame = 1 }", "bad.lua:1: the step has no action"},
        BadCase{"step { frame = 1, text = 'a', key = 'A' }", "more than one action"},
        BadCase{"step { frame = -1, text = 'a' }", "'frame' is not a whole number"},
        BadCase{"step { frame = 1.5, text = 'a' }", "'frame' is not a whole number"},
        BadCase{"step { frame = 1000001, text = 'a' }", "'frame' is not a whole number"},
        BadCase{"step { frame = 0/0, text = 'a' }", "'frame' is not a whole number"},
        BadCase{"step { frame = 1, text = 'a', layer = 1 }", "'layer' does not belong"},
        BadCase{"step { frame = 1, open = 'ui/../x' }", "is no movie name"},
        BadCase{"step { frame = 1, open = 'ui/' }", "is no movie name"},
        BadCase{"step { frame = 1, open = '/etc/card' }", "is no movie name"},
        BadCase{"step { frame = 1, open = 'DATA:ui/card' }", "is no movie name"},
        BadCase{"step { frame = 1, open = 'ui/my card' }", "is no movie name"},
        BadCase{"step { frame = 1, open = 'a', layer = 65 }", "'layer' is not a whole number"},
        BadCase{"step { frame = 1, click = '/button_ok' }", "is not \"movie:/clip path\""},
        BadCase{"step { frame = 1, click = 'card:button' }", "is not \"movie:/clip path\""},
        BadCase{"step { frame = 1, click = ':/a' }", "is not \"movie:/clip path\""},
        BadCase{"step { frame = 1, click = { 0.5 } }", "two window fractions"},
        BadCase{"step { frame = 1, click = { 0.5, 1.5 } }", "two window fractions"},
        BadCase{"step { frame = 1, click = { 0.5, 0.5, 0.5 } }", "two window fractions"},
        BadCase{"step { frame = 1, click = { 0.5, 1/0 } }", "two window fractions"},
        BadCase{"step { frame = 1, click = 3 }", "a target is"},
        BadCase{"step { frame = 1, click = { 0, 0 }, button = 'fourth' }", "unknown button"},
        BadCase{"step { frame = 1, key = 'NoSuchKey' }", "unknown key 'NoSuchKey'"},
        BadCase{"step { frame = 1, key = 'Ctrl+' }", "unknown key 'Ctrl+'"},
        BadCase{"step { frame = 1, key = 'Hyper+1' }", "unknown key 'Hyper+1'"},
        BadCase{"step { frame = 1, key = 'Ctrl+Ctrl+1' }", "unknown key 'Ctrl+Ctrl+1'"},
        BadCase{"step { frame = 1, key = '1+Ctrl' }", "unknown key '1+Ctrl'"},
        BadCase{"\nstep { frame = 1, world_click = { 1 } }",
                "bad.lua:2: a world point is { x, z }"},
        BadCase{"step { frame = 1, world_click = { 1, 2, 3 } }", "a world point is { x, z }"},
        BadCase{"step { frame = 1, world_click = { 'a', 2 } }", "a world point is { x, z }"},
        BadCase{"step { frame = 1, world_click = { 0/0, 2 } }", "a world point is { x, z }"},
        BadCase{"step { frame = 1, world_click = { 1, 100001 } }", "a world point is { x, z }"},
        BadCase{"step { frame = 1, world_click = 'test_card:/a' }", "a world point is { x, z }"},
        BadCase{"step { frame = 1, world_click = { 1, 2 }, button = 'middle' }",
                "a world click's button is 'left' or 'right'"},
        BadCase{"step { frame = 1, minimap_click = { 1, 2 }, button = 'middle' }",
                "a world click's button is 'left' or 'right'"},
        BadCase{"step { frame = 1, minimap_click = { 1 } }", "a world point is { x, z }"},
        BadCase{"step { frame = 1, world_box = { 1, 2, 3 } }", "a world box is { x1, z1, x2, z2 }"},
        BadCase{"step { frame = 1, world_box = { 1, 2, 3, -1/0 } }",
                "a world box is { x1, z1, x2, z2 }"},
        BadCase{"step { frame = 1, world_box = { 1, 2, 1, 2 } }",
                "a world box needs two different corners"},
        BadCase{"step { frame = 1, world_box = { 1, 2, 3, 4 }, button = 'right' }",
                "'button' does not belong"},
        BadCase{"step { frame = 1, text = '' }", "'text' is empty"},
        BadCase{"step { frame = 1, text = 'a\\0b' }", "holds a zero byte"},
        BadCase{kLongStep.c_str(), "longer than 1024 bytes"},
        BadCase{"step { frame = 1, settext = 'card:/t' }", "needs a 'value'"},
        BadCase{"step { frame = 1, shot = 'a/b' }", "the picture name 'a/b' is refused"},
        BadCase{"step { frame = 1, shot = 'x\\\\y' }", "is refused"},
        BadCase{"step { frame = 1, shot = '..' }", "is refused"},
        BadCase{"step { frame = 1, shot = 'up..down' }", "is refused"},
        BadCase{"step { frame = 1, expect = 'Receive_SetText' }", "needs a 'movie'"},
        BadCase{"step { frame = 1, expect = 'R', movie = 'm', args = { 1 } }", "'args' is not"},
        BadCase{"step { frame = 1, expect = 'R', movie = 'm', args = { true } }", "'args' is not"},
        BadCase{"step { frame = 1, expect = 'R', movie = 'm', count = -1 }", "'count'"},
        BadCase{"step { frame = 1, wait = 'ui/../menu' }", "is no movie name"},
        BadCase{"step { frame = 1, wait = 'menu', frames = 0 }", "'frames' is not a whole number"},
        BadCase{"step { frame = 1, text = 'a', frames = 5 }", "'frames' does not belong"},
        BadCase{"step { frame = 1, expect = 'R', movie = 'm', frames = 0 }", "'frames' is not"},
        BadCase{"step { frame = 1, popup = 'Squad' }", "needs 1 to 4 'items'"},
        BadCase{"step { frame = 1, popup = 'S', items = {} }", "needs 1 to 4 'items'"},
        BadCase{"step { frame = 1, popup = 'S', items = { 'a', 'b', 'c', 'd', 'e' } }",
                "needs 1 to 4 'items'"},
        BadCase{"step { frame = 1, popup = 'S', items = { 'a', '' } }", "'items' is empty"},
        BadCase{"step { frame = 1, popup = 'S', items = 'a' }", "'items' is a list of texts"},
        BadCase{"step { frame = 1, popup = '', items = { 'a' } }", "'popup' is empty"},
        BadCase{"step { frame = 1, text = 'a', items = { 'a' } }", "'items' does not belong"},
        BadCase{"step { frame = 1, 'x', text = 'a' }", "a step's fields are named"},
        BadCase{"step 'x'", "'step' takes one table"},
        BadCase{kManySteps.c_str(), "more than 4096 steps"},
        BadCase{"os.exit(1)", "UI -- bad.lua: "}, BadCase{"while true do end", "UI -- bad.lua: "}));

TEST(UIScript, ShotNamesAtTheirLimits)
{
    // The length limit is inclusive: 64 characters pass and 65 do not. The remaining rows refuse
    // the empty name, a colon and a control character.
    EXPECT_TRUE(IsValidUIShotName("test_card"));
    EXPECT_TRUE(IsValidUIShotName(std::string(64, 'a')));
    EXPECT_FALSE(IsValidUIShotName(std::string(65, 'a')));
    EXPECT_FALSE(IsValidUIShotName(""));
    EXPECT_FALSE(IsValidUIShotName("DATA:x"));
    EXPECT_FALSE(IsValidUIShotName("a\nb"));
}

TEST(UIScript, MovieShortNames)
{
    EXPECT_EQ(UIScriptMovieShortName("ui/movies/test_card"), "test_card");
    // Backslashes count as separators as well as slashes, and only the part after the last one is
    // kept. A name without a separator, as in the next line, comes back whole.
    EXPECT_EQ(UIScriptMovieShortName("ui\\movies\\front_end\\main"), "main");
    EXPECT_EQ(UIScriptMovieShortName("card"), "card");
}

// The scripts make run plays read, and the front-end tour takes its pictures.
TEST(UIScript, TheShippedScriptsRead)
{
    const char* root = std::getenv("AFL2_SOURCE_DIR");
    // Must be fatal, because building a std::string from a null pointer below is undefined.
    ASSERT_NE(root, nullptr);
    struct Case
    {
        const char* file;
        // The picture names in script order. Vectors are compared whole, so a shot that is added,
        // dropped, repeated or moved in a script needs the same change here; an empty list means
        // that the script must take no picture.
        std::vector<std::string> shots;
    } cases[] = {
        {"ui_testcard.lua", {"test_card"}},
        {"tour_frontend.lua",
         {"loading_screen", "licence", "main_menu", "credits", "options", "options_preset",
          "options_form", "army_painter", "news", "popup_menu", "tooltip", "quit_box"}},
        {"ui_orders.lua", {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.file);
        const std::string path = std::string(root) + "/data/scripts/" + c.file;
        UIScript script;
        std::string error;
        // Stops the whole test at the first script that fails to read, so the scripts after it are
        // not tried in that run.
        ASSERT_TRUE(ReadUIScriptFile(path.c_str(), script, error)) << error;
        std::vector<std::string> shots;
        for (const UIScriptStep& step : script.steps)
        {
            if (step.kind == Kind::Shot)
            {
                // A shot step carries its picture name in text.
                shots.push_back(step.text);
            }
        }
        EXPECT_EQ(shots, c.shots);
    }
}
}  // namespace
