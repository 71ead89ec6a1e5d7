-- The lobby chat of a party or a match lobby: the message box, the input line with its send
-- button ("OnClickSendText") and the two send-to buttons, all ("OnSelectSendTo" with "0") and
-- team ("OnSelectSendTo" with "1"). The lines are drawn by the movie's own functions; in this
-- stand-in "Receive_GetInputText" answers with the typed text and "Receive_SetInputText" sets
-- it. `uidesc data/uidesc/chat_panel.lua
-- data/GameAssets/Data/UI/movies/front_end/chat_panel.uid` makes the description.
local widgets = {}
local function add(widget)
  widgets[#widgets + 1] = widget
end

local root = "/chat_mc"
add({ path = root, kind = "box", x = 8, y = 448, w = 420, h = 312, colour = 0xE0141C28,
      label = "" })
add({ path = root .. "/messages_mc", kind = "box", x = 4, y = 32, w = 412, h = 236,
      colour = 0x80101820, label = "" })
add({ path = root .. "/send_to_all_btn", kind = "button", x = 4, y = 4, w = 100, h = 24,
      label = "All", command = "OnSelectSendTo", args = "0" })
add({ path = root .. "/send_to_team_btn", kind = "button", x = 108, y = 4, w = 100, h = 24,
      label = "Team", command = "OnSelectSendTo", args = "1" })
add({ path = root .. "/input_mc", kind = "box", x = 4, y = 276, w = 332, h = 28,
      colour = 0xC0203040, label = "" })
add({ path = root .. "/input_mc/input_txt", kind = "text", x = 4, y = 4, w = 324, h = 20,
      size = 14, input = true })
add({ path = root .. "/send_btn", kind = "button", x = 340, y = 276, w = 76, h = 28,
      label = "Send", command = "OnClickSendText" })

panel = {
  name = "chat_panel",
  width = 1024,
  height = 768,
  rate = 30,
  background = 0x00000000,
  widgets = widgets,
  calls = {
    "Receive_CreatePanel", "Receive_SetSendToButtonsText", "Receive_SetSendToSelection",
    "Receive_AddMessage", "Receive_GetInputText", "Receive_SetInputText", "Receive_SetFocus",
  },
  events = { "OnClickSendText", "OnSelectSendTo" },
  functions = {
    Receive_GetInputText = {
      { op = "returnText", from = root .. "/input_mc/input_txt" },
    },
    Receive_SetInputText = {
      { op = "setText", target = root .. "/input_mc/input_txt", text = "$1" },
    },
  },
}
