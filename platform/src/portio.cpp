// Port I/O routed to the installed port bus.
#include <winplat/portio.h>

#include <atomic>

namespace {
// Sends port reads and writes to the installed bus object. Without one, reads return all bits set
// and writes are dropped.
std::atomic<winplat::PortBus*> g_bus{nullptr};
}

namespace winplat {
// The release store pairs with the acquire load below, so a thread that sees the new bus also sees
// its finished setup.
void SetPortBus(PortBus* bus) { g_bus.store(bus, std::memory_order_release); }
PortBus* CurrentPortBus() { return g_bus.load(std::memory_order_acquire); }
}  // namespace winplat

extern "C" {

int _inp(unsigned short port) {
  // Loaded once, so the null test and the call use the same pointer.
  winplat::PortBus* bus = winplat::CurrentPortBus();
  return bus != nullptr ? bus->InByte(port) : 0xFF;
}

unsigned short _inpw(unsigned short port) {
  winplat::PortBus* bus = winplat::CurrentPortBus();
  return bus != nullptr ? bus->InWord(port) : 0xFFFF;
}

int _outp(unsigned short port, int databyte) {
  winplat::PortBus* bus = winplat::CurrentPortBus();
  if (bus != nullptr) bus->OutByte(port, static_cast<uint8_t>(databyte));
  return databyte & 0xFF;
}

unsigned short _outpw(unsigned short port, unsigned short dataword) {
  winplat::PortBus* bus = winplat::CurrentPortBus();
  if (bus != nullptr) bus->OutWord(port, dataword);
  return dataword;
}

}  // extern "C"
