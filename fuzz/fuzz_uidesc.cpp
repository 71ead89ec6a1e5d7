// Fuzz target: the UI description reader and converter. The input is the text of a .uid file.
// A refused input gives one line naming the file; an accepted one gives a definition whose
// tree is well formed (root first, parents before children, children listing back), which
// keeps the bounds of the definition, whose tables are sorted, and which the same text gives
// again.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzzcheck.h"
#include "kits/gfx/uidesc/uidescription.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace
{
using fuzzsupport::Check;

void CheckTree(const GFxMovieData& data)
{
    Check(!data.clips.empty() && data.clips.size() <= GFxMovieData::kMaxClips + 1);
    Check(data.clips[0].path == "/" && data.clips[0].parent == -1);
    Check(data.width > 0.0f && data.height > 0.0f && data.frameRate > 0.0f);
    for (size_t i = 0; i < data.clips.size(); ++i)
    {
        const GFxClipNode& clip = data.clips[i];
        Check(clip.frameCount >= 1 && clip.frameCount <= GFxMovieData::kMaxFrames);
        Check(clip.path.size() <= GFxMovieData::kMaxStringBytes);
        for (const GFxFrameActions& frame : clip.frameActions)
        {
            Check(frame.frame >= 1 && frame.frame <= clip.frameCount);
            Check(frame.actions.size() <= GFxMovieData::kMaxActionsPerFrame);
        }
        Check(clip.releaseActions.size() <= GFxMovieData::kMaxActionsPerFrame);
        Check(clip.releaseActions.empty() || clip.hit || clip.kind == GFxClipKind::Button);
        // Up the parents (each before its child, so the walk ends).
        for (int32_t up = clip.parent, below = static_cast<int32_t>(i);
             up > 0 && up < below && !clip.releaseActions.empty();
             below = up, up = data.clips[static_cast<size_t>(up)].parent)
        {
            Check(!data.clips[static_cast<size_t>(up)].hit &&
                  data.clips[static_cast<size_t>(up)].kind != GFxClipKind::Button);
        }
        for (const GFxFrameLabel& label : clip.labels)
        {
            Check(clip.FindLabel(label.name) == label.frame && label.frame <= clip.frameCount);
        }
        for (uint32_t child : clip.children)
        {
            Check(child > i && child < data.clips.size());
            Check(data.clips[child].parent == static_cast<int32_t>(i));
        }
        if (i > 0)
        {
            const auto parent = static_cast<size_t>(clip.parent);
            Check(parent < i);
            const auto& siblings = data.clips[parent].children;
            Check(std::count(siblings.begin(), siblings.end(), static_cast<uint32_t>(i)) == 1);
        }
    }
    Check(data.functions.size() <= GFxMovieData::kMaxFunctions);
    for (const auto& [name, path] : data.names)
    {
        Check(data.FindName(name) == &path && data.FindClip(path) >= 0);
    }
    for (const GFxFunction& function : data.functions)
    {
        Check(data.FindFunction(function.name) == &function);
    }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    GFxMovieData first;
    first.name = "untouched";
    std::string error;
    if (!LoadUIDescription(text, "fuzz.uid", first, error))
    {
        Check(error.rfind("UI -- fuzz.uid: ", 0) == 0);
        Check(error.find('\n') == std::string::npos);
        Check(first.name == "untouched" && first.clips.empty());
        return 0;
    }
    CheckTree(first);
    GFxMovieData second;
    Check(LoadUIDescription(text, "fuzz.uid", second, error));
    Check(second.clips.size() == first.clips.size() && second.names == first.names);
    for (size_t i = 0; i < first.clips.size(); ++i)
    {
        Check(second.clips[i].path == first.clips[i].path);
    }
    return 0;
}
