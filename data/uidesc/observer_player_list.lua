-- The observer's player list: six player rows (portrait, build queue, resource bars, name,
-- ally, enemy and team backgrounds, the resource box with rank, and seven mini portraits) and
-- the unit-info area of the watched selection (portrait, health, energy, experience, texts,
-- upgrade queue, wargear, squad size). The stage is drawn for a screen 1200 pixels high and
-- sits at the bottom-right corner. `uidesc data/uidesc/observer_player_list.lua
-- data/GameAssets/Data/UI/movies/hud/observer_player_list.uid` makes the description.
local widgets = {}
local function add(widget)
  widgets[#widgets + 1] = widget
end
local function two(n)
  if n < 10 then
    return "0" .. n
  end
  return "" .. n
end
-- A progress dial: 101 frames, resting at the first.
local function dial(path, x, y, w, h)
  add({ path = path, kind = "clip", x = x, y = y, w = w, h = h, frames = 101 })
end
-- A picture widget: its clip and the "/image" clip the picture loads into.
local function picture(path, x, y, w, h, image)
  add({ path = path, kind = "clip", x = x, y = y, w = w, h = h })
  add({ path = path .. "/image", kind = "image", x = 0, y = 0, w = w, h = h, image = image })
end

local teamColours = { 0xFF3060C0, 0xFFC03030, 0xFF30A040, 0xFFC0A020, 0xFF8040C0, 0xFF20A0A0 }

add({ path = "/player_list_mc", kind = "clip", x = 0, y = 0, w = 440, h = 1000 })
add({ path = "/player_list_mc/minimize_btn", kind = "button", x = 404, y = 4, w = 32, h = 24,
      label = "_" })
add({ path = "/player_list_mc/info_toggle_btn", kind = "button", x = 368, y = 4, w = 32, h = 24,
      label = "i" })

for slot = 0, 5 do
  local row = "/player_list_mc/slot" .. two(slot)
  add({ path = row, kind = "clip", x = 0, y = 32 + slot * 100, w = 440, h = 96 })
  add({ path = row .. "/bg_ally", kind = "box", x = 0, y = 0, w = 236, h = 96,
        colour = 0xC0203858, label = "" })
  add({ path = row .. "/bg_enemy", kind = "box", x = 0, y = 0, w = 236, h = 96,
        colour = 0xC0582020, label = "" })
  for team = 0, 5 do
    add({ path = row .. "/bg_team" .. two(team), kind = "box", x = 0, y = 0, w = 4, h = 96,
          colour = teamColours[team + 1], label = "" })
  end
  add({ path = row .. "/tier_indicator", kind = "box", x = 216, y = 4, w = 16, h = 16,
        colour = 0xFFD0A040, label = "" })
  add({ path = row .. "/portrait", kind = "button", x = 8, y = 4, w = 56, h = 56 })
  add({ path = row .. "/queue_btn00", kind = "button", x = 68, y = 4, w = 32, h = 32 })
  dial(row .. "/queue_btn00/producing", 0, 0, 32, 32)
  add({ path = row .. "/unit_name", kind = "text", x = 104, y = 4, w = 108, h = 18, size = 13 })
  add({ path = row .. "/resource_requisition", kind = "bar", x = 104, y = 26, w = 108, h = 6,
        colour = 0xFFC0A040 })
  add({ path = row .. "/resource_power", kind = "bar", x = 104, y = 36, w = 108, h = 6,
        colour = 0xFF40A0D0 })
  add({ path = row .. "/resource_zeal", kind = "bar", x = 104, y = 46, w = 108, h = 6,
        colour = 0xFFC04040 })
  for i = 0, 6 do
    local mini = row .. "/multi_select/mini_portrait" .. two(i)
    add({ path = mini, kind = "button", x = 8 + i * 32, y = 64, w = 28, h = 28 })
    add({ path = mini .. "/health", kind = "bar", x = 0, y = 24, w = 28, h = 4 })
    picture(mini .. "/selection_highlight", 0, 0, 28, 28, "data:ui/textures/hud/selection_highlight")
  end
  local box = row .. "/resources"
  add({ path = box, kind = "clip", x = 240, y = 0, w = 200, h = 96 })
  add({ path = box .. "/bg_ally", kind = "box", x = 0, y = 0, w = 200, h = 96,
        colour = 0xC0203858, label = "" })
  add({ path = box .. "/bg_enemy", kind = "box", x = 0, y = 0, w = 200, h = 96,
        colour = 0xC0582020, label = "" })
  for team = 0, 5 do
    add({ path = box .. "/bg_team" .. two(team), kind = "box", x = 196, y = 0, w = 4, h = 96,
          colour = teamColours[team + 1], label = "" })
  end
  add({ path = box .. "/tier_indicator", kind = "box", x = 176, y = 4, w = 16, h = 16,
        colour = 0xFFD0A040, label = "" })
  local texts = {
    { "requisition_text", 8, 4 }, { "requisition_rate_text", 88, 4 }, { "power_text", 8, 24 },
    { "power_rate_text", 88, 24 }, { "pop_cap_text", 8, 44 }, { "grakka_text", 88, 44 },
  }
  for _, text in ipairs(texts) do
    add({ path = box .. "/resources/" .. text[1], kind = "text", x = text[2], y = text[3], w = 76,
          h = 18, size = 12 })
  end
  add({ path = box .. "/trueskill_rank", kind = "text", x = 8, y = 68, w = 100, h = 20, size = 12 })
  add({ path = box .. "/trueskill_rank_num", kind = "text", x = 112, y = 68, w = 60, h = 20,
        size = 12 })
end

local info = "/player_list_mc/unit_info_mc"
add({ path = info, kind = "clip", x = 0, y = 640, w = 440, h = 340 })
add({ path = info .. "/portrait", kind = "button", x = 8, y = 8, w = 120, h = 144 })
add({ path = info .. "/status_bars/health", kind = "bar", x = 8, y = 160, w = 120, h = 12,
      colour = 0xFF40C040 })
add({ path = info .. "/status_bars/health/amount_txt", kind = "text", x = 0, y = 0, w = 120,
      h = 12, size = 10 })
add({ path = info .. "/status_bars/energy", kind = "bar", x = 8, y = 176, w = 120, h = 12,
      colour = 0xFF4080E0 })
add({ path = info .. "/status_bars/energy/amount_txt", kind = "text", x = 0, y = 0, w = 120,
      h = 12, size = 10 })
add({ path = info .. "/xp_bar2", kind = "bar", x = 8, y = 192, w = 120, h = 8,
      colour = 0xFF806020 })
add({ path = info .. "/xp_bar", kind = "bar", x = 8, y = 192, w = 120, h = 8,
      colour = 0xFFE0C040 })
add({ path = info .. "/xp_text", kind = "text", x = 8, y = 204, w = 120, h = 16, size = 12 })
add({ path = info .. "/selection_text", kind = "clip", x = 140, y = 8, w = 292, h = 96 })
local lines = { "unit_name", "unit_type", "unit_owner", "unit_level" }
for i, name in ipairs(lines) do
  add({ path = info .. "/selection_text/" .. name, kind = "text", x = 0, y = (i - 1) * 24,
        w = 292, h = 22, size = i == 1 and 18 or 14 })
end
add({ path = info .. "/unit_upgrade_queue", kind = "button", x = 140, y = 112, w = 48, h = 48 })
dial(info .. "/unit_upgrade_queue/producing", 0, 0, 48, 48)
local wargear = { "equipped_weapon", "equipped_armor", "equipped_accessory" }
for i, name in ipairs(wargear) do
  add({ path = info .. "/enemy_panel/" .. name, kind = "button", x = 196 + (i - 1) * 56,
        y = 112, w = 48, h = 48 })
end
add({ path = info .. "/squad_partial", kind = "clip", x = 140, y = 172, w = 140, h = 24 })
add({ path = info .. "/squad_full", kind = "clip", x = 140, y = 172, w = 140, h = 24 })
add({ path = info .. "/squad_partial/text", kind = "text", x = 0, y = 0, w = 140, h = 24,
      size = 14, colour = 0xFFE0C040 })
add({ path = info .. "/squad_full/text", kind = "text", x = 0, y = 0, w = 140, h = 24,
      size = 14 })
add({ path = info .. "/tier_indicator", kind = "box", x = 408, y = 8, w = 24, h = 24,
      colour = 0xFFD0A040, label = "" })

panel = {
  name = "observer_player_list",
  width = 440,
  height = 1000,
  rate = 30,
  background = 0x00000000,
  widgets = widgets,
}
