-- The talking heads' speech timing (TalkingHeadPlayer, read in Data mode): the shortest and the
-- longest time in seconds a scripted line stays when the script gives no duration, and the
-- seconds each word gap of its text adds to the estimate.
PHS_minSpeechTime = 2.5
PHS_maxSpeechTime = 14.0
PHS_secsPerWord = 0.25
