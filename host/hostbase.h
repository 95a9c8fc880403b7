// hostbase: the host's basic services: memory blocks and the conversion
// between numbers and the host's wide texts.
#pragma once

#include <windows.h>

extern "C" {

// Frees the block *ppBlock points to and clears the pointer.
void WINAPI MemBlockFree(void** ppBlock);                                   // ord 11
// Allocates lCount * lSize zeroed bytes into *ppBlock; 0 = done, nonzero
// = no memory (*ppBlock null).
SHORT WINAPI MemBlockAlloc(void** ppBlock, LONG lCount, LONG lSize);        // ord 12
// The whole number at the start of the text (blanks before it skipped);
// 0 when there is none, kept within -32768..32767.
SHORT WINAPI nTextToInt(const WCHAR* szText);                               // ord 20
// The number at the start of the text (decimal point or comma, exponent);
// 0 when there is none.
double WINAPI dTextToNumber(const WCHAR* szText);                           // ord 21
// The number as the host shows it: up to 15 significant digits, no
// trailing zeros, a point as the decimal sign. szOut takes 64 characters.
void WINAPI NumberToText(WCHAR* szOut, double dValue, LONG lReserved);      // ord 22
// The text prepared for reading a number: blanks before and after removed,
// decimal commas turned into points. szOut takes the length of szIn + 1.
void WINAPI TextConvert(WCHAR* szOut, const WCHAR* szIn);                   // ord 23

}  // extern "C"
