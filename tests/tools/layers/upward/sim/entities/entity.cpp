/*
 * Kind() returns what Count() gives, so its value is 0.
 */
#include "sim/entities/entity.h"
#include "sim/registry/registry.h"
int Kind() { return Count(); }
