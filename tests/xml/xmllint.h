// xmllint (libxml2-utils) as the second opinion on a document: the writer's
// output and the tool's must be well-formed to another XML processor too.
#ifndef RYXTEXT_TESTS_XML_XMLLINT_H_
#define RYXTEXT_TESTS_XML_XMLLINT_H_

#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>

#include <string>

#if defined(_WIN32)
namespace testing_support {
// Under Wine there is no xmllint to ask: the writer tests' own
// expectations are the only check there.
inline void expectXmllintAccepts(const std::string&) {}
}  // namespace testing_support
#else
#include <unistd.h>

namespace testing_support {

// Adds a failure, with xmllint's own messages, unless `xmllint --noout`
// accepts `document` without a word (a warning counts as a rejection).
inline void expectXmllintAccepts(const std::string& document) {
  char path[] = "/tmp/ryxtext-xmllint-XXXXXX";
  int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(write(fd, document.data(), document.size()), static_cast<ssize_t>(document.size()));
  close(fd);
  std::string command = std::string("xmllint --noout --nonet ") + path + " 2>&1";
  std::string said;
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  char chunk[512];
  size_t n;
  while ((n = fread(chunk, 1, sizeof chunk, pipe)) > 0) said.append(chunk, n);
  int status = pclose(pipe);
  unlink(path);
  EXPECT_EQ(status, 0) << said << "in:\n" << document;
  EXPECT_EQ(said, "") << "in:\n" << document;
}

}  // namespace testing_support
#endif  // _WIN32

#endif  // RYXTEXT_TESTS_XML_XMLLINT_H_
