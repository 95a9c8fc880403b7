// The records of the host's acquisition-driver interface: what the host
// hands to a driver's measurement function (device, input and output
// lists, task operations, the services record) and to its user-interface
// function (block creation, block parameters, edit, hardware configuration,
// layout events). Packed; the offsets are those of the x86-64 host, where
// pointers take eight bytes. Fields the drivers do not use are reserved.
#pragma once

#include <windows.h>

#include <cstddef>

#pragma pack(push, 1)

struct TInputLst;
struct TOutputLst;

// The host's function table of the interrupt mode. Arguments travel byte by
// byte as the host defines them; the first is the identifier of the
// services record.
struct TIntrFunctionTable {
  void(WINAPI* pInputValueSet)(WORD wId, BYTE bTaskLow, BYTE bTaskHigh, WORD wChannel);
  BYTE(WINAPI* pIsBufferOverflow)(WORD wId, TInputLst* pList);
  BYTE(WINAPI* pIsBufferEmpty)(WORD wId, TInputLst* pList);
  void(WINAPI* pOutputValueGet)(WORD wId, BYTE bALow, BYTE bAHigh, WORD wB, BYTE bTaskLow, BYTE bTaskHigh,
                                WORD wChannel, BYTE* pbChanged);
};

// The services record the host passes with every list; hostmeas takes it
// first.
struct TAcqServiDLL {
  TIntrFunctionTable** ppIntrTable;
  BYTE aReserved8[8];
  WORD wIdentifier;
  BYTE aReserved18[16];
  double dValue;      // the value of the current single-value exchange
  double dIntrValue;  // the value of the current interrupt-mode input exchange
};

struct TDeviceLstItem {
  BYTE aReserved0[29];
  char szDeviceString[17];  // aParameter[1].szCharVar
  BYTE aReserved46[198];
};

struct TDeviceLst {
  BYTE aReserved0[8];
  WORD uDeviceItems;
  BYTE aReserved10[8];
  TDeviceLstItem* pItems;
  TAcqServiDLL* pServices;
};

struct TInputChannel {
  BYTE bReserved0;
  LONG lChannelNumber;  // the terminal
  BYTE aReserved5[2];
  char szBlockId[71];
  BYTE bIntrOverflow;  // first channel only: the interrupt buffer overflowed
  BYTE aReserved79[26];
};

// Input modes.
enum : LONG { eInputSingle = 0, eInputBlock = 4, eInputInterrupt = 5 };

struct TInputLst {
  LONG lTask;
  TDeviceLst* pDeviceLst;
  BYTE bReserved12;
  WORD uChannelLstLength;
  LONG lMode;
  BYTE aReserved19[8];
  TInputChannel* pChannels;
  BYTE aReserved35[2];
  TAcqServiDLL* pServices;
};

struct TOutputChannel {
  LONG lOutputId;   // first identifier for the host's output call
  WORD wOutputId2;  // second identifier
  BYTE bReserved6;
  LONG lChannelNumber;  // the terminal
  BYTE aReserved11[2];
  char szBlockId[97];
};

struct TOutputLst {
  LONG lTask;
  BYTE aReserved4[9];
  WORD uChannelLstLength;
  LONG lMode;
  BYTE aReserved19[8];
  TOutputChannel* pChannels;
  TAcqServiDLL* pServices;
};

struct TTaskOperation {
  BYTE aReserved0[20];
  double dInterval;  // seconds per cycle
  BYTE aReserved28[9];
};

// The driver messages of the measurement function.
enum TcDriverMessage : LONG {
  eDriverInit = 0,
  eDeviceInit = 1,
  eInputInit = 2,
  eOutputInit = 3,
  eFinalInit = 5,
  eMeasureStart = 6,
  eInputValueGet = 7,
  eOutputValueSet = 8,
  eMeasureStop = 9,
  eFinalStop = 10,
  eOutputDeInit = 11,
  eInputDeInit = 12,
  eDeviceDeInit = 13,
  eDriverDeInit = 14,
};

// --- user-interface function ---

enum TUserICommand : LONG {
  eUserIGetParams = 0,
  eUserISetParams = 1,
  eUserIGeneral = 3,
  eUserIHwConf = 4,
  eUserIInfo = 5,
  eUserICreate = 6,
  eUserIDelete = 7,
  eUserIEditEx = 13,
};

struct TUserICreateData {
  BYTE aReserved0[8];
  char szBlockId[17];
  char szBlockId2[17];  // read at delete
};

struct TUserIGetSetData {
  LONG lObjectKind;  // 0 device, 1 input signal, 2 output signal
  char* pszBlockName;
  char szDeviceString[17];
  char szChannelString[17];  // the block id
  HGLOBAL hParams;
  LONG lParamsSize;
  BYTE aReserved58[4];
};

struct TUserIChannelItem {
  LONG lActive;
  LONG lNumber;
  LONG lNameCapacity;  // wide characters
  BYTE aReserved12[4];
  WCHAR* pszName;
  BYTE aReserved24[8];
};

struct TUserIChannelItemLst {
  LONG lHasElements;
  LONG nActListElements;
  BYTE aReserved8[4];
  TUserIChannelItem* pItems;
};

struct TUserIEditParam {
  LONG lKind;  // 1 input block, other: output block
  BYTE aReserved4[4];
  WCHAR* lpszBlockName;
  BYTE aReserved16[16];
  WCHAR* szChannelString;  // the block id
  TUserIChannelItemLst* pOutputItems;
  TUserIChannelItemLst* pInputItems;
};

enum TUserIInfoEvent : LONG { eInfoLoadBegin = 1, eInfoLoadEnd = 2, eInfoSaveBegin = 3, eInfoSaveEnd = 4 };

struct TUserIInfoData {
  LONG lSize;
  BYTE aReserved4[4];
  LONG lEvent;
  BYTE aReserved12[16];
};

struct TUserIHwConfMessageData {
  LONG lResult;
  LONG lRequest;  // 0, 1 or 2
  void* pData;
};

struct TUserIHwConfGetDeviceData {
  LONG lCount;  // request 0: the number of devices
  char szDeviceName[17];
  LONG lSignalKinds;
};

struct TUserIHwConfGetSignalData {
  LONG lIndex;  // signal kind from 1
  LONG lType;
  BYTE aReserved8[17];
  char szSignalName[17];
  char szDeviceName[21];
  LONG lFourth;
  LONG lThird;
};

// The acquisition-driver item of the information callback.
struct TSVDriverDescr {
  char szDllName[13];
  char szFunction[13];
  char szUserIFct[33];
  char szMeasFct[33];
  LONG lFlags;
  LONG lVersion;
};

#pragma pack(pop)

static_assert(sizeof(TSVDriverDescr) == 100);
static_assert(offsetof(TSVDriverDescr, szUserIFct) == 26);
static_assert(offsetof(TSVDriverDescr, szMeasFct) == 59);
static_assert(offsetof(TSVDriverDescr, lFlags) == 92);
static_assert(offsetof(TSVDriverDescr, lVersion) == 96);
static_assert(sizeof(TUserICreateData) == 42 && offsetof(TUserICreateData, szBlockId2) == 25);
static_assert(sizeof(TUserIInfoData) == 28 && offsetof(TUserIInfoData, lEvent) == 8);
static_assert(sizeof(TUserIHwConfGetDeviceData) == 25 && offsetof(TUserIHwConfGetDeviceData, lSignalKinds) == 21);
static_assert(sizeof(TUserIHwConfGetSignalData) == 71);
static_assert(offsetof(TUserIHwConfGetSignalData, szSignalName) == 25);
static_assert(offsetof(TUserIHwConfGetSignalData, szDeviceName) == 42);
static_assert(offsetof(TUserIHwConfGetSignalData, lFourth) == 63);
static_assert(offsetof(TUserIHwConfGetSignalData, lThird) == 67);
static_assert(sizeof(TTaskOperation) == 37 && offsetof(TTaskOperation, dInterval) == 20);
static_assert(sizeof(TInputChannel) == 105);
static_assert(offsetof(TInputChannel, lChannelNumber) == 1 && offsetof(TInputChannel, szBlockId) == 7);
static_assert(offsetof(TInputChannel, bIntrOverflow) == 78);
static_assert(sizeof(TOutputChannel) == 110);
static_assert(offsetof(TOutputChannel, wOutputId2) == 4 && offsetof(TOutputChannel, lChannelNumber) == 7);
static_assert(offsetof(TOutputChannel, szBlockId) == 13);
static_assert(sizeof(TDeviceLstItem) == 244 && offsetof(TDeviceLstItem, szDeviceString) == 29);
#if defined(__x86_64__)
static_assert(sizeof(TAcqServiDLL) == 50);
static_assert(offsetof(TAcqServiDLL, wIdentifier) == 16 && offsetof(TAcqServiDLL, dValue) == 34);
static_assert(offsetof(TAcqServiDLL, dIntrValue) == 42);
static_assert(sizeof(TDeviceLst) == 34 && offsetof(TDeviceLst, uDeviceItems) == 8);
static_assert(offsetof(TDeviceLst, pItems) == 18 && offsetof(TDeviceLst, pServices) == 26);
static_assert(sizeof(TInputLst) == 45 && offsetof(TInputLst, uChannelLstLength) == 13);
static_assert(offsetof(TInputLst, lMode) == 15 && offsetof(TInputLst, pChannels) == 27);
static_assert(offsetof(TInputLst, pServices) == 37);
static_assert(sizeof(TOutputLst) == 43 && offsetof(TOutputLst, uChannelLstLength) == 13);
static_assert(offsetof(TOutputLst, lMode) == 15 && offsetof(TOutputLst, pChannels) == 27);
static_assert(offsetof(TOutputLst, pServices) == 35);
static_assert(sizeof(TUserIGetSetData) == 62 && offsetof(TUserIGetSetData, szDeviceString) == 12);
static_assert(offsetof(TUserIGetSetData, szChannelString) == 29 && offsetof(TUserIGetSetData, hParams) == 46);
static_assert(offsetof(TUserIGetSetData, lParamsSize) == 54);
static_assert(sizeof(TUserIEditParam) == 56 && offsetof(TUserIEditParam, lpszBlockName) == 8);
static_assert(offsetof(TUserIEditParam, szChannelString) == 32 && offsetof(TUserIEditParam, pOutputItems) == 40);
static_assert(offsetof(TUserIEditParam, pInputItems) == 48);
static_assert(sizeof(TUserIChannelItemLst) == 20 && offsetof(TUserIChannelItemLst, pItems) == 12);
static_assert(sizeof(TUserIChannelItem) == 32);
static_assert(sizeof(TUserIHwConfMessageData) == 16 && offsetof(TUserIHwConfMessageData, pData) == 8);
#endif
