# The sample match `make run` plays (scripts/run-match.sh): two computer players on the sample
# free-for-all map with the recording's scripted orders, until the scenario's race ends it.
SWEEP_INIT=scripts/match_record.lua
SWEEP_EXEC=scripts/match_save.lua
SWEEP_FIRST=5
SWEEP_STEP=5
SWEEP_RATE=8
