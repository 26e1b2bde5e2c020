// Inputs that once troubled a reader of the game's files, found by the fuzz
// targets or made by hand, kept under corpus/<reader>/ and replayed on every
// test run through the same entry as the target. The sanitizer run
// (fuzz_sanitized) starts each target from the same files.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/fuzz/file_checks.h"
#include "tests/fuzz/net_datagram_entry.h"

namespace QUILO::fuzz {
namespace {

using Check = int (*)(const uint8_t*, size_t);

// As the target takes them: one long-lived host, client and joiner.
int CheckNetDatagram(const uint8_t* data, size_t size) {
  static NetFuzzWorld world;
  world.Feed(data, size);
  return world.Faults();
}

TEST(CorpusReplayTest, EveryKeptFileIsReadWithoutFault) {
  struct Reader {
    const char* folder;
    Check check;
  };
  const Reader readers[] = {{"config", CheckConfigFiles},   {"image", CheckImage},
                            {"menu", CheckMenuDescription}, {"texture_list", CheckTextureList},
                            {"wave", CheckWave},        {"net_datagram", CheckNetDatagram}};
  for (const Reader& r : readers) {
    const std::filesystem::path dir = std::filesystem::path(QUILO_CORPUS_DIR) / r.folder;
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
      std::ifstream in(entry.path(), std::ios::binary);
      const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      EXPECT_EQ(r.check(bytes.data(), bytes.size()), 0) << entry.path();
      ++files;
    }
    EXPECT_GT(files, 0) << "no kept files for " << r.folder;
  }
}

}  // namespace
}  // namespace QUILO::fuzz
