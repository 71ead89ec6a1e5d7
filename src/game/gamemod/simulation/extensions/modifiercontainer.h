#pragma once

// The modifiers applied to one holder (an entity, squad, player, weapon or team record), one
// entry per modifier index of the holder's kind. Each entry keeps its applied modifiers in
// order and the totals the value formulas read: the multiplier, the addition and the enable
// count (and the shown totals, counting only modifiers that show a decorator). The container
// does not own the modifiers: the code that applies one keeps it until it removes it.

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

class CRCBlock;
class Modifier;
class ModifierManager;
class SimVarCont;
namespace fs
{
class ByteStreamAdapter;
class Chunky;
}  // namespace fs

// The two numberings of modifier kinds: the debug texts', and the target families' order of
// the modifier records.
enum class ModifierDebugKind : int32_t
{
    Entity = 0,
    Weapon = 1,
    Squad = 2,
    Player = 3,
    Upgrade = 4,
};

struct ModifierEntry
{
    ModifierEntry() { applied.reserve(5); }

    // Takes the next application id, applies the modifier and answers the id.
    uint32_t AddModifier(const Modifier* modifier);
    // Removes the first pair equal to (id, modifier); nothing when none is.
    void RemoveModifier(uint32_t id, const Modifier* modifier);
    void Recompute();
    bool IsNeutral() const { return addition == 0.0f && multiplier == 1.0f && enableCount == 0.0f; }

    std::vector<std::pair<uint32_t, const Modifier*>> applied;
    float multiplier = 1.0f;
    float addition = 0.0f;
    float shownMultiplier = 1.0f;
    float shownAddition = 0.0f;
    float enableCount = 0.0f;
};

// The one rule of every modified value: the additions of the sources are summed and their
// multipliers multiplied together, each total limited to -10000..10000, and the value becomes
// (value + addition) x multiplier. A value with no source comes back unchanged.
struct ModifierSum
{
    static constexpr float kClamp = 10000.0f;

    void Add(const ModifierEntry& entry)
    {
        addition += entry.addition;
        multiplier *= entry.multiplier;
    }
    float Apply(float value) const;

    float addition = 0.0f;
    float multiplier = 1.0f;
};

class ModifierContainer
{
public:
    static constexpr float kClamp = ModifierSum::kClamp;

    // `count` neutral entries.
    explicit ModifierContainer(size_t count);
    ModifierContainer(const ModifierContainer&) = default;
    ModifierContainer(ModifierContainer&&) noexcept = default;
    ~ModifierContainer() = default;
    // Replacing a holder's entries changes what its values derive to: the kept derived values
    // fall out (DerivedValueCache), as they do whenever an entry is recomputed.
    ModifierContainer& operator=(const ModifierContainer& other);
    ModifierContainer& operator=(ModifierContainer&& other) noexcept;

    size_t GetCount() const { return m_entries.size(); }
    // A kind outside the container gives a neutral entry.
    const ModifierEntry& GetEntry(size_t kind) const;
    // Null outside the container.
    ModifierEntry* GetEntryAt(size_t kind);

    // On the entry of the modifier's own index; 0 (nothing applied) outside the container.
    uint32_t AddModifier(const Modifier* modifier);
    void RemoveModifier(uint32_t id, const Modifier* modifier);

    // ModifierSum's rule over this one entry.
    float ModifyValue(size_t kind, float value) const;

    // "ModifierContainer" with "modifierListSize"; nothing applied enters the check.
    void GetSyncToken(CRCBlock& block) const;
    void AppendNamedDebugText(ModifierDebugKind kind, std::string& text) const;
    void AppendDebugText(std::string& text) const;

    // The applied modifiers by the manager's identities (saved games). Loading refuses
    // (fs::ByteStream::Exception) counts beyond the bytes left; a modifier the manager no
    // longer knows is left out.
    void Save(fs::ByteStreamAdapter& out, const ModifierManager& manager) const;
    void Load(fs::ByteStreamAdapter& in, size_t bytesLeft, const ModifierManager& manager);
    // The same inside the current data chunk, by the identities of the world's manager (none
    // applied without one); loading is bounded by the chunk's bytes left.
    void Save(fs::Chunky& chunky) const;
    void Load(fs::Chunky& chunky);

private:
    std::vector<ModifierEntry> m_entries;
};

// A holder's tables in one data chunk of their own, in the order given, followed by the holder's
// simulation variables (version 2; version 1 had no variables). Loading passes over nothing and
// answers false when the next chunk is not that one (an older save: the tables stay as they
// are); it reads every table and the variables before it replaces any, so a damaged chunk
// (fs::ByteStream::Exception) leaves them all unchanged. A version-1 chunk leaves the variables
// as they are.
void SaveModifierTables(fs::Chunky& chunky, uint32_t chunkID,
                        std::initializer_list<const ModifierContainer*> tables,
                        const SimVarCont& simVars);
bool LoadModifierTables(fs::Chunky& chunky, uint32_t chunkID,
                        std::initializer_list<ModifierContainer*> tables, SimVarCont& simVars);

// A container of `count` neutral entries.
ModifierContainer MakeModifierEntries(size_t count);

// Application ids count up from 0 across every container of a world; a new world starts again
// from 0, so machines agree on them and a loaded game continues the saved numbering.
uint32_t GetNextModifierApplicationID();
void ResetModifierApplicationIDs(uint32_t next = 0);
// The id the next application takes (saved games continue from it).
uint32_t PeekNextModifierApplicationID();
