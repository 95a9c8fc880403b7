// The XML DOM document class over libxml2.
#include <windows.h>
#include <winplat/hooks.h>
#include <winplat/xmldom.h>

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlerror.h>
#include <libxml/xmlsave.h>
#include <libxml/xpath.h>

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "com_internal.h"

namespace {

std::string ToUtf8(BSTR text) {
  if (text == nullptr) return std::string();
  return winplat::Utf16ToUtf8(std::u16string(text, SysStringLen(text)));
}

HRESULT ToBstr(const std::string& utf8, BSTR* out) {
  if (out == nullptr) return E_POINTER;
  std::u16string wide = winplat::Utf8ToUtf16(utf8);
  *out = SysAllocStringLen(wide.data(), static_cast<UINT>(wide.size()));
  return *out == nullptr ? E_OUTOFMEMORY : S_OK;
}

const xmlChar* X(const std::string& s) { return reinterpret_cast<const xmlChar*>(s.c_str()); }
std::string S(const xmlChar* s) { return s == nullptr ? std::string() : reinterpret_cast<const char*>(s); }

// The host path of a file name given as a Windows path.
std::string HostPath(BSTR fileName) { return winplat::ResolvePath(winplat::Utf8ToAnsi(ToUtf8(fileName)).c_str()); }

// libxml2 reports problems through a callback; the document reports them
// through its results only.
void Quiet(void*, const char*, ...) {}

// Keeps the first error of a parse: it names the cause, the later ones its
// consequences.
void KeepFirstError(void* first, xmlErrorPtr error) {
  auto* kept = static_cast<xmlError*>(first);
  if (kept->code == 0 && error != nullptr && error->code != 0) xmlCopyError(error, kept);
}

class Document;

class ParseError final : public ComObjectImpl<IXMLDOMParseError, IID_IXMLDOMParseError> {
 public:
  ParseError(LONG code, std::string reason, LONG line) : code_(code), reason_(std::move(reason)), line_(line) {}
  HRESULT WINAPI get_errorCode(LONG* code) override { return code ? (*code = code_, S_OK) : E_POINTER; }
  HRESULT WINAPI get_reason(BSTR* reason) override { return ToBstr(reason_, reason); }
  HRESULT WINAPI get_line(LONG* line) override { return line ? (*line = line_, S_OK) : E_POINTER; }

 private:
  LONG code_;
  std::string reason_;
  LONG line_;
};

// One node of a document; keeps the document alive.
class Node final : public ComObjectImpl<IXMLDOMElement, IID_IXMLDOMNode, IID_IXMLDOMElement> {
 public:
  Node(Document* doc, xmlNodePtr node);
  ~Node();
  HRESULT WINAPI get_nodeType(DOMNodeType* type) override;
  HRESULT WINAPI get_nodeName(BSTR* name) override;
  HRESULT WINAPI get_baseName(BSTR* name) override { return name ? ToBstr(S(node_->name), name) : E_POINTER; }
  HRESULT WINAPI get_firstChild(IXMLDOMNode** child) override { return Wrap(node_->children, child); }
  HRESULT WINAPI get_nextSibling(IXMLDOMNode** sibling) override { return Wrap(node_->next, sibling); }
  HRESULT WINAPI appendChild(IXMLDOMNode* newChild, IXMLDOMNode** outNewChild) override;
  HRESULT WINAPI selectSingleNode(BSTR queryString, IXMLDOMNode** resultNode) override;
  HRESULT WINAPI get_attributeCount(LONG* count) override;
  HRESULT WINAPI get_attributeItem(LONG index, BSTR* baseName, BSTR* value) override;
  HRESULT WINAPI setAttribute(BSTR name, BSTR value) override;
  HRESULT WINAPI getAttribute(BSTR name, BSTR* value) override;
  xmlNodePtr Raw() const { return node_; }

 private:
  HRESULT Wrap(xmlNodePtr node, IXMLDOMNode** out);
  Document* doc_;
  xmlNodePtr node_;
};

class Document final : public ComObjectImpl<IXMLDOMDocument, IID_IXMLDOMNode, IID_IXMLDOMDocument> {
 public:
  Document() { NewDoc(); }
  ~Document() {
    FreeOrphans();
    xmlFreeDoc(doc_);
  }
  HRESULT WINAPI get_nodeType(DOMNodeType* type) override {
    if (type == nullptr) return E_POINTER;
    *type = NODE_DOCUMENT;
    return S_OK;
  }
  HRESULT WINAPI get_nodeName(BSTR* name) override { return ToBstr("#document", name); }
  HRESULT WINAPI get_baseName(BSTR* name) override { return ToBstr("", name); }
  HRESULT WINAPI get_firstChild(IXMLDOMNode** child) override { return WrapNode(doc_->children, child); }
  HRESULT WINAPI get_nextSibling(IXMLDOMNode** sibling) override { return WrapNode(nullptr, sibling); }
  HRESULT WINAPI appendChild(IXMLDOMNode* newChild, IXMLDOMNode** outNewChild) override {
    return AppendTo(reinterpret_cast<xmlNodePtr>(doc_), newChild, outNewChild);
  }
  HRESULT WINAPI selectSingleNode(BSTR queryString, IXMLDOMNode** resultNode) override {
    return Select(reinterpret_cast<xmlNodePtr>(doc_), queryString, resultNode);
  }
  HRESULT WINAPI get_attributeCount(LONG* count) override {
    if (count == nullptr) return E_POINTER;
    *count = 0;
    return S_OK;
  }
  HRESULT WINAPI get_attributeItem(LONG, BSTR*, BSTR*) override { return DISP_E_BADINDEX; }
  HRESULT WINAPI createElement(BSTR tagName, IXMLDOMElement** element) override {
    if (element == nullptr) return E_POINTER;
    *element = nullptr;
    std::string name = ToUtf8(tagName);
    if (xmlValidateName(X(name), 0) != 0) return E_INVALIDARG;
    xmlNodePtr node = xmlNewDocNode(doc_, nullptr, X(name), nullptr);
    if (node == nullptr) return E_OUTOFMEMORY;
    created_.push_back(node);
    *element = new Node(this, node);
    return S_OK;
  }
  HRESULT WINAPI createProcessingInstruction(BSTR target, BSTR data, IXMLDOMNode** pi) override {
    if (pi == nullptr) return E_POINTER;
    *pi = nullptr;
    xmlNodePtr node = xmlNewDocPI(doc_, X(ToUtf8(target)), X(ToUtf8(data)));
    if (node == nullptr) return E_OUTOFMEMORY;
    created_.push_back(node);
    *pi = new Node(this, node);
    return S_OK;
  }
  HRESULT WINAPI get_documentElement(IXMLDOMElement** root) override {
    if (root == nullptr) return E_POINTER;
    *root = nullptr;
    xmlNodePtr node = xmlDocGetRootElement(doc_);
    if (node == nullptr) return S_FALSE;
    *root = new Node(this, node);
    return S_OK;
  }
  HRESULT WINAPI load(BSTR fileName, VARIANT_BOOL* isSuccessful) override {
    if (isSuccessful != nullptr) *isSuccessful = VARIANT_FALSE;
    std::string path = HostPath(fileName);
    xmlSetGenericErrorFunc(nullptr, Quiet);
    xmlError first{};
    xmlSetStructuredErrorFunc(&first, KeepFirstError);
    xmlDocPtr loaded = xmlReadFile(path.c_str(), nullptr, XML_PARSE_NONET | XML_PARSE_NOWARNING | XML_PARSE_NOERROR);
    xmlSetStructuredErrorFunc(nullptr, nullptr);
    FreeOrphans();
    xmlFreeDoc(doc_);
    errorCode_ = 0;
    errorReason_.clear();
    errorLine_ = 0;
    if (loaded == nullptr) {
      errorCode_ = first.code != 0 ? first.code : XML_ERR_INTERNAL_ERROR;
      errorReason_ = first.message != nullptr ? first.message : "the file cannot be read";
      while (!errorReason_.empty() && (errorReason_.back() == '\n' || errorReason_.back() == ' ')) errorReason_.pop_back();
      errorLine_ = first.line;
    }
    xmlResetError(&first);
    if (loaded == nullptr) {
      NewDoc();
      return S_FALSE;
    }
    doc_ = loaded;
    if (isSuccessful != nullptr) *isSuccessful = VARIANT_TRUE;
    return S_OK;
  }
  HRESULT WINAPI get_parseError(IXMLDOMParseError** error) override {
    if (error == nullptr) return E_POINTER;
    *error = new ParseError(errorCode_, errorReason_, errorLine_);
    return S_OK;
  }
  HRESULT WINAPI save(BSTR fileName) override {
    std::string path = HostPath(fileName);
    if (xmlDocGetRootElement(doc_) == nullptr) return E_FAIL;
    return xmlSaveFormatFileEnc(path.c_str(), doc_, "UTF-8", 0) < 0 ? E_FAIL : S_OK;
  }

  HRESULT WrapNode(xmlNodePtr node, IXMLDOMNode** out) {
    if (out == nullptr) return E_POINTER;
    *out = node == nullptr ? nullptr : new Node(this, node);
    return node == nullptr ? S_FALSE : S_OK;
  }

  HRESULT AppendTo(xmlNodePtr parent, IXMLDOMNode* newChild, IXMLDOMNode** outNewChild) {
    if (outNewChild != nullptr) *outNewChild = nullptr;
    if (newChild == nullptr) return E_INVALIDARG;
    IXMLDOMNode* probe = nullptr;
    if (FAILED(newChild->QueryInterface(IID_IXMLDOMElement, reinterpret_cast<void**>(&probe))) || probe == nullptr) {
      return E_INVALIDARG;
    }
    auto* child = static_cast<Node*>(static_cast<IXMLDOMElement*>(probe));
    xmlNodePtr raw = child->Raw();
    probe->Release();
    if (raw->doc != doc_) return E_INVALIDARG;
    if (raw->type == XML_PI_NODE && parent == reinterpret_cast<xmlNodePtr>(doc_) && S(raw->name) == "xml") {
      // The declaration: version and encoding are the document's own.
      std::string data = S(raw->content);
      auto value = [&](const std::string& key) {
        size_t at = data.find(key + "=");
        if (at == std::string::npos || at + key.size() + 2 > data.size()) return std::string();
        char quote = data[at + key.size() + 1];
        size_t end = data.find(quote, at + key.size() + 2);
        return end == std::string::npos ? std::string() : data.substr(at + key.size() + 2, end - at - key.size() - 2);
      };
      std::string version = value("version");
      if (!version.empty()) {
        xmlFree(const_cast<xmlChar*>(doc_->version));
        doc_->version = xmlStrdup(X(version));
      }
    } else {
      if (raw->parent != nullptr) xmlUnlinkNode(raw);
      if (parent == reinterpret_cast<xmlNodePtr>(doc_) && raw->type == XML_ELEMENT_NODE) {
        if (xmlDocGetRootElement(doc_) != nullptr) return E_FAIL;  // one root only
        xmlDocSetRootElement(doc_, raw);
      } else if (xmlAddChild(parent, raw) == nullptr) {
        return E_FAIL;
      }
    }
    if (outNewChild != nullptr) {
      newChild->AddRef();
      *outNewChild = newChild;
    }
    return S_OK;
  }

  HRESULT Select(xmlNodePtr from, BSTR queryString, IXMLDOMNode** resultNode) {
    if (resultNode == nullptr) return E_POINTER;
    *resultNode = nullptr;
    xmlXPathContextPtr ctx = xmlXPathNewContext(doc_);
    if (ctx == nullptr) return E_OUTOFMEMORY;
    ctx->node = from;
    xmlSetGenericErrorFunc(nullptr, Quiet);
    xmlXPathObjectPtr result = xmlXPathEvalExpression(X(ToUtf8(queryString)), ctx);
    HRESULT hr = S_FALSE;
    if (result == nullptr) {
      hr = E_FAIL;
    } else if (result->type == XPATH_NODESET && result->nodesetval != nullptr && result->nodesetval->nodeNr > 0) {
      hr = WrapNode(result->nodesetval->nodeTab[0], resultNode);
    }
    xmlXPathFreeObject(result);
    xmlXPathFreeContext(ctx);
    return hr;
  }

 private:
  void NewDoc() {
    doc_ = xmlNewDoc(X("1.0"));
    created_.clear();
  }
  // Nodes created but never placed in the tree belong to nobody else.
  void FreeOrphans() {
    for (xmlNodePtr node : created_) {
      if (node->parent == nullptr && node != xmlDocGetRootElement(doc_)) xmlFreeNode(node);
    }
    created_.clear();
  }
  xmlDocPtr doc_ = nullptr;
  std::vector<xmlNodePtr> created_;
  LONG errorCode_ = 0;
  std::string errorReason_;
  LONG errorLine_ = 0;
};

Node::Node(Document* doc, xmlNodePtr node) : doc_(doc), node_(node) { doc_->AddRef(); }
Node::~Node() { doc_->Release(); }

HRESULT WINAPI Node::get_nodeType(DOMNodeType* type) {
  if (type == nullptr) return E_POINTER;
  switch (node_->type) {
    case XML_ELEMENT_NODE: *type = NODE_ELEMENT; break;
    case XML_ATTRIBUTE_NODE: *type = NODE_ATTRIBUTE; break;
    case XML_TEXT_NODE: *type = NODE_TEXT; break;
    case XML_COMMENT_NODE: *type = NODE_COMMENT; break;
    case XML_PI_NODE: *type = NODE_PROCESSING_INSTRUCTION; break;
    default: *type = NODE_INVALID; break;
  }
  return S_OK;
}

HRESULT WINAPI Node::get_nodeName(BSTR* name) {
  if (name == nullptr) return E_POINTER;
  std::string qualified = S(node_->name);
  if (node_->ns != nullptr && node_->ns->prefix != nullptr) qualified = S(node_->ns->prefix) + ":" + qualified;
  return ToBstr(qualified, name);
}

HRESULT Node::Wrap(xmlNodePtr node, IXMLDOMNode** out) { return doc_->WrapNode(node, out); }

HRESULT WINAPI Node::appendChild(IXMLDOMNode* newChild, IXMLDOMNode** outNewChild) {
  if (node_->type != XML_ELEMENT_NODE) return E_FAIL;
  return doc_->AppendTo(node_, newChild, outNewChild);
}

HRESULT WINAPI Node::selectSingleNode(BSTR queryString, IXMLDOMNode** resultNode) {
  return doc_->Select(node_, queryString, resultNode);
}

HRESULT WINAPI Node::get_attributeCount(LONG* count) {
  if (count == nullptr) return E_POINTER;
  LONG n = 0;
  if (node_->type == XML_ELEMENT_NODE) {
    for (xmlAttrPtr a = node_->properties; a != nullptr; a = a->next) ++n;
  }
  *count = n;
  return S_OK;
}

HRESULT WINAPI Node::get_attributeItem(LONG index, BSTR* baseName, BSTR* value) {
  if (baseName == nullptr || value == nullptr) return E_POINTER;
  *baseName = nullptr;
  *value = nullptr;
  xmlAttrPtr a = node_->type == XML_ELEMENT_NODE ? node_->properties : nullptr;
  for (LONG i = 0; a != nullptr && i < index; ++i) a = a->next;
  if (index < 0 || a == nullptr) return DISP_E_BADINDEX;
  xmlChar* text = xmlNodeListGetString(node_->doc, a->children, 1);
  std::string v = S(text);
  xmlFree(text);
  HRESULT hr = ToBstr(S(a->name), baseName);
  if (SUCCEEDED(hr)) hr = ToBstr(v, value);
  return hr;
}

HRESULT WINAPI Node::setAttribute(BSTR name, BSTR value) {
  if (node_->type != XML_ELEMENT_NODE) return E_FAIL;
  std::string n = ToUtf8(name);
  if (xmlValidateName(X(n), 0) != 0) return E_INVALIDARG;
  return xmlSetProp(node_, X(n), X(ToUtf8(value))) == nullptr ? E_OUTOFMEMORY : S_OK;
}

HRESULT WINAPI Node::getAttribute(BSTR name, BSTR* value) {
  if (value == nullptr) return E_POINTER;
  *value = nullptr;
  xmlChar* text = xmlGetProp(node_, X(ToUtf8(name)));
  if (text == nullptr) return S_FALSE;
  std::string v = S(text);
  xmlFree(text);
  return ToBstr(v, value);
}

class DocumentFactory final : public ComObjectImpl<IClassFactory, IID_IClassFactory> {
 public:
  HRESULT WINAPI CreateInstance(IUnknown* outer, REFIID riid, void** ppv) override {
    if (ppv == nullptr) return E_POINTER;
    *ppv = nullptr;
    if (outer != nullptr) return CLASS_E_NOAGGREGATION;
    auto* doc = new (std::nothrow) Document();
    if (doc == nullptr) return E_OUTOFMEMORY;
    HRESULT hr = doc->QueryInterface(riid, ppv);
    doc->Release();
    return hr;
  }
  HRESULT WINAPI LockServer(BOOL) override { return S_OK; }
};

}  // namespace

namespace winplat::com {

void RegisterBuiltinClasses() {
  static std::once_flag once;
  std::call_once(once, [] {
    xmlInitParser();
    // One class object for the life of the process: its own first reference
    // is never released.
    static DocumentFactory factory;
    DWORD cookie = 0;
    CoRegisterClassObject(CLSID_DOMDocument, &factory, CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &cookie);
  });
}

}  // namespace winplat::com
