-- Plays the replay "survival" over the world saved at its frame 300 ("SAVE:survival_f300.sv",
-- written by the recorded run with scripts/survival_end.lua): every checksum from the saved
-- frame on is compared with the recorded one. Run from data/ after the recorded run:
--   afl2 -Init scripts/survival_resume.lua -exec scripts/end_match.lua -quitframe <frames>

function SCRIPT_Before()
    SetGamePlaybackFromSave("survival", "SAVE:survival_f300.sv")
end
