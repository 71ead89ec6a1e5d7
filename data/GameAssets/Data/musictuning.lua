-- How strongly the fighting near the camera drives the combat music (our own sample content).
-- Read once when a match's interface starts; see docs/formats/musictuning.md.

combat_factor = 0.5
filter_factor = 0.1
min_distance = 60
max_distance = 200
