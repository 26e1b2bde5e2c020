#include "sim/registry/registry.h"

// Stand-in until every entity class has its header.
#if __has_include("sim/entities/pinball.h") && __has_include("sim/entities/flipper.h") && \
    __has_include("sim/entities/walls.h") && __has_include("sim/entities/bumper.h") &&   \
    __has_include("sim/entities/generator.h") && __has_include("sim/entities/boid.h") &&  \
    __has_include("sim/entities/gremlin.h")
#endif
