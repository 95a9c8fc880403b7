// Thermocouple and Pt100 linearisation: the conversions and the block.
#pragma once

#include "flowblocks.h"

namespace flow {

// Sensor types as the block keeps them.
enum : WORD {
  kTypeR = 105, kTypeS = 106, kTypeB = 107, kTypeJ = 108, kTypeT = 109, kTypeE = 110, kTypeK = 111, kTypeN = 112,
  kTypePt100 = 113
};
constexpr WORD kCelsius = 101, kKelvin = 102;

// The thermoelectric voltage in µV at t °C (reference function); false
// outside every range.
bool ThermoVoltage(WORD type, double t, double* microvolts);
// The temperature in °C of a voltage in µV (inverse function); false
// outside every range.
bool ThermoTemperature(WORD type, double microvolts, double* t);
// The temperature in °C of a Pt100 resistance in ohms; false outside 18.52
// to 390.48 ohms.
bool Pt100Temperature(double ohms, double* t);

// The block's parameters as its record holds them.
#pragma pack(push, 1)
struct TOThermoParams {
  WORD unit = kCelsius;
  WORD type = kTypeJ;
  DWORD constant = 1;  // 1: the reference temperature below, 0: from "BEZ"
  double reference = 20.0;
  BYTE reserved[24] = {};
};
#pragma pack(pop)
static_assert(sizeof(TOThermoParams) == 40);

// The dialog on the parameters; true when it ended with OK.
bool RunThermoDialog(TOThermoParams& p);

TOBlock* NewThermalScale();

}  // namespace flow
