#include "lib/process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <ctime>
#include <thread>

#include "base/file_descriptor.h"

extern char** environ;

namespace dp::process {

namespace {

class SpawnSetup {
 public:
  SpawnSetup() {
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attributes);
  }
  SpawnSetup(const SpawnSetup&) = delete;
  SpawnSetup& operator=(const SpawnSetup&) = delete;
  ~SpawnSetup() {
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
  }

  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
};

// Keeps SIGPIPE from ending the process while this thread writes to a tool
// that may have gone away; the write then fails with EPIPE instead.
class SigpipeBlocked {
 public:
  SigpipeBlocked() {
    sigemptyset(&pipe_);
    sigaddset(&pipe_, SIGPIPE);
    sigset_t pending;
    sigpending(&pending);
    was_pending_ = sigismember(&pending, SIGPIPE) == 1;
    pthread_sigmask(SIG_BLOCK, &pipe_, &previous_);
  }
  SigpipeBlocked(const SigpipeBlocked&) = delete;
  SigpipeBlocked& operator=(const SigpipeBlocked&) = delete;
  ~SigpipeBlocked() {
    // Swallow the SIGPIPE our own failed write raised, and only that one.
    if (!was_pending_) {
      timespec no_wait{};
      while (sigtimedwait(&pipe_, nullptr, &no_wait) == -1 && errno == EINTR) {
      }
    }
    pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
  }

 private:
  sigset_t pipe_;
  sigset_t previous_;
  bool was_pending_ = false;
};

// Starts the program; with stdin_fd >= 0 that descriptor becomes its standard input.
Result<pid_t> spawn(const std::vector<std::string>& command, int stdin_fd) {
  if (command.empty()) return fail_errno(EINVAL);
  std::vector<char*> argv;
  for (const auto& argument : command) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);

  SpawnSetup setup;
  // The tool starts with no blocked signals and the default SIGPIPE action,
  // whatever this thread has blocked or ignored.
  sigset_t none;
  sigemptyset(&none);
  sigset_t pipe_only;
  sigemptyset(&pipe_only);
  sigaddset(&pipe_only, SIGPIPE);
  posix_spawnattr_setsigmask(&setup.attributes, &none);
  posix_spawnattr_setsigdefault(&setup.attributes, &pipe_only);
  posix_spawnattr_setflags(&setup.attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  if (stdin_fd >= 0) posix_spawn_file_actions_adddup2(&setup.actions, stdin_fd, STDIN_FILENO);

  pid_t pid = 0;
  int error = posix_spawnp(&pid, argv[0], &setup.actions, &setup.attributes, argv.data(), environ);
  if (error != 0) return fail_errno(error);
  return pid;
}

Result<void> wait_for(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) == -1) {
    if (errno != EINTR) return fail_errno();
  }
  return {};
}

Result<void> write_all(int fd, std::string_view bytes) {
  SigpipeBlocked blocked;
  while (!bytes.empty()) {
    ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return fail_errno();
    }
    if (written == 0) return fail("the program accepted no input");
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return {};
}

}  // namespace

Result<void> start(const std::vector<std::string>& command) {
  auto pid = spawn(command, -1);
  if (!pid) return pid.failure();
  std::thread([pid = *pid] { (void)wait_for(pid); }).detach();
  return {};
}

Result<void> run_with_input(const std::vector<std::string>& command, std::string_view input) {
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) != 0) return fail_errno();
  FileDescriptor read_end(ends[0]);
  FileDescriptor write_end(ends[1]);

  auto pid = spawn(command, read_end.get());
  if (!pid) return pid.failure();
  // Only the tool may hold the reading end, so that a tool that quits early
  // makes our write fail instead of blocking forever.
  read_end.reset();

  auto written = write_all(write_end.get(), input);
  write_end.reset();  // the tool sees the end of its input
  auto waited = wait_for(*pid);
  if (!written) return written;
  return waited;
}

}  // namespace dp::process
