// The bridge to an instance driver library: one exported function per
// operation. The entity goes by its name, a filter by its query text, a new
// instance by its name, its entity name and one value record per attribute.
#include <algorithm>
#include <cstdint>
#include <memory>

#include "datacache/database.h"
#include "datacache/entity.h"
#include "datacache/inst.h"
#include "datacache/interfaceex.h"
#include "datacache/odsmodel.h"
#include "datacache/valuetype.h"

namespace DataCache {

namespace {
// Indexes into kFunctionNames and m_functions, in the order of the name table below. Note that
// kSetValues comes before kGetValues; both have the same signature, so a swap in just one of the
// lists would compile and turn reads into writes.
enum : int {
  kCreateDriverObject, kDeleteDriverObject, kDetermineSupportedFunctions, kDetermineSupportedFilterOp, kSetDefaults,
  kGetInstance, kCountInstances, kCreateInstance, kDeleteInstance, kInitialize, kSetValues, kGetValues, kCountValues,
  kSetChannelLength, kInsertInChannel, kDeleteInChannel, kRefresh, kGetPersistentInstanceKey,
  kGetInstanceByPersistentInstanceKey, kGetParameter, kSwitchLoggingOff, kSetLoggingParameters, kSetParameter,
  kLoadModel, kSaveModel, kIsInstanceIdValid
};
// A model text longer than this is refused as malformed.
constexpr size_t kModelTextMax = 32768;
}  // namespace

// Export names as the library spells them. There is none for copying an instance, which is why the
// two copy methods answer without a call.
const char* const ToInterExIndDa::kFunctionNames[kFunctionCount] = {
    "IndCreateDriverObject", "IndDeleteDriverObject", "IndDetermineSupportedFunctions",
    "IndDetermineSupportedFilterOp", "IndSetDefaults", "IndGetInstance", "IndCountInstances", "IndCreateInstance",
    "IndDeleteInstance", "IndInitialize", "IndSetValues", "IndGetValues", "IndCountValues", "IndSetChannelLength",
    "IndInsertInChannel", "IndDeleteInChannel", "IndRefresh", "IndGetPersistentInstanceKey",
    "IndGetInstanceByPersistentInstanceKey", "IndGetParameter", "IndSwitchLoggingOff", "IndSetLoggingParameters",
    "IndSetParameter", "IndLoadModel", "IndSaveModel", "IndIsInstanceIdValid"};

ToInterExIndDa::~ToInterExIndDa() { RegistryClear(); }

int32_t ToInterExIndDa::EntriesLoad() { return EntriesResolve(kFunctionNames, kFunctionCount, m_functions); }

// A success that leaves the handle at 0 is changed to kDcNoInterface, so the operations after it
// can rely on m_driver once this returns kDcOk.
int32_t ToInterExIndDa::CreateDriverObject(ToDriverErrorDa* err) {
  Fn<IndCreateDriverObjectFn>(kCreateDriverObject)(&m_driver, err);
  if (err->CodeGet() == kDcOk && m_driver == 0) err->CodeSet(kDcNoInterface);
  return err->CodeGet();
}

// Does nothing when the entry or the handle is absent, and keeps the handle after a failure so
// that the delete can be repeated.
int32_t ToInterExIndDa::DeleteDriverObject(ToDriverErrorDa* err) {
  if (m_functions[kDeleteDriverObject] == nullptr || m_driver == 0) return err->CodeGet();
  Fn<IndDeleteDriverObjectFn>(kDeleteDriverObject)(m_driver, err);
  if (err->CodeGet() == kDcOk) m_driver = 0;
  return err->CodeGet();
}

int32_t ToInterExIndDa::DetermineSupportedFunctions(int32_t* flags, int32_t number, ToDriverErrorDa* err) {
  Fn<IndDetermineFlagsFn>(kDetermineSupportedFunctions)(m_driver, flags, number, err);
  return err->CodeGet();
}

int32_t ToInterExIndDa::DetermineSupportedFilterOp(int32_t* flags, int32_t number, ToDriverErrorDa* err) {
  Fn<IndDetermineFlagsFn>(kDetermineSupportedFilterOp)(m_driver, flags, number, err);
  return err->CodeGet();
}

int32_t ToInterExIndDa::SetDefaults(ToAttrValuesDa* records, int32_t number, ToDriverErrorDa* err) {
  Fn<IndSetDefaultsFn>(kSetDefaults)(m_driver, records, number, err);
  return err->CodeGet();
}

int32_t ToInterExIndDa::GetInstance(ToEntityDa* entity, const ToFilterDa* filter, int32_t a, int32_t maximum,
                                    int32_t b, ToInstExIdDa** ids, int32_t* count, ToDriverErrorDa* err) {
  // A null entity becomes an empty name. Name and query are locals passed by address, so the
  // library may use them during the call only.
  const DcText name = entity != nullptr ? entity->NameGet() : DcText();
  const DcText query = QueryTextOf(filter);
  Fn<IndGetInstanceFn>(kGetInstance)(m_driver, &name, &query, a, maximum, b, ids, count, err);
  return err->CodeGet();
}

int32_t ToInterExIndDa::CountInstances(const DcText& entityName, const ToFilterDa* filter, ToInstExIdDa** ids,
                                       int32_t* count, ToDriverErrorDa* err) {
  const DcText query = QueryTextOf(filter);
  Fn<IndCountInstancesFn>(kCountInstances)(m_driver, &entityName, &query, ids, count, err);
  return err->CodeGet();
}

// Flattens the instance into one value record per selected attribute and passes the library an
// array of pointers to them. The records stay owned by this method and are freed on return, so the
// library has to copy what it wants to keep. The instance must have an entity, since its name is
// read without a test.
int32_t ToInterExIndDa::CreateInstance(ToInstDa* instance, ToInstExIdDa** newId, int32_t pairs,
                                       const DcText& exclusion, ToDriverErrorDa* err) {
  if (instance == nullptr) {
    err->CodeSet(16);
    return 16;
  }
  const DcText entityName = instance->EntityGet()->NameGet();
  std::vector<std::unique_ptr<ToAttrValuesDa>> records;
  int32_t rc = kDcOk;
  // Attributes count from 1, and the first failed read ends the loop through rc.
  for (int32_t j = 1; j <= instance->AttributeCountGet() && rc == kDcOk; ++j) {
    const int32_t type = instance->ElementTypeGet(j);
    // References are left out, as are attributes that pairs and exclusion rule out. Of five
    // attributes with one reference and one excluded, three records reach the library.
    if (type == eTcRef || instance->AttributeSelected(j, pairs, exclusion) == 0) continue;
    const int32_t n = instance->ChannelLengthGet(j);
    auto record = std::unique_ptr<ToAttrValuesDa>(new (std::nothrow)
                                                      ToAttrValuesDa(instance->AttributeNameTextGet(j), 1, n));
    if (!record) continue;
    // An attribute without values still sends its record, with no data filled in.
    if (n > 0) {
      const std::string name = instance->AttributeNameGet(j);
      // Texts are objects and not plain memory, so they are read into a vector first and then
      // handed to Set. Other types are read straight into the buffer of the value list.
      if (type == eTcText) {
        std::vector<DcText> texts(static_cast<size_t>(n));
        rc = instance->GetVal(name.c_str(), 1, n, texts.data(), type);
        if (rc == kDcOk) record->values.Set(texts.data(), n);
      } else {
        // The buffer is filled in steps: allocate, read, then FillFinish with the count or
        // FillAbandon after a failed read. Leaving out the last step would leave the list in the
        // middle of a fill.
        void* array = record->values.FillAllocate(type, n);
        if (array == nullptr) {
          rc = kDcNoMemory;
          break;
        }
        rc = instance->GetVal(name.c_str(), 1, n, array, type);
        if (rc != kDcOk) record->values.FillAbandon();
        else record->values.FillFinish(n);
      }
    }
    records.push_back(std::move(record));
  }
  // The library is called only when every read worked, so a failure here never creates half an
  // instance.
  if (rc != kDcOk) {
    err->CodeSet(rc);
    return rc;
  }
  // The raw pointers borrow from records, which must stay alive and unchanged until the call has
  // returned.
  std::vector<ToAttrValuesDa*> list;
  for (auto& r : records) list.push_back(r.get());
  const DcText name = instance->NameGet();
  Fn<IndCreateInstanceFn>(kCreateInstance)(m_driver, newId, &name, &entityName, static_cast<int32_t>(list.size()),
                                           list.data(), err);
  return err->CodeGet();
}

int32_t ToInterExIndDa::DeleteInstance(ToInstExIdDa* id, ToDriverErrorDa* err) {
  Fn<IndIdFn>(kDeleteInstance)(m_driver, id, err);
  return err->CodeGet();
}

int32_t ToInterExIndDa::Initialize(ToDriverErrorDa* err) {
  Fn<IndPlainFn>(kInitialize)(m_driver, err);
  return err->CodeGet();
}

// The library has no function for this, so the call is refused with 61 and the driver is not
// touched. The unnamed parameters serve only to match the signature shared with the other bridge.
int32_t ToInterExIndDa::CopyInstanceTo(ToInstExIdDa*, ToInstDa*, int32_t, const DcText&, ToDriverErrorDa* err) {
  err->CodeSet(61);
  return 61;
}

int32_t ToInterExIndDa::CopyInstanceFrom(ToInstDa*, ToInstExIdDa*, int32_t, const DcText&, ToDriverErrorDa* err) {
  err->CodeSet(61);
  return 61;
}

int32_t ToInterExIndDa::GetValues(ToInstExIdDa* id, ToAttrValuesDa* record, ToDriverErrorDa* err) {
  Fn<IndValuesFn>(kGetValues)(m_driver, id, record, err);
  return err->CodeGet();
}

int32_t ToInterExIndDa::SetValues(ToInstExIdDa* id, ToAttrValuesDa* record, ToDriverErrorDa* err) {
  Fn<IndValuesFn>(kSetValues)(m_driver, id, record, err);
  return err->CodeGet();
}

int32_t ToInterExIndDa::CountValues(ToInstExIdDa* id, const DcText& name, int32_t* count, ToDriverErrorDa* err) {
  Fn<IndCountValuesFn>(kCountValues)(m_driver, id, &name, count, err);
  return err->CodeGet();
}

// With a function of its own for this operation, the length goes by value here.
int32_t ToInterExIndDa::SetChannelLength(ToInstExIdDa* id, const DcText& name, int32_t length, ToDriverErrorDa* err) {
  Fn<IndSetChannelLengthFn>(kSetChannelLength)(m_driver, id, &name, length, err);
  return err->CodeGet();
}

int32_t ToInterExIndDa::InsertInChannel(ToInstExIdDa* id, const DcText& name, int32_t first, int32_t count,
                                        ToDriverErrorDa* err) {
  Fn<IndChannelRangeFn>(kInsertInChannel)(m_driver, id, &name, first, count, err);
  return err->CodeGet();
}

int32_t ToInterExIndDa::DeleteInChannel(ToInstExIdDa* id, const DcText& name, int32_t first, int32_t count,
                                        ToDriverErrorDa* err) {
  Fn<IndChannelRangeFn>(kDeleteInChannel)(m_driver, id, &name, first, count, err);
  return err->CodeGet();
}

int32_t ToInterExIndDa::Refresh() { return Fn<IndRefreshFn>(kRefresh)(m_driver); }

int32_t ToInterExIndDa::GetPersistentInstanceKey(ToInstExIdDa* id, uint32_t* key, ToDriverErrorDa* err) {
  Fn<IndGetKeyFn>(kGetPersistentInstanceKey)(m_driver, id, key, err);
  return err->CodeGet();
}

int32_t ToInterExIndDa::GetInstanceByPersistentInstanceKey(uint32_t key, ToInstExIdDa** id, ToDriverErrorDa* err) {
  Fn<IndByKeyFn>(kGetInstanceByPersistentInstanceKey)(m_driver, key, id, err);
  return err->CodeGet();
}

int32_t ToInterExIndDa::GetParameter(int32_t value, ToDriverErrorDa* err) {
  Fn<IndValueFn>(kGetParameter)(m_driver, value, err);
  return err->CodeGet();
}
int32_t ToInterExIndDa::SwitchLoggingOff(int32_t value, ToDriverErrorDa* err) {
  Fn<IndValueFn>(kSwitchLoggingOff)(m_driver, value, err);
  return err->CodeGet();
}
int32_t ToInterExIndDa::SetLoggingParameters(int32_t value, ToDriverErrorDa* err) {
  Fn<IndValueFn>(kSetLoggingParameters)(m_driver, value, err);
  return err->CodeGet();
}
int32_t ToInterExIndDa::SetParameter(int32_t value, ToDriverErrorDa* err) {
  Fn<IndValueFn>(kSetParameter)(m_driver, value, err);
  return err->CodeGet();
}

// The leading decimal number of a text (blanks and a sign before it), as
// the C library reads a long; 0 without digits, bounded to 32 bits.
static int32_t LeadingNumber(const std::u16string& text) {
  size_t i = text.find_first_not_of(u" \t\r\n\v\f");
  // A text of blanks only has no digits and must be caught before text[i] is read.
  if (i == std::u16string::npos) return 0;
  bool negative = text[i] == u'-';
  if (text[i] == u'-' || text[i] == u'+') ++i;
  int64_t value = 0;
  for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
    // Holding the value at 2147483648 keeps the next multiplication far inside 64 bits however
    // many digits follow. That bound is one above the positive limit because the negative limit
    // needs it: "3000000000" ends as 2147483647 and "-3000000000" as -2147483648.
    value = std::min<int64_t>(value * 10 + (text[i] - u'0'), int64_t{1} << 31);
  }
  value = negative ? -value : value;
  return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

// The library answers with a text that carries, between a 10-character
// head and a 12-character tail, attributes, a ">" and the name of a STEP
// physical file that holds the model.
int32_t ToInterExIndDa::LoadModel(ToDataBaseDa* root, int32_t value, ToDriverErrorDa* err) {
  std::u16string text;
  std::u16string* place = &text;
  // The library gets the address of a pointer to the local string. The answer is read from text
  // afterwards, so it has to be written into that string; a different pointer stored in place
  // would go unnoticed.
  Fn<IndLoadModelFn>(kLoadModel)(m_driver, &place, value, err);
  if (err->CodeGet() != kDcOk) return err->CodeGet();
  // Head and tail take 22 characters, so the shortest text accepted has 24 and leaves two between
  // them. The test also keeps the subtraction below from wrapping around. The upper limit counts
  // 16-bit units, not bytes.
  if (text.size() <= 23 || text.size() > kModelTextMax) {
    err->CodeSet(66);
    return 66;
  }
  // For a text of 100 characters this takes 78 from position 10, that is 10 to 87, and drops the
  // last 12.
  std::u16string rest = text.substr(10, text.size() - 22);
  // The first ">" divides the two parts, so a later one would belong to the file name.
  size_t gt = rest.find(u'>');
  if (gt == std::u16string::npos) {
    err->CodeSet(66);
    return 66;
  }
  const DcText file = rest.substr(gt + 1);
  // Tested after the text has been taken apart, so a malformed text gives 66 even when root is
  // null.
  if (root == nullptr) {
    err->CodeSet(kDcMissing);
    return kDcMissing;
  }
  // "buildmodel=" and an ODS version first build the base model; with
  // RemoveUnusedAttributes="YES" the unmapped attributes go after a read.
  std::u16string attributes = rest.substr(0, gt);
  // Leading blanks go first because the comparison below looks at position 0 only; a part of
  // nothing but blanks becomes empty.
  size_t lead = attributes.find_first_not_of(u" \t\r\n\v\f");
  attributes.erase(0, lead == std::u16string::npos ? attributes.size() : lead);
  bool prune = false;
  static const std::u16string kBuild = u"buildmodel=";
  // The build attribute counts only when it comes first, in exactly this spelling. From
  // "buildmodel=31 x" the number read is 31, as the digits end at the blank.
  if (attributes.compare(0, kBuild.size(), kBuild) == 0) {
    ToAsamModelDa model(LeadingNumber(attributes.substr(kBuild.size())));
    model.ModelBuild(root);
    // The prune attribute is searched for only behind a build attribute; without one, prune stays
    // false and the read model is left whole.
    prune = attributes.find(u"RemoveUnusedAttributes=\"YES\"", kBuild.size()) != std::u16string::npos;
  }
  // The file is read into the root on top of the base model, so the build has to come first. A
  // failed read skips the pruning, and the base model already built is not taken back here.
  err->CodeSet(root->StepFileRead(file, 0, DcText()));
  if (err->CodeGet() == kDcOk && prune) root->AttributesPrune();
  return err->CodeGet();
}

int32_t ToInterExIndDa::SaveModel(ToDataBaseDa*, int32_t value, ToDriverErrorDa* err) {
  Fn<IndSaveModelFn>(kSaveModel)(m_driver, nullptr, value, err);
  return err->CodeGet();
}

// Has the same signature as DeleteInstance, so the index alone decides whether the id is tested or
// its instance deleted.
int32_t ToInterExIndDa::IsInstanceIdValid(ToInstExIdDa* id, ToDriverErrorDa* err) {
  Fn<IndIdFn>(kIsInstanceIdValid)(m_driver, id, err);
  return err->CodeGet();
}

}  // namespace DataCache
