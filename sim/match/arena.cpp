#include "sim/match/arena.h"

namespace QUILO {

bool BuildArena(const MatchSettings&, const ArenaFlipperSettings&) { return false; }

int32_t StartingPinballs(const MatchSettings& settings) { return settings.pinballs; }

}  // namespace QUILO
