#pragma once

// The front end's load list "Front-End Load", stepped once per front-end frame while it runs:
//   "Mod Init"                     the application's mod load; on failure trace
//                                  "FE -- Failed to init MOD!" and quit with 4
//   "Mod Setup/Create"             resets the game mod's set-up object; on failure trace
//                                  "FE -- failed SetupCreate" and quit with -18
//   "Player Profile"               makes a player profile current, creating one named after
//                                  the computer when none exists
//   "Precache front end graphics"  the front end's precache
//   "Load Resources"               the queued resources, 100 per step
// Main thread.

#include <functional>

#include "game/game/src/app/initlist/initlistmanager.h"

namespace FEHelpers
{
class LoadingScreenHelper
{
public:
    // `precache`: the front end's precache operation. With `keepModSetup` (the front end comes
    // back from a match) the loaded game mod and its set-up stay, with the match's players whom
    // the post-game screen shows; otherwise the list loads the mod afresh and resets the set-up.
    explicit LoadingScreenHelper(std::function<void()> precache, bool keepModSetup = false);
    ~LoadingScreenHelper();
    LoadingScreenHelper(const LoadingScreenHelper&) = delete;
    LoadingScreenHelper& operator=(const LoadingScreenHelper&) = delete;

    // One step; Pending while steps remain.
    InitList::LoadResult Step();
    InitList::Manager& GetList() { return m_list; }
    bool IsDone() const { return m_list.GetState() == InitList::Manager::kStateLoaded; }
    bool HasFailed() const { return m_list.GetState() == InitList::Manager::kStateFailed; }

    // The steps themselves (also used by the scripted front end).
    static InitList::LoadResult ModInit();
    static InitList::LoadResult ModSetupCreate();
    // The same steps after a match: a loaded mod and an existing set-up are kept as they are.
    static InitList::LoadResult ModInitKeep();
    static InitList::LoadResult ModSetupKeep();
    static InitList::LoadResult PlayerProfile();

private:
    InitList::Manager m_list;
    bool m_preloaded = false;
};
}  // namespace FEHelpers
