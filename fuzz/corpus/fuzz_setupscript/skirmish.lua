function SCRIPT_Before()
    SetGameSkirmish('ashen_ridge')
    SetRandomSeed(7)
    SetGameOption('ABCD', 1)
    AddWinCondition('annihilate')
    Record('fuzz')
end
function SCRIPT_Connect()
    for i = 0, GetPlayerCount() - 1 do
        SetPlayerRace(i, 'ordovar')
        SetPlayerTeam(i, i)
        SetPlayerAIDifficulty(i, 2)
        SetPlayerReady(i)
    end
    local name = GetGameScenario()
    assert(name:match('^(%a+)_') == 'ashen')
end
