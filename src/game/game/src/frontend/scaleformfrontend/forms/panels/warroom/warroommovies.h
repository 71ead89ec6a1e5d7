#pragma once

// The War Room's movies, made once by the front end with its other panels: each hidden, in
// its layer, in the order the War Room expects them (star map, briefing, buttons panel, squad
// window, squad tabs, deployment, exit menu, reward dialog, tutorial, talking head, dimmer,
// waiting panel). The War Room controller shows and hides them; the movie manager owns them.

class SFMovieManager;

// Posts every War Room movie to the manager; the caller runs the request queue.
void CreateWarRoomMovies(SFMovieManager& movies);
