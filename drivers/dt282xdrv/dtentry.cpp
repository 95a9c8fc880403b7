// dt282xdrv: the single entry of the DT282x driver.
#include "dt.h"

// Forwards each request code to the dt function that serves it, passing the record on as raw
// bytes. What the bytes hold, such as a board list, a group or a run, depends on the code. A null
// record or an unlisted code changes nothing.
extern "C" DLLEXPORT void WINAPI Treiber005(DWORD code, void* record) {
  if (record == nullptr) return;
  BYTE* r = static_cast<BYTE*>(record);
  switch (code) {
    case drv::eDrvOpen: dt::Open(r); break;
    case drv::eDrvHardware: dt::Hardware(r); break;
    case drv::eDrvInputSetup: dt::InputSetup(r); break;
    case drv::eDrvOutputSetup: dt::OutputSetup(r); break;
    case drv::eDrvStart: dt::Start(r); break;
    case drv::eDrvInputStep: dt::InputStep(r); break;
    case drv::eDrvOutputStep: dt::OutputStep(r); break;
    case drv::eDrvStop: dt::Stop(r); break;
    case drv::eDrvOutputKinds: dt::OutputKinds(r); break;
    case drv::eDrvChannelProps: dt::ChannelProps(r); break;
    case drv::eDrvRelease: dt::Release(r); break;
    case drv::eDrvClose: dt::Close(r); break;
    default: break;
  }
}
