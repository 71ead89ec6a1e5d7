#pragma once

// The material interaction manager: the registered materials (of units, weapons and models)
// and interaction types (kinds of contact), and for a type and two materials the dca::Key of
// the event or action to trigger: "<type>_<a>_<b>" with the two names in case-insensitive
// alphabetical order, or, for a terrain type, "<type>_<material>_<terrain material>" from the
// terrain's material map. Tables are rebuilt lazily after a registration. One process-wide
// instance, made by the visual layer's start-up. Main thread (registrations may also come
// from loader threads: they take the manager's lock).

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "engine/util/dcakey.h"
#include "engine/util/dictionary.h"

class TerrainMaterialInterface;

namespace ra
{
class RainSplashMaker;
}

class MaterialInterface
{
public:
    virtual ~MaterialInterface() = default;
    // -1 for the invalid key; the existing index when known; else appended.
    virtual int32_t AddMaterial(Dictionary::Key name) = 0;
    // -1 when not registered or invalid.
    virtual int32_t FindMaterial(Dictionary::Key name) const = 0;
    // Null outside.
    virtual const char* GetMaterialName(uint32_t index) const = 0;
    virtual Dictionary::Key GetMaterialKey(uint32_t index) const = 0;
    virtual int32_t GetMaterialCount() const = 0;
    virtual int32_t AddInteraction(Dictionary::Key name) = 0;
    // -1 while no terrain material source exists.
    virtual int32_t AddTerrainInteraction(Dictionary::Key name) = 0;
    virtual int32_t FindInteraction(Dictionary::Key name) const = 0;
    // Key::INVALID unless the type is usable and both materials are valid.
    virtual dca::Key GetInteractionKey(int32_t type, int32_t a, int32_t b) = 0;
    // Key::INVALID unless a terrain type, a valid material and a terrain material below the
    // map's count (255 never).
    virtual dca::Key GetTerrainInteractionKey(int32_t type, int32_t a, uint8_t terrain) = 0;
};

class MaterialManager final : public MaterialInterface
{
public:
    // False (nothing changed) when it exists.
    static bool Create();
    static void Destroy();
    // Null before Create and after Destroy.
    static MaterialManager* Instance();

    int32_t AddMaterial(Dictionary::Key name) override;
    int32_t FindMaterial(Dictionary::Key name) const override;
    const char* GetMaterialName(uint32_t index) const override;
    Dictionary::Key GetMaterialKey(uint32_t index) const override;
    int32_t GetMaterialCount() const override;
    int32_t AddInteraction(Dictionary::Key name) override;
    int32_t AddTerrainInteraction(Dictionary::Key name) override;
    int32_t FindInteraction(Dictionary::Key name) const override;
    dca::Key GetInteractionKey(int32_t type, int32_t a, int32_t b) override;
    dca::Key GetTerrainInteractionKey(int32_t type, int32_t a, uint8_t terrain) override;

    // The terrain's material map while a world has one (not owned); null clears it.
    void SetTerrainMaterials(const TerrainMaterialInterface* materials);
    const TerrainMaterialInterface* GetTerrainMaterials() const { return m_terrainMaterials; }
    // The world is destroyed: clears the terrain material map and, while the visual physics
    // runs, gives its world the flat floor again in place of the world's ground.
    void ResetForWorld();
    // Set by the world render context, read by the terrain visual; never called here.
    void SetRainSplashMaker(ra::RainSplashMaker* maker) { m_rainSplashMaker = maker; }
    ra::RainSplashMaker* GetRainSplashMaker() const { return m_rainSplashMaker; }

private:
    MaterialManager() = default;
    ~MaterialManager() override = default;
    struct Named
    {
        Dictionary::Key name;
        std::string text;
        bool terrain = false;
    };
    struct KeyTable
    {
        std::vector<dca::Key> keys;  // rows * columns
        size_t columns = 0;
        size_t rows = 0;
    };
    bool IsUsable(int32_t type) const;
    void Rebuild();

    mutable std::recursive_mutex m_lock;
    std::vector<Named> m_materials;
    std::vector<Named> m_interactions;
    std::vector<KeyTable> m_tables;  // one per interaction type
    bool m_dirty = false;
    const TerrainMaterialInterface* m_terrainMaterials = nullptr;
    ra::RainSplashMaker* m_rainSplashMaker = nullptr;
};
