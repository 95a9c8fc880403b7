// The simulated QbxDev driver.
#include <devsim/qbxdev.h>

#include <cstring>

namespace devsim {

namespace {

// Stands in for a kernel driver so that its callers can be run against recorded state. A device
// opened by name accepts one control code with a 96-byte request and passes it to Answer, which
// picks the action by the number in the first four bytes. Answer records every request it gets,
// then applies a planned failure if there is one, and otherwise updates the driver's state and
// fills the reply. The driver must be started first, and its state is guarded by lock.
constexpr DWORD kIoctl = 0x9C406000;

class Device : public winplat::KernelDevice {
 public:
  explicit Device(std::shared_ptr<QbxDevDriver> driver) : driver_(std::move(driver)) {}
  DWORD IoControl(DWORD code, const void* in, DWORD inSize, void* out, DWORD outSize, DWORD* returned) override {
    if (code != kIoctl || in == nullptr || inSize != 96) return ERROR_INVALID_FUNCTION;
    return driver_->Answer(static_cast<const uint8_t*>(in), inSize, out, outSize, returned);
  }

 private:
  std::shared_ptr<QbxDevDriver> driver_;
};

// Copying the bytes avoids any alignment demand on the request buffer.
uint64_t U64(const uint8_t* p, int offset) {
  uint64_t v;
  std::memcpy(&v, p + offset, 8);
  return v;
}

std::shared_ptr<QbxDevDriver>& Installed() {
  // The holder is never destroyed, so it stays usable while other statics are torn down at exit.
  static auto* d = new std::shared_ptr<QbxDevDriver>();
  return *d;
}

}  // namespace

std::shared_ptr<QbxDevDriver> QbxDevDriver::Install() {
  auto d = std::make_shared<QbxDevDriver>();
  Installed() = d;
  winplat::RegisterKernelDriverImage("QbxDev.sys", d);
  return d;
}

// Open devices hold their own reference, so the driver object lives on until the last of them is
// gone.
void QbxDevDriver::Uninstall() {
  winplat::ResetServices();
  winplat::RegisterKernelDriverImage("QbxDev.sys", nullptr);
  Installed().reset();
}

bool QbxDevDriver::Start() {
  std::lock_guard<std::mutex> guard(lock);
  running = true;
  ++starts;
  return true;
}

void QbxDevDriver::Stop() {
  std::lock_guard<std::mutex> guard(lock);
  running = false;
  // Connections do not survive a stop, so RaiseInterrupt returns false until they are made again.
  interrupts.clear();
}

std::shared_ptr<winplat::KernelDevice> QbxDevDriver::OpenDevice(const std::string& name, DWORD) {
  if (name != "Dev_QbxDev") return nullptr;
  // shared_from_this needs a driver already owned by a shared_ptr, as Install creates it.
  return std::make_shared<Device>(shared_from_this());
}

// The event is looked up under the lock but signalled outside it. The result is false if the
// number is not connected or the event cannot be set.
bool QbxDevDriver::RaiseInterrupt(uint32_t number) {
  HANDLE event = nullptr;
  {
    std::lock_guard<std::mutex> guard(lock);
    auto it = interrupts.find(number);
    if (it == interrupts.end()) return false;
    event = it->second;
  }
  return SetEvent(event) != FALSE;
}

// One failure is held per code and used up by the next such request; a second call before that
// replaces the error. Request 5 then reports it.
void QbxDevDriver::FailNext(uint32_t code, uint32_t driverError) {
  std::lock_guard<std::mutex> guard(lock);
  failures[code] = driverError;
}

DWORD QbxDevDriver::Answer(const uint8_t* in, DWORD, void* out, DWORD outSize, DWORD* returned) {
  uint32_t code;
  std::memcpy(&code, in, 4);
  uint32_t result = 1;
  uint8_t connect[96] = {};
  {
    std::lock_guard<std::mutex> guard(lock);
    // Requests are recorded before the running check, so refused ones show up too.
    codes.push_back(code);
    if (!running) return ERROR_GEN_FAILURE;
    auto f = failures.find(code);
    if (f != failures.end()) {
      lastError = f->second;
      failures.erase(f);
      return ERROR_GEN_FAILURE;
    }
    switch (code) {
      case 1: break;  // runs the routine below, outside the lock
      case 4: versionSeen = static_cast<uint32_t>(U64(in, 8)); break;
      case 5: result = lastError; break;
      case 8: {
        const auto* block = reinterpret_cast<const uint8_t*>(static_cast<uintptr_t>(U64(in, 40)));
        // The address comes from the request and must have 1396 readable bytes; null leaves the
        // earlier copy in place.
        if (block) systemInfo.assign(block, block + 1396);
        break;
      }
      case 20: {
        uint32_t n = static_cast<uint32_t>(U64(in, 8));
        // A number can be connected only once; a second attempt keeps the first event and sets
        // error 33.
        if (interrupts.count(n)) {
          lastError = 33;
          return ERROR_GEN_FAILURE;
        }
        interrupts[n] = reinterpret_cast<HANDLE>(static_cast<uintptr_t>(U64(in, 40)));
        // Number 5 is answered with 0x1005, 5 and 0 from byte 40 on.
        uint64_t kept[3] = {0x1000u + n, n, 0};
        std::memcpy(connect + 40, kept, sizeof kept);
        break;
      }
      // Only the low byte counts, so for number 5 both 5 and the 0x1005 from the connect reply
      // release it.
      case 22: result = interrupts.erase(static_cast<uint32_t>(U64(in, 8) & 0xFF)) ? 1 : 0; break;
      case 31: open = true; break;
      case 32: open = false; break;
      default: lastError = 1; return ERROR_INVALID_FUNCTION;
    }
  }
  if (code == 1) {
    auto routine = reinterpret_cast<uint32_t (*)()>(static_cast<uintptr_t>(U64(in, 64)));
    // The lock is free here, so the routine may itself send requests to the driver.
    if (routine) routine();
  }
  DWORD n = 0;
  if (code == 20) {
    // A smaller output buffer receives just the beginning of the reply.
    n = outSize < sizeof connect ? outSize : sizeof connect;
    if (out) std::memcpy(out, connect, n);
  } else if (code == 4 || code == 5 || code == 22 || code == 31) {
    n = outSize < 4 ? outSize : 4;
    if (out) std::memcpy(out, &result, n);
  }
  *returned = n;
  return ERROR_SUCCESS;
}

}  // namespace devsim
