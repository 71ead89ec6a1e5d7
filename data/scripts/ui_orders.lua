-- The local human of match_ui.lua (slot 0, player 1000, Vendrake on ash_fields) gives orders
-- through the world view as a player would. Run from data/:
--   afl2 -dev -Init scripts/match_ui.lua -uiscript scripts/ui_orders.lua
--     -presentation scripts/match_presentation.lua -exec scripts/end_match.lua -quitframe 70
--     -simrate 20 -fixedframerate 60 -no_sim_multithreading
-- Points are ground points (x, z), projected through the match's camera, which looks north-east
-- at the hero. Player 1000's squads gather east of the start position, the hero's men north of
-- them.
-- A box dragged from the west corner (47, -1) to the east one (51, -5), which catches two of
-- player 1000's squads.
step { simframe = 30, world_box = { 47, -1, 51, -5 } }
-- A move order: a right click on open ground east of them, short of the field barracks.
step { simframe = 40, world_click = { 51, -4 }, button = "right" }
-- The selected squads become control group 1; pressing 1 recalls it, twice a couple of frames
-- apart.
step { after = 4, key = "Ctrl+1" }
step { after = 6, key = "1" }
step { after = 3, key = "1" }
