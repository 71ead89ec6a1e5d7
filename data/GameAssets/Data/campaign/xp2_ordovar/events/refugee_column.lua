-- A column of quarry folk asks for an escort across the ash; it may come twice at most.

refugee_column = {
	max_repeat_count = 2,
}
