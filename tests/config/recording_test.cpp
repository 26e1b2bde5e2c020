/*
 * Checks match recordings from writing to pruning. RecordingWriter takes a header, then events and
 * steps in play order, then an end record, and ReadRecording turns the bytes back into runs of
 * steps with their events. RecordingCursor replays those runs, and Walk flattens the replay to
 * text so it can be compared with a list built during writing. Unfinished, cut and altered files
 * must give a status other than Ok. The last test covers where recordings are stored and which
 * ones are deleted.
 */
#include "config/recording.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/temp_folder.h"

namespace QUILO {
namespace {

// A file that cannot be opened gives an empty vector.
std::vector<uint8_t> Bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Has as many seats as its arena, 6. Only seat 1 gets another controller and only seat 2 a name,
// so a mix-up of seats would show; the others keep their defaults.
RecordingHeader SixSeats() {
  RecordingHeader h;
  h.startedAt = 1766100000;
  h.settings.arena = 6;
  h.settings.matchType = 3;
  h.settings.seed = 424242;
  h.settings.timeLimit = 180;
  h.localSeat = 2;
  h.host = 0;
  h.seats.resize(6);
  h.seats[1].controller = 4;
  h.seats[2].name = "Ann";
  return h;
}

// What a replay sees: per step its length and the events before it, as text.
std::vector<std::string> Walk(const Recording& r) {
  std::vector<std::string> out;
  RecordingCursor cursor(r);
  uint32_t ms = 0, n = 0;
  const RecordedEvent* events = nullptr;
  // Next stops after the last step. Events that no step follows are therefore missing from the
  // result and have to be looked up through the runs.
  while (cursor.Next(ms, events, n)) {
    std::string line;
    for (uint32_t i = 0; i < n; ++i)
      line += std::to_string(events[i].kind) + "/" + std::to_string(events[i].player) + "/" +
              std::to_string(events[i].value) + "/" + std::to_string(events[i].points) + " ";
    out.push_back(line + std::to_string(ms));
  }
  return out;
}

TEST(RecordingTest, WhatIsWrittenReadsBackStepByStep) {
  quilo_test::TempFolder dir;
  const std::string path = dir.Path() + "/a.qrec";
  std::vector<std::string> expected;
  {
    // The inner scope destroys the writer before the file is read back.
    RecordingWriter w;
    ASSERT_TRUE(w.Open(path, SixSeats()));
    // Runs of equal steps, a step too long for one byte, every kind of
    // event, events that wait for no step at the end.
    for (int i = 0; i < 300; ++i) {
      std::string line;
      if (i % 37 == 0) {
        // The last two arguments are packed into one event value: 1 and true become 3, 0 and false
        // become 0.
        w.Flipper(5, 1, true);
        w.Flipper(0, 0, false);
        line += "0/5/3/0 0/0/0/0 ";
      }
      if (i == 50) {
        // The position is not part of the text that Walk builds, so this test does not compare it.
        w.Award(4, -2500, {12.5f, -3.0f});
        w.SetScore(1, 7000);
        w.Seat(3, kSeatPerson);
        w.TakeOver();
        line += "1/4/0/-2500 2/1/0/7000 3/3/255/0 4/0/0/0 ";
      }
      // Steps alternate between ten of 16 ms and ten of 17 ms, and step 120 takes 450 ms, too much
      // for a single byte.
      const uint32_t ms = i == 120 ? 450u : (i / 10) % 2 ? 17u : 16u;
      w.Step(ms);
      expected.push_back(line + std::to_string(ms));
    }
    w.Award(2, 500, {});
    RecordingEnd end;
    end.code = 103;
    end.scores[1] = 7000;
    end.stateHash = 0x0123456789ABCDEFull;
    w.Finish(end);
  }
  Recording r;
  std::string why;
  ASSERT_EQ(ReadRecordingFile(path, r, &why), RecordingStatus::Ok) << why;
  EXPECT_EQ(r.header.gameVersion, kGameVersion);
  EXPECT_EQ(r.header.settings, SixSeats().settings);
  EXPECT_EQ(r.header.startedAt, 1766100000);
  EXPECT_EQ(r.header.localSeat, 2);
  EXPECT_EQ(r.header.host, 0);
  ASSERT_EQ(r.header.seats.size(), 6u);
  EXPECT_EQ(r.header.seats[1].controller, 4);
  EXPECT_EQ(r.header.seats[0].controller, kSeatPerson);
  EXPECT_EQ(r.header.seats[2].name, "Ann");
  EXPECT_EQ(Walk(r), expected);
  EXPECT_EQ(r.steps, 300u);
  ASSERT_FALSE(r.runs.empty());
  // A run with a count of 0 holds the events that wait for a step that never came.
  EXPECT_EQ(r.runs.back().count, 0u);  // the award after the last step
  EXPECT_EQ(r.events[r.runs.back().firstEvent].points, 500);
  EXPECT_TRUE(r.ended);
  EXPECT_EQ(r.end.code, 103);
  // The test did not set this field, so the 300 comes from counting the steps.
  EXPECT_EQ(r.end.steps, 300u);
  EXPECT_EQ(r.end.scores[1], 7000);
  EXPECT_EQ(r.end.stateHash, 0x0123456789ABCDEFull);
}

// A crash loses at most the last second: what is on disk while the match is
// still being written reads as truncated, and holds all but that second.
TEST(RecordingTest, AnUnfinishedFileHoldsAllButTheLastSecond) {
  quilo_test::TempFolder dir;
  const std::string path = dir.Path() + "/crash.qrec";
  RecordingWriter w;
  ASSERT_TRUE(w.Open(path, SixSeats()));
  for (uint32_t step = 1; step <= 2000; ++step) {
    if (step % 7 == 0) w.Flipper(static_cast<uint8_t>(step % 6), step % 2, step % 3 == 0);
    w.Step(16);
    // 250 steps of 16 ms are 4 seconds, so the file is read eight times while the writer is still
    // open.
    if (step % 250 != 0) continue;
    Recording r;
    std::string why;
    const std::vector<uint8_t> bytes = Bytes(path);
    // Truncated is not an empty result: r still holds the steps that could be read, and the checks
    // below rely on that.
    ASSERT_EQ(ReadRecording(bytes.data(), bytes.size(), r, &why), RecordingStatus::Truncated);
    // 1000 / 16 is 62 in whole numbers, and one more step is allowed for the one that completes
    // the second.
    EXPECT_LE(step - r.steps, 1000u / 16 + 1) << "after step " << step;
    EXPECT_LE(uint64_t{step} * 16 - r.totalMs, 1000u + 16u);
  }
}

TEST(RecordingTest, EveryCutAndEveryChangedByteIsRefused) {
  quilo_test::TempFolder dir;
  const std::string path = dir.Path() + "/small.qrec";
  {
    RecordingWriter w;
    ASSERT_TRUE(w.Open(path, SixSeats()));
    for (int i = 0; i < 40; ++i) {
      if (i % 9 == 0) w.Flipper(1, 0, i % 2 == 0);
      w.Step(16);
    }
    w.Finish(RecordingEnd{103, 0, {}, 99});
  }
  std::vector<uint8_t> bytes = Bytes(path);
  Recording r;
  std::string why;
  // The untouched file has to read as Ok first, so each refusal below can only come from the
  // change made to it.
  ASSERT_EQ(ReadRecording(bytes.data(), bytes.size(), r, &why), RecordingStatus::Ok);
  for (size_t cut = 1; cut < bytes.size(); ++cut) {
    EXPECT_EQ(ReadRecording(bytes.data(), cut, r, &why), RecordingStatus::Truncated) << "cut at " << cut;
    EXPECT_FALSE(why.empty());
  }
  for (size_t at = 0; at < bytes.size(); ++at) {
    std::vector<uint8_t> changed = bytes;
    // XOR with a non-zero mask is sure to alter the byte, whatever it held.
    changed[at] ^= 0x24;
    const RecordingStatus s = ReadRecording(changed.data(), changed.size(), r, &why);
    EXPECT_NE(s, RecordingStatus::Ok) << "byte " << at;
    // The first 8 bytes identify the file type, so damage there means it is no recording at all.
    if (at < 8) {
      EXPECT_EQ(s, RecordingStatus::NotRecording);
    }
    // Byte 8 holds the format number: 1 XOR 0x24 is 0x25, the 37 that the message names.
    if (at == 8) {
      EXPECT_EQ(s, RecordingStatus::OtherFormat);
      EXPECT_NE(why.find("format 37"), std::string::npos) << why;
    }
  }
}

TEST(RecordingTest, TheFolderFollowsTheDataHomeAndKeepsTheNewest) {
  quilo_test::TempFolder dir;
  const char* oldData = std::getenv("XDG_DATA_HOME");
  const char* oldHome = std::getenv("HOME");
  // Copied into strings because setenv may invalidate the pointers that getenv returned.
  const std::string savedData = oldData ? oldData : "", savedHome = oldHome ? oldHome : "";
  struct Case {
    const char* data;
    const char* home;
    std::string folder;
  } cases[] = {
      {"/d/x", "/h", "/d/x/quilo/recordings"},
      {"relative", "/h", "/h/.local/share/quilo/recordings"},
      {nullptr, "/h", "/h/.local/share/quilo/recordings"},
      {nullptr, nullptr, ""},
  };
  for (const Case& c : cases) {
    c.data ? setenv("XDG_DATA_HOME", c.data, 1) : unsetenv("XDG_DATA_HOME");
    c.home ? setenv("HOME", c.home, 1) : unsetenv("HOME");
    EXPECT_EQ(RecordingsFolder(), c.folder) << (c.data ? c.data : "-");
  }
  oldData ? setenv("XDG_DATA_HOME", savedData.c_str(), 1) : unsetenv("XDG_DATA_HOME");
  oldHome ? setenv("HOME", savedHome.c_str(), 1) : unsetenv("HOME");

  // Two matches in one second get two files; the oldest go beyond 50.
  const std::string folder = dir.Path();
  std::vector<std::string> made;
  for (int i = 0; i < 53; ++i) {
    // i / 2 drops the remainder, so two files in a row share a second. The first exists before the
    // second path is asked for, so its name is already taken.
    const std::string p = NewRecordingPath(folder, 1766100000 + i / 2);
    std::ofstream(p) << "x";
    made.push_back(p);
  }
  EXPECT_EQ(ListRecordings(folder).size(), 53u);
  dir.Write("notes.txt", "not a recording");
  PruneRecordings(folder, kKeptRecordings);
  const std::vector<std::string> kept = ListRecordings(folder);
  ASSERT_EQ(kept.size(), 50u);
  // The list runs from newest to oldest.
  EXPECT_EQ(kept.front(), made.back());
  // 53 less 50 leaves three to delete. The third shares its second with the fourth, which is kept,
  // so the order within one second counts too.
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(std::filesystem::exists(made[i])) << made[i];
  EXPECT_TRUE(std::filesystem::exists(folder + "/notes.txt"));
}

}  // namespace
}  // namespace QUILO
