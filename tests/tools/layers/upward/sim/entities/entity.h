#pragma once
#include "sim/entities/parts.h"
int Kind();
