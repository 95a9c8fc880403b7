/*
 * Builds the bytes of test recordings, reads sample bytes back as numbers, and computes the
 * reduction that results are compared with. TestSeries makes the signal, one of the two Int16
 * writers lays it out as bytes, and WriteFileBytes puts them on disk. In the other direction
 * Int16Series or FloatSeries splits interleaved bytes into one vector per series, the form
 * ReduceSeries takes one at a time. The functions share no state; file errors are thrown as
 * exceptions.
 */
#include "teacfiles.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>

void WriteFileBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // A failed open also ends up here, since writing to a stream that did not open leaves it in the
  // failed state.
  if (!out) throw std::runtime_error("cannot write " + path);
}

std::string ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

namespace {
void PutInt16(std::string* out, int16_t v) {
  // Going through the unsigned type gives the two's complement bytes: -2 is 0xFFFE and is written
  // as FE, FF.
  const uint16_t u = static_cast<uint16_t>(v);
  out->push_back(static_cast<char>(u & 0xFF));
  out->push_back(static_cast<char>(u >> 8));
}
}  // namespace

std::string Int16Interleaved(const std::vector<std::vector<int16_t>>& series) {
  std::string out;
  // The first series sets the frame count, so no other may be shorter: s[i] is not checked.
  const size_t n = series.empty() ? 0 : series[0].size();
  for (size_t i = 0; i < n; ++i)
    for (const auto& s : series) PutInt16(&out, s[i]);
  return out;
}

std::string Int16Sequential(const std::vector<std::vector<int16_t>>& series) {
  std::string out;
  for (const auto& s : series)
    for (int16_t v : s) PutInt16(&out, v);
  return out;
}

std::vector<std::vector<double>> Int16Series(const std::string& bytes, int numSeries) {
  std::vector<std::vector<double>> out(static_cast<size_t>(numSeries));
  // An incomplete last frame is dropped: 10 bytes of 2 series give 2 frames. numSeries must not be
  // 0.
  const size_t frames = bytes.size() / (2 * static_cast<size_t>(numSeries));
  for (size_t f = 0; f < frames; ++f) {
    for (int s = 0; s < numSeries; ++s) {
      const size_t at = (f * static_cast<size_t>(numSeries) + static_cast<size_t>(s)) * 2;
      // Where char is signed, a byte from 0x80 up would otherwise widen to a negative number and
      // spoil the combined value.
      const auto lo = static_cast<uint8_t>(bytes[at]);
      const auto hi = static_cast<uint8_t>(bytes[at + 1]);
      out[static_cast<size_t>(s)].push_back(static_cast<int16_t>(static_cast<uint16_t>(lo | (hi << 8))));
    }
  }
  return out;
}

std::vector<std::vector<double>> FloatSeries(const std::string& bytes, int numSeries) {
  std::vector<std::vector<double>> out(static_cast<size_t>(numSeries));
  const size_t frames = bytes.size() / (4 * static_cast<size_t>(numSeries));
  for (size_t f = 0; f < frames; ++f) {
    for (int s = 0; s < numSeries; ++s) {
      float v;
      std::memcpy(&v, bytes.data() + (f * static_cast<size_t>(numSeries) + static_cast<size_t>(s)) * 4, 4);
      out[static_cast<size_t>(s)].push_back(v);
    }
  }
  return out;
}

// Sample 2 of series 1 is (74 + 1000) % 2001 - 1000 + 1 = 75. The shift by s * 1000 makes
// neighbouring series differ, so swapped series show up.
int16_t TestSample(int s, int i) { return static_cast<int16_t>(((i * 37 + s * 1000) % 2001) - 1000 + s); }

std::vector<std::vector<int16_t>> TestSeries(int numSeries, int samples) {
  std::vector<std::vector<int16_t>> out(static_cast<size_t>(numSeries));
  for (int s = 0; s < numSeries; ++s)
    for (int i = 0; i < samples; ++i) out[static_cast<size_t>(s)].push_back(TestSample(s, i));
  return out;
}

Reduced ReduceSeries(const std::vector<double>& x, int type, long start, long end, long number, long length,
                     double t0, double dt) {
  Reduced r;
  const long last = std::min<long>(end, static_cast<long>(x.size()) - 1);
  const long n = last - start + 1;
  if (n < 1) return r;
  // Only whole blocks count when the samples run short: 25 samples with length 10 and number 3
  // give 2 blocks. The length must be at least 1.
  const long count = n < length * number ? n / length : number;
  for (long b = 0; b < count; ++b) {
    const long first = start + b * length;
    const long stop = std::min<long>(first + length, static_cast<long>(x.size()));
    double value = x[static_cast<size_t>(first)];
    long at = first;
    double sum = 0;
    for (long i = first; i < stop; ++i) {
      const double v = x[static_cast<size_t>(i)];
      sum += v;
      // The strict comparison keeps the first of equal extremes: in 3, 7, 7 the time is that of
      // the first 7.
      if ((type == 2 || type == 4) && v > value) value = v, at = i;
      if ((type == 3 || type == 5) && v < value) value = v, at = i;
    }
    if (type == 1) value = sum / static_cast<double>(stop - first);
    double time;
    // For types 1 to 3 the time may fall between two samples: a block of 4 from index 0 has its
    // middle at 1.5 * dt.
    if (type == 0) time = t0 + static_cast<double>(first) * dt;
    else if (type >= 4) time = t0 + static_cast<double>(at) * dt;
    else time = t0 + (static_cast<double>(first) + (static_cast<double>(length) - 1) / 2.0) * dt;
    r.values.push_back(value);
    r.times.push_back(time);
  }
  return r;
}
