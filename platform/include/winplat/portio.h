// x86 port input and output under the C runtime's names (<conio.h>). On this
// machine the ports are not the hardware's: every access goes to the port
// bus the host installed (a simulated ISA bus); without one, reads give
// 0xFF / 0xFFFF (an empty bus) and writes go nowhere.
#pragma once

#include <cstdint>

#ifndef WINPLAT_API
#define WINPLAT_API __attribute__((visibility("default")))
#endif

extern "C" {
WINPLAT_API int _inp(unsigned short port);
WINPLAT_API unsigned short _inpw(unsigned short port);
WINPLAT_API int _outp(unsigned short port, int databyte);
WINPLAT_API unsigned short _outpw(unsigned short port, unsigned short dataword);
}

namespace winplat {

// What sits behind the ports. Calls may come from several threads (a
// board's interrupt side runs on its own thread); the bus serialises them.
class PortBus {
 public:
  virtual ~PortBus() = default;
  virtual uint8_t InByte(uint16_t port) = 0;
  virtual uint16_t InWord(uint16_t port) = 0;
  virtual void OutByte(uint16_t port, uint8_t value) = 0;
  virtual void OutWord(uint16_t port, uint16_t value) = 0;
};

// Installs the bus (null: the empty bus). The caller keeps it alive while
// it is installed.
WINPLAT_API void SetPortBus(PortBus* bus);
WINPLAT_API PortBus* CurrentPortBus();

}  // namespace winplat
