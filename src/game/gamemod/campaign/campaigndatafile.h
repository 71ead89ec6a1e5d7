#pragma once

// Reading one campaign data file (tuning, description, planets, default profile, missions,
// goals, events, accolades). The file runs as data: in the given state, which should be fresh
// (`Velloc state("", false)`), prepared with ConfigureCampaignDataState, under the data
// loader's limits and without os, io, load* or require; precompiled chunks are refused.

class Velloc;

// False when the file does not open or does not run; nothing is reported.
bool LoadCampaignDataFile(Velloc& state, const char* path);
