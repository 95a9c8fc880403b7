// The platform's XML DOM document: a COM class (CLSID_DOMDocument) whose
// instances hold one document, built node by node or loaded from a file,
// selected by XPath and saved to a file in UTF-8.
//
// The interfaces keep the DOM's names; attribute lists are read by index
// (get_attributeCount, get_attributeItem) instead of through a separate
// named-node-map object, and attribute values are texts.
#pragma once

#include <windows.h>

extern "C++" {

enum DOMNodeType {
  NODE_INVALID = 0,
  NODE_ELEMENT = 1,
  NODE_ATTRIBUTE = 2,
  NODE_TEXT = 3,
  NODE_COMMENT = 8,
  NODE_PROCESSING_INSTRUCTION = 7,
  NODE_DOCUMENT = 9,
};

struct IXMLDOMNode : IUnknown {
  virtual HRESULT WINAPI get_nodeType(DOMNodeType* type) = 0;
  // The qualified name ("ns:Device") and the name without its prefix.
  virtual HRESULT WINAPI get_nodeName(BSTR* name) = 0;
  virtual HRESULT WINAPI get_baseName(BSTR* name) = 0;
  // S_FALSE and a null node when there is none.
  virtual HRESULT WINAPI get_firstChild(IXMLDOMNode** child) = 0;
  virtual HRESULT WINAPI get_nextSibling(IXMLDOMNode** sibling) = 0;
  // Appends newChild (a node of this document) as the last child. A
  // processing instruction "xml" appended to the document sets the
  // document's declaration instead of becoming a node.
  virtual HRESULT WINAPI appendChild(IXMLDOMNode* newChild, IXMLDOMNode** outNewChild) = 0;
  // The first node the XPath expression selects from this node; S_FALSE
  // and a null node when it selects none.
  virtual HRESULT WINAPI selectSingleNode(BSTR queryString, IXMLDOMNode** resultNode) = 0;
  // The attributes of an element, in document order: name without prefix
  // and value.
  virtual HRESULT WINAPI get_attributeCount(LONG* count) = 0;
  virtual HRESULT WINAPI get_attributeItem(LONG index, BSTR* baseName, BSTR* value) = 0;

 protected:
  ~IXMLDOMNode() = default;
};

struct IXMLDOMElement : IXMLDOMNode {
  virtual HRESULT WINAPI setAttribute(BSTR name, BSTR value) = 0;
  // S_FALSE and a null text when the element has no such attribute.
  virtual HRESULT WINAPI getAttribute(BSTR name, BSTR* value) = 0;

 protected:
  ~IXMLDOMElement() = default;
};

// Why the last load of a document failed: libxml2's error number (0 after
// a load that succeeded), its message and the line it names.
struct IXMLDOMParseError : IUnknown {
  virtual HRESULT WINAPI get_errorCode(LONG* code) = 0;
  virtual HRESULT WINAPI get_reason(BSTR* reason) = 0;
  virtual HRESULT WINAPI get_line(LONG* line) = 0;

 protected:
  ~IXMLDOMParseError() = default;
};

struct IXMLDOMDocument : IXMLDOMNode {
  virtual HRESULT WINAPI createElement(BSTR tagName, IXMLDOMElement** element) = 0;
  virtual HRESULT WINAPI createProcessingInstruction(BSTR target, BSTR data, IXMLDOMNode** pi) = 0;
  // S_FALSE and a null element when the document has no root.
  virtual HRESULT WINAPI get_documentElement(IXMLDOMElement** root) = 0;
  // Replaces the document by the file's. A file that does not load leaves
  // an empty document: *isSuccessful VARIANT_FALSE, result S_FALSE.
  // External entities and network access stay off.
  virtual HRESULT WINAPI load(BSTR fileName, VARIANT_BOOL* isSuccessful) = 0;
  virtual HRESULT WINAPI save(BSTR fileName) = 0;
  virtual HRESULT WINAPI get_parseError(IXMLDOMParseError** error) = 0;

 protected:
  ~IXMLDOMDocument() = default;
};

inline constexpr CLSID CLSID_DOMDocument = {0x2933BF90, 0x7B36, 0x11D2, {0xB2, 0x0E, 0x00, 0xC0, 0x4F, 0x98, 0x3E, 0x60}};
inline constexpr IID IID_IXMLDOMNode = {0x2933BF80, 0x7B36, 0x11D2, {0xB2, 0x0E, 0x00, 0xC0, 0x4F, 0x98, 0x3E, 0x60}};
inline constexpr IID IID_IXMLDOMDocument = {0x2933BF81, 0x7B36, 0x11D2, {0xB2, 0x0E, 0x00, 0xC0, 0x4F, 0x98, 0x3E, 0x60}};
inline constexpr IID IID_IXMLDOMParseError = {0x3EFAA426, 0x272F, 0x11D2, {0x83, 0x6F, 0x00, 0x00, 0xF8, 0x7A, 0x77, 0x82}};
inline constexpr IID IID_IXMLDOMElement = {0x2933BF86, 0x7B36, 0x11D2, {0xB2, 0x0E, 0x00, 0xC0, 0x4F, 0x98, 0x3E, 0x60}};

}  // extern "C++"
