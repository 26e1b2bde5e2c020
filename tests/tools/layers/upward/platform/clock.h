/*
 * Declares Ticks(), the call that Elapsed() forwards to.
 */
#pragma once
long Ticks();
