// Catalogs compiled by the real msgfmt from the .po sources in data/, in
// either byte order, read back as bytes.
#ifndef RYXTEXT_TESTS_TRANSLATION_MSGFMT_CATALOG_H_
#define RYXTEXT_TESTS_TRANSLATION_MSGFMT_CATALOG_H_

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>

namespace testing_support {

// The MO bytes msgfmt makes of data/<name>.po with --endianness=`endianness`
// ("little" or "big"); empty (and a failed test) when msgfmt fails.
inline std::string msgfmtCatalog(const std::string& name, const std::string& endianness) {
  char folder[] = "/tmp/ryxtext-mo-XXXXXX";
  if (!mkdtemp(folder)) {
    ADD_FAILURE() << "no scratch folder";
    return {};
  }
  std::string output = std::string(folder) + "/" + name + ".mo";
  std::string command = std::string(RYXTEXT_MSGFMT) + " --endianness=" + endianness + " -o '" + output + "' '" +
                        RYXTEXT_TRANSLATION_DATA + "/" + name + ".po'";
  int status = system(command.c_str());
  std::ifstream in(output, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  unlink(output.c_str());
  rmdir(folder);
  EXPECT_EQ(status, 0) << command;
  return bytes.str();
}

}  // namespace testing_support

#endif  // RYXTEXT_TESTS_TRANSLATION_MSGFMT_CATALOG_H_
