-- The local human of match_ui.lua (slot 0, player 1000, Vendrake on ash_fields) plays through
-- the HUD's command card. Run from data/:
--   afl2 -dev -Init scripts/match_ui.lua -uiscript scripts/tour_hud.lua
--     -presentation scripts/match_presentation.lua -exec scripts/end_match.lua -quitframe 260
--     -gameoverframes 60 -showuiframe 42 -cheatframe 140 -cheatresources 300 -simrate 20 -fixedframerate 60
--     -no_sim_multithreading -render gl
-- The interface keeps its HUD layers hidden until the exec script shows them (the switch
-- "showuiframe", once the intro cinematic has ended at frame 41). The presentation's weather
-- pictures draw from their own cameras at frames 36 to 39, 46 to 49 and from 130 for six
-- frames, so the script's pictures are taken outside them.
step { after = 0, wait = "ui/movies/hud/selection_panel", frames = 600 }
-- A box around the pickets beside the field barracks: their card's second button is the smoke
-- barrage, cast on open ground east of them (before the scenario asks for one at frame 50).
-- They become control group 2.
step { simframe = 43, world_box = { 45, -15, 51, -21 } }
step { after = 1, key = "Ctrl+2" }
step { after = 1, click = "selection_panel:/ability_btn01" }
step { after = 1, world_click = { 52, -20 } }
-- A box around one of player 1000's starting squads east of its start position: the selection
-- panel shows that squad.
step { simframe = 52, world_box = { 48, -3, 51, -5 } }
-- The world side of the interface: the status plates over the squads and the resource point's
-- plate, the selected squad's rings on the ground; then the HUD.
step { after = 1, shot = "world_ui" }
step { after = 1, shot = "hud" }
-- The command card's attack-move button (core_btn04), then a click on open ground north-east
-- of the squad: the attack-move order.
step { after = 1, click = "selection_panel:/core_actions/core_btn04" }
step { after = 2, world_click = { 56, -1 } }
-- A right click on the minimap where it shows the strategic point north of the squad: the
-- squad's default order there, a move, and the point is taken.
step { after = 4, minimap_click = { 50, 8 }, button = "right" }
-- The tech-tree button selects the headquarters; its first tier's first slot orders a squad
-- there, and the button again closes the tree.
step { after = 4, click = "selection_panel:/tech_tree_btn" }
step { after = 4, click = "selection_panel:/tech_tree/tier1_slot00" }
step { after = 4, click = "selection_panel:/tech_tree_btn" }
-- The pickets again (control group 2), once their drill yard button has recharged from the
-- yard the scenario's engineers laid out and the exec script's cheat has paid for a second
-- one: the card's first button, the yard's ghost placed on
-- open ground, then the facing click turns it, and the engineers go to build it. The picture of
-- the card is taken with the ghost turned, just before the facing click.
step { simframe = 150, key = "2" }
step { after = 3, click = "selection_panel:/ability_btn00" }
step { after = 1, move = { 0.75, 0.25 } }
step { after = 1, click = { 0.75, 0.25 } }
step { after = 2, move = { 0.85, 0.3 } }
step { after = 2, shot = "command_card" }
step { after = 1, click = { 0.85, 0.3 } }
-- The minimap with the squads' blips and the cue of the point taken.
step { simframe = 200, shot = "minimap" }
-- Escape empties the selection (the pickets), the next opens the pause menu. Its picture, then
-- its options dialog: a click in the middle of the master volume slider (the volume at half at
-- once), the dialog's cancel (the volume back), and the menu's resume.
step { after = 2, key = "Escape" }
step { after = 2, key = "Escape" }
step { after = 0, wait = "ui/movies/hud/menu_panel", frames = 60 }
step { after = 3, shot = "pause_menu" }
step { after = 1, click = "menu_panel:/btn_game_options" }
step { after = 0, wait = "UI/movies/hud/ingame_game_options", frames = 60 }
step { after = 2, click = "ingame_game_options:/sliderMasterVolume_mc" }
step { after = 2, click = "ingame_game_options:/btn_cancel" }
step { after = 2, click = "menu_panel:/btn_resume" }
-- The scenario's end: the victory window over the battlefield once it has faded in (the exec
-- script's "gameoverframes" keeps it in view).
step { after = 0, wait = "UI/movies/message_boxes/victory_defeat_panel", frames = 1200 }
step { after = 30, shot = "victory" }
