-- The intro of "Ash Fields": a description run by `nistool make` into ash_fields_intro.nis
-- (docs/formats/cinematicdescription.md). Rebuild with
--   nistool make data/GameAssets/Data/Maps/ash_fields_intro.nis.lua \
--                data/GameAssets/Data/Maps/ash_fields_intro.nis
-- Four seconds at 8 frames a second: the sweep camera glides in from the south-east over the
-- plain, looking at the ground before the eastern start (30, 0, 5); at 2.5 s the view cuts to
-- the fixed camera on the eastern bunker (34, 0, 12). Rotations are the transform's Euler
-- angles in degrees (x, y, z), each key's chosen to aim the view and keep the horizon level.
-- The picture comes up from black from the first frame on; the title card ramps in at 0.75 s
-- and out at 3 s. The eastern watch squad stays on the field when the cinematic ends.
--
-- Meanwhile a leader of the ordovar quarry line (the second player's race) walks 10 m west
-- over the open ground south-west of the eastern start, from (32, 0, -4) to (22, 0, -4), clear
-- of the runners' ways north and west, and stays there: at the end the squad "intro_quarry"
-- (sbps\ordovar\quarry_line) is made for the second player where it stands. The master
-- sound (the drone, group "NIS", from 0 s) keeps the cinematic's clock; a chime marks the cut
-- and the music's three notes start at 0.75 s (scripts/make-cinematic-tones.py). The sky turns
-- by 20 degrees over the four seconds. At 1.125 s the scenario's Intro_Triggered() runs
-- (ash_fields.vesk); at 2 s a dust ring rises at the locator "intro_dust" beside the walk's end
-- while a physics impulse goes out there; at 3.25 s a blast digs a small crater at
-- "intro_blast", far out in the east (60, 0, 30), away from every unit. The last half second
-- shows the test-pattern clip "ash_fields_intro_clip" (data/GameAssets/Data/movies).
Cinematic =
{
	frameRate = 8,
	length = 4.0,
	streams =
	{
		{
			kind = "Camera", id = 1, name = "intro_sweep",
			transform =
			{
				{ time = 0.0, position = { 75, 30, -30 }, rotation = { 16.6, -55.5, 22.6 } },
				{ time = 1.25, position = { 62, 24, -8 }, rotation = { 12.4, -71.5, 32.8 } },
				{ time = 2.5, position = { 50, 18, 14 }, rotation = { -15.1, -109.2, 36.8 } },
			},
			fov = { { time = 0.0, value = 55 }, { time = 2.5, value = 40 } },
			near = { { time = 0.0, value = 1 } },
			far = { { time = 0.0, value = 600 } },
		},
		{
			kind = "Camera", id = 2, name = "intro_hold",
			transform = { { time = 0.0, position = { 44, 8, 24 }, rotation = { -20.5, -136.9, 18.1 } } },
			fov = { { time = 0.0, value = 45 } },
			near = { { time = 0.0, value = 0.5 } },
			far = { { time = 0.0, value = 400 } },
		},
		{
			kind = "CameraCut", id = 3,
			cuts =
			{
				{ time = 0.0, camera = "intro_sweep" },
				{ time = 2.5, camera = "intro_hold" },
			},
		},
		{
			kind = "CameraFade", id = 4,
			fades =
			{
				{ time = 0.0, colour = 0xFF000000, duration = 0.0 },
				{ time = 0.125, colour = 0x00000000, duration = 1.0 },
			},
			cards =
			{
				{ time = 0.75, cards = { { image = "art/cinematics/ash_fields_title",
					centre = { 0, -0.6 }, size = { 0.5, 0.125 }, from = 0, to = 1, ramp = 0.5 } } },
				{ time = 3.0, cards = { { image = "art/cinematics/ash_fields_title",
					centre = { 0, -0.6 }, size = { 0.5, 0.125 }, from = 1, to = 0, ramp = 0.5 } } },
			},
		},
		{
			kind = "Locator", id = 5, name = "intro_dust",
			transform = { { time = 0.0, position = { 18, 0, -6 }, rotation = { 0, 0, 0 } } },
		},
		{
			kind = "Locator", id = 6, name = "intro_blast",
			transform = { { time = 0.0, position = { 60, 0, 30 }, rotation = { 0, 0, 0 } } },
		},
		{
			kind = "Actor", id = 7, name = "intro_quarry_leader",
			blueprint = "art\\races\\ordovar\\troops\\quarry_slinger",
			remain = true, snap = true,
			designation = { ebp = "ebps\\ordovar\\quarry_slinger", squad = "intro_quarry",
				player = 1, squadLeader = true },
			transform =
			{
				{ time = 0.5, position = { 32, 0, -4 }, rotation = { 0, -90, 0 }, mode = "linear" },
				{ time = 3.0, position = { 22, 0, -4 }, rotation = { 0, -90, 0 }, mode = "linear" },
			},
		},
		{
			kind = "Sound", id = 8, name = "intro_master", group = "NIS",
			sounds =
			{
				{ time = 0.0, sound = "nis/ash_fields_intro_drone" },
				{ time = 2.5, sound = "nis/ash_fields_intro_chime" },
			},
			volume = { { time = 0.0, value = 1 } },
		},
		{
			kind = "Sound", id = 9, name = "intro_music", group = "Music", fadeOut = 1.0,
			sounds = { { time = 0.75, sound = "nis/ash_fields_intro_theme" } },
			volume = { { time = 0.0, value = 0.8 } },
		},
		{
			kind = "Movie", id = 10, name = "intro_clip", movie = "ash_fields_intro_clip",
			events = { { time = 3.5, action = "start" }, { time = 4.0, action = "stop" } },
			opacity = { { time = 0.0, value = 1 } },
		},
		{
			kind = "Atmosphere", id = 11,
			settings =
			{
				{ property = "Sky Rotation", keys = { { time = 0.0, value = 0, mode = "linear" },
					{ time = 4.0, value = 20, mode = "linear" } } },
			},
		},
		{
			kind = "Effect", id = 12, name = "intro_dust_ring", fx = "dust_ring",
			transform = { { time = 0.0, position = { 18, 0, -6 }, rotation = { 0, 0, 0 } } },
			triggers = { { time = 2.0, slot = 0 } },
		},
		{
			kind = "SimTrigger", id = 13,
			vesk = { { time = 1.125, text = "Intro_Triggered()" } },
			pointTriggers =
			{
				{ time = 2.0, locator = "intro_dust", commands =
				{
					{ id = "PhSI", label = "Physics Sphere Impulse", parameters =
					{
						{ name = "Radius", float = 6 },
						{ name = "CenterStrength", float = 40 },
						{ name = "OuterStrength", float = 5 },
					} },
				} },
			},
			explosions =
			{
				{ time = 3.25, locator = "intro_blast", radius = 4, commands =
				{
					{ id = "Dfrm", label = "Deformation", parameters =
					{
						{ name = "Radius", float = 3 },
						{ name = "DeformFilename", file = "crater_small" },
						{ name = "SplatFilename", file = "" },
						{ name = "DeformVerticalScale", float = 1 },
						{ name = "Rotation", float = 0 },
						{ name = "CoverType", int = 0 },
					} },
				} },
			},
		},
	},
	remainSquads =
	{
		{ squad = "intro_watch", blueprint = "sbps\\pvp\\vendrakes\\ember_watch",
		  group = "intro_watch", player = 0 },
		{ squad = "intro_quarry", blueprint = "sbps\\ordovar\\quarry_line",
		  group = "intro_quarry", player = 1 },
	},
}
