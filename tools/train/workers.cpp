#include "tools/train/workers.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <limits>

namespace train {

namespace {

struct Result {
  int index;
  Record values;
};

bool WriteAll(int fd, const void* data, size_t size) {
  const char* p = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t n = ::write(fd, p, size);
    if (n <= 0) return false;
    p += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

std::vector<double> EvaluateInWorkers(int count, int workers, const std::function<double(int)>& fn) {
  const std::vector<Record> records = EvaluateRecordsInWorkers(count, workers, [&](int i) {
    Record r{};
    r[0] = fn(i);
    return r;
  });
  std::vector<double> results;
  results.reserve(records.size());
  for (const Record& r : records) results.push_back(r[0]);
  return results;
}

std::vector<Record> EvaluateRecordsInWorkers(int count, int workers, const std::function<Record(int)>& fn) {
  Record lost;
  lost.fill(-std::numeric_limits<double>::infinity());
  std::vector<Record> results(static_cast<size_t>(count), lost);
  if (workers < 1) workers = 1;
  if (workers > count) workers = count;
  std::fflush(nullptr);  // nothing buffered may be written twice

  struct Child {
    pid_t pid;
    int fd;
  };
  std::vector<Child> children;
  for (int w = 0; w < workers; ++w) {
    int fds[2];
    if (::pipe(fds) != 0) break;
    const pid_t pid = ::fork();
    if (pid < 0) {
      ::close(fds[0]);
      ::close(fds[1]);
      break;
    }
    if (pid == 0) {
      ::close(fds[0]);
      for (int i = w; i < count; i += workers) {
        const Result r{i, fn(i)};
        if (!WriteAll(fds[1], &r, sizeof r)) break;
      }
      ::close(fds[1]);
      ::_exit(0);
    }
    ::close(fds[1]);
    children.push_back({pid, fds[0]});
  }
  // A failed fork leaves its slice to this process.
  for (int w = static_cast<int>(children.size()); w < workers; ++w)
    for (int i = w; i < count; i += workers) results[static_cast<size_t>(i)] = fn(i);

  for (const Child& c : children) {
    Result r;
    size_t have = 0;
    char* p = reinterpret_cast<char*>(&r);
    for (;;) {
      const ssize_t n = ::read(c.fd, p + have, sizeof r - have);
      if (n <= 0) break;
      have += static_cast<size_t>(n);
      if (have == sizeof r) {
        if (r.index >= 0 && r.index < count) results[static_cast<size_t>(r.index)] = r.values;
        have = 0;
      }
    }
    ::close(c.fd);
    int status = 0;
    ::waitpid(c.pid, &status, 0);
  }
  return results;
}

}  // namespace train
