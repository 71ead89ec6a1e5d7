-- The local human of match_ui.lua (slot 0, player 1000, Vendrake on ash_fields) gives orders
-- through the HUD's command card. Run from data/:
--   afl2 -dev -Init scripts/match_ui.lua -uiscript scripts/ui_hud.lua
--     -presentation scripts/match_presentation.lua -exec scripts/end_match.lua -quitframe 70
--     -showuiframe 42 -simrate 20 -fixedframerate 60 -no_sim_multithreading -render gl
-- The interface keeps its HUD layers hidden until the exec script shows them (the switch
-- "showuiframe", once the intro cinematic has ended at frame 41).
step { after = 0, wait = "ui/movies/hud/selection_panel", frames = 600 }
-- A box around one of player 1000's starting squads east of its start position: the selection
-- panel shows that squad.
step { simframe = 30, world_box = { 48, -3, 51, -5 } }
-- The picture, a few frames after the HUD has come up, the squad still selected.
-- The world side of the interface a frame before: the status plates over the squads and the
-- resource point's plate, the selected squad's rings on the ground.
step { simframe = 44, shot = "world_ui" }
step { simframe = 45, shot = "hud" }
-- The command card's attack-move button (core_btn04), then a click on open ground east of the
-- squad: the attack-move order.
step { after = 1, click = "selection_panel:/core_actions/core_btn04" }
step { after = 2, world_click = { 51, -4 } }
-- A right click on the minimap where it shows the strategic point north of the squad: the
-- squad's default order there, a move, and the point is taken.
step { after = 4, minimap_click = { 50, 8 }, button = "right" }
-- The tech-tree button selects the headquarters; its first tier's first slot orders a squad
-- there.
step { after = 4, click = "selection_panel:/tech_tree_btn" }
step { after = 4, click = "selection_panel:/tech_tree/tier1_slot00" }
-- The minimap with the squads' blips and the cue of the point taken.
step { simframe = 200, shot = "minimap" }
