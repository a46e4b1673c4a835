#include "foundation/data/ClientDataSet.h"

#include "foundation/data/Query.h"

#include <gtest/gtest.h>

namespace zyl {
namespace {

TEST(ClientDataSetTest, RowsHoldValuesAsTheKindOfTheirFields) {
  TClientDataSet dados;
  dados.CreateDataSet({{"Id", TFieldKind::Integer}, {"Nome", TFieldKind::String, 4}, {"Valor", TFieldKind::Currency}});
  EXPECT_TRUE(dados.IsEmpty());
  dados.Append();
  dados.SetFieldValue("id", Variant(std::string("12")));
  dados.SetFieldValue("NOME", Variant(std::string("Açaí grande")));  // cut to four characters, not bytes
  dados.SetFieldValue("Valor", Variant(2.5));
  dados.Post();
  dados.Append();
  dados.SetFieldValue("Id", Variant(13));

  dados.First();
  EXPECT_EQ(dados.GetFieldValue("Id").Type(), TVarType::Integer);
  EXPECT_EQ(dados.GetFieldValue("Id").AsInteger(), 12);
  EXPECT_EQ(dados.GetFieldValue("Nome").AsString(), "Açaí");
  EXPECT_EQ(dados.GetFieldValue("Valor").Type(), TVarType::Currency);
  dados.Next();
  EXPECT_TRUE(dados.GetFieldValue("Nome").IsNull());
  EXPECT_EQ(FieldValueDef(dados, "Valor", Variant(7)).AsInteger(), 7);  // NULL gives the default
  dados.Next();
  EXPECT_TRUE(dados.Eof());
  EXPECT_THROW(dados.GetFieldValue("Id"), EDatabaseError);  // no current row
  dados.First();
  EXPECT_THROW(dados.SetFieldValue("Outro", Variant(1)), EDatabaseError);
  EXPECT_FALSE(dados.FieldExists("Outro"));

  dados.EmptyDataSet();
  EXPECT_EQ(dados.RecordCount(), 0);
  EXPECT_TRUE(dados.FieldExists("Nome"));
  dados.CreateDataSet({{"Outro", TFieldKind::Boolean}});
  EXPECT_FALSE(dados.FieldExists("Nome"));
  dados.Append();
  dados.SetFieldValue("Outro", Variant(std::string("S")));
  EXPECT_TRUE(dados.GetFieldValue("Outro").AsBoolean());
}

}  // namespace
}  // namespace zyl
