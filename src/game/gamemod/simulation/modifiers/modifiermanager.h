#pragma once

// The owner of every modifier record. Identical definitions share one record (found by the
// definition's load id and confirmed field by field). Holders refer to records by identity: a
// number unique within the session, written in saved games; loading maps the saved identities
// to the records that now stand for them. One manager exists from the mod start-up's
// "ModifierManager" entry to its unload.

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "game/gamemod/simulation/modifiers/modifier.h"

class AttributesInterface;
namespace fs
{
class Chunky;
}

class ModifierManager
{
public:
    // The mod start-up's load and unload of "ModifierManager".
    static bool Create();
    static void Destroy();
    static ModifierManager* Instance();

    ModifierManager() = default;
    ModifierManager(const ModifierManager&) = delete;
    ModifierManager& operator=(const ModifierManager&) = delete;

    // The shared record of the definition, or null when the definition is refused (an
    // application type that does not allow the family, a target type name that does not fit
    // it, a kind index beyond the family). `source` names the blueprint in messages.
    const Modifier* GetOrCreateModifier(const Modifier::Definition& definition,
                                        std::string_view name, const char* source = nullptr);

    // The identity holders keep for a record; 0 for null.
    uint32_t GetIdentity(const Modifier* modifier) const;
    // The record mapped to a saved identity; null (traced) when none is.
    const Modifier* FindModifierByLoadID(uint32_t identity) const;

    size_t GetModifierCount() const { return m_modifiers.size(); }
    const Modifier& GetModifierAt(size_t index) const { return *m_modifiers[index].modifier; }

    // Folder "MODM" 2000 with one "MODI" 2002 per record, in creation order.
    void Save(fs::Chunky& chunky) const;
    // Maps every saved identity to a record (an existing one with the same definition, or a
    // new one). Throws fs::Chunky::Exception on damaged contents.
    void Load(fs::Chunky& chunky);

private:
    struct Entry
    {
        uint32_t identity;
        std::unique_ptr<Modifier> modifier;
    };

    const Modifier* FindByDefinition(uint32_t loadID, const Modifier::Definition& definition) const;

    std::vector<Entry> m_modifiers;              // creation order
    std::map<uint32_t, const Modifier*> m_byID;  // identity -> record (saved ones after a load)
    // Definition checksum -> the records made from definitions with that checksum.
    std::map<uint32_t, std::vector<const Modifier*>> m_byDefinition;
    std::set<uint32_t> m_loadIDs;
    uint32_t m_nextIdentity = 1;
};

// Reads what defines the named modifier from the current entry of a "modifiers" table, all but
// its value; false, with the content message naming the blueprint, when it makes none.
bool ReadModifierDefinition(AttributesInterface& attributes, const std::string& name,
                            bool decoratorDefault, Modifier::Definition& definition);
// Reads the current entry of a "modifiers" table; null (with a content message naming the
// blueprint, unless the entry is simply incomplete) when it does not make a modifier.
const Modifier* LoadModifier(AttributesInterface& attributes);
// Every entry of the current table in order, refused ones left out.
void LoadModifierList(std::vector<const Modifier*>& out, AttributesInterface& attributes);
// The first family (entity, player, squad, weapon, upgrade, ability) whose name table holds the
// path, with the path's index there; false when none does.
bool FindModifierKind(std::string_view path, uint32_t& kindIndex, int32_t& family);
