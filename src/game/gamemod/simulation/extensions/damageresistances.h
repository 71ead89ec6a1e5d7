#pragma once

// The damage resistance an entity has gathered per weapon damage bag: running totals that
// resistance effects add to and take back from (the key null stands for damage of no type).
// A hit of a bag is scaled by DamageFactor. The health extension saves the totals in the chunk
// "DRES" after its own and folds them into its sync token.

#include <utility>
#include <vector>

class CRCBlock;
class WeaponDamageBag;

namespace fs
{
class Chunky;
}

class DamageResistances
{
public:
    static constexpr float kMinTotal = -100.0f;
    // A hit is never turned into a heal: at a total of 1 or more the entity is immune.
    static constexpr float kMaxEffectiveTotal = 1.0f;

    // Adds to the bag's running total (a negative amount takes resistance back).
    void Add(const WeaponDamageBag* bag, float amount);
    // The running total; 0 for a bag never added to.
    float GetTotal(const WeaponDamageBag* bag) const;
    // What a hit of the bag is multiplied by: 1 - the total held within kMinTotal and
    // kMaxEffectiveTotal, so from 0 (immune) up to 101 (the strongest vulnerability).
    float DamageFactor(const WeaponDamageBag* bag) const;

    // "DamageResistances" with a "DamageType" (the bag's group id, -1 for none) and a "Total"
    // per total, in order of first use.
    void AddToSyncToken(CRCBlock& block) const;
    // The data chunk "DRES": per total the damage type's group (type and id; type -1 for none)
    // and the total. A bag no blueprint of the database holds cannot be named and is left out.
    void Save(fs::Chunky& chunky) const;
    // Reads "DRES" when it is the next chunk (false and nothing read otherwise: a save from
    // before the totals were kept). An unknown version or a count the chunk cannot hold throws
    // fs::Chunky::Exception and leaves the totals unchanged; a damage type the database no
    // longer has is dropped, and a total that is not a finite number reads as 0.
    bool Load(fs::Chunky& chunky);

private:
    std::vector<std::pair<const WeaponDamageBag*, float>> m_totals;  // in order of first use
};
