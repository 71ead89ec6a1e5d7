/*
 * Most tests here follow one path: a Lua manifest text goes through ReadPanelManifest into a
 * PanelManifest, WriteUIDescription turns that into description text, and LoadUIDescription reads
 * the text back into a GFxMovieData whose clips, functions and names are then checked. Writer and
 * reader are thus tested against each other, so a change to the format has to be made on both
 * sides. Manifests that must be refused stand in a table, each with a part of its error message.
 * One test compares the writer's text byte for byte with files in the source tree, so those files
 * must be made again when the output changes. The icon tests stand apart from this path.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <ostream>
#include <sstream>
#include <string>

#include "iconpainter.h"
#include "kits/gfx/gfxmoviedata.h"
#include "kits/gfx/uidesc/uidescription.h"
#include "panelmanifest.h"

namespace
{
// One widget of each kind the first test looks at, and three calls that are treated in three ways.
// The raw string keeps its backslashes, so it is Lua that turns \" into a quote; the quotes in
// label, args and values then have to survive being written into the description and read back.
const char* kPanel = R"(
panel = {
  name = "p", width = 800, height = 600,
  widgets = {
    { path = "/ok", kind = "button", x = 10, y = 10, w = 100, h = 40, label = "OK \"now\"",
      command = "OnButton1", args = "a\"b" },
    { path = "/quiet", kind = "button", x = 10, y = 200, w = 100, h = 40 },
    { path = "/hp", kind = "bar", x = 10, y = 60, w = 200, h = 10, colour = 0xFF00FF00 },
    { path = "/name", kind = "text", x = 10, y = 80, w = 200, h = 20, label = "Name" },
    { path = "/typed", kind = "text", x = 10, y = 300, w = 200, h = 20, input = true },
    { path = "/icon", kind = "image", x = 10, y = 100, w = 32, h = 32, image = "DATA:i.png" },
    { path = "/box", kind = "box", x = 50, y = 100, w = 60, h = 30, label = "Box" },
  },
  calls = { "Receive_SetText", "Receive_Custom", "Receive_Shift" },
  events = { "OnPress" },
  functions = {
    Receive_Shift = { { op = "copyText", target = "/name", from = "/box/label" },
                      { op = "setText", target = "/box/label", text = "$1" },
                      { op = "returnArray", values = { 2.5, true, "a\"b" } } },
  },
})";

TEST(UIDesc, AManifestBecomesADescriptionTheReaderTakes)
{
    // The three steps depend on each other, so each uses ASSERT: going on after a failed read
    // would only report clips missing from an empty movie.
    PanelManifest manifest;
    std::string error;
    ASSERT_TRUE(ReadPanelManifest(kPanel, "p.lua", manifest, error)) << error;
    EXPECT_EQ(manifest.calls.size(), 3u);
    // Tells the writer which calls the runtime answers itself. Of the three calls in the manifest
    // this leaves Receive_Custom and Receive_Shift to be declared.
    const auto isNative = [](std::string_view name) { return name == "Receive_SetText"; };
    GFxMovieData data;
    ASSERT_TRUE(LoadUIDescription(WriteUIDescription(manifest, isNative), "p.uid", data, error))
        << error;
    EXPECT_EQ(data.width, 800.0f);
    // Most of these paths are not in the manifest. The writer makes them from the kind of the
    // widget: a button gets a clip for each state and a label, a bar gets back, mask, image and
    // endcap, and a box with a label gets a label clip.
    for (const char* path : {"/ok", "/ok/up", "/ok/toggled_on", "/ok/over", "/ok/down",
                             "/ok/disabled", "/ok/disabled/progress", "/ok/label", "/hp/back",
                             "/hp/mask", "/hp/image", "/hp/endcap", "/name", "/icon", "/box/label"})
    {
        // FindClip gives an index into data.clips, and a negative number stands for no clip.
        // EXPECT with the path as message lets one run name each path that is missing.
        EXPECT_GE(data.FindClip(path), 0) << path;
    }
    // A reference into data.clips, good for as long as the vector is left as it is; nothing below
    // changes data.
    const GFxClipNode& ok = data.clips[static_cast<size_t>(data.FindClip("/ok"))];
    EXPECT_TRUE(ok.hit);
    // An input field takes presses (and so the typed characters); a plain text does not.
    EXPECT_TRUE(data.clips[static_cast<size_t>(data.FindClip("/typed"))].hit);
    EXPECT_FALSE(data.clips[static_cast<size_t>(data.FindClip("/name"))].hit);
    // A click on the button raises its command; a button without one raises nothing more.
    ASSERT_EQ(ok.releaseActions.size(), 1u);
    // The command becomes operand 0 and its args operand 1. The size was asserted first, so the
    // index is in range.
    EXPECT_EQ(ok.releaseActions[0].op, GFxActionOp::FSCommand);
    EXPECT_EQ(ok.releaseActions[0].operands[0].text, "OnButton1");
    // The C++ literal here and the Lua text in the manifest both stand for the three characters
    // a"b, so a quote that is lost or escaped twice on the way fails this.
    EXPECT_EQ(ok.releaseActions[0].operands[1].text, "a\"b");
    EXPECT_TRUE(data.clips[static_cast<size_t>(data.FindClip("/quiet"))].releaseActions.empty());
    EXPECT_EQ(data.clips[static_cast<size_t>(data.FindClip("/ok/label"))].text.initial,
              "OK \"now\"");
    // Only the "up" state shows at first.
    EXPECT_TRUE(data.clips[static_cast<size_t>(data.FindClip("/ok/up"))].visible);
    // All states of a button exist as clips from the start and only their visibility differs, so
    // one that starts visible would be drawn together with "up".
    for (const char* hidden : {"/ok/over", "/ok/down", "/ok/toggled_on", "/ok/disabled"})
    {
        EXPECT_FALSE(data.clips[static_cast<size_t>(data.FindClip(hidden))].visible) << hidden;
    }
    // The bar's width and colour both end up on its mask: the widget's w = 200 is the width of the
    // mask, and its colour is the mask's fill.
    const GFxClipNode& mask = data.clips[static_cast<size_t>(data.FindClip("/hp/mask"))];
    EXPECT_EQ(mask.width, 200.0f);
    EXPECT_EQ(mask.fillColor, 0xFF00FF00u);
    EXPECT_EQ(data.clips[static_cast<size_t>(data.FindClip("/ok/disabled/progress"))].frameCount,
              101u);
    // The call the runtime does not answer is declared; the native one is not. A call the
    // manifest gives actions to has them, in their order and with their values.
    ASSERT_NE(data.FindFunction("Receive_Custom"), nullptr);
    // Receive_Custom is in calls but not in functions, so it must be found and hold no actions.
    // The ASSERT before it matters, as the pointer is used at once.
    EXPECT_TRUE(data.FindFunction("Receive_Custom")->actions.empty());
    const GFxFunction* shift = data.FindFunction("Receive_Shift");
    ASSERT_NE(shift, nullptr);
    ASSERT_EQ(shift->actions.size(), 3u);
    // The copy has to come first. With "Box" in /box/label, it puts "Box" into /name, and only
    // then does the second action overwrite /box/label with the call's argument; in the other
    // order the old text would be gone before it was copied.
    EXPECT_EQ(shift->actions[0].op, GFxActionOp::CopyText);
    EXPECT_EQ(shift->actions[0].target.text, "/name");
    EXPECT_EQ(shift->actions[0].operands[0].text, "/box/label");
    EXPECT_EQ(shift->actions[1].op, GFxActionOp::SetText);
    // "$1" is not kept as text but becomes a reference to the first argument of the call. The
    // numbers start at 1.
    EXPECT_EQ(shift->actions[1].operands[0].param, 1u);
    // Each entry of values becomes an operand of its own type, in the order of the list. 2.5 has
    // an exact binary form, so comparing with EXPECT_EQ is sound.
    const std::vector<GFxOperand>& values = shift->actions[2].operands;
    ASSERT_EQ(values.size(), 3u);
    EXPECT_EQ(values[0].number, 2.5);
    EXPECT_TRUE(values[1].boolean);
    EXPECT_EQ(values[2].text, "a\"b");
    // The manifest lists this call too, but isNative answered true for it, so the writer must
    // leave it out.
    EXPECT_EQ(data.FindFunction("Receive_SetText"), nullptr);
    // A widget is also found by a name, which is its path without the leading '/'.
    ASSERT_NE(data.FindName("ok"), nullptr);
    EXPECT_EQ(*data.FindName("ok"), "/ok");
}

// Widgets inside widgets and inside parents no widget stands for; a timeline that rests at
// frame 1 and raises its end command on its last frame.
TEST(UIDesc, NestedWidgetsAndTimelines)
{
    // Only /box, /box/shell/text, /box/icon and /free/deep/clip are widgets. /box/shell, /free and
    // /free/deep appear just as parts of longer paths. The manifest also shows that width, height,
    // calls and functions may be left out.
    const char* text = R"(
panel = {
  name = "n",
  widgets = {
    { path = "/box", kind = "box", x = 10, y = 10, w = 100, h = 40, frames = 8,
      labels = { slide = 2, back = 5 }, endCommand = "OnSlid" },
    { path = "/box/shell/text", kind = "text", x = 4, y = 4, w = 80, h = 20 },
    { path = "/box/icon", kind = "button", x = 60, y = 0, w = 20, h = 20 },
    { path = "/free/deep/clip", kind = "clip", x = 1, y = 2, w = 3, h = 4 },
  },
})";
    PanelManifest manifest;
    std::string error;
    ASSERT_TRUE(ReadPanelManifest(text, "n.lua", manifest, error)) << error;
    GFxMovieData data;
    // No predicate is passed here, as the manifest lists no calls to sort into native and declared
    // ones.
    ASSERT_TRUE(LoadUIDescription(WriteUIDescription(manifest, nullptr), "n.uid", data, error))
        << error;
    // The missing parents must be made as clips, at each level: /free/deep/clip needs both /free
    // and /free/deep. /box/label is here because a box has a label clip even when its widget gives
    // no label text.
    for (const char* path : {"/box/label", "/box/shell", "/box/shell/text", "/box/icon/up", "/free",
                             "/free/deep", "/free/deep/clip"})
    {
        EXPECT_GE(data.FindClip(path), 0) << path;
    }
    const GFxClipNode& box = data.clips[static_cast<size_t>(data.FindClip("/box"))];
    EXPECT_EQ(box.frameCount, 8u);
    // A widget with frames must not start by itself; it waits on frame 1 until something plays it.
    EXPECT_FALSE(box.playing);
    EXPECT_EQ(box.FindLabel("slide"), 2u);
    EXPECT_EQ(box.FindLabel("back"), 5u);
    ASSERT_EQ(box.frameActions.size(), 1u);
    // frames = 8 puts the end command on frame 8: frames are counted from 1, and the last one has
    // the number of the count.
    EXPECT_EQ(box.frameActions[0].frame, 8u);
    ASSERT_EQ(box.frameActions[0].actions.size(), 2u);
    EXPECT_EQ(box.frameActions[0].actions[0].op, GFxActionOp::FSCommand);
    EXPECT_EQ(box.frameActions[0].actions[0].operands[0].text, "OnSlid");
    // Stop comes after the command on the same frame, so the timeline stays on its last frame.
    // Without it, the movie could run round to frame 1 and raise OnSlid again.
    EXPECT_EQ(box.frameActions[0].actions[1].op, GFxActionOp::Stop);
    const GFxClipNode& clip = data.clips[static_cast<size_t>(data.FindClip("/free/deep/clip"))];
    // The clip keeps the x of its own manifest entry, although its two parents were made for it.
    EXPECT_EQ(clip.x, 1.0f);
    // The name of a nested widget keeps its inner '/', so icons in two different boxes have
    // different names.
    ASSERT_NE(data.FindName("box/icon"), nullptr);
    EXPECT_EQ(data.FindName("free"), nullptr);  // made for its child, no widget of its own
}

// A button's double command: the first click raises the command and shows the catcher over the
// button for the double-click time; a click on the catcher hides it and raises the double
// command.
TEST(UIDesc, ADoubleCommandPutsACatcherOverTheButton)
{
    // The button lies below /list, which is no widget, so the catcher's path is also tested for a
    // nested button.
    const char* text = R"(
panel = {
  name = "d",
  widgets = {
    { path = "/list/row", kind = "button", x = 10, y = 20, w = 100, h = 40, command = "OnPick",
      args = "3", double = "OnOpen" },
  },
})";
    PanelManifest manifest;
    std::string error;
    ASSERT_TRUE(ReadPanelManifest(text, "d.lua", manifest, error)) << error;
    GFxMovieData data;
    ASSERT_TRUE(LoadUIDescription(WriteUIDescription(manifest, nullptr), "d.uid", data, error))
        << error;
    // The catcher is a sibling of the button, with "_again" added to the path, and not a child of
    // it. It can therefore be shown and hidden without touching the button's own clips.
    ASSERT_GE(data.FindClip("/list/row_again"), 0);
    const GFxClipNode& row = data.clips[static_cast<size_t>(data.FindClip("/list/row"))];
    const GFxClipNode& again = data.clips[static_cast<size_t>(data.FindClip("/list/row_again"))];
    // Both clips have the parent /list, so the same x and width put the catcher right over the
    // button.
    EXPECT_EQ(again.x, row.x);
    EXPECT_EQ(again.width, row.width);
    // Hidden but able to take clicks: until the first click shows it, the button below must get
    // them.
    EXPECT_FALSE(again.visible);
    EXPECT_TRUE(again.hit);
    // The catcher's own timeline is the clock: its length in frames is the double-click time. The
    // cast gives both sides of the comparison the same unsigned type.
    EXPECT_EQ(again.frameCount, static_cast<uint32_t>(PanelWidget::kDoubleClickFrames));
    // The order on the first click is the command, then showing the catcher, then starting its
    // timeline. The single command is thus raised at once and does not wait to see whether a
    // second click follows.
    ASSERT_EQ(row.releaseActions.size(), 3u);
    EXPECT_EQ(row.releaseActions[0].op, GFxActionOp::FSCommand);
    EXPECT_EQ(row.releaseActions[1].op, GFxActionOp::SetVisible);
    EXPECT_EQ(row.releaseActions[2].op, GFxActionOp::GotoAndPlay);
    // The catcher is hidden before the command goes out, so the command is the second of the two
    // actions.
    ASSERT_EQ(again.releaseActions.size(), 2u);
    EXPECT_EQ(again.releaseActions[1].op, GFxActionOp::FSCommand);
    EXPECT_EQ(again.releaseActions[1].operands[0].text, "OnOpen");
}

// One refused manifest: text is the whole Lua source, message a part of the error it must give.
// Both point to string literals, which live for the whole run, as the parameters of a test must.
struct BadManifest
{
    const char* text;
    const char* message;
};

// The case's name in test listings: the letters and digits of its text, every other run of
// characters one '_'.
std::string CaseName(const char* text)
{
    std::string name;
    // The limit is on the name, not on the text. Two long cases that begin alike may get the same
    // name, which does no harm as it is used only for printing.
    for (const char* c = text; *c != '\0' && name.size() < 120; ++c)
    {
        const bool keep =
            (*c >= 'a' && *c <= 'z') || (*c >= 'A' && *c <= 'Z') || (*c >= '0' && *c <= '9');
        // For example, "panel = {" gives "panel_": the first blank adds the '_' and the characters
        // after it find one already there. Other characters at the very start add nothing, and an
        // empty text gives an empty name.
        if (keep || (!name.empty() && name.back() != '_'))
        {
            name += keep ? *c : '_';
        }
    }
    return name;
}

// GoogleTest finds this overload through the namespace of BadManifest. Without it, the listing
// would show the bytes of the struct, which are two pointers and may differ from run to run.
void PrintTo(const BadManifest& c, std::ostream* os)
{
    *os << CaseName(c.text);
}

// Holds no state of its own; it only carries the parameter, so the cases cannot affect one
// another.
class UIDescRefuses : public testing::TestWithParam<BadManifest>
{
};

TEST_P(UIDescRefuses, WithItsReason)
{
    PanelManifest manifest;
    // A value set beforehand shows whether a failed read touches the caller's manifest: the name
    // must still be "kept" afterwards, even for cases whose text has a good name 'p'.
    manifest.name = "kept";
    std::string error;
    EXPECT_FALSE(ReadPanelManifest(GetParam().text, "m.lua", manifest, error));
    // Only a part of the message is looked for, so a case can leave out the prefix, or wording
    // that comes from Lua.
    EXPECT_NE(error.find(GetParam().message), std::string::npos) << error;
    EXPECT_EQ(manifest.name, "kept");
}

// Wraps the fields of one widget in a panel that is otherwise good, so the refusal has to come
// from those fields. It works by joining adjacent string literals, so the argument must itself be
// a literal. The Lua texts use single quotes and need no escapes.
#define W(fields) "panel = { name = 'p', widgets = { { " fields " } } }"
// Some cases hold two errors and so also fix the order of the checks. Those with widgets = {}
// would fail as "1 to 512 widgets", yet expect a message on name, width, calls or functions, so
// these must be checked before the widgets are counted. An empty text is valid Lua and fails only
// for want of 'panel', while "panel = {" is a syntax error, of which only the prefix with the
// chunk name is compared. 1/0 is infinity in Lua and must be refused as out of range.
INSTANTIATE_TEST_SUITE_P(
    Table, UIDescRefuses,
    testing::Values(
        BadManifest{"", "no table 'panel'"}, BadManifest{"panel = {", "uidesc: m.lua: "},
        BadManifest{"panel = { widgets = {} }", "panel: name missing"},
        BadManifest{"panel = { name = 'p' }", "widgets missing"},
        BadManifest{"panel = { name = 'p', widgets = {} }", "1 to 512 widgets"},
        BadManifest{"panel = { name = 'p', width = 0, widgets = {} }", "width outside"},
        BadManifest{W("path = '/a', kind = 'dial', x = 0, y = 0, w = 1, h = 1"),
                    "/a: unknown kind 'dial'"},
        BadManifest{W("path = 'a', kind = 'box', x = 0, y = 0, w = 1, h = 1"), "is not '/'"},
        BadManifest{W("path = '/a//b', kind = 'box', x = 0, y = 0, w = 1, h = 1"), "is not '/'"},
        BadManifest{W("path = '/a/', kind = 'box', x = 0, y = 0, w = 1, h = 1"), "is not '/'"},
        BadManifest{W("path = '/a', kind = 'clip', x = 0, y = 0, w = 1, h = 1, frames = 4, "
                      "labels = { go = 5 }"),
                    "/a: label go is not a frame of 1..4"},
        BadManifest{W("path = '/a', kind = 'clip', x = 0, y = 0, w = 1, h = 1, "
                      "endCommand = 'OnEnd'"),
                    "/a: labels and endCommand need frames"},
        BadManifest{W("path = '/a', kind = 'clip', x = 0, y = 0, w = 1, h = 1, frames = 2.5"),
                    "/a: frames is not a whole number"},
        BadManifest{W("path = '/a', kind = 'box', x = 0, y = 0, w = 0, h = 1"), "/a: w outside"},
        BadManifest{W("path = '/a', kind = 'box', x = 0, y = 1/0, w = 1, h = 1"), "y outside"},
        BadManifest{W("path = '/a', kind = 'box', y = 0, w = 1, h = 1"), "/a: x missing"},
        BadManifest{W("path = '/a', kind = 'box', x = '1', y = 0, w = 1, h = 1"), "x is not"},
        BadManifest{W("path = '/a', kind = 'image', x = 0, y = 0, w = 1, h = 1"), "image missing"},
        BadManifest{W("path = '/a', kind = 'box', x = 0, y = 0, w = 1, h = 1, colour = -1"),
                    "not a colour"},
        BadManifest{"panel = { name = 'p', widgets = { { path = '/a', kind = 'box', x = 0, "
                    "y = 0, w = 1, h = 1 }, { path = '/a', kind = 'box', x = 0, y = 0, w = 1, "
                    "h = 1 } } }",
                    "/a: listed twice"},
        BadManifest{W("path = '/a', kind = 'box', x = 0, y = 0, w = 1, h = 1, command = 'OnX'"),
                    "/a: command and args are only for buttons"},
        BadManifest{W("path = '/a', kind = 'box', x = 0, y = 0, w = 1, h = 1, input = true"),
                    "/a: input is only for text fields"},
        BadManifest{W("path = '/a', kind = 'button', x = 0, y = 0, w = 1, h = 1, args = '1'"),
                    "/a: args without a command"},
        BadManifest{W("path = '/a', kind = 'box', x = 0, y = 0, w = 1, h = 1, double = 'OnY'"),
                    "/a: double is only for buttons"},
        BadManifest{W("path = '/a', kind = 'button', x = 0, y = 0, w = 1, h = 1, command = 5"),
                    "/a: command is not a text"},
        BadManifest{"panel = { name = 'p', calls = { 3 }, widgets = {} }", "calls 1: not a text"},
        BadManifest{"panel = { name = 'p', functions = { Receive_X = { { op = 'stop' } } }, "
                    "widgets = {} }",
                    "functions.Receive_X: not one of the calls"},
        BadManifest{"panel = { name = 'p', calls = { 'F' }, functions = { F = {} }, widgets = {} }",
                    "functions.F: not a list of 1 to 64 actions"},
        BadManifest{"panel = { name = 'p', calls = { 'F' }, functions = { F = { 'stop' } }, "
                    "widgets = {} }",
                    "functions.F[1]: not a table"},
        BadManifest{"panel = { name = 'p', calls = { 'F' }, functions = { F = { { op = 'return', "
                    "value = { {} } } } }, widgets = {} }",
                    "functions.F[1]: value is not a text, a number, a boolean or a list"},
        BadManifest{"panel = { name = 'p', calls = { 'F' }, functions = 3, widgets = {} }",
                    "panel: functions is not a table"}));
#undef W

TEST(UIDesc, IconsAreAColouredSquareWithAWhiteLetter)
{
    // The pixels come as one flat array, row after row, so the pixel at column x and row y is at y
    // * kIconSide + x.
    const std::vector<uint32_t> icon = PaintIcon('I', 0xFF2F6FB0u);
    ASSERT_EQ(icon.size(), static_cast<size_t>(kIconSide * kIconSide));
    EXPECT_EQ(icon[0], 0xFF2F6FB0u);                    // a corner
    EXPECT_EQ(icon[16 * kIconSide + 16], 0xFFFFFFFFu);  // the stem of the I
    // Row 16 again, but column 10: six pixels left of the stem the background must show, so the
    // letter is not just a white block.
    EXPECT_EQ(icon[16 * kIconSide + 10], 0xFF2F6FB0u);  // beside it
    // A character the painter has no letter for gives the plain square. The background is black,
    // so a single white pixel could only come from a letter.
    const std::vector<uint32_t> none = PaintIcon('?', 0xFF000000u);
    EXPECT_EQ(std::count(none.begin(), none.end(), 0xFFFFFFFFu), 0);
}

TEST(UIDesc, IconEntrys)
{
    IconEntry entry;
    // An entry is name=LETTER:RRGGBB. The six digits become the low 24 bits and the top byte is
    // set to FF, so 3FB04A gives 0xFF3FB04A.
    ASSERT_TRUE(ParseIconEntry("ok=O:3FB04A", entry));
    EXPECT_EQ(entry.name, "ok");
    EXPECT_EQ(entry.letter, 'O');
    EXPECT_EQ(entry.colour, 0xFF3FB04Au);
    // Each text breaks one rule: nothing at all, an empty name, a small letter, no colon, five
    // digits, seven digits, a digit that is not hexadecimal, a '/' in the name, and a sign, which
    // a number parser such as strtoul would accept in front of the digits.
    for (const char* bad : {"", "=O:3FB04A", "ok=o:3FB04A", "ok=O3FB04A", "ok=O:3FB04",
                            "ok=O:3FB04AA", "ok=O:3FB04G", "o/k=O:3FB04A", "ok=O:+FB04A"})
    {
        EXPECT_FALSE(ParseIconEntry(bad, entry)) << bad;
    }
}
// The committed test card and front-end screens are what uidesc makes of their manifests.
TEST(UIDesc, TheTestCardIsMadeFromItsManifest)
{
    // Both paths are relative to the source folder: the manifest that is read and the description
    // that must come out of it.
    struct Case
    {
        const char* manifest;
        const char* movie;
    };
    // A manifest is compared only when it has a line here, so a new screen needs one. The two
    // names may differ, as in war_room_dimmer.lua and war_room/dimmer.uid.
    const Case cases[] = {
        {"data/uidesc/test_card.lua", "data/GameAssets/Data/UI/movies/test_card.uid"},
        {"data/uidesc/news.lua", "data/GameAssets/Data/UI/movies/front_end/news.uid"},
        {"data/uidesc/mp_postgame.lua", "data/GameAssets/Data/UI/movies/front_end/mp_postgame.uid"},
        {"data/uidesc/army_painter.lua",
         "data/GameAssets/Data/UI/movies/front_end/army_painter.uid"},
        {"data/uidesc/intel_events_panel.lua",
         "data/GameAssets/Data/UI/movies/hud/intel_events_panel.uid"},
        {"data/uidesc/observer_player_list.lua",
         "data/GameAssets/Data/UI/movies/hud/observer_player_list.uid"},
        {"data/uidesc/debriefing.lua", "data/GameAssets/Data/UI/movies/debriefing.uid"},
        {"data/uidesc/bastion_debriefing.lua",
         "data/GameAssets/Data/UI/movies/bastion_debriefing.uid"},
        {"data/uidesc/bastion_gamewin.lua", "data/GameAssets/Data/UI/movies/bastion_gamewin.uid"},
        {"data/uidesc/bastion_panel.lua", "data/GameAssets/Data/UI/movies/hud/bastion_panel.uid"},
        {"data/uidesc/victory_point_panel.lua",
         "data/GameAssets/Data/UI/movies/hud/victory_point_panel.uid"},
        {"data/uidesc/initiate_kick_vote_box.lua",
         "data/GameAssets/Data/UI/movies/message_boxes/initiate_kick_vote_box.uid"},
        {"data/uidesc/initiate_kick_vote_confirm_box.lua",
         "data/GameAssets/Data/UI/movies/message_boxes/initiate_kick_vote_confirm_box.uid"},
        {"data/uidesc/kick_vote_box.lua",
         "data/GameAssets/Data/UI/movies/message_boxes/kick_vote_box.uid"},
        {"data/uidesc/player_list_panel.lua",
         "data/GameAssets/Data/UI/movies/hud/player_list_panel.uid"},
        {"data/uidesc/chat_panel_mp.lua", "data/GameAssets/Data/UI/movies/hud/chat_panel_mp.uid"},
        {"data/uidesc/chat_channels_panel.lua",
         "data/GameAssets/Data/UI/movies/front_end/chat_channels_panel.uid"},
        {"data/uidesc/chat_panel.lua", "data/GameAssets/Data/UI/movies/front_end/chat_panel.uid"},
        {"data/uidesc/game_options_panel.lua",
         "data/GameAssets/Data/UI/movies/front_end/game_options_panel.uid"},
        {"data/uidesc/map_preferences.lua",
         "data/GameAssets/Data/UI/movies/front_end/map_preferences.uid"},
        // The game list and the campaign entry screens.
        {"data/uidesc/game_list_movie.lua",
         "data/GameAssets/Data/UI/movies/front_end/game_list_movie.uid"},
        {"data/uidesc/campaign_selection_form.lua",
         "data/GameAssets/Data/UI/movies/front_end/campaign_selection_form.uid"},
        {"data/uidesc/campaign_save_game_selection_form.lua",
         "data/GameAssets/Data/UI/movies/front_end/campaign_save_game_selection_form.uid"},
        {"data/uidesc/campaign_party_panel.lua",
         "data/GameAssets/Data/UI/movies/front_end/campaign_party_panel.uid"},
        {"data/uidesc/matchmaking.lua", "data/GameAssets/Data/UI/movies/front_end/matchmaking.uid"},
        {"data/uidesc/party_panel.lua", "data/GameAssets/Data/UI/movies/front_end/party_panel.uid"},
        // The game history screen, its tabs and the leaderboard frame.
        {"data/uidesc/gamehistory_tabs.lua",
         "data/GameAssets/Data/UI/movies/front_end/gamehistory_tabs.uid"},
        {"data/uidesc/gamehistory_stats.lua",
         "data/GameAssets/Data/UI/movies/front_end/gamehistory_stats.uid"},
        {"data/uidesc/gamehistory_leaderboard.lua",
         "data/GameAssets/Data/UI/movies/front_end/gamehistory_leaderboard.uid"},
        {"data/uidesc/gamehistory_replays.lua",
         "data/GameAssets/Data/UI/movies/front_end/gamehistory_replays.uid"},
        {"data/uidesc/leaderboard_frame.lua",
         "data/GameAssets/Data/UI/movies/front_end/leaderboard_frame.uid"},
        // The War Room's exit menu, waiting text, dimmer and tutorial.
        {"data/uidesc/war_room_menu_panel.lua",
         "data/GameAssets/Data/UI/movies/war_room/menu_panel.uid"},
        {"data/uidesc/war_room_waiting_for_panel.lua",
         "data/GameAssets/Data/UI/movies/war_room/waiting_for_panel.uid"},
        {"data/uidesc/war_room_dimmer.lua", "data/GameAssets/Data/UI/movies/war_room/dimmer.uid"},
        {"data/uidesc/war_room_tutorial.lua",
         "data/GameAssets/Data/UI/movies/war_room/tutorial.uid"},
    };
    for (const Case& c : cases)
    {
        PanelManifest manifest;
        std::string error;
        // AFL2_SOURCE_DIR is a string literal and is joined with "/" when compiled. A manifest
        // that cannot be read ends the whole test here, while a difference further down lets the
        // loop go on.
        ASSERT_TRUE(ReadPanelManifestFile((std::string(AFL2_SOURCE_DIR "/") + c.manifest).c_str(),
                                          manifest, error))
            << error;
        // Binary mode keeps line ends as they are in the file, which the exact comparison needs. A
        // file that does not open adds nothing to the stream, so it shows up below as a difference
        // from an empty text.
        std::ifstream file(std::string(AFL2_SOURCE_DIR "/") + c.movie, std::ios::binary);
        std::stringstream committed;
        committed << file.rdbuf();
        // The whole text is compared, so any change to what the writer puts out fails for each
        // file it affects, and the message gives the command that makes that file again.
        EXPECT_EQ(committed.str(), WriteUIDescription(manifest, nullptr))
            << "remake it: uidesc " << c.manifest << " " << c.movie;
    }
}
}  // namespace
