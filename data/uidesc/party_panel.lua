-- The matchmaking screen's party panel: three rows for the party's places (or the players of
-- the local team once a match is found) and a fourth for whoever has no place, each a button
-- raising "OnItemClick" with its place (-1 for the fourth) with the name, race, hero and rank
-- texts, and the hero button ("OnHeroClick"). "Receive_PopulateList" fills the rows from its
-- ten values a row (name, race, hero, hero picture, rank, voice, local, placeholder, ping,
-- frame-time grade); the pictures and voice indicators are the drawn movie's. The panel sits in
-- the middle column of the matchmaking screen.
-- `uidesc data/uidesc/party_panel.lua
-- data/GameAssets/Data/UI/movies/front_end/party_panel.uid` makes the description.
local widgets = {}
local function add(widget)
  widgets[#widgets + 1] = widget
end

local rowHeight = 64
local list = "/party_mc"
add({ path = list, kind = "box", x = 372, y = 100, w = 300, h = 4 * rowHeight + 64,
      colour = 0xE0182034, label = "" })
for i = 0, 3 do
  local row = list .. "/member" .. i .. "_btn"
  add({ path = row, kind = "button", x = 8, y = 8 + i * rowHeight, w = 284, h = rowHeight - 6,
        label = "", command = "OnItemClick", args = tostring(i < 3 and i or -1) })
  add({ path = row .. "/name_txt", kind = "text", x = 8, y = 4, w = 180, h = 22, size = 16,
        label = "" })
  add({ path = row .. "/rank_txt", kind = "text", x = 192, y = 4, w = 84, h = 22, size = 14,
        colour = 0xFFE0C060, label = "" })
  add({ path = row .. "/race_txt", kind = "text", x = 8, y = 30, w = 130, h = 20, size = 13,
        colour = 0xFFB8C4D0, label = "" })
  add({ path = row .. "/hero_txt", kind = "text", x = 142, y = 30, w = 134, h = 20, size = 13,
        colour = 0xFFB8C4D0, label = "" })
end
add({ path = list .. "/hero_btn", kind = "button", x = 8, y = 4 * rowHeight + 16, w = 284, h = 40,
      label = "Choose hero", command = "OnHeroClick" })

-- The fourth row is the unknown-member placeholder: its name is all it shows (and the calls
-- take at most 32 values).
local populate = {}
for i = 0, 3 do
  local row = list .. "/member" .. i .. "_btn"
  local base = i * 10
  local function set(child, value)
    populate[#populate + 1] = { op = "setText", target = row .. child, text = "$" .. (base + value) }
  end
  set("/name_txt", 1)
  if i < 3 then
    set("/race_txt", 2)
    set("/hero_txt", 3)
    set("/rank_txt", 5)
  end
end

panel = {
  name = "party_panel",
  width = 1024,
  height = 768,
  rate = 30,
  background = 0x00000000,
  widgets = widgets,
  calls = { "Receive_PopulateList", "Receive_UpdateVoice" },
  events = { "OnItemClick", "OnHeroClick" },
  functions = { Receive_PopulateList = populate },
}
