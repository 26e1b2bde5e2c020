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
#include "tests/fuzz/net_snapshot_entry.h"
#include "tests/fuzz/net_query_entry.h"

namespace QUILO::fuzz {
namespace {

using Check = int (*)(const uint8_t*, size_t);

std::vector<std::vector<uint8_t>> KeptFiles(const char* folder) {
  std::vector<std::vector<uint8_t>> files;
  for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(QUILO_CORPUS_DIR) / folder)) {
    std::ifstream in(entry.path(), std::ios::binary);
    files.emplace_back((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  return files;
}

TEST(CorpusReplayTest, EveryKeptFileIsReadWithoutFault) {
  struct Reader {
    const char* folder;
    Check check;
  };
  const Reader readers[] = {{"config", CheckConfigFiles},   {"image", CheckImage},
                            {"menu", CheckMenuDescription}, {"texture_list", CheckTextureList},
                            {"wave", CheckWave},        {"recording", CheckRecording}};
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

// The network's inputs run through one long-lived world each, as the fuzz
// targets run them: datagrams into a host and a client in a match, and
// direct game queries into a host with an open lobby, and snapshot parts
// into a busy arena's real entities.
TEST(CorpusReplayTest, EveryKeptNetworkInputIsSurvived) {
  const auto datagrams = KeptFiles("net_datagram");
  EXPECT_GT(datagrams.size(), 0u);
  NetFuzzWorld world;
  for (const auto& d : datagrams) world.Feed(d.data(), d.size());
  EXPECT_EQ(world.Faults(), 0);

  const auto queries = KeptFiles("net_query");
  EXPECT_GT(queries.size(), 0u);
  NetQueryWorld asked;
  for (const auto& q : queries) asked.Feed(q.data(), q.size());
  EXPECT_EQ(asked.Faults(), 0);

  const auto parts = KeptFiles("net_snapshot");
  EXPECT_GT(parts.size(), 0u);
  SnapshotFuzzArena arena;
  for (const auto& p : parts) arena.Feed(p.data(), p.size());
}

}  // namespace
}  // namespace QUILO::fuzz
