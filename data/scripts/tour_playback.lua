-- The replay of the HUD run (match_ui) watched with its replay controls on screen. Run from
-- data/ after the HUD run:
--   afl2 -dev -Init scripts/match_ui_playback.lua -uiscript scripts/tour_playback.lua
--     -presentation scripts/match_presentation.lua -exec scripts/end_match.lua
--     -quitframe <frames> -showuiframe 1 -simrate 10 -no_sim_multithreading -render gl
-- The replay starts at normal speed; one press of the fast-forward button steps it to twice
-- that, and the picture shows the controls with the 2x indicator and the bar's progress.
step { after = 0, wait = "ui/movies/hud/playback_panel_v2", frames = 600 }
step { after = 2, click = "playback_panel_v2:/playback_panel_mc/fast_forward_btn" }
step { simframe = 120, shot = "playback" }
