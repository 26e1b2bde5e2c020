#pragma once
// File opening relative to the working directory.
//
// The game's own paths mix "Bin/" and "bin/" (written for a file system that
// ignores case). When the exact path does not exist, each component is
// matched case-insensitively against the directory's entries instead.
#include <cstdio>
#include <string>

namespace platform {

// The path that names an existing file or folder: `path` itself when it
// exists, else the first case-insensitive match, component by component.
// When nothing matches, `path` unchanged (so a create still goes there).
std::string ResolvePath(const std::string& path);

// fopen through ResolvePath. Writing ("w", "a") to a path whose folder exists
// under another case writes there.
std::FILE* OpenFile(const std::string& path, const char* mode);

// Whole file into `out`; false when it cannot be read.
bool ReadWholeFile(const std::string& path, std::string& out);

bool FileExists(const std::string& path);

}  // namespace platform
