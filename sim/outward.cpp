/*
 * Holds the one callback table, built empty on the first call.
 */
#include "sim/outward.h"

namespace QUILO {

SimOutward& Outward() {
  static SimOutward table;
  return table;
}

}  // namespace QUILO
