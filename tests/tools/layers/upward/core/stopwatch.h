#pragma once
// Reads the clock only where it is built.
long Elapsed();
