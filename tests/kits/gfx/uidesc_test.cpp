/*
 * Loads UI descriptions, written as Lua text, and checks the GFxMovieData or the exact error
 * message that comes back. Small builders at the top make the texts, and Load runs one through
 * LoadUIDescription with a fresh result. One test walks a full good description field by field,
 * and two tables of cases cover broken input and the edges of the limits. The later tests reach
 * the same loading code from a file on disk, from a movie parser and from a GFxLoader, with
 * FakeDef, MemoryFile and MemoryOpener standing in for the engine's side. Clip index 0 is the root
 * in all of them, so a text with n clips loads as n + 1 clips.
 */
#include "kits/gfx/uidesc/uidescription.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "support/tempfolder.h"

namespace
{
const char* const kStage = "stage = { width = 640, height = 480 }\n";

// The result of one load. Tests look at ok first, then read either error or data.
struct Outcome
{
    bool ok = false;
    std::string error;
    GFxMovieData data;
};

// The default name is part of the expected messages: text loaded without a name reports as "UI --
// t.uid: ...".
Outcome Load(const std::string& text, const std::string& name = "t.uid")
{
    Outcome outcome;
    outcome.ok = LoadUIDescription(text, name, outcome.data, outcome.error);
    return outcome;
}

// Used for lists that must have an exact length: Repeat("{op='play'},", 65) is one action more
// than a frame may hold. A count of 0 gives an empty string.
std::string Repeat(const std::string& piece, size_t count)
{
    std::string out;
    for (size_t i = 0; i < count; ++i)
    {
        out += piece;
    }
    return out;
}

// `count` sibling clips c1..cN under the root.
std::string FlatClips(size_t count)
{
    std::string text = std::string(kStage) + "clips = {";
    for (size_t i = 1; i <= count; ++i)
    {
        // The comma after the last entry is legal in a Lua table, so the last clip needs no
        // special case. FlatClips(2) lists {name='c1'},{name='c2'}, inside the clips table.
        text += "{name='c" + std::to_string(i) + "'},";
    }
    return text + "}";
}

// A chain of `depth` clips named "d", each the only child of the one before.
std::string NestedClips(size_t depth)
{
    std::string text = std::string(kStage) + "clips = {";
    for (size_t i = 0; i < depth; ++i)
    {
        // Opens two braces a level, one for the clip and one for its children list, and the second
        // loop closes both. Depth 2 gives {name='d', children={{name='d', children={}},}}, so the
        // innermost clip has an empty list. The repeated name is no duplicate, because names only
        // have to differ among siblings.
        text += "{name='d', children={";
    }
    for (size_t i = 0; i < depth; ++i)
    {
        text += "}},";
    }
    return text + "}";
}

// Path of the clip at that depth in NestedClips: NestedPath(2) is "/d/d". The depth case needs it
// to spell out the path of the 33rd level.
std::string NestedPath(size_t depth)
{
    return Repeat("/d", depth);
}

// One clip "/c1" and `count` logical names for it.
std::string Names(size_t count)
{
    // All the names point at the same clip, so the clip count stays at 1 and only the limit on
    // names can be reached.
    std::string text = FlatClips(1) + "\nnames = {";
    for (size_t i = 1; i <= count; ++i)
    {
        text += "n" + std::to_string(i) + "='/c1',";
    }
    return text + "}";
}

// Pastes fields as raw Lua after the name, so the clip's messages start at "/c". An empty string
// is fine, as it only leaves a trailing comma. The text ends with the clips table closed, so a
// case can append another global such as names.
std::string ClipWith(const std::string& fields)
{
    return std::string(kStage) + "clips = { { name = 'c', " + fields + " } }";
}

// Numbering starts at 1000, so the first function is Receive_F1000, the name the limit messages
// expect. The body is pasted as the action list. Left empty, it keeps a test of the function count
// from meeting the limit on actions.
std::string Functions(size_t count, const std::string& body = "{}")
{
    std::string text = std::string(kStage) + "functions = {";
    for (size_t i = 0; i < count; ++i)
    {
        text += "Receive_F" + std::to_string(1000 + i) + " = " + body + ",";
    }
    return text + "}";
}

TEST(UIDescription, GoodDescriptionConvertsToTheExpectedTree)
{
    // The order of entries here is part of the test: clips keep it, while names, functions and
    // frame actions are written out of order on purpose to show that they come back sorted.
    const std::string text = R"(
stage = { width = 1024, height = 768, rate = 24, background = 0xFF102030 }
clips = {
  { name = "ok_btn", kind = "button", x = 100, y = 200, w = 160, h = 40, hit = true,
    onRelease = { { op = "fscommand", command = "OnClickItem", args = 2 },
                  { op = "setFrame", frame = "down" } },
    children = {
      { name = "up", kind = "rect", w = 160, h = 40, fill = 0xFF3060A0 },
      { name = "down", kind = "rect", w = 160, h = 40, fill = 0xFF203050, visible = false },
    } },
  { name = "title", kind = "text", x = 10, y = 10, w = 300, h = 30,
    text = { font = "$Title", size = 18, align = "center", color = 0xFFFFEE00,
             wrap = true, html = true, initial = "Hello" } },
  { name = "logo", kind = "image", image = "logo", w = 64, h = 64, alpha = 0.5,
    pivotX = 32, pivotY = 32, rotation = 90, scaleX = 2, scaleY = -1 },
  { name = "fade", labels = { show = 1, hide = 15 },
    keyframes = { { frame = 1, alpha = 0 }, { frame = 20, alpha = 1, tween = true, visible = true } },
    actions = { [20] = { { op = "fscommand", command = "OnTransitionComplete" }, { op = "stop" } },
                [2] = { { op = "setFrame", target = "/ok_btn", frame = "down" } } } },
}
names = { title = "/title", ok = "/ok_btn", ["ok.up"] = "/ok_btn/up" }
functions = {
  Receive_SetTitle = { { op = "setText", target = "/title", text = "$1" } },
  Receive_Answer = { { op = "returnArray", values = { true, 2.5, "$$x", "$2" } } },
  Receive_Move = { { op = "set", target = "$1", property = "x", value = "$2" } },
  Receive_Shift = { { op = "copyText", target = "/title", from = "$1" } },
}
)";
    const Outcome outcome = Load(text, "card.uid");
    ASSERT_TRUE(outcome.ok) << outcome.error;
    const GFxMovieData& data = outcome.data;
    EXPECT_EQ("card.uid", data.name);
    EXPECT_EQ(1024.0f, data.width);
    EXPECT_EQ(768.0f, data.height);
    EXPECT_EQ(24.0f, data.frameRate);
    EXPECT_EQ(0xFF102030u, data.backgroundColor);

    // Clips are stored depth first, each parent directly followed by its own subtree. The two
    // children of /ok_btn therefore take 2 and 3, and /title moves on to 4. The clip indices used
    // below follow from this list.
    const std::vector<std::string> paths = {"/",      "/ok_btn", "/ok_btn/up", "/ok_btn/down",
                                            "/title", "/logo",   "/fade"};
    // Asserted rather than expected, because the loop indexes data.clips by the positions in paths
    // and would run past the end of a shorter list.
    ASSERT_EQ(paths.size(), data.clips.size());
    for (size_t i = 0; i < paths.size(); ++i)
    {
        EXPECT_EQ(paths[i], data.clips[i].path);
        EXPECT_EQ(static_cast<int32_t>(i), data.FindClip(paths[i]));
    }
    // Child lists hold indices into data.clips, not positions among siblings. The root's list
    // skips 2 and 3, which belong to /ok_btn.
    EXPECT_EQ((std::vector<uint32_t>{1, 4, 5, 6}), data.clips[0].children);
    EXPECT_EQ((std::vector<uint32_t>{2, 3}), data.clips[1].children);
    EXPECT_EQ(1, data.clips[3].parent);
    // FindClip answers an unknown path with -1, which is why its result is compared as a signed
    // number.
    EXPECT_EQ(-1, data.FindClip("/ok_btn/over"));

    const GFxClipNode& button = data.clips[1];
    EXPECT_EQ(GFxClipKind::Button, button.kind);
    EXPECT_TRUE(button.hit);
    EXPECT_EQ(100.0f, button.x);
    EXPECT_EQ(160.0f, button.width);
    EXPECT_EQ(0xFF203050u, data.clips[3].fillColor);
    EXPECT_FALSE(data.clips[3].visible);
    // The "up" clip sets no visible field, so this checks that the default is true.
    EXPECT_TRUE(data.clips[2].visible);
    const auto& release = button.releaseActions;
    ASSERT_EQ(2u, release.size());
    EXPECT_EQ(GFxActionOp::FSCommand, release[0].op);
    // The operands of fscommand are stored in a fixed order, the command first and args second.
    EXPECT_EQ("OnClickItem", release[0].operands[0].text);
    EXPECT_EQ(2.0, release[0].operands[1].number);
    EXPECT_EQ(GFxActionOp::SetFrame, release[1].op);
    EXPECT_EQ(GFxOperand::Kind::None, release[1].target.kind);  // the button itself
    // Release actions stay on the clip that declares them and are not passed down to its children.
    EXPECT_TRUE(data.clips[2].releaseActions.empty());

    const GFxTextProperties& title = data.clips[4].text;
    EXPECT_EQ("$Title", title.font);
    EXPECT_EQ(18.0f, title.size);
    EXPECT_EQ(GFxTextAlign::Center, title.align);
    EXPECT_EQ(0xFFFFEE00u, title.color);
    EXPECT_TRUE(title.wrap);
    EXPECT_TRUE(title.html);
    EXPECT_EQ("Hello", title.initial);

    const GFxClipNode& logo = data.clips[5];
    EXPECT_EQ("logo", logo.image);
    EXPECT_EQ(0.5f, logo.alpha);
    EXPECT_EQ(90.0f, logo.rotation);
    EXPECT_EQ(-1.0f, logo.scaleY);
    // The logo has no frames field and names no frame in labels, keyframes or actions, so it gets
    // the minimum of 1.
    EXPECT_EQ(1u, logo.frameCount);

    const GFxClipNode& fade = data.clips[6];
    EXPECT_EQ(20u, fade.frameCount);  // the highest frame it names
    EXPECT_EQ(15u, fade.FindLabel("hide"));
    // Frames count from 1, and the failure cases refuse frame 0, so 0 is free to mean that there
    // is no such label.
    EXPECT_EQ(0u, fade.FindLabel("missing"));
    ASSERT_EQ(2u, fade.keyframes.size());
    EXPECT_TRUE(fade.keyframes[1].tween);
    using Value = std::pair<GFxClipProperty, double>;
    // A keyframe holds property and number pairs, so visible = true becomes 1.0. The frame and
    // tween fields are kept apart and do not appear among the values.
    EXPECT_EQ((std::vector<Value>{{GFxClipProperty::Alpha, 1.0}, {GFxClipProperty::Visible, 1.0}}),
              fade.keyframes[1].values);
    ASSERT_EQ(2u, fade.frameActions.size());
    EXPECT_EQ(2u, fade.frameActions[0].frame);  // ascending, whatever the file's order
    EXPECT_EQ(GFxActionOp::SetFrame, fade.frameActions[0].actions[0].op);
    // The clip acted on is kept in target, apart from the operands, so the frame label is operand
    // 0 even though the action names a target.
    EXPECT_EQ("/ok_btn", fade.frameActions[0].actions[0].target.text);
    EXPECT_EQ("down", fade.frameActions[0].actions[0].operands[0].text);
    const auto& last = fade.frameActions[1].actions;
    ASSERT_EQ(2u, last.size());
    EXPECT_EQ(GFxActionOp::FSCommand, last[0].op);
    EXPECT_EQ("OnTransitionComplete", last[0].operands[0].text);
    EXPECT_EQ(GFxActionOp::Stop, last[1].op);
    EXPECT_EQ(GFxOperand::Kind::None, last[1].target.kind);

    ASSERT_EQ(3u, data.names.size());
    EXPECT_EQ("ok", data.names[0].first);  // sorted by key
    EXPECT_EQ("ok.up", data.names[1].first);
    ASSERT_NE(nullptr, data.FindName("ok.up"));
    EXPECT_EQ("/ok_btn/up", *data.FindName("ok.up"));
    EXPECT_EQ(nullptr, data.FindName("nothing"));

    ASSERT_EQ(4u, data.functions.size());
    // Functions are sorted by name as well: the text lists Receive_SetTitle first, yet
    // Receive_Answer is at index 0.
    EXPECT_EQ("Receive_Answer", data.functions[0].name);
    const GFxFunction* setTitle = data.FindFunction("Receive_SetTitle");
    ASSERT_NE(nullptr, setTitle);
    // A string of '$' and a number turns into a parameter reference when the text is loaded. Here
    // "$1" gives kind Param with param 1, counted from 1 and not from 0.
    EXPECT_EQ(GFxOperand::Kind::Param, setTitle->actions[0].operands[0].kind);
    EXPECT_EQ(1u, setTitle->actions[0].operands[0].param);
    const auto& values = data.FindFunction("Receive_Answer")->actions[0].operands;
    ASSERT_EQ(4u, values.size());
    // The values of returnArray each keep their own kind: true is a Boolean, 2.5 a number, "$$x"
    // the string "$x" and "$2" parameter 2.
    EXPECT_EQ(GFxOperand::Kind::Boolean, values[0].kind);
    EXPECT_EQ(2.5, values[1].number);
    EXPECT_EQ(GFxOperand::Kind::String, values[2].kind);
    EXPECT_EQ("$x", values[2].text);  // "$$" escapes a literal '$'
    EXPECT_EQ(2u, values[3].param);
    const GFxAction& move = data.FindFunction("Receive_Move")->actions[0];
    EXPECT_EQ(GFxActionOp::Set, move.op);
    EXPECT_EQ(GFxClipProperty::X, move.property);
    // A target may be a parameter too. The rule that a target starts with '/' applies to literal
    // paths and does not refuse "$1".
    EXPECT_EQ(GFxOperand::Kind::Param, move.target.kind);
    const GFxAction& shift = data.FindFunction("Receive_Shift")->actions[0];
    EXPECT_EQ(GFxActionOp::CopyText, shift.op);
    EXPECT_EQ("/title", shift.target.text);
    // For copyText the destination is the target and the clip named in from is operand 0.
    EXPECT_EQ(1u, shift.operands[0].param);
    EXPECT_EQ(nullptr, data.FindFunction("Receive_Unknown"));

    // The same text always gives the same definition.
    const Outcome again = Load(text, "card.uid");
    ASSERT_TRUE(again.ok);
    EXPECT_EQ(again.data.clips.size(), data.clips.size());
    EXPECT_EQ(again.data.names, data.names);
}

// One broken text with the message it must produce. The text is held as a std::string with its own
// length, as some cases are built from pieces.
struct FailureCase
{
    // Printed when an expectation fails, and also compared in the loop: the case called "example"
    // is loaded under a different file name.
    const char* what;
    std::string text;
    std::string message;  // the whole message, or its start when `prefixOnly`
    // Set for syntax errors, where the place in the text is pinned down but the wording after it
    // comes from the Lua parser.
    bool prefixOnly = false;
};

// Checks both halves of a failed load: the message names the file, the place and the cause, and
// the caller's data stays as it was.
TEST(UIDescription, BrokenDescriptionsFailWithTheirMessage)
{
    // After the file name a message gives the place. A clip without an accepted name is given by
    // position, as "/#1", and by path, as "/c", once its name has passed. Places inside lists
    // count from 1: keyframes[2] is the second keyframe, actions[1][1] the first action of frame
    // 1. Keyframes must strictly ascend, so frame 5 after frame 5 fails. A newline in a quoted
    // value is shown as '?', which keeps the message on one line. The os case fails because that
    // library is nil for a description.
    const std::vector<FailureCase> cases = {
        {"truncated", "stage = { width = 10,", "UI -- t.uid: t.uid:1:", true},
        {"truncated clip", std::string(kStage) + "clips = { { name = 'a'",
         "UI -- t.uid: t.uid:2:", true},
        {"garbage", "\x01\x02\xff{{", "UI -- t.uid: t.uid:1:", true},
        {"precompiled", "\x1bLua\x51", "UI -- t.uid: t.uid: precompiled chunks are not accepted"},
        {"runaway", "while true do end", "UI -- t.uid: instruction limit exceeded"},
        {"library call", "stage = os.exit()",
         "UI -- t.uid: t.uid:1: attempt to index global 'os' (a nil value)"},
        {"empty", "", "UI -- t.uid: stage: missing"},
        {"stage not a table", "stage = 5", "UI -- t.uid: stage: must be a table (got number)"},
        {"width a string", "stage = { width = '10', height = 5 }",
         "UI -- t.uid: stage: width must be a number (got string)"},
        {"width 0", "stage = { width = 0, height = 5 }",
         "UI -- t.uid: stage: width 0 is not above 0"},
        {"height 0", "stage = { width = 5, height = 0 }",
         "UI -- t.uid: stage: height 0 is not above 0"},
        {"height missing", "stage = { width = 5 }", "UI -- t.uid: stage: height missing"},
        {"rate 0", "stage = { width = 5, height = 5, rate = 0 }",
         "UI -- t.uid: stage: rate 0 outside 0..1000 (0 excluded)"},
        {"unknown stage field", "stage = { width = 5, height = 5, widht = 3 }",
         "UI -- t.uid: stage: unknown field 'widht'"},
        {"clips a string", std::string(kStage) + "clips = 'x'",
         "UI -- t.uid: clips: must be a list (got string)"},
        {"clips with holes", std::string(kStage) + "clips = { [1] = {name='a'}, [3] = {name='b'} }",
         "UI -- t.uid: /: clips is not a list (it has holes)"},
        {"clip not a table", std::string(kStage) + "clips = { 5 }",
         "UI -- t.uid: /#1: must be a table (got number)"},
        {"name missing", std::string(kStage) + "clips = { { kind = 'rect' } }",
         "UI -- t.uid: /#1: name missing"},
        {"name a number", std::string(kStage) + "clips = { { name = 5 } }",
         "UI -- t.uid: /#1: name must be a string (got number)"},
        {"name with a slash", std::string(kStage) + "clips = { { name = 'a/b' } }",
         "UI -- t.uid: /#1: name 'a/b' has a character other than letters, digits, '_', '-' and "
         "'.'"},
        {"name of dots alone", std::string(kStage) + "clips = { { name = '..' } }",
         "UI -- t.uid: /#1: name '..' is made of dots alone"},
        {"duplicate names", std::string(kStage) + "clips = { { name = 'a' }, { name = 'a' } }",
         "UI -- t.uid: /a: duplicate clip name 'a'"},
        {"duplicate child names",
         std::string(kStage) + "clips = { { name = 'p', children = { {name='q'}, {name='q'} } } }",
         "UI -- t.uid: /p/q: duplicate clip name 'q'"},
        {"unknown kind", ClipWith("kind = 'circle'"),
         "UI -- t.uid: /c: kind 'circle' unknown (clip, rect, image, text, button)"},
        {"newline in a value", ClipWith("kind = 'butt\\non'"),
         "UI -- t.uid: /c: kind 'butt?on' unknown (clip, rect, image, text, button)"},
        {"hit a string", ClipWith("hit = 'yes'"),
         "UI -- t.uid: /c: hit must be a boolean (got string)"},
        {"unknown clip field", ClipWith("colour = 1"), "UI -- t.uid: /c: unknown field 'colour'"},
        {"x not finite", ClipWith("x = 0/0"), "UI -- t.uid: /c: x is not finite"},
        {"y infinite", ClipWith("y = 1/0"), "UI -- t.uid: /c: y is not finite"},
        {"negative width", ClipWith("w = -1"), "UI -- t.uid: /c: w -1 outside 0..16384"},
        {"alpha above 1", ClipWith("alpha = 2"), "UI -- t.uid: /c: alpha 2 outside 0..1"},
        {"colour fraction", ClipWith("fill = 1.5"),
         "UI -- t.uid: /c: fill 1.5 is not a colour (0..0xFFFFFFFF)"},
        {"colour beyond 32 bits", ClipWith("fill = 0x100000000"),
         "UI -- t.uid: /c: fill 4294967296 is not a colour (0..0xFFFFFFFF)"},
        {"text on a rect", ClipWith("kind = 'rect', text = {}"),
         "UI -- t.uid: /c: text is only for clips of kind 'text'"},
        {"image on a clip", ClipWith("image = 'logo'"),
         "UI -- t.uid: /c: image is only for clips of kind 'image'"},
        {"text size 0", ClipWith("kind = 'text', text = { size = 0 }"),
         "UI -- t.uid: /c: text: size 0 is not above 0"},
        {"text align unknown", ClipWith("kind = 'text', text = { align = 'middle' }"),
         "UI -- t.uid: /c: text: align 'middle' unknown (left, center, right)"},
        {"zero byte in text", ClipWith("kind = 'text', text = { initial = 'a\\0b' }"),
         "UI -- t.uid: /c: text: initial holds a zero byte"},
        {"children a number", ClipWith("children = 3"),
         "UI -- t.uid: /c: children must be a list (got number)"},
        {"frames 0", ClipWith("frames = 0"), "UI -- t.uid: /c: frames 0 below 1"},
        {"frames fraction", ClipWith("frames = 2.5"),
         "UI -- t.uid: /c: frames 2.5 is not a whole number"},
        {"label beyond frames", ClipWith("frames = 10, labels = { late = 12 }"),
         "UI -- t.uid: /c: frame 12 beyond frames 10"},
        {"label a string", ClipWith("labels = { a = 'one' }"),
         "UI -- t.uid: /c: labels: a must be a number (got string)"},
        {"keyframes out of order",
         ClipWith("keyframes = { { frame = 5, x = 1 }, { frame = 5, x = 2 } }"),
         "UI -- t.uid: /c: keyframes[2]: frame 5 not after 5"},
        {"keyframe unknown property", ClipWith("keyframes = { { frame = 1, depth = 1 } }"),
         "UI -- t.uid: /c: keyframes[1]: unknown field 'depth'"},
        {"keyframe without frame", ClipWith("keyframes = { { x = 1 } }"),
         "UI -- t.uid: /c: keyframes[1]: frame missing"},
        {"action key a string", ClipWith("actions = { start = {} }"),
         "UI -- t.uid: /c: actions has a key that is not a frame number"},
        {"action frame 0", ClipWith("actions = { [0] = {} }"),
         "UI -- t.uid: /c: frame 0 is not a frame number"},
        {"op unknown", ClipWith("actions = { [1] = { { op = 'eval' } } }"),
         "UI -- t.uid: /c: actions[1][1]: op 'eval' unknown"},
        {"op missing", ClipWith("actions = { [1] = { { target = '/c' } } }"),
         "UI -- t.uid: /c: actions[1][1]: op missing"},
        {"field the op does not take",
         ClipWith("actions = { [1] = { { op = 'play', text = 'x' } } }"),
         "UI -- t.uid: /c: actions[1][1]: unknown field 'text' for op 'play'"},
        {"setText without text", ClipWith("actions = { [1] = { { op = 'setText' } } }"),
         "UI -- t.uid: /c: actions[1][1]: text missing"},
        {"setVisible with a number",
         ClipWith("actions = { [1] = { { op = 'setVisible', visible = 1 } } }"),
         "UI -- t.uid: /c: actions[1][1]: visible must be a boolean or a $n (got number)"},
        {"relative target", ClipWith("actions = { [1] = { { op = 'stop', target = 'up' } } }"),
         "UI -- t.uid: /c: actions[1][1]: target 'up' is not a clip path (it starts with '/')"},
        {"copyText without from", ClipWith("actions = { [1] = { { op = 'copyText' } } }"),
         "UI -- t.uid: /c: actions[1][1]: from missing"},
        {"copyText from a relative path",
         ClipWith("actions = { [1] = { { op = 'copyText', from = 'up' } } }"),
         "UI -- t.uid: /c: actions[1][1]: from 'up' is not a clip path (it starts with '/')"},
        {"set an unknown property",
         ClipWith("actions = { [1] = { { op = 'set', property = 'z', value = 1 } } }"),
         "UI -- t.uid: /c: actions[1][1]: property 'z' unknown"},
        {"set visible to a number",
         ClipWith("actions = { [1] = { { op = 'set', property = 'visible', value = 1 } } }"),
         "UI -- t.uid: /c: actions[1][1]: value for visible must be a boolean"},
        {"set x beyond the bound",
         ClipWith("actions = { [1] = { { op = 'set', property = 'x', value = 20000 } } }"),
         "UI -- t.uid: /c: actions[1][1]: value 20000 outside -16384..16384"},
        {"setFrame 1001", ClipWith("actions = { [1] = { { op = 'setFrame', frame = 1001 } } }"),
         "UI -- t.uid: /c: actions[1][1]: frame 1001 outside 1..1000"},
        {"returnArray without values",
         std::string(kStage) + "functions = { F = { { op = 'returnArray' } } }",
         "UI -- t.uid: functions.F[1]: values missing"},
        {"names to a missing clip", std::string(kStage) + "names = { ok = '/nope' }",
         "UI -- t.uid: names: ok: clip '/nope' not found"},
        {"names value a number", ClipWith("") + " names = { ok = 5 }",
         "UI -- t.uid: names: ok must be a string (got number)"},
        {"names with a number key", ClipWith("") + " names = { '/c' }",
         "UI -- t.uid: names: names has a key that is not a name"},
        {"name key with a zero byte", ClipWith("") + " names = { ['a\\0b'] = '/c' }",
         "UI -- t.uid: names: names has an empty key or one with a zero byte"},
        {"empty label", ClipWith("labels = { [''] = 1 }"),
         "UI -- t.uid: /c: labels has an empty key or one with a zero byte"},
        {"function name of 1025 bytes",
         std::string(kStage) + "functions = { " + std::string(1025, 'F') + " = {} }",
         "UI -- t.uid: functions: functions has a key of 1025 bytes beyond 1024"},
        {"list entry in a clip", ClipWith("5"),
         "UI -- t.uid: /c: the table has a key that is not a name"},
        {"onRelease a number", ClipWith("hit = true, onRelease = 3"),
         "UI -- t.uid: /c: onRelease: must be a list of actions (got number)"},
        {"onRelease with holes", ClipWith("kind = 'button', onRelease = { [2] = { op = 'play' } }"),
         "UI -- t.uid: /c: onRelease: the action list is not a list (it has holes)"},
        {"onRelease on a clip never hit",
         ClipWith("onRelease = { { op = 'fscommand', command = 'OnButton1' } }"),
         "UI -- t.uid: /c: onRelease is only for hit-tested clips (hit = true or kind 'button')"},
        {"onRelease inside a button",
         std::string(kStage) + "clips = { { name = 'b', kind = 'button', children = { { name = "
                               "'c', hit = true, onRelease = { { op = 'play' } } } } } }",
         "UI -- t.uid: /b/c: onRelease inside '/b', which is hit-tested as one piece"},
        {"onRelease op unknown", ClipWith("hit = true, onRelease = { { op = 'eval' } }"),
         "UI -- t.uid: /c: onRelease[1]: op 'eval' unknown"},
        {"onRelease fscommand without command",
         ClipWith("kind = 'button', onRelease = { { op = 'fscommand', args = 1 } }"),
         "UI -- t.uid: /c: onRelease[1]: command missing"},
        {"function body a string", std::string(kStage) + "functions = { F = 'x' }",
         "UI -- t.uid: functions.F: must be a list of actions (got string)"},
        {"example",
         std::string(kStage) + "clips = { { name = 'ok_btn', actions = { [1200] = {} } } }",
         "UI -- test_card.uid: /ok_btn: frame 1200 beyond 1000"},
    };
    for (const FailureCase& c : cases)
    {
        // Made anew for each case and given a name, so a load that wrote to its output before
        // failing would show up below.
        GFxMovieData kept;
        kept.name = "kept";
        std::string error;
        // The conversion to std::string makes this compare characters. Two const char pointers
        // would be compared by address.
        const std::string name = c.what == std::string("example") ? "test_card.uid" : "t.uid";
        EXPECT_FALSE(LoadUIDescription(c.text, name, kept, error)) << c.what;
        if (c.prefixOnly)
        {
            // With a start position of 0, rfind can only match at the front, so 0 means that error
            // begins with the message.
            EXPECT_EQ(0u, error.rfind(c.message, 0)) << c.what << ": " << error;
            // Something must follow the prefix, so a message that stops after the line number does
            // not pass.
            EXPECT_GT(error.size(), c.message.size()) << c.what;
        }
        else
        {
            EXPECT_EQ(c.message, error) << c.what;
        }
        EXPECT_EQ("kept", kept.name) << c.what << ": a failure leaves the output alone";
        // A loaded description has at least the root clip, so an empty list shows that not even
        // the root was written.
        EXPECT_TRUE(kept.clips.empty()) << c.what;
    }
}

// Two texts on either side of one limit: atEdge must load, and beyond must fail with message.
struct LimitCase
{
    const char* what;
    std::string atEdge;
    std::string beyond;
    std::string message;
};

// Testing both sides pins the exact bound: a limit moved by one in either direction makes one of
// the two loads come out wrong.
TEST(UIDescription, EveryLimitPassesAtItsEdgeAndFailsBeyond)
{
    // Texts are built so that the limit under test is the one that trips. The path case uses a
    // name of 1023 bytes, which makes a path of 1024 with its '/'. One byte more gives 1025,
    // although the name alone is still within the 1024 bytes allowed for a string. Likewise the 32
    // nested clips have a path of only 64 bytes, so depth decides there and not path length. The
    // clip limit leaves out the root: the 4097th described clip is refused, and the message names
    // it as /c4097.
    const std::vector<LimitCase> cases = {
        {"clips", FlatClips(4096), FlatClips(4097), "UI -- t.uid: /c4097: clips 4097 beyond 4096"},
        {"depth", NestedClips(32), NestedClips(33),
         "UI -- t.uid: " + NestedPath(33) + ": depth 33 beyond 32"},
        {"frames", ClipWith("frames = 1000"), ClipWith("frames = 1001"),
         "UI -- t.uid: /c: frames 1001 beyond 1000"},
        {"action frame", ClipWith("actions = { [1000] = {} }"),
         ClipWith("actions = { [1001] = {} }"), "UI -- t.uid: /c: frame 1001 beyond 1000"},
        {"label frame", ClipWith("labels = { a = 1000 }"), ClipWith("labels = { a = 1001 }"),
         "UI -- t.uid: /c: labels: a 1001 beyond 1000"},
        {"keyframe frame", ClipWith("keyframes = { { frame = 1000 } }"),
         ClipWith("keyframes = { { frame = 1001 } }"), "UI -- t.uid: /c: frame 1001 beyond 1000"},
        {"actions a frame", ClipWith("actions = { [1] = {" + Repeat("{op='play'},", 64) + "} }"),
         ClipWith("actions = { [1] = {" + Repeat("{op='play'},", 65) + "} }"),
         "UI -- t.uid: /c: actions[1]: actions 65 beyond 64"},
        {"actions a function", Functions(1, "{" + Repeat("{op='stop'},", 64) + "}"),
         Functions(1, "{" + Repeat("{op='stop'},", 65) + "}"),
         "UI -- t.uid: functions.Receive_F1000: actions 65 beyond 64"},
        {"actions on release",
         ClipWith("hit = true, onRelease = {" + Repeat("{op='play'},", 64) + "}"),
         ClipWith("hit = true, onRelease = {" + Repeat("{op='play'},", 65) + "}"),
         "UI -- t.uid: /c: onRelease: actions 65 beyond 64"},
        {"names", Names(4096), Names(4097), "UI -- t.uid: names: names 4097 beyond 4096"},
        {"functions", Functions(256), Functions(257),
         "UI -- t.uid: functions: functions 257 beyond 256"},
        {"string", ClipWith("kind = 'text', text = { initial = '" + std::string(1024, 'a') + "' }"),
         ClipWith("kind = 'text', text = { initial = '" + std::string(1025, 'a') + "' }"),
         "UI -- t.uid: /c: text: initial 1025 bytes beyond 1024"},
        {"path", std::string(kStage) + "clips = { { name = '" + std::string(1023, 'p') + "' } }",
         std::string(kStage) + "clips = { { name = '" + std::string(1024, 'p') + "' } }",
         "UI -- t.uid: /#1: path 1025 bytes beyond 1024"},
        {"coordinate above", ClipWith("x = 16384"), ClipWith("x = 16384.5"),
         "UI -- t.uid: /c: x 16384.5 outside -16384..16384"},
        {"coordinate below", ClipWith("y = -16384"), ClipWith("y = -16385"),
         "UI -- t.uid: /c: y -16385 outside -16384..16384"},
        {"keyframe coordinate", ClipWith("keyframes = { { frame = 1, x = -16384 } }"),
         ClipWith("keyframes = { { frame = 1, x = -16385 } }"),
         "UI -- t.uid: /c: keyframes[1]: x -16385 outside -16384..16384"},
        {"stage width", "stage = { width = 16384, height = 1 }",
         "stage = { width = 16385, height = 1 }",
         "UI -- t.uid: stage: width 16385 outside 0..16384"},
        {"parameter", Functions(1, "{ { op = 'return', value = '$32' } }"),
         Functions(1, "{ { op = 'return', value = '$33' } }"),
         "UI -- t.uid: functions.Receive_F1000[1]: value '$33' is not a parameter ($1..$32)"},
        {"return values",
         Functions(1, "{ { op = 'returnArray', values = {" + Repeat("1,", 64) + "} } }"),
         Functions(1, "{ { op = 'returnArray', values = {" + Repeat("1,", 65) + "} } }"),
         "UI -- t.uid: functions.Receive_F1000[1]: values 65 beyond 64"},
    };
    for (const LimitCase& c : cases)
    {
        const Outcome edge = Load(c.atEdge);
        // The error is printed because an edge text that fails has usually run into some other
        // check, and the message says which.
        EXPECT_TRUE(edge.ok) << c.what << ": " << edge.error;
        const Outcome beyond = Load(c.beyond);
        EXPECT_FALSE(beyond.ok) << c.what;
        EXPECT_EQ(c.message, beyond.error) << c.what;
    }
    EXPECT_EQ(4097u, Load(FlatClips(4096)).data.clips.size());  // the root besides
    // Index 1 is the described clip, after the root. The clip names no frame itself, so the count
    // of 1000 comes from its frames field alone.
    EXPECT_EQ(1000u, Load(ClipWith("frames = 1000")).data.clips[1].frameCount);
}

// Messages and data.name carry only the last part of the path: movies/panel.uid is reported as
// panel.uid.
TEST(UIDescription, FileIsNamedByItsLastComponent)
{
    testsupport::TempFolder folder;
    const std::string path =
        folder.Write("movies/panel.uid", std::string(kStage) + "clips = { 3 }");
    GFxMovieData data;
    std::string error;
    EXPECT_FALSE(LoadUIDescriptionFile(path, data, error));
    EXPECT_EQ("UI -- panel.uid: /#1: must be a table (got number)", error);

    const std::string good = folder.Write("good.uid", FlatClips(2));
    // Loads into the same data and error that the failed load used, so an earlier failure must not
    // get in the way of a later success.
    ASSERT_TRUE(LoadUIDescriptionFile(good, data, error)) << error;
    EXPECT_EQ("good.uid", data.name);
    // Two described clips and the root.
    EXPECT_EQ(3u, data.clips.size());

    EXPECT_FALSE(LoadUIDescriptionFile(folder.File("absent.uid"), data, error));
    // Only the start is compared, so the reason given for a file that cannot be opened is left
    // open.
    EXPECT_EQ(0u, error.rfind("UI -- absent.uid: ", 0)) << error;
}

// The least a movie definition needs for these tests: it answers size, rate and clip count
// straight from the loaded data, which lets a test see that the right data arrived. It has no URL
// of its own and creates no views.
class FakeDef : public GFxMovieDef
{
public:
    explicit FakeDef(std::shared_ptr<const GFxMovieData> data) : m_data(std::move(data)) {}
    float GetWidth() const override { return m_data->width; }
    float GetHeight() const override { return m_data->height; }
    float GetFrameRate() const override { return m_data->frameRate; }
    uint32_t GetClipCount() const override { return static_cast<uint32_t>(m_data->clips.size()); }
    const char* GetFileURL() const override { return ""; }
    GFxMovieView* CreateInstance(bool) override { return nullptr; }

private:
    // Shared ownership keeps the data alive for as long as the definition, whatever the parser
    // does with its own pointer afterwards.
    std::shared_ptr<const GFxMovieData> m_data;
};

TEST(UIDescription, LoaderParserHandsTheDataToTheMaker)
{
    // The maker below captures made and madeUrl by reference, so they are declared before the
    // parser and outlive it.
    int made = 0;
    std::string madeUrl;
    GFxMovieParser parser = MakeUIDescriptionParser(
        [&](std::shared_ptr<const GFxMovieData> data, const char* url) -> GFxMovieDef*
        {
            ++made;
            // Assigning to a std::string copies the characters, so the check further down does not
            // depend on how long url stays valid.
            madeUrl = url;
            return GFxNew<FakeDef>(std::move(data));
        });
    std::string error;
    GFxPtr<GFxMovieDef> definition(parser("DATA:ui/movies/hud.uid", FlatClips(3), &error));
    ASSERT_TRUE(definition) << error;
    EXPECT_EQ(1, made);
    // The maker is given the whole URL, while the messages below shorten it to hud.uid.
    EXPECT_EQ("DATA:ui/movies/hud.uid", madeUrl);
    EXPECT_EQ(4u, definition->GetClipCount());
    EXPECT_EQ(640.0f, definition->GetWidth());

    // A broken description must fail before the maker is called. The count checked below therefore
    // stays at 1 from the first load.
    EXPECT_EQ(nullptr, parser("DATA:ui/movies/hud.uid", "stage = 1", &error));
    EXPECT_EQ("UI -- hud.uid: stage: must be a table (got number)", error);
    EXPECT_EQ(1, made) << "nothing is made from a broken description";

    // A maker may decline by returning null even when the description is good. The parser then
    // returns null and has to supply a message itself, since loading produced none.
    GFxMovieParser refusing =
        MakeUIDescriptionParser([](const std::shared_ptr<const GFxMovieData>&,
                                   const char*) -> GFxMovieDef* { return nullptr; });
    EXPECT_EQ(nullptr, refusing("x/hud.uid", FlatClips(1), &error));
    EXPECT_EQ("UI -- hud.uid: no definition made", error);
}

// Files held in memory, by path.
class MemoryFile : public GFile
{
public:
    // Keeps its own path and bytes, so an open file does not depend on the strings it was made
    // from.
    MemoryFile(std::string path, std::string bytes)
        : m_path(std::move(path)), m_bytes(std::move(bytes))
    {
    }
    const char* GetFilePath() override { return m_path.c_str(); }
    bool IsValid() override { return true; }
    int32_t Tell() override { return m_at; }
    int32_t GetLength() override { return static_cast<int32_t>(m_bytes.size()); }
    int32_t GetErrorCode() override { return 0; }
    // Writing, resizing and copying from another stream all report failure, which leaves the bytes
    // fixed for the life of the file.
    int32_t Write(const uint8_t*, int32_t) override { return -1; }
    int32_t Read(uint8_t* buffer, int32_t count) override
    {
        // Cuts the request to what is left. With 10 bytes and the position at 8, a request for 5
        // copies 2 and moves to 10, and the next read returns 0, the end of the file.
        const int32_t n = std::min(count, GetLength() - m_at);
        std::memcpy(buffer, m_bytes.data() + m_at, static_cast<size_t>(n));
        m_at += n;
        return n;
    }
    int32_t SkipBytes(int32_t count) override { return Seek(count, SeekCur); }
    int32_t BytesAvailable() override { return GetLength() - m_at; }
    bool Flush() override { return true; }
    int32_t Seek(int32_t offset, int32_t origin) override
    {
        // An origin other than SeekSet or SeekCur counts from the end of the file.
        const int32_t base = origin == SeekSet ? 0 : (origin == SeekCur ? m_at : GetLength());
        // Clamping keeps the position within the file, which Read and BytesAvailable rely on to
        // get a remainder that is not negative. From position 4, an offset of -7 with SeekCur
        // gives -3 and lands on 0.
        m_at = std::clamp(base + offset, 0, GetLength());
        return m_at;
    }
    int64_t LSeek(int64_t offset, int32_t origin) override
    {
        return Seek(static_cast<int32_t>(offset), origin);
    }
    bool ChangeSize(int32_t) override { return false; }
    int32_t CopyFromStream(GFile*, int32_t) override { return -1; }
    bool Close() override { return true; }

private:
    std::string m_path;
    std::string m_bytes;
    // Starts at the first byte and stays between 0 and GetLength(). Only Read and Seek change it.
    int32_t m_at = 0;
};

// Serves files from a map, so the loader test can run without touching the disk.
class MemoryOpener : public GFxFileOpener
{
public:
    // Keyed by the full URL exactly as the loader asks for it, with the "DATA:" prefix. The test
    // fills it directly.
    std::map<std::string, std::string> files;
    GFile* OpenFile(const char* url) override
    {
        const auto found = files.find(url);
        // An unknown URL gives null. Otherwise each call makes a new file with its own copy of the
        // bytes and its own position, so two opens of one URL do not disturb each other.
        return found == files.end() ? nullptr : GFxNew<MemoryFile>(found->first, found->second);
    }
};

// Runs the whole chain: the loader gets the bytes from its opener, the parser turns them into
// data, and the maker wraps the data in a FakeDef.
TEST(UIDescription, LoaderMakesDefinitionsFromFilesThroughItsOpener)
{
    GFxPtr<MemoryOpener> opener(GFxNew<MemoryOpener>());
    opener->files["DATA:ui/movies/hud.uid"] = FlatClips(5);
    opener->files["DATA:ui/movies/broken.uid"] = ClipWith("frames = 1001");
    GFxLoader loader(opener.Get());
    // Set before the first CreateMovie, because this parser is what turns a .uid file's bytes into
    // a definition.
    loader.SetMovieParser(MakeUIDescriptionParser(
        [](std::shared_ptr<const GFxMovieData> data, const char*) -> GFxMovieDef*
        { return GFxNew<FakeDef>(std::move(data)); }));

    GFxPtr<GFxMovieDef> hud(loader.CreateMovie("DATA:ui/movies/hud.uid"));
    ASSERT_TRUE(hud) << loader.GetLastError();
    // Five described clips and the root, read back through the definition.
    EXPECT_EQ(6u, hud->GetClipCount());

    // A parser failure comes out of CreateMovie as null, and its message, with the file name
    // already shortened, can be read unchanged from GetLastError.
    EXPECT_EQ(nullptr, loader.CreateMovie("DATA:ui/movies/broken.uid"));
    EXPECT_EQ("UI -- broken.uid: /c: frames 1001 beyond 1000", loader.GetLastError());
}
}  // namespace
