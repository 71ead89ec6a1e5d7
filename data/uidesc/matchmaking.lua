-- The matchmaking screen: the automatch type choice (five type buttons standing in for the
-- drop-down, which raise "OnSelectDropDownItem" with "0;<type>", below the list's title), the start button (search or
-- cancel the search), the map preferences button, the search status lines, the information
-- box with its close button, the countdown line and the back button. The party panel, the
-- game options, the map preferences and the hero selection are panels of their own.
-- `uidesc data/uidesc/matchmaking.lua
-- data/GameAssets/Data/UI/movies/front_end/matchmaking.uid` makes the description.
local widgets = {}
local function add(widget)
  widgets[#widgets + 1] = widget
end

add({ path = "/title", kind = "text", x = 312, y = 32, w = 400, h = 48, size = 36,
      label = "Matchmaking" })
add({ path = "/types_mc", kind = "box", x = 40, y = 100, w = 300, h = 236, colour = 0xFF1B2540,
      label = "" })
for i = 0, 4 do
  add({ path = "/types_mc/type_" .. i, kind = "button", x = 10, y = 10 + i * 44, w = 280,
        h = 36, label = "", command = "OnSelectDropDownItem", args = "0;" .. i })
end
add({ path = "/types_title_txt", kind = "text", x = 40, y = 76, w = 300, h = 22, size = 16,
      label = "" })
add({ path = "/types_mc/selected_txt", kind = "text", x = 10, y = 230, w = 280, h = 4,
      size = 4, label = "", visible = false })
add({ path = "/start_btn", kind = "button", x = 40, y = 360, w = 300, h = 48, label = "Search",
      command = "OnClickStart" })
add({ path = "/map_preferences_btn", kind = "button", x = 40, y = 420, w = 300, h = 40,
      label = "Map preferences", command = "OnClickMapPreferences" })
add({ path = "/searching_mc", kind = "box", x = 40, y = 476, w = 300, h = 100,
      colour = 0xFF203050, label = "", visible = false })
for i = 1, 3 do
  add({ path = "/searching_mc/status" .. i .. "_txt", kind = "text", x = 10, y = 8 + (i - 1) * 30,
        w = 280, h = 24, size = 16, label = "" })
end
add({ path = "/info_mc", kind = "box", x = 372, y = 476, w = 300, h = 100, colour = 0xFF2A3A2A,
      label = "Find a match of the chosen type." })
add({ path = "/info_mc/close_btn", kind = "button", x = 266, y = 4, w = 30, h = 24, label = "x",
      command = "OnClickCloseInfo" })
add({ path = "/countdown_txt", kind = "text", x = 372, y = 596, w = 300, h = 28, size = 18,
      label = "" })
add({ path = "/options_mc", kind = "box", x = 700, y = 100, w = 284, h = 360,
      colour = 0xFF1B2540, label = "", visible = false })
add({ path = "/back_btn", kind = "button", x = 40, y = 680, w = 200, h = 48, label = "Back",
      command = "OnClickBack" })

panel = {
  name = "matchmaking",
  width = 1024,
  height = 768,
  rate = 30,
  background = 0xFF2A2E4A,
  widgets = widgets,
  calls = {
    "Receive_ShowSearchingAnimation", "Receive_SetMatchMakingInfoVisible",
    "Receive_SetStartButtonText", "Receive_SetStartButtonEnabled",
    "Receive_SetBackButtonsEnabled", "Receive_SetMapPreferencesButtonVisible",
    "Receive_SetOptionsVisible", "Receive_SetDropDownEnabled", "Receive_SetDropDownSelection",
    "Receive_PopulateDropDownList", "Receive_UpdateSearchStatus", "Receive_SetCountdownMessage",
  },
  events = { "OnClickStart", "OnClickBack", "OnSelectDropDownItem", "OnClickCloseInfo",
             "OnClickMapPreferences" },
  functions = {
    Receive_ShowSearchingAnimation = { { op = "setVisible", target = "/searching_mc",
                                         visible = "$1" } },
    Receive_SetMatchMakingInfoVisible = { { op = "setVisible", target = "/info_mc",
                                            visible = "$1" } },
    Receive_SetStartButtonText = { { op = "setText", target = "/start_btn/label",
                                     text = "$1" } },
    Receive_SetStartButtonEnabled = { { op = "setVisible", target = "/start_btn/up",
                                        visible = "$1" } },
    Receive_SetBackButtonsEnabled = { { op = "setVisible", target = "/back_btn", visible = "$1" } },
    Receive_SetMapPreferencesButtonVisible = { { op = "setVisible",
                                                 target = "/map_preferences_btn",
                                                 visible = "$1" } },
    Receive_SetOptionsVisible = { { op = "setVisible", target = "/options_mc", visible = "$1" } },
    Receive_SetDropDownEnabled = { { op = "setVisible", target = "/types_mc", visible = "$2" } },
    Receive_SetDropDownSelection = { { op = "setText", target = "/types_mc/selected_txt",
                                       text = "$2" } },
    Receive_PopulateDropDownList = {
      { op = "setText", target = "/types_title_txt", text = "$2" },
      { op = "setText", target = "/types_mc/type_0/label", text = "$3" },
      { op = "setText", target = "/types_mc/type_1/label", text = "$4" },
      { op = "setText", target = "/types_mc/type_2/label", text = "$5" },
      { op = "setText", target = "/types_mc/type_3/label", text = "$6" },
      { op = "setText", target = "/types_mc/type_4/label", text = "$7" },
    },
    Receive_UpdateSearchStatus = {
      { op = "setText", target = "/searching_mc/status1_txt", text = "$1" },
      { op = "setText", target = "/searching_mc/status2_txt", text = "$2" },
      { op = "setText", target = "/searching_mc/status3_txt", text = "$3" },
    },
    Receive_SetCountdownMessage = { { op = "setText", target = "/countdown_txt", text = "$1" } },
  },
}
