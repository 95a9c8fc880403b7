// hostmeas: the host's measurement services for acquisition drivers: task
// rates, errors, group and channel properties, scaling, and the value
// exchange of each cycle. Every call takes the services record of the list
// first.
#pragma once

#include <host/acqdriver.h>

// A channel of a task as the host addresses it for properties and units.
struct TChannelAccess {
  LONG lTask;
  LONG lChannel;  // from 1
  LONG lValid;    // 1 once nChannelAccessGet filled it
};

extern "C" {

void WINAPI lpdTaskRateGet(TAcqServiDLL* pServices, LONG lTask, double* pdInterval);              // ord 1
SHORT WINAPI nDriverFeatureSupportSet(TAcqServiDLL* pServices, TDeviceLst* pList, LONG lFeature);  // ord 2
void WINAPI ErrorNumberSet(TAcqServiDLL* pServices, LONG lError);                                 // ord 3
void WINAPI WriteGroupPropertyString(TAcqServiDLL* pServices, LONG lTask, const WCHAR* szName,
                                     const WCHAR* szValue);                                       // ord 4
SHORT WINAPI nInputTypeSupportSet(TAcqServiDLL* pServices, LONG lTask, LONG lType);                // ord 5
SHORT WINAPI nChannelAccessGet(TAcqServiDLL* pServices, LONG lTask, LONG lChannel,
                               TChannelAccess* pAccess);                                          // ord 6
void WINAPI ChannelUnitSet(TAcqServiDLL* pServices, TChannelAccess* pAccess, const char* szUnit);  // ord 7
void WINAPI WriteChannelPropertyDouble(TAcqServiDLL* pServices, TChannelAccess* pAccess, const WCHAR* szName,
                                       double dValue);                                            // ord 8
void WINAPI WriteChannelPropertyString(TAcqServiDLL* pServices, TChannelAccess* pAccess, const WCHAR* szName,
                                       const WCHAR* szValue);                                     // ord 9
SHORT WINAPI nInputNormScaleSet(TAcqServiDLL* pServices, LONG lTask, LONG lChannel, double dFactor,
                                double dOffset, LONG lDataType);                                  // ord 10
SHORT WINAPI nOutputNormScaleSet(TAcqServiDLL* pServices, LONG lTask, LONG lChannel, double dFactor,
                                 double dOffset, LONG lDataType);                                 // ord 11
// The host takes scans x channels values, scan by scan.
void WINAPI InputValueScanSet(TAcqServiDLL* pServices, LONG lTask, WORD uChannels, WORD uScans,
                              const double* pValues);                                             // ord 12
// The host takes the value of pServices->dValue for the channel.
void WINAPI InputValueSet(TAcqServiDLL* pServices, LONG lTask, WORD uChannel);                    // ord 13
// *plChanged non-zero: a new output value stands in pServices->dValue.
void WINAPI OutputValueGet(TAcqServiDLL* pServices, LONG lOutputId, WORD wOutputId2, LONG lTask, WORD uChannel,
                           LONG* plChanged);                                                      // ord 14

}  // extern "C"
