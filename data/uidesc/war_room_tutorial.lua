-- The War Room's tutorial: ten page buttons down the left, the page area and the close
-- button, which raises "OnExit". The code hands the pages over with "AddTutorialPages" (the
-- page list as its arguments) and starts the tutorial with "InitializeTutorial"; the stand-in
-- shows the first page's title. The panel fits the stage to the War Room's panel size and
-- centres it. `uidesc data/uidesc/war_room_tutorial.lua
-- data/GameAssets/Data/UI/movies/war_room/tutorial.uid` makes the description.
panel = {
  name = "tutorial",
  width = 900,
  height = 640,
  rate = 30,
  background = 0xE8141A22,
  widgets = {
    { path = "/menu_btn_00", kind = "button", x = 16, y = 64, w = 200, h = 44 },
    { path = "/menu_btn_01", kind = "button", x = 16, y = 116, w = 200, h = 44 },
    { path = "/menu_btn_02", kind = "button", x = 16, y = 168, w = 200, h = 44 },
    { path = "/menu_btn_03", kind = "button", x = 16, y = 220, w = 200, h = 44 },
    { path = "/menu_btn_04", kind = "button", x = 16, y = 272, w = 200, h = 44 },
    { path = "/menu_btn_05", kind = "button", x = 16, y = 324, w = 200, h = 44 },
    { path = "/menu_btn_06", kind = "button", x = 16, y = 376, w = 200, h = 44 },
    { path = "/menu_btn_07", kind = "button", x = 16, y = 428, w = 200, h = 44 },
    { path = "/menu_btn_08", kind = "button", x = 16, y = 480, w = 200, h = 44 },
    { path = "/menu_btn_09", kind = "button", x = 16, y = 532, w = 200, h = 44 },
    { path = "/page_mc", kind = "box", x = 232, y = 64, w = 652, h = 560, colour = 0xFF1E2836 },
    { path = "/page_mc/page_title", kind = "text", x = 16, y = 12, w = 620, h = 32, size = 22 },
    { path = "/exit_btn", kind = "button", x = 844, y = 12, w = 40, h = 40, label = "X",
      command = "OnExit", args = "" },
  },
  calls = { "AddTutorialPages", "InitializeTutorial" },
  events = { "OnExit" },
  functions = {
    AddTutorialPages = { { op = "setText", target = "/page_mc/page_title", text = "$2" } },
  },
}
