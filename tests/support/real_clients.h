// The real readers of the document formats, run on a document the way a
// user would: tidy for HTML 4.01, xmllint validating DocBook XML 4.2
// against Debian's docbook-xml DTD (through the local XML catalog, never
// the network), LibreOffice reading RTF. Header-only, for the unit tests
// and the tool's tests alike.
#ifndef RYXTEXT_TESTS_SUPPORT_REAL_CLIENTS_H_
#define RYXTEXT_TESTS_SUPPORT_REAL_CLIENTS_H_

#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <string>

namespace testing_support {

struct ClientRun {
  int status = -1;     // exit status; -1 when the program did not exit normally
  std::string output;  // standard output and standard error
};

// A fresh directory under /tmp, removed by the destructor.
// Thread safety: one thread.
class TemporaryDirectory {
 public:
  TemporaryDirectory() {
    char path[] = "/tmp/ryxtext-clients-XXXXXX";
    if (mkdtemp(path)) path_ = path;
  }
  ~TemporaryDirectory() {
    if (!path_.empty() && system(("rm -rf '" + path_ + "'").c_str()) != 0) path_.clear();
  }
  const std::string& path() const { return path_; }
  // Writes `bytes` to the file `name` in the directory; returns its path.
  std::string write(const std::string& name, const std::string& bytes) const {
    std::string file = path_ + "/" + name;
    std::ofstream(file, std::ios::binary) << bytes;
    return file;
  }

 private:
  std::string path_;
};

inline ClientRun runClient(const std::string& command) {
  ClientRun run;
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (!pipe) return run;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) run.output.append(buffer, n);
  int status = pclose(pipe);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

// tidy -q -e: quiet, errors and warnings only; exit status 2 means errors,
// and the document must give none. `options` name the input encoding
// ("-latin1", "-ascii") when it is not UTF-8, which tidy assumes.
// Returns what tidy reported (its warnings).
inline std::string expectTidyAccepts(const std::string& html, const std::string& options = "") {
  TemporaryDirectory directory;
  ClientRun run = runClient("tidy -q -e " + options + " '" + directory.write("document.html", html) + "'");
  EXPECT_LT(run.status, 2) << "tidy reports:\n" << run.output << "\non:\n" << html;
  EXPECT_EQ(run.output.find("Error"), std::string::npos) << run.output << "\non:\n" << html;
  return run.output;
}

// xmllint --valid with the system's catalog and no network: the DTD named
// by the document's published system identifier must come from the
// catalog, and the document must be valid against it.
inline void expectDocBookValid(const std::string& xml) {
  TemporaryDirectory directory;
  ClientRun run = runClient("XML_CATALOG_FILES=/etc/xml/catalog xmllint --noout --valid --nonet '" +
                            directory.write("document.xml", xml) + "'");
  EXPECT_EQ(run.status, 0) << "xmllint reports:\n" << run.output << "\non:\n" << xml;
  EXPECT_EQ(run.output, "") << "on:\n" << xml;
}

// The text LibreOffice reads from an RTF document (soffice --headless
// --convert-to txt), UTF-8 without its byte-order mark; empty, with a
// failure added, when the conversion did not run.
inline std::string libreOfficeText(const std::string& rtf) {
  TemporaryDirectory directory;
  std::string input = directory.write("document.rtf", rtf);
  // A profile of its own, so that runs in parallel do not share one.
  ClientRun run =
      runClient("soffice -env:UserInstallation=file://" + directory.path() +
                "/profile --headless --convert-to txt:Text --outdir '" + directory.path() + "' '" + input + "'");
  std::ifstream file(directory.path() + "/document.txt", std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  EXPECT_TRUE(file.good() || !text.empty()) << "soffice did not convert:\n" << run.output;
  if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) text.erase(0, 3);
  return text;
}

}  // namespace testing_support

#endif  // RYXTEXT_TESTS_SUPPORT_REAL_CLIENTS_H_
