// mec1000drv: the single entry of the MEC1000 driver.
#include "mec.h"

// Passes each host call to the mec handler chosen by its operation code, handing the record on as
// raw bytes; a null record or a code without a case returns with nothing done.
extern "C" DLLEXPORT void WINAPI Treiber014(DWORD code, void* record) {
  if (record == nullptr) return;
  BYTE* r = static_cast<BYTE*>(record);
  switch (code) {
    case drv::eDrvOpen: mec::Open(r); break;
    case drv::eDrvHardware: mec::Hardware(r); break;
    case drv::eDrvInputSetup: mec::InputSetup(r); break;
    case drv::eDrvChannelQuery: mec::ChannelQuery(r); break;
    case drv::eDrvStart: mec::Start(r); break;
    case drv::eDrvInputStep: mec::InputStep(r); break;
    case drv::eDrvStop: mec::Stop(r); break;
    case drv::eDrvChannelProps: mec::ChannelProps(r); break;
    case drv::eDrvRelease: mec::Release(r); break;
    case drv::eDrvClose: mec::Close(r); break;
    default: break;
  }
}
