// The user-interface function: block creation and deletion, block
// parameters as XML text, the configuration dialog, the hardware
// configuration and layout events.
#include <windows.h>

#include <fstream>
#include <iterator>
#include <map>
#include <sstream>

#include "hbmdrv.h"

namespace hbm {

namespace {

// The parameter objects the host addresses by device and signal string.
struct SignalObject {};
// Holds one entry per signal string on each side. ParamsGet and ParamsSet enter a block's ID in
// both maps, so the same string stands as input and output.
struct DeviceObject {
  std::map<std::string, SignalObject> inputs;
  std::map<std::string, SignalObject> outputs;
};
// The map is built on the first call and shared by ParamsGet and ParamsSet. Both index it with
// operator[], so an unknown device string gets a new, empty entry instead of failing.
std::map<std::string, DeviceObject>& DeviceObjects() {
  static std::map<std::string, DeviceObject> objects;
  return objects;
}

struct TSignalInfo {
  char name[20];
  LONG type;
  LONG third;
  LONG fourth;
};
// Request 2 of HardwareConfiguration reads this table with the host's one-based index: lIndex 2
// picks the second row, HBMOut with type 2.
const TSignalInfo aSignalInfo[] = {{"HBMIn", 1, 1, 1}, {"HBMOut", 2, 1, 1}};
constexpr const char* kDeviceName = "HBMVorlan";

// The block record text of a block: its configuration, one element a line;
// at debug level 3 also left in a temporary file.
bool BlockRecordText(const std::string& blockId, std::string* text) {
  State& s = S();
  // The flag is read and cleared before anything can fail, so an exchange that fails does not
  // leave it set for the next one. When it was set, the text comes from the driver-wide InDevices
  // and not from the block's own list.
  bool global = s.bVorlanGetsData;
  s.bVorlanGetsData = false;  // serves this one exchange
  std::string content;
  bool ok = XmlText(global ? s.InDevices : s.AcqBlocks.Item(blockId).InDevices, &content);
  if (!ok || content.empty()) {
    ErrorMessage("HBM: the block parameters of " + blockId + " cannot be written");
    return false;
  }
  while (!content.empty() && (content.back() == '\n' || content.back() == '\r')) content.pop_back();
  // Line ends at the tail were stripped first, so exactly one newline closes the text however many
  // the XML writer left.
  content += "\n";
  if (s.wDebugLevel == 3) {
    // The copy is a debugging aid: without a temporary file name it is skipped and the result
    // stays true.
    std::string file = UniqueTempFile("HBM");
    if (!file.empty()) WriteWholeFile(file, content);
  }
  *text = std::move(content);
  return true;
}

// Hands the host a movable global memory block holding the block's text. If the text or the
// allocation fails, the function returns before it touches hParams and lParamsSize. Object kinds
// other than 1 and 2 get a zero-size allocation and a size of 0.
void ParamsGet(TUserIGetSetData* data) {
  std::string device = FixedText(data->szDeviceString, sizeof data->szDeviceString);
  std::string blockId = FixedText(data->szChannelString, sizeof data->szChannelString);
  DeviceObject& object = DeviceObjects()[device];
  object.outputs[blockId];
  object.inputs[blockId];
  std::string text;
  if ((data->lObjectKind == 1 || data->lObjectKind == 2) && !BlockRecordText(blockId, &text)) return;
  // One byte more than the text, for the terminator that c_str supplies: a text of 99 characters
  // gives a size of 100.
  size_t size = data->lObjectKind == 1 || data->lObjectKind == 2 ? text.size() + 1 : 0;
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size);
  if (h == nullptr) return;
  data->hParams = h;
  if (size > 0) {
    auto* p = static_cast<char*>(GlobalLock(h));
    if (p != nullptr) memcpy(p, text.c_str(), size);
    GlobalUnlock(h);
  }
  data->lParamsSize = static_cast<LONG>(size);
}

// Takes over the host's memory: the handle is freed and set to null for each object kind, also for
// those whose text is then ignored. The text must therefore be copied out first.
void ParamsSet(TUserIGetSetData* data) {
  if (data->hParams == nullptr) return;
  State& s = S();
  std::string device = FixedText(data->szDeviceString, sizeof data->szDeviceString);
  std::string blockId = FixedText(data->szChannelString, sizeof data->szChannelString);
  DeviceObject& object = DeviceObjects()[device];
  object.outputs[blockId];
  object.inputs[blockId];
  auto* p = static_cast<const char*>(GlobalLock(data->hParams));
  SIZE_T size = GlobalSize(data->hParams);
  // GlobalSize may exceed the size once asked for, so the terminator ends the text. Where there is
  // none, the block's size bounds the search.
  std::string text = p != nullptr ? std::string(p, strnlen(p, size)) : std::string();
  GlobalUnlock(data->hParams);
  GlobalFree(data->hParams);
  data->hParams = nullptr;
  if (data->lObjectKind != 1 && data->lObjectKind != 2) return;
  TDeviceData& block = s.AcqBlocks.Item(blockId);
  s.AcqBlocks.SetAcqName(blockId, data->pszBlockName != nullptr ? data->pszBlockName : "");
  block.InDevices.clear();
  std::string shown = "of block '" + s.AcqBlocks.GetAcqName(blockId) + "' (" + blockId + ")";
  // The flag is the inverse of the parse result, so a text that does not parse marks the block as
  // unread. The null list means that just the device list is filled, as no host channel list comes
  // with this message.
  s.AcqBlocks.Item(blockId).blnConfigUnread =
      !InitDevicesFromText(text, nullptr, s.AcqBlocks.Item(blockId).InDevices, shown);
  MergeBlocks(nullptr, blockId);
}

void Create(TUserICreateData* data) {
  State& s = S();
  // Numbers start again with each layout load: skip those a loaded block has.
  do {
    // With the counter at 0 and HBMVorlan_0 already loaded, the first pass finds the ID taken, the
    // second gives HBMVorlan_1 and the counter ends at 2.
    s.sAcqBlockID = Format("HBMVorlan_%i", static_cast<int>(s.iAcqBlockNr));
    s.iAcqBlockNr += 1;
  } while (s.AcqBlocks.Exists(s.sAcqBlockID));
  s.AcqBlocks.Add(s.sAcqBlockID, TDeviceData{});
  snprintf(data->szBlockId, sizeof data->szBlockId, "%s", s.sAcqBlockID.c_str());
  snprintf(data->szBlockId2, sizeof data->szBlockId2, "%s", s.sAcqBlockID.c_str());
  // Stays set until the next eUserISetParams message, where the entry function clears it.
  s.bCreatingAcqBlock = true;
  EnsureApi();
  ApiDebugLevel();
}

// Device numbers run from 1 up to and including intHighestUsedDevice. Without an interface the
// loop ends at once, so callers need not test for one.
void DisconnectUsedDevices(bool debugLevelEach) {
  State& s = S();
  for (LONG i = 1; s.spInterface && i <= s.intHighestUsedDevice; ++i) {
    if (debugLevelEach) ApiDebugLevel();
    s.spInterface->DisConnectDevice(i);
  }
}

// Disconnects every device up to the highest used number, not just those of this block, and does
// so even when the block ID is unknown. The block is removed last because the loop works on
// references into it.
void Delete(TUserICreateData* data) {
  State& s = S();
  std::string blockId = FixedText(data->szBlockId2, sizeof data->szBlockId2);
  DisconnectUsedDevices(false);
  s.intHighestUsedDevice = 0;
  if (!s.AcqBlocks.Exists(blockId)) return;
  for (HBMDevice& d : s.AcqBlocks.Item(blockId).InDevices) {
    for (const Connector& c : d.measurement) {
      // A measured channel and its available counterpart are separate objects matched by name. The
      // used mark is cleared on the available one, before TransferUsed runs.
      if (Connector* a = ChannelByName(d.available, c.Channelname)) a->blnUsed = false;
    }
  }
  TransferUsed();
  s.AcqBlocks.Remove(blockId);
}

// Exchanges the block's configuration with the dialog through a temporary XML file: the host's
// channel states go into the devices, the devices into the file, and the file is read back when
// the dialog ends with 0.
void Edit(TUserIEditParam* edit) {
  State& s = S();
  CComPtr<IHbmConfigDialog> dialog;
  HRESULT hr = dialog.CoCreateInstance(CLSID_HbmConfigDialog, IID_IHbmConfigDialog);
  if (!dialog) {
    // E_NOINTERFACE ends the edit without a message; other failures are shown with their code.
    if (hr != E_NOINTERFACE) ErrorMessage(Format("HBM: the configuration dialog is not available (0x%08X)", static_cast<unsigned>(hr)));
    return;
  }
  // The file name is obtained before devices are disconnected or the block is changed, so a
  // failure here leaves both as they were.
  std::string file = UniqueTempFile("HBA");
  if (file.empty()) {
    ErrorMessage("HBM: no temporary file for the configuration dialog");
    return;
  }
  std::string blockId = Narrow(edit->szChannelString);
  std::string blockName = Narrow(edit->lpszBlockName);
  DisconnectUsedDevices(true);
  TDeviceData& block = s.AcqBlocks.Item(blockId);
  s.AcqBlocks.SetAcqName(blockId, blockName);
  TUserIChannelItemLst* items = edit->lKind == 1 ? edit->pInputItems : edit->pOutputItems;
  for (HBMDevice& d : block.InDevices) {
    for (Connector& c : d.measurement) {
      // Terminal is the index into the host's list: with 4 elements, 0 to 3 are valid. A channel
      // outside that range keeps its stored name and state.
      if (items == nullptr || items->pItems == nullptr || c.Terminal < 0 || c.Terminal >= items->nActListElements) {
        Debug(4, "HBM: channel %s has no item in the host's list", c.Channelname.c_str());
        continue;
      }
      const TUserIChannelItem& item = items->pItems[c.Terminal];
      c.Active = item.lActive != 0;
      std::string name = Narrow(item.pszName);
      for (char& ch : name) {
        // XML 1.0 forbids most control characters, so they become underscores before the name is
        // written. The unsigned cast keeps characters above 127 from comparing as negative.
        if (static_cast<unsigned char>(ch) < 32) ch = '_';
      }
      c.Signalname = name;
    }
  }
  WriteXML(file, DeviceList(block.InDevices));
  // Reading the file back appends to this list, so it is emptied before the dialog opens.
  s.DelDevices.clear();
  LONG result = 5;
  Bstr fileB(file), nameB(blockName);
  dialog->ShowConfigDialog(1, fileB, nameB, &result, edit->lKind, s.wDebugLevel);
  // Result 5 asks for WriteConfig and another round on the same file. Any other value ends the
  // loop, and only 0 has the file read back.
  while (result == 5) {
    WriteConfig();
    dialog->ShowConfigDialog(1, fileB, nameB, &result, edit->lKind, s.wDebugLevel);
  }
  if (result == 0) {
    s.AcqBlocks.Item(blockId).InDevices.clear();
    s.AcqBlocks.Item(blockId).blnConfigUnread = !ReadAndInitDevices(file, items, s.AcqBlocks.Item(blockId).InDevices, file);
    MergeBlocks(items, blockId, 1);
  }
  // The loop runs over a copy, so a change to DelDevices during the calls cannot disturb it.
  std::vector<std::string> deletions = s.DelDevices;
  for (const std::string& name : deletions) Delete_Device(name);
  // From debug level 2 on the file is kept for inspection.
  if (s.wDebugLevel < 2) DeleteFileA(file.c_str());
}

// The request number decides which structure pData points to, so each case makes its own cast.
// lResult is set before the null test and is 0 on each path.
void HardwareConfiguration(TUserIHwConfMessageData* message) {
  message->lResult = 0;
  if (message->pData == nullptr) return;
  switch (message->lRequest) {
    case 0:
      static_cast<TUserIHwConfGetDeviceData*>(message->pData)->lCount = 1;
      break;
    case 1: {
      auto* d = static_cast<TUserIHwConfGetDeviceData*>(message->pData);
      memset(d->szDeviceName, 0, sizeof d->szDeviceName);
      memcpy(d->szDeviceName, kDeviceName, strlen(kDeviceName) + 1);
      d->lSignalKinds = 2;
      break;
    }
    case 2: {
      auto* d = static_cast<TUserIHwConfGetSignalData*>(message->pData);
      // The index is one-based; outside 1 to 2 the structure is left as it came.
      if (d->lIndex < 1 || d->lIndex > 2) break;
      const TSignalInfo& info = aSignalInfo[d->lIndex - 1];
      d->lType = info.type;
      snprintf(d->szSignalName, sizeof d->szSignalName, "%s", info.name);
      memcpy(d->szDeviceName, kDeviceName, strlen(kDeviceName) + 1);
      d->lFourth = info.fourth;
      d->lThird = info.third;
      break;
    }
    default:
      break;
  }
}

// Each layout event cancels a pending request for the driver-wide device list. The start of a load
// restarts block numbering, and Create then skips IDs that are still taken.
void LayoutEvent(TUserIInfoData* info) {
  State& s = S();
  info->lSize = sizeof(TUserIInfoData);
  s.bVorlanGetsData = false;
  if (info->lEvent == eInfoLoadBegin) {
    s.iAcqBlockNr = 0;
  } else if (info->lEvent == eInfoLoadEnd) {
    // The interface is set up before WriteConfig runs.
    EnsureApi();
    if (s.blnDoConfig) WriteConfig();
  }
}

}  // namespace

}  // namespace hbm

using namespace hbm;

// The host's single entry point: the message number selects the handler and the type behind the
// pointer. State carries over between calls, so message order matters: eUserIHwConf changes what a
// later eUserIGetParams returns, and eUserICreate opens a phase that eUserISetParams closes.
extern "C" DLLEXPORT void WINAPI HBMVorlanUserIFct(LONG nCommandMessageV, void* pParameterV) {
  State& s = S();
  if (pParameterV == nullptr && nCommandMessageV != 2 && nCommandMessageV != eUserIGeneral) return;
  Debug(4, "HBMVorlanUserIFct %i", static_cast<int>(nCommandMessageV));
  switch (nCommandMessageV) {
    case eUserIGetParams:
      ParamsGet(static_cast<TUserIGetSetData*>(pParameterV));
      break;
    case eUserISetParams:
      ParamsSet(static_cast<TUserIGetSetData*>(pParameterV));
      if (s.bCreatingAcqBlock) s.bCreatingAcqBlock = false;
      break;
    case eUserIHwConf:
      // BlockRecordText consumes this flag in the next successful request for parameters that
      // reaches it, and LayoutEvent cancels it.
      s.bVorlanGetsData = true;
      HardwareConfiguration(static_cast<TUserIHwConfMessageData*>(pParameterV));
      break;
    case eUserIInfo:
      LayoutEvent(static_cast<TUserIInfoData*>(pParameterV));
      break;
    case eUserICreate:
      Create(static_cast<TUserICreateData*>(pParameterV));
      break;
    case eUserIDelete:
      Delete(static_cast<TUserICreateData*>(pParameterV));
      break;
    case eUserIEditEx:
      Edit(static_cast<TUserIEditParam*>(pParameterV));
      break;
    default:
      break;
  }
}
