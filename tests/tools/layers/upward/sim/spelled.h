#pragma once
// The same arrows, spelled in the other ways the compiler takes.
#include"gfx/scene.h"
#include "../platform/files.h"
#define DRAWING "gfx/graphics.h"
#include DRAWING
// #include "match/match.h"
#if 0
#include "menu/menu.h"
#endif
