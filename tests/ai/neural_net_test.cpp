/*
 * Checks the small feed-forward network from a single neuron up to its weight files. GetAllWeights
 * gives one flat list that the tests compare: construction fills it from the random stream,
 * FormatWeights turns it into text and ParseWeights reads that back. SeededNet lets a test build
 * the same random weights twice, and so tell loaded weights from untouched ones. File tests share
 * a fixture that keeps their files in a temporary folder.
 */
#include "ai/neural_net.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "sim/match/world.h"
#include "tests/temp_folder.h"

namespace QUILO {
namespace {

namespace fs = std::filesystem;

// 7 hidden neurons with 8 weights and a threshold each make 63; 2 output neurons with 7 weights
// and a threshold each make 16; 79 in all.
constexpr size_t kWeights = 79;

// Builds 8 inputs, 2 outputs and 7 hidden neurons. Equal seeds give equal weights, which shows
// what a refused load must leave behind.
NeuralNet SeededNet(uint32_t seed) {
  RandomStream random(seed);
  return NeuralNet(8, 2, 7, random);
}

class WeightFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = folder_.Path();
  }

  std::string PathOf(const std::string& name) const { return (dir_ / name).string(); }
  void Write(const std::string& name, const std::string& text) const {
    std::ofstream(dir_ / name) << text;
  }
  std::string Read(const std::string& name) const {
    std::ifstream in(dir_ / name);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  quilo_test::TempFolder folder_;
  fs::path dir_;
};

TEST(NeuronTest, AllZeroWeightsAnswerOneHalfForAnyInput) {
  RandomStream random;
  Neuron n(3, random);
  n.weights.assign(4, 0.0f);
  // A zero sum puts the sigmoid at 1 / (1 + e^0) = 0.5. The last row has four inputs for three
  // weights, and the surplus one is accepted.
  for (const std::vector<float>& in :
       {std::vector<float>{0, 0, 0}, {1, -1, 5}, {-1000, 1000, 0.25f}, {1, 2, 3, 4}}) {
    EXPECT_FLOAT_EQ(n.Activate(in), 0.5f);
  }
}

TEST(NeuronTest, ThresholdIsSubtractedAndTooFewInputsAnswerMinus1000) {
  RandomStream random;
  Neuron n(2, random);
  n.weights = {1.0f, 2.0f, 0.5f};
  // s = 1*1 + 2*0.25 = 1.5; minus threshold 0.5 gives 1.
  EXPECT_FLOAT_EQ(n.Activate({1.0f, 0.25f}), 1.0f / (1.0f + std::exp(-1.0f)));
  // -1000 lies outside the sigmoid's range of 0 to 1, so it cannot be mistaken for a real answer.
  EXPECT_EQ(n.Activate({1.0f}), -1000.0f);
  EXPECT_EQ(n.Activate({}), -1000.0f);
}

TEST(NeuralNetTest, ConstructionDrawsSeventyNineWeightsHiddenFirstThresholdLast) {
  RandomStream draws(4242);
  std::vector<float> expected;
  // The remainder runs from 0 to 20000, so weights go from -1 to 1 in steps of 0.0001; a remainder
  // of 12500 gives 0.25.
  for (size_t i = 0; i < kWeights; ++i)
    expected.push_back(static_cast<float>((draws.Next() % 20001 - 10000) * 0.0001));

  RandomStream random(4242);
  const NeuralNet net(8, 2, 7, random);
  // Equal states mean the constructor drew exactly 79 times; one draw more or fewer would shift
  // whatever is drawn from the same stream afterwards.
  EXPECT_EQ(random.State(), draws.State());
  EXPECT_EQ(net.GetAllWeights(), expected);
  ASSERT_EQ(net.hidden.neurons.size(), 7u);
  ASSERT_EQ(net.output.neurons.size(), 2u);
  EXPECT_EQ(net.hidden.neurons[0].weights.size(), 9u);
  EXPECT_EQ(net.output.neurons[1].weights.size(), 8u);
  // Hidden neuron 1's threshold is draw 17; output neuron 0's first weight is draw 63.
  EXPECT_EQ(net.hidden.neurons[1].weights[8], expected[17]);
  EXPECT_EQ(net.output.neurons[0].weights[0], expected[63]);
  for (float w : expected) {
    EXPECT_GE(w, -1.0f);
    EXPECT_LE(w, 1.0f);
  }
}

TEST(NeuralNetTest, ForwardFeedsHiddenOutputsToTheOutputLayer) {
  const NeuralNet net = SeededNet(7);
  const std::vector<float> in = {0.5f, -1, 0.25f, 1, -1, 0.1f, 0, 1};
  const std::vector<float> mid = net.hidden.Forward(in);
  ASSERT_EQ(mid.size(), 7u);
  const std::vector<float> out = net.Forward(in);
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[0], net.output.neurons[0].Activate(mid));
  EXPECT_EQ(out[1], net.output.neurons[1].Activate(mid));
}

TEST(NeuralNetTest, SetAllWeightsNeedsEveryWeightAndIgnoresExtras) {
  NeuralNet net = SeededNet(1);
  const std::vector<float> original = net.GetAllWeights();

  // One weight short, so the whole list is refused rather than copied in part.
  std::vector<float> flat(kWeights - 1, 0.5f);
  net.SetAllWeights(flat);
  EXPECT_EQ(net.GetAllWeights(), original);

  flat.clear();
  for (size_t i = 0; i < kWeights + 1; ++i) flat.push_back(static_cast<float>(i));
  net.SetAllWeights(flat);
  EXPECT_EQ(net.GetAllWeights(), std::vector<float>(flat.begin(), flat.begin() + kWeights));
}

TEST(WeightFormatTest, SixSignificantDigitsEachFollowedByOneSpace) {
  EXPECT_EQ(FormatWeights({0.123456789f, -1.0f, 0.0f, 0.00001f, 1234567.0f, -0.9999f}),
            "0.123457 -1 0 1e-05 1.23457e+06 -0.9999 ");
  EXPECT_EQ(FormatWeights({}), "");
}

TEST(WeightFormatTest, ParsingStopsAtTheFirstUnreadableToken) {
  const std::vector<float> expected = {1.5f, -2.0f, 3e-05f};
  // Spaces, newlines and tabs all separate numbers. The x ends the reading, so 4 and 5 are dropped
  // though they would parse.
  EXPECT_EQ(ParseWeights("1.5 -2\n\t3e-05 x 4 5"), expected);
  EXPECT_EQ(ParseWeights("  1.5   -2 3e-05"), expected);
  EXPECT_TRUE(ParseWeights("").empty());
  EXPECT_TRUE(ParseWeights("abc 1 2").empty());
}

TEST_F(WeightFileTest, SavingAndLoadingRoundsOnceThenStaysFixed) {
  const NeuralNet original = SeededNet(99);
  NeuralNet net = original;
  // Weights that six digits cannot hold, so the first round must change them.
  std::vector<float> odd = net.GetAllWeights();
  for (size_t i = 0; i < odd.size(); ++i) odd[i] = 0.1234567891f / static_cast<float>(i + 1);
  net.SetAllWeights(odd);

  ASSERT_TRUE(net.SaveWeights(PathOf("w.nnw")));
  const std::string first = Read("w.nnw");
  EXPECT_EQ(first, FormatWeights(odd));
  EXPECT_EQ(first.find('\n'), std::string::npos);
  EXPECT_EQ(ParseWeights(first).size(), kWeights);

  NeuralNet loaded = SeededNet(5);
  loaded.LoadWeights(PathOf("w.nnw"));
  const std::vector<float> once = loaded.GetAllWeights();
  EXPECT_NE(once, odd);
  // Rounding to six significant digits moves a value by at most 5 parts in a million, so a
  // relative bound of 10 fits weights from about 0.12 down to 0.0016.
  for (size_t i = 0; i < kWeights; ++i) EXPECT_NEAR(once[i], odd[i], std::abs(odd[i]) * 1e-5f);

  // A float can take a six-digit decimal and give it back, so text and weights stop changing after
  // the first save.
  for (int round = 0; round < 3; ++round) {
    ASSERT_TRUE(loaded.SaveWeights(PathOf("w.nnw")));
    EXPECT_EQ(Read("w.nnw"), first);
    loaded.LoadWeights(PathOf("w.nnw"));
    EXPECT_EQ(loaded.GetAllWeights(), once);
  }
  EXPECT_FALSE(fs::exists(PathOf("w.nnw.tmp")));
}

TEST_F(WeightFileTest, ShortBrokenOrMissingFilesKeepTheRandomWeights) {
  std::ostringstream n78, n80, broken;
  for (int i = 0; i < 78; ++i) n78 << i * 0.01 << ' ';
  for (int i = 0; i < 80; ++i) n80 << i * 0.01 << ' ';
  // Reading stops at zz with 40 values, short of 79, so the load changes nothing.
  for (int i = 0; i < 79; ++i) broken << (i == 40 ? "zz" : "0.5") << ' ';
  Write("78.nnw", n78.str());
  Write("80.nnw", n80.str());
  Write("broken.nnw", broken.str());
  Write("empty.nnw", "");

  const std::vector<float> random = SeededNet(3).GetAllWeights();
  for (const char* name : {"78.nnw", "broken.nnw", "empty.nnw", "missing.nnw"}) {
    NeuralNet net = SeededNet(3);
    net.LoadWeights(PathOf(name));
    EXPECT_EQ(net.GetAllWeights(), random) << name;
  }

  NeuralNet net = SeededNet(3);
  net.LoadWeights(PathOf("80.nnw"));
  const std::vector<float> w = net.GetAllWeights();
  EXPECT_FLOAT_EQ(w[0], 0.0f);
  EXPECT_FLOAT_EQ(w[78], 0.78f);
}

TEST_F(WeightFileTest, LowerCaseFolderNameFindsTheCapitalisedFolder) {
  fs::create_directories(dir_ / "Bin");
  const NeuralNet net = SeededNet(11);
  ASSERT_TRUE(net.SaveWeights(PathOf("bin/simpleBP7.nnw")));
  EXPECT_TRUE(fs::exists(dir_ / "Bin" / "simpleBP7.nnw"));
  // Holds only where file names are case-sensitive; elsewhere bin and Bin name the same folder.
  EXPECT_FALSE(fs::exists(dir_ / "bin"));

  NeuralNet other = SeededNet(12);
  other.LoadWeights(PathOf("bin/simpleBP7.nnw"));
  // Compared as text because the loaded weights were rounded to six digits and those in net were
  // not.
  EXPECT_EQ(FormatWeights(other.GetAllWeights()), FormatWeights(net.GetAllWeights()));
}

TEST_F(WeightFileTest, UnwritableFolderReportsFailureAndKeepsTheOldFile) {
  Write("keep.nnw", "old");
  const NeuralNet net = SeededNet(2);
  EXPECT_FALSE(net.SaveWeights(PathOf("no/such/folder/w.nnw")));
  // A directory in the way of the target: the rename fails, the temp goes.
  fs::create_directories(dir_ / "blocked.nnw" / "inner");
  EXPECT_FALSE(net.SaveWeights(PathOf("blocked.nnw")));
  EXPECT_FALSE(fs::exists(PathOf("blocked.nnw.tmp")));
  EXPECT_EQ(Read("keep.nnw"), "old");
}

}  // namespace
}  // namespace QUILO
