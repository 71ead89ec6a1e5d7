#include "game/scaleform/uicontract.h"

namespace
{
constexpr std::string_view kPointerCommands[] = {
    "OnPress",   "OnRelease",  "OnReleaseOutside", "OnRollOver",
    "OnRollOut", "OnDragOver", "OnDragOut",
};

bool RaisesCommand(const std::vector<GFxAction>& actions, std::string_view command)
{
    for (const GFxAction& action : actions)
    {
        if (action.op == GFxActionOp::FSCommand && !action.operands.empty() &&
            action.operands[0].kind == GFxOperand::Kind::String &&
            action.operands[0].text == command)
        {
            return true;
        }
    }
    return false;
}

bool IsRaised(const GFxMovieData& movie, std::string_view event)
{
    bool hitClip = false;
    for (const GFxClipNode& clip : movie.clips)
    {
        hitClip = hitClip || clip.hit;
        for (const GFxFrameActions& frame : clip.frameActions)
        {
            if (RaisesCommand(frame.actions, event))
            {
                return true;
            }
        }
    }
    for (const GFxFunction& function : movie.functions)
    {
        if (RaisesCommand(function.actions, event))
        {
            return true;
        }
    }
    return hitClip && IsUIPointerCommand(event);
}
}  // namespace

bool IsUIPointerCommand(std::string_view command)
{
    for (const std::string_view pointer : kPointerCommands)
    {
        if (pointer == command)
        {
            return true;
        }
    }
    return false;
}

std::vector<std::string> CheckUIContract(const GFxMovieData& movie, const UIContract& contract,
                                         UINativeCallTest isNativeCall)
{
    std::vector<std::string> broken;
    for (const std::string& path : contract.widgetPaths)
    {
        if (movie.FindClip(path) < 0)
        {
            broken.push_back("widget '" + path + "': no such clip");
        }
    }
    for (const std::string& call : contract.calls)
    {
        const bool native = isNativeCall != nullptr && isNativeCall(call);
        if (!native && movie.FindFunction(call) == nullptr)
        {
            broken.push_back("call '" + call + "': neither native nor declared");
        }
    }
    for (const std::string& event : contract.events)
    {
        if (!IsRaised(movie, event))
        {
            broken.push_back("event '" + event + "': raised by nothing");
        }
    }
    return broken;
}
