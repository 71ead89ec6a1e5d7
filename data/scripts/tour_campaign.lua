-- The campaign toured as a player would (afl2 -dev -uiscript scripts/tour_campaign.lua): the
-- start-up movie skipped with Escape, the licence agreement accepted over the main menu, the
-- campaign button (offline its notice is closed first), the campaign save selection reached
-- through its transition, a new campaign begun there (the question's first button: the
-- prologue) and the War Room entered: its star map and squad tabs shown over the hidden menus.
-- Then the War Room: mission 1's blip on the star map opens its briefing, whose deploy button
-- opens the squad deployment; its deploy button asks first (the prologue's one mission is its
-- last) and launches the mission, which plays headless to its script's win (the exec script
-- end_match.lua with "matchend" "menu" leaves the match for the front end). The prologue's
-- end leads to the campaign selection, whose back button returns to the save selection; its
-- second row is the campaign the user folder holds besides (make run copies run 9's there: a
-- won mission whose reward is not chosen yet), which opens the War Room with its reward dialog:
-- the one reward offered is chosen and continued. The first squad's tab opens the squad window,
-- where an item of the inventory is equipped on the left slot; its close button, the exit tab
-- and the exit menu's button lead to the main menu (the campaign saved), whose quit question
-- ends the program.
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
step { after = 10, shot = "war_room_starmap" }
-- Mission 1's briefing (the final blip: the prologue's one mission), then its deployment.
step { after = 1, click = "starmap:/orveth/missions/mission_01/mission_final_btn" }
step { after = 0, wait = "ui/movies/war_room/briefing", frames = 120 }
step { after = 10, shot = "war_room_briefing" }
step { after = 1, click = "briefing:/deploy_btn" }
step { after = 0, wait = "ui/movies/war_room/squad_deployment", frames = 120 }
step { after = 10, shot = "war_room_deployment" }
step { after = 1, click = "squad_deployment:/deploy_btn" }
step { after = 0, expect = "Receive_CreateMessageBox", movie = "message_box", count = 1,
       frames = 60 }
step { after = 1, click = "message_box:/box/button1" }
-- The mission plays; the prologue won leads to the campaign selection, whose back button
-- returns to the save selection: the campaign saved there (a won mission whose reward is not
-- chosen yet) opens the War Room with its reward dialog.
step { after = 0, wait = "ui/movies/front_end/campaign_selection_form", frames = 30000 }
step { after = 0, wait = "ui/movies/front_end/front_end_fullscreen_display", frames = 60 }
step { after = 10, click = "campaign_selection_form:/button_back" }
step { after = 0, expect = "_root.transition.OnTransitionComplete",
       movie = "front_end_fullscreen_display", count = 1, frames = 1800 }
step { after = 0, wait = "ui/movies/front_end/campaign_save_game_selection_form", frames = 600 }
step { after = 10, click = "campaign_save_game_selection_form:/save_1" }
step { after = 0, wait = "ui/movies/war_room/mission_reward_dialog", frames = 600 }
step { after = 30, shot = "war_room_reward" }
step { after = 1, click = "mission_reward_dialog:/intro/reward_body/two_rewards/reward_00/reward_hit_area" }
step { after = 2, click = "mission_reward_dialog:/intro/reward_body/continue_btn" }
step { after = 0, wait = "ui/movies/war_room/starmap", frames = 120 }
step { after = 0, wait = "ui/movies/war_room/squad_tabs", frames = 60 }
step { after = 10, shot = "war_room_returned" }
-- The squad window: an item of the inventory equipped on the left slot.
step { after = 1, click = "squad_tabs:/tab00/portrait_mc/hex_mc" }
step { after = 0, wait = "ui/movies/war_room/squadwindow", frames = 120 }
step { after = 5, click = "squadwindow:/scrollbox/content/slot_weapons0/slot1" }
step { after = 2, click = "squadwindow:/squad_info/left_slot_mc" }
step { after = 10, shot = "war_room_squad_window" }
-- Out through the exit menu to the main menu, and the quit question answered.
step { after = 1, click = "squadwindow:/close_btn" }
step { after = 2, click = "squad_tabs:/exit_mc" }
step { after = 0, wait = "ui/movies/war_room/menu_panel", frames = 120 }
step { after = 2, click = "menu_panel:/btn_exittomenu" }
step { after = 0, wait = "ui/movies/front_end/main_menu", frames = 600 }
-- A click during the screen transition is not taken: the main menu's buttons wait for its end.
step { after = 0, expect = "_root.transition.OnTransitionComplete",
       movie = "front_end_fullscreen_display", count = 1, frames = 1800 }
step { after = 10, click = "main_menu:/button_quit" }
step { after = 0, wait = "ui/movies/front_end/message_box", frames = 60 }
step { after = 0, expect = "Receive_CreateMessageBox", movie = "message_box", count = 1,
       frames = 30 }
step { after = 1, click = "message_box:/box/button1" }
