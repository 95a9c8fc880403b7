// Virtual memory: reserved address ranges whose pages are committed on
// demand. Included through <windows.h>.
#pragma once

#define MEM_COMMIT 0x00001000
#define MEM_RESERVE 0x00002000
#define MEM_DECOMMIT 0x00004000
#define MEM_RELEASE 0x00008000
#define PAGE_NOACCESS 0x01
#ifndef PAGE_READONLY
#define PAGE_READONLY 0x02
#endif
#define PAGE_READWRITE 0x04

extern "C" {

// MEM_RESERVE: a new range of inaccessible pages (address null or a wish).
// MEM_COMMIT inside a reserved range: its pages become accessible with the
// protection given and read as zeros when first committed. Both together:
// a new range, committed. Sizes round up to whole pages.
WINPLAT_API LPVOID WINAPI VirtualAlloc(LPVOID lpAddress, SIZE_T dwSize, DWORD flAllocationType, DWORD flProtect);
// MEM_DECOMMIT: the pages become inaccessible and lose their content.
// MEM_RELEASE with size 0 and the range's base: the whole range goes.
WINPLAT_API BOOL WINAPI VirtualFree(LPVOID lpAddress, SIZE_T dwSize, DWORD dwFreeType);

}  // extern "C"
