// COM strings, safe arrays, the class table, the XML DOM document, the
// installable clock and the environment.
#include <gtest/gtest.h>
#include <windows.h>
#include <winplat/clock.h>
#include <winplat/hooks.h>
#include <winplat/xmldom.h>

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

std::string Utf8(BSTR b) { return b ? winplat::Utf16ToUtf8(std::u16string(b, SysStringLen(b))) : std::string(); }

struct TempFolder {
  std::string path;
  TempFolder() {
    char pattern[] = "/tmp/winplat-com-XXXXXX";
    path = mkdtemp(pattern);
  }
  ~TempFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  }
};

TEST(ComStrings, KeepTheirLengthAndEmbeddedZeros) {
  BSTR b = SysAllocStringLen(u"a\0b", 3);
  EXPECT_EQ(SysStringLen(b), 3u);
  EXPECT_EQ(b[1], u'\0');
  EXPECT_EQ(b[3], u'\0');
  SysFreeString(b);
  EXPECT_EQ(SysAllocString(nullptr), nullptr);
  EXPECT_EQ(SysStringLen(nullptr), 0u);
}

TEST(SafeArrays, TwoDimensionsWithTheFirstIndexRunningFastest) {
  SAFEARRAYBOUND bounds[2] = {{3, 0}, {2, 0}};
  SAFEARRAY* a = SafeArrayCreate(VT_R8, 2, bounds);
  ASSERT_NE(a, nullptr);
  for (LONG s = 0; s < 2; ++s) {
    for (LONG k = 0; k < 3; ++k) {
      LONG idx[2] = {k, s};
      double v = k + 10.0 * s;
      ASSERT_EQ(SafeArrayPutElement(a, idx, &v), S_OK);
    }
  }
  const double* data = static_cast<const double*>(a->pvData);
  EXPECT_EQ(data[1], 1.0);
  EXPECT_EQ(data[3], 10.0);
  LONG upper = 0;
  EXPECT_EQ(SafeArrayGetUBound(a, 2, &upper), S_OK);
  EXPECT_EQ(upper, 1);
  LONG outside[2] = {3, 0};
  double v = 0;
  EXPECT_EQ(SafeArrayGetElement(a, outside, &v), DISP_E_BADINDEX);
  EXPECT_EQ(SafeArrayGetUBound(a, 3, &upper), DISP_E_BADINDEX);
  SafeArrayDestroy(a);

  SAFEARRAY* texts = SafeArrayCreateVector(VT_BSTR, 0, 2);
  BSTR t = SysAllocString(u"text");
  LONG i = 1;
  EXPECT_EQ(SafeArrayPutElement(texts, &i, t), S_OK);
  SysFreeString(t);
  BSTR got = nullptr;
  EXPECT_EQ(SafeArrayGetElement(texts, &i, &got), S_OK);
  EXPECT_EQ(Utf8(got), "text");
  SysFreeString(got);
  SafeArrayDestroy(texts);  // frees the stored copy
}

TEST(ClassTable, UnknownClassesAreNotRegistered) {
  CLSID unknown = {0x12345678, 0x1, 0x2, {1, 2, 3, 4, 5, 6, 7, 8}};
  IUnknown* p = reinterpret_cast<IUnknown*>(1);
  EXPECT_EQ(CoCreateInstance(unknown, nullptr, CLSCTX_ALL, IID_IUnknown, reinterpret_cast<void**>(&p)),
            REGDB_E_CLASSNOTREG);
  EXPECT_EQ(p, nullptr);
}

TEST(XmlDocument, BuildsSavesLoadsAndSelects) {
  TempFolder dir;
  CComPtr<IXMLDOMDocument> doc;
  ASSERT_EQ(doc.CoCreateInstance(CLSID_DOMDocument, IID_IXMLDOMDocument), S_OK);
  CComPtr<IXMLDOMNode> pi;
  BSTR target = SysAllocString(u"xml"), data = SysAllocString(u"version=\"1.0\" encoding=\"UTF-8\"");
  ASSERT_EQ(doc->createProcessingInstruction(target, data, &pi), S_OK);
  EXPECT_EQ(doc->appendChild(pi.get(), nullptr), S_OK);
  CComPtr<IXMLDOMElement> root, child;
  BSTR rootName = SysAllocString(u"Root"), childName = SysAllocString(u"Item");
  ASSERT_EQ(doc->createElement(rootName, &root), S_OK);
  ASSERT_EQ(doc->appendChild(root.get(), nullptr), S_OK);
  ASSERT_EQ(doc->createElement(childName, &child), S_OK);
  ASSERT_EQ(root->appendChild(child.get(), nullptr), S_OK);
  BSTR b = SysAllocString(u"b"), a = SysAllocString(u"a"), v1 = SysAllocString(u"1 & \u00e4"), v2 = SysAllocString(u"2");
  child->setAttribute(b, v1);
  child->setAttribute(a, v2);
  std::string file = dir.path + "/doc.xml";
  BSTR fileB = SysAllocString(winplat::Utf8ToUtf16(file).c_str());
  ASSERT_EQ(doc->save(fileB), S_OK);
  std::ifstream in(file);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_EQ(text.str(), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Root><Item b=\"1 &amp; \xC3\xA4\" a=\"2\"/></Root>\n");

  CComPtr<IXMLDOMDocument> again;
  ASSERT_EQ(again.CoCreateInstance(CLSID_DOMDocument, IID_IXMLDOMDocument), S_OK);
  VARIANT_BOOL ok = VARIANT_FALSE;
  EXPECT_EQ(again->load(fileB, &ok), S_OK);
  EXPECT_EQ(ok, VARIANT_TRUE);
  CComPtr<IXMLDOMNode> item;
  BSTR path = SysAllocString(u"/Root/Item");
  ASSERT_EQ(again->selectSingleNode(path, &item), S_OK);
  LONG count = 0;
  item->get_attributeCount(&count);
  ASSERT_EQ(count, 2);
  BSTR name = nullptr, value = nullptr;
  ASSERT_EQ(item->get_attributeItem(0, &name, &value), S_OK);
  EXPECT_EQ(Utf8(name), "b");
  EXPECT_EQ(Utf8(value), "1 & \xC3\xA4");
  for (BSTR s : {target, data, rootName, childName, b, a, v1, v2, fileB, path, name, value}) SysFreeString(s);
}

TEST(XmlDocument, AFileThatDoesNotLoadLeavesAnEmptyDocumentAndExternalEntitiesAreNotRead) {
  TempFolder dir;
  struct Case {
    const char* content;
    VARIANT_BOOL ok;
    const char* attribute;  // value of /R/@v, null when there is no root
  };
  std::string secret = dir.path + "/secret.txt";
  std::ofstream(secret) << "SECRET";
  std::string xxe = "<?xml version=\"1.0\"?><!DOCTYPE R [<!ENTITY x SYSTEM \"file://" + secret + "\">]><R v=\"&x;\"/>";
  const Case cases[] = {{"<R v=\"1\">", VARIANT_FALSE, nullptr}, {xxe.c_str(), VARIANT_FALSE, nullptr}, {"<R v=\"&amp;\"/>", VARIANT_TRUE, "&"}};
  for (const Case& c : cases) {
    std::string file = dir.path + "/in.xml";
    std::ofstream(file, std::ios::binary) << c.content;
    CComPtr<IXMLDOMDocument> doc;
    ASSERT_EQ(doc.CoCreateInstance(CLSID_DOMDocument, IID_IXMLDOMDocument), S_OK);
    BSTR fileB = SysAllocString(winplat::Utf8ToUtf16(file).c_str());
    VARIANT_BOOL ok = VARIANT_TRUE;
    doc->load(fileB, &ok);
    SysFreeString(fileB);
    EXPECT_EQ(ok, c.ok) << c.content;
    CComPtr<IXMLDOMElement> root;
    doc->get_documentElement(&root);
    ASSERT_EQ(static_cast<bool>(root), c.attribute != nullptr) << c.content;
    if (root) {
      BSTR name = SysAllocString(u"v"), value = nullptr;
      root->getAttribute(name, &value);
      EXPECT_EQ(Utf8(value), c.attribute);
      SysFreeString(name);
      SysFreeString(value);
    }
  }
}

TEST(TickClock, AnInstalledClockMakesWaitsImmediate) {
  winplat::ManualTickClock clock(5000);
  winplat::SetTickClock(&clock);
  EXPECT_EQ(GetTickCount(), 5000u);
  Sleep(60000);
  EXPECT_EQ(GetTickCount(), 65000u);
  EXPECT_EQ(clock.SleptMs(), 60000u);
  winplat::SetTickClock(nullptr);
}

TEST(Environment, VariablesAndTheTempFolder) {
  setenv("WINPLAT_TEST_VAR", "abc", 1);
  char buf[8];
  EXPECT_EQ(GetEnvironmentVariableA("WINPLAT_TEST_VAR", buf, sizeof buf), 3u);
  EXPECT_STREQ(buf, "abc");
  EXPECT_EQ(GetEnvironmentVariableA("WINPLAT_TEST_VAR", buf, 3), 4u);  // too small: the size needed
  unsetenv("WINPLAT_TEST_VAR");
  EXPECT_EQ(GetEnvironmentVariableA("WINPLAT_TEST_VAR", buf, sizeof buf), 0u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ENVVAR_NOT_FOUND));
  setenv("TMP", "/var/tmp", 1);
  char temp[MAX_PATH];
  EXPECT_EQ(GetTempPathA(sizeof temp, temp), 9u);
  EXPECT_STREQ(temp, "/var/tmp/");
  unsetenv("TMP");
}

}  // namespace
