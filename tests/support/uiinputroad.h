#pragma once

// The program's road for UI input over the sample data: the platform queue, the input handler
// stack with the "Scaleform" handler, the movie manager and the movie loader, on a 1024 x 768
// window; and a driver of a script given as text.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>

#include "engine/filesystem/filepath.h"
#include "engine/platform/input.h"
#include "engine/platform/window.h"
#include "game/gameengine/ui/inputhandlerstack.h"
#include "game/scaleform/sfmovieloader.h"
#include "game/scaleform/sfmoviemanager.h"
#include "game/scaleform/uidriver.h"
#include "game/scaleform/uiscript.h"
#include "kits/gfx/runtime/gfxmoviedefimpl.h"
#include "kits/gfx/uidesc/uidescription.h"

namespace testsupport
{
// Opens the road, the sample data aliased as DATA under `source`; call it inside
// ASSERT_NO_FATAL_FAILURE.
inline void OpenUIInputRoad(const char* source)
{
    ASSERT_TRUE(fs::FilePath::AddAlias("DATA", source, AFL2_SAMPLE_DATA, 0));
    Plat::Window::SetClientSize(1024, 768);
    Plat::Input::Shutdown();
    InputHandlerStack::Create();
    ASSERT_TRUE(SFMovieLoader::Create("english", MakeUIDescriptionParser(GFxMakeMovieDef)));
    SFMovieManager::Create();
    InputHandlerStack::Instance()->PushHandler(
        "Scaleform", [](const Plat::InputEvent& event, bool)
        { return SFMovieManager::Instance()->HandleInput(event, false); });
}

inline void CloseUIInputRoad(const char* source)
{
    SFMovieManager::Destroy();
    SFMovieLoader::Destroy();
    InputHandlerStack::Destroy();
    Plat::Input::Shutdown();
    fs::FilePath::RemoveAlias("DATA", source);
}

// Frames as the program runs them, the movies laid out on the window first: the input polled
// and dispatched, the movie manager updated, then the driver's frame; no further frame once a
// step failed.
inline void RunUIFrames(UIDriver& driver, int32_t frames, float frameSeconds = 1.0f / 30.0f)
{
    SFMovieManager::Instance()->RelayoutAll();
    for (int32_t i = 0; i < frames && !driver.HasFailed(); ++i)
    {
        Plat::Input::Poll();
        InputHandlerStack::Instance()->DispatchEvents();
        SFMovieManager::Instance()->Update(frameSeconds);
        driver.RunFrame(-1);
    }
}

// A driver of the script `text`; a script that does not read fails the test.
inline UIDriver Driver(const std::string& text)
{
    UIScript script;
    std::string error;
    EXPECT_TRUE(ReadUIScriptText(text, "t.lua", script, error)) << error;
    return UIDriver(std::move(script));
}
}  // namespace testsupport
