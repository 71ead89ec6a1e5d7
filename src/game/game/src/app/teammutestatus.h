#pragma once

// The team voice mutes of a network match, set when a match starts (a matchmaking match as
// soon as it is complete) and cleared when it ends. Main thread.

// Mutes the other members of the match: with `muteOpponents` those the local member may not
// hear (an observer hears only observers, a player his own team's players), else nobody. Each
// change goes to the voice service's team mute and is traced.
void UpdateTeamMuteStatus(bool muteOpponents);
