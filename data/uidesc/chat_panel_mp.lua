-- The match chat: the message area and the three text inputs (to all, to the team, to the
-- observers), with the two hidden markers where the chat stands in a multiplayer and in a co-op
-- game. The chat's clip rests hidden at its first frame; "visible" shows it, and played from
-- there it runs out and reports "OnFadingOutDone". "Receive_AddMessage"(name, text, kind)
-- writes a line into the chat list. The stage is drawn for a screen 1200 pixels
-- high and sits at the bottom-left corner. `uidesc data/uidesc/chat_panel_mp.lua
-- data/GameAssets/Data/UI/movies/hud/chat_panel_mp.uid` makes the description.
local widgets = {}
local function add(widget)
  widgets[#widgets + 1] = widget
end

add({ path = "/multiplayer_marker", kind = "clip", x = 16, y = 120, w = 8, h = 8 })
add({ path = "/coop_marker", kind = "clip", x = 16, y = 40, w = 8, h = 8 })
add({ path = "/root", kind = "clip", x = 16, y = 120, w = 560, h = 260 })
add({ path = "/root/chat_panel_mc", kind = "clip", x = 0, y = 0, w = 560, h = 260, frames = 31,
      labels = { hidden = 1, visible = 2 }, endCommand = "OnFadingOutDone" })
add({ path = "/root/chat_panel_mc/messages", kind = "box", x = 0, y = 0, w = 560, h = 220,
      colour = 0x80101820, label = "" })
-- The chat list: eight lines, each a name and a text, the newest at the bottom. A received
-- line moves every line up by one (the top one goes) and fills the bottom line; the fields
-- are plain text, so a received line shows as written.
local messages = "/root/chat_panel_mc/messages"
local lineCount = 8
local function line(i)
  return messages .. "/line" .. i
end
for i = 1, lineCount do
  add({ path = line(i), kind = "clip", x = 8, y = 8 + 26 * (i - 1), w = 544, h = 24 })
  add({ path = line(i) .. "/name", kind = "text", x = 0, y = 2, w = 150, h = 22, size = 14,
        colour = 0xFFE8C060 })
  add({ path = line(i) .. "/text", kind = "text", x = 154, y = 2, w = 390, h = 22, size = 14 })
end
local addMessage = {}
for i = 1, lineCount - 1 do
  for _, part in ipairs({ "/name", "/text" }) do
    addMessage[#addMessage + 1] = { op = "copyText", target = line(i) .. part,
                                    from = line(i + 1) .. part }
  end
end
addMessage[#addMessage + 1] = { op = "setText", target = line(lineCount) .. "/name", text = "$1" }
addMessage[#addMessage + 1] = { op = "setText", target = line(lineCount) .. "/text", text = "$2" }
local inputs = {
  { "to_all_input", "All:" }, { "to_team_input", "Team:" }, { "to_observers_input", "Observers:" },
}
for _, input in ipairs(inputs) do
  local clip = "/root/chat_panel_mc/" .. input[1]
  add({ path = clip, kind = "clip", x = 0, y = 228, w = 560, h = 28 })
  add({ path = clip .. "/label", kind = "text", x = 4, y = 4, w = 96, h = 20, size = 14,
        label = input[2] })
  add({ path = clip .. "/text_input", kind = "box", x = 104, y = 0, w = 456, h = 28,
        colour = 0xC0203040, label = "" })
  add({ path = clip .. "/text_input/input_txt", kind = "text", x = 4, y = 4, w = 448, h = 20,
        size = 14 })
end

panel = {
  name = "chat_panel_mp",
  width = 600,
  height = 400,
  rate = 30,
  background = 0x00000000,
  widgets = widgets,
  calls = {
    "Receive_GetToAllInputText", "Receive_GetToTeamInputText", "Receive_GetToObserversInputText",
    "Receive_SetToAllInputText", "Receive_SetToTeamInputText", "Receive_SetToObserversInputText",
    "Receive_AddMessage",
  },
  events = { "OnFadingOutDone" },
  functions = { Receive_AddMessage = addMessage },
}
