-- The command card's two orders of the HUD match test (hud_card.sh): the pickets beside the
-- field barracks of match_ui.lua's local human boxed, their smoke barrage (the card's second
-- button) cast on open ground east of them; later, once the drill yard button has recharged
-- from the yard the scenario laid out, the card's first button, the yard's ghost placed on
-- open ground and turned by the facing click.
step { after = 0, wait = "ui/movies/hud/selection_panel", frames = 600 }
step { simframe = 43, world_box = { 45, -15, 51, -21 } }
step { after = 1, click = "selection_panel:/ability_btn01" }
step { after = 1, world_click = { 52, -20 } }
step { simframe = 150, click = "selection_panel:/ability_btn00" }
step { after = 1, move = { 0.75, 0.25 } }
step { after = 1, click = { 0.75, 0.25 } }
step { after = 2, move = { 0.85, 0.3 } }
step { after = 1, click = { 0.85, 0.3 } }
