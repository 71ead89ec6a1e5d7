#pragma once

// Lua files run automatically in the global Lua state when a mission has finished loading and
// when a game ends (developers' and testers' hooks). Files are plain disk files, opened
// without path aliases or archives; each runs with the global state's lock held.
//
// Mission start: the file named by "exec", else with "dev" "autoexec.lua"; then always
// "localexec.lua" from the user's settings folder, else from the program's data ("DATA:"),
// never from the working folder. Game end: the file named by "gameendexec", else with "dev"
// "autoexec_end.lua".

#include <string>

// Called by the game session once its load state is LOAD_None at mission begin.
void RunMissionStartExecScripts();
// Called by the game session while it shuts the match down.
void RunGameEndExecScripts();

// Runs a plain disk file in the global Lua state under its lock; `opened` tells whether the
// file opened. False when it did not open or did not run.
bool RunGlobalLuaFile(const std::string& path, bool& opened);

// The disk path of "localexec.lua" as the mission-start runner finds it; "" when none exists.
std::string FindLocalExecScript();
