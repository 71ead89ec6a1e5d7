-- The campaign debriefing: the result pictures and headers ("opening" plays them), the mission
-- pages of a victory ("mission_complete", with the boss and the reward, which raises
-- "OnRewardPanelShown" once it is in) and of a defeat ("emergency_extraction"), four squad
-- summaries with experience, level-up marks and four attributes with their gains, the wargear
-- rows with their arrows, the continue, restart and quick-load buttons, and the co-operative
-- guest's reward. "/debriefing/body" parks at
-- "results"; "summary_fade_in" plays the summary in and raises "OnSquadSummaryFadeIn".
-- "/fade_to_black" parks at "opened"; "closing" plays the close and raises
-- "OnDebriefingCloseAnimEnd". The panel holds every timeline until its binding plays it.
-- `uidesc data/uidesc/debriefing.lua data/GameAssets/Data/UI/movies/debriefing.uid` makes the
-- description.
local widgets = {}
local function add(widget)
  widgets[#widgets + 1] = widget
end
local function text(path, x, y, w, h, size)
  add({ path = path, kind = "text", x = x, y = y, w = w, h = h, size = size or 14 })
end
-- A picture widget: its clip (with the "opening" timeline when asked) and the "/image" clip
-- the picture loads into.
local function picture(path, x, y, w, h, opens)
  local clip = { path = path, kind = "clip", x = x, y = y, w = w, h = h }
  if opens then
    clip.frames = 30
    clip.labels = { opening = 2 }
  end
  add(clip)
  add({ path = path .. "/image", kind = "image", x = 0, y = 0, w = w, h = h,
        image = "data:ui/textures/generic/placeholder" })
end
local function two(n)
  if n < 10 then
    return "0" .. n
  end
  return "" .. n
end
add({ path = "/debriefing", kind = "box", x = 0, y = 0, w = 1024, h = 768, colour = 0xF0101418,
      label = "", frames = 30, labels = { opening = 2 } })
local results = { "standard_victory", "standard_defeat", "light_victory", "light_defeat" }
for i = 1, #results do
  picture("/debriefing/" .. results[i], 0, 0, 1024, 120, true)
end
picture("/debriefing/header_victory", 312, 16, 400, 80, true)
picture("/debriefing/header_defeat", 312, 16, 400, 80, true)

local body = "/debriefing/body"
add({ path = body, kind = "clip", x = 32, y = 128, w = 960, h = 608, frames = 40,
      labels = { results = 1, summary_fade_in = 2 }, endCommand = "OnSquadSummaryFadeIn" })
add({ path = body .. "/continue_btn", kind = "button", x = 780, y = 560, w = 160, h = 40,
      label = "Continue" })
add({ path = body .. "/restart_btn", kind = "button", x = 600, y = 560, w = 160, h = 40,
      label = "Restart" })
add({ path = body .. "/quick_load_btn", kind = "button", x = 420, y = 560, w = 160, h = 40,
      label = "Quick load" })

local function missionPage(page, reward)
  add({ path = page, kind = "clip", x = 0, y = 0, w = 960, h = 540, frames = 30,
        labels = { opening = 2 } })
  text(page .. "/mission_title_txt", 0, 0, 960, 40, 28)
  text(page .. "/boss_name_txt", 240, 60, 480, 28, 20)
  text(page .. "/boss_title_txt", 240, 92, 480, 24, 16)
  picture(page .. "/boss_image", 16, 60, 200, 200)
  if reward then
    add({ path = page .. "/reward_mc", kind = "clip", x = 240, y = 300, w = 480, h = 120,
          frames = 30, labels = { opening = 2 }, endCommand = "OnRewardPanelShown" })
    add({ path = page .. "/reward_mc/reward_hit_area", kind = "box", x = 0, y = 0, w = 480,
          h = 120, colour = 0x40FFFFFF, label = "" })
    picture(page .. "/reward_mc/reward_panel/item_icon", 8, 8, 104, 104)
    text(page .. "/reward_mc/reward_panel/item_name_txt", 120, 40, 352, 28, 18)
  end
end
missionPage(body .. "/mission_complete", true)
missionPage(body .. "/emergency_extraction", false)

add({ path = "/debriefing/header_squad_summary", kind = "clip", x = 32, y = 100, w = 960, h = 28 })
for i = 0, 3 do
  local squad = body .. "/squad_summary/squad_" .. two(i)
  add({ path = squad, kind = "clip", x = i * 240, y = 0, w = 232, h = 400 })
  text(squad .. "/name", 0, 0, 232, 24, 16)
  picture(squad .. "/portrait", 0, 28, 232, 120)
  add({ path = squad .. "/xp", kind = "bar", x = 0, y = 152, w = 232, h = 10,
        colour = 0xFFD0A040 })
  text(squad .. "/xp/xp_text", 0, 12, 160, 20)
  text(squad .. "/xp/level_text", 160, 12, 72, 20)
  add({ path = squad .. "/lvl_up_back", kind = "box", x = 0, y = 188, w = 232, h = 24,
        colour = 0x80D0A040, label = "" })
  add({ path = squad .. "/lvl_up_arrows", kind = "clip", x = 200, y = 188, w = 32, h = 24 })
  add({ path = squad .. "/new_attr", kind = "clip", x = 0, y = 220, w = 232, h = 160,
        frames = 30, labels = { begin = 2 } })
  for a = 0, 3 do
    text(squad .. "/attr_" .. a, 0, 220 + a * 40, 160, 20)
    text(squad .. "/new_attr/attr_" .. a .. "/attr_shadow/attr_txt", 161, a * 40 + 1, 70, 20)
    text(squad .. "/new_attr/attr_" .. a .. "/attr/attr_txt", 160, a * 40, 70, 20)
  end
end
local wargear = body .. "/squad_summary/wargear"
add({ path = wargear .. "/wargear_items", kind = "clip", x = 48, y = 420, w = 864, h = 64,
      frames = 30, labels = { right_press = 2 } })
for j = 0, 5 do
  picture(wargear .. "/wargear_items/incoming_set/wargear_" .. two(j), j * 72, 0, 64, 64)
  picture(wargear .. "/wargear_items/outgoing_set/wargear_" .. two(j), 432 + j * 72, 0, 64, 64)
end
add({ path = wargear .. "/arrow_btn_l", kind = "button", x = 0, y = 436, w = 40, h = 32,
      label = "<" })
add({ path = wargear .. "/arrow_btn_r", kind = "button", x = 920, y = 436, w = 40, h = 32,
      label = ">" })

add({ path = "/coop_wargear", kind = "box", x = 262, y = 234, w = 500, h = 300,
      colour = 0xF0283442, label = "" })
add({ path = "/coop_wargear/continue_button", kind = "button", x = 170, y = 244, w = 160,
      h = 40, label = "Continue" })
picture("/coop_wargear/item_icon", 16, 16, 104, 104)
text("/coop_wargear/item_name_txt", 136, 40, 348, 28, 18)
text("/coop_wargear/first_paragraph", 16, 136, 468, 96, 14)

add({ path = "/fade_to_black", kind = "clip", x = 0, y = 0, w = 1024, h = 768, frames = 30,
      labels = { opened = 1, closing = 2 }, endCommand = "OnDebriefingCloseAnimEnd" })

panel = {
  name = "debriefing",
  width = 1024,
  height = 768,
  background = 0x00000000,
  widgets = widgets,
  calls = { "StartSquadXPAnimation", "StartAttributeIncreaseSounds" },
  events = { "OnRewardPanelShown", "OnDebriefingCloseAnimEnd", "OnSquadSummaryFadeIn" },
}
