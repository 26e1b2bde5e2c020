#pragma once
// The match types the game ships, read from the content folder's file as the
// game reads its own copy, so that a type added or changed there is played by
// the long runs, the golden hashes and the search comparison too.
#include <cstdint>
#include <vector>

#include "config/match_types.h"

#ifndef QUILO_CONTENT_DIR
#error "tests/sim/CMakeLists.txt passes the content folder"
#endif

namespace QUILO::testing {

inline const std::vector<MatchType>& ShippedMatchTypes() {
  static const std::vector<MatchType> types = [] {
    std::vector<MatchType> t;
    ReadMatchTypesFile(QUILO_CONTENT_DIR "/Bin/MatchTypes.cfg", t);
    return t;
  }();
  return types;
}

// A shipped type's settings for an arena of `players`.
inline MatchSettings ShippedSettings(size_t type, uint8_t players) {
  const MatchType& t = ShippedMatchTypes()[type];
  return players == 4 ? t.settings4 : players == 6 ? t.settings6 : t.settings8;
}

// The most of everything the create screen allows.
inline void WithTheMostOfEverything(MatchSettings& m) {
  m.pinballs = 25;
  m.bumpers = 15;
  m.boids = 150;
  m.trainWalls = 150;
  m.bombs = 20;
}

}  // namespace QUILO::testing
