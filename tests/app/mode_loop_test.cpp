#include <gtest/gtest.h>

#include <vector>

#include "app/shell.h"
#include "platform/window.h"

namespace QUILO {
namespace {

// What each pass called, as a trace the tests compare against.
std::vector<char> g_trace;
std::vector<int32_t> g_menuResults;
size_t g_menuCall = 0;
int32_t g_matchResult = kModeMatch;

int32_t Menu() {
  g_trace.push_back('M');
  return g_menuCall < g_menuResults.size() ? g_menuResults[g_menuCall++] : kModeMenu;
}
int32_t Match() {
  g_trace.push_back('X');
  return g_matchResult;
}
void Shutdown() { g_trace.push_back('S'); }

class ModeLoopTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::SetBackend(platform::Backend::Headless);
    platform::Message m;
    while (platform::PeekMessage(m)) {
    }
    g_trace.clear();
    g_menuResults.clear();
    g_menuCall = 0;
    g_matchResult = kModeMatch;
    hooks.menuFrame = Menu;
    hooks.matchFrame = Match;
    hooks.networkShutdown = Shutdown;
  }
  ShellHooks hooks;
};

TEST_F(ModeLoopTest, QuitFromMenuEndsOnePassLaterAndStillPollsEachPass) {
  g_menuResults = {kModeMenu, kModeQuit};
  // Two unrelated messages: one is taken on each pass.
  platform::PostMessage({platform::MessageKind::Other, 0});
  platform::PostMessage({platform::MessageKind::Other, 0});
  platform::PostMessage({platform::MessageKind::Quit, 9});
  uint64_t passes = 0;
  const uint32_t code = RunModeLoop(hooks, &passes);
  // Pass 1 menu, pass 2 menu -> quit, pass 3 no frame and the loop ends.
  EXPECT_EQ(passes, 3u);
  EXPECT_EQ(std::string(g_trace.begin(), g_trace.end()), "MM");
  // The third message (the quit) was taken by the third pass... but that pass
  // ended the loop on the mode anyway, so the code is the quit's.
  EXPECT_EQ(code, 9u);
}

TEST_F(ModeLoopTest, QuitMessageDuringMatchEndsAfterThatPassAndShutdownRuns) {
  g_menuResults = {kModeMatch};
  platform::PostMessage({platform::MessageKind::Other, 0});
  platform::PostMessage({platform::MessageKind::Quit, 0});
  ASSERT_TRUE(platform::CreateMainWindow("QUILO", 800, 600));
  EXPECT_EQ(GameMain(hooks), 0);
  EXPECT_EQ(std::string(g_trace.begin(), g_trace.end()), "MXS");
}

TEST_F(ModeLoopTest, UnknownModeCallsNoFrameButKeepsLooping) {
  g_menuResults = {7};
  for (int i = 0; i < 4; ++i) platform::PostMessage({platform::MessageKind::Other, 0});
  platform::PostMessage({platform::MessageKind::Quit, 3});
  uint64_t passes = 0;
  EXPECT_EQ(RunModeLoop(hooks, &passes), 3u);
  EXPECT_EQ(passes, 5u);
  EXPECT_EQ(std::string(g_trace.begin(), g_trace.end()), "M");
}

}  // namespace
}  // namespace QUILO
