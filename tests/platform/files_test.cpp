/*
 * Checks in a temporary folder that path lookup matches folder and file names whatever their case,
 * and that opening a file for writing follows it.
 */
#include "platform/files.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include "tests/temp_folder.h"

namespace {

namespace fs = std::filesystem;

TEST(FilesTest, FallsBackToCaseInsensitiveComponents) {
  const quilo_test::TempFolder folder;
  const fs::path root = folder.Path();
  fs::create_directories(root / "Bin" / "Media");
  // The unnamed stream closes at the semicolon, so the file exists before the lookups.
  std::ofstream(root / "Bin" / "Media" / "tex.tld") << "x";
  const std::string base = root.string() + "/";

  EXPECT_EQ(platform::ResolvePath(base + "bin/media/TEX.tld"), base + "Bin/Media/tex.tld");
  EXPECT_TRUE(platform::FileExists(base + "BIN/Media/tex.tld"));
  // A new file keeps its own name inside the folder that was matched.
  EXPECT_EQ(platform::ResolvePath(base + "bin/new.nnw"), base + "Bin/new.nnw");
  std::FILE* f = platform::OpenFile(base + "bin/new.nnw", "w");
  ASSERT_NE(f, nullptr);
  std::fclose(f);
  // Asks the file system directly with the exact spelling, independent of the lookup under test.
  EXPECT_TRUE(fs::exists(root / "Bin" / "new.nnw"));
  EXPECT_FALSE(platform::FileExists(base + "Bin/none.cfg"));
}

}  // namespace
