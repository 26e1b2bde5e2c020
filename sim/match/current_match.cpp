#include "sim/match/current_match.h"

namespace QUILO {
namespace {
// All zero until first set, like the configuration's own copy.
MatchSettings g_current{};
}  // namespace

const MatchSettings& CurrentMatch() { return g_current; }

void SetCurrentMatch(const MatchSettings& settings) { g_current = settings; }

}  // namespace QUILO
