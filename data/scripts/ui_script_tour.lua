-- The HUD of the match of match_ui_script.lua, as its scenario script (ash_fields_ui.vesk)
-- drives it: a picture after each of its steps. Run from data/:
--   afl2 -dev -Init scripts/match_ui_script.lua -uiscript scripts/ui_script_tour.lua
--     -presentation scripts/match_presentation.lua -exec scripts/end_match.lua -quitframe 190
--     -showuiframe 42 -simrate 20 -fixedframerate 60 -no_sim_multithreading -render gl
-- The HUD layers show from frame 42 (the switch "showuiframe"). The presentation's weather
-- pictures draw from their own cameras at frames 36 to 39, 46 to 49 and from 130 for six
-- frames, so the pictures are taken between them. The scenario's steps fall at frames 50
-- (objectives), 65 (the HUD's arrow), 80 (the boss bar), 95 (the prompt), 105 (squad tabs),
-- 110 (the win warning), 115 (the event cue), 120 (the hint point), 125 (the spoken line), 140
-- (the fade out), 160 (the fade in) and 170 (the animatic, which holds the steps while it plays).
step { after = 0, wait = "ui/movies/hud/selection_panel", frames = 600 }
-- The objective list with its two rows and the primary's pop-up.
step { simframe = 56, shot = "scripted_objectives" }
-- The arrow toward the east gate.
step { simframe = 71, shot = "scripted_arrow" }
-- The boss bar over the second player's slate breakers.
step { simframe = 86, shot = "scripted_boss" }
-- The prompt, with the squad tabs, the win warning, the event cue and the hint point that
-- followed it.
step { simframe = 124, shot = "scripted_prompt" }
-- Sergeant Vell speaking in the talking head: her portrait, her name and the subtitle.
step { simframe = 128, shot = "talking_head" }
-- The fade out complete and the line over: the fader's black card over the whole screen.
step { simframe = 157, shot = "scripted_fade" }
