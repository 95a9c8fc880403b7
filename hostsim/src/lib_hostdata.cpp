// hostdata.so: the host's data store, forwarding to the stand-in host.
#include <host/hostdata.h>
#include <winplat/exports.h>

#include "internal.h"

using namespace hostsim;

extern "C" {

DLLEXPORT void WINAPI ChnValueGet(LONG lChannel, LONG lRow, double* pValue) { impl::ChnValueGet(lChannel, lRow, pValue); }
DLLEXPORT void WINAPI ChnValueSet(LONG lChannel, LONG lRow, double dValue) { impl::ChnValueSet(lChannel, lRow, dValue); }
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
DLLEXPORT void WINAPI StatisticsAdd(double dValue, TStatistics* pStatistics) { impl::StatisticsAdd(dValue, pStatistics); }
DLLEXPORT void WINAPI ChnStatisticsSet(LONG lChannel, const TStatistics* pStatistics) {
  impl::ChnStatisticsSet(lChannel, pStatistics);
}
DLLEXPORT void WINAPI DateTimeParse(const char* szPicture, const char* szText, double* pValue) {
  impl::DateTimeParse(szPicture, szText, pValue);
}
DLLEXPORT void WINAPI DateTimeToValue(const LONG* pFields, double* pValue) { impl::DateTimeToValue(pFields, pValue); }
DLLEXPORT void WINAPI PropertySet(LONG lId, LONG lIndex, LONG lSubIndex, const void* pValue) {
  impl::PropertySet(lId, lIndex, lSubIndex, pValue);
}

DLLEXPORT const WinExportOrdinal WinExportOrdinals[] = {
    {10, "ChnValueGet"},       {11, "ChnValueSet"},       {12, "lChnCountGet"},     {13, "NoValueGet"},
    {14, "ChnHeaderGet"},      {15, "ChnHeaderSet"},      {18, "ChnDelete"},        {20, "lChnCreate"},
    {26, "ChnTextValueSet"},   {27, "lChnTextCreate"},    {31, "ChnDoubleValueSet"}, {33, "ChnStringValueSet"},
    {35, "ChnLongValueSet"},   {100, "ChnPropertyAccess"}, {110, "DataSetHeaderGet"}, {111, "DataSetHeaderSet"},
    {112, "DataLoadAbort"},    {114, "DataSetTextSet"},   {116, "DataSetCommentSet"}, {120, "StatisticsInit"},
    {121, "StatisticsAdd"},    {122, "ChnStatisticsSet"}, {130, "DateTimeParse"},   {132, "DateTimeToValue"},
    {200, "PropertySet"},      {0, nullptr}};

}  // extern "C"
