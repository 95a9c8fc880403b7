// hostdata.so: the host's data store, forwarding to the stand-in host.
#include <host/hostdata.h>
#include <winplat/exports.h>

#include "internal.h"

#include <cstdint>
#include <cstring>
#if defined(__i386__)
#include <emmintrin.h>
#endif

using namespace hostsim;

namespace {

// A 32-bit caller often pushes a double argument as two 32-bit halves.
// Loading it back as one 64-bit value then waits until both stores have
// completed (a store-forwarding stall that costs more than the rest of a
// per-value call), so the halves are loaded apart and joined in a register.
inline double DoubleArgument(const double& argument) {
#if defined(__i386__)
  std::uint32_t low, high;
  std::memcpy(&low, &argument, sizeof low);
  std::memcpy(&high, reinterpret_cast<const char*>(&argument) + sizeof low, sizeof high);
  __m128i lowPart = _mm_cvtsi32_si128(static_cast<int>(low));
  __m128i highPart = _mm_cvtsi32_si128(static_cast<int>(high));
  asm("" : "+x"(lowPart), "+x"(highPart));  // keep the two loads apart
  return _mm_cvtsd_f64(_mm_castsi128_pd(_mm_unpacklo_epi32(lowPart, highPart)));
#else
  return argument;  // passed in a register
#endif
}

// Whether a double argument is NoValue, from its halves where it was
// pushed (no constant to load, which a 32-bit library reaches only through
// its global offset table).
inline bool NoValueArgument(const double& argument) {
#if defined(__i386__)
  std::uint32_t low, high;
  std::memcpy(&low, &argument, sizeof low);
  std::memcpy(&high, reinterpret_cast<const char*>(&argument) + sizeof low, sizeof high);
  return high == kNoValueHigh && low == kNoValueLow;
#else
  return argument == kNoValue;
#endif
}

// The full paths, apart from the per-value calls' common case so that it
// sets up nothing it does not use.
__attribute__((noinline, cold)) void ValueSetFull(LONG channel, LONG row, double value) {
  impl::ChnValueSet(channel, row, value);
}
__attribute__((noinline, cold)) void StatisticsAddFull(double value, TStatistics* statistics) {
  impl::StatisticsAdd(value, statistics);
}

}  // namespace

extern "C" {

DLLEXPORT void WINAPI ChnValueGet(LONG lChannel, LONG lRow, double* pValue) { impl::ChnValueGet(lChannel, lRow, pValue); }
// The per-value calls do their common case here, without a further call.
DLLEXPORT void WINAPI ChnValueSet(LONG lChannel, LONG lRow, double dValue) {
  const double value = DoubleArgument(dValue);
  if (!StoreValueInPlace(lChannel, lRow, value)) ValueSetFull(lChannel, lRow, value);
}
DLLEXPORT LONG WINAPI lChnCountGet(void) { return impl::ChnCountGet(); }
DLLEXPORT void WINAPI NoValueGet(double* pNoValue) { impl::NoValueGet(pNoValue); }
DLLEXPORT void WINAPI ChnHeaderGet(LONG lChannel, TChnHeader* pHeader) { impl::ChnHeaderGet(lChannel, pHeader); }
DLLEXPORT void WINAPI ChnHeaderSet(LONG lChannel, const TChnHeader* pHeader) { impl::ChnHeaderSet(lChannel, pHeader); }
DLLEXPORT void WINAPI ChnDelete(LONG lChannel) { impl::ChnDelete(lChannel); }

DLLEXPORT LONG WINAPI lChnCreate(const char* szName, LONG lValues, LONG lCount, LONG lReference) {
  return impl::ChnCreate(szName != nullptr ? szName : "", false, lValues, lCount, lReference);
}

DLLEXPORT void WINAPI ChnTextValueSet(LONG lChannel, LONG lRow, const WCHAR* szValue) {
  impl::ChnTextValueSet(lChannel, lRow, szValue);
}

DLLEXPORT LONG WINAPI lChnTextCreate(const WCHAR* szName, LONG lValues, LONG lCount, LONG lReference) {
  return impl::ChnCreate(WideToAnsi(szName), true, lValues, lCount, lReference);
}

DLLEXPORT void WINAPI ChnDoubleValueSet(LONG lChannel, LONG lRegister, double dValue) {
  impl::ChnDoubleValueSet(lChannel, lRegister, dValue);
}
DLLEXPORT void WINAPI ChnStringValueSet(LONG lChannel, LONG lRegister, const char* szValue) {
  impl::ChnStringValueSet(lChannel, lRegister, szValue);
}
DLLEXPORT void WINAPI ChnLongValueSet(LONG lChannel, LONG lRegister, LONG lValue) {
  impl::ChnLongValueSet(lChannel, lRegister, lValue);
}

DLLEXPORT LONG WINAPI ChnPropertyAccess(LONG lChannel, LONG lId, LONG lSize, void* pBuffer) {
  return impl::ChnPropertyAccess(lChannel, lId, lSize, pBuffer);
}

DLLEXPORT void WINAPI DataSetHeaderGet(TDataSetHeader* pHeader) { impl::DataSetHeaderGet(pHeader); }
DLLEXPORT void WINAPI DataSetHeaderSet(const TDataSetHeader* pHeader) { impl::DataSetHeaderSet(pHeader); }
DLLEXPORT void WINAPI DataLoadAbort(void) { impl::DataLoadAbort(); }
DLLEXPORT void WINAPI DataSetTextSet(LONG lLine, const char* szText, LONG lLength) {
  impl::DataSetTextSet(lLine, szText, lLength);
}
DLLEXPORT void WINAPI DataSetCommentSet(LONG lLine, const char* szLabel, LONG lLength) {
  impl::DataSetCommentSet(lLine, szLabel, lLength);
}
DLLEXPORT void WINAPI StatisticsInit(TStatistics* pStatistics) { impl::StatisticsInit(pStatistics); }
DLLEXPORT void WINAPI StatisticsAdd(double dValue, TStatistics* pStatistics) {
  const double value = DoubleArgument(dValue);
  if (!AddStatisticInPlace(value, NoValueArgument(dValue), pStatistics)) StatisticsAddFull(value, pStatistics);
}
DLLEXPORT void WINAPI ChnStatisticsSet(LONG lChannel, const TStatistics* pStatistics) {
  impl::ChnStatisticsSet(lChannel, pStatistics);
}
DLLEXPORT void WINAPI DateTimeParse(const char* szPicture, const char* szText, double* pValue) {
  impl::DateTimeParse(szPicture, szText, pValue);
}
DLLEXPORT void WINAPI DateTimeToValue(const LONG* pFields, double* pValue) { impl::DateTimeToValue(pFields, pValue); }
DLLEXPORT LONG WINAPI PropertySet(LONG lId, LONG lIndex, LONG lSubIndex, const void* pValue) {
  if (impl::IsPropertyRead(lId)) return impl::PropertyRead(lId, lIndex, lSubIndex, const_cast<void*>(pValue));
  impl::PropertySet(lId, lIndex, lSubIndex, pValue);
  return 0;
}
DLLEXPORT void WINAPI DataSetTextGet(LONG lLine, char* szText, LONG lLength) {
  impl::DataSetTextGet(lLine, szText, lLength);
}
DLLEXPORT void WINAPI DataSetCommentGet(LONG lLine, char* szLabel, LONG lLength) {
  impl::DataSetCommentGet(lLine, szLabel, lLength);
}
DLLEXPORT LONG WINAPI lChnTextValueGet(LONG lChannel, LONG lRow, WCHAR* szValue) {
  return impl::ChnTextValueGet(lChannel, lRow, szValue);
}
DLLEXPORT void WINAPI ValueToDateTime(double dValue, LONG* pFields) {
  impl::ValueToDateTime(DoubleArgument(dValue), pFields);
}

DLLEXPORT void WINAPI DataStoreTextSet(const char* szText) {
  if (szText != nullptr) impl::PropertySet(ePropDataSetTitle, 0, 0, szText);
}

static const WinExportOrdinal kOrdinals[] = {
    {10, "ChnValueGet"},       {11, "ChnValueSet"},       {12, "lChnCountGet"},     {13, "NoValueGet"},
    {14, "ChnHeaderGet"},      {15, "ChnHeaderSet"},      {18, "ChnDelete"},        {20, "lChnCreate"},
    {26, "ChnTextValueSet"},   {27, "lChnTextCreate"},    {31, "ChnDoubleValueSet"}, {33, "ChnStringValueSet"},
    {35, "ChnLongValueSet"},   {100, "ChnPropertyAccess"}, {110, "DataSetHeaderGet"}, {111, "DataSetHeaderSet"},
    {112, "DataLoadAbort"},    {114, "DataSetTextSet"},   {116, "DataSetCommentSet"}, {120, "StatisticsInit"},
    {121, "StatisticsAdd"},    {122, "ChnStatisticsSet"}, {130, "DateTimeParse"},   {132, "DateTimeToValue"},
    {200, "PropertySet"},      {201, "DataStoreTextSet"}, {115, "DataSetTextGet"}, {117, "DataSetCommentGet"},
    {25, "lChnTextValueGet"},  {133, "ValueToDateTime"},  {0, nullptr}};
DLLEXPORT const WinExportOrdinal* WinExportOrdinals(void) { return kOrdinals; }

}  // extern "C"
