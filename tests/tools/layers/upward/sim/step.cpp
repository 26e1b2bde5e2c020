// Every arrow here points down, yet one of them ends in the platform.
#include "config/settings.h"
#include "core/stopwatch.h"
#include "core/ticking.h"
int Step() { return Setting(); }
