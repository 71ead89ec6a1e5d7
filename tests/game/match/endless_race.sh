# Sourced by the match tests that play the sample match past its scripted end: in a copy of
# the sample data (the working folder), the scenario's race to the gate no longer ends the
# match. Declaring the winning team kills the others' players, and a killed player's end ends
# the match too, so that call goes as well. Exits when the script has changed and the lines
# are not found.
script=GameAssets/Data/Maps/FreeForAll/ash_fields.vesk
sed -i -e 's/^\tWorld_SetGameOver()$/\t-- the game goes on/' \
  -e 's/^\tWorld_SetTeamWin(player, "ash_fields")$/\t-- nobody wins/' "$script"
grep -q "the game goes on" "$script" && grep -q "nobody wins" "$script" ||
  { echo "the scenario's game over was not removed"; exit 1; }
