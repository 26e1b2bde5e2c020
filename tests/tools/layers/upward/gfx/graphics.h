#pragma once
#include "sim/registry/registry.h"
