/*
 * Builds the test files in memory and writes them out as raw bytes. A spec's fields are copied
 * into a zeroed 512-byte header at literal offsets and its float values are appended behind it, so
 * the count in the header may differ from the values present. The kind functions give consistent
 * specs, which a test can damage before turning them into bytes.
 */
#include "ncodefile.h"

#include <cstring>
#include <fstream>
#include <stdexcept>

namespace {

template <typename T>
void Put(std::vector<uint8_t>& b, size_t offset, T v) {
  // Copying bytes allows offsets that are not aligned for T; the argument's type alone decides how
  // many bytes are overwritten.
  std::memcpy(b.data() + offset, &v, sizeof v);
}

void PutText(std::vector<uint8_t>& b, size_t offset, size_t width, const std::string& text) {
  // Longer text is cut at the width; shorter text leaves the zeros behind it, and no terminator is
  // added.
  std::memcpy(b.data() + offset, text.data(), text.size() < width ? text.size() : width);
}

void PutUnit(std::vector<uint8_t>& b, size_t flagAt, size_t textAt, const std::optional<std::string>& unit) {
  if (!unit) return;
  // The explicit type matters: a plain -2 is an int and would fill four bytes instead of two.
  Put<int16_t>(b, flagAt, -2);
  PutText(b, textAt, 12, *unit);
}

std::vector<float> Ramp(size_t n) {
  std::vector<float> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = 0.5f * static_cast<float>(i) - 7.25f;
  return v;
}

}  // namespace

std::vector<uint8_t> NcodeHeaderBytes(const NcodeFileSpec& s) {
  std::vector<uint8_t> b(512, 0);
  Put(b, 0, s.numValues);
  Put(b, 4, s.sampleRate);
  Put(b, 8, s.xStart);
  Put(b, 12, s.xIncrement);
  Put(b, 48, s.numBins);
  Put(b, 52, s.yStart);
  Put(b, 56, s.yIncrement);
  Put(b, 124, s.numValuesV2);
  Put(b, 128, s.dataType);
  Put(b, 130, s.opSystem);
  PutUnit(b, 132, 136, s.yUnit);
  PutUnit(b, 148, 150, s.xUnit);
  PutUnit(b, 164, 166, s.zUnit);
  Put(b, 190, s.version);
  PutText(b, 356, 24, s.yName);
  PutText(b, 380, 24, s.xName);
  return b;
}

std::vector<uint8_t> NcodeFileBytes(const NcodeFileSpec& s) {
  std::vector<uint8_t> b = NcodeHeaderBytes(s);
  size_t at = b.size();
  b.resize(at + s.values.size() * sizeof(float));
  // An empty vector may give a null pointer, which memcpy must not get.
  if (!s.values.empty()) std::memcpy(b.data() + at, s.values.data(), s.values.size() * sizeof(float));
  return b;
}

void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path);
}

NcodeFileSpec NcodeSeries(int32_t count) {
  NcodeFileSpec s;
  s.numValuesV2 = count;
  s.values = Ramp(static_cast<size_t>(count));
  return s;
}

NcodeFileSpec NcodeHistogram(int32_t bins, int32_t rows) {
  NcodeFileSpec s;
  s.numValuesV2 = bins * rows;
  s.numBins = static_cast<float>(bins);
  s.values = Ramp(static_cast<size_t>(bins) * static_cast<size_t>(rows));
  return s;
}

NcodeFileSpec NcodePaired(int32_t count) {
  NcodeFileSpec s;
  s.numValuesV2 = count;
  s.values = Ramp(static_cast<size_t>(count));
  return s;
}
