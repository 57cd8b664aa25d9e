// Runs a program with separate arguments and collects its output, for tests
// that drive command-line tools (openssl, minisign, node).
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

// Passed to posix_spawnp so the child inherits this process's environment, including any PATH or
// HOME a test has set.
extern char** environ;

namespace dp::testing {

struct ProcessResult {
  int exit_code = -1;
  std::string output;  // standard output and standard error together
};

inline ProcessResult run_process(std::vector<std::string> args) {
  int pipe_fds[2];
  // If the pipe cannot be made, the result has exit_code -1 and empty output, the same exit code a
  // child killed by a signal gives.
  if (pipe(pipe_fds) != 0) return {};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The child closes the read end and gets the write end as both descriptor 1 and 2, so its output
  // holds stdout and stderr interleaved.
  posix_spawn_file_actions_addclose(&actions, pipe_fds[0]);
  posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], 1);
  posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], 2);
  // Standard input comes from /dev/null, so a tool that reads input sees end of file at once.
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  std::vector<char*> argv;
  for (auto& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  pid_t pid;
  int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent closes its write end before reading; otherwise read would never see end of file.
  close(pipe_fds[1]);
  ProcessResult result;
  if (spawned != 0) {
    close(pipe_fds[0]);
    result.output = "could not start " + args[0];
    return result;
  }
  char buffer[4096];
  for (ssize_t n; (n = read(pipe_fds[0], buffer, sizeof buffer)) > 0;) result.output.append(buffer, n);
  close(pipe_fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  // A child that did not exit normally reports -1.
  result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

}  // namespace dp::testing
