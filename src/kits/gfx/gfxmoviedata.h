#pragma once

// The converted form of a UI description: what a movie definition holds once its .uid file
// has been read and checked. Everything here is plain, owned data that the runtime only
// reads; a definition is made once (possibly on a loader thread) and shared by its views.
//
// Clips sit in one flat array in reading order: index 0 is the root "/", every other clip
// names its parent by index and comes after it, and a parent lists its children bottom
// first (the order they are drawn in). A clip's path is its parent's path, "/" and its name
// ("/ok_btn/up"). Frames count from 1. The tables `names` and `functions` and every clip's
// labels are sorted by key, so lookups are binary searches and the data is the same bytes
// whatever order the file wrote its keys in.

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

enum class GFxClipKind : uint8_t
{
    Clip,    // a container; draws nothing of its own
    Rect,    // a filled rectangle with an optional outline
    Image,   // a picture stretched over the clip's box
    Text,    // a text field
    Button,  // a container that is hit-tested as one
};

enum class GFxTextAlign : uint8_t
{
    Left,
    Center,
    Right,
};

// The clip properties that keyframes and the `set` action change.
enum class GFxClipProperty : uint8_t
{
    X,
    Y,
    Width,
    Height,
    Rotation,  // degrees, clockwise, about the pivot
    ScaleX,
    ScaleY,
    Alpha,  // 0..1
    Visible,
    FillColor,  // 0xAARRGGBB
    LineColor,
    TextColor,
};

// An action operand: a literal, or the n-th argument (1-based) of the call that runs a
// function. The text form "$3" is a parameter reference; "$$x" is the literal "$x".
struct GFxOperand
{
    enum class Kind : uint8_t
    {
        None,  // absent
        Number,
        Boolean,
        String,
        Param,
    };

    Kind kind = Kind::None;
    bool boolean = false;
    double number = 0.0;
    std::string text;    // String (UTF-8)
    uint32_t param = 0;  // Param: 1..kMaxParams

    static constexpr uint32_t kMaxParams = 32;
};

// The closed set of actions. Operand use per op (`target` is a clip path; absent means the
// clip that owns the frame action, or the root for a function):
//   SetFrame, GotoAndPlay: target, operands[0] frame number or label
//   Play, Stop:            target
//   SetText:               target, operands[0] text
//   CopyText:              target, operands[0] path of the clip whose text is copied
//   SetVisible:            target, operands[0] boolean
//   Set:                   target, property, operands[0] value
//   FSCommand:             operands[0] command, operands[1] arguments (optional)
//   Duplicate:             target (the clip copied), operands[0] new name
//   LoadClip:              operands[0] name, operands[1] url
//   Return:                operands[0] value
//   ReturnArray:           operands, the values in order
//   SetVariable:           operands[0] variable path, operands[1] value
//   ReturnText:            operands[0] path of the clip whose text is returned
enum class GFxActionOp : uint8_t
{
    SetFrame,
    Play,
    Stop,
    GotoAndPlay,
    SetText,
    SetVisible,
    Set,
    FSCommand,
    Duplicate,
    LoadClip,
    Return,
    ReturnArray,
    SetVariable,
    CopyText,
    ReturnText,
};

struct GFxAction
{
    GFxActionOp op = GFxActionOp::Stop;
    GFxOperand target;
    GFxClipProperty property = GFxClipProperty::X;  // Set only
    std::vector<GFxOperand> operands;
};

struct GFxFrameLabel
{
    std::string name;
    uint32_t frame = 1;
};

// Property values a clip takes when its timeline reaches `frame`. With `tween` the values
// move linearly from the clip's previous keyframe that sets the same property.
struct GFxKeyframe
{
    uint32_t frame = 1;
    bool tween = false;
    std::vector<std::pair<GFxClipProperty, double>> values;
};

// The actions run when a clip's timeline enters `frame`, in order.
struct GFxFrameActions
{
    uint32_t frame = 1;
    std::vector<GFxAction> actions;
};

struct GFxTextProperties
{
    std::string font;  // a font-map name; empty for the default font
    float size = 12.0f;
    GFxTextAlign align = GFxTextAlign::Left;
    uint32_t color = 0xFFFFFFFFu;
    bool wrap = false;
    bool html = false;    // '<font color>' and '<br>' are read; plain text otherwise
    std::string initial;  // UTF-8
};

struct GFxClipNode
{
    std::string name;  // empty for the root
    std::string path;  // "/" for the root
    int32_t parent = -1;
    std::vector<uint32_t> children;  // bottom first

    GFxClipKind kind = GFxClipKind::Clip;
    float x = 0.0f;
    float y = 0.0f;
    float width = 0.0f;
    float height = 0.0f;
    float pivotX = 0.0f;  // in the clip's own coordinates
    float pivotY = 0.0f;
    float rotation = 0.0f;
    float scaleX = 1.0f;
    float scaleY = 1.0f;
    float alpha = 1.0f;
    bool visible = true;
    bool hit = false;  // pointer events are tested against this clip's box
    uint32_t fillColor = 0u;
    uint32_t lineColor = 0u;
    float lineWidth = 0.0f;
    std::string image;  // Image: the picture name ("img://" is added by the runtime)
    GFxTextProperties text;

    uint32_t frameCount = 1;
    bool playing = true;                        // the timeline runs from frame 1 on its own
    std::vector<GFxFrameLabel> labels;          // sorted by name
    std::vector<GFxKeyframe> keyframes;         // sorted by frame
    std::vector<GFxFrameActions> frameActions;  // sorted by frame
    // Run when the pointer is released over the clip after being pressed on it (after the
    // "OnRelease" command); only hit-tested clips (`hit` or a button) take them.
    std::vector<GFxAction> releaseActions;

    // The frame of a label; 0 when the clip has no such label.
    uint32_t FindLabel(std::string_view label) const
    {
        auto it =
            std::lower_bound(labels.begin(), labels.end(), label,
                             [](const GFxFrameLabel& l, std::string_view k) { return l.name < k; });
        return it != labels.end() && it->name == label ? it->frame : 0u;
    }
};

// A root function the movie answers calls to ("Receive_SetScore"): its actions run with
// the call's arguments as $1..$n.
struct GFxFunction
{
    std::string name;
    std::vector<GFxAction> actions;
};

struct GFxMovieData
{
    // Bounds a description must keep.
    static constexpr uint32_t kMaxClips = 4096;
    static constexpr uint32_t kMaxDepth = 32;  // the root's children are at depth 1
    static constexpr uint32_t kMaxFrames = 1000;
    static constexpr uint32_t kMaxActionsPerFrame = 64;
    static constexpr uint32_t kMaxFunctions = 256;
    static constexpr uint32_t kMaxStringBytes = 1024;
    static constexpr float kMaxCoordinate = 16384.0f;
    static constexpr uint32_t kMaxNames = 4096;  // entries of `names`, and labels of a clip

    std::string name;  // the description's file name
    float width = 0.0f;
    float height = 0.0f;
    float frameRate = 30.0f;
    uint32_t backgroundColor = 0u;

    std::vector<GFxClipNode> clips;                          // [0] is the root
    std::vector<std::pair<std::string, std::string>> names;  // logical name -> clip path
    std::vector<GFxFunction> functions;                      // sorted by name

    // Clip indices sorted by path, for FindClip; made by IndexPaths once the tree is whole.
    std::vector<uint32_t> pathOrder;

    void IndexPaths()
    {
        pathOrder.resize(clips.size());
        for (size_t i = 0; i < clips.size(); ++i)
        {
            pathOrder[i] = static_cast<uint32_t>(i);
        }
        std::sort(pathOrder.begin(), pathOrder.end(),
                  [this](uint32_t a, uint32_t b) { return clips[a].path < clips[b].path; });
    }
    // The index of the clip at `path` ("/" is the root); -1 when there is none. Without an
    // up-to-date index (a tree built by hand) the clips are searched in order.
    int32_t FindClip(std::string_view path) const
    {
        if (pathOrder.size() == clips.size())
        {
            auto it = std::lower_bound(pathOrder.begin(), pathOrder.end(), path,
                                       [this](uint32_t i, std::string_view k)
                                       { return clips[i].path < k; });
            return it != pathOrder.end() && clips[*it].path == path ? static_cast<int32_t>(*it)
                                                                    : -1;
        }
        for (size_t i = 0; i < clips.size(); ++i)
        {
            if (clips[i].path == path)
            {
                return static_cast<int32_t>(i);
            }
        }
        return -1;
    }
    // The clip path of a logical name; null when the name is not declared.
    const std::string* FindName(std::string_view logical) const
    {
        auto it =
            std::lower_bound(names.begin(), names.end(), logical,
                             [](const auto& entry, std::string_view k) { return entry.first < k; });
        return it != names.end() && it->first == logical ? &it->second : nullptr;
    }
    const GFxFunction* FindFunction(std::string_view function) const
    {
        auto it =
            std::lower_bound(functions.begin(), functions.end(), function,
                             [](const GFxFunction& f, std::string_view k) { return f.name < k; });
        return it != functions.end() && it->name == function ? &*it : nullptr;
    }
};
