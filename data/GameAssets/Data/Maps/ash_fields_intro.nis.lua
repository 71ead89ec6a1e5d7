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
	},
	remainSquads =
	{
		{ squad = "intro_watch", blueprint = "sbps\\pvp\\vendrakes\\ember_watch",
		  group = "intro_watch", player = 0 },
	},
}
