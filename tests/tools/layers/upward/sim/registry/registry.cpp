/*
 * Defines Count() as a constant 0, which Kind() passes on.
 */
#include "sim/registry/registry.h"
int Count() { return 0; }
