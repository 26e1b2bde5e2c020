/*
 * Defines Ticks() as a constant 0, so repeated calls never differ.
 */
#include "platform/clock.h"
long Ticks() { return 0; }
