// The plug-in frame of the file filters: the answers to the host's
// information callback that every frame variant shares. The two compact
// frames build on it (tableframe.h: static tables of variables, commands
// and file drivers; singleframe.h: one file driver); a filter with its own
// compact tables calls these fillers directly.
//
// Every copy into a host record is bounded by the record's field and fills
// the rest of the field with zero bytes.
#pragma once

#include <host/kelplugin.h>

namespace kelframe {

// The maker of the plug-in family, as the DLL information of every filter
// names it (the version blocks carry the same company and copyright).
inline constexpr const char* kMakerCompany = "Vorlan Messtechnik GmbH";
inline constexpr const char* kMakerCopyright = "Copyright (C) Vorlan Messtechnik GmbH";
inline constexpr const char* kMakerWebAddress = "www.vorlan-messtechnik.example";

// The plug-in's own texts for the DLL information. Null pointers count as
// empty texts.
struct DllTexts {
  const char* szName = "";
  const char* szDescription = "";
  const char* szCopyright = "";
  const char* szCompany = "";
  const char* szAddress = "";  // the maker's web address
  const char* szPhone = "";    // written first, emptied afterwards as every filter does
  const char* szVersion = "";
};

// Which fields the version block of the plug-in's file overwrites after the
// plug-in's own texts: name (buffer 4), description (10), copyright (5) and,
// unless told otherwise, company (1).
enum class VersionOverwrite { NameDescriptionCopyrightCompany, NameDescriptionCopyright };

// Fills TDLLInfo in the order the host expects: the own texts, interface
// version 200 and numItems, the web address with an empty phone, then the
// version-block texts that KelVersionInfoGet reads for ownFileName
// ("rpc3filter.DLL") into twelve cleared buffers. A version-block entry the
// file lacks empties its field.
void FillDllInfo(TDLLInfo* info, const DllTexts& texts, LONG numItems, const char* ownFileName,
                 VersionOverwrite overwrite = VersionOverwrite::NameDescriptionCopyrightCompany);
// Whether the company field takes the own company text, or stays as the
// host handed it over (a plug-in that names no company).
enum class CompanyField { Written, Unwritten };
// The first two steps alone: the own texts, interface version 200 and
// numItems; the DLL information of a plug-in that names itself with its
// own texts only (the block packages and device drivers).
void FillDllTexts(TDLLInfo* info, const DllTexts& texts, LONG numItems,
                  CompanyField company = CompanyField::Written);

void FillItem(TItemInfo* item, const char* name, SHORT kind, LONG_PTR id);
void FillVarDescr(TVarDescr* descr, SHORT type, LONG rows, LONG columns, const char* dllName,
                  const char* function);
// Copies the first numParams parameters (at most kKelMaxCmdParams; a
// negative count copies none); later parameter slots stay as they were.
void FillCmdDescr(TCmdDescr* descr, const char* dllName, const char* function, SHORT flags, SHORT numParams,
                  const TCmdParam* params);
// Also writes the fixed fields 100 and 1.
void FillFileDriverDescr(TFileDriverDescr* descr, const char* dllName, const char* function, LONG flags,
                         const char* filter, const char* extension);

// The module handle of the plug-in this frame is linked into: the handle
// given to KelModuleSet (from the plug-in's DllMain), else the loaded
// module whose file is ownFileName ("mmeimport.DLL"). Null when neither is
// known.
void KelModuleSet(HINSTANCE module);
HINSTANCE KelModuleGet(const char* ownFileName);

// Help through hostdesk, bound at run time: loads the library by its file
// name, calls the entry with ordinal 80 with the topic (cut to the host's
// 52-byte buffer) and frees the library. -1 when the library does not load,
// else 1 (also when the entry is missing: then nothing is shown).
LONG DeskHelpShow(const char* topic);

// The module file name of the plug-in without path and extension,
// upper-cased, ".DLL" appended ("RPC3FILTER.DLL"). When that does not fit
// the field, the name without ".DLL" (which still loads the library) when it
// fits, else the name cut to the field. An unknown module gives an empty
// field.
void ModuleDllName(HINSTANCE module, char* field, size_t fieldSize);
template <size_t N>
inline void ModuleDllName(HINSTANCE module, char (&field)[N]) {
  ModuleDllName(module, field, N);
}

// The element count of a variable's shape: 1 for a single value (rows 0),
// rows for a vector (columns 0), rows x columns for a matrix; 0 when a
// dimension is negative or the product does not fit size_t.
size_t ShapeElementCount(LONG rows, LONG columns);

// The file name of a file-driver call as a terminated text: the host's
// field need not hold its terminator, so the copy stops at the field's end.
// A missing parameter block gives an empty name.
class FileFctName {
 public:
  explicit FileFctName(const TFileFctParams* params) {
    size_t n = 0;
    if (params != nullptr) {
      while (n < sizeof params->szFullName && params->szFullName[n] != '\0') {
        m_szText[n] = params->szFullName[n];
        ++n;
      }
    }
    m_szText[n] = '\0';
  }
  char* Text() { return m_szText; }
  const char* Text() const { return m_szText; }

 private:
  char m_szText[sizeof(TFileFctParams::szFullName) + 1];
};

}  // namespace kelframe
