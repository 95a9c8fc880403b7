// The channel list of the A/D block as text: "0-5,7" and the like.
#include <string>

#include "chanlist.h"

namespace dap {

// An entry holds the channel from bit 2 up, bit 1 marks the end of a range and bit 0 the last
// entry. "0-5,7" is stored as 0, 22 and 29.
std::string ChanListFormat(const TDapADChannelPars& r) {
  std::string text;
  for (int k = 0; k < 32; ++k) {
    uint16_t e = r.awChanList[k];
    if (k > 0) text += (e & 2) ? "-" : ",";
    text += std::to_string(e >> 2);
    if (e & 1) break;
  }
  return text;
}

// Writes into the record as it reads, so a return of 1 leaves the list already changed.
int nChanListParse(TDapADChannelPars& r, const char* text) {
  const LONG maxChannel = Dap().lMaxChannel;
  r.awChanList[0] &= static_cast<uint16_t>(~2u);
  bool error = false;
  int k = -1;
  long number = 0;
  for (const char* p = text;; ++p) {
    char c = *p;
    if (c >= '0' && c <= '9') {
      number = number * 10 + (c - '0');
      if (number > 0xFFFFF) number = 0xFFFFF;  // far above any channel: refused below
      continue;
    }
    bool ends = c == 0 || c == '\t' || c == ' ' || c == ',' || c == '/' || c == '-';
    if (!ends) {
      error = true;
      continue;
    }
    bool pending = c == '-';
    ++k;
    if (k >= 32) {
      error = true;
    } else {
      uint16_t& e = r.awChanList[k];
      long channel = number & 0x3FFF;
      if (number > maxChannel) error = true;
      // A range must rise: "5-5" and "5-3" are refused.
      if ((e & 2) && k > 0 && channel <= (r.awChanList[k - 1] >> 2)) error = true;
      // Keeps the range mark set by the previous pass and drops an old end mark.
      e = static_cast<uint16_t>((e & 2) | (channel << 2));
      if (k < 31) {
        if (pending)
          r.awChanList[k + 1] |= 2;
        else
          r.awChanList[k + 1] &= static_cast<uint16_t>(~2u);
      }
    }
    number = 0;
    if (c == 0) break;
  }
  int last = k < 31 ? k : 31;
  if (last < 0) last = 0;
  r.awChanList[last] |= 1;
  int channels = 0;
  for (int i = 0; i <= last; ++i) {
    uint16_t e = r.awChanList[i];
    // A range end adds only its distance from the start, which is already counted: "0-5,7" gives 1
    // + 5 + 1 = 7.
    if (i > 0 && (e & 2))
      channels += (e >> 2) - (r.awChanList[i - 1] >> 2);
    else
      channels += 1;
  }
  r.nChannels = static_cast<int16_t>(channels);
  return (channels < 1 || channels > 32) ? 1 : (error ? 1 : 0);
}

}  // namespace dap
