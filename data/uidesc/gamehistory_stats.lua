-- The statistics panel: the player's name (a click opens his popup), the race buttons
-- (drop-down 0), the mode buttons (drop-down 1) and the survival hero buttons (drop-down 2)
-- with their titles, the header (name and rank) and the page of the race statistics (the last
-- update, rating, games, wins and losses) or of the survival-mode statistics, and the
-- true-skill column. Laid over the game history screen below its tabs, on
-- a clear background. `uidesc data/uidesc/gamehistory_stats.lua
-- data/GameAssets/Data/UI/movies/front_end/gamehistory_stats.uid` makes the description.
local widgets = {}
local function add(widget)
  widgets[#widgets + 1] = widget
end

add({ path = "/player_name", kind = "button", x = 40, y = 112, w = 400, h = 36,
      command = "OnClickPlayerName" })
add({ path = "/player_name_txt", kind = "text", x = 48, y = 120, w = 384, h = 20, size = 16,
      label = "" })
add({ path = "/race_title", kind = "text", x = 40, y = 160, w = 120, h = 20, size = 14,
      label = "Race" })
add({ path = "/hero_title", kind = "text", x = 40, y = 160, w = 120, h = 20, size = 14,
      label = "Hero" })
for i = 0, 5 do
  add({ path = "/races_mc/race_" .. i, kind = "button", x = 168 + i * 112, y = 156, w = 104,
        h = 28, label = "Race " .. (i + 1), command = "OnSelectDropDownItem", args = "0;" .. i })
end
for i = 0, 6 do
  add({ path = "/heroes_mc/hero_" .. i, kind = "button", x = 168 + i * 112, y = 156, w = 104,
        h = 28, label = "Hero " .. (i + 1), command = "OnSelectDropDownItem", args = "2;" .. i })
end
local modeLabels = { "1v1", "2v2", "3v3", "Survival", "Free for all", "FFA teams" }
for i = 0, 5 do
  add({ path = "/modes_mc/mode_" .. i, kind = "button", x = 40 + i * 150, y = 196, w = 142,
        h = 28, label = modeLabels[i + 1], command = "OnSelectDropDownItem", args = "1;" .. i })
end
add({ path = "/header_txt", kind = "text", x = 40, y = 240, w = 500, h = 24, size = 16,
      label = "" })
add({ path = "/rank_txt", kind = "text", x = 560, y = 240, w = 424, h = 24, size = 16,
      label = "" })
add({ path = "/stats_txt", kind = "text", x = 40, y = 272, w = 944, h = 24, size = 14,
      label = "" })
-- The ranked page's rating, games played, wins and losses.
local figures = { "rating", "games", "wins", "losses" }
for i, figure in ipairs(figures) do
  add({ path = "/" .. figure .. "_txt", kind = "text", x = 40 + (i - 1) * 236, y = 368, w = 220,
        h = 24, size = 16, label = "" })
end
add({ path = "/trueskill_txt", kind = "text", x = 40, y = 304, w = 300, h = 24, size = 14,
      label = "True skill" })
add({ path = "/dropdown_title", kind = "text", x = 40, y = 336, w = 300, h = 20, size = 12,
      colour = 0xFFB8C4D0, label = "" })

local function visibility(target)
  return { { op = "setVisible", target = target, visible = "$1" } }
end

panel = {
  name = "gamehistory_stats",
  width = 1024,
  height = 768,
  rate = 30,
  background = 0x00000000,
  widgets = widgets,
  calls = { "Receive_SetPlayerName", "Receive_PopulateDropDownList",
            "Receive_PopulateDropDownListWithImage", "Receive_SetDropDownVisible",
            "Receive_SetRaceTitleVisible", "Receive_SetHeroTitleVisible",
            "Receive_ToggleTrueSkillVisible", "Receive_PopulateHeader", "Receive_PopulateStats",
            "Receive_PopulateBastionHeader", "Receive_PopulateBastionStats" },
  events = { "OnClickPlayerName", "OnSelectDropDownItem" },
  functions = {
    Receive_SetPlayerName = { { op = "setText", target = "/player_name_txt", text = "$1" } },
    Receive_PopulateDropDownList = { { op = "setText", target = "/dropdown_title",
                                       text = "$3" } },
    Receive_SetRaceTitleVisible = visibility("/race_title"),
    Receive_SetHeroTitleVisible = visibility("/hero_title"),
    Receive_ToggleTrueSkillVisible = visibility("/trueskill_txt"),
    Receive_PopulateHeader = { { op = "setText", target = "/header_txt", text = "$2" },
                               { op = "setText", target = "/rank_txt", text = "$3" } },
    Receive_PopulateStats = { { op = "setText", target = "/stats_txt", text = "$2" },
                              { op = "setText", target = "/rating_txt", text = "$4" },
                              { op = "setText", target = "/games_txt", text = "$6" },
                              { op = "setText", target = "/wins_txt", text = "$7" },
                              { op = "setText", target = "/losses_txt", text = "$8" } },
    Receive_PopulateBastionHeader = { { op = "setText", target = "/header_txt", text = "$2" } },
    Receive_PopulateBastionStats = { { op = "setText", target = "/stats_txt", text = "$1" } },
  },
}
