// Builds RPC III bytes for tests: records in the order given, padded to the
// header blocks, then the data as given.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace rpc3test {

struct RspBuilder {
  std::vector<std::pair<std::string, std::string>> records;
  int headerBlocks = 0;  // 0: just enough for the records
  std::vector<char> data;

  RspBuilder& Rec(const std::string& keyword, const std::string& value) {
    records.emplace_back(keyword, value);
    return *this;
  }
  // The usual start: FORMAT, NUM_HEADER_BLOCKS (from headerBlocks or the
  // record count, patched in Bytes()), then the sizes.
  static RspBuilder Standard(int channels, int ptsPerFrame, int ptsPerGroup, int frames) {
    RspBuilder b;
    b.Rec("FORMAT", "BINARY").Rec("NUM_HEADER_BLOCKS", "").Rec("NUM_PARAMS", "0");
    b.Rec("CHANNELS", std::to_string(channels))
        .Rec("PTS_PER_FRAME", std::to_string(ptsPerFrame))
        .Rec("PTS_PER_GROUP", std::to_string(ptsPerGroup))
        .Rec("FRAMES", std::to_string(frames))
        .Rec("DELTA_T", "0.5");
    return b;
  }
  RspBuilder& Shorts(const std::vector<int16_t>& values) {
    size_t at = data.size();
    data.resize(at + values.size() * 2);
    std::memcpy(data.data() + at, values.data(), values.size() * 2);
    return *this;
  }
  RspBuilder& Floats(const std::vector<float>& values) {
    size_t at = data.size();
    data.resize(at + values.size() * 4);
    std::memcpy(data.data() + at, values.data(), values.size() * 4);
    return *this;
  }
  int Blocks() const {
    if (headerBlocks > 0) return headerBlocks;
    return static_cast<int>((records.size() + 3) / 4);
  }
  std::vector<char> Bytes() const {
    const int blocks = Blocks();
    std::vector<char> out(std::max<size_t>(static_cast<size_t>(blocks) * 512, records.size() * 128), 0);
    for (size_t i = 0; i < records.size(); ++i) {
      std::string value = records[i].second;
      if (records[i].first == "NUM_HEADER_BLOCKS" && value.empty()) value = std::to_string(blocks);
      std::memcpy(&out[i * 128], records[i].first.data(), std::min<size_t>(records[i].first.size(), 32));
      std::memcpy(&out[i * 128 + 32], value.data(), std::min<size_t>(value.size(), 96));
    }
    out.insert(out.end(), data.begin(), data.end());
    return out;
  }
};

}  // namespace rpc3test
