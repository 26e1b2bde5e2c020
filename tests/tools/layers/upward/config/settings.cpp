/*
 * Defines Setting() as the constant 1; it reads no state.
 */
#include "config/settings.h"
int Setting() { return 1; }
