#pragma once

// Which blueprints the match load's precache collects besides the scenario's own, by the
// game type of the match description:
// - campaign types: the campaign race's squad folders (kind 1), while a campaign is loaded;
// - survival types: the core entities and wargear (kind 2), and the core squads while the
//   survival manager is active;
// - any other type: per army slot the race's multiplayer entity and squad folders, under the
//   slot's online level and chapter (kind 0).
// File names are compared without case over the prefix's length.
//
// The thread that runs the game load.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/util/dictionary.h"
#include "game/game/src/gameobj/precache/precacheitemlist.h"
#include "game/gamemod/simulation/propertybags/wargear.h"

class GameInfo;
class PropertyBagGroupManager;

class PrecacheCollection
{
public:
    static constexpr size_t kMaxPrefixLength = 260;

    struct Prefix
    {
        int32_t onlineLevel = -1;
        std::u16string chapterName;
        std::string path;  // at most kMaxPrefixLength characters
    };

    PrecacheCollection() = delete;

    // Adds the entry unless one with the same level, chapter and path is there; a path past
    // kMaxPrefixLength is refused (traced), never cut.
    static bool AddPrefix(std::vector<Prefix>& prefixes, Prefix prefix);
    // Every group of `type` whose file name begins with an entry's path is collected under
    // {the entry's level, its chapter, kind}, in group id order, entries in list order.
    static void CollectByPrefix(PrecacheItemList& list, const PropertyBagGroupManager& database,
                                int32_t type, const std::vector<Prefix>& prefixes, int32_t kind);
    // The rules above for the match description; a slot's race is the race blueprint of the
    // database with its race id, its folder the blueprint's path name.
    static void CollectForGameType(PrecacheItemList& list, const GameInfo& info,
                                   const PropertyBagGroupManager& database);

    // The splat textures of what was collected: those of the deformation actions in the
    // collected action lists (list order), then those of the collected weapons' terrain hits
    // (group order), as keys of the process-wide Dictionary.
    static void CollectSplatTextureKeys(const PrecacheItemList& list,
                                        std::vector<Dictionary::Key>& textureKeys);
    // Hands those textures to the mod's ground marks and runs their precache (the deformations
    // and splats their blueprints named while loading, too); nothing without the mod's marks.
    static void PrecacheGroundMarks(const PrecacheItemList& list);
    // The visual precache of every collected wargear, each under its item's level and chapter
    // (Wargear::Precache), in collection order; the number of render models loaded.
    static size_t PrecacheWargear(const PrecacheItemList& list, Wargear::PrecacheLoader& loader);
    // The game's loads: animator blueprints by name through the warehouse, found when the
    // blueprint is not the default and its primary model is not the default model; the
    // decorator textures as UI textures of the warehouse, counted when one loaded. Nothing is
    // held once a load is done: the warehouse keeps what it loaded.
    class WargearLoader final : public Wargear::PrecacheLoader
    {
    public:
        void LoadAnimatorBlueprint(const std::string& name) override;
        void LoadTexture(const std::string& path) override;
        size_t GetFoundCount() const { return m_found; }
        size_t GetTextureCount() const { return m_textures; }

    private:
        size_t m_found = 0;
        size_t m_textures = 0;
    };

    static bool StartsWithNoCase(const std::string& text, const std::string& prefix);
    // The campaign's squad folder of a race ("race_ordovar"); empty for a race it has none of.
    static std::string CampaignRaceFolder(const std::string& raceName);
};
