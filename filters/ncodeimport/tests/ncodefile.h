// Writes nCode/nSoft data files for the tests: the 512-byte header at the
// byte positions the format defines (spelled out here, independently of the
// reader's constants) followed by float32 values.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct NcodeFileSpec {
  int16_t version = 2;
  int32_t numValuesV2 = 0;  // the count of version 2 (offset 124)
  float numValues = 0;      // the count of other versions (offset 0)
  float sampleRate = 0;
  float xStart = 0;
  float xIncrement = 0;
  float numBins = 0;
  float yStart = 0;
  float yIncrement = 0;
  int16_t dataType = 0;
  int16_t opSystem = 0;
  // A unit that is given gets its flag -2; raw 12-byte field content.
  std::optional<std::string> yUnit, xUnit, zUnit;
  std::string yName, xName;  // raw 24-byte field content
  std::vector<float> values;
};

// The header alone, 512 bytes.
std::vector<uint8_t> NcodeHeaderBytes(const NcodeFileSpec& spec);
// Header and values.
std::vector<uint8_t> NcodeFileBytes(const NcodeFileSpec& spec);

void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes);

// A spec of the given kind with the count set for version 2 and values
// 0.5 * i - 7.25 (exact in float).
NcodeFileSpec NcodeSeries(int32_t count);
NcodeFileSpec NcodeHistogram(int32_t bins, int32_t rows);
NcodeFileSpec NcodePaired(int32_t count);
