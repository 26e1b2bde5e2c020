#pragma once
// Runs quilo-headless in a folder with a command line and keeps what it
// printed on each stream and its exit status.
#include <sys/wait.h>

#include <cstdio>
#include <string>

#ifndef QUILO_HEADLESS
#error "tests/tools/CMakeLists.txt passes the path of quilo-headless"
#endif

namespace QUILO::testing {

struct HeadlessRun {
  int status = -1;
  std::string out;
  std::string err;
};

// `errFile` takes the standard error while the runner runs; it is read and
// removed afterwards.
inline HeadlessRun RunHeadless(const std::string& folder, const std::string& line, const std::string& errFile) {
  const std::string command = "cd '" + folder + "' && '" QUILO_HEADLESS "' " + line + " 2> '" + errFile + "'";
  HeadlessRun r;
  std::FILE* p = ::popen(command.c_str(), "r");
  if (!p) return r;
  char buf[4096];
  size_t n = 0;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
  const int status = ::pclose(p);
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  if (std::FILE* e = std::fopen(errFile.c_str(), "r")) {
    while ((n = std::fread(buf, 1, sizeof buf, e)) > 0) r.err.append(buf, n);
    std::fclose(e);
  }
  std::remove(errFile.c_str());
  return r;
}

}  // namespace QUILO::testing
