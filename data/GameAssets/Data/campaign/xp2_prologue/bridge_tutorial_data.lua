-- The War Room's tutorial: three pages on the star map, the squads and the deployment
-- (docs/formats/bridge-tutorial.md).

bridge_tutorial_data = {
	{ page_title = 7200311, button_title = 7200312,
		widgets = {
			{ type = "text", data = 7200313, x_pos = 60, y_pos = 140 },
			{ type = "image", data = "arrow_head", x_pos = 620, y_pos = 140 },
		} },
	{ page_title = 7200314, button_title = 7200312,
		widgets = {
			{ type = "text", data = 7200315, x_pos = 60, y_pos = 140 },
		} },
	{ page_title = 7200316, button_title = 7200317,
		widgets = {
			{ type = "text", data = 7200318, x_pos = 60, y_pos = 140 },
		} },
}
