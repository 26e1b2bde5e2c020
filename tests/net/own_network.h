#pragma once
// Runs a piece of a test in a child process inside a network namespace of
// its own (we run as root): only `lo`, plus the addresses asked for on it,
// so real sockets can be used without a byte reaching the machine's network.
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <string>

#include "platform/clock.h"

namespace QUILO::nettest {

// Returns the child's exit status: `body`'s result, or -1 when the
// namespace could not be made.
inline int RunInOwnNetwork(const std::function<int()>& body, const std::string& loAddresses = "") {
  const pid_t pid = fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    if (unshare(CLONE_NEWNET) != 0) _exit(200);
    std::string cmd = "ip link set lo up";
    for (size_t at = 0; at < loAddresses.size();) {
      size_t end = loAddresses.find(' ', at);
      if (end == std::string::npos) end = loAddresses.size();
      cmd += " && ip addr add " + loAddresses.substr(at, end - at) + "/32 dev lo";
      at = end + 1;
    }
    if (std::system(cmd.c_str()) != 0) _exit(201);
    // Real sockets want real time, whatever clock the last test left behind.
    platform::UseRealClock();
    _exit(body());
  }
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
}

}  // namespace QUILO::nettest
