#pragma once
// Runs a piece of a test in a child process inside a network namespace of
// its own (as root): only `lo`, plus the addresses asked for on it, so real
// sockets can be used without a byte reaching the machine's network. Tests
// that use it skip for an ordinary user (QUILO_SKIP_WITHOUT_OWN_NETWORK).
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>

#include "platform/clock.h"

namespace QUILO::nettest {

// Exit statuses of the child when it could not set its network up.
constexpr int kNoNamespace = 200;
constexpr int kNoLoopback = 201;

// Returns the child's exit status: `body`'s result, kNoNamespace or
// kNoLoopback when its network could not be made, or -1 when the child
// could not be started.
inline int RunInOwnNetwork(const std::function<int()>& body, const std::string& loAddresses = "") {
  const pid_t pid = fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    if (unshare(CLONE_NEWNET) != 0) _exit(kNoNamespace);
    std::string cmd = "ip link set lo up";
    for (size_t at = 0; at < loAddresses.size();) {
      size_t end = loAddresses.find(' ', at);
      if (end == std::string::npos) end = loAddresses.size();
      cmd += " && ip addr add " + loAddresses.substr(at, end - at) + "/32 dev lo";
      at = end + 1;
    }
    if (std::system(cmd.c_str()) != 0) _exit(kNoLoopback);
    // Real sockets want real time, whatever clock the last test left behind.
    platform::UseRealClock();
    _exit(body());
  }
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
}

// Whether this process may make a network namespace of its own with a
// loopback interface (it may as root, with iproute2 installed).
inline bool CanMakeOwnNetwork() {
  static const int status = RunInOwnNetwork([] { return 0; });
  return status == 0;
}

}  // namespace QUILO::nettest

// A test that needs a network namespace skips where it cannot have one (an
// ordinary user), with the reason in its output.
#define QUILO_SKIP_WITHOUT_OWN_NETWORK()                                                      \
  do {                                                                                        \
    if (!::QUILO::nettest::CanMakeOwnNetwork())                                               \
      GTEST_SKIP() << "needs root: a network namespace of its own (unshare and ip link) "     \
                      "could not be made";                                                    \
  } while (0)
