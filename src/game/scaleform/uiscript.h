#pragma once

// A UI script: the list of steps that drives the program's movies as a player would, read
// from a Lua file in Data mode (no libraries, the data limits). Each step is one call of
// the function "step" with a table, so that every step knows its line in the file:
//
//   step { frame = 2, open = "ui/movies/test_card", layer = 0 }
//   step { frame = 4, click = "test_card:/button_ok" }
//   step { frame = 5, move = { 0.5, 0.25 } }
//   step { frame = 6, key = "Enter" }
//   step { frame = 7, text = "abc" }
//   step { frame = 8, settext = "test_card:/title", value = "Ready" }
//   step { frame = 12, expect = "Receive_SetText", movie = "test_card", args = { "/title",
//          "Ready" }, count = 1 }
//   step { frame = 20, shot = "test_card" }
//   step { frame = 21, wait = "ui/movies/front_end/main_menu", frames = 300 }
//   step { frame = 22, popup = "Squad", items = { "Hold", "Retreat" } }
//   step { after = 1, shot = "popup" }
//   step { simframe = 30, world_box = { 46, -1.2, 45.7, -7.3 } }
//   step { simframe = 40, world_click = { 51, -4 }, button = "right" }
//   step { after = 4, key = "Ctrl+1" }
//   step { after = 2, minimap_click = { 50, 8 }, button = "right" }
//
// A step waits for its UI frame ("frame", counted from the first frame the script runs), its
// simulation frame ("simframe") or a count of UI frames after the step before it ran
// ("after"; 0 is the same frame); steps run in file order. A "wait" step holds the steps
// after it until the named movie, opened by anyone, is visible, at most "frames" UI frames
// (default 600); then the script fails. An "expect" step with "frames" waits the same way
// until the journal entries recorded from the frame it became due meet it. Targets of the pointer
// steps (press, release, click, move) are "movie:clip path" or a pair of window fractions; the
// movie is the last part of a name given to "open". A "popup" step opens the program's popup
// menu with its title and 1 to 4 items at the pointer. The world steps aim at points of the
// match's ground, given as world x and z: a "world_click" clicks there, a "world_box" drags the
// left button from one corner to the other over a few frames (the steps after it wait); a
// "minimap_click" clicks where the HUD's minimap shows the ground point. A "key"
// names a key or a combination ("Ctrl+1": its modifiers are held around the key). Any failure
// names the file and line.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/platform/input.h"

struct UIScriptStep
{
    enum class Kind
    {
        Open,          // load a movie into a layer
        Press,         // pointer button down at the target
        Release,       // pointer button up at the target
        Click,         // move, press and release at the target
        Move,          // pointer move to the target
        Key,           // key press and release
        Text,          // characters for the focused text field
        SetText,       // a text widget's SetText (the same text twice is one call)
        Shot,          // a PNG of the window into the user's Screenshots folder
        Expect,        // a movie's journal holds entries of a call or command
        Wait,          // hold until a movie of the name is visible
        Popup,         // the program's popup menu at the pointer
        WorldClick,    // move, press and release at a ground point of the match
        WorldBox,      // a left-button drag from one ground point to another
        MiniMapClick,  // move, press and release where the HUD's minimap shows a ground point
        Chat,          // a line typed into the match chat and sent
    };

    Kind kind = Kind::Open;
    int32_t line = 0;
    int32_t frame = 0;
    bool simulationFrame = false;  // `frame` counts simulation frames, not UI frames
    bool afterPrevious = false;    // `frame` counts UI frames from the step before it

    // Open: the movie name and layer. Pointer and SetText steps at a clip, Expect: the movie
    // (its short name) and, for clips, the clip path.
    std::string movie;
    std::string clip;
    int32_t layer = 0;
    // Pointer steps at a point: window fractions.
    bool atPoint = false;
    float x = 0.0f;
    float y = 0.0f;
    Plat::InputKey button = Plat::Key_MouseLeft;
    // World steps: the ground point (x, z) of a click, or the first and second corner of a box.
    float worldX[2] = {0.0f, 0.0f};
    float worldZ[2] = {0.0f, 0.0f};
    // Key: the key and the modifiers held around it (Key_None in unused slots), as the
    // platform's combination names give them.
    Plat::InputKey key = Plat::Key_None;
    Plat::InputKey modifiers[3] = {Plat::Key_None, Plat::Key_None, Plat::Key_None};
    // Text and SetText: the text; Shot: the picture's name; Expect: the call or command;
    // Popup: the menu's title; Chat: the line.
    std::string text;
    // Chat: the line goes to everybody (else to the team, or to the observers).
    bool toAll = false;
    // Expect: the leading arguments an entry must have (as text), and how many entries must
    // match (-1: at least one). Popup: the menu's items.
    std::vector<std::string> args;
    // Expect: the places of `args` given as `false`, which any argument meets (their text is
    // empty).
    std::vector<size_t> anyArgs;
    int32_t count = -1;
    // Wait: the most UI frames it waits (from the frame it became due). Expect: the same for
    // an expectation that waits until it is met; 0 (the default there) checks it once.
    int32_t frames = 600;
};

struct UIScript
{
    static constexpr size_t kMaxSteps = 4096;
    static constexpr size_t kMaxText = 1024;  // bytes of any string of a step
    static constexpr int32_t kMaxFrame = 1'000'000;
    static constexpr size_t kMaxShotName = 64;
    static constexpr size_t kMaxArgs = 16;
    static constexpr size_t kMaxPopupItems = 4;
    static constexpr int32_t kMaxLayer = 64;
    static constexpr float kMaxWorldCoordinate = 100000.0f;  // metres from the origin

    std::string file;  // the name the messages use
    std::vector<UIScriptStep> steps;
};

// The short name of a movie, as targets use it: the part after the last '/' or '\'.
std::string UIScriptMovieShortName(std::string_view movieName);

// A picture name a shot may write: not empty, at most kMaxShotName bytes, no '/', '\', ".."
// or control characters.
bool IsValidUIShotName(std::string_view name);

// Reads a script from text; `file` names it in messages. On failure `error` holds
// "UI -- <file>:<line>: <what>" and `out` is unchanged.
bool ReadUIScriptText(std::string_view text, const char* file, UIScript& out, std::string& error);
// The same from an aliased or disk path.
bool ReadUIScriptFile(const char* path, UIScript& out, std::string& error);
