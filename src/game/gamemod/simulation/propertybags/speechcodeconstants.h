#pragma once

// The speech codes the battle speech generators and the UI's speech events ask for, built on
// first use. Each is a one-code list (arrays of them where a family of lines is chosen by
// index); texts go through ParseSpeechCode, so "YL" is the code "yl".

#include <array>

#include "game/gamemod/simulation/propertybags/speechcodelist.h"

struct SpeechCodeConstants
{
    std::array<SpeechCodeList, 4> resources;   // "req", "pow", "pop", "wag"
    std::array<SpeechCodeList, 3> variants;    // "v01", "v02", "v03"
    std::array<SpeechCodeList, 4> directions;  // "cor", "sct", "lef", "rig"
    std::array<SpeechCodeList, 2> answers;     // "yes", "nno"
    std::array<SpeechCodeList, 3> sizes;       // "L", "M", "S"
    std::array<SpeechCodeList, 3> sizesAgain;  // "L", "M", "S"
    std::array<SpeechCodeList, 2> yesLevels;   // "YL", "YH"
    std::array<SpeechCodeList, 2> noLevels;    // "NL", "NH"
    std::array<SpeechCodeList, 2> waitLevels;  // "WL", "WH"
    std::array<SpeechCodeList, 4> general;     // "Gen" four times
    // "yh", "yl", "nr", "nh", "nl", "nr", "wh", "wl", "nr"
    std::array<SpeechCodeList, 9> responseLevels;
    std::array<SpeechCodeList, 5> fireKinds;     // "hfr", "rfr", "rfr", "art", "ggr"
    std::array<SpeechCodeList, 2> weaponStates;  // "wea", "imm"
    std::array<SpeechCodeList, 2> moveOrWait;    // "MV", "WT"
    std::array<SpeechCodeList, 2> captures;      // "c02", "des"
    std::array<SpeechCodeList, 2> terrains;      // "jun", "cit"
    // Single lists; "yes" and "nno" have two further copies each.
    SpeechCodeList con, c01, yes1, yes2, no1, no2, own, neu, gud, atw, wsl, win, los, atl, lsl, a,
        aoe;
    std::array<SpeechCodeList, 8> empty;
};

const SpeechCodeConstants& GetSpeechCodeConstants();
