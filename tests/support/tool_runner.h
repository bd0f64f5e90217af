// Runs the ryxtext tool as a user would: arguments, standard input, and the
// captured standard output, standard error and exit status.
#ifndef RYXTEXT_TESTS_SUPPORT_TOOL_RUNNER_H_
#define RYXTEXT_TESTS_SUPPORT_TOOL_RUNNER_H_

#include <string>
#include <vector>

namespace testing_support {

struct ToolResult {
  int status = -1;  // exit code; -1 when the tool did not exit normally
  std::string out;
  std::string err;
};

ToolResult runTool(const std::vector<std::string>& args, const std::string& input = {});

// Fails the calling test unless `result` is a refusal: exit `status`,
// `message` within standard error and nothing on standard output.
void expectRefusal(const ToolResult& result, int status, const std::string& message);

}  // namespace testing_support

#endif  // RYXTEXT_TESTS_SUPPORT_TOOL_RUNNER_H_
