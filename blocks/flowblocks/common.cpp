// Helpers the block types of the package share.
#include "flowblocks.h"

#include <host/hostdata.h>
#include <host/hostmsg.h>

#include <cmath>
#include <cstdlib>

namespace flow {

LONG HostPacketSize(LONG fallback) {
  LRESULT n = BlockEnv().SendHostMessage(ACQM_PACKETSIZEGET, 0, 0);
  return n >= 1 && n <= 0x7FFFFFFF ? static_cast<LONG>(n) : fallback;
}

double HostRate(double fallback) {
  auto* rate = reinterpret_cast<const TAcqRateRecord*>(BlockEnv().SendHostMessage(ACQM_RATEGET, 0, 0));
  if (rate == nullptr || !std::isfinite(rate->dRate) || rate->dRate <= 0) return fallback;
  return rate->dRate;
}

std::string StringText(UINT id) {
  char buffer[256] = {};
  LoadStringA(BlockEnv().Instance(), id, buffer, sizeof buffer);
  return buffer;
}

LONG TextToLong(const char* text) {
  char* end = nullptr;
  long v = _strtol_l(text, &end, 10, _get_c_numeric_locale());
  if (v > 0x7FFFFFFFL) return 0x7FFFFFFF;
  if (v < -0x7FFFFFFFL - 1) return -0x7FFFFFFF - 1;
  return static_cast<LONG>(v);
}

double TextToDouble(const char* text) {
  char* end = nullptr;
  return _strtod_l(text, &end, _get_c_numeric_locale());
}

std::string LongText(LONG value) {
  char buffer[32];
  _snprintf_l(buffer, sizeof buffer, "%ld", _get_c_numeric_locale(), static_cast<long>(value));
  return buffer;
}

std::string DoubleText(double value, const char* format) {
  char buffer[64];
  _snprintf_l(buffer, sizeof buffer, format, _get_c_numeric_locale(), value);
  return buffer;
}

bool ChannelHolds(LONG channel, LONG rows) {
  TValueCount count{};
  if (channel < 1 || channel > lChnCountGet()) return false;
  if (ChnPropertyAccess(channel, eChnPropValueCountGet, sizeof count, &count) != 0) return false;
  return count.lCount >= rows;
}

void LogLine(const std::string& text) {
  std::u16string wide(text.begin(), text.end());
  MsgrWriteLogW(hMsgrGet(), reinterpret_cast<const WCHAR*>(wide.c_str()), 0);
}

TAcqPacket* NewLockedPacket(long long values, HGLOBAL* handle) {
  *handle = TOBlock::AllocPacket(values);
  if (*handle == nullptr) return nullptr;
  auto* p = static_cast<TAcqPacket*>(GlobalLock(*handle));
  if (p == nullptr) {
    TOBlock::FreePacket(*handle);
    *handle = nullptr;
  }
  return p;
}

}  // namespace flow
