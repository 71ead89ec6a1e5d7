#pragma once

// A panel manifest: what the code of a panel expects of its movie (the clips its widgets
// stand for, the calls it makes and the events it registers), with enough placement to draw
// a stand-in movie. `uidesc` writes a UI description (.uid) from it; the contract check of
// the game reads the same lists. docs/formats/uidesc.md describes the file.

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct PanelWidget
{
    enum class Kind
    {
        Box,     // a labelled box
        Text,    // a text field
        Button,  // state clips "/up", "/toggled_on", "/over", "/down", "/disabled" and a label
        Bar,     // a progress bar: "/back", "/mask", "/image", "/endcap"
        Image,   // a picture
        Clip,    // a plain clip that holds the widgets inside it
    };

    static constexpr size_t kMaxPath = 128;

    // "/" and a name, or a path of names below a parent ("/a/b/c"); a parent that is no
    // widget of the manifest is made as a plain clip at its parent's origin.
    std::string path;
    Kind kind = Kind::Box;
    float x = 0.0f;
    float y = 0.0f;
    float width = 0.0f;
    float height = 0.0f;
    std::string label;      // boxes, buttons; the first text of a text field
    uint32_t colour = 0;    // the main colour; 0 for the kind's own
    float textSize = 0.0f;  // 0 for the kind's own
    bool wrap = false;      // Text: the lines break at the field's width
    bool input = false;     // Text: a field the player types into (a press gives it the keys)
    std::string image;      // Image: the picture name
    std::string command;    // Button: the FSCommand a click raises (empty: none)
    std::string args;       // its arguments
    // Button: the FSCommand (with `args`) a second click raises when it comes within
    // kDoubleClickFrames of the first (empty: none). Written as a hidden clip "<name>_again"
    // over the button that the first click shows for that long.
    std::string doubleCommand;
    static constexpr int32_t kDoubleClickFrames = 15;
    // A timeline (frames above 0): the clip rests at frame 1 until a label is played, runs to
    // its last frame and stops there, raising `endCommand` when it is given.
    int32_t frames = 0;
    std::vector<std::pair<std::string, int32_t>> labels;  // by name
    std::string endCommand;
};

struct PanelManifest
{
    static constexpr size_t kMaxWidgets = 512;
    static constexpr size_t kMaxNames = 512;  // calls and events each

    std::string name;
    float width = 1024.0f;
    float height = 768.0f;
    float rate = 30.0f;
    uint32_t background = 0xFF1C2430u;
    std::vector<PanelWidget> widgets;
    std::vector<std::string> calls;   // root functions the panel's code invokes
    std::vector<std::string> events;  // FSCommands the panel's code registers
    // The actions of calls that do something in the stand-in, by call name: each the
    // description's action list as Lua text ("{ { op = ... }, }"). Other calls get none.
    std::vector<std::pair<std::string, std::string>> functions;
};

// Reads a manifest (Lua, Data mode: a global table `panel`); `file` names it in messages.
// On failure `error` says what and where and `out` is unchanged.
bool ReadPanelManifest(std::string_view text, const char* file, PanelManifest& out,
                       std::string& error);
bool ReadPanelManifestFile(const char* path, PanelManifest& out, std::string& error);

// The UI description of the manifest as Lua text: the stage, one clip tree per widget and a
// declared function for every call that `isNativeCall` (null: none) does not name, with the
// manifest's actions for it or none, so that the stand-in answers every call of its panel.
std::string WriteUIDescription(const PanelManifest& manifest,
                               bool (*isNativeCall)(std::string_view name));
