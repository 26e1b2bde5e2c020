/*
 * Elapsed() hands back whatever Ticks() gives, with no start time subtracted.
 */
#include "core/stopwatch.h"
#include "platform/clock.h"
long Elapsed() { return Ticks(); }
