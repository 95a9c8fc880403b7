// The host's DMA and recording services (drvhost_dma.cpp).
#pragma once

#include <hostsim/drvhost.h>

namespace hostsim::dmahost {

// Declares the free functions that prepare, program, stop and step through DMA transfers and that
// control a recording. Several take the same untyped desc bytes, and counts and channels are plain
// DWORDs, so the compiler does not catch swapped arguments of like type.
void WINAPI DmaAlloc(DWORD, BYTE* desc, LONG bytes, DWORD perScan, DWORD channels, LONG, LONG, DWORD rec, LONG);
void WINAPI DmaFree(BYTE* desc, DWORD channels);
BOOL WINAPI DmaPrepare(BYTE* word1, DWORD two);
void WINAPI DmaUnprepare(BYTE* word1);
BOOL WINAPI DmaProgram(DWORD, DWORD channel, BYTE* desc, drv::Bytes8, LONG, DWORD* entry, DWORD first);
void WINAPI DmaStop(DWORD);
WORD* WINAPI DmaNextScan(DWORD, DWORD word0, DWORD perScan, DWORD, BYTE* n);
void WINAPI SharedPrepare(DWORD word0, LONG scans, DWORD entries, BYTE*, WORD*);
BOOL WINAPI RecOpen(BYTE* desc, const char* name);
void WINAPI RecStart(BYTE* desc, DWORD);
BOOL WINAPI RecRunning(DWORD);
void WINAPI RecEnd(DWORD);
LONG WINAPI RecBytes(DWORD);
BOOL WINAPI DmaSwitch(DWORD word0);

}  // namespace hostsim::dmahost
