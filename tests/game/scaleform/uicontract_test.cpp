#include "game/scaleform/uicontract.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kits/gfx/uidesc/uidescription.h"

namespace
{
GFxAction Command(const char* name)
{
    GFxAction action;
    action.op = GFxActionOp::FSCommand;
    GFxOperand operand;
    operand.kind = GFxOperand::Kind::String;
    operand.text = name;
    action.operands.push_back(operand);
    return action;
}

// A root, a hit-tested "/ok" with "/ok/up", a text "/t" whose frame 2 raises "Send_Done",
// and the declared function "Receive_Ping" that raises "Send_Pong".
GFxMovieData Movie(bool withHitClip)
{
    GFxMovieData movie;
    movie.clips.resize(4);
    movie.clips[0].path = "/";
    movie.clips[1].path = "/ok";
    movie.clips[1].hit = withHitClip;
    movie.clips[2].path = "/ok/up";
    movie.clips[3].path = "/t";
    GFxFrameActions frame;
    frame.frame = 2;
    frame.actions.push_back(Command("Send_Done"));
    movie.clips[3].frameActions.push_back(frame);
    GFxFunction ping;
    ping.name = "Receive_Ping";
    ping.actions.push_back(Command("Send_Pong"));
    movie.functions.push_back(ping);
    return movie;
}

bool NativeSetText(std::string_view name)
{
    return name == "Receive_SetText";
}

TEST(UIContract, AKeptContractHasNothingToSay)
{
    const UIContract contract{{"/ok", "/ok/up", "/t"},
                              {"Receive_SetText", "Receive_Ping"},
                              {"OnPress", "OnRollOut", "Send_Done", "Send_Pong"}};
    EXPECT_TRUE(CheckUIContract(Movie(true), contract, NativeSetText).empty());
}

TEST(UIContract, EachBrokenRuleIsOneLineInTheContractsOrder)
{
    struct Case
    {
        UIContract contract;
        bool hitClip;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {{{"/ok/down", "/", "/o"}, {}, {}},
         true,
         {"widget '/ok/down': no such clip", "widget '/o': no such clip"}},
        {{{}, {"Receive_SetText", "Receive_Other", "Receive_ping"}, {}},
         true,
         {"call 'Receive_Other': neither native nor declared",
          "call 'Receive_ping': neither native nor declared"}},
        // Pointer commands need a hit-tested clip; other events need an action raising them.
        {{{}, {}, {"OnPress", "Send_Nothing", "OnClick"}},
         false,
         {"event 'OnPress': raised by nothing", "event 'Send_Nothing': raised by nothing",
          "event 'OnClick': raised by nothing"}},
        // A control's event needs the call that makes the control, and a path.
        {{{},
          {"Receive_CreateSlider"},
          {"Send_OnSliderPositionChanged/s", "Send_OnButtonRelease/b",
           "Send_OnSliderPositionChanged"}},
         true,
         {"call 'Receive_CreateSlider': neither native nor declared",
          "event 'Send_OnButtonRelease/b': raised by nothing",
          "event 'Send_OnSliderPositionChanged': raised by nothing"}},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(CheckUIContract(Movie(c.hitClip), c.contract, NativeSetText), c.expected);
    }
    // Without a native list every call needs its declaration.
    EXPECT_EQ(CheckUIContract(Movie(true), {{}, {"Receive_SetText"}, {}}, nullptr),
              std::vector<std::string>{"call 'Receive_SetText': neither native nor declared"});
}

// The clips the test card movie's widgets stand for, and the pointer commands its button
// needs, are in the sample description.
TEST(UIContract, TheTestCardKeepsItsWidgetsContract)
{
    GFxMovieData card;
    std::string error;
    ASSERT_TRUE(LoadUIDescriptionFile(std::string(AFL2_SAMPLE_DATA) + "/UI/movies/test_card.uid",
                                      card, error))
        << error;
    UIContract contract;
    for (const char* path : {"/title", "/bar", "/slider", "/dropdown", "/picture"})
    {
        contract.widgetPaths.emplace_back(path);
    }
    for (const char* state :
         {"", "/up", "/toggled_on", "/over", "/down", "/disabled", "/disabled/progress"})
    {
        contract.widgetPaths.push_back(std::string("/button_ok") + state);
    }
    for (const char* part : {"/mask", "/image", "/endcap"})
    {
        contract.widgetPaths.push_back(std::string("/bar") + part);
    }
    contract.events = {"OnPress", "OnRelease", "OnRollOver", "OnRollOut"};
    EXPECT_EQ(CheckUIContract(card, contract, nullptr), std::vector<std::string>{});
}
}  // namespace
