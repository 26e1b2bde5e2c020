/*
 * Ties a world's registry and physics to the world that holds them.
 */
#include "sim/match/world.h"

#include "sim/entities/entities.h"

namespace QUILO {

MatchWorld::MatchWorld() : registry(*this), physics(*this) {}
MatchWorld::~MatchWorld() = default;

}  // namespace QUILO
