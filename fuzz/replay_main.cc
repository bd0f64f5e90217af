// The replay driver: runs a fuzz target without libFuzzer, so that every
// build (GCC included) exercises it. It feeds the target every file of the
// corpus folders given as arguments, then, for each seed, a fixed number of
// deterministic mutations (byte flips, insertions, deletions, duplicated
// runs, splices with another seed, truncations) from a fixed generator
// seed, so a run is the same on every machine.
//
//   <target>_fuzzer_replay [--mutations=N] FOLDER_OR_FILE...
//
// An invariant failure aborts inside the target; the driver prints the
// input it was running first (as hex) so that it can be added to the corpus.
#include <dirent.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <vector>

#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

bool readFile(const std::string& path, std::string* out) {
  FILE* file = fopen(path.c_str(), "rb");
  if (!file) return false;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, file)) > 0) out->append(buffer, n);
  fclose(file);
  return true;
}

void collect(const std::string& path, std::vector<std::string>* files) {
  struct stat info;
  if (stat(path.c_str(), &info) != 0) {
    fprintf(stderr, "replay: cannot open %s\n", path.c_str());
    exit(2);
  }
  if (!S_ISDIR(info.st_mode)) {
    files->push_back(path);
    return;
  }
  DIR* dir = opendir(path.c_str());
  if (!dir) return;
  std::vector<std::string> names;
  while (dirent* entry = readdir(dir)) {
    if (entry->d_name[0] == '.') continue;
    names.push_back(entry->d_name);
  }
  closedir(dir);
  std::sort(names.begin(), names.end());  // a fixed order, whatever the file system's
  for (const std::string& name : names) collect(path + "/" + name, files);
}

// The input under test, printed if the target aborts: a plain global, set
// before every run, read by the abort handler.
const std::string* current = nullptr;

void printCurrent(int) {
  if (current) {
    fprintf(stderr, "replay: failing input (%zu bytes):\n", current->size());
    for (unsigned char c : *current) fprintf(stderr, "%02x", c);
    fprintf(stderr, "\n");
  }
  signal(SIGABRT, SIG_DFL);
  abort();
}

void run(const std::string& input) {
  current = &input;
  LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(input.data()), input.size());
  current = nullptr;
}

std::string mutate(const std::string& seed, const std::vector<std::string>& seeds, fuzz::Generator& generator) {
  std::string data = seed;
  int steps = 1 + static_cast<int>(generator.below(4));
  for (int step = 0; step < steps; ++step) {
    size_t size = data.size();
    size_t at = size ? generator.below(static_cast<uint32_t>(size)) : 0;
    switch (generator.below(7)) {
      case 0:  // flip one bit
        if (size) data[at] = static_cast<char>(data[at] ^ (1 << generator.below(8)));
        break;
      case 1:  // replace a byte, often by one of the interesting values
        if (size) {
          static const unsigned char kInteresting[] = {0x00, 0x0A, 0x0D, 0x25, 0x28, 0x29, 0x3A, 0x3D,
                                                       0x7F, 0x80, 0xBF, 0xC0, 0xDF, 0xED, 0xFE, 0xFF};
          data[at] = static_cast<char>(generator.below(2) ? kInteresting[generator.below(sizeof kInteresting)]
                                                          : generator.below(256));
        }
        break;
      case 2: {  // insert random bytes
        std::string bytes(1 + generator.below(8), '\0');
        for (char& c : bytes) c = static_cast<char>(generator.below(256));
        data.insert(size ? at : 0, bytes);
        break;
      }
      case 3:  // delete a run
        if (size) data.erase(at, 1 + generator.below(static_cast<uint32_t>(std::min<size_t>(size - at, 16))));
        break;
      case 4:  // duplicate a run
        if (size) data.insert(at, data.substr(at, 1 + generator.below(32)));
        break;
      case 5: {  // splice in part of another seed
        const std::string& other = seeds[generator.below(static_cast<uint32_t>(seeds.size()))];
        if (!other.empty()) {
          size_t from = generator.below(static_cast<uint32_t>(other.size()));
          data.insert(size ? at : 0, other.substr(from, 1 + generator.below(64)));
        }
        break;
      }
      default:  // truncate
        if (size) data.resize(at);
        break;
    }
  }
  if (data.size() > 65536) data.resize(65536);
  return data;
}

}  // namespace

int main(int argc, char** argv) {
  long mutations = 2000;
  std::vector<std::string> files;
  for (int i = 1; i < argc; ++i) {
    if (strncmp(argv[i], "--mutations=", 12) == 0) {
      mutations = strtol(argv[i] + 12, nullptr, 10);
    } else {
      collect(argv[i], &files);
    }
  }
  std::vector<std::string> seeds;
  for (const std::string& file : files) {
    std::string content;
    if (!readFile(file, &content)) {
      fprintf(stderr, "replay: cannot read %s\n", file.c_str());
      return 2;
    }
    seeds.push_back(std::move(content));
  }
  if (seeds.empty()) {
    fprintf(stderr, "replay: no seed inputs\n");
    return 2;
  }
  signal(SIGABRT, printCurrent);
  run(std::string());
  for (const std::string& seed : seeds) run(seed);
  fuzz::Generator generator(0x5EED5EED5EEDull);
  long runs = 0;
  for (const std::string& seed : seeds) {
    for (long i = 0; i < mutations; ++i, ++runs) run(mutate(seed, seeds, generator));
  }
  printf("replay: %zu seeds and %ld mutations passed\n", seeds.size(), runs);
  return 0;
}
