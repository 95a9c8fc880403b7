// The ASAM ODS base model built in code, the name maps and the
// application elements.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "datacache/attribute.h"
#include "datacache/database.h"
#include "datacache/entity.h"
#include "datacache/inst.h"
#include "datacache/odsmodel.h"
#include "steptestutil.h"

namespace {

// One line per entity: name, id, supertype, attribute count, then the
// attributes the supertype does not have: name:type:kind:lower:upper with
// the first target (>), optional (?), logical (L), inverse (!) and the
// enumeration type (~).
std::string EntityLine(ToEntityDa* e) {
  std::string s = DcNarrow(e->NameGet()) + " " + std::to_string(e->IdGet());
  ToEntityDa* super = e->SupertypeLastGet();
  // A dash marks an entity without supertype. Only the last supertype is shown.
  s += " " + (super ? DcNarrow(super->NameGet()) : std::string("-"));
  // The count includes inherited attributes although the line lists only the added ones: aosubtest
  // shows 11 but prints parent_test alone.
  s += " " + std::to_string(e->AttributeCount()) + ":";
  for (int32_t a = 1; a <= e->AttributeCount(); ++a) {
    std::string name = e->AttributeNameGet(a);
    // The comparison is by name, so an attribute that the entity declares again under a
    // supertype's name is left out of its line too.
    if (super != nullptr && super->AttributeIndexGet8(name) != 0) continue;
    int32_t lo = 0, up = 0;
    e->AttributeBoundsGet(a, &lo, &up);
    // For example parent_test of aosubtest starts as parent_test:9:0:1:1, a single mandatory
    // reference. An upper bound of 0 appears on the open lists.
    s += " " + name + ":" + std::to_string(e->AttributeTypeGet(a)) + ":" + std::to_string(e->AttributeKindGet(a)) +
         ":" + std::to_string(lo) + ":" + std::to_string(up);
    if (ToEntityDa* t = e->ReferencedEntityGet(a, 1); t != nullptr) s += ">" + DcNarrow(t->NameGet());
    // A second target is added with a plus sign, as for the children of aotestabstract. Further
    // targets would not show, so a change to them goes unnoticed here.
    if (e->ReferencedEntityCount(a) > 1) s += "+" + DcNarrow(e->ReferencedEntityGet(a, 2)->NameGet());
    if (e->AttributePropertyGet(a, kSlotOptional) == 1) s += "?";
    if (e->AttributePropertyGet(a, kSlotLogical) == 1) s += "L";
    // A caret marks an inherited attribute that the supertype lacks. No expected line contains
    // one, so any such attribute makes the comparison fail.
    if (e->AttributePropertyGet(a, kSlotInherited) == 1) s += "^";
    // The number sign marks an aggregate whose AGGRTYPE slot is 1, which tells such a list from a
    // plain one with the same bounds.
    if (e->AttributePropertyGet(a, kSlotAggrType) == 1) s += "#";
    DcText inverse = e->InverseGet(DcWiden(name));
    if (!inverse.empty()) s += "!" + DcNarrow(inverse);
    if (e->IsEnumeration(a)) {
      DcText type, items;
      int32_t count = 0;
      e->EnumerationItemsGet(a, &type, &count, &items);
      // Only the enumeration's name and item count enter the line, as in ~datatype_enum/17; the
      // item texts are not compared.
      s += "~" + DcNarrow(type) + "/" + std::to_string(count);
    }
  }
  return s;
}

// The model of version 19, entity by entity in creation order.
const char* const kVersion19[] = {
    "environment 992 - 3: entity_mapping:9:1:0:0>name_map meaning_of_aliases:8:1:1:0# max_test_level:3:0:1:1",
    "name_map 993 - 4: entity_name:8:0:1:1 alias_names:8:1:1:0# base_element_name:8:0:1:1 attribute_mapping:9:1:0:0>attribute_map",
    "attribute_map 994 - 5: attribute_name:8:0:1:1 alias_names:8:1:1:0# attribute_type:8:0:1:1 unit_instance:9:0:0:1>aounit? quantity_instance:9:0:0:1>aoquantity?",
    "instance_attribute 950 - 1: name:8:0:1:1",
    "byte_attribute 951 instance_attribute 2: values:1:1:1:0#",
    "short_attribute 952 instance_attribute 2: values:2:1:1:0#",
    "long_attribute 953 instance_attribute 2: values:3:1:1:0#",
    "float_attribute 954 instance_attribute 2: values:5:1:1:0#",
    "double_attribute 955 instance_attribute 2: values:6:1:1:0#",
    "complex_attribute 903 instance_attribute 2: values:5:1:2:0#",
    "dcomplex_attribute 904 instance_attribute 2: values:6:1:2:0#",
    "string_attribute 956 instance_attribute 2: values:8:1:1:0#",
    "time_attribute 957 instance_attribute 2: values:7:1:1:0#",
    "real_and_unit_attribute 958 instance_attribute 2: values:9:1:1:0>value_with_unit#",
    "value_with_unit 959 - 3: values:6:1:1:0# unit:9:0:1:1>aounit quantity:9:0:0:1>aoquantity?",
    "asam_base_entity 100 - 9: name:8:0:1:1 id:3:0:1:1 version:8:0:0:1? description:8:0:0:1? version_date:7:0:0:1? mime_type:8:0:0:1? external_references:8:1:0:0 instance_attributes:9:1:0:0>instance_attribute objecttype:3:0:0:1",
    "aotestabstract 101 asam_base_entity 10: children:9:1:0:0>aosubtest+aomeasurement",
    "aotest 36 aotestabstract 10:",
    "aosubtest 2 aotestabstract 11: parent_test:9:0:1:1>aotestabstract",
    "aomeasurement 3 asam_base_entity 17: test:9:0:1:1>aotestabstract measurement_quantities:9:1:0:0>aomeasurementquantity submatrices:9:1:0:0>aosubmatrix units_under_test:9:1:0:0>aounitundertestabstract sequences:9:1:0:0>aotestsequenceabstract equipments:9:1:0:0>aotestequipmentabstract measurement_begin:7:0:1:1 measurement_end:7:0:1:1",
    "aomeasurementquantity 4 asam_base_entity 24: measurement:9:0:1:1>aomeasurement!measurement_quantities local_columns:9:1:0:0>aolocalcolumn quantity:9:0:1:1>aoquantity unit:9:0:1:1>aounit channel:9:0:0:1>aotestequipmentabstract? is_scaled_by:9:1:0:0>aomeasurementquantity?# datatype:8:0:1:1~datatype_enum/17 rank:3:0:1:1 dimension:3:1:0:10# type_size:3:0:0:1 interpolation:8:0:0:1~interpolation_enum/3 minimum:6:0:0:1? maximum:6:0:0:1? average:6:0:0:1? standard_deviation:6:0:0:1?",
    "aosubmatrix 38 asam_base_entity 12: measurement:9:0:1:1>aomeasurement!submatrices number_of_rows:3:0:1:1 local_columns:9:1:0:0>aolocalcolumn#",
    "aolocalcolumn 39 asam_base_entity 19: measurement_quantity:9:0:0:1>aomeasurementquantity!local_columns submatrix:9:0:1:1>aosubmatrix!local_columns flags:2:1:1:0?# global_flag:2:0:1:1 independent:2:0:1:1L minimum:6:0:0:1? maximum:6:0:0:1? sequence_representation:8:0:0:1~seq_rep_enum/7 generation_parameters:6:1:1:0? values:9:0:0:1>value_sequence?",
    "value_sequence 900 - 0:",
    "numeric_sequence 280 value_sequence 0:",
    "textual_sequence 290 value_sequence 0:",
    "byte_sequence 210 numeric_sequence 1: values:1:1:1:0#",
    "short_sequence 220 numeric_sequence 1: values:2:1:1:0#",
    "long_sequence 230 numeric_sequence 1: values:3:1:1:0#",
    "float_sequence 240 numeric_sequence 1: values:5:1:1:0#",
    "double_sequence 250 numeric_sequence 1: values:6:1:1:0#",
    "complex_sequence 901 numeric_sequence 1: values:5:1:2:0#",
    "dcomplex_sequence 902 numeric_sequence 1: values:6:1:2:0#",
    "time_sequence 270 numeric_sequence 1: values:7:1:1:0#",
    "string_sequence 260 textual_sequence 1: values:8:1:1:0#",
    "bytestr_sequence 905 textual_sequence 1: values:8:1:1:0#",
    "blob_sequence 906 textual_sequence 1: values:8:1:1:0#",
    "aounitundertestabstract 102 asam_base_entity 11: measurement:9:1:0:0>aomeasurement!units_under_test children:9:1:0:0>aounitundertestpart",
    "aounitundertest 21 aounitundertestabstract 11:",
    "aounitundertestpart 22 aounitundertestabstract 12: parent_unit_under_test:9:0:1:1>aounitundertestabstract!children",
    "aotestequipmentabstract 103 asam_base_entity 11: measurement:9:1:0:0>aomeasurement!equipments children:9:1:0:0>aotestequipmentpart",
    "aotestequipment 23 aotestequipmentabstract 11:",
    "aotestequipmentpart 24 aotestequipmentabstract 12: parent_equipment:9:0:1:1>aotestequipmentabstract!children",
    "aotestdevice 37 aotestequipmentpart 10:",
    "aotestsequenceabstract 104 asam_base_entity 11: measurement:9:1:0:0>aomeasurement!sequences children:9:1:0:0>aotestsequencepart",
    "aotestsequence 25 aotestsequenceabstract 11:",
    "aotestsequencepart 26 aotestsequenceabstract 12: parent_sequence:9:0:1:1>aotestsequenceabstract!children",
    "aoquantity 11 asam_base_entity 19: quantity_classification:8:0:1:1~quantity_class_enum/2 default_unit:9:0:1:1>aounit successors:9:1:0:0>aoquantity groups:9:1:0:0>aoquantitygroup!quantities default_rank:3:0:1:1 default_dimension:3:1:0:0# default_datatype:8:0:1:1~datatype_enum/17 default_type_size:3:0:1:1 default_mq_name:8:0:1:1 predecessor:9:1:0:1>aoquantity!successors",
    "aounit 13 asam_base_entity 13: phys_dimension:9:0:1:1>aophysicaldimension groups:9:1:0:0>aounitgroup!units factor:6:0:1:1 offset:6:0:1:1",
    "aophysicaldimension 15 asam_base_entity 17: length_exp:3:0:1:1 mass_exp:3:0:1:1 time_exp:3:0:1:1 current_exp:3:0:1:1 temperature_exp:3:0:1:1 molar_amount_exp:3:0:1:1 luminous_intensity_exp:3:0:1:1 units:9:1:0:0>aounit!phys_dimension",
    "aoquantitygroup 12 asam_base_entity 10: quantities:9:1:0:0>aoquantity",
    "aounitgroup 14 asam_base_entity 10: units:9:1:0:0>aounit",
    "aoany 0 asam_base_entity 9:",
    "aouser 34 asam_base_entity 11: password:8:0:0:1 groups:9:1:0:0>aousergroup!users",
    "aousergroup 35 asam_base_entity 11: users:9:1:0:0>aouser superuser_flag:2:0:0:1L",
    "ACL 301 - 3: users:9:0:0:1>aousergroup appl_element_name:8:0:0:1 rights:2:0:0:1",
    "ACLI 302 ACL 4: instance_id:3:0:0:1",
    "ACLA 303 ACL 4: attribute_name:8:0:0:1",
    "ACLTemplate 304 ACL 5: instance_id:3:0:0:1 ref_appl_elem_name:8:0:0:1",
    "SecurityLevel 305 - 2: appl_element_name:8:0:0:1 level:3:0:0:1",
    "InitialRightsAt 306 - 2: appl_element_name:8:0:0:1 attribute_name:8:0:0:1",
    "aoenvironment 1 asam_base_entity 9:",
    "asam_appl_entity 1 - 0:",
};

// Builds into a data base of its own, so versions cannot influence each other. The lines are plain
// strings and remain valid after the data base is gone at the end of the function. Entities are
// numbered from 1, the returned lines from 0.
std::vector<std::string> ModelLines(int32_t version, std::string* schema) {
  ToDataBaseDa db;
  ToAsamModelDa model(version);
  model.ModelBuild(&db);
  *schema = DcNarrow(db.SchemaNameGet());
  std::vector<std::string> out;
  for (int32_t e = 1; e <= db.EntityCountGet(); ++e) out.push_back(EntityLine(db.EntityByIndexGet(e)));
  return out;
}

TEST(OdsBaseModel, Version19EntityByEntity) {
  std::string schema;
  // Version 0 selects 19, which the schema name confirms.
  std::vector<std::string> got = ModelLines(0, &schema);
  EXPECT_EQ(schema, "ASAM19");
  // The sizes must agree before the loop, because the index runs over the built lines and would
  // otherwise read past the expected table.
  ASSERT_EQ(got.size(), sizeof kVersion19 / sizeof kVersion19[0]);
  for (size_t i = 0; i < got.size(); ++i) EXPECT_EQ(got[i], kVersion19[i]) << "entity " << i + 1;
}

// The other versions differ from 19 in these entities only.
TEST(OdsBaseModel, OtherVersionsDifferInTheirEntities) {
  // Version 15 has no identifier width or sequence changes yet: value_sequence carries an id, so
  // numeric_sequence counts 1 and short_sequence 2 attributes. Versions 15 and 16 lack two
  // attributes of aolocalcolumn, 17 against 19, and require its values. Version 23 turns two
  // integer attributes of the base entity from type 3 to 4. Version 30 gets the model of 23.
  const struct {
    // The version as asked for, which need not be the one built: 30 ends up with the schema name
    // ASAM23.
    int32_t version;
    const char* schema;
    std::vector<std::pair<size_t, std::string>> lines;  // position from 0, line
  } kVersions[] = {
      {15, "ASAM15",
       {{15, "asam_base_entity 100 - 9: name:8:0:1:1 id:3:0:1:1 version:8:0:0:1? description:8:0:0:1? "
             "version_date:7:0:0:1? mime_type:8:0:0:1? external_references:8:1:0:0 "
             "instance_attributes:9:1:0:0>instance_attribute objecttype:3:0:0:1"},
        {22, "aolocalcolumn 39 asam_base_entity 17: measurement_quantity:9:0:0:1>aomeasurementquantity!local_columns "
             "submatrix:9:0:1:1>aosubmatrix!local_columns flags:2:1:1:0?# global_flag:2:0:1:1 independent:2:0:1:1L "
             "minimum:6:0:0:1? maximum:6:0:0:1? values:9:0:1:1>value_sequence"},
        {23, "value_sequence 900 - 1: id:3:0:1:1"},
        {24, "numeric_sequence 280 value_sequence 1:"},
        {27, "short_sequence 220 numeric_sequence 2: values:2:1:1:0#"}}},
      {16, "ASAM16",
       {{22, "aolocalcolumn 39 asam_base_entity 17: measurement_quantity:9:0:0:1>aomeasurementquantity!local_columns "
             "submatrix:9:0:1:1>aosubmatrix!local_columns flags:2:1:1:0?# global_flag:2:0:1:1 independent:2:0:1:1L "
             "minimum:6:0:0:1? maximum:6:0:0:1? values:9:0:1:1>value_sequence"},
        {23, "value_sequence 900 - 0:"}}},
      {23, "ASAM23",
       {{15, "asam_base_entity 100 - 9: name:8:0:1:1 id:4:0:1:1 version:8:0:0:1? description:8:0:0:1? "
             "version_date:7:0:0:1? mime_type:8:0:0:1? external_references:8:1:0:0 "
             "instance_attributes:9:1:0:0>instance_attribute objecttype:4:0:0:1"},
        {23, "value_sequence 900 - 0:"}}},
      {30, "ASAM23", {{23, "value_sequence 900 - 0:"}}},
  };
  for (const auto& v : kVersions) {
    // Names the version in a failure message; the positions alone would not tell which model was
    // wrong.
    SCOPED_TRACE(v.version);
    std::string schema;
    std::vector<std::string> got = ModelLines(v.version, &schema);
    EXPECT_EQ(schema, v.schema);
    // The versions change attributes but not the number of entities, so a position means the same
    // entity in each of them.
    ASSERT_EQ(got.size(), sizeof kVersion19 / sizeof kVersion19[0]);
    // Only the listed positions are compared, here against the line for that version. A difference
    // at another position would pass unnoticed.
    for (const auto& [position, line] : v.lines) EXPECT_EQ(got[position], line);
  }
}

TEST(OdsBaseModel, TableAnswersNamesAndIds) {
  ToDataBaseDa db;
  ToAsamModelDa model(0);
  // The state is known from the constructor on, before a data base is attached.
  EXPECT_EQ(model.ModelStateGet(), 19);
  model.ModelBuild(&db);
  // The table has more slots than kVersion19 has entities, so this count is no measure of the
  // model's size.
  EXPECT_EQ(model.BaseCountGet(), 80);
  EXPECT_EQ(model.BaseIdGet(u"aomeasurement"), 3);
  EXPECT_EQ(DcNarrow(model.BaseNameGet(39)), "aolocalcolumn");
  EXPECT_EQ(model.BaseIdGet(u""), 991);
  // The table lookup respects case, and 0 stands for an unknown name. As aoany has the id 0 as
  // well, the result alone does not tell the two apart.
  EXPECT_EQ(model.BaseIdGet(u"AoMeasurement"), 0);
  // The build also creates one environment instance, which belongs to the data base and already
  // holds its alias description.
  ToInstDa* env = model.EnvironmentInstanceGet();
  ASSERT_NE(env, nullptr);
  DcText meaning;
  env->GetVal("meaning_of_aliases", &meaning, 1, 1);
  EXPECT_EQ(DcNarrow(meaning), "Test fuer Asam12");
  // A second build on the same data base adopts the model.
  int32_t entities = db.EntityCountGet();
  ToAsamModelDa again(19);
  again.ModelBuild(&db);
  // The second build must recognise the entities already there; creating them again would raise
  // the count. The table is filled all the same.
  EXPECT_EQ(db.EntityCountGet(), entities);
  EXPECT_GT(again.BaseCountGet(), 0);
  ToAsamModelDa fromFile(&db, u"/nonexistent/asam19.exp", 0);
  // A model file that cannot be read leaves the state at 0, in contrast to 19 for a model built in
  // code.
  EXPECT_EQ(fromFile.ModelStateGet(), 0);
}

TEST(OdsNames, NormalizeReplacesSpecialCharacters) {
  // Each special character becomes its own underscore, so the point and the blank give two, not
  // one.
  EXPECT_EQ(DcNarrow(ToAsamModelDa::NameNormalize(u"Max. Wert")), "max__wert");
  // Umlauts and the sharp s turn into two letters, so a normalised name can be longer than the
  // original.
  EXPECT_EQ(ToAsamModelDa::NameNormalize(u"H\u00f6he"), u"hoehe");
  EXPECT_EQ(ToAsamModelDa::NameNormalize(u"Ma\u00df"), u"mass");
  EXPECT_EQ(DcNarrow(ToAsamModelDa::NameNormalize(u"A#B/C")), "a_b_c");
}

TEST(OdsAppl, ElementsAttributesAndMaps) {
  ToDataBaseDa db;
  ToAsamModelDa model(19);
  model.ModelBuild(&db);
  // A reference met before its element, then the element itself.
  ToEntityDa* forward = model.ApplEntityForwardGet(u"Messung");
  ASSERT_NE(forward, nullptr);
  ToEntityDa* m = model.ApplEntityCreate(u"aomeasurement", u"Messung");
  // The element takes over the entity made for the early reference, so pointers to it that were
  // stored in the meantime stay valid.
  EXPECT_EQ(m, forward);
  // The element no longer has the attribute x_object_qbx, which shows that it is now a defined
  // element and not just a forward reference.
  EXPECT_EQ(m->AttributeIndexGet(u"x_object_qbx"), 0);
  // Attributes that come from the base element are marked 4, not the 1 used for ordinary
  // inheritance.
  EXPECT_EQ(m->AttributePropertyGet(m->AttributeIndexGet(u"name"), kSlotInherited), 4);
  // A model name taken by an element without the marker gets a "1".
  db.EntityCreate(u"kanal", 0);
  ToEntityDa* k = model.ApplEntityCreate(u"aolocalcolumn", u"Kanal");
  ASSERT_NE(k, nullptr);
  // Kanal is normalised to kanal, which is already taken, so a digit is added. The translations
  // below must lead to this changed name, not to the plain lower-case form.
  EXPECT_EQ(DcNarrow(k->NameGet()), "kanal1");
  // Direction 1 leads from the model name to the application name, direction 2 the opposite way.
  EXPECT_EQ(DcNarrow(model.EntityNameTranslate(u"kanal1", 1)), "Kanal");
  EXPECT_EQ(DcNarrow(model.EntityNameTranslate(u"Kanal", 2)), "kanal1");
  // The third argument is the base attribute that the application name stands for. An empty one,
  // as for wert, defines an attribute of the application's own.
  model.ApplAttributeDefine(m, u"Bezeichnung", u"name", 8, 0, 1, u"");
  model.ApplAttributeDefine(m, u"wert", u"", 6, 0, 1, u"");
  EXPECT_EQ(DcNarrow(model.AttributeNameTranslate(m, u"Bezeichnung", 2)), "name");
  EXPECT_EQ(DcNarrow(model.AttributeNameTranslate(m, u"name", 1)), "Bezeichnung");
  EXPECT_TRUE(model.AttributeIsMapped(m, u"name"));
  EXPECT_FALSE(model.AttributeIsMapped(m, u"wert"));  // a model name needs no mapping
  // With direction 3 the name comes back as given, although a mapping for it exists.
  EXPECT_EQ(DcNarrow(model.AttributeNameTranslate(m, u"Bezeichnung", 3)), "Bezeichnung");
  // Has to follow the attribute definitions, as it removes what they did not map: name survives
  // through Bezeichnung, while description was never mentioned and goes.
  int32_t removed = model.UnmappedAttributesRemove();
  EXPECT_GT(removed, 0);
  EXPECT_NE(m->AttributeIndexGet(u"name"), 0);
  EXPECT_EQ(m->AttributeIndexGet(u"description"), 0);
}

TEST(OdsAppl, InverseReferencesFillOnce) {
  ToDataBaseDa db;
  ToAsamModelDa model(19);
  model.ModelBuild(&db);
  int32_t error = 0;
  // The instance belongs to aotest, while the fill below names its abstract supertype, so the
  // search must include the instances of subtypes.
  ToInstDa* test = db.EntityGet(u"aotest")->CreateInstance(u"t", &error);
  ToInstDa* m1 = db.EntityGet(u"aomeasurement")->CreateInstance(u"m1", &error);
  ToInstDa* m2 = db.EntityGet(u"aomeasurement")->CreateInstance(u"m2", &error);
  // Only the forward reference is set by hand; children stays empty until the fill derives it from
  // test.
  ASSERT_EQ(m1->SetVal("test", test, 1, 1), 0);
  ASSERT_EQ(m2->SetVal("test", test, 1, 1), 0);
  EXPECT_EQ(model.InverseReferencesFill(u"aotestabstract", u"children", u"aomeasurement", u"test"), 2);
  // The result counts the references added. The second run finds both present and adds none, so a
  // repeated call creates no duplicates.
  EXPECT_EQ(model.InverseReferencesFill(u"aotestabstract", u"children", u"aomeasurement", u"test"), 0);
  EXPECT_EQ(test->ChannelLengthGet(u"children"), 2);
  // An unknown entity gives -1, which keeps it distinct from a valid run with nothing to add.
  EXPECT_EQ(model.InverseReferencesFill(u"nothing", u"children", u"aomeasurement", u"test"), -1);
}

}  // namespace

namespace {

// The code-built model written as a model file and read back through the
// model-file constructor: the same entities in the same order, the "ao"
// ones in the table with the ids the file gave them. (A schema text keeps
// neither the ids nor the enumerations of the code-built model.)
TEST(OdsBaseModel, FromAModelFile) {
  // The directory must outlive both data bases, since one writes the file into it and the other
  // reads it.
  steptest::ScratchDir dir;
  const DcText path = steptest::Wide(dir / "asam19.exp");
  {
    // The source model lives only in this block, so what is read below can come from nowhere but
    // the file.
    ToDataBaseDa db;
    ToAsamModelDa model(19);
    model.ModelBuild(&db);
    ASSERT_EQ(db.SchemaFileWrite(path, 0), 0);
  }
  ToDataBaseDa db;
  ToAsamModelDa model(&db, path, 0);
  // A model read from a file reports state 1, not a version number.
  EXPECT_EQ(model.ModelStateGet(), 1);
  // Of the names in kVersion19, 26 begin with "ao". The other entities are loaded too but get no
  // place in the table.
  EXPECT_EQ(model.BaseCountGet(), 26);
  // The expected id is taken from the entity and not written as 39, because reading the file
  // assigns new ids.
  EXPECT_EQ(model.BaseIdGet(u"aolocalcolumn"), db.EntityGet(u"aolocalcolumn")->IdGet());
  ASSERT_NE(model.EnvironmentInstanceGet(), nullptr);
  // Only names and their order are compared. The expected name is the text before the first blank
  // of a line, so "ACL 301 - 3: ..." gives acl.
  std::vector<std::string> got, expected;
  for (int32_t e = 1; e <= db.EntityCountGet(); ++e) got.push_back(DcNarrow(db.EntityByIndexGet(e)->NameGet()));
  // A schema's names are read in lower case.
  for (const char* line : kVersion19) expected.push_back(DcLower8(std::string(line).substr(0, std::string(line).find(' '))));
  EXPECT_EQ(got, expected);
}

TEST(OdsNames, FirstMappingWinsAndUnknownAliasesNameEntities) {
  ToDataBaseDa db;
  ToAsamModelDa model(19);
  model.ModelBuild(&db);
  int32_t error = 0;
  ToEntityDa* nameMap = db.EntityGet(u"name_map");
  // Two maps give aotest two aliases, and their creation order decides which one is returned for
  // the entity.
  for (const char16_t* alias : {u"Erste", u"Zweite"}) {
    ToInstDa* m = nameMap->CreateInstance(u"map", &error);
    m->SetVal("entity_name", DcText(u"aotest"), 1, 1);
    m->SetVal("alias_names", DcText(alias), 1, 1);
  }
  // The alias Erste is now claimed by aounit as well, so the conflict exists in both directions.
  ToInstDa* shared = nameMap->CreateInstance(u"map", &error);
  shared->SetVal("entity_name", DcText(u"aounit"), 1, 1);
  shared->SetVal("alias_names", DcText(u"Erste"), 1, 1);
  EXPECT_EQ(DcNarrow(model.EntityNameTranslate(u"aotest", 1)), "Erste");
  // The earlier map, for aotest, wins over the later one for aounit.
  EXPECT_EQ(DcNarrow(model.EntityNameTranslate(u"Erste", 2)), "aotest");
  // A name without a map comes back unchanged, so callers cannot tell from the text alone whether
  // a translation took place.
  EXPECT_EQ(DcNarrow(model.EntityNameTranslate(u"unbekannt", 2)), "unbekannt");
  // No attribute mapping: every name stands for itself.
  EXPECT_EQ(DcNarrow(model.AttributeNameTranslate(db.EntityGet(u"aotest"), u"name", 1)), "name");
  EXPECT_FALSE(model.AttributeIsMapped(db.EntityGet(u"aotest"), u"name"));
  // No map mentions aounitgroup, so the alias is taken as the entity's own name.
  ToInstDa* byName = model.InstanceCreateByAlias(u"aounitgroup", u"g");
  ASSERT_NE(byName, nullptr);
  EXPECT_EQ(DcNarrow(byName->EntityGet()->NameGet()), "aounitgroup");
  // The second alias never appears when translating from aotest, but it still leads to that
  // entity.
  ToInstDa* byAlias = model.InstanceCreateByAlias(u"Zweite", u"t");
  ASSERT_NE(byAlias, nullptr);
  EXPECT_EQ(DcNarrow(byAlias->EntityGet()->NameGet()), "aotest");
  // A name that is neither an alias nor an entity creates nothing.
  EXPECT_EQ(model.InstanceCreateByAlias(u"Nichts", u"n"), nullptr);
}

}  // namespace

namespace {

// The base-element table of a code-built model, slot by slot.
TEST(OdsBaseModel, BaseElementTableSlotBySlot) {
  // Written out separately from kVersion19, because the table is filled apart from the entities,
  // and a wrong slot would not show in the entity lines.
  const struct {
    const char16_t* name;
    int32_t id;
  } kSlots[] = {
      {u"environment", 992}, {u"name_map", 993}, {u"attribute_map", 994}, {u"instance_attribute", 950},
      {u"byte_attribute", 951}, {u"short_attribute", 952}, {u"long_attribute", 953}, {u"float_attribute", 954},
      {u"double_attribute", 955}, {u"string_attribute", 956}, {u"time_attribute", 957},
      {u"real_and_unit_attribute", 958}, {u"value_with_unit", 959}, {u"asam_base_entity", 100},
      {u"aotestabstract", 101}, {u"aotest", 36}, {u"aosubtest", 2}, {u"aomeasurement", 3},
      {u"aomeasurementquantity", 4}, {u"aosubmatrix", 38}, {u"aolocalcolumn", 39}, {u"byte_sequence", 210},
      {u"short_sequence", 220}, {u"long_sequence", 230}, {u"float_sequence", 240}, {u"double_sequence", 250},
      {u"string_sequence", 260}, {u"time_sequence", 270}, {u"numeric_sequence", 280}, {u"textual_sequence", 290},
      {u"aounitundertestabstract", 102}, {u"aounitundertest", 21}, {u"aounitundertestpart", 22},
      {u"aotestequipmentabstract", 103}, {u"aotestequipment", 23}, {u"aotestequipmentpart", 24},
      {u"aotestsequenceabstract", 104}, {u"aotestsequence", 25}, {u"aotestsequencepart", 26}, {u"aoquantity", 11},
      {u"aounit", 13}, {u"aophysicaldimension", 15}, {u"aoquantitygroup", 12}, {u"aounitgroup", 14},
      {u"aoany", 0}, {u"value_sequence", 900}, {u"complex_sequence", 901}, {u"dcomplex_sequence", 902},
      {u"aotestdevice", 37}, {u"complex_attribute", 903}, {u"dcomplex_attribute", 904},
      {u"bytestr_sequence", 905}, {u"blob_sequence", 906}, {u"aouser", 34}, {u"aousergroup", 35}, {u"ACL", 301},
      {u"ACLI", 302}, {u"ACLA", 303}, {u"ACLTemplate", 304}, {u"SecurityLevel", 305}, {u"InitialRightsAt", 306},
      {u"aoenvironment", 1},
  };
  ToDataBaseDa db;
  ToAsamModelDa model(19);
  model.ModelBuild(&db);
  for (const auto& slot : kSlots) {
    // The id is checked twice, in the table and further down on the entity itself, as the two
    // could drift apart.
    EXPECT_EQ(model.BaseIdGet(slot.name), slot.id) << DcNarrow(slot.name);
    ToEntityDa* e = db.EntityGet(slot.name);
    // Stops the test at a missing entity, since the next check uses the pointer.
    ASSERT_NE(e, nullptr) << DcNarrow(slot.name);
    EXPECT_EQ(e->IdGet(), slot.id) << DcNarrow(slot.name);
    // The entry with id 0, aoany, is left to the separate check after the loop.
    if (slot.id != 0) {
      EXPECT_EQ(model.BaseNameGet(slot.id), slot.name);
    }
  }
  // An id without an entry gives an empty name. It is close to the used ids 992 to 994 but was
  // never assigned.
  EXPECT_EQ(DcNarrow(model.BaseNameGet(995)), "");
  EXPECT_EQ(DcNarrow(model.BaseNameGet(0)), "aoany");
  // aoenvironment also has the id 1, and the loop above showed that the table answers 1 with that
  // name. An entity's id alone therefore does not identify it in the model.
  EXPECT_EQ(db.EntityGet(u"asam_appl_entity")->IdGet(), 1);
}

}  // namespace
