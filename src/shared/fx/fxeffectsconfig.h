#pragma once

// The level-of-detail tables of the effects, per density level 0 (low) to 3 (ultra): near and
// far distance, render limit, object limit and the highest level of detail objects are made at.
// The built-in values hold until "data:config/EffectsConfig.lua" replaces them: its global
// "FXLODSettings" is a list of records
//
//   { settingName = "high", nearDist = 46, farDist = 100, renderLimit = 1000,
//     objLimit = 6000, maxLOD = "high" }
//
// read in list order up to the first missing or incomplete record; a record of a level that is
// named twice replaces the earlier one. Values outside kMaxDistance and the limit bounds are
// clamped, so that squared distances fit 32 bits and the object pool stays bounded.

#include <array>
#include <cstdint>
#include <string_view>

struct FXLodTables
{
    static constexpr int32_t kLevels = 4;
    // The largest distance whose square fits an int32.
    static constexpr int32_t kMaxDistance = 46340;
    static constexpr int32_t kMaxRenderLimit = 1000000;
    static constexpr int32_t kMaxObjectLimit = 100000;
    // More records than this are not read.
    static constexpr int32_t kMaxRecords = 64;

    std::array<int32_t, kLevels> nearDistance{46, 46, 46, 46};
    std::array<int32_t, kLevels> farDistance{100, 100, 100, 100};
    std::array<int32_t, kLevels> renderLimit{200, 500, 1000, 2000};
    std::array<int32_t, kLevels> objectLimit{2000, 4000, 6000, 10000};
    std::array<int32_t, kLevels> maxLevel{2, 4, 4, 4};

    friend bool operator==(const FXLodTables&, const FXLodTables&) = default;
};

// "low" 0, "medium" 1, "high" 2, "ultra" 3; any other name 4.
int32_t FXDensityLevelFromName(std::string_view name);
// "none" 0, "low" 1, "medium" 2, "lowmedium" 3, "high" 4, "lowhigh" 5, "mediumhigh" 6; any
// other name 4.
int32_t FXMaxLodFromName(std::string_view name);

// The clamps of the tables' values.
int32_t FXClampDistance(int32_t value);
int32_t FXClampRenderLimit(int32_t value);
int32_t FXClampObjectLimit(int32_t value);

// Reads the settings file into the tables; the number of records applied. A file that does
// not load changes nothing silently; one without a first complete record is traced and
// changes nothing.
int32_t FXLoadEffectsConfig(const char* path, FXLodTables& tables);
