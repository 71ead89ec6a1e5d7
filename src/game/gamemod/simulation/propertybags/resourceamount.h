#pragma once

// The four resource kinds as one value (requisition, power, popcap, grakka; blueprint keys
// "requisition", "power", "popcap", "grakka"; the kind is the index, always in this order),
// the population pair (personnel, vehicle), and the blueprint readers of both.

#include <cstddef>
#include <cstdint>
#include <string_view>

class AttributesInterface;

struct ResourceAmount
{
    static constexpr size_t kKinds = 4;
    enum Kind : size_t
    {
        RK_Requisition = 0,
        RK_Power = 1,
        RK_Popcap = 2,
        RK_Grakka = 3,
    };

    float requisition = 0.0f;
    float power = 0.0f;
    float popcap = 0.0f;
    float grakka = 0.0f;

    // By kind; `kind` below kKinds.
    float& operator[](size_t kind);
    float operator[](size_t kind) const;

    float Sum() const { return requisition + power + popcap + grakka; }

    // Affordability, kind by kind: the first kind whose cost exceeds what is available (kKinds
    // when none); whether none does; how many times the cost fits, the smallest truncated
    // quotient over the kinds that cost something (-1 when none does, saturating at the int32
    // bounds).
    static size_t FirstShortfall(const ResourceAmount& cost, const ResourceAmount& available);
    static bool CanAfford(const ResourceAmount& cost, const ResourceAmount& available);
    static int32_t CountAffordable(const ResourceAmount& cost, const ResourceAmount& available);

    ResourceAmount& operator+=(const ResourceAmount& other);
    ResourceAmount& operator-=(const ResourceAmount& other);
    friend ResourceAmount operator+(ResourceAmount a, const ResourceAmount& b) { return a += b; }
    friend ResourceAmount operator-(ResourceAmount a, const ResourceAmount& b) { return a -= b; }
    friend bool operator==(const ResourceAmount&, const ResourceAmount&) = default;
};

// Component by component.
ResourceAmount Min(const ResourceAmount& a, const ResourceAmount& b);
ResourceAmount Max(const ResourceAmount& a, const ResourceAmount& b);
ResourceAmount Scale(const ResourceAmount& a, const ResourceAmount& factors);
ResourceAmount Scale(const ResourceAmount& a, float factor);

// Script constants of the kinds (popcap has none) and of the population kinds.
enum ResourceType : int32_t
{
    RT_Requisition = 0,
    RT_Power = 1,
    RT_Grakka = 3,
};

struct PopulationPair
{
    int32_t personnel = 0;
    int32_t vehicle = 0;

    friend bool operator==(const PopulationPair&, const PopulationPair&) = default;
};

enum PopulationType : int32_t
{
    CT_Personnel = 0,
    CT_Vehicle = 1,
};

PopulationPair AddPopulation(const PopulationPair& a, const PopulationPair& b);
// Each count times the factor, truncated toward zero.
void ScalePopulation(PopulationPair& pair, float factor);
void ScaledPopulationCopy(const PopulationPair& source, PopulationPair& out, float factor);
// The smaller of each count.
PopulationPair MinPopulation(const PopulationPair& a, const PopulationPair& b);
// True when a's personnel exceeds b's, or else a's vehicle count exceeds b's.
bool PopulationExceeds(const PopulationPair& a, const PopulationPair& b);
// Whether `needed` fits: the first kind (CT_Personnel, CT_Vehicle) that is needed and would
// pass the cap, or 2 when both fit. A kind that is not needed is never reported, even when it
// is over its cap already.
int32_t CheckPopulationRoomWith(const PopulationPair& current, const PopulationPair& cap,
                                const PopulationPair& needed);

// The four keys of the table `section` with the defaults' values; the defaults when the table
// is missing.
void ReadResourceAmount(AttributesInterface& attributes, std::string_view section,
                        const ResourceAmount& defaults, ResourceAmount& out);
// `low` first; when the table exists each key is read within [low, high] with default high.
void ReadResourceAmountRanged(AttributesInterface& attributes, const ResourceAmount& low,
                              std::string_view section, const ResourceAmount& high,
                              ResourceAmount& out);
// ReadResourceAmount with defaults 0, each value then converted from per second to per tick.
void ReadIncomeCap(AttributesInterface& attributes, std::string_view section, ResourceAmount& out);
