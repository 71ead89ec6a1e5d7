#pragma once

// The library "localizer": localised texts for scenario and interface scripts.
//   Loc_FormatText1..4(id, a1[, a2, a3, a4])  fills the numbered placeholders of text id; a
//                                             text that needs more arguments than given is a
//                                             script error
//   Loc_FormatTime(seconds, showHours, padLeading)  texts 1254 (h, m, s) and 1272 (m, s)
//   Loc_ConvertNumber(n), Loc_Empty(), LOC(text) ("LOC: " + text), Loc_ToAnsi(id)
// Formatting failures are logged to the scripting log and give the empty text.
//
// Loc_TolvikShouldBeVisible is no function of this library: its answer comes from the local
// machine's locale, which differs between the machines of a match, so a scenario script that
// read it could steer the simulation apart. The application's library "app" binds it in the
// application's own Lua state (interface scripts) from TolvikShouldBeVisible below.

#include <string>
#include <string_view>

#include "engine/velloc/lualibrary.h"

class LuaLocalizer : public LuaLibrary
{
public:
    static constexpr const char* kName = "localizer";
    bool Register(Velloc& state) override;

    // False when the locale name is, without case, one of "English", "French", "Spanish",
    // "German" and "Russian"; true for every other name.
    static bool TolvikShouldBeVisible(std::string_view localeName);
};
