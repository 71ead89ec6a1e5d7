#pragma once

// The mod's start-up and shut-down, run by the application's "MOD & Filesystem" step: Begin
// adds the alias "Attrib" over the roots of "DATA", registers the extension creators, installs
// the simulation's blueprint access over the database and creates the mod manager for the
// locale; End undoes each.

#include <string_view>

class ModStartup
{
public:
    ModStartup() = delete;

    static void Begin(std::string_view locale);
    static void End();
};
