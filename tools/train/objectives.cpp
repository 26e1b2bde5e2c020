/*
 * Maps an objective's exact, case-sensitive name to its function by a linear scan of a fixed
 * table.
 */
#include <cstring>

#include "tools/train/objective.h"

namespace train {

Objective FindObjective(const std::string& name) {
  static const struct {
    const char* name;
    Objective fn;
  } table[] = {
      {"match", MatchObjective},
      {"drains", DrainsObjective},
      {"selfplay", SelfPlayObjective},
      {"sphere", SphereObjective},
      {"headtohead", HeadToHeadObjective},
  };
  for (const auto& e : table)
    if (name == e.name) return e.fn;
  // An unknown name gives null, so check the result before calling it.
  return nullptr;
}

}  // namespace train
