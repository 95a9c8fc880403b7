// A simulated "QbxDev" kernel driver: the image "QbxDev.sys" with its
// device "Dev_QbxDev", answering the device requests of the runtime
// services (96-byte request records, control code 0x9C406000). Interrupts
// are raised by the test; the driver signals the event it was given.
#pragma once

#include <windows.h>
#include <winplat/kernelhooks.h>

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace devsim {

class QbxDevDriver : public winplat::KernelDriver, public std::enable_shared_from_this<QbxDevDriver> {
 public:
  // Registers a driver as the image "QbxDev.sys" and returns it.
  static std::shared_ptr<QbxDevDriver> Install();
  // Removes the image and forgets the services.
  static void Uninstall();

  bool Start() override;
  void Stop() override;
  std::shared_ptr<winplat::KernelDevice> OpenDevice(const std::string& name, DWORD access) override;

  // Signals the event connected to an interrupt; false when none is.
  bool RaiseInterrupt(uint32_t number);
  // The next request with this code fails with the driver error given.
  void FailNext(uint32_t code, uint32_t driverError);

  DWORD Answer(const uint8_t* in, DWORD inSize, void* out, DWORD outSize, DWORD* returned);

  std::mutex lock;
  bool running = false;
  int starts = 0;
  std::vector<uint32_t> codes;      // every request code, in order
  uint32_t versionSeen = 0;         // request 4
  std::vector<uint8_t> systemInfo;  // request 8 (1396 bytes)
  std::map<uint32_t, HANDLE> interrupts;
  std::map<uint32_t, uint32_t> failures;
  uint32_t lastError = 0;
  bool open = false;
};

}  // namespace devsim
