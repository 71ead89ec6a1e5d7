-- Which animator state machines and variables the mission-editor commands offer for an
-- entity: only the names listed here (compared without case). Every string entry counts.
filter =
{
	dcaStateMachines =
	{
		"damage_state",
		"door_state",
		"turret_state",
	},
	dcaVariables =
	{
		"Health",
		"Velocity",
		"Heat",
	},
}
