#pragma once

// The creators of the event cue table's rows: each reads the game event and the simulation
// (on the thread that dispatches the event) and makes the row's cue, or none when the event
// does not qualify or its subject is gone.

class UIEventCueManager;

// Gives every row of the manager's table its creator.
void InstallEventCueFactories(UIEventCueManager& manager);
