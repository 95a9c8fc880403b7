// The file dialog: it takes the answers the host queued (a path or cancel)
// and leaves a record of what it showed and what it was given.
#include <winplat/modalanswers.h>

#include <algorithm>
#include <cctype>

#include "wndmodel.h"

using namespace winmfc;

namespace {

// Runs a file dialog without a screen by taking queued answers until one passes the checks that
// the flags ask for. The constructor fills m_ofn with pointers into the object's own buffers, and
// DoModal reads m_ofn when it runs, so changes made in between count. An accepted path goes to
// m_path, from which the name, extension and title getters cut their parts. Each run appends a
// record of its inputs, answers, refusals and result, with text converted to UTF-8.
size_t NameStart(const std::string& path) {
  size_t slash = path.find_last_of("\\/");
  return slash == std::string::npos ? 0 : slash + 1;
}

// The extension of a name (after its last dot), or npos.
size_t ExtensionStart(const std::string& path) {
  // A dot in a folder does not count: in C:\v1.2\name the dot is at 5 and the name starts at 8, so
  // the result is npos.
  size_t start = NameStart(path);
  size_t dot = path.find_last_of('.');
  return dot == std::string::npos || dot < start ? std::string::npos : dot + 1;
}

// A default extension the dialog appends: letters and digits only.
bool PlainExtension(const std::string& ext) {
  return !ext.empty() && std::all_of(ext.begin(), ext.end(), [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; });
}

bool IsFile(const std::string& path) {
  DWORD a = GetFileAttributesA(path.c_str());
  // INVALID_FILE_ATTRIBUTES has all bits set, so it must be ruled out before the directory bit
  // means anything.
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

bool IsFolder(const std::string& path) {
  DWORD a = GetFileAttributesA(path.c_str());
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

std::string Text(LPCSTR s) { return s != nullptr ? winplat::AnsiToUtf8(s) : std::string(); }

}  // namespace

CFileDialog::CFileDialog(BOOL bOpenFileDialog, LPCTSTR lpszDefExt, LPCTSTR lpszFileName, DWORD dwFlags,
                         LPCTSTR lpszFilter, CWnd* pParentWnd, DWORD, BOOL)
    : m_ofn{}, m_bOpenFileDialog(bOpenFileDialog) {
  m_pParentWnd = pParentWnd;
  m_defExt = lpszDefExt != nullptr ? lpszDefExt : "";
  m_filterText = lpszFilter != nullptr ? lpszFilter : "";
  m_filter = m_filterText;
  std::replace(m_filter.begin(), m_filter.end(), '|', '\0');
  // The list must end in two NULs. This adds one and c_str() supplies the other, so a filter
  // without trailing bars is still closed properly.
  m_filter.push_back('\0');
  m_fileBuffer.assign(MAX_PATH, '\0');
  // Copies at most MAX_PATH - 1 characters over as many NULs, so the buffer keeps its length and a
  // terminator.
  if (lpszFileName != nullptr) m_fileBuffer.replace(0, std::min<size_t>(strlen(lpszFileName), MAX_PATH - 1), lpszFileName, std::min<size_t>(strlen(lpszFileName), MAX_PATH - 1));
  m_ofn.lStructSize = sizeof m_ofn;
  m_ofn.hwndOwner = pParentWnd != nullptr ? pParentWnd->m_hWnd : nullptr;
  m_ofn.lpstrFilter = m_filterText.empty() ? nullptr : m_filter.c_str();
  m_ofn.nFilterIndex = 1;
  m_ofn.lpstrFile = m_fileBuffer.data();
  m_ofn.nMaxFile = MAX_PATH;
  m_ofn.Flags = dwFlags;
  m_ofn.lpstrDefExt = lpszDefExt != nullptr ? m_defExt.c_str() : nullptr;
}

CFileDialog::~CFileDialog() = default;

INT_PTR CFileDialog::DoModal() {
  winplat::FileDialogRecord record;
  record.open = m_bOpenFileDialog != FALSE;
  record.title = Text(m_ofn.lpstrTitle);
  record.initialDir = Text(m_ofn.lpstrInitialDir);
  record.fileName = Text(m_ofn.lpstrFile);
  record.defExt = Text(m_ofn.lpstrDefExt);
  record.filter = winplat::AnsiToUtf8(m_filterText);
  record.flags = m_ofn.Flags;
  INT_PTR result = IDCANCEL;
  // A refused answer leads to the next one. If the queue runs out, or a queued cancel is met, the
  // result stays IDCANCEL.
  while (HasFileDialogAnswer()) {
    record.scripted = true;
    std::string answer;
    if (!PopFileDialogAnswer(&answer)) {
      record.answers.emplace_back();
      break;
    }
    record.answers.push_back(answer);
    std::string path = winplat::Utf8ToAnsi(answer);
    if (path.empty() || NameStart(path) == path.size()) {
      record.refusals.push_back(answer + ": no file name");
      continue;
    }
    std::string defExt = m_ofn.lpstrDefExt != nullptr ? m_ofn.lpstrDefExt : "";
    // Done before the existence check, so "report" with default "txt" is looked up as report.txt.
    if (ExtensionStart(path) == std::string::npos && PlainExtension(defExt)) path += "." + defExt;
    if ((m_ofn.Flags & OFN_FILEMUSTEXIST) && !IsFile(path)) {
      record.refusals.push_back(winplat::AnsiToUtf8(path) + ": file not found");
      continue;
    }
    std::string folder = path.substr(0, NameStart(path));
    if ((m_ofn.Flags & OFN_PATHMUSTEXIST) && !folder.empty() && !IsFolder(folder)) {
      record.refusals.push_back(winplat::AnsiToUtf8(path) + ": path not found");
      continue;
    }
    // Equality is refused too, because the terminating NUL needs a place in the buffer.
    if (path.size() >= m_ofn.nMaxFile || m_ofn.lpstrFile == nullptr) {
      record.refusals.push_back(winplat::AnsiToUtf8(path) + ": the name is too long");
      continue;
    }
    m_path = path;
    std::memcpy(m_ofn.lpstrFile, path.c_str(), path.size() + 1);
    // For C:\a\b.txt the name offset is 5 and the extension offset 7.
    m_ofn.nFileOffset = static_cast<WORD>(NameStart(path));
    size_t ext = ExtensionStart(path);
    m_ofn.nFileExtension = static_cast<WORD>(ext == std::string::npos ? 0 : ext);
    result = IDOK;
    break;
  }
  record.result = result;
  // m_path may still hold the path of an earlier run, so it is recorded only after IDOK.
  record.path = result == IDOK ? winplat::AnsiToUtf8(m_path) : std::string();
  AppendFileDialogRecord(std::move(record));
  return result;
}

CString CFileDialog::GetPathName() const { return CString(m_path.c_str()); }

CString CFileDialog::GetFileName() const { return CString(m_path.substr(NameStart(m_path)).c_str()); }

CString CFileDialog::GetFileExt() const {
  size_t ext = ExtensionStart(m_path);
  return CString(ext == std::string::npos ? "" : m_path.substr(ext).c_str());
}

// Cuts only the last extension: a.tar.gz gives a.tar.
CString CFileDialog::GetFileTitle() const {
  std::string name = m_path.substr(NameStart(m_path));
  size_t dot = name.find_last_of('.');
  return CString((dot == std::string::npos ? name : name.substr(0, dot)).c_str());
}

BOOL CFileDialog::GetReadOnlyPref() const { return (m_ofn.Flags & OFN_READONLY) != 0 ? TRUE : FALSE; }
