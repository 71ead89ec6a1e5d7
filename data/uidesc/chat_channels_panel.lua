-- The front end's chat lobby: the minimised chat button with the players online, and the small
-- and the large chat window, each with a channel close button, the size switch, the user list
-- with its count, the menu (channel list, help, options with three tick boxes) and an input
-- line with its send button. The tabs, users and channel list entries are drawn by the movie's
-- own functions; in this stand-in each window's message box shows the last eight lines
-- ("Receive_AddMessage": sender and text in the rows line_00 to line_07, which move up one row
-- for each new line; "Receive_ClearChatBox" empties them), a send button raises
-- "OnSendMessage", the first tab "OnSelectChannelTab", the first user "OnClickUserName", the
-- first list entry "OnJoinChannelFromList" and the invitation button "OnRespondToInvitation";
-- the menu panels report "OnContentPanelOpened" and "OnContentPanelClosed" at the end of their
-- "open" and "close" runs; the input lines take typed text, which "Receive_GetInputText" and
-- "Receive_GetInputTextLarge" answer with, emptying the line as a sent line does.
-- `uidesc data/uidesc/chat_channels_panel.lua
-- data/GameAssets/Data/UI/movies/front_end/chat_channels_panel.uid` makes the description.
local widgets = {}
local function add(widget)
  widgets[#widgets + 1] = widget
end

add({ path = "/root_mc", kind = "clip", x = 0, y = 0, w = 1024, h = 768 })
add({ path = "/root_mc/chat_minimized_mc", kind = "clip", x = 824, y = 716, w = 192, h = 44 })
add({ path = "/root_mc/chat_minimized_mc/chat_btn", kind = "button", x = 0, y = 0, w = 96,
      h = 44, label = "Chat" })
add({ path = "/root_mc/chat_minimized_mc/steam_users_mc", kind = "clip", x = 100, y = 0, w = 92,
      h = 44 })
add({ path = "/root_mc/chat_minimized_mc/steam_users_mc/steam_users_txt", kind = "text", x = 4,
      y = 12, w = 88, h = 20, size = 12 })

-- The rows of each window's message box.
local kLines = 8
local function row(root, i)
  return root .. "/messages_mc/line_0" .. i
end
local windows = { "/root_mc/chat_lobby_mc", "/root_mc/chat_lobby_lrg_mc" }

-- A new line: every row takes the one below it, the last the call's sender ($1) and text ($2).
local function addMessage()
  local actions = {}
  for _, root in ipairs(windows) do
    for i = 0, kLines - 2 do
      for _, field in ipairs({ "name_txt", "text_txt" }) do
        actions[#actions + 1] = { op = "copyText",
          target = row(root, i) .. "/" .. field,
          from = row(root, i + 1) .. "/" .. field }
      end
    end
    local last = row(root, kLines - 1) .. "/"
    actions[#actions + 1] = { op = "setText", target = last .. "name_txt", text = "$1" }
    actions[#actions + 1] = { op = "setText", target = last .. "text_txt", text = "$2" }
  end
  return actions
end

local function clearMessages()
  local actions = {}
  for _, root in ipairs(windows) do
    for i = 0, kLines - 1 do
      for _, field in ipairs({ "name_txt", "text_txt" }) do
        actions[#actions + 1] = { op = "setText",
          target = row(root, i) .. "/" .. field, text = "" }
      end
    end
  end
  return actions
end

-- The typed line, moved to the hidden sent_txt (the input line emptied) and answered from there.
local function takeInput(input)
  return {
    { op = "copyText", target = input .. "/sent_txt", from = input .. "/input_txt" },
    { op = "setText", target = input .. "/input_txt", text = "" },
    { op = "returnText", from = input .. "/sent_txt" },
  }
end

local function window(root, x, y, w, h, large)
  add({ path = root, kind = "box", x = x, y = y, w = w, h = h, colour = 0xE0141C28, label = "" })
  add({ path = root .. "/channel_close_btn", kind = "button", x = w - 64, y = 4, w = 28, h = 24,
        label = "x" })
  if large then
    add({ path = root .. "/minimize_btn", kind = "button", x = w - 32, y = 4, w = 28, h = 24,
          label = "-" })
    add({ path = root .. "/steam_users_txt", kind = "text", x = 8, y = h - 24, w = 200, h = 20,
          size = 12 })
  else
    add({ path = root .. "/maximize_btn", kind = "button", x = w - 32, y = 4, w = 28, h = 24,
          label = "+" })
  end
  add({ path = root .. "/tab_00", kind = "button", x = 4, y = 4, w = 120, h = 24, label = "",
        command = "OnSelectChannelTab", args = "0" })
  add({ path = root .. "/invitation_btn", kind = "button", x = 128, y = 4, w = 80, h = 24,
        label = "", command = "OnRespondToInvitation", args = "1" })
  add({ path = root .. "/messages_mc", kind = "box", x = 4, y = 32, w = w - 168, h = h - 96,
        colour = 0x80101820, label = "" })
  for i = 0, kLines - 1 do
    local line = row(root, i)
    add({ path = line, kind = "clip", x = 4, y = 4 + 20 * i, w = w - 176, h = 20 })
    add({ path = line .. "/name_txt", kind = "text", x = 0, y = 0, w = 72, h = 20, size = 12 })
    add({ path = line .. "/text_txt", kind = "text", x = 76, y = 0, w = w - 252, h = 20,
          size = 12 })
  end
  add({ path = root .. "/user_list_mc", kind = "box", x = w - 160, y = 32, w = 156, h = h - 96,
        colour = 0x80101820, label = "" })
  add({ path = root .. "/user_list_mc/user_00", kind = "button", x = 4, y = 28, w = 148, h = 20,
        label = "", command = "OnClickUserName", args = "0" })
  add({ path = root .. "/user_list_mc/num_users_mc", kind = "clip", x = 4, y = 4, w = 148,
        h = 20 })
  add({ path = root .. "/user_list_mc/num_users_mc/num_users_txt", kind = "text", x = 0, y = 0,
        w = 148, h = 20, size = 12 })
  add({ path = root .. "/input_mc", kind = "box", x = 4, y = h - 56, w = w - 88, h = 28,
        colour = 0xC0203040, label = "" })
  add({ path = root .. "/input_mc/input_txt", kind = "text", x = 4, y = 4, w = w - 96, h = 20,
        size = 14, input = true })
  add({ path = root .. "/input_mc/sent_txt", kind = "text", x = 4, y = 4, w = w - 96, h = 20,
        size = 14, visible = false })
  add({ path = root .. "/send_btn", kind = "button", x = w - 80, y = h - 56, w = 76, h = 28,
        label = "Send", command = "OnSendMessage" })
  local menu = root .. "/menu_content_panel_mc"
  add({ path = menu, kind = "clip", x = 4, y = h - 24, w = w - 8, h = 200, frames = 12,
        labels = { open = 2, close = 7 }, endCommand = "OnContentPanelClosed" })
  add({ path = menu .. "/menu_mc", kind = "clip", x = 0, y = 0, w = 300, h = 20 })
  local names = { "channel_list", "help", "options" }
  for i, name in ipairs(names) do
    add({ path = menu .. "/menu_mc/" .. name .. "_btn", kind = "button", x = (i - 1) * 100,
          y = 0, w = 96, h = 20, label = name })
    add({ path = menu .. "/" .. name .. "_mc", kind = "box", x = 0, y = 24, w = 300, h = 176,
          colour = 0xE0202838, label = "" })
  end
  add({ path = menu .. "/channel_list_mc/entry_00", kind = "button", x = 4, y = 4, w = 292,
        h = 20, label = "", command = "OnJoinChannelFromList", args = "0" })
  add({ path = menu .. "/panel_mc", kind = "clip", x = 304, y = 0, w = 24, h = 20, frames = 6,
        labels = { shown = 2 }, endCommand = "OnContentPanelOpened" })
  add({ path = menu .. "/panel_mc/close_btn", kind = "button", x = 0, y = 0, w = 24, h = 20,
        label = "x" })
  for i = 0, 2 do
    add({ path = menu .. "/options_mc/tick_box_0" .. i, kind = "button", x = 8, y = 8 + 28 * i,
          w = 24, h = 24, label = "" })
  end
end

window("/root_mc/chat_lobby_mc", 604, 448, 412, 260, false)
window("/root_mc/chat_lobby_lrg_mc", 212, 168, 800, 540, true)

panel = {
  name = "chat_channels_panel",
  width = 1024,
  height = 768,
  rate = 30,
  background = 0x00000000,
  widgets = widgets,
  calls = {
    "Receive_AddMessage", "Receive_ClearChatBox", "Receive_AddChannelTab",
    "Receive_RemoveChannelTab", "Receive_ClearChannelTabs", "Receive_RefreshTabStates",
    "Receive_AddUser", "Receive_ClearUserList", "Receive_ClearChannelList",
    "Receive_AddChannelToList", "Receive_AddChannelListCategoryHeader", "Receive_PageUp",
    "Receive_PageDown", "Receive_ClearFocus", "Receive_SetFocus",
    "Receive_SetFocusLarge", "Receive_GetInputText", "Receive_GetInputTextLarge",
    "Receive_CopyTextFromLarge", "Receive_CopyTextToLarge",
  },
  events = {
    "OnClickUserName", "OnContentPanelClosed", "OnContentPanelOpened", "OnJoinChannelFromList",
    "OnRespondToInvitation", "OnSelectChannelTab", "OnSendMessage",
  },
  functions = {
    Receive_AddMessage = addMessage(),
    Receive_ClearChatBox = clearMessages(),
    Receive_GetInputText = takeInput("/root_mc/chat_lobby_mc/input_mc"),
    Receive_GetInputTextLarge = takeInput("/root_mc/chat_lobby_lrg_mc/input_mc"),
  },
}
