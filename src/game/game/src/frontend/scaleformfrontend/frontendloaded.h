#pragma once

// Where the front end goes once its loading work is done, for the returns it settles itself:
// back from a campaign mission into the War Room (entry kind 9), and back from a game with a
// campaign session (kind 2 with a campaign), which ends the campaign at the main menu. The
// other kinds keep the front end's own start steps. Main thread.

#include <cstdint>
#include <string>

struct FrontEndEntryRoute
{
    // False: the front end shows no menu screen (the War Room or the credits show instead).
    bool menus = true;
    // The screen the menus open on; empty: the front end's first screen.
    std::string screen;
    // A new campaign session is made once the front end's loading has read the mod again, just
    // before the menus open: a session made earlier would point at the blueprints that loading
    // frees.
    bool newCampaignSession = false;
};

// Kind 9 (back from a campaign mission): the mod set-up reset. The prologue ("xp2_prologue")
// ends its session; the host (a player outside a match hosts his own campaign) gets a new
// session (`newCampaignSession`) and the campaign selection, a partner the save selection.
// A campaign that has come to its end saves its cached state and goes on to the credits. Any
// other comes back into the War Room: the squad window precached, the controller made, the
// reward choice queued, the War Room shown (the queued choice plays first) and the campaign
// saved. Without a campaign the menus open on the main menu.
// Kind 2 (back from a game) with a campaign session, unless the game ended with the codes 14
// to 16: the War Room and the campaign session end, the mod set-up is reset and the menus open
// on the main menu.
// False for every other kind and case: the caller's own steps decide.
bool OnFrontEndLoaded(int32_t entryKind, FrontEndEntryRoute& route);
