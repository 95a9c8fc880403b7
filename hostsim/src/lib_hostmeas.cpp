// hostmeas.so: the host's measurement services, forwarding to the
// acquisition that owns the services record.
#include <host/hostmeas.h>
#include <hostsim/meas.h>
#include <winplat/exports.h>
#include <winplat/hooks.h>

using hostsim::Acquisition;

namespace {

// Passes a driver's measurement calls on to the acquisition that Acquisition::Of finds for the
// services record. Each measurement call does this lookup first; without an acquisition the void
// calls drop the request, and the SHORT ones answer 0. Names and texts are turned into UTF-8 on
// the way, a null wide text becoming an empty one. Single values travel through the record's
// dValue field instead of an argument: InputValueSet reads it and OutputValueGet fills it.
std::string Wide(const WCHAR* text) { return text == nullptr ? std::string() : winplat::Utf16ToUtf8(text); }

}  // namespace

extern "C" {

DLLEXPORT void WINAPI lpdTaskRateGet(TAcqServiDLL* pServices, LONG lTask, double* pdInterval) {
  if (Acquisition* a = Acquisition::Of(pServices)) a->TaskRateGet(lTask, pdInterval);
}

DLLEXPORT SHORT WINAPI nDriverFeatureSupportSet(TAcqServiDLL* pServices, TDeviceLst*, LONG lFeature) {
  Acquisition* a = Acquisition::Of(pServices);
  if (a == nullptr) return 0;
  a->DriverFeatureSet(lFeature);
  // Tells only that an acquisition was found and the request passed on, not what became of it.
  return 1;
}

DLLEXPORT void WINAPI ErrorNumberSet(TAcqServiDLL* pServices, LONG lError) {
  if (Acquisition* a = Acquisition::Of(pServices)) a->ErrorSet(lError);
}

DLLEXPORT void WINAPI WriteGroupPropertyString(TAcqServiDLL* pServices, LONG lTask, const WCHAR* szName,
                                               const WCHAR* szValue) {
  if (Acquisition* a = Acquisition::Of(pServices)) a->GroupProperty(lTask, Wide(szName), Wide(szValue));
}

DLLEXPORT SHORT WINAPI nInputTypeSupportSet(TAcqServiDLL* pServices, LONG lTask, LONG lType) {
  Acquisition* a = Acquisition::Of(pServices);
  if (a == nullptr) return 0;
  a->InputTypeSet(lTask, lType);
  return 1;
}

DLLEXPORT SHORT WINAPI nChannelAccessGet(TAcqServiDLL* pServices, LONG lTask, LONG lChannel,
                                         TChannelAccess* pAccess) {
  Acquisition* a = Acquisition::Of(pServices);
  // Here 0 has two causes: no acquisition belongs to the record, or the acquisition itself turned
  // the request down.
  return a != nullptr && a->ChannelAccess(lTask, lChannel, pAccess) ? 1 : 0;
}

DLLEXPORT void WINAPI ChannelUnitSet(TAcqServiDLL* pServices, TChannelAccess* pAccess, const char* szUnit) {
  Acquisition* a = Acquisition::Of(pServices);
  // The channel is looked up only once there is an acquisition, and an access record that leads to
  // no channel is ignored. Unlike the wide property texts, the unit arrives as ANSI text; a null
  // one clears the unit.
  if (hostsim::MeasChannel* c = a ? a->Channel(pAccess) : nullptr) c->unit = szUnit ? winplat::AnsiToUtf8(szUnit) : "";
}

DLLEXPORT void WINAPI WriteChannelPropertyDouble(TAcqServiDLL* pServices, TChannelAccess* pAccess,
                                                 const WCHAR* szName, double dValue) {
  // The flag after the name tells which of the two values counts: false for the number, with the
  // text left empty, and true for the text in WriteChannelPropertyString, with the number left at
  // 0.
  if (Acquisition* a = Acquisition::Of(pServices)) a->ChannelPropertySet(pAccess, {Wide(szName), false, "", dValue});
}

DLLEXPORT void WINAPI WriteChannelPropertyString(TAcqServiDLL* pServices, TChannelAccess* pAccess,
                                                 const WCHAR* szName, const WCHAR* szValue) {
  if (Acquisition* a = Acquisition::Of(pServices)) a->ChannelPropertySet(pAccess, {Wide(szName), true, Wide(szValue), 0});
}

DLLEXPORT SHORT WINAPI nInputNormScaleSet(TAcqServiDLL* pServices, LONG lTask, LONG lChannel, double dFactor,
                                          double dOffset, LONG lDataType) {
  Acquisition* a = Acquisition::Of(pServices);
  if (a == nullptr) return 0;
  // The first argument is the direction: true for an input, false in nOutputNormScaleSet, which is
  // otherwise the same.
  a->NormScale(true, lTask, lChannel, dFactor, dOffset, lDataType);
  return 1;
}

DLLEXPORT SHORT WINAPI nOutputNormScaleSet(TAcqServiDLL* pServices, LONG lTask, LONG lChannel, double dFactor,
                                           double dOffset, LONG lDataType) {
  Acquisition* a = Acquisition::Of(pServices);
  if (a == nullptr) return 0;
  a->NormScale(false, lTask, lChannel, dFactor, dOffset, lDataType);
  return 1;
}

DLLEXPORT void WINAPI InputValueScanSet(TAcqServiDLL* pServices, LONG lTask, WORD uChannels, WORD uScans,
                                        const double* pValues) {
  if (Acquisition* a = Acquisition::Of(pServices)) a->ScanSet(lTask, uChannels, uScans, pValues);
}

DLLEXPORT void WINAPI InputValueSet(TAcqServiDLL* pServices, LONG lTask, WORD uChannel) {
  // The caller must put the value into pServices->dValue before this call, as the argument list
  // has no place for it.
  if (Acquisition* a = Acquisition::Of(pServices)) a->ValueSet(lTask, uChannel, pServices->dValue, false);
}

DLLEXPORT void WINAPI OutputValueGet(TAcqServiDLL* pServices, LONG, WORD, LONG lTask, WORD uChannel,
                                     LONG* plChanged) {
  Acquisition* a = Acquisition::Of(pServices);
  double v = 0;
  // The && keeps a null acquisition from being used. When no value is obtained, dValue keeps what
  // it held and *plChanged becomes 0, so a caller should look at the flag before the value. The
  // flag says that a value was delivered; it is not compared with the earlier dValue.
  bool got = a != nullptr && a->OutputGet(lTask, uChannel, &v);
  if (got) pServices->dValue = v;
  if (plChanged != nullptr) *plChanged = got ? 1 : 0;
}

// Pairs export numbers with names; the entry with a null name ends the list and has to stay last,
// since the table is handed out without a length.
static const WinExportOrdinal kOrdinals[] = {
    {1, "lpdTaskRateGet"},          {2, "nDriverFeatureSupportSet"},   {3, "ErrorNumberSet"},
    {4, "WriteGroupPropertyString"}, {5, "nInputTypeSupportSet"},       {6, "nChannelAccessGet"},
    {7, "ChannelUnitSet"},          {8, "WriteChannelPropertyDouble"}, {9, "WriteChannelPropertyString"},
    {10, "nInputNormScaleSet"},     {11, "nOutputNormScaleSet"},       {12, "InputValueScanSet"},
    {13, "InputValueSet"},          {14, "OutputValueGet"},            {0, nullptr}};
DLLEXPORT const WinExportOrdinal* WinExportOrdinals(void) { return kOrdinals; }

}  // extern "C"
