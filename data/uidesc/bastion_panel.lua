-- The survival mode's score HUD at the top-left corner: the score with its high-score glow,
-- the multiplier product (five digit texts), the timer, survival and capture-point multipliers
-- with their old and new numbers, the timer countdown (60 frames), the wave number, the wave
-- progress bar (frames 1 to 200 follow the wave; "reload_start" refills it), the next-wave and
-- wave-complete banners, the wave's portrait, and the survival, capture-point and six kill
-- kickers. Each animation's last frame raises the event its binding waits for. The
-- wave-complete banner raises "OnWaveCompleteAnimRetracted" when it has run. The stage is drawn
-- for a screen 1200 pixels high.
-- `uidesc data/uidesc/bastion_panel.lua data/GameAssets/Data/UI/movies/hud/bastion_panel.uid`
-- makes the description.
local widgets = {}
local function add(widget)
  widgets[#widgets + 1] = widget
end
local function text(path, x, y, w, h, size)
  add({ path = path, kind = "text", x = x, y = y, w = w, h = h, size = size or 16 })
end

add({ path = "/score_mc", kind = "box", x = 0, y = 0, w = 360, h = 56, colour = 0xC0181C24,
      label = "" })
add({ path = "/score_mc/highscore_glow_mc", kind = "box", x = 0, y = 0, w = 360, h = 4,
      colour = 0xFFF0C040, label = "", frames = 20, labels = { stop = 1, start = 2 } })
text("/score_mc/score_num/txt", 12, 8, 336, 40, 32)

add({ path = "/x_total_mc", kind = "clip", x = 0, y = 60, w = 360, h = 40, frames = 20,
      labels = { change = 2 }, endCommand = "OnMultiplierFlashAnimComplete" })
for i = 0, 4 do
  text("/x_total_mc/x_total_num" .. i .. "/txt", i * 72, 0, 68, 40, 24)
end

add({ path = "/x_timer_countdown_mc", kind = "box", x = 0, y = 104, w = 116, h = 6,
      colour = 0xFF40A0D0, label = "", frames = 60 })
add({ path = "/x_timer_mc", kind = "clip", x = 0, y = 112, w = 116, h = 40, frames = 20,
      labels = { x_timer_count_up = 2 } })
text("/x_timer_mc/new_txt_mc/txt", 0, 0, 116, 20)
text("/x_timer_mc/old_txt_mc/txt", 0, 20, 116, 20)

local function multiplier(group, number, x)
  add({ path = group, kind = "clip", x = x, y = 112, w = 116, h = 40, frames = 20,
        labels = { x_survival_add = 2, x_survival_minus = 11 } })
  text(group .. "/old_" .. number .. "_num/txt", 0, 0, 116, 20)
  text(group .. "/new_" .. number .. "_num/txt", 0, 20, 116, 20)
  for i = 1, 4 do
    text(group .. "/old_offset_" .. i .. "/txt", 0, 0, 116, 20)
  end
end
multiplier("/x_survival_mc", "survival", 122)
multiplier("/x_cpoint_mc", "cpoint", 244)

for k = 1, 6 do
  add({ path = "/kicker" .. k .. "_mc", kind = "clip", x = 380, y = (k - 1) * 28, w = 240, h = 24,
        frames = 45, labels = { kicker_start = 2 }, endCommand = "OnKickerAnimComplete" })
  text("/kicker" .. k .. "_mc/text_mc/txt", 0, 0, 240, 24)
end

add({ path = "/wave_num_top_mc", kind = "clip", x = 0, y = 160, w = 360, h = 28 })
text("/wave_num_top_mc/num_txt/txt", 0, 0, 360, 28, 20)
add({ path = "/pbar_mc", kind = "bar", x = 0, y = 192, w = 360, h = 10, colour = 0xFFC04040,
      frames = 230, labels = { reload_start = 201 }, endCommand = "OnBarRefillAnimComplete" })
add({ path = "/pbar_mc/pb_trail", kind = "box", x = 0, y = 0, w = 360, h = 10,
      colour = 0x80FFFFFF, label = "" })

add({ path = "/next_wave_mc", kind = "clip", x = 0, y = 210, w = 360, h = 60, frames = 60,
      labels = { next_wave = 2 }, endCommand = "OnNewWaveAnnounceAnimRetracted" })
text("/next_wave_mc/wave_mc/next_wave_num_txt", 0, 0, 360, 28, 20)
text("/next_wave_mc/wave_name/next_wave_name_txt", 0, 30, 360, 28, 18)
add({ path = "/wave_complete_mc", kind = "clip", x = 0, y = 210, w = 360, h = 60, frames = 60,
      labels = { wave_complete = 2, survival_bonus = 31, retract = 46 },
      endCommand = "OnWaveCompleteAnimRetracted" })
text("/wave_complete_mc/wave_complete_mc/wave_num_complete_txt", 0, 0, 360, 28, 20)
text("/wave_complete_mc/wave_name_mc/wave_name_complete_txt", 0, 30, 360, 28, 18)

add({ path = "/portrait_mc", kind = "clip", x = 0, y = 274, w = 96, h = 96, frames = 30,
      labels = { intro = 2, outro = 16 } })
add({ path = "/portrait_mc/portrait", kind = "clip", x = 0, y = 0, w = 96, h = 96 })
add({ path = "/portrait_mc/portrait/image", kind = "image", x = 0, y = 0, w = 96, h = 96,
      image = "data:ui/textures/generic/placeholder" })

add({ path = "/kicker_survival_mc", kind = "clip", x = 122, y = 156, w = 200, h = 24,
      frames = 45, labels = { kicker_lost_start = 2 } })
text("/kicker_survival_mc/text_mc/txt", 0, 0, 200, 24)
add({ path = "/kicker_cpoint_mc", kind = "clip", x = 244, y = 156, w = 200, h = 24, frames = 60,
      labels = { kicker_start = 2, kicker_lost_start = 31 },
      endCommand = "OnCaptureKickerAnimComplete" })
text("/kicker_cpoint_mc/text_mc/txt", 0, 0, 200, 24)

panel = {
  name = "bastion_panel",
  width = 640,
  height = 380,
  background = 0x00000000,
  widgets = widgets,
  calls = { "Receive_GetMovieClipWidth", "Receive_SetMovieClipWidth" },
  events = {
    "OnKickerAnimComplete", "OnWaveCompleteAnimEnded", "OnWaveCompleteAnimRetracted",
    "OnNewWaveAnnounceAnimRetracted", "OnBarRefillAnimComplete", "OnMultiplierFlashAnimComplete",
    "OnCaptureKickerAnimComplete",
  },
}
