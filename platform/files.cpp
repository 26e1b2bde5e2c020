/*
 * Opens, reads and looks up files by paths whose letter case may differ from the names on disk.
 * The public functions all go through ResolvePath, which tries the path as given and then rebuilds
 * it component by component, scanning a folder only where the exact name is missing. Nothing is
 * cached, so each call asks the file system afresh.
 */
#include "platform/files.h"

#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>

#include <vector>

namespace platform {
namespace {

bool Exists(const std::string& p) {
  struct stat st{};
  return ::stat(p.c_str(), &st) == 0;
}

// Either slash ends a component and empty ones are dropped, so a\b//c gives a, b and c. A leading
// slash leaves no trace here; ResolvePath puts it back.
std::vector<std::string> SplitComponents(const std::string& path) {
  std::vector<std::string> parts;
  std::string cur;
  for (char c : path) {
    if (c == '/' || c == '\\') {
      if (!cur.empty()) parts.push_back(cur);
      cur.clear();
    } else {
      cur += c;
    }
  }
  if (!cur.empty()) parts.push_back(cur);
  return parts;
}

// The entry of `dir` equal to `name` ignoring ASCII case, or empty.
std::string FindEntry(const std::string& dir, const std::string& name) {
  DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
  if (!d) return {};
  std::string found;
  while (dirent* e = ::readdir(d)) {
    if (::strcasecmp(e->d_name, name.c_str()) == 0) {
      // Copied before closedir, since the entry belongs to the open directory stream.
      found = e->d_name;
      break;
    }
  }
  ::closedir(d);
  return found;
}

}  // namespace

std::string ResolvePath(const std::string& path) {
  if (path.empty() || Exists(path)) return path;
  const bool absolute = path[0] == '/';
  std::string resolved = absolute ? "/" : "";
  const auto parts = SplitComponents(path);
  for (size_t i = 0; i < parts.size(); ++i) {
    const std::string& part = parts[i];
    std::string candidate = resolved + part;
    if (part == "." || part == ".." || Exists(candidate)) {
      resolved = candidate;
    } else {
      // For "bin/a.png" beside a folder Bin, `resolved` is still empty here, so the working
      // directory is scanned and `resolved` becomes "Bin/".
      std::string entry = FindEntry(resolved, part);
      if (entry.empty()) {
        // Keep the rest as given: a file about to be created keeps its name,
        // but its folders may still have been matched.
        for (size_t j = i; j < parts.size(); ++j) {
          resolved += parts[j];
          if (j + 1 < parts.size()) resolved += '/';
        }
        return resolved;
      }
      resolved += entry;
    }
    if (i + 1 < parts.size()) resolved += '/';
  }
  return resolved;
}

std::FILE* OpenFile(const std::string& path, const char* mode) {
  return std::fopen(ResolvePath(path).c_str(), mode);
}

bool ReadWholeFile(const std::string& path, std::string& out) {
  std::FILE* f = OpenFile(path, "rb");
  if (!f) return false;
  // Cleared only once the file is open, so a failed open leaves the caller's string as it was.
  out.clear();
  char buf[65536];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
  std::fclose(f);
  return true;
}

bool FileExists(const std::string& path) { return Exists(ResolvePath(path)); }

}  // namespace platform
