-- The game history's saved replays toured as a player would (afl2 -dev -uiscript
-- scripts/tour_history.lua -exec scripts/end_match.lua -matchend menu, in a user folder whose
-- Playback folder holds the replay "match.rec"): the start-up movie skipped with Escape, the
-- licence agreement accepted over the main menu, the game history opened from its button, its
-- replay tab (the one that works without an online user), the list's first row clicked, which
-- shows its map and players, and its play button, which starts the replay's playback. The
-- playback's end ends the program.
step { frame = 1, wait = "ui/movies/fullscreen_display", frames = 30000 }
step { after = 1, key = "Escape" }
step { after = 0, wait = "ui/movies/front_end/front_end_fullscreen_display", frames = 30000 }
step { after = 0, wait = "ui/movies/front_end/main_menu", frames = 300 }
step { after = 0, wait = "ui/movies/front_end/eula_box", frames = 60 }
step { after = 1, click = "eula_box:/box/button_accept" }
-- The game history, through its transition; then its replay tab.
step { after = 2, click = "main_menu:/button_gamehistory" }
step { after = 0, expect = "_root.transition.OnTransitionComplete",
       movie = "front_end_fullscreen_display", count = 1, frames = 1800 }
step { after = 0, wait = "ui/movies/front_end/gamehistory_tabs", frames = 600 }
step { after = 2, click = "gamehistory_tabs:/tab_replays" }
step { after = 0, wait = "ui/movies/front_end/gamehistory_replays", frames = 600 }
step { after = 0, expect = "Receive_PopulateReplayList", movie = "gamehistory_replays",
       count = 1 }
-- The first row selected shows its map; the play button plays it.
step { after = 2, click = "gamehistory_replays:/list_mc/entry_0" }
step { after = 0, expect = "Receive_MapInfo", movie = "gamehistory_replays", frames = 60 }
step { after = 2, click = "gamehistory_replays:/button_play" }
