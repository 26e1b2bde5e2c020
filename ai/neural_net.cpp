#include "ai/neural_net.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <locale>
#include <map>
#include <mutex>
#include <sstream>

#include "core/checked_value.h"
#include "platform/files.h"

namespace QUILO {

namespace {

// Spread over -1 .. 1 in steps of 0.0001.
float RandomWeight(RandomStream& random) {
  const int32_t r = random.Next();
  return static_cast<float>((r % 20001 - 10000) * 0.0001);
}

}  // namespace

Neuron::Neuron(uint32_t count, RandomStream& random) : inputCount(count) {
  weights.reserve(count + 1);
  for (uint32_t i = 0; i <= count; ++i) weights.push_back(RandomWeight(random));
}

float Neuron::Activate(const std::vector<float>& inputs) const {
  if (inputs.size() < inputCount) return -1000.0f;
  float sum = 0.0f;
  for (uint32_t i = 0; i < inputCount; ++i) sum += weights[i] * inputs[i];
  return 1.0f / (1.0f + std::exp(-(sum - weights[inputCount])));
}

Layer::Layer(uint32_t count, uint32_t inputs, RandomStream& random) : neuronCount(count), inputCount(inputs) {
  neurons.reserve(count);
  // One at a time, in order: each neuron's draws follow the previous one's.
  for (uint32_t i = 0; i < count; ++i) neurons.emplace_back(inputs, random);
}

std::vector<float> Layer::Forward(const std::vector<float>& inputs) const {
  std::vector<float> out;
  out.reserve(neurons.size());
  for (const Neuron& n : neurons) out.push_back(n.Activate(inputs));
  return out;
}

NeuralNet::NeuralNet(uint32_t inputs, uint32_t outputs, uint32_t hiddenUnits, RandomStream& random)
    : inputCount(inputs),
      hiddenCount(hiddenUnits),
      outputCount(outputs),
      hidden(hiddenUnits, inputs, random),
      output(outputs, hiddenUnits, random) {}

std::vector<float> NeuralNet::Forward(const std::vector<float>& inputs) const {
  return output.Forward(hidden.Forward(inputs));
}

size_t NeuralNet::WeightCount() const {
  return static_cast<size_t>(hiddenCount) * (inputCount + 1) +
         static_cast<size_t>(outputCount) * (hiddenCount + 1);
}

std::vector<float> NeuralNet::GetAllWeights() const {
  std::vector<float> flat;
  flat.reserve(WeightCount());
  for (const Layer* layer : {&hidden, &output})
    for (const Neuron& n : layer->neurons) flat.insert(flat.end(), n.weights.begin(), n.weights.end());
  return flat;
}

void NeuralNet::SetAllWeights(const std::vector<float>& flat) {
  if (flat.size() < WeightCount()) return;
  size_t k = 0;
  for (Layer* layer : {&hidden, &output})
    for (Neuron& n : layer->neurons)
      for (float& w : n.weights) w = flat[k++];
}

std::string FormatWeights(const std::vector<float>& weights) {
  // The classic locale keeps the decimal point a point whatever the
  // process's locale says; default float formatting gives six significant
  // digits, switching to exponents for very small or large values.
  std::ostringstream out;
  out.imbue(std::locale::classic());
  for (float w : weights) out << w << ' ';
  return out.str();
}

std::vector<float> ParseWeights(const std::string& text) {
  std::istringstream in(text);
  in.imbue(std::locale::classic());
  std::vector<float> values;
  float v;
  while (in >> v) values.push_back(v);
  return values;
}

NumberFile ReadNumberFile(const std::string& path, size_t needed) {
  NumberFile f;
  std::string text;
  f.exists = platform::FileExists(path);
  if (!platform::ReadWholeFile(path, text)) {
    f.problem = f.exists ? "cannot be read" : "is missing";
    return f;
  }
  f.values = ParseWeights(text);
  f.usable = f.values.size() >= needed;
  // Where the reading stopped: the end, or a token that is no number.
  std::istringstream in(text);
  in.imbue(std::locale::classic());
  std::string token;
  for (size_t i = 0; i <= f.values.size() && in >> token; ++i)
    if (i < f.values.size()) f.texts.push_back(token);
  const bool stoppedEarly = !token.empty() && static_cast<bool>(in);
  if (stoppedEarly) {
    // The token the stream could not take; a number too big for a float
    // (or "inf", "nan") is named as such, because it looks like a number.
    char* end = nullptr;
    const double d = std::strtod(token.c_str(), &end);
    const bool numeric = end != token.c_str() && *end == '\0';
    if (token.size() > 24) token = token.substr(0, 24) + "...";
    f.problem = "value " + std::to_string(f.values.size() + 1) + " \"" + token + "\" is " +
                (numeric && !(std::isfinite(d) && std::abs(d) <= 3.4028234e38) ? "not a finite number"
                                                                                 : "not a number");
    if (!f.usable)
      f.problem += " (" + std::to_string(f.values.size()) + " of " + std::to_string(needed) + " read)";
    else
      f.problem += " after the " + std::to_string(needed) + " that are used";
  } else if (!f.usable) {
    f.problem = "holds " + std::to_string(f.values.size()) + " numbers where " + std::to_string(needed) +
                " are needed";
  }
  return f;
}

void HoldNumbers(const std::string& path, NumberFile& f, const std::vector<NumberRange>& ranges) {
  for (size_t i = 0; i < ranges.size() && i < f.values.size(); ++i) {
    const NumberRange& r = ranges[i];
    const ValueSource at{path, "value " + std::to_string(i + 1) + " (" + r.name + ")",
                         i < f.texts.size() ? std::string_view(f.texts[i]) : std::string_view()};
    f.values[i] = static_cast<float>(HoldReal(at, f.values[i], r.low, r.high, r.fallback));
  }
}

void ReportNumberFile(const std::string& path, const std::string& problem, const std::string& instead) {
  // What this process has said on its standard error, whichever match or
  // thread read the file.
  static std::mutex lock;
  static std::map<std::string, std::string> said;
  const std::lock_guard<std::mutex> hold(lock);
  if (problem.empty()) {
    said.erase(path);
    return;
  }
  std::string& last = said[path];
  if (last == problem) return;
  last = problem;
  std::fprintf(stderr, "quilo: %s %s; %s\n", path.c_str(), problem.c_str(), instead.c_str());
}

NumberFile NeuralNet::LoadWeights(const std::string& path) {
  NumberFile f = ReadNumberFile(path, WeightCount());
  SetAllWeights(f.values);
  return f;
}

bool NeuralNet::SaveWeights(const std::string& path) const {
  const std::string text = FormatWeights(GetAllWeights());
  // Written beside the target and renamed over it, so a full disk or a
  // crash mid-write never leaves a truncated file that would silently turn
  // the next match's bots back to random weights.
  const std::string target = platform::ResolvePath(path);
  const std::string temp = target + ".tmp";
  std::FILE* f = platform::OpenFile(temp, "w");
  if (!f) return false;
  const bool written = std::fwrite(text.data(), 1, text.size(), f) == text.size();
  const bool closed = std::fclose(f) == 0;
  if (!written || !closed || std::rename(temp.c_str(), target.c_str()) != 0) {
    std::remove(temp.c_str());
    return false;
  }
  return true;
}

}  // namespace QUILO
