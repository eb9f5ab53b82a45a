#pragma once
// Google Benchmark's console report, keeping each run's time per iteration so
// that a bench can print its figures beside their baselines.

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs)
            if (!run.error_occurred && run.run_type == Run::RT_Iteration)
                times[run.benchmark_name()] = run.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
    // 0 for a run that did not report.
    double time(const std::string& name) const {
        auto x = times.find(name);
        return x == times.end() ? 0 : x->second;
    }
    double ratio(const std::string& a, const std::string& b) const {
        return time(b) <= 0 ? 0 : time(a) / time(b);
    }
    std::map<std::string, double> times;
};
