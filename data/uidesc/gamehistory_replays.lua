-- The saved-replay tab: the replay list (ten rows of name, date and type, a click selects
-- one), the selected replay's map name and picture, its players (eight name buttons, six team
-- texts) and the play and delete buttons. Laid over the game history screen below its tabs,
-- on a clear background. `uidesc data/uidesc/gamehistory_replays.lua
-- data/GameAssets/Data/UI/movies/front_end/gamehistory_replays.uid` makes the description.
local widgets = {}
local function add(widget)
  widgets[#widgets + 1] = widget
end

local rows = 10
add({ path = "/list_mc", kind = "box", x = 40, y = 120, w = 560, h = 420, colour = 0xFF1B2540,
      label = "" })
local populate = {}
for i = 0, rows - 1 do
  local row = "/list_mc/entry_" .. i
  add({ path = row, kind = "button", x = 8, y = 8 + i * 40, w = 544, h = 36,
        command = "OnEntryClick", args = "" .. i })
  add({ path = row .. "/name_txt", kind = "text", x = 8, y = 8, w = 280, h = 20, size = 14,
        label = "" })
  add({ path = row .. "/date_txt", kind = "text", x = 292, y = 8, w = 160, h = 20, size = 12,
        colour = 0xFFB8C4D0, label = "" })
  add({ path = row .. "/type_txt", kind = "text", x = 456, y = 8, w = 84, h = 20, size = 12,
        colour = 0xFFB8C4D0, label = "" })
  populate[#populate + 1] = { op = "setText", target = row .. "/name_txt", text = "$" .. (3 * i + 1) }
  populate[#populate + 1] = { op = "setText", target = row .. "/date_txt", text = "$" .. (3 * i + 2) }
  populate[#populate + 1] = { op = "setText", target = row .. "/type_txt", text = "$" .. (3 * i + 3) }
end
add({ path = "/map_name", kind = "text", x = 624, y = 120, w = 360, h = 28, size = 18,
      label = "" })
add({ path = "/map_picture", kind = "image", x = 624, y = 152, w = 160, h = 160,
      image = "" })
add({ path = "/ffa_txt", kind = "text", x = 800, y = 152, w = 184, h = 20, size = 12,
      colour = 0xFFB8C4D0, label = "" })
for i = 0, 7 do
  local player = "/players_mc/player_" .. i
  add({ path = player, kind = "button", x = 624, y = 328 + i * 26, w = 360, h = 24,
        command = "OnClickPlayerName", args = "" .. i })
end
add({ path = "/players_mc/last_slot", kind = "text", x = 624, y = 540, w = 360, h = 20,
      size = 12, label = "" })
add({ path = "/button_play", kind = "button", x = 40, y = 556, w = 200, h = 44,
      label = "Play", command = "OnClickLoadReplay" })
add({ path = "/button_delete", kind = "button", x = 260, y = 556, w = 200, h = 44,
      label = "Delete", command = "OnClickDeleteReplay" })
add({ path = "/button_watch", kind = "button", x = 480, y = 556, w = 120, h = 44,
      label = "Watch 1st", command = "OnEntryDoubleClick", args = "0" })

panel = {
  name = "gamehistory_replays",
  width = 1024,
  height = 768,
  rate = 30,
  background = 0x00000000,
  widgets = widgets,
  calls = { "Receive_PopulateReplayList", "Receive_MapInfo", "Receive_FreeForAllSetup",
            "Receive_PopulateSlot" },
  events = { "OnEntryClick", "OnEntryDoubleClick", "OnClickLoadReplay", "OnClickDeleteReplay",
             "OnClickPlayerName" },
  functions = {
    Receive_PopulateReplayList = populate,
    Receive_MapInfo = { { op = "setText", target = "/map_name", text = "$1" } },
    Receive_FreeForAllSetup = { { op = "setVisible", target = "/ffa_txt", visible = "$1" } },
    Receive_PopulateSlot = { { op = "setText", target = "/players_mc/last_slot", text = "$3" } },
  },
}
