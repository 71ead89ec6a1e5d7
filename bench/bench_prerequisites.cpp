// Requirement lists: checking a 20-entry list for 1,000 owners, beside a reference in the same
// run that makes the same checks as plain inline code. Prints the ratio of the two times (goal:
// the list at most 2x the reference).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "engine/corvane/squad/squad.h"
#include "engine/util/attrib/attributesinterface.h"
#include "engine/util/attrib/attrtext.h"
#include "game/gamemod/simulation/prerequisites/prerequisite.h"

namespace
{
constexpr int kOwners = 1000;

// 20 entries: 10 executer-type "squad" (usage), 5 random checks (a presentation caller passes
// them without drawing), 5 executer types that only display checks consult.
PrerequisiteList LoadList()
{
    std::string text = "attrib 1\nbag = {\nrequirements = {\n";
    for (int i = 0; i < 10; ++i)
    {
        text +=
            "<requirements\\required_executer_type> { type_owner = \"squad\", reason = "
            "\"usage\" },\n";
    }
    for (int i = 0; i < 5; ++i)
    {
        text += "<requirements\\required_random> { chance = 0.5 },\n";
    }
    for (int i = 0; i < 5; ++i)
    {
        text +=
            "<requirements\\required_executer_type> { type_owner = \"player\", reason = "
            "\"display\" },\n";
    }
    text += "}\n}\n";
    AttributeTree tree;
    AttrReadError error;
    AttrText::Parse(text, tree, error);
    AttributesInterface attributes(tree, "bench\\prerequisites");
    attributes.EnterTable("bag");
    PrerequisiteList list;
    LoadPrerequisites(attributes, "requirements", list);
    attributes.LeaveTable();
    return list;
}

// The same 20 checks as plain data and inline code: the entry's reasons, and the owner kind it
// asks for (none: the random entries, which a presentation caller passes).
struct InlineEntry
{
    int32_t reasons;
    int32_t kind;
};

std::vector<InlineEntry> InlineEntries()
{
    std::vector<InlineEntry> entries;
    entries.insert(entries.end(), 10, {Prerequisite::kReasonUsage, OwnerPointer::OP_Squad});
    entries.insert(entries.end(), 5, {Prerequisite::kReasonAll, -1});
    entries.insert(entries.end(), 5, {Prerequisite::kReasonDisplay, OwnerPointer::OP_Player});
    return entries;
}

bool InlineChecks(const std::vector<InlineEntry>& entries, const ConstOwnerPointer& owner,
                  int32_t mask)
{
    for (const InlineEntry& entry : entries)
    {
        if ((entry.reasons & mask) != 0 && entry.kind >= 0 && owner.GetKind() != entry.kind)
        {
            return false;
        }
    }
    return true;
}

void BM_ListBesideInlineChecks(benchmark::State& state)
{
    const PrerequisiteList list = LoadList();
    const std::vector<InlineEntry> entries = InlineEntries();
    std::vector<std::unique_ptr<Squad>> squads;
    std::vector<ConstOwnerPointer> owners;
    for (int i = 0; i < kOwners; ++i)
    {
        squads.push_back(std::make_unique<Squad>(static_cast<uint32_t>(i + 1), nullptr));
        owners.emplace_back(squads.back().get());
    }
    double listSeconds = 0.0;
    double inlineSeconds = 0.0;
    size_t agreed = 0;
    for (auto _ : state)
    {
        size_t listPassed = 0;
        size_t inlinePassed = 0;
        const auto t0 = std::chrono::steady_clock::now();
        for (const ConstOwnerPointer& owner : owners)
        {
            listPassed +=
                CheckPrerequisiteListForOwner(list, nullptr, owner, Prerequisite::kReasonUsage,
                                              PrerequisiteCaller::kPresentation)
                    ? 1
                    : 0;
        }
        const auto t1 = std::chrono::steady_clock::now();
        for (const ConstOwnerPointer& owner : owners)
        {
            inlinePassed += InlineChecks(entries, owner, Prerequisite::kReasonUsage) ? 1 : 0;
        }
        const auto t2 = std::chrono::steady_clock::now();
        listSeconds += std::chrono::duration<double>(t1 - t0).count();
        inlineSeconds += std::chrono::duration<double>(t2 - t1).count();
        agreed += listPassed == inlinePassed ? 1 : 0;
        benchmark::DoNotOptimize(listPassed);
        benchmark::DoNotOptimize(inlinePassed);
    }
    state.counters["ratio_list_over_inline"] = listSeconds / std::max(inlineSeconds, 1e-12);
    state.counters["entries"] = static_cast<double>(list.size());
    state.counters["owners"] = kOwners;
    state.counters["runs_agreeing"] = static_cast<double>(agreed);
}
BENCHMARK(BM_ListBesideInlineChecks)->Unit(benchmark::kMicrosecond);
}  // namespace
