// The memory system (through core_malloc, core_realloc and core_free, as
// other modules use it) against glibc's malloc, mimalloc (mi_malloc/mi_free)
// and jemalloc, side by side in one run:
//   small/churn: one thread replaces random blocks of a 1000-block working
//     set, sizes 16 to 8192 with every power-of-two class equally likely;
//   small/4096: one thread replaces random blocks of a 4096-block working
//     set, sizes 8 to 512 drawn uniformly (the library's strings and nodes);
//   larson/N: N threads replace random blocks of one shared set, so most
//     blocks are freed by a thread other than the one that allocated them;
//   realloc/step32: a buffer grows by 32 bytes up to 64 KiB, as strings do;
//   realloc/x1.5: a buffer grows by half its size up to 8 MiB.
// Prints a table of ratios (our time / the peer's; below 1 means ours is faster):
//   memory_bench --benchmark_repetitions=3 --benchmark_report_aggregates_only
// With --isolated every workload of every allocator runs in a fresh child
// process, so that no heap starts from the state another workload left.
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <ryxtext/memory.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

struct Allocator {
  const char* name;
  void* (*allocate)(size_t);
  void (*release)(void*);
  void* (*resize)(void*, size_t);
};

// The sizes are the exports' 32 bits; core_free is taken as it is, as the
// peers' entry points are, so that no call goes through a wrapper of ours.
void* oursAllocate(size_t size) { return core_malloc(static_cast<uint32_t>(size)); }
void* oursResize(void* block, size_t size) { return core_realloc(block, static_cast<uint32_t>(size)); }
void* glibcAllocate(size_t size) { return ::malloc(size); }
void glibcRelease(void* block) { ::free(block); }
void* glibcResize(void* block, size_t size) { return ::realloc(block, size); }

// Opens a peer with local binding and takes its own entry points.
bool openPeer(Allocator& peer, const char* library, const char* allocate, const char* release, const char* resize) {
  void* handle = dlopen(library, RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    std::fprintf(stderr, "%s: %s\n", library, dlerror());
    return false;
  }
  peer.allocate = reinterpret_cast<void* (*)(size_t)>(dlsym(handle, allocate));
  peer.release = reinterpret_cast<void (*)(void*)>(dlsym(handle, release));
  peer.resize = reinterpret_cast<void* (*)(void*, size_t)>(dlsym(handle, resize));
  return peer.allocate != nullptr && peer.release != nullptr && peer.resize != nullptr;
}

// The program's malloc must come from the library named, or its row would
// measure another allocator.
void requireMallocFrom(const char* library) {
  Dl_info info;
  void* symbol = dlsym(RTLD_DEFAULT, "malloc");
  if (symbol == nullptr || dladdr(symbol, &info) == 0 || std::strstr(info.dli_fname, library) == nullptr) {
    std::fprintf(stderr, "malloc does not come from %s (%s)\n", library, symbol ? info.dli_fname : "?");
    std::exit(1);
  }
}

std::vector<Allocator>& allocators() {
  static std::vector<Allocator> list;
  return list;
}

// Sizes 16 to 8192: a class 16 << k (k 0 to 9) equally likely, then a size
// within it.
std::vector<uint32_t> smallSizes(size_t count, uint32_t seed) {
  std::mt19937 random(seed);
  std::vector<uint32_t> sizes(count);
  for (uint32_t& size : sizes) {
    uint32_t low = 16u << (random() % 10);
    size = low == 8192 ? 8192 : low + random() % low;
    if (size > 8192) size = 8192;
  }
  return sizes;
}

constexpr size_t kWorkingSet = 1000;
constexpr size_t kSequence = 1 << 16;

void smallChurn(benchmark::State& state, const Allocator* a) {
  std::vector<uint32_t> sizes = smallSizes(kSequence, 7);
  std::vector<uint32_t> slots(kSequence);
  std::mt19937 random(11);
  for (uint32_t& slot : slots) slot = random() % kWorkingSet;
  std::vector<void*> live(kWorkingSet, nullptr);
  size_t i = 0;
  for (auto _ : state) {
    size_t k = i++ & (kSequence - 1);
    void*& block = live[slots[k]];
    a->release(block);
    block = a->allocate(sizes[k]);
    static_cast<char*>(block)[0] = 1;
  }
  for (void* block : live) a->release(block);
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}

// 4096 live blocks of 8 to 512 bytes, one replaced per iteration.
void smallLive4096(benchmark::State& state, const Allocator* a) {
  constexpr size_t kLive = 4096;
  std::mt19937 random(13);
  std::vector<uint32_t> sizes(kSequence), slots(kSequence);
  for (size_t i = 0; i < kSequence; ++i) {
    sizes[i] = 8 + random() % 505;
    slots[i] = random() % kLive;
  }
  std::vector<void*> live(kLive);
  for (size_t i = 0; i < kLive; ++i) live[i] = a->allocate(sizes[i]);
  size_t i = 0;
  for (auto _ : state) {
    size_t k = i++ & (kSequence - 1);
    void*& block = live[slots[k]];
    a->release(block);
    block = a->allocate(sizes[k]);
    static_cast<char*>(block)[0] = 1;
  }
  for (void* block : live) a->release(block);
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}

// Larson-style: each thread replaces random blocks of one shared set of
// 1000 blocks per thread; sizes 16 to 1024.
void larson(benchmark::State& state, const Allocator* a, int threads) {
  const size_t perThread = 100000;
  const size_t setSize = kWorkingSet * static_cast<size_t>(threads);
  std::vector<std::atomic<void*>> set(setSize);
  for (auto& slot : set) slot.store(nullptr);
  std::vector<std::vector<uint32_t>> sizes(threads), slots(threads);
  for (int t = 0; t < threads; ++t) {
    std::mt19937 random(100 + t);
    sizes[t].resize(perThread);
    slots[t].resize(perThread);
    for (size_t i = 0; i < perThread; ++i) {
      sizes[t][i] = 16 + random() % 1009;
      slots[t][i] = random() % setSize;
    }
  }
  for (auto _ : state) {
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
      workers.emplace_back([&, t] {
        for (size_t i = 0; i < perThread; ++i) {
          void* block = a->allocate(sizes[t][i]);
          static_cast<char*>(block)[0] = 1;
          a->release(set[slots[t][i]].exchange(block, std::memory_order_acq_rel));
        }
      });
    }
    for (std::thread& worker : workers) worker.join();
  }
  for (auto& slot : set) a->release(slot.exchange(nullptr));
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * threads * perThread);
}

void reallocStep(benchmark::State& state, const Allocator* a) {
  for (auto _ : state) {
    char* block = static_cast<char*>(a->allocate(32));
    for (size_t size = 64; size <= 65536; size += 32) {
      block = static_cast<char*>(a->resize(block, size));
      block[size - 1] = 1;
    }
    benchmark::DoNotOptimize(block);
    a->release(block);
  }
}

void reallocGrowth(benchmark::State& state, const Allocator* a) {
  for (auto _ : state) {
    char* block = static_cast<char*>(a->allocate(64));
    for (size_t size = 96; size <= (8u << 20); size += size / 2) {
      block = static_cast<char*>(a->resize(block, size));
      block[size - 1] = 1;
    }
    benchmark::DoNotOptimize(block);
    a->release(block);
  }
}

// Keeps the time per iteration of every run for the ratio table.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      std::string name = run.run_name.function_name;
      // Nanoseconds, whatever unit the run is shown in.
      double time = run.GetAdjustedRealTime() * 1e9 / benchmark::GetTimeUnitMultiplier(run.time_unit);
      if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median") {
        times_[name] = time;
        medians_[name] = true;
      } else if (run.run_type == Run::RT_Iteration && !medians_[name]) {
        times_[name] = time;
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }
  void add(const std::string& name, double time) { times_[name] = time; }
  // For the parent process: one line per kept time.
  void printTimes() const {
    for (const auto& [name, time] : times_) std::printf("@time %s %.6f\n", name.c_str(), time);
  }
  void printRatios(const std::vector<std::string>& workloads) const {
    std::printf("\n| workload | ryxtext | glibc | mimalloc | jemalloc |\n|---|---|---|---|---|\n");
    for (const std::string& workload : workloads) {
      auto ours = times_.find(workload + "/ryxtext");
      if (ours == times_.end()) continue;
      std::printf("| %s | 1.00 (%.4g ns) |", workload.c_str(), ours->second);
      for (const char* peer : {"glibc", "mimalloc", "jemalloc"}) {
        auto found = times_.find(workload + "/" + peer);
        if (found == times_.end()) {
          std::printf(" - |");
        } else {
          std::printf(" %.2f |", ours->second / found->second);
        }
      }
      std::printf("\n");
    }
  }

 private:
  std::map<std::string, double> times_;
  std::map<std::string, bool> medians_;
};

}  // namespace

void registerAll(const std::vector<Allocator>& list) {
  for (const Allocator& a : list) {
    const Allocator* p = &a;
    std::string suffix = std::string("/") + a.name;
    benchmark::RegisterBenchmark(("small/churn" + suffix).c_str(), smallChurn, p);
    benchmark::RegisterBenchmark(("small/4096" + suffix).c_str(), smallLive4096, p);
    for (int threads : {1, 2, 4, 8}) {
      benchmark::RegisterBenchmark(("larson/" + std::to_string(threads) + suffix).c_str(),
                                   [p, threads](benchmark::State& state) { larson(state, p, threads); })
          ->UseRealTime()
          ->Unit(benchmark::kMillisecond);
    }
    benchmark::RegisterBenchmark(("realloc/step32" + suffix).c_str(), reallocStep, p)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark(("realloc/x1.5" + suffix).c_str(), reallocGrowth, p)->Unit(benchmark::kMicrosecond);
  }
}

// Runs this program again as a child that measures one allocator, with
// jemalloc preloaded for jemalloc's row, and collects its times.
void runChild(const char* allocator, const std::string& filter, int argc, char** argv, RatioReporter& reporter) {
  std::string command = std::strcmp(allocator, "jemalloc") == 0 ? std::string("LD_PRELOAD=") + JEMALLOC_LIBRARY : "";
  command += " /proc/" + std::to_string(getpid()) + "/exe --child " + allocator;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--isolated") != 0) command += std::string(" '") + argv[i] + "'";
  }
  if (!filter.empty()) command += " '--benchmark_filter=" + filter + "'";
  std::fflush(stdout);
  FILE* child = popen(command.c_str(), "r");
  if (child == nullptr) return;
  char line[1024];
  while (std::fgets(line, sizeof line, child) != nullptr) {
    char name[512];
    double time;
    const char* mark = std::strstr(line, "@time ");
    if (mark != nullptr && std::sscanf(mark, "@time %511s %lf", name, &time) == 2) {
      reporter.add(name, time);
    } else {
      std::fputs(line, stdout);
    }
  }
  pclose(child);
}

// The allocator a child measures, reached as the parent would reach it.
bool childAllocator(const char* name, Allocator& allocator) {
  if (std::strcmp(name, "ryxtext") == 0) {
    allocator = {"ryxtext", oursAllocate, core_free, oursResize};
    return true;
  }
  if (std::strcmp(name, "glibc") == 0) {
    requireMallocFrom("libc.so");
    allocator = {"glibc", glibcAllocate, glibcRelease, glibcResize};
    return true;
  }
  if (std::strcmp(name, "mimalloc") == 0) {
    allocator = {"mimalloc", nullptr, nullptr, nullptr};
    bool opened = openPeer(allocator, MIMALLOC_LIBRARY, "mi_malloc", "mi_free", "mi_realloc");
    requireMallocFrom("libc.so");
    return opened;
  }
  if (std::strcmp(name, "jemalloc") == 0) {
    // Debian's jemalloc uses initial-exec TLS, so dlopen refuses it; the
    // child has it preloaded and checks that malloc is jemalloc's.
    requireMallocFrom("libjemalloc");
    allocator = {"jemalloc", glibcAllocate, glibcRelease, glibcResize};
    return true;
  }
  return false;
}

const char* const kAllocators[] = {"ryxtext", "glibc", "mimalloc", "jemalloc"};

int main(int argc, char** argv) {
  std::vector<Allocator> list;
  if (argc > 2 && std::strcmp(argv[1], "--child") == 0) {
    Allocator allocator;
    if (!childAllocator(argv[2], allocator)) return 1;
    list.push_back(allocator);
    registerAll(list);
    argv[2] = argv[0];
    argc -= 2;
    argv += 2;
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printTimes();
    benchmark::Shutdown();
    return 0;
  }
  std::vector<std::string> workloads = {"small/churn", "small/4096", "larson/1",       "larson/2",
                                        "larson/4",    "larson/8",   "realloc/step32", "realloc/x1.5"};
  bool isolated = false;
  for (int i = 1; i < argc; ++i) isolated = isolated || std::strcmp(argv[i], "--isolated") == 0;
  if (isolated) {
    // Every workload of every allocator in a fresh process of its own, so
    // that no heap starts from the state another workload left.
    RatioReporter reporter;
    for (const std::string& workload : workloads) {
      for (const char* allocator : kAllocators) {
        runChild(allocator, "^" + workload + "/" + allocator + "(/|$)", argc, argv, reporter);
      }
    }
    reporter.printRatios(workloads);
    return 0;
  }

  requireMallocFrom("libc.so");
  list.push_back({"ryxtext", oursAllocate, core_free, oursResize});
  list.push_back({"glibc", glibcAllocate, glibcRelease, glibcResize});
  Allocator mimalloc{"mimalloc", nullptr, nullptr, nullptr};
  if (openPeer(mimalloc, MIMALLOC_LIBRARY, "mi_malloc", "mi_free", "mi_realloc")) list.push_back(mimalloc);
  requireMallocFrom("libc.so");
  registerAll(list);
  std::vector<char*> arguments(argv, argv + argc);
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  runChild("jemalloc", "", static_cast<int>(arguments.size()), arguments.data(), reporter);
  reporter.printRatios(workloads);
  benchmark::Shutdown();
  return 0;
}
