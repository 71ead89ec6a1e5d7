/*
 * Does the arithmetic on resource amounts and population pairs and reads amounts from blueprint
 * tables. Loops over kinds go through operator[], which maps an index to a named field, so both
 * ways of access reach the same four floats. The affordability checks build on FirstShortfall, and
 * ReadIncomeCap builds on ReadResourceAmount. Amounts are not clamped: a subtraction may leave
 * them negative.
 */
#include "game/gamemod/simulation/propertybags/resourceamount.h"

#include <algorithm>

#include "engine/corvane/simconversions.h"
#include "engine/util/attrib/attributesinterface.h"
#include "engine/util/attrib/propreaders.h"

namespace
{
// Entry i must be the field of Kind i; a changed order here would silently swap resources in each
// loop that goes by index.
constexpr float ResourceAmount::*kKindFields[ResourceAmount::kKinds] = {
    &ResourceAmount::requisition, &ResourceAmount::power, &ResourceAmount::popcap,
    &ResourceAmount::grakka};
}  // namespace

float& ResourceAmount::operator[](size_t kind)
{
    return this->*kKindFields[kind];
}

float ResourceAmount::operator[](size_t kind) const
{
    return this->*kKindFields[kind];
}

ResourceAmount& ResourceAmount::operator+=(const ResourceAmount& other)
{
    requisition += other.requisition;
    power += other.power;
    popcap += other.popcap;
    grakka += other.grakka;
    return *this;
}

ResourceAmount& ResourceAmount::operator-=(const ResourceAmount& other)
{
    requisition -= other.requisition;
    power -= other.power;
    popcap -= other.popcap;
    grakka -= other.grakka;
    return *this;
}

ResourceAmount Min(const ResourceAmount& a, const ResourceAmount& b)
{
    return {std::min(a.requisition, b.requisition), std::min(a.power, b.power),
            std::min(a.popcap, b.popcap), std::min(a.grakka, b.grakka)};
}

ResourceAmount Max(const ResourceAmount& a, const ResourceAmount& b)
{
    return {std::max(a.requisition, b.requisition), std::max(a.power, b.power),
            std::max(a.popcap, b.popcap), std::max(a.grakka, b.grakka)};
}

ResourceAmount Scale(const ResourceAmount& a, float factor)
{
    return Scale(a, ResourceAmount{factor, factor, factor, factor});
}

// A cost equal to what is available is affordable. A kind that costs nothing is compared too, so
// with -5 available a cost of 0 counts as a shortfall. The result kKinds is no valid index and
// must be tested before it is used with operator[].
size_t ResourceAmount::FirstShortfall(const ResourceAmount& cost, const ResourceAmount& available)
{
    for (size_t kind = 0; kind < kKinds; ++kind)
    {
        if (cost[kind] > available[kind])
        {
            return kind;
        }
    }
    return kKinds;
}

bool ResourceAmount::CanAfford(const ResourceAmount& cost, const ResourceAmount& available)
{
    return FirstShortfall(cost, available) == kKinds;
}

int32_t ResourceAmount::CountAffordable(const ResourceAmount& cost, const ResourceAmount& available)
{
    bool costs = false;
    int32_t count = -1;
    for (size_t kind = 0; kind < kKinds; ++kind)
    {
        // Skipping kinds that cost nothing also avoids a division by zero.
        if (cost[kind] > 0.0f)
        {
            const int32_t times = FloatToInt32Clamped(available[kind] / cost[kind]);
            // The first quotient is taken as it is, because the starting -1 would win std::min
            // against any real count.
            count = costs ? std::min(count, times) : times;
            costs = true;
        }
    }
    return count;
}

ResourceAmount Scale(const ResourceAmount& a, const ResourceAmount& factors)
{
    return {a.requisition * factors.requisition, a.power * factors.power, a.popcap * factors.popcap,
            a.grakka * factors.grakka};
}

PopulationPair AddPopulation(const PopulationPair& a, const PopulationPair& b)
{
    return {a.personnel + b.personnel, a.vehicle + b.vehicle};
}

void ScalePopulation(PopulationPair& pair, float factor)
{
    // Through double, so that counts beyond a float's 24 bits stay exact before truncation.
    const auto scale = [factor](int32_t count)
    { return static_cast<int32_t>(static_cast<double>(count) * static_cast<double>(factor)); };
    // Truncation drops the fraction: 7 scaled by 0.5 is 3.5 and becomes 3, and a count of 1
    // becomes 0 with any factor from 0 up to but not including 1.
    pair.personnel = scale(pair.personnel);
    pair.vehicle = scale(pair.vehicle);
}

void ScaledPopulationCopy(const PopulationPair& source, PopulationPair& out, float factor)
{
    // Copying before scaling lets `source` and `out` be the same object.
    out = source;
    ScalePopulation(out, factor);
}

PopulationPair MinPopulation(const PopulationPair& a, const PopulationPair& b)
{
    return {std::min(a.personnel, b.personnel), std::min(a.vehicle, b.vehicle)};
}

bool PopulationExceeds(const PopulationPair& a, const PopulationPair& b)
{
    return a.personnel > b.personnel || a.vehicle > b.vehicle;
}

// Reaching the cap exactly still fits: with 90 personnel and a cap of 100, needing 10 passes and
// needing 11 returns CT_Personnel. Since CT_Personnel is 0, the result must be compared with 2 and
// not tested as a truth value.
int32_t CheckPopulationRoomWith(const PopulationPair& current, const PopulationPair& cap,
                                const PopulationPair& needed)
{
    // In 64 bits: a sum near the counts' range must not wrap into "fits".
    const auto over = [](int32_t have, int32_t need, int32_t limit)
    { return need != 0 && static_cast<int64_t>(have) + need > limit; };
    if (over(current.personnel, needed.personnel, cap.personnel))
    {
        return CT_Personnel;
    }
    if (over(current.vehicle, needed.vehicle, cap.vehicle))
    {
        return CT_Vehicle;
    }
    return 2;
}

void ReadResourceAmount(AttributesInterface& attributes, std::string_view section,
                        const ResourceAmount& defaults, ResourceAmount& out)
{
    // Returning before EnterTable keeps the enter and leave calls paired.
    if (!attributes.HasTable(section))
    {
        out = defaults;
        return;
    }
    attributes.EnterTable(section);
    prop::GetFloatWithDefault(attributes, "requisition", defaults.requisition, out.requisition);
    prop::GetFloatWithDefault(attributes, "power", defaults.power, out.power);
    prop::GetFloatWithDefault(attributes, "popcap", defaults.popcap, out.popcap);
    prop::GetFloatWithDefault(attributes, "grakka", defaults.grakka, out.grakka);
    attributes.LeaveTable();
}

void ReadResourceAmountRanged(AttributesInterface& attributes, const ResourceAmount& low,
                              std::string_view section, const ResourceAmount& high,
                              ResourceAmount& out)
{
    // A missing table and a missing key give opposite ends of the range. With low 0 and high 100,
    // no table yields 0 for each kind, while a table holding only power = 30 yields power 30 and
    // 100 for the others.
    out = low;
    if (!attributes.HasTable(section))
    {
        return;
    }
    attributes.EnterTable(section);
    prop::GetFloatWithDefault(attributes, "requisition", low.requisition, high.requisition,
                              high.requisition, out.requisition);
    prop::GetFloatWithDefault(attributes, "power", low.power, high.power, high.power, out.power);
    prop::GetFloatWithDefault(attributes, "popcap", low.popcap, high.popcap, high.popcap,
                              out.popcap);
    prop::GetFloatWithDefault(attributes, "grakka", low.grakka, high.grakka, high.grakka,
                              out.grakka);
    attributes.LeaveTable();
}

void ReadIncomeCap(AttributesInterface& attributes, std::string_view section, ResourceAmount& out)
{
    ReadResourceAmount(attributes, section, ResourceAmount{}, out);
    const PerSecondToPerTick perTick;
    for (size_t kind = 0; kind < ResourceAmount::kKinds; ++kind)
    {
        // Converted in place, exactly once; `out` holds per-second values only until this loop is
        // done.
        out[kind] = perTick(out[kind]);
    }
}
