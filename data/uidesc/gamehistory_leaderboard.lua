-- The leaderboard panel: the match-type buttons (drop-down 0: three ranked sizes, four
-- survival boards) and the filter buttons (drop-down 1: global, friends, around me), the three
-- column headers, the places shown, the rows of the ranked boards (place, name, rating) and of
-- the survival boards (rank, name, score, wave), a row click for each, the paging buttons and
-- the searching mark.
-- Laid over the game history screen or the leaderboard frame, on a clear background.
-- `uidesc data/uidesc/gamehistory_leaderboard.lua
-- data/GameAssets/Data/UI/movies/front_end/gamehistory_leaderboard.uid` makes the description.
local widgets = {}
local function add(widget)
  widgets[#widgets + 1] = widget
end

local typeLabels = { "1v1", "2v2", "3v3", "Survival 1", "Survival 2", "Survival 3", "Survival 4" }
for i = 0, 6 do
  add({ path = "/types_mc/type_" .. i, kind = "button", x = 40 + i * 136, y = 112, w = 128,
        h = 32, label = typeLabels[i + 1], command = "OnSelectDropDownItem", args = "0;" .. i })
end
local filterLabels = { "Global", "Friends", "Around me" }
for i = 0, 2 do
  add({ path = "/filters_mc/filter_" .. i, kind = "button", x = 40 + i * 136, y = 152, w = 128,
        h = 32, label = filterLabels[i + 1], command = "OnSelectDropDownItem", args = "1;" .. i })
end
add({ path = "/header_trueskill", kind = "button", x = 520, y = 152, w = 150, h = 32,
      label = "True skill", command = "OnClickTrueSkillHeader" })
add({ path = "/header_wins", kind = "button", x = 680, y = 152, w = 150, h = 32,
      label = "Wins", command = "OnClickWinsHeader" })
add({ path = "/header_streak", kind = "button", x = 840, y = 152, w = 150, h = 32,
      label = "Streak", command = "OnClickStreakHeader" })
add({ path = "/searching_txt", kind = "text", x = 40, y = 196, w = 200, h = 20, size = 14,
      colour = 0xFFE0C060, label = "Searching..." })
add({ path = "/type_title", kind = "text", x = 260, y = 196, w = 300, h = 20, size = 14,
      label = "" })
add({ path = "/places_txt", kind = "text", x = 580, y = 196, w = 404, h = 20, size = 14,
      label = "" })

local ranked = {}
for i = 0, 3 do
  local row = "/rows_mc/row_" .. i
  add({ path = row, kind = "button", x = 40, y = 224 + i * 44, w = 944, h = 40,
        command = "OnClickLeaderboardEntry", args = "" .. i })
  add({ path = row .. "/rank_txt", kind = "text", x = 8, y = 10, w = 80, h = 20, size = 14,
        label = "" })
  add({ path = row .. "/name_txt", kind = "text", x = 96, y = 10, w = 480, h = 20, size = 14,
        label = "" })
  add({ path = row .. "/score_txt", kind = "text", x = 600, y = 10, w = 160, h = 20, size = 14,
        label = "" })
  -- After the leading 1 and the places text, eight values a row: place, streak, name, rating.
  ranked[#ranked + 1] = { op = "setText", target = row .. "/rank_txt", text = "$" .. (8 * i + 3) }
  ranked[#ranked + 1] = { op = "setText", target = row .. "/name_txt", text = "$" .. (8 * i + 5) }
  ranked[#ranked + 1] = { op = "setText", target = row .. "/score_txt", text = "$" .. (8 * i + 6) }
end
ranked[#ranked + 1] = { op = "setText", target = "/places_txt", text = "$2" }
local survival = {}
for i = 0, 4 do
  local row = "/bastion_rows_mc/row_" .. i
  add({ path = row, kind = "button", x = 40, y = 224 + i * 44, w = 944, h = 40,
        command = "OnClickBastionLeaderboardEntry", args = "" .. i })
  add({ path = row .. "/rank_txt", kind = "text", x = 8, y = 10, w = 80, h = 20, size = 14,
        label = "" })
  add({ path = row .. "/name_txt", kind = "text", x = 96, y = 10, w = 480, h = 20, size = 14,
        label = "" })
  add({ path = row .. "/wave_txt", kind = "text", x = 600, y = 10, w = 160, h = 20, size = 14,
        label = "" })
  survival[#survival + 1] = { op = "setText", target = row .. "/rank_txt", text = "$" .. (6 * i + 1) }
  survival[#survival + 1] = { op = "setText", target = row .. "/name_txt", text = "$" .. (6 * i + 2) }
  survival[#survival + 1] = { op = "setText", target = row .. "/wave_txt", text = "$" .. (6 * i + 5) }
end
ranked[#ranked + 1] = { op = "setVisible", target = "/rows_mc", visible = true }
ranked[#ranked + 1] = { op = "setVisible", target = "/bastion_rows_mc", visible = false }
survival[#survival + 1] = { op = "setVisible", target = "/rows_mc", visible = false }
survival[#survival + 1] = { op = "setVisible", target = "/bastion_rows_mc", visible = true }
add({ path = "/button_prev", kind = "button", x = 40, y = 652, w = 160, h = 40,
      label = "Previous", command = "OnClickPrev" })
add({ path = "/button_next", kind = "button", x = 824, y = 652, w = 160, h = 40,
      label = "Next", command = "OnClickNext" })

panel = {
  name = "gamehistory_leaderboard",
  width = 1024,
  height = 768,
  rate = 30,
  background = 0x00000000,
  widgets = widgets,
  calls = { "Receive_PopulateDropDownList", "Receive_SetDropDownSelection",
            "Receive_SetMainSearching", "Receive_UpdateLeaderboards",
            "Receive_UpdateBastionLeaderboards", "Receive_SetPagingEnabled",
            "Receive_ShowPlayerStats", "Receive_HidePlayerStats" },
  events = { "OnSelectDropDownItem", "OnClickWinsHeader", "OnClickTrueSkillHeader",
             "OnClickStreakHeader", "OnClickLeaderboardEntry", "OnClickBastionLeaderboardEntry",
             "OnClickNext", "OnClickPrev" },
  functions = {
    Receive_PopulateDropDownList = { { op = "setText", target = "/type_title", text = "$2" } },
    Receive_SetMainSearching = { { op = "setVisible", target = "/searching_txt",
                                   visible = "$1" } },
    Receive_UpdateLeaderboards = ranked,
    Receive_UpdateBastionLeaderboards = survival,
    Receive_SetPagingEnabled = {
      { op = "setVisible", target = "/button_prev", visible = "$1" },
      { op = "setVisible", target = "/button_next", visible = "$2" },
    },
  },
}
