-- The player list of a multiplayer match: eight player rows (name button with the local and
-- the remote name, the ping clip with its slow, medium and fast texts, the race icon, the voice
-- button, the row background) inside the all-players clip, the minimise and maximise buttons
-- and the background that takes the mouse. The list clips park at "minimized" or "maximized";
-- a row slides with "in" and "out". The drawn movie raises "OnFadeInDone", "OnFadeOutDone" and
-- "OnVoiceAnimLooping" with the row's index; the stand-in raises none. The stage is drawn for a
-- screen 1200 pixels high and sits at the top-left corner.
-- `uidesc data/uidesc/player_list_panel.lua
-- data/GameAssets/Data/UI/movies/hud/player_list_panel.uid` makes the description.
local widgets = {}
local function add(widget)
  widgets[#widgets + 1] = widget
end

local rowHeight = 30
local list = "/player_list_mc"
add({ path = list, kind = "clip", x = 0, y = 0, w = 320, h = 280, frames = 2,
      labels = { minimized = 1, maximized = 2 } })
add({ path = list .. "/background_mc", kind = "box", x = 0, y = 0, w = 320, h = 280,
      colour = 0xB0181C24, label = "" })
add({ path = list .. "/minimize_btn", kind = "button", x = 252, y = 4, w = 30, h = 22,
      label = "_" })
add({ path = list .. "/maximize_btn", kind = "button", x = 286, y = 4, w = 30, h = 22,
      label = "+" })
add({ path = list .. "/all_players_anim_mc", kind = "clip", x = 0, y = 32, w = 320, h = 244 })
local all = list .. "/all_players_anim_mc/all_players_mc"
add({ path = all, kind = "clip", x = 0, y = 0, w = 320, h = 244, frames = 2,
      labels = { minimized = 1, maximized = 2 } })

for i = 1, 8 do
  local row = all .. "/player" .. i .. "_mc"
  add({ path = row, kind = "clip", x = 0, y = (i - 1) * rowHeight, w = 320, h = rowHeight - 2,
        frames = 10, labels = { ["in"] = 1, out = 6 } })
  add({ path = row .. "/bg_player", kind = "box", x = 0, y = 0, w = 320, h = rowHeight - 2,
        colour = i <= 4 and 0xC0203858 or 0xC0582020, label = "" })
  add({ path = row .. "/race_icon_mc", kind = "image", x = 4, y = 2, w = 24, h = 24,
        image = "data:ui/textures/generic/player_list/race_observer" })
  local name = row .. "/player_name_mc"
  add({ path = name, kind = "button", x = 32, y = 2, w = 180, h = 24 })
  add({ path = name .. "/local_player_txt", kind = "text", x = 4, y = 2, w = 172, h = 20,
        size = 14, colour = 0xFFE0C040 })
  add({ path = name .. "/remote_player_txt", kind = "text", x = 4, y = 2, w = 172, h = 20,
        size = 14 })
  local ping = row .. "/ping_mc"
  add({ path = ping, kind = "clip", x = 216, y = 2, w = 64, h = 24 })
  add({ path = ping .. "/fast_ping_txt", kind = "text", x = 0, y = 2, w = 64, h = 20, size = 13,
        colour = 0xFF40C040 })
  add({ path = ping .. "/medium_ping_txt", kind = "text", x = 0, y = 2, w = 64, h = 20, size = 13,
        colour = 0xFFE0C040 })
  add({ path = ping .. "/slow_ping_txt", kind = "text", x = 0, y = 2, w = 64, h = 20, size = 13,
        colour = 0xFFE04040 })
  add({ path = row .. "/voice_btn", kind = "button", x = 288, y = 2, w = 28, h = 24 })
end

panel = {
  name = "player_list_panel",
  width = 320,
  height = 280,
  rate = 30,
  background = 0x00000000,
  widgets = widgets,
  calls = {
    "Receive_UpdateVoice", "Receive_GetMovieClipPosition", "Receive_GetMovieClipHeight",
    "Receive_GetMovieClipBounds", "Receive_SetMovieClipY",
  },
}
