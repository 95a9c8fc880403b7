// Compound files: what StgCreateDocfile and Commit write is read back by
// StgOpenStorage, stream by stream; real files of other programs open;
// broken files are refused without harm.
#include <windows.h>
#include <winplat/hooks.h>

#include <gtest/gtest.h>
#include <kel_shared_data.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "testutil.h"

namespace {

// The storage calls take UTF-16 names. The temporary string lives to the end of the full
// expression, so its c_str() may be passed straight to a call.
std::u16string Wide(const std::string& s) { return winplat::Utf8ToUtf16(s); }

// The i / 251 term shifts the pattern as it goes, so sectors in the wrong order are noticed. With
// seed 0, bytes 0, 256 and 512 are 0, 1 and 2, where i * 131 alone would give 0 each time.
std::string Pattern(size_t n, unsigned seed) {
  std::string s(n, '\0');
  for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 131 + seed * 7 + i / 251) & 0xFF);
  return s;
}

// A write that reports success but stores fewer bytes than asked becomes E_FAIL, so callers need
// to check one result only.
HRESULT WriteAll(IStream* s, const std::string& bytes) {
  ULONG written = 0;
  HRESULT hr = s->Write(bytes.data(), static_cast<ULONG>(bytes.size()), &written);
  if (SUCCEEDED(hr) && written != bytes.size()) return E_FAIL;
  return hr;
}

// Reads from the current position, not from the start. The 1000-byte buffer is no multiple of a
// 512-byte sector, so reads also cross sector borders. A failed read ends the loop like the end of
// the stream, and the caller sees the shorter text.
std::string ReadAll(IStream* s) {
  std::string out;
  char buf[1000];
  ULONG got = 0;
  while (SUCCEEDED(s->Read(buf, sizeof buf, &got)) && got > 0) out.append(buf, got);
  return out;
}

struct NamedBytes {
  std::string name;
  std::string bytes;
};

// Writes the streams into a new compound file and commits it.
void WriteFile(const std::string& path, const std::vector<NamedBytes>& streams) {
  // A failed ASSERT leaves only this function, which must return void for that. The calling test
  // goes on and meets the damage in its own checks.
  IStorage* stg = nullptr;
  ASSERT_EQ(StgCreateDocfile(Wide(path).c_str(), STGM_CREATE | STGM_SHARE_EXCLUSIVE | STGM_READWRITE, 0, &stg), S_OK);
  for (const NamedBytes& s : streams) {
    IStream* stm = nullptr;
    ASSERT_EQ(stg->CreateStream(Wide(s.name).c_str(), STGM_CREATE | STGM_SHARE_EXCLUSIVE | STGM_READWRITE, 0, 0, &stm),
              S_OK);
    ASSERT_EQ(WriteAll(stm, s.bytes), S_OK);
    // Each stream is released before the storage is committed, so the commit meets no open stream.
    stm->Release();
  }
  ASSERT_EQ(stg->Commit(STGC_CONSOLIDATE), S_OK);
  stg->Release();
}

// A stream that can't be opened gives an empty string, just as an empty stream does. Pass result
// to tell the two apart.
std::string ReadStream(IStorage* stg, const std::string& name, HRESULT* result = nullptr) {
  IStream* stm = nullptr;
  HRESULT hr = stg->OpenStream(Wide(name).c_str(), nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, 0, &stm);
  if (result) *result = hr;
  if (FAILED(hr)) return {};
  std::string bytes = ReadAll(stm);
  stm->Release();
  return bytes;
}

// Every name in the folder, hidden ones included.
std::vector<std::string> ListDir(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(folder)) names.push_back(e.path().filename().string());
  return names;
}

// Reads a little-endian value: FE FF 09 00 gives 0x0009FFFE. Going through uint8_t keeps bytes of
// 0x80 and above from being sign-extended, and the top byte is widened to unsigned before the
// shift so that it can't overflow an int.
uint32_t U32At(const std::string& b, size_t at) {
  return static_cast<uint8_t>(b[at]) | (static_cast<uint8_t>(b[at + 1]) << 8) |
         (static_cast<uint8_t>(b[at + 2]) << 16) | (static_cast<uint32_t>(static_cast<uint8_t>(b[at + 3])) << 24);
}

}  // namespace

TEST(Storage, StreamsOfEverySizeComeBackAsWritten) {
  TempDir dir;
  // Empty, mini-stream sizes around a mini sector, the cutoff, and streams
  // of sectors of their own.
  std::vector<NamedBytes> streams;
  // A mini sector holds 64 bytes and the cutoff is 4096, so 65 needs a second mini sector, 4095 is
  // the largest mini stream and 4096 takes sectors of its own. 70000 bytes fill 137 sectors, more
  // than the 128 entries of one FAT sector.
  const size_t sizes[] = {0, 1, 63, 64, 65, 4095, 4096, 4097, 70000};
  for (size_t i = 0; i < sizeof sizes / sizeof sizes[0]; ++i)
    streams.push_back({"Stream" + std::to_string(i), Pattern(sizes[i], static_cast<unsigned>(i))});
  WriteFile(dir / "a.cfb", streams);

  IStorage* stg = nullptr;
  ASSERT_EQ(StgOpenStorage(Wide(dir / "a.cfb").c_str(), nullptr, STGM_READ | STGM_SHARE_DENY_WRITE, nullptr, 0, &stg),
            S_OK);
  // Each stream was filled with its index as seed, so mixing up two streams fails as well as
  // damaging one.
  for (const NamedBytes& s : streams) EXPECT_EQ(ReadStream(stg, s.name), s.bytes) << s.name;
  // Names are found without regard to case.
  EXPECT_EQ(ReadStream(stg, "STREAM8"), streams[8].bytes);
  HRESULT hr = S_OK;
  // The empty text returned here proves nothing, so the result code is what gets checked.
  ReadStream(stg, "Missing", &hr);
  EXPECT_EQ(hr, STG_E_FILENOTFOUND);
  stg->Release();
}

TEST(Storage, SmallFileHasTheLayoutOfAVersion3CompoundFile) {
  TempDir dir;
  // Ten bytes are below the cutoff, so the content goes to the mini stream and the file needs a
  // mini FAT.
  WriteFile(dir / "s.cfb", {{"Workbook", "0123456789"}});
  std::string b = ReadFileBytes(dir / "s.cfb");
  // Header, FAT, directory, mini FAT, mini stream: five sectors of 512.
  ASSERT_EQ(b.size(), 2560u);
  EXPECT_EQ(b.substr(0, 8), std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8));
  // One 32-bit read covers two adjacent 16-bit fields, the first of them in the low half. The next
  // check does the same: 0xFFFE is the byte order mark and 9 the sector shift, 2^9 being 512.
  EXPECT_EQ(U32At(b, 24), 0x0003003Eu);  // minor 0x3E, major 3
  EXPECT_EQ(U32At(b, 28), 0x0009FFFEu);  // byte order, 512-byte sectors
  EXPECT_EQ(U32At(b, 44), 1u);           // one FAT sector
  EXPECT_EQ(U32At(b, 56), 4096u);        // mini-stream cutoff
  EXPECT_EQ(U32At(b, 68), 0xFFFFFFFEu);  // no DIFAT sector
  // The stream's directory entry: "Workbook", 18 bytes of name, a stream.
  const size_t dirAt = 512 + 512 * U32At(b, 48);
  // Directory entries take 128 bytes each and the root is entry 0, so the stream is entry 1.
  // Sector n starts at 512 + 512 * n because the header comes before sector 0.
  EXPECT_EQ(b.substr(dirAt + 128, 16), std::string("W\0o\0r\0k\0b\0o\0o\0k\0", 16));
  EXPECT_EQ(static_cast<uint8_t>(b[dirAt + 128 + 64]), 18);
  EXPECT_EQ(static_cast<uint8_t>(b[dirAt + 128 + 66]), 2);
  EXPECT_EQ(U32At(b, dirAt + 128 + 120), 10u);
}

TEST(Storage, LargeStreamNeedsDifatSectorsAndComesBack) {
  TempDir dir;
  // 8 MiB: 16384 sectors, with the directory, mini FAT, mini stream and
  // one DIFAT sector, need 130 FAT sectors, 21 more than the header lists.
  std::string big = Pattern(8u << 20, 3);
  WriteFile(dir / "big.cfb", {{"Workbook", big}, {"Small", "abc"}});
  std::string b = ReadFileBytes(dir / "big.cfb");
  // One FAT sector maps 128 sectors. 129 of them map 16512, too few for the 16388 other sectors
  // plus the FAT itself; 130 map 16640, enough for all 16518.
  EXPECT_EQ(U32At(b, 44), 130u);
  EXPECT_EQ(U32At(b, 72), 1u);
  IStorage* stg = nullptr;
  ASSERT_EQ(StgOpenStorage(Wide(dir / "big.cfb").c_str(), nullptr, STGM_READ, nullptr, 0, &stg), S_OK);
  // Compared inside EXPECT_TRUE so that a mismatch does not print two strings of 8 MiB.
  EXPECT_TRUE(ReadStream(stg, "Workbook") == big);
  EXPECT_EQ(ReadStream(stg, "Small"), "abc");
  stg->Release();
}

TEST(Storage, SeekPastTheEndLeavesZerosAndDestroyedStreamsAreGone) {
  TempDir dir;
  IStorage* stg = nullptr;
  ASSERT_EQ(StgCreateDocfile(Wide(dir / "g.cfb").c_str(), 0x1012, 0, &stg), S_OK);
  IStream* book = nullptr;
  IStream* temp = nullptr;
  ASSERT_EQ(stg->CreateStream(u"Workbook", 0x1012, 0, 0, &book), S_OK);
  ASSERT_EQ(stg->CreateStream(u"Temp_0", 0x1012, 0, 0, &temp), S_OK);
  ASSERT_EQ(WriteAll(book, "ab"), S_OK);
  LARGE_INTEGER move;
  // The stream holds two bytes, so moving on by three reaches offset 5, past the end. The later
  // write of "z" there makes the size 6, and offsets 2 to 4 must read as zeros.
  move.QuadPart = 3;
  ULARGE_INTEGER pos;
  ASSERT_EQ(book->Seek(move, STREAM_SEEK_CUR, &pos), S_OK);
  EXPECT_EQ(pos.QuadPart, 5u);
  ASSERT_EQ(WriteAll(book, "z"), S_OK);
  move.QuadPart = 0;
  ASSERT_EQ(book->Seek(move, STREAM_SEEK_SET, nullptr), S_OK);
  EXPECT_EQ(ReadAll(book), std::string("ab\0\0\0z", 6));
  // A position before the start of the stream is refused.
  move.QuadPart = -1;
  EXPECT_EQ(book->Seek(move, STREAM_SEEK_SET, nullptr), STG_E_INVALIDFUNCTION);
  ASSERT_EQ(WriteAll(temp, "staging"), S_OK);
  ULARGE_INTEGER zero;
  zero.QuadPart = 0;
  EXPECT_EQ(temp->SetSize(zero), S_OK);
  temp->Release();
  // The stream is released before its element is destroyed. The second call shows the name is
  // really gone.
  EXPECT_EQ(stg->DestroyElement(u"Temp_0"), S_OK);
  EXPECT_EQ(stg->DestroyElement(u"Temp_0"), STG_E_FILENOTFOUND);
  // Without STGM_CREATE an existing name is refused instead of replaced.
  EXPECT_EQ(stg->CreateStream(u"Workbook", STGM_SHARE_EXCLUSIVE | STGM_READWRITE, 0, 0, &temp), STG_E_FILEALREADYEXISTS);
  EXPECT_EQ(stg->CreateStream(u"a/b", 0x1012, 0, 0, &temp), STG_E_INVALIDNAME);
  book->Release();
  ASSERT_EQ(stg->Commit(STGC_CONSOLIDATE), S_OK);
  stg->Release();

  ASSERT_EQ(StgOpenStorage(Wide(dir / "g.cfb").c_str(), nullptr, STGM_READ, nullptr, 0, &stg), S_OK);
  IEnumSTATSTG* elements = nullptr;
  ASSERT_EQ(stg->EnumElements(0, nullptr, 0, &elements), S_OK);
  std::vector<std::u16string> names;
  STATSTG st;
  ULONG fetched = 0;
  // The enumerator allocates each name and the caller owns it, so it is copied first and then
  // freed with CoTaskMemFree. The size check would also catch a leftover of the destroyed stream,
  // which was cut to zero.
  while (elements->Next(1, &st, &fetched) == S_OK && fetched == 1) {
    names.emplace_back(st.pwcsName);
    EXPECT_EQ(st.cbSize.QuadPart, 6u);
    CoTaskMemFree(st.pwcsName);
  }
  elements->Release();
  EXPECT_EQ(names, std::vector<std::u16string>{u"Workbook"});
  stg->Release();
}

TEST(Storage, ALargeStreamLeavesMemoryAndKeepsEveryPatchAndGap) {
  TempDir dir;
  IStorage* stg = nullptr;
  ASSERT_EQ(StgCreateDocfile(Wide(dir / "large.cfb").c_str(), 0x1012, 0, &stg), S_OK);
  IStream* s = nullptr;
  ASSERT_EQ(stg->CreateStream(u"Workbook", 0x1012, 0, 0, &s), S_OK);
  // Many short writes well past the size kept in memory, a reserved gap, a
  // patch far back and one across the window, reads in between.
  std::string expected;
  // 20000 records of 18 bytes make 360000 bytes. The string expected goes through the same changes
  // and is the reference for the final comparison.
  for (int i = 0; i < 20000; ++i) {
    std::string record = Pattern(18, static_cast<unsigned>(i));
    ASSERT_EQ(WriteAll(s, record), S_OK);
    expected += record;
  }
  LARGE_INTEGER move;
  // The seek moves from 360000 to 361000 and the three bytes of "end" bring the size to 361003.
  // The skipped 1000 bytes must read as zeros.
  move.QuadPart = 1000;
  ASSERT_EQ(s->Seek(move, STREAM_SEEK_CUR, nullptr), S_OK);
  expected.append(1000, '\0');
  ASSERT_EQ(WriteAll(s, "end"), S_OK);
  expected += "end";
  // The last offset is 359993, seven bytes before the gap. The patch at 17 runs across the border
  // of the first two records.
  const size_t at[] = {17, 70000, expected.size() - 1010};
  for (size_t p : at) {
    move.QuadPart = static_cast<LONGLONG>(p);
    ASSERT_EQ(s->Seek(move, STREAM_SEEK_SET, nullptr), S_OK);
    ASSERT_EQ(WriteAll(s, "PATCH"), S_OK);
    expected.replace(p, 5, "PATCH");
  }
  // Bytes 69990 to 70019 surround the patch at 70000, so this read must join patched and older
  // data before anything is committed.
  move.QuadPart = 69990;
  ASSERT_EQ(s->Seek(move, STREAM_SEEK_SET, nullptr), S_OK);
  char piece[30];
  ULONG got = 0;
  ASSERT_EQ(s->Read(piece, sizeof piece, &got), S_OK);
  ASSERT_EQ(got, sizeof piece);
  EXPECT_EQ(std::string(piece, got), expected.substr(69990, 30));
  // While it is open the folder holds the compound file alone.
  EXPECT_EQ(ListDir(dir.path()), std::vector<std::string>{"large.cfb"});
  // Cut and grown again: the grown part reads as zeros.
  ULARGE_INTEGER size;
  // The cut to 361001 bytes drops the "nd" of "end" and the growth to 361007 adds six bytes. The
  // dropped letters must not come back, so the last two bytes of expected become six zeros.
  size.QuadPart = expected.size() - 2;
  ASSERT_EQ(s->SetSize(size), S_OK);
  size.QuadPart = expected.size() + 4;
  ASSERT_EQ(s->SetSize(size), S_OK);
  expected.replace(expected.size() - 2, 2, std::string(6, '\0'));
  s->Release();
  ASSERT_EQ(stg->Commit(STGC_CONSOLIDATE), S_OK);
  stg->Release();
  ASSERT_EQ(StgOpenStorage(Wide(dir / "large.cfb").c_str(), nullptr, STGM_READ, nullptr, 0, &stg), S_OK);
  EXPECT_TRUE(ReadStream(stg, "Workbook") == expected);
  stg->Release();
}

TEST(Storage, InjectedFaultsAreReportedByTheCallThatMeetsThem) {
  TempDir dir;
  IStorage* stg = nullptr;
  ASSERT_EQ(StgCreateDocfile(Wide(dir / "f.cfb").c_str(), 0x1012, 0, &stg), S_OK);
  IStream* s = nullptr;
  // The number says which coming call of that kind fails. A fault is used up once it has struck,
  // so the same call succeeds when repeated.
  winplat::SetStorageFault(winplat::StorageOp::CreateStream, 1);
  EXPECT_EQ(stg->CreateStream(u"Workbook", 0x1012, 0, 0, &s), STG_E_INSUFFICIENTMEMORY);
  ASSERT_EQ(stg->CreateStream(u"Workbook", 0x1012, 0, 0, &s), S_OK);
  // With 2, the first write passes, the second fails and the third passes again.
  winplat::SetStorageFault(winplat::StorageOp::Write, 2);
  EXPECT_EQ(s->Write("a", 1, nullptr), S_OK);
  EXPECT_EQ(s->Write("b", 1, nullptr), STG_E_MEDIUMFULL);
  EXPECT_EQ(s->Write("c", 1, nullptr), S_OK);
  winplat::SetStorageFault(winplat::StorageOp::Seek, 1);
  LARGE_INTEGER zero;
  zero.QuadPart = 0;
  EXPECT_EQ(s->Seek(zero, STREAM_SEEK_SET, nullptr), STG_E_SEEKERROR);
  winplat::SetStorageFault(winplat::StorageOp::Commit, 1);
  // A failed commit leaves the storage usable, and committing again succeeds.
  EXPECT_EQ(stg->Commit(STGC_CONSOLIDATE), STG_E_WRITEFAULT);
  EXPECT_EQ(stg->Commit(STGC_CONSOLIDATE), S_OK);
  s->Release();
  stg->Release();
}

TEST(Storage, CreateInAMissingFolderFailsAndExistingFilesNeedCreateMode) {
  TempDir dir;
  IStorage* stg = nullptr;
  EXPECT_EQ(StgCreateDocfile(Wide(dir / "no/such/x.xls").c_str(), 0x1012, 0, &stg), STG_E_PATHNOTFOUND);
  EXPECT_EQ(stg, nullptr);
  WriteFileBytes(dir / "old.xls", "old");
  // Without STGM_CREATE an existing file is refused, and its content must survive the attempt.
  EXPECT_EQ(StgCreateDocfile(Wide(dir / "old.xls").c_str(), STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, &stg),
            STG_E_FILEALREADYEXISTS);
  EXPECT_EQ(ReadFileBytes(dir / "old.xls"), "old");
}

TEST(Storage, BrokenFilesAreRefused) {
  TempDir dir;
  IStorage* stg = nullptr;
  // 2000 bytes are more than a header needs, so the refusal comes from the content and not from
  // the length.
  WriteFileBytes(dir / "text.xls", std::string(2000, 'x'));
  EXPECT_EQ(StgOpenStorage(Wide(dir / "text.xls").c_str(), nullptr, STGM_READ, nullptr, 0, &stg), STG_E_INVALIDHEADER);
  // S_FALSE is a success code, so SUCCEEDED would not tell the two answers apart.
  EXPECT_EQ(StgIsStorageFile(Wide(dir / "text.xls").c_str()), S_FALSE);
  EXPECT_EQ(StgOpenStorage(Wide(dir / "none.xls").c_str(), nullptr, STGM_READ, nullptr, 0, &stg), STG_E_FILENOTFOUND);

  // 10000 bytes are above the mini-stream cutoff and take 20 sectors chained through the FAT,
  // which the damages below rely on.
  WriteFile(dir / "good.cfb", {{"Workbook", Pattern(10000, 1)}});
  std::string good = ReadFileBytes(dir / "good.cfb");
  EXPECT_EQ(StgIsStorageFile(Wide(dir / "good.cfb").c_str()), S_OK);
  // One damage overwrites the 32-bit field at offset at. FAT entry n lies at 512 + 4 * n: setting
  // entry 5 to 4 makes the chain run 4, 5, 4 without end. The last case claims 40000 bytes for a
  // chain of 20 sectors, which holds 10240.
  struct Damage {
    const char* what;
    size_t at;
    uint32_t value;
  };
  // FAT sector 0, directory sector 1, the stream in sectors 2 to 21.
  const Damage damages[] = {
      {"a chain that loops", 512 + 4 * 5, 4},
      {"a chain that leaves the file", 512 + 4 * 5, 9999},
      {"a FAT sector beyond the file", 76, 500},
      {"more FAT sectors than the file has", 44, 0x7FFFFFFF},
      {"a directory beyond the file", 48, 123456},
      {"a stream larger than its chain", 512 + 512 * 1 + 128 + 120, 40000},
  };
  for (const Damage& d : damages) {
    // Each case starts from the intact bytes, so damages don't add up.
    std::string bad = good;
    // Stores the value with its low byte first: 9999 is 0x270F and becomes 0F 27 00 00.
    for (int i = 0; i < 4; ++i) bad[d.at + i] = static_cast<char>((d.value >> (8 * i)) & 0xFF);
    WriteFileBytes(dir / "bad.cfb", bad);
    EXPECT_EQ(StgOpenStorage(Wide(dir / "bad.cfb").c_str(), nullptr, STGM_READ, nullptr, 0, &stg), STG_E_DOCFILECORRUPT)
        << d.what;
  }
  // A file cut short inside its last sector still reads as far as it goes.
  WriteFileBytes(dir / "cut.cfb", good.substr(0, 512 * 3 + 100));
  // 1636 bytes remain: the header, the FAT, the directory and 100 bytes of sector 2. The stream's
  // chain runs on to sector 21, so the open is refused.
  EXPECT_EQ(StgOpenStorage(Wide(dir / "cut.cfb").c_str(), nullptr, STGM_READ, nullptr, 0, &stg), STG_E_DOCFILECORRUPT);
}

TEST(Storage, WorkbooksOfOtherProgramsOpen) {
  // Without the variable the path is taken relative to the current folder.
  const char* source = std::getenv("KEL_SOURCE_DIR");
  std::string file = std::string(source ? source : ".") + "/../shared/testdata/xls/edr_MultiSheet.xls";
  KEL_NEED_SHARED_DATA(PathExists(file), file);
  IStorage* stg = nullptr;
  ASSERT_EQ(StgOpenStorage(Wide(file).c_str(), nullptr, STGM_READ | STGM_SHARE_DENY_WRITE, nullptr, 0, &stg), S_OK);
  std::string book = ReadStream(stg, "Workbook");
  // Must stop the test when it fails, since the check below takes the first bytes for granted.
  ASSERT_GE(book.size(), 20u);
  // A BIFF8 workbook-globals BOF.
  EXPECT_EQ(book.substr(0, 8), std::string("\x09\x08\x10\x00\x00\x06\x05\x00", 8));
  stg->Release();
}
