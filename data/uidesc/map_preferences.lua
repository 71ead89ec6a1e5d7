-- The map preferences of one automatch type, opened from the matchmaking screen: a heading
-- that shows the list's title (the first value of "Receive_CreateMapList"),
-- one row button per map ("/map_<n>", twelve at most) that the panel labels with the map's
-- name and its mark ("Receive_SetMapRow<n>": the text and whether the row shows) and that
-- raises "OnClickMapRow" with its row, and the save and cancel buttons. The save button hides
-- while the marks hold too many vetoes ("Receive_SetSaveButtonEnabled").
-- `uidesc data/uidesc/map_preferences.lua
-- data/GameAssets/Data/UI/movies/front_end/map_preferences.uid` makes the description.
local widgets = {
  { path = "/backdrop", kind = "box", x = 262, y = 64, w = 500, h = 640, colour = 0xF01B2540,
    label = "" },
  { path = "/heading", kind = "text", x = 282, y = 80, w = 460, h = 32, size = 24,
    label = "Map Preferences" },
  { path = "/button_save", kind = "button", x = 282, y = 632, w = 200, h = 48, label = "Save",
    command = "OnClickSave" },
  { path = "/button_cancel", kind = "button", x = 542, y = 632, w = 200, h = 48,
    label = "Cancel", command = "OnClickCancel" },
}
local calls = { "Receive_SetSaveButtonEnabled", "Receive_CreateMapList" }
local functions = {
  Receive_SetSaveButtonEnabled = { { op = "setVisible", target = "/button_save",
                                     visible = "$1" } },
  Receive_CreateMapList = { { op = "setText", target = "/heading", text = "$1" } },
}
for n = 0, 11 do
  local row = "/map_" .. n
  widgets[#widgets + 1] = { path = row, kind = "button", x = 282, y = 128 + n * 40, w = 460,
                            h = 34, label = "", command = "OnClickMapRow", args = tostring(n) }
  local call = "Receive_SetMapRow" .. n
  calls[#calls + 1] = call
  functions[call] = {
    { op = "setText", target = row .. "/label", text = "$1" },
    { op = "setVisible", target = row, visible = "$2" },
  }
end

panel = {
  name = "map_preferences",
  width = 1024,
  height = 768,
  rate = 30,
  background = 0x00000000,
  widgets = widgets,
  calls = calls,
  events = { "OnClickMapRow", "OnClickSave", "OnClickCancel" },
  functions = functions,
}
