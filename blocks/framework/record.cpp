// Reading a block record back through the host's file handle.
#include <blockfw/record.h>

bool TORecordReader::Bytes(void* data, UINT size) {
  if (!m_bOk) return false;
  if (size == 0) return true;
  if (static_cast<LONG>(size) > Left()) {
    // A short record: nothing of this field, nor of any later one.
    m_bOk = false;
    return false;
  }
  UINT got = _lread(m_hFile, data, size);
  if (got != size) {
    m_bOk = false;
    return false;
  }
  return true;
}

LONG TORecordReader::Left() const {
  LONG at = _llseek(m_hFile, 0, FILE_CURRENT);
  if (at < 0) return 0;
  LONG end = _llseek(m_hFile, 0, FILE_END);
  _llseek(m_hFile, at, FILE_BEGIN);
  return end > at ? end - at : 0;
}
