#pragma once

// The fuzz targets' entries in the ordinary build's replay program (fuzz/CMakeLists.txt
// generates the table).
#include <cstddef>
#include <cstdint>

struct FuzzEntry
{
    const char* name;
    int (*run)(const uint8_t* data, size_t size);
};

extern const FuzzEntry kFuzzEntries[];
extern const size_t kFuzzEntryCount;
