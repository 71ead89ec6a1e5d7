-- The front end toured as a player would (afl2 -dev -uiscript scripts/tour_frontend.lua): the
-- start-up movie skipped with Escape, the loading screen, the main menu with the licence
-- agreement accepted, the credits rolled and left with Escape, the options screen (preset 2
-- picked, then one control changed, so the presets read custom, and cancelled with back) and
-- back to the main menu by clicks, the options again (the shadows changed and accepted), the
-- army painter (a new chapter named "Tour Host" through the input box, then accepted, which
-- saves the chapters to the profile), the news screen (reached by a console line, its
-- announcements and update notes shown, both tabs clicked, left by its back button), a popup
-- menu opened at the window's bottom-right corner (it is kept inside the window), a rest on a
-- menu button until its tooltip shows, and the quit question answered no, then yes, which ends
-- the program. Each screen is waited for; its picture is taken a frame after it shows:
-- loading_screen, licence, main_menu, credits, options, options_preset, options_form,
-- army_painter, news, popup_menu, tooltip and quit_box.
step { frame = 1, wait = "ui/movies/fullscreen_display", frames = 30000 }
step { after = 1, key = "Escape" }
step { after = 0, wait = "ui/movies/front_end/app_loading", frames = 30000 }
step { after = 1, shot = "loading_screen" }
-- The main menu: the first screen, shown without a transition.
step { after = 0, wait = "ui/movies/front_end/front_end_fullscreen_display", frames = 30000 }
step { after = 0, wait = "ui/movies/front_end/main_menu", frames = 300 }
-- A first run shows the licence agreement over the menu; accepting it hides it for good.
step { after = 0, wait = "ui/movies/front_end/eula_box", frames = 60 }
step { after = 1, shot = "licence" }
step { after = 0, click = "eula_box:/box/button_accept" }
step { after = 2, shot = "main_menu" }
-- The credits roll in the menu's place (after their one-second intro clip) until Escape.
step { after = 0, click = "main_menu:/button_credits" }
step { after = 0, wait = "ui/movies/front_end/credits", frames = 60 }
step { after = 150, shot = "credits" }
step { after = 0, key = "Escape" }
step { after = 0, wait = "ui/movies/front_end/main_menu", frames = 60 }
-- main_menu -> options: the picture once the transition has completed. An expectation with
-- frames counts what happens from the frame it is due on.
step { after = 0, click = "main_menu:/button_options" }
step { after = 0, wait = "ui/movies/front_end/options_form", frames = 60 }
step { after = 0, expect = "_root.transition.OnTransitionComplete",
       movie = "front_end_fullscreen_display", count = 1, frames = 30000 }
step { after = 1, shot = "options" }
-- Preset 2 selects its drop-down entry; changing the shadows then makes the presets custom
-- (entry 4). Back cancels: nothing is applied and the settings stay as they were.
step { after = 0, click = "options_form:/preset_2" }
step { after = 0, expect = "Receive_SetDropDownSelection", movie = "options_form",
       args = { "7", "2" }, count = 1, frames = 30 }
step { after = 1, shot = "options_preset" }
step { after = 0, click = "options_form:/shadows_0" }
step { after = 0, expect = "Receive_SetDropDownSelection", movie = "options_form",
       args = { "7", "4" }, count = 1, frames = 30 }
-- options -> main_menu.
step { after = 1, click = "options_form:/button_back" }
step { after = 0, wait = "ui/movies/front_end/main_menu", frames = 60 }
step { after = 0, expect = "_root.transition.OnTransitionComplete",
       movie = "front_end_fullscreen_display", count = 1, frames = 30000 }
-- The options once more: the shadows set to low (drop-down 12, entry 1), which turns the
-- automatic settings off, its picture, and accepted; the settings file holds the new value
-- once the program has ended.
step { after = 1, click = "main_menu:/button_options" }
step { after = 0, wait = "ui/movies/front_end/options_form", frames = 60 }
step { after = 0, expect = "_root.transition.OnTransitionComplete",
       movie = "front_end_fullscreen_display", count = 1, frames = 30000 }
step { after = 1, click = "options_form:/shadows_1" }
step { after = 0, expect = "Receive_SetAutomaticSettingsToggledOn", movie = "options_form",
       count = 1, frames = 30 }
step { after = 1, shot = "options_form" }
step { after = 0, click = "options_form:/button_accept" }
step { after = 0, wait = "ui/movies/front_end/main_menu", frames = 60 }
step { after = 0, expect = "_root.transition.OnTransitionComplete",
       movie = "front_end_fullscreen_display", count = 1, frames = 30000 }
-- The army painter over the main menu: a new chapter named through the input box (its picture
-- once the chapter is there), then accepted, which saves the chapters to the profile and
-- closes the painter.
step { after = 1, click = "main_menu:/button_armypainter" }
step { after = 0, wait = "ui/movies/front_end/army_painter", frames = 60 }
step { after = 1, click = "army_painter:/heroes_mc/panel_container_mc/add_btn" }
step { after = 0, wait = "ui/movies/front_end/input_box", frames = 30 }
step { after = 1, click = "input_box:/entry/input" }
step { after = 1, text = "Tour Host" }
step { after = 1, click = "input_box:/button_ok" }
step { after = 2, shot = "army_painter" }
step { after = 1, click = "army_painter:/heroes_mc/accept_btn" }
step { after = 0, wait = "ui/movies/front_end/main_menu", frames = 60 }
-- The news screen through the console: its key, the line TransitionToScreen("news") typed key
-- by key (the console reads keys, not characters), Enter and its key again; once the
-- transition has completed the announcements, the new-news mark and the update notes' two
-- pages (ten lines and three) are sent, then the picture, both tabs, and back to the main menu
-- by the news screen's back button.
step { after = 5, key = "Grave" }
local keys = { "Shift+T", "R", "A", "N", "S", "I", "T", "I", "O", "N", "Shift+T", "O", "Shift+S",
               "C", "R", "E", "E", "N", "Shift+9", "Shift+Apostrophe", "N", "E", "W", "S",
               "Shift+Apostrophe", "Shift+0", "Enter", "Grave" }
for i = 1, #keys do
  step { after = 1, key = keys[i] }
end
step { after = 0, wait = "ui/movies/front_end/news", frames = 60 }
step { after = 0, expect = "_root.transition.OnTransitionComplete",
       movie = "front_end_fullscreen_display", count = 1, frames = 30000 }
step { after = 0, expect = "Receive_PopulateAnnouncements", movie = "news", count = 1 }
step { after = 0, expect = "Receive_FlashNewsButton", movie = "news", count = 1 }
step { after = 0, expect = "Receive_AddAllLines", movie = "news", count = 2, frames = 60 }
step { after = 1, shot = "news" }
step { after = 1, click = "news:/tab_news" }
step { after = 1, click = "news:/tab_announcements" }
step { after = 0, click = "news:/button_back" }
step { after = 0, wait = "ui/movies/front_end/main_menu", frames = 60 }
step { after = 0, expect = "_root.transition.OnTransitionComplete",
       movie = "front_end_fullscreen_display", count = 1, frames = 30000 }
-- A popup menu at the bottom-right corner, moved inside the window; its first item closes it.
step { after = 1, move = { 0.99, 0.99 } }
step { after = 1, popup = "Ashfall II", items = { "Options", "Credits", "Quit" } }
step { after = 0, wait = "ui/movies/front_end/popup_menu", frames = 30 }
step { after = 1, shot = "popup_menu" }
step { after = 0, click = "popup_menu:/menu/item0" }
step { after = 0, expect = "Receive_DeactivatePopupMenu", movie = "popup_menu", count = 1,
       frames = 30 }
-- Resting on the credits button: its tooltip shows beside the cursor once the rest is over.
step { after = 0, wait = "ui/movies/message_boxes/tooltip", frames = 30 }
step { after = 1, move = "main_menu:/button_credits" }
step { after = 0, expect = "ShowGeneric", movie = "tooltip", count = 1, frames = 600 }
step { after = 2, shot = "tooltip" }
-- The quit question: no keeps the menu, yes ends the program.
step { after = 1, click = "main_menu:/button_quit" }
step { after = 0, wait = "ui/movies/front_end/message_box", frames = 30 }
step { after = 0, expect = "Receive_CreateMessageBox", movie = "message_box", count = 1,
       frames = 30 }
step { after = 1, shot = "quit_box" }
step { after = 0, click = "message_box:/box/button2" }
step { after = 0, expect = "Receive_DeleteMessageBox", movie = "message_box", count = 1,
       frames = 30 }
step { after = 1, click = "main_menu:/button_quit" }
step { after = 0, expect = "Receive_CreateMessageBox", movie = "message_box", count = 1,
       frames = 30 }
step { after = 1, click = "message_box:/box/button1" }
