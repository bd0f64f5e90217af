// The documents the tests read: small ones kept in the repository
// (tests/data/<kind>/), and, only when the environment names them, the
// large benchmark documents (RYXTEXT_BENCH_DATA/<kind>/, as .ci/run sets it
// when the shared benchmark folder is beside the clone). No test reads
// anything else outside the clone.
#ifndef RYXTEXT_TESTS_SUPPORT_TEST_DOCUMENTS_H_
#define RYXTEXT_TESTS_SUPPORT_TEST_DOCUMENTS_H_

#include <dirent.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace testing_support {

// The folder of the large benchmark documents, or "" when
// RYXTEXT_BENCH_DATA is not set.
inline std::string benchDataFolder() {
  const char* folder = std::getenv("RYXTEXT_BENCH_DATA");
  return folder ? folder : "";
}

// The message of a test that skips without the benchmark documents.
inline const char* kNoBenchData =
    "RYXTEXT_BENCH_DATA is not set: the large benchmark documents are an optional input "
    "(.ci/run sets it when ../shared/bench-data exists)";

// The paths of the files in `folder` whose names end in `suffix`, sorted.
inline std::vector<std::string> documentsIn(const std::string& folder, const std::string& suffix) {
  std::vector<std::string> paths;
  if (DIR* dir = opendir(folder.c_str())) {
    while (dirent* entry = readdir(dir)) {
      std::string name = entry->d_name;
      if (name.size() > suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
        paths.push_back(folder + "/" + name);
    }
    closedir(dir);
  }
  std::sort(paths.begin(), paths.end());
  return paths;
}

inline std::string readDocument(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace testing_support

#endif  // RYXTEXT_TESTS_SUPPORT_TEST_DOCUMENTS_H_
