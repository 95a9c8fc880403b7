// Recordings for the tests: header texts, sample bytes by series in
// interleaved or sequential order, and the reduction computed directly
// over the sample values, independently of the plug-in.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

void WriteFileBytes(const std::string& path, const std::string& bytes);
std::string ReadFileBytes(const std::string& path);

// Series of 16-bit samples as little-endian bytes: frame by frame
// (interleaved) or series after series (sequential).
std::string Int16Interleaved(const std::vector<std::vector<int16_t>>& series);
std::string Int16Sequential(const std::vector<std::vector<int16_t>>& series);
// The 16-bit series of interleaved little-endian frames.
std::vector<std::vector<double>> Int16Series(const std::string& bytes, int numSeries);
std::vector<std::vector<double>> FloatSeries(const std::string& bytes, int numSeries);

// A test signal: sample i of series s.
int16_t TestSample(int s, int i);
std::vector<std::vector<int16_t>> TestSeries(int numSeries, int samples);

struct Reduced {
  std::vector<double> values;
  std::vector<double> times;
};

// Blocks of length samples from start up to end (limited to the last
// sample), at most number of them; per block by type: 0 its first sample
// (time of that sample), 1 the mean (time: the block's middle), 2 maximum,
// 3 minimum (middle), 4 maximum, 5 minimum (time of the first occurrence).
// Times are t0 + index * dt.
Reduced ReduceSeries(const std::vector<double>& x, int type, long start, long end, long number, long length,
                     double t0, double dt);
