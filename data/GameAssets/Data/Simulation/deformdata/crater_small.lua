-- A small shell crater (docs/formats/deformdata.md): an 8 x 8 bowl, 0.6 deep at its centre
-- with a low rim, added to the ground and bounded by the terrain's offset limit.
deform_data = {
	map_width = 8,
	map_height = 8,
	deform_type = "additive",
	limited = true,
	cover_kind = -1,
	cover_radius = 0,
	layers = {
		{
			0, 0, 0.085, 0.149, 0.149, 0.085, 0, 0,
			0, 0.149, -0.033, -0.167, -0.167, -0.033, 0.149, 0,
			0.085, -0.033, -0.3, -0.433, -0.433, -0.3, -0.033, 0.085,
			0.149, -0.167, -0.433, -0.567, -0.567, -0.433, -0.167, 0.149,
			0.149, -0.167, -0.433, -0.567, -0.567, -0.433, -0.167, 0.149,
			0.085, -0.033, -0.3, -0.433, -0.433, -0.3, -0.033, 0.085,
			0, 0.149, -0.033, -0.167, -0.167, -0.033, 0.149, 0,
			0, 0, 0.085, 0.149, 0.149, 0.085, 0, 0,
		},
	},
}
