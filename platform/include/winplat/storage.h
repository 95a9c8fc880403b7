// Structured storage: compound files (the OLE "docfile" format) with their
// streams, as IStorage and IStream objects on the COM base of winplat/com.h.
//
// StgCreateDocfile creates (or, with STGM_CREATE, empties) the file at
// once; its streams move from memory to unnamed files beside it past 64 KiB
// (disk, not memory; a killed process leaves nothing). Commit writes the
// compound file: version 3, 512-byte sectors, a FAT (with DIFAT sectors
// when it needs more than 109), the directory, and a mini stream for the
// streams below 4096 bytes. StgOpenStorage reads a compound file of version
// 3 or 4 into memory; its streams can then be opened and read. Storages
// hold streams only: sub-storages of a file that is read stay hidden.
#pragma once

extern "C++" {

#ifndef WINPLAT_ULARGE_INTEGER_DEFINED
#define WINPLAT_ULARGE_INTEGER_DEFINED
typedef union _ULARGE_INTEGER {
  struct {
    DWORD LowPart;
    DWORD HighPart;
  };
  struct {
    DWORD LowPart;
    DWORD HighPart;
  } u;
  ULONGLONG QuadPart;
} ULARGE_INTEGER, *PULARGE_INTEGER;
#endif

// Access and creation modes.
#define STGM_DIRECT 0x00000000L
#define STGM_READ 0x00000000L
#define STGM_WRITE 0x00000001L
#define STGM_READWRITE 0x00000002L
#define STGM_SHARE_DENY_NONE 0x00000040L
#define STGM_SHARE_DENY_READ 0x00000030L
#define STGM_SHARE_DENY_WRITE 0x00000020L
#define STGM_SHARE_EXCLUSIVE 0x00000010L
#define STGM_TRANSACTED 0x00010000L
#define STGM_CREATE 0x00001000L
#define STGM_FAILIFTHERE 0x00000000L

// Commit flags (accepted; the stand-in always writes the whole file).
#define STGC_DEFAULT 0
#define STGC_OVERWRITE 1
#define STGC_ONLYIFCURRENT 2
#define STGC_DANGEROUSLYCOMMITMERELYTODISKCACHE 4
#define STGC_CONSOLIDATE 8

// Seek origins.
#define STREAM_SEEK_SET 0
#define STREAM_SEEK_CUR 1
#define STREAM_SEEK_END 2

// Element kinds and Stat flags.
#define STGTY_STORAGE 1
#define STGTY_STREAM 2
#define STATFLAG_DEFAULT 0
#define STATFLAG_NONAME 1

#define STG_E_INVALIDFUNCTION ((HRESULT)0x80030001L)
#define STG_E_FILENOTFOUND ((HRESULT)0x80030002L)
#define STG_E_PATHNOTFOUND ((HRESULT)0x80030003L)
#define STG_E_ACCESSDENIED ((HRESULT)0x80030005L)
#define STG_E_INSUFFICIENTMEMORY ((HRESULT)0x80030008L)
#define STG_E_INVALIDPOINTER ((HRESULT)0x80030009L)
#define STG_E_SEEKERROR ((HRESULT)0x80030019L)
#define STG_E_WRITEFAULT ((HRESULT)0x8003001DL)
#define STG_E_READFAULT ((HRESULT)0x8003001EL)
#define STG_E_FILEALREADYEXISTS ((HRESULT)0x80030050L)
#define STG_E_INVALIDPARAMETER ((HRESULT)0x80030057L)
#define STG_E_MEDIUMFULL ((HRESULT)0x80030070L)
#define STG_E_INVALIDHEADER ((HRESULT)0x800300FBL)
#define STG_E_INVALIDNAME ((HRESULT)0x800300FCL)
#define STG_E_INVALIDFLAG ((HRESULT)0x800300FFL)
#define STG_E_REVERTED ((HRESULT)0x80030102L)
#define STG_E_DOCFILECORRUPT ((HRESULT)0x80030109L)

// What Stat and EnumElements tell of an element. pwcsName is allocated with
// CoTaskMemAlloc and freed by the caller with CoTaskMemFree (null with
// STATFLAG_NONAME).
struct STATSTG {
  LPWSTR pwcsName;
  DWORD type;
  ULARGE_INTEGER cbSize;
  FILETIME mtime;
  FILETIME ctime;
  FILETIME atime;
  DWORD grfMode;
  DWORD grfLocksSupported;
  CLSID clsid;
  DWORD grfStateBits;
  DWORD reserved;
};

struct IStream : IUnknown {
  // Reads up to cb bytes from the current position; *pcbRead (may be null)
  // gets the count, 0 at the end of the stream.
  virtual HRESULT WINAPI Read(void* pv, ULONG cb, ULONG* pcbRead) = 0;
  // Writes cb bytes at the current position; a position past the end first
  // fills the gap with zero bytes.
  virtual HRESULT WINAPI Write(const void* pv, ULONG cb, ULONG* pcbWritten) = 0;
  // Moves the position; it may lie past the end. plibNewPosition may be null.
  virtual HRESULT WINAPI Seek(LARGE_INTEGER dlibMove, DWORD dwOrigin, ULARGE_INTEGER* plibNewPosition) = 0;
  // Cuts or extends (with zero bytes) the stream.
  virtual HRESULT WINAPI SetSize(ULARGE_INTEGER libNewSize) = 0;
  // Streams of a storage are direct: nothing to commit.
  virtual HRESULT WINAPI Commit(DWORD grfCommitFlags) = 0;
  virtual HRESULT WINAPI Stat(STATSTG* pstatstg, DWORD grfStatFlag) = 0;

 protected:
  ~IStream() = default;
};
inline constexpr IID IID_IStream = {0x0000000C, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

struct IEnumSTATSTG : IUnknown {
  // Up to celt elements; S_FALSE when fewer were left.
  virtual HRESULT WINAPI Next(ULONG celt, STATSTG* rgelt, ULONG* pceltFetched) = 0;
  virtual HRESULT WINAPI Skip(ULONG celt) = 0;
  virtual HRESULT WINAPI Reset() = 0;

 protected:
  ~IEnumSTATSTG() = default;
};
inline constexpr IID IID_IEnumSTATSTG = {0x0000000D, 0x0000, 0x0000,
                                         {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

struct IStorage : IUnknown {
  // A new stream (names of at most 31 characters, none of "/\:!"). An
  // existing stream of the name is replaced with STGM_CREATE, otherwise
  // STG_E_FILEALREADYEXISTS.
  virtual HRESULT WINAPI CreateStream(const OLECHAR* pwcsName, DWORD grfMode, DWORD reserved1, DWORD reserved2,
                                      IStream** ppstm) = 0;
  // An existing stream, found without regard to case; STG_E_FILENOTFOUND.
  virtual HRESULT WINAPI OpenStream(const OLECHAR* pwcsName, void* reserved1, DWORD grfMode, DWORD reserved2,
                                    IStream** ppstm) = 0;
  // Writes the compound file (storages created with StgCreateDocfile).
  virtual HRESULT WINAPI Commit(DWORD grfCommitFlags) = 0;
  virtual HRESULT WINAPI EnumElements(DWORD reserved1, void* reserved2, DWORD reserved3,
                                      IEnumSTATSTG** ppenum) = 0;
  virtual HRESULT WINAPI DestroyElement(const OLECHAR* pwcsName) = 0;
  virtual HRESULT WINAPI Stat(STATSTG* pstatstg, DWORD grfStatFlag) = 0;

 protected:
  ~IStorage() = default;
};
inline constexpr IID IID_IStorage = {0x0000000B, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

typedef OLECHAR** SNB;

extern "C" {

// Creates the compound file pwcsName (a Windows path) for writing: with
// STGM_CREATE an existing file is emptied, without it STG_E_FILEALREADYEXISTS.
WINPLAT_API HRESULT WINAPI StgCreateDocfile(const OLECHAR* pwcsName, DWORD grfMode, DWORD reserved,
                                            IStorage** ppstgOpen);
// Opens a compound file for reading. STG_E_FILENOTFOUND, STG_E_INVALIDHEADER
// (not a compound file), STG_E_DOCFILECORRUPT (its sectors do not add up).
WINPLAT_API HRESULT WINAPI StgOpenStorage(const OLECHAR* pwcsName, IStorage* pstgPriority, DWORD grfMode,
                                          SNB snbExclude, DWORD reserved, IStorage** ppstgOpen);
// S_OK when the file starts with the compound-file signature, S_FALSE when
// not, STG_E_FILENOTFOUND when it cannot be read.
WINPLAT_API HRESULT WINAPI StgIsStorageFile(const OLECHAR* pwcsName);

WINPLAT_API LPVOID WINAPI CoTaskMemAlloc(SIZE_T cb);
WINPLAT_API void WINAPI CoTaskMemFree(LPVOID pv);

}  // extern "C"

}  // extern "C++"

namespace winplat {

// Test hook: the n-th call (from now, 1-based) of an operation on any
// storage or stream fails as a full or failing medium would (Write and
// SetSize with STG_E_MEDIUMFULL, Seek with STG_E_SEEKERROR, the storage's
// Commit with STG_E_WRITEFAULT, CreateStream with STG_E_INSUFFICIENTMEMORY).
// 0 clears the fault.
enum class StorageOp { Write, Seek, SetSize, Commit, CreateStream };
WINPLAT_API void SetStorageFault(StorageOp op, unsigned long nth);

}  // namespace winplat
