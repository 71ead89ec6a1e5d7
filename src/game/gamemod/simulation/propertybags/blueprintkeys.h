#pragma once

// Keys other parts of the program read as constants, interned once when the blueprint kinds
// are registered (RegisterGameBagKinds): the dictionary and dca keys of effects, visuals and
// extensions, and the sync-kill ids with their lookup.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "engine/util/dcakey.h"
#include "engine/util/dictionary.h"

struct BlueprintKeys
{
    static constexpr size_t kSyncKillIdCount = 31;  // the empty id and "sk_id_01".."sk_id_30"

    Dictionary::Key effectTypes;  // "fxtypes", the effect type registry
    Dictionary::Key visualOff;    // "off"
    Dictionary::Key visualCube;   // "cube"
    dca::Key off;                 // switches an animator state variable off
    // The empty key, "sk_id_01" to "sk_id_30", then the invalid key that ends the array.
    std::array<dca::Key, kSyncKillIdCount + 1> syncKillIds{};
};

// Interned on the first call.
const BlueprintKeys& GetBlueprintKeys();

// The index (0 to 30) of a sync-kill id text; any other text gives 0 with the content message
// "Invalid sync kill ID: %s" naming `source`.
int32_t GetSyncKillIndex(std::string_view text, const char* source);
