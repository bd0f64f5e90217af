// RatioReporter: the console reporter of the benches that time ryxtext
// against a peer in one run. It keeps every run's time per iteration (the
// median when the run has repetitions) and prints, after the runs, one row
// per case: "<case>/ryxtext" against "<case><peer suffix>", and the ratio
// (ryxtext time / peer time).
#ifndef RYXTEXT_BENCH_SUPPORT_RATIO_REPORTER_H_
#define RYXTEXT_BENCH_SUPPORT_RATIO_REPORTER_H_

#include <benchmark/benchmark.h>

#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace bench {

// Thread safety: the benchmark library reports from one thread.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  // `peerSuffix` ends the peer's run names ("/icu"); `peerLabel` heads its
  // column ("ICU").
  explicit RatioReporter(std::string peerSuffix = "/peer", std::string peerLabel = "peer")
      : peerSuffix_(std::move(peerSuffix)), peerLabel_(std::move(peerLabel)) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      // The registered name, without "/iterations:N/repeats:N".
      std::string name = run.run_name.function_name;
      double nanoseconds = run.GetAdjustedRealTime() * nanosecondsPer(run.time_unit);
      if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median") {
        times_[name] = nanoseconds;
        medians_[name] = true;
      } else if (run.run_type == Run::RT_Iteration && !medians_[name]) {
        times_[name] = nanoseconds;
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }

  // The table; `extra(case)` may end each row with more columns, headed by
  // `extraHeader`.
  void printRatios(const std::function<std::string(const std::string&)>& extra = {},
                   const char* extraHeader = "") const {
    std::printf("\n%-36s %14s %14s %8s %s\n", "case", "ryxtext (us)", (peerLabel_ + " (us)").c_str(), "ratio",
                extraHeader);
    const std::string suffix = "/ryxtext";
    for (const auto& [name, ours] : times_) {
      if (name.size() < suffix.size() || name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
        continue;
      std::string base = name.substr(0, name.size() - suffix.size());
      auto peer = times_.find(base + peerSuffix_);
      if (peer == times_.end()) continue;
      std::printf("%-36s %14.2f %14.2f %8.2f%s\n", base.c_str(), ours / 1000, peer->second / 1000, ours / peer->second,
                  extra ? extra(base).c_str() : "");
    }
  }

 private:
  static double nanosecondsPer(benchmark::TimeUnit unit) {
    switch (unit) {
      case benchmark::kSecond:
        return 1e9;
      case benchmark::kMillisecond:
        return 1e6;
      case benchmark::kMicrosecond:
        return 1e3;
      default:
        return 1;
    }
  }

  std::string peerSuffix_;
  std::string peerLabel_;
  std::map<std::string, double> times_;  // ns per iteration, by benchmark name
  std::map<std::string, bool> medians_;  // whether times_ holds a median
};

}  // namespace bench

#endif  // RYXTEXT_BENCH_SUPPORT_RATIO_REPORTER_H_
