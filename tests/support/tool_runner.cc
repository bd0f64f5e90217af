/*
 * Starts the tool as a child process with a pipe on each standard stream, then serves all three
 * from one poll loop. The loop ends when both outputs have reached end of file, and only then is
 * the child reaped for its exit status. A result whose pipes could not be made keeps its default
 * status of -1.
 */
#include "support/tool_runner.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>

namespace testing_support {

ToolResult runTool(const std::vector<std::string>& args, const std::string& input) {
  ToolResult result;
  signal(SIGPIPE, SIG_IGN);  // the tool may exit before reading all input
  int in[2], out[2], err[2];
  if (pipe(in) || pipe(out) || pipe(err)) return result;
  pid_t pid = fork();
  if (pid == 0) {
    dup2(in[0], 0);
    dup2(out[1], 1);
    dup2(err[1], 2);
    // The originals must go once duplicated: a write end of its own input left open here would
    // keep the tool from ever seeing end of file.
    for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]}) close(fd);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(RYXTEXT_TOOL_PATH));
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    execv(RYXTEXT_TOOL_PATH, argv.data());
    // Reached only when execv fails. _exit skips the exit handlers and stdio buffers copied from
    // the test process, and the caller sees status 127.
    _exit(127);
  }
  close(in[0]);
  // While the parent held a write end, reads from that pipe would never report end of file and the
  // loop below would not finish.
  close(out[1]);
  close(err[1]);
  // Feed standard input and drain both outputs together, so that a large
  // output cannot block the tool while we are still writing.
  fcntl(in[1], F_SETFL, O_NONBLOCK);
  size_t written = 0;
  if (input.empty()) close(in[1]);
  bool inOpen = !input.empty(), outOpen = true, errOpen = true;
  char block[65536];
  while (outOpen || errOpen) {
    // poll skips entries with a negative descriptor, so a finished stream drops out while the
    // indexes of the others stay fixed.
    pollfd fds[3] = {
        {outOpen ? out[0] : -1, POLLIN, 0}, {errOpen ? err[0] : -1, POLLIN, 0}, {inOpen ? in[1] : -1, POLLOUT, 0}};
    if (poll(fds, 3, -1) < 0) break;
    for (int i = 0; i < 2; ++i) {
      if (!(fds[i].revents & (POLLIN | POLLHUP))) continue;
      ssize_t got = read(fds[i].fd, block, sizeof block);
      if (got <= 0) {
        close(fds[i].fd);
        (i == 0 ? outOpen : errOpen) = false;
      } else {
        (i == 0 ? result.out : result.err).append(block, static_cast<size_t>(got));
      }
    }
    if (inOpen && (fds[2].revents & (POLLOUT | POLLERR | POLLHUP))) {
      ssize_t put = write(in[1], input.data() + written, input.size() - written);
      if (put > 0) written += static_cast<size_t>(put);
      // A failed write, as when the tool has closed its input, ends the feeding but not the
      // draining of its outputs.
      if (put < 0 || written == input.size()) {
        close(in[1]);
        inOpen = false;
      }
    }
  }
  if (inOpen) close(in[1]);
  int status = 0;
  waitpid(pid, &status, 0);
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

void expectRefusal(const ToolResult& result, int status, const std::string& message) {
  EXPECT_EQ(result.status, status);
  EXPECT_NE(result.err.find(message), std::string::npos) << result.err;
  EXPECT_TRUE(result.out.empty());
}

}  // namespace testing_support
