#pragma once

// The console reporter of the benchmarks that compare a path with its reference in the same
// run: it keeps each benchmark's adjusted time per iteration (the median when repeated) so that
// the ratios can be printed after the run.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

class RatioReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs)
        {
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if (!run.error_occurred && (median || run.run_type == Run::RT_Iteration))
            {
                m_times[run.run_name.str()] = run.GetAdjustedRealTime();
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }

    // The time of a benchmark in its own unit, 0 when it was not measured.
    double Time(const std::string& name) const
    {
        const auto found = m_times.find(name);
        return found == m_times.end() ? 0.0 : found->second;
    }

    // "<prefix>: <what> takes R times as long as <reference> (goal: G)", or "not measured";
    // no goal is printed when `goal` is 0.
    void PrintRatio(const char* prefix, const char* what, const std::string& ours,
                    const char* reference, const std::string& referenceName,
                    double goal = 0.0) const
    {
        const double time = Time(ours);
        const double against = Time(referenceName);
        if (time <= 0.0 || against <= 0.0)
        {
            std::printf("%s: %s: not measured\n", prefix, what);
            return;
        }
        std::printf("%s: %s takes %.2f times as long as %s", prefix, what, time / against,
                    reference);
        if (goal > 0.0)
        {
            std::printf(" (goal: %.1f)", goal);
        }
        std::printf("\n");
    }

private:
    std::map<std::string, double> m_times;
};
