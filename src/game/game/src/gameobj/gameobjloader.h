#pragma once

// Steps of the session's "Game Load" list that do one piece of set-up each, made by the
// factories below. Their results: Done (1) when the step did its work, Failed (2) for the other
// outcome named with each factory; the list decides what follows (the session's list goes on
// after these results, see GameObj::RegisterGameLoad). Unloading them undoes nothing. Main
// thread.

#include <functional>
#include <memory>

#include "game/game/src/app/initlist/initlistentry.h"

class SimInterfaceImp;

namespace GameObjLoader
{
// "MiniMap Manager": creates the minimap's blip set; Failed when one exists already (left
// untouched).
std::unique_ptr<InitList::Entry> LoaderMiniMapManager();
// "FX Texture Pack": rebuilds the effects manager's texture pack ("fx manager pack" with the
// empty effect's texture); Failed without an effects manager.
std::unique_ptr<InitList::Entry> LoaderFXTexturePack();
// "Reset Shadow Settings": the shadow-map settings back to their defaults.
std::unique_ptr<InitList::Entry> LoaderResetShadowSettings();
// "Initialize the MOD": starts the game-mod set-up over the simulation interface (not in
// mission-editor mode).
std::unique_ptr<InitList::Entry> LoaderMod(SimInterfaceImp* simulation);
// "Sound initialization": while the audio library runs, every sound un-muted and un-paused;
// done in every case (without the library nothing is touched).
std::unique_ptr<InitList::Entry> LoaderSoundInitialization();
// "PreDisplay": runs the visual side's pre-display pass once (none given: nothing to run).
std::unique_ptr<InitList::Entry> LoaderPreDisplay(std::function<void()> preDisplay);
}  // namespace GameObjLoader
