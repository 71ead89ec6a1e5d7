#pragma once

// The contract between a panel's code and its movie, checked against a converted UI
// description: every clip path a widget stands for is in the movie, every root function the
// code calls is answered (by the runtime itself or by a function the description declares),
// and every FSCommand the code registers is raised by something in the movie (a pointer
// command by a hit-tested clip, a control's event ("Send_OnSliderPositionChanged/slider") by
// the control the code asks the movie to make, any other by an fscommand action of a frame or
// a function).
// Panels test their movies with it before a picture of them exists.

#include <string>
#include <string_view>
#include <vector>

#include "kits/gfx/gfxmoviedata.h"

struct UIContract
{
    std::vector<std::string> widgetPaths;
    std::vector<std::string> calls;
    std::vector<std::string> events;
};

// The root functions the runtime answers without a declaration.
using UINativeCallTest = bool (*)(std::string_view name);

// One line per broken rule, in the contract's order ("widget '/ok': no such clip", "call
// 'Receive_X': neither native nor declared", "event 'Send_Y': raised by nothing"); empty when
// the movie keeps the contract.
std::vector<std::string> CheckUIContract(const GFxMovieData& movie, const UIContract& contract,
                                         UINativeCallTest isNativeCall);

// The seven commands the runtime raises for a pointer over a hit-tested clip.
bool IsUIPointerCommand(std::string_view command);
