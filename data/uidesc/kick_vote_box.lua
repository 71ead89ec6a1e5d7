-- The kick vote another player started: a title, then two rows, the initiator above the
-- accused, each with its column titles, the player's name, the ping (one of three texts by
-- speed), the lag seconds and the complaints, and a button that votes to kick that player.
-- The box is drawn for a screen 1600 pixels wide and sits at the top-left corner; the panel
-- scales it down on smaller screens. The buttons raise "OnRelease" with their own paths.
-- `uidesc data/uidesc/kick_vote_box.lua
-- data/GameAssets/Data/UI/movies/message_boxes/kick_vote_box.uid` makes the description.
local widgets = {
  { path = "/title_txt", kind = "text", x = 16, y = 12, w = 688, h = 28, size = 18 },
}
local function add(widget)
  widgets[#widgets + 1] = widget
end

local columns = { { "name", 16, 232 }, { "ping", 256, 104 }, { "lagtime", 368, 104 },
                  { "complaints", 480, 104 } }
local speeds = { { "slow", 0xFFD04040 }, { "medium", 0xFFD0B040 }, { "fast", 0xFF40C060 } }
for row = 1, 2 do
  local n = "" .. row
  local top = 52 + (row - 1) * 120
  for _, column in ipairs(columns) do
    add({ path = "/" .. column[1] .. n .. "_title_txt", kind = "text", x = column[2], y = top,
          w = column[3], h = 20, size = 12 })
  end
  add({ path = "/name" .. n .. "_txt", kind = "text", x = 16, y = top + 24, w = 232, h = 24,
        size = 14 })
  add({ path = "/ping" .. n .. "_mc", kind = "clip", x = 256, y = top + 24, w = 104, h = 24 })
  for _, speed in ipairs(speeds) do
    add({ path = "/ping" .. n .. "_mc/" .. speed[1] .. "_txt", kind = "text", x = 0, y = 0,
          w = 104, h = 24, size = 14, colour = speed[2] })
  end
  add({ path = "/lagtime" .. n .. "_txt", kind = "text", x = 368, y = top + 24, w = 104,
        h = 24, size = 14 })
  add({ path = "/complaints" .. n .. "_txt", kind = "text", x = 480, y = top + 24, w = 104,
        h = 24, size = 14 })
  local button = "/player" .. n .. "_btn"
  add({ path = button, kind = "button", x = 16, y = top + 56, w = 688, h = 48,
        command = "OnRelease", args = button })
  add({ path = button .. button .. "_txt", kind = "text", x = 8, y = 12, w = 672, h = 24,
        size = 14 })
end

panel = {
  name = "kick_vote_box",
  width = 720,
  height = 300,
  rate = 30,
  background = 0xE0181C24,
  widgets = widgets,
  events = { "OnRelease" },
}
