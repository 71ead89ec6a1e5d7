-- A column of quarry folk asks for an escort across the ash; it may come twice at most.

refugee_column = {
	max_repeat_count = 2,
}

-- Where the column shelters and who escorts it.
local shelter = "cinder_hollow"
local escort = "sbps\\ordovar\\deepcut_captain"
local escort_experience = 150

-- The column comes on the second day, on the planet the player is on.
function refugee_column.MustExecuteNow()
	return Campaign_GetDay() == 2 and Campaign_GetCurrentEventPlanet() == Campaign_GetCurrentPlayerPlanet()
end

-- The refugees fill the hollow (no battle there while they shelter), the War Room hears of it
-- and the captain who led them in learns from the march.
function refugee_column.Execute()
	Campaign_SetLocationLocked(shelter, true)
	Campaign_AddNotification(7200160, "campaign/notifications/refugees_sheltered")
	Campaign_GrantExperienceToSquad(escort, escort_experience)
end
