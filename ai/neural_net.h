#pragma once
// The computer players' small feed-forward network: sigmoid units in one
// hidden layer and one output layer, with its weights kept in a plain text
// file so that a trained set can be shipped and a training run can write
// back what it learnt.
#include <cstdint>
#include <string>
#include <vector>

#include "core/random.h"

namespace QUILO {

class Neuron {
 public:
  // Draws inputCount + 1 weights from the match's generator, threshold last.
  Neuron(uint32_t inputCount, RandomStream& random);

  // -1000 when fewer than inputCount inputs are given: a value no sigmoid
  // can produce, so a caller's mistake shows instead of crashing.
  float Activate(const std::vector<float>& inputs) const;

  uint32_t inputCount;
  std::vector<float> weights;  // inputCount + 1; the last is the threshold
};

class Layer {
 public:
  Layer(uint32_t neuronCount, uint32_t inputCount, RandomStream& random);

  std::vector<float> Forward(const std::vector<float>& inputs) const;

  uint32_t neuronCount;
  uint32_t inputCount;
  std::vector<Neuron> neurons;
};

struct NumberFile;

class NeuralNet {
 public:
  // Note the argument order: outputs before hidden units. The game builds
  // NeuralNet(8, 2, 7, ...), which draws 79 numbers from the generator.
  NeuralNet(uint32_t inputCount, uint32_t outputCount, uint32_t hiddenCount, RandomStream& random);

  std::vector<float> Forward(const std::vector<float>& inputs) const;

  // Hidden neurons first, then output neurons; each threshold last.
  std::vector<float> GetAllWeights() const;
  size_t WeightCount() const;
  // Too few values change nothing; extra values are ignored.
  void SetAllWeights(const std::vector<float>& flat);

  // Reads whitespace-separated numbers up to the end or the first unreadable
  // token and hands them to SetAllWeights: a missing or short file keeps the
  // current weights. The answer says what was read and what was wrong with
  // the file, for the caller to report.
  struct NumberFile LoadWeights(const std::string& path);
  // Every weight with six significant digits and one space after it, no line
  // breaks. False when the file could not be written; the old file is then
  // left as it was.
  bool SaveWeights(const std::string& path) const;

  uint32_t inputCount;
  uint32_t hiddenCount;
  uint32_t outputCount;
  Layer hidden;
  Layer output;
};

// The text of a weight file for these weights (also what the training tool
// writes), and its reverse: every number up to the first unreadable token.
std::string FormatWeights(const std::vector<float>& weights);
std::vector<float> ParseWeights(const std::string& text);

// A file of numbers (network weights, a computer player's parameters) read
// by the weight file's rules: every number up to the end or the first token
// that is not a finite single-precision number. `problem` says in a few
// words what keeps the file from giving `needed` sound numbers, or what
// follows them that does not belong; it is empty for a sound file.
struct NumberFile {
  bool exists = false;
  bool usable = false;  // at least `needed` numbers were read
  std::vector<float> values;
  std::vector<std::string> texts;  // what each value was read from
  std::string problem;
};
NumberFile ReadNumberFile(const std::string& path, size_t needed);

// The range a tuning file's number is played with, and the number used in
// its place when the file's lies outside it.
struct NumberRange {
  const char* name;
  float low, high;
  float fallback;
};
// Holds the first ranges.size() values of `f` to their ranges, in file
// order: each value outside its range is replaced by its fallback, with one
// line on stderr naming the file, the value's place and text, and what is
// used. Any tuning file of numbers can be checked with a table of its own.
void HoldNumbers(const std::string& path, NumberFile& f, const std::vector<NumberRange>& ranges);

// One line on standard error about a damaged number file, and what the game
// does instead. Said once until the file is sound again, so that a match of
// seven computer players does not repeat it seven times.
void ReportNumberFile(const std::string& path, const std::string& problem, const std::string& instead);

}  // namespace QUILO
