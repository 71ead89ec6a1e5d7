#pragma once

// The application's Lua library "app". Made once per process by the "App Lua" start-up step
// and registered with the global Lua state; its functions join as the application offers
// them to scripts.

#include "engine/velloc/lualibrary.h"

class AppLuaLibrary : public LuaLibrary
{
public:
    static constexpr const char* kName = "app";

    // Makes the library unless it exists.
    static void CreateOnce();
    static AppLuaLibrary* Instance();

    AppLuaLibrary();
    ~AppLuaLibrary() override;

    bool Register(Velloc& state) override;
};
