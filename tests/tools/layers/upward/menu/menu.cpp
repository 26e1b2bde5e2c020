#include "menu/menu.h"
