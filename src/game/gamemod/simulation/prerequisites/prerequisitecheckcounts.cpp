/*
 * Tallies met and refused checks in two parallel arrays indexed by kind bit, and turns them into
 * one line of text. Count adds to a single slot, GetTallies copies the slots in use, and Describe
 * formats that copy with names from the kind table. The counters are shared by the whole process
 * and run on until Reset. Each slot is read and written on its own, so a reading taken during
 * counting may mix earlier and later values.
 */
#include "game/gamemod/simulation/prerequisites/prerequisitecheckcounts.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <string_view>

#include "engine/debug/format.h"
#include "game/gamemod/simulation/prerequisites/prerequisitekind.h"

namespace
{
// Slot 0: no kind; slot i + 1: kind bit i. Relaxed atomics: a step may run on a job worker.
constexpr size_t kSlots = 33;
std::array<std::atomic<uint32_t>, kSlots> g_met{};
std::array<std::atomic<uint32_t>, kSlots> g_refused{};

size_t SlotOf(uint32_t kind)
{
    // Kind 0x80 has seven trailing zeros and lands in slot 8. Zero needs its own case: countr_zero
    // gives 32 for it, and index 33 is one past the end.
    return kind == 0 ? 0 : static_cast<size_t>(std::countr_zero(kind)) + 1;
}

// The class names of the kind, without "Prerequisite", each once, joined by '/'.
std::string KindName(uint32_t kind)
{
    if (kind == PK_None)
    {
        return "unknown";
    }
    if (kind == PK_Ratio)
    {
        return "Ratio";  // chosen by its keys, so it has no template
    }
    constexpr std::string_view kSuffix = "Prerequisite";
    std::vector<std::string_view> names;
    for (const PrerequisiteKindEntry& entry : GetPrerequisiteKindTable())
    {
        std::string_view className = entry.className;
        if (className.ends_with(kSuffix))
        {
            className.remove_suffix(kSuffix.size());
        }
        // The four upgrade templates share a class and give "Upgrade" once, while 0x10000 has two
        // classes and becomes "NotInBuilding/NotInKnockback".
        if (entry.kind == kind && std::find(names.begin(), names.end(), className) == names.end())
        {
            names.push_back(className);
        }
    }
    std::string joined;
    for (std::string_view name : names)
    {
        joined += joined.empty() ? "" : "/";
        joined += name;
    }
    return joined;
}
}  // namespace

void PrerequisiteCheckCounts::Count(uint32_t kind, bool met)
{
    // A single bit names a kind; anything else counts as no kind.
    const size_t slot = std::has_single_bit(kind) ? SlotOf(kind) : 0;
    (met ? g_met : g_refused)[slot].fetch_add(1, std::memory_order_relaxed);
}

void PrerequisiteCheckCounts::Reset()
{
    for (size_t i = 0; i < kSlots; ++i)
    {
        g_met[i].store(0, std::memory_order_relaxed);
        g_refused[i].store(0, std::memory_order_relaxed);
    }
}

std::vector<PrerequisiteCheckCounts::Tally> PrerequisiteCheckCounts::GetTallies()
{
    std::vector<Tally> tallies;
    for (size_t i = 0; i < kSlots; ++i)
    {
        Tally tally;
        // Reverses SlotOf: slot 8 gives 1u << 7, which is 0x80. The shift is unsigned because slot
        // 32 needs the top bit.
        tally.kind = i == 0 ? 0u : 1u << (i - 1);
        tally.met = g_met[i].load(std::memory_order_relaxed);
        tally.refused = g_refused[i].load(std::memory_order_relaxed);
        if (tally.met != 0 || tally.refused != 0)
        {
            tallies.push_back(tally);
        }
    }
    return tallies;
}

std::string PrerequisiteCheckCounts::Describe()
{
    const std::vector<Tally> tallies = GetTallies();
    if (tallies.empty())
    {
        return "none";
    }
    uint64_t total = 0;
    std::string kinds;
    for (const Tally& tally : tallies)
    {
        // Widened before adding, so the sum of two 32-bit counters cannot wrap.
        total += static_cast<uint64_t>(tally.met) + tally.refused;
        kinds += "; " + KindName(tally.kind) + db::Format(" met %u", tally.met);
        // The met count is printed even at zero, the refused count only when there is one.
        if (tally.refused != 0)
        {
            kinds += db::Format(", refused %u", tally.refused);
        }
    }
    return db::Format("%llu checks", static_cast<unsigned long long>(total)) + kinds;
}
