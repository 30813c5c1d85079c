// The console output of a benchmark program, and every run's time per
// iteration (real and process CPU), kept for the ratios the program prints
// once its benchmarks have run: a ratio taken in one run of the machine
// means more than two figures taken apart.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

class RunTimesReporter : public benchmark::ConsoleReporter {
 public:
  enum class Clock { Real, Cpu };

  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.run_type != Run::RT_Iteration || run.error_occurred || run.iterations == 0) continue;
      const double iterations = static_cast<double>(run.iterations);
      Times& times = times_[run.benchmark_name()];
      times.Real.push_back(run.real_accumulated_time / iterations);
      times.Cpu.push_back(run.cpu_accumulated_time / iterations);
    }
  }

 protected:
  // The mean and the median, in seconds, of the repetitions of the
  // benchmark named name, or whose name goes on after name with a "/" (its
  // arguments and options); 0 when it did not run.
  double Mean(const std::string& name, Clock clock = Clock::Real) const {
    const std::vector<double>* seconds = Find(name, clock);
    if (!seconds) return 0;
    double sum = 0;
    for (const double s : *seconds) sum += s;
    return sum / static_cast<double>(seconds->size());
  }

  double Median(const std::string& name, Clock clock = Clock::Real) const {
    const std::vector<double>* seconds = Find(name, clock);
    if (!seconds) return 0;
    std::vector<double> sorted = *seconds;
    std::sort(sorted.begin(), sorted.end());
    const std::size_t n = sorted.size();
    return n % 2 ? sorted[n / 2] : (sorted[n / 2 - 1] + sorted[n / 2]) / 2;
  }

  // The benchmarks that ran, by name, with their mean real time.
  std::map<std::string, double> MeanRealTimes() const {
    std::map<std::string, double> means;
    for (const auto& [name, times] : times_) means[name] = Mean(name);
    return means;
  }

 private:
  struct Times {
    std::vector<double> Real;
    std::vector<double> Cpu;  // of every thread of the process
  };

  const std::vector<double>* Find(const std::string& name, Clock clock) const {
    for (const auto& [run, times] : times_) {
      if (run == name || run.starts_with(name + "/")) return clock == Clock::Real ? &times.Real : &times.Cpu;
    }
    return nullptr;
  }

  std::map<std::string, Times> times_;
};
