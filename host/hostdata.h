// hostdata: the host's data store. Channels are numbered from 1 and hold
// values by row from 1; each has a header, properties and statistics; one
// data-set header describes the whole store.
#pragma once

#include <host/hostrecords.h>

// The most rows the host gives a channel.
constexpr LONG kChnMostValues = 64 * 1024 * 1024;

extern "C" {

void WINAPI ChnValueGet(LONG lChannel, LONG lRow, double* pValue);                 // ord 10
void WINAPI ChnValueSet(LONG lChannel, LONG lRow, double dValue);                  // ord 11
LONG WINAPI lChnCountGet(void);                                                    // ord 12
void WINAPI NoValueGet(double* pNoValue);                                          // ord 13
void WINAPI ChnHeaderGet(LONG lChannel, TChnHeader* pHeader);                      // ord 14
void WINAPI ChnHeaderSet(LONG lChannel, const TChnHeader* pHeader);                // ord 15
void WINAPI ChnDelete(LONG lChannel);                                              // ord 18
// Creates lCount channels of lValues rows each; the first new channel's
// number, the others follow. Below 1: failed, as for more than
// kChnMostValues rows. lReference is 0, 1 or the last created channel.
LONG WINAPI lChnCreate(const char* szName, LONG lValues, LONG lCount, LONG lReference);    // ord 20
void WINAPI ChnTextValueSet(LONG lChannel, LONG lRow, const WCHAR* szValue);       // ord 26
LONG WINAPI lChnTextCreate(const WCHAR* szName, LONG lValues, LONG lCount, LONG lReference);  // ord 27
void WINAPI ChnDoubleValueSet(LONG lChannel, LONG lRegister, double dValue);       // ord 31
void WINAPI ChnStringValueSet(LONG lChannel, LONG lRegister, const char* szValue); // ord 33
void WINAPI ChnLongValueSet(LONG lChannel, LONG lRegister, LONG lValue);           // ord 35
// Reads or writes one property block of a channel (ids in TChnPropertyId);
// the result is 0 when done, nonzero when refused.
LONG WINAPI ChnPropertyAccess(LONG lChannel, LONG lId, LONG lSize, void* pBuffer); // ord 100
void WINAPI DataSetHeaderGet(TDataSetHeader* pHeader);                             // ord 110
void WINAPI DataSetHeaderSet(const TDataSetHeader* pHeader);                       // ord 111
void WINAPI DataLoadAbort(void);                                                   // ord 112
void WINAPI DataSetTextSet(LONG lLine, const char* szText, LONG lLength);          // ord 114
void WINAPI DataSetCommentSet(LONG lLine, const char* szLabel, LONG lLength);      // ord 116
// The text (label) of data-set comment line 0..99 into a buffer of lLength
// bytes, terminator included.
void WINAPI DataSetTextGet(LONG lLine, char* szText, LONG lLength);                // ord 115
void WINAPI DataSetCommentGet(LONG lLine, char* szLabel, LONG lLength);            // ord 117
// The length of the text in row lRow (from 1) of a text channel, negative
// for a row or channel without one; with a buffer, also its characters
// (the caller terminates them).
LONG WINAPI lChnTextValueGet(LONG lChannel, LONG lRow, WCHAR* szValue);            // ord 25
// The host's time value (seconds from 1900-01-01) to {day, month, year,
// hour, minute, second}; all 0 for a value outside the years 1 to 9999.
void WINAPI ValueToDateTime(double dValue, LONG* pFields);                         // ord 133
void WINAPI StatisticsInit(TStatistics* pStatistics);                              // ord 120
void WINAPI StatisticsAdd(double dValue, TStatistics* pStatistics);                // ord 121
void WINAPI ChnStatisticsSet(LONG lChannel, const TStatistics* pStatistics);       // ord 122
// Parses the text by the picture; leaves *pValue as the caller preset it (the
// gap marker) when the text does not fit the picture.
void WINAPI DateTimeParse(const char* szPicture, const char* szText, double* pValue);     // ord 130
// {day, month, year, hour, minute, second} to the host's time value.
void WINAPI DateTimeToValue(const LONG* pFields, double* pValue);                  // ord 132
// Channel and data-set properties by id; index is the channel for channel
// properties. Ids 68 to 80 and 30 take UTF-16 texts, the others 8-bit texts
// or numbers as each caller documents. The read ids (TPropertyReadId) take
// the buffer's size in characters (bytes for the blocks) in place of the
// sub-index and give back a text's length: with a null buffer only the
// length, negative when the property does not exist.
LONG WINAPI PropertySet(LONG lId, LONG lIndex, LONG lSubIndex, const void* pValue);  // ord 200
// The text the store is known by (the data-set title).
void WINAPI DataStoreTextSet(const char* szText);                                  // ord 201

}  // extern "C"

// Data-set property ids of PropertySet that the stand-in host gives a
// meaning to. The channel ids the filters write are kept per (id, index,
// sub-index); an id the stand-in host does not know is refused and logged
// (it cannot know how many bytes to read).
enum TDataSetPropertyId : LONG {
  ePropDataSetTitle = 2,
  ePropDataSetAuthor = 4,
  ePropDataSetDate = 6,
  ePropDataSetTime = 8,
  ePropAttributeValue = 10,  // index = attribute number, 8-bit text
  ePropAttributeName = 12,   // index = attribute number, 8-bit text
  ePropDataSetComment = 30,  // index = line 0..99, UTF-16 text
};

// Channel property ids of PropertySet (index = the channel). One name per
// id, shared by the filters that write them, the stand-in host that keeps
// them and the tests that read them back.
enum TChnPropertySetId : LONG {
  ePropChnOrigin = 68,           // UTF-16 text
  ePropChnOriginIndex = 70,      // UTF-16 text
  ePropChnOriginText = 72,       // UTF-16 text ("RPC3 channel 3")
  ePropChnFileDriver = 74,       // UTF-16 text: the file driver that read it
  ePropChnFileNameExt = 76,      // UTF-16 text: name and extension
  ePropChnDirectory = 78,        // UTF-16 text: drive and directory
  ePropChnFileName = 80,         // UTF-16 text: name without directory and extension
  ePropChnCode = 82,             // 8-bit text
  ePropChnComment = 84,          // 8-bit text
  ePropChnUnit = 86,             // 8-bit text
  ePropChnUnsettled = 116,       // int32, written as 0: no header key fills it
  ePropChnMinimum = 118,         // double
  ePropChnMaximum = 120,         // double
  ePropChnDoubles = 126,         // double by sub-index (limits, sampling data)
  ePropChnTexts = 128,           // 8-bit text by sub-index
  ePropChnLongs = 130,           // int32 by sub-index
  ePropChnImported = 136,        // int32 1: the channel came from a file
};

// Ids of PropertySet used as a reader.
enum TPropertyReadId : LONG {
  ePropReadDataSetComment = 29,  // index = line 0..99, UTF-16 text
  ePropReadChnName = 99,         // UTF-16 text
  ePropReadChnComment = 101,     // UTF-16 text
  ePropReadChnUnit = 103,        // UTF-16 text
  ePropReadChnFormat = 137,      // int32: 10 text values, 9 numbers
  ePropReadChnDisplay = 151,     // 51-byte display block
};
