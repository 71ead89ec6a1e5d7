-- The campaign toured as a player would (afl2 -dev -uiscript scripts/tour_campaign.lua): the
-- start-up movie skipped with Escape, the licence agreement accepted over the main menu, the
-- campaign button (offline its notice is closed first), the campaign save selection reached
-- through its transition, a new campaign begun there (the question's first button: the
-- prologue) and the War Room entered: its star map and squad tabs shown over the hidden menus.
-- The War Room's own panels (briefing, deployment, launch, the return, the reward and the
-- squad window) follow once they are in the program.
step { frame = 1, wait = "ui/movies/fullscreen_display", frames = 30000 }
step { after = 1, key = "Escape" }
step { after = 0, wait = "ui/movies/front_end/front_end_fullscreen_display", frames = 30000 }
step { after = 0, wait = "ui/movies/front_end/main_menu", frames = 300 }
step { after = 0, wait = "ui/movies/front_end/eula_box", frames = 60 }
step { after = 1, click = "eula_box:/box/button_accept" }
-- The campaign button; without an online service its notice shows over the wait box (two
-- boxes). The save selection comes through its transition, and the notice goes once the
-- transition has given the mouse back.
step { after = 2, click = "main_menu:/button_campaign" }
step { after = 0, wait = "ui/movies/front_end/message_box", frames = 60 }
step { after = 0, expect = "Receive_CreateMessageBox", movie = "message_box", count = 2,
       frames = 60 }
step { after = 0, expect = "_root.transition.OnTransitionComplete",
       movie = "front_end_fullscreen_display", count = 1, frames = 1800 }
step { after = 0, wait = "ui/movies/front_end/campaign_save_game_selection_form", frames = 600 }
step { after = 10, click = "message_box:/box/button1" }
step { after = 2, shot = "campaign_saves" }
-- A new campaign: the question, whose first button begins the prologue.
step { after = 1, click = "campaign_save_game_selection_form:/new_campaign" }
step { after = 0, expect = "Receive_CreateMessageBox", movie = "message_box", count = 1,
       frames = 60 }
step { after = 1, click = "message_box:/box/button1" }
-- The War Room: its star map and squad tabs over the hidden menus.
step { after = 0, wait = "ui/movies/war_room/starmap", frames = 600 }
step { after = 0, wait = "ui/movies/war_room/squad_tabs", frames = 60 }
step { after = 10, shot = "war_room_entered" }
