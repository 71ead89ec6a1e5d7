-- Plays the replay "match" over the world saved at its frame 50 ("SAVE:match_f50.sv", written
-- by the recorded run with scripts/match_save.lua): every checksum from the saved frame on is
-- compared with the recorded one. Run from data/ after the recorded run:
--   afl2 -Init scripts/match_resume.lua -exec scripts/end_match.lua

function SCRIPT_Before()
    SetGamePlaybackFromSave("match", "SAVE:match_f50.sv")
end
