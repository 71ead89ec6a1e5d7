/*
 * Checks a contract's three lists against a movie description and collects a message for each
 * entry that fails, without stopping at the first. Clip paths and calls are looked up directly. An
 * event passes if an action in the movie raises it by name, if it is a pointer command and some
 * clip is hit-tested, or if the contract also makes the control that sends it.
 */
#include "game/scaleform/uicontract.h"

namespace
{
constexpr std::string_view kPointerCommands[] = {
    "OnPress",   "OnRelease",  "OnReleaseOutside", "OnRollOver",
    "OnRollOut", "OnDragOver", "OnDragOut",
};

// The events the runtime raises for the controls it makes on request: the event's prefix,
// then the control's path, from the control made by the create call.
struct ControlEvent
{
    std::string_view prefix;
    std::string_view createCall;
};
constexpr ControlEvent kControlEvents[] = {
    {"Send_OnButtonRelease", "Receive_CreateCustomButton"},
    {"Send_OnSliderPositionChanged", "Receive_CreateSlider"},
    {"Send_OnDropDownBoxSelectItem", "Receive_CreateDropDownBox"},
    {"Send_OnDropDownBoxRollOverItem", "Receive_CreateDropDownBox"},
};

// A control's event whose create call the contract makes (an event without a path after
// its prefix names no control).
bool IsControlEvent(std::string_view event, const std::vector<std::string>& calls)
{
    for (const ControlEvent& control : kControlEvents)
    {
        // The size test comes first so that the index after the prefix is within the text.
        // "Send_OnSliderPositionChanged/slider" passes here and then needs "Receive_CreateSlider"
        // among the calls; without "/slider" it matches nothing.
        if (event.size() > control.prefix.size() && event.starts_with(control.prefix) &&
            event[control.prefix.size()] == '/')
        {
            for (const std::string& call : calls)
            {
                if (call == control.createCall)
                {
                    return true;
                }
            }
        }
    }
    return false;
}

bool RaisesCommand(const std::vector<GFxAction>& actions, std::string_view command)
{
    for (const GFxAction& action : actions)
    {
        // The operand's presence and kind are tested before its text, so an fscommand whose first
        // operand is not a string counts as no match.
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
        // Remembered across the whole scan because one hit-tested clip anywhere is enough for the
        // pointer commands; the event is not tied to a particular clip.
        hitClip = hitClip || clip.hit;
        if (RaisesCommand(clip.releaseActions, event))
        {
            return true;
        }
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
    // With a hit-tested clip "OnPress" needs no action of its own, while a name outside the
    // pointer list still fails here.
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
        // A null test means no call counts as native, so each one must then be declared by the
        // movie.
        const bool native = isNativeCall != nullptr && isNativeCall(call);
        if (!native && movie.FindFunction(call) == nullptr)
        {
            broken.push_back("call '" + call + "': neither native nor declared");
        }
    }
    for (const std::string& event : contract.events)
    {
        if (!IsRaised(movie, event) && !IsControlEvent(event, contract.calls))
        {
            broken.push_back("event '" + event + "': raised by nothing");
        }
    }
    return broken;
}
