// The HBM device API as its clients see it: the device-API class with its
// interface IExlib, and the configuration dialog class. Both are COM
// classes created with CoCreateInstance.
//
// Texts are COM strings, arrays safe arrays; every out LONG named result is
// the operation's own result code (0 or positive: done, negative: refused).
#pragma once

#include <windows.h>

extern "C++" {

inline constexpr CLSID CLSID_Exlib = {0x8081FBE9, 0x888D, 0x32A9, {0x89, 0xDE, 0xB6, 0x35, 0xAE, 0xB4, 0x36, 0x71}};
inline constexpr IID IID_IExlib = {0xDEA28914, 0x942D, 0x37D5, {0x92, 0xA8, 0x48, 0x18, 0x0C, 0x4F, 0x82, 0x25}};
inline constexpr CLSID CLSID_HbmConfigDialog = {
    0x4B995B9E, 0x4E76, 0x471C, {0xAD, 0x8D, 0x2D, 0x55, 0x10, 0x6B, 0x36, 0xC1}};
inline constexpr IID IID_IHbmConfigDialog = {
    0xF54D6251, 0xFCFD, 0x45B0, {0xA9, 0x31, 0x1D, 0xB6, 0xAB, 0x89, 0xA1, 0x0D}};

struct IExlib : IUnknown {
  virtual HRESULT WINAPI Init(double noValue, LONG* result) = 0;
  virtual HRESULT WINAPI Reset(LONG* result) = 0;
  virtual HRESULT WINAPI Terminate(LONG* result) = 0;
  // Settings in the API's JSON form for one signal of a connector, or for
  // a whole connector.
  virtual HRESULT WINAPI SetChannel(BSTR json, LONG device, LONG connector, LONG signal, LONG* result) = 0;
  virtual HRESULT WINAPI SetConnector(BSTR json, LONG device, LONG connector, LONG* result) = 0;
  // The devices on the network: a BSTR array of [count, 4] (name, serial
  // number, address, family).
  virtual HRESULT WINAPI Scan(BSTR family, SAFEARRAY** devices, LONG* count, LONG* result) = 0;
  virtual HRESULT WINAPI ConnectDevice(BSTR address, BSTR family, LONG device, LONG port, LONG* result) = 0;
  // 0 = connected under the device number; port: in the port asked for, out
  // the port the device answers on.
  virtual HRESULT WINAPI ConnectDeviceCpp(BSTR address, BSTR family, LONG device, BSTR serialNumber, LONG* port,
                                          LONG* result) = 0;
  virtual HRESULT WINAPI DisConnectDevice(LONG device) = 0;
  // The connector's filter: type name as a byte array (VT_UI1) with its
  // length, cut-off frequency (negative: the connector has no filter) and
  // the sample rate the filter is set for.
  virtual HRESULT WINAPI GetFilter(LONG device, LONG connector, SAFEARRAY** typeName, LONG* length,
                                   double* frequency, double* sampleRate) = 0;
  virtual HRESULT WINAPI SetFilter(LONG device, LONG connector, BSTR type, double frequency, double sampleRate) = 0;
  virtual HRESULT WINAPI SetAutoFilter(LONG device, LONG connector, VARIANT_BOOL on) = 0;
  virtual HRESULT WINAPI PrepareMeasurement(LONG mode, LONG bufferSeconds) = 0;
  // Adds count signals (VT_I4 vectors of connector numbers and signal
  // numbers within them) of the device to measurement number measurement
  // at the rate; rateSet is the rate the device will measure at.
  virtual HRESULT WINAPI AddToMeasurement(LONG device, LONG measurement, SAFEARRAY* signalNumbers,
                                          SAFEARRAY* canSignalNumbers, LONG count, double rate, double* rateSet,
                                          LONG* result) = 0;
  virtual HRESULT WINAPI StartMeasurement(LONG mode, LONG* result) = 0;
  // status 0: the value is valid.
  virtual HRESULT WINAPI GetSingleMeasurementValue(LONG device, LONG connector, LONG signal, double* value,
                                                   LONG* status) = 0;
  virtual HRESULT WINAPI SetSingleMeasurementValue(LONG device, LONG connector, LONG signal, double value,
                                                   LONG* result) = 0;
  // The samples gathered since the last call: a VT_R8 array [signals,
  // samples]; signals in/out: the caller's count, then the measurement's.
  // status 0: the connection is alive.
  virtual HRESULT WINAPI GetMeasurementValues(LONG measurement, SAFEARRAY** values, LONG* signals, LONG* newSamples,
                                              LONG* status) = 0;
  virtual HRESULT WINAPI StopMeasurement(LONG measurement) = 0;
  virtual HRESULT WINAPI ProducerConsumerQueue() = 0;
  virtual HRESULT WINAPI ThreadStackSizeSet(LONG size, LONG* result) = 0;
  virtual HRESULT WINAPI SetDebugLevel(LONG level) = 0;

 protected:
  ~IExlib() = default;
};

// The configuration dialog edits the device configuration file in place.
// result in/out: 0 accepted, 5 transfer the configuration and show again,
// any other value discards the edit.
struct IHbmConfigDialog : IUnknown {
  virtual HRESULT WINAPI ShowConfigDialog(LONG mode, BSTR configFile, BSTR blockName, LONG* result, LONG kind,
                                          LONG debugLevel) = 0;

 protected:
  ~IHbmConfigDialog() = default;
};

}  // extern "C++"
