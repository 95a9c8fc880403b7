// A stream into the platform's safe write, for the data cache's writers of
// whole files (STEP, EXPRESS and filter files, the readers' logs): the
// named file is replaced by what the stream wrote only at Commit, whole,
// and stays as it was when the stream goes without one.
#pragma once

#include <windows.h>
#include <winplat/safewrite.h>

#include <cstdio>
#include <string>

class ToReplacingStreamDa {
 public:
  // `mode` as _fsopen takes it ("w" text, "wb" binary); Stream() is null
  // when the target cannot be replaced (a folder, device, FIFO, read-only
  // file, missing folder).
  ToReplacingStreamDa(const std::string& path, const char* mode) : m_file(path) {
    if (!m_file.IsOpen()) return;
    const std::string temporary = m_file.TempName();
    if (!temporary.empty()) m_stream = _fsopen(temporary.c_str(), mode, _SH_DENYWR);
  }
  ~ToReplacingStreamDa() {
    if (m_stream != nullptr) std::fclose(m_stream);  // the safe write abandons the file
  }
  ToReplacingStreamDa(const ToReplacingStreamDa&) = delete;
  ToReplacingStreamDa& operator=(const ToReplacingStreamDa&) = delete;

  FILE* Stream() const { return m_stream; }
  // Flushes and closes the stream and puts the file in the target's place;
  // false when a write, the close or the replacement failed (the target is
  // then as it was).
  bool Commit() {
    if (m_stream == nullptr) return false;
    bool ok = std::fflush(m_stream) == 0 && std::ferror(m_stream) == 0;
    ok = std::fclose(m_stream) == 0 && ok;
    m_stream = nullptr;
    if (!ok) return false;
    return m_file.Commit() != FALSE;
  }

 private:
  SafeWriteFile m_file;
  FILE* m_stream = nullptr;
};
