#pragma once
#include "sim/entities/entity.h"
