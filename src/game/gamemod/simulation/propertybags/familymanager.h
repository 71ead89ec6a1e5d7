#pragma once

// The family type-name tables: vocabularies of type names that the game data defines once for
// every blueprint (modifier kinds, cover types, unit classes, armour...). Blueprint readers turn
// a type name into its index in its family (FindFamilyTypeIndex) and keep the index.
//
// The tables are read from "attributes.attr" (or its binary form "attributes.attrb") in the
// blueprint folder: one table per family, labelled with the family name, whose string entries
// are the type names in order (docs/formats/attrib.md). The first 17 families are always the
// predefined ones, in the order of FamilyManager::Family, each with its default type name.
// One instance exists from the mod start-up's "Family Manager" entry to its unload.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct FamilyTable
{
    int32_t defaultIndex = -1;  // -1 until loaded, and for a family without names
    const char* defaultName = nullptr;
    std::string familyName;              // at most 255 bytes
    std::vector<std::string> typeNames;  // in file order, each at most 255 bytes
    bool predefined = false;
};

// The index of the first type name equal to `name` ignoring ASCII case; -1 when none is (and
// for an empty name).
int32_t FindFamilyTypeIndex(const FamilyTable& family, std::string_view name);
// The index of the type name in the loaded manager's family; -1 without a manager, without the
// family or without the name.
int32_t FindFamilyTypeIndex(int32_t family, std::string_view name);

class FamilyManager
{
public:
    enum Family : int32_t
    {
        kTypeModifier = 0,
        kTypeCover,
        kTypeConstructionMenu,
        kHoldType,
        kTypeUnitClass,
        kTypeWeaponAnimState,
        kTypeCollisionProjectile,
        kTypeCamouflage,
        kTypeAbilitySuper,
        kSharedTimers,
        kTypeAttentionClass,
        kTypeArmour,
        kExtremeKillIds,
        kSquadType,
        kWargearTag,
        kSimVariable,
        kUnitWargearDropType,
        kPredefinedCount,
    };
    static constexpr size_t kMaxNameLength = 255;
    static constexpr const char* kFileName = "attributes";

    // Makes the global instance and loads it from the folder (an aliased path ending in a
    // separator). False, and no instance, when the family file is missing or does not read:
    // without it no type name would resolve (a content error says why).
    static bool Create(const std::string& folder);
    static FamilyManager* Instance();
    static void Destroy();

    FamilyManager();

    // Reads the tables; false (with the reason) when the file is missing or does not read.
    bool Load(const std::string& folder, std::string& error);

    size_t GetFamilyCount() const { return m_families.size(); }
    // Index below GetFamilyCount.
    const FamilyTable& GetFamily(size_t index) const { return m_families[index]; }
    // 0 for an index beyond the families.
    size_t GetTypeCount(size_t familyIndex) const;

    // Among the predefined families, by name ignoring ASCII case; -1 when none matches.
    int32_t FindFamily(std::string_view name) const;
    // The same test, for the script function "FamilyManager_GetFamilyTypeIndex": the number of
    // predefined families (17) when none matches.
    int32_t FindFamilyIndex(std::string_view name) const;

private:
    void ResetPredefined();
    void AddTable(std::string_view name, std::vector<std::string> names);

    std::vector<FamilyTable> m_families;
};
