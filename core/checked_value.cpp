#include "core/checked_value.h"

#include <cmath>
#include <cstdio>
#include <mutex>
#include <set>

namespace QUILO {

namespace {

std::string Real(double v) {
  char text[48];
  std::snprintf(text, sizeof text, "%.7g", v);  // as a float was written
  return text;
}

std::string Range(const std::string& low, const std::string& high) { return "is outside " + low + ".." + high; }

}  // namespace

void ReportValue(const ValueSource& at, const std::string& why, const std::string& used) {
  // Once per process: a file read again (the settings are, at start-up and
  // with the textures; a tuning file by each computer player) says nothing new.
  static std::mutex lock;
  static std::set<std::string> said;
  {
    std::lock_guard<std::mutex> g(lock);
    if (!said.insert(std::string(at.file) + '\n' + at.position + '\n' + std::string(at.text)).second) return;
  }
  std::fprintf(stderr, "%.*s: %s \"%.*s\" %s; %s used\n", static_cast<int>(at.file.size()), at.file.data(),
               at.position.c_str(), static_cast<int>(at.text.size()), at.text.data(), why.c_str(), used.c_str());
}

int64_t HoldInt(const ValueSource& at, int64_t value, int64_t low, int64_t high, int64_t used) {
  if (value >= low && value <= high) return value;
  ReportValue(at, Range(std::to_string(low), std::to_string(high)), std::to_string(used));
  return used;
}

double HoldReal(const ValueSource& at, double value, double low, double high, double used) {
  if (std::isfinite(value) && value >= low && value <= high) return value;
  ReportValue(at, Range(Real(low), Real(high)), Real(used));
  return used;
}

int64_t ClampInt(const ValueSource& at, int64_t value, int64_t low, int64_t high) {
  return HoldInt(at, value, low, high, value < low ? low : high);
}

}  // namespace QUILO
