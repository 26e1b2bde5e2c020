#include "app/shell.h"

int main() { return QUILO::GameMain(QUILO::DefaultShellHooks()); }
