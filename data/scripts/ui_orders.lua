-- The local human of match_ui.lua (slot 0, player 1000, Vendrake on ash_fields) gives orders
-- through the world view as a player would. Run from data/:
--   afl2 -dev -Init scripts/match_ui.lua -uiscript scripts/ui_orders.lua
--     -presentation scripts/match_presentation.lua -exec scripts/end_match.lua -quitframe 70
--     -simrate 20 -fixedframerate 60 -no_sim_multithreading
-- Points are ground points (x, z), projected through the match's camera, which looks north-east
-- at the hero. The two starting squads, a line and an assault squad, stand east of the start
-- position around (46, -2.5), their men between x 41.5 and 49.5 and z -3.5 and -1.5; the hero's
-- men stand north of them (z 0.5 to 1.5).
-- A box around the two squads, dragged from its corner on the hero's side (the top left of the
-- window) to the one south of them, which leaves the hero out.
step { simframe = 30, world_box = { 46, -1.2, 45.7, -7.3 } }
-- A move order: a right click on open ground east of them, short of the field barracks.
step { simframe = 40, world_click = { 51, -4 }, button = "right" }
-- The selected squads become control group 1; pressing 1 recalls it, twice a couple of frames
-- apart.
step { after = 4, key = "Ctrl+1" }
step { after = 6, key = "1" }
step { after = 3, key = "1" }
