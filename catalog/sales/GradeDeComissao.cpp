/*
 * Maps commission grid rows to records and writes them back, for grids owned by a class or a
 * principal product. TComissaoDaGrade holds one salesperson's two rates and, when the source has
 * it, the name; TGradeDeComissao is the collection of one owner's rows, and its subclasses supply
 * the table and owner column that every statement is built from. Reading goes through
 * LoadFromDataSet or CarregarPorClasse, a single salesperson's rates come from
 * ComissaoDoComissionado, and Salvar rewrites the owner's rows. Every statement is limited to the
 * session's company.
 */
#include "catalog/sales/GradeDeComissao.h"

#include "foundation/data/ClientDataSet.h"
#include "foundation/data/SessaoAtiva.h"
#include "foundation/util/Format.h"

namespace vexa {

namespace {

// Only this company's rows: another company's grid may name a salesperson id that exists here too.
constexpr char kSelectPorClasse[] =
    "SELECT Pdt.IdClasse, Com.Nome, Pdt.IdComissionado, Pdt.AVista AS ComissaoVista, Pdt.APrazo AS ComissaoPrazo "
    "FROM TEstClasseGradeComissao Pdt "
    "JOIN TVdaComissionado Com ON Com.Empresa = :Empresa AND Com.IdComissionado = Pdt.IdComissionado "
    "WHERE Pdt.Empresa = :Empresa AND Pdt.IdClasse = :IdClasse "
    "ORDER BY Pdt.IdClasse, Pdt.IdComissionado";

}  // namespace

// ---- TComissaoDaGrade -----------------------------------------------------------------------------------

const zyl::TRecordFields& TComissaoDaGrade::FieldTable() const {
  // Built once on first call and shared by every row; the column names here are the dataset names,
  // so the rates appear as ComissaoVista and ComissaoPrazo rather than the table's AVista and
  // APrazo.
  static const zyl::TRecordFields fields{
      zyl::Column("IdComissionado", &TComissaoDaGrade::IdComissionado),
      zyl::Column("Nome", &TComissaoDaGrade::Nome),
      zyl::Column("ComissaoVista", &TComissaoDaGrade::ComissaoVista),
      zyl::Column("ComissaoPrazo", &TComissaoDaGrade::ComissaoPrazo),
  };
  return fields;
}

// Missing numeric columns fall back to 0 through FieldValueDef; Nome is read only when the column
// exists, so a dataset without it leaves the current name in place.
void TComissaoDaGrade::LoadFromDataSet(zyl::IDataSet& dataSet) {
  IdComissionado = zyl::FieldValueDef(dataSet, "IdComissionado", 0).AsInteger();
  ComissaoVista = zyl::FieldValueDef(dataSet, "ComissaoVista", 0.0).AsFloat();
  ComissaoPrazo = zyl::FieldValueDef(dataSet, "ComissaoPrazo", 0.0).AsFloat();
  if (dataSet.FieldExists("Nome")) Nome = zyl::FieldValueDef(dataSet, "Nome", std::string()).AsString();
  Loaded = true;
}

// A target of another type gets the base copy only; the record state is not copied here.
void TComissaoDaGrade::AssignTo(zyl::TActiveRecord& target) const {
  auto* linha = dynamic_cast<TComissaoDaGrade*>(&target);
  if (!linha) {
    TActiveRecord::AssignTo(target);
    return;
  }
  linha->IdComissionado = IdComissionado;
  linha->Nome = Nome;
  linha->ComissaoVista = ComissaoVista;
  linha->ComissaoPrazo = ComissaoPrazo;
}

// ---- TGradeDeComissao -----------------------------------------------------------------------------------

void TGradeDeComissao::LoadFromDataSet(zyl::IDataSet& dataSet) {
  // Rewinds first, so a dataset whose cursor was moved, such as the query opened in
  // CarregarPorClasse, still loads from its first record.
  dataSet.First();
  TActiveCollectionOf::LoadFromDataSet(dataSet);
}

void TGradeDeComissao::SaveToDataSet(zyl::IEditableDataSet& dataSet) {
  // Only a client dataset can be emptied here; any other editable dataset receives the rows after
  // whatever it already holds.
  if (auto* cliente = dynamic_cast<zyl::TClientDataSet*>(&dataSet)) cliente->EmptyDataSet();
  TActiveCollectionOf::SaveToDataSet(dataSet);
}

std::unique_ptr<TComissaoDaGrade> TGradeDeComissao::ComissaoDoComissionado(int32_t idProprietario,
                                                                           int32_t idComissionado) {
  zyl::IQuery& query = GetQuery();
  // Example: a class grid, owner 12 and salesperson 7 run SELECT * FROM TEstClasseGradeComissao
  // WHERE Empresa = <company> AND IdClasse = 12 AND IdComissionado = 7. No name is joined, so the
  // returned row has an empty Nome.
  query.OpenFmt("SELECT * FROM %s WHERE Empresa = %d AND %s = %d AND IdComissionado = %d ", Tabela(),
                zyl::IdEmpresaSessao(), ColunaProprietario(), idProprietario, idComissionado);
  if (query.Eof()) return nullptr;
  // The owner is taken only when a row was found; with no row the grid keeps its previous owner.
  IdProprietario = idProprietario;
  std::unique_ptr<TComissaoDaGrade> linha = zyl::NewRecord<TComissaoDaGrade>();
  linha->IdComissionado = idComissionado;
  linha->ComissaoVista = query.FieldByName("AVista").AsFloat();
  linha->ComissaoPrazo = query.FieldByName("APrazo").AsFloat();
  return linha;
}

void TGradeDeComissao::Salvar() {
  const int32_t empresa = zyl::IdEmpresaSessao();
  zyl::TQueryBuilder& builder = GetQueryBuilder();
  // All of the owner's rows in this company are deleted first, so a grid with no rows leaves the
  // owner with none, and rows removed from the grid disappear from the table.
  builder.DeleteFmt(Tabela(), "Empresa = %d AND %s = %d ", empresa, ColunaProprietario(), IdProprietario);
  // Read once and stamped on every inserted row.
  const std::string usuario = zyl::NomeUsuarioSessao();
  for (const TComissaoDaGrade& linha : *this) {
    builder.Init(zyl::TQueryBuilderKind::Insert, Tabela());
    builder.SetValue("Empresa", empresa);
    builder.SetValue(ColunaProprietario(), IdProprietario);
    builder.SetValue("IdComissionado", linha.IdComissionado);
    builder.SetValue("AVista", linha.ComissaoVista);
    builder.SetValue("APrazo", linha.ComissaoPrazo);
    builder.SetValue("Usuario", usuario);
    builder.Execute();
  }
}

// ---- TGradeDeComissaoPorClasse --------------------------------------------------------------------------

void TGradeDeComissaoPorClasse::CarregarPorClasse(int32_t idClasse) {
  // Cleared before querying, so a class without rows leaves an empty grid whose IdProprietario is
  // unchanged.
  Clear();
  zyl::IQuery& query = GetQuery();
  query.SetSQL(kSelectPorClasse);
  query.ParamByName("Empresa").SetAsInteger(zyl::IdEmpresaSessao());
  query.ParamByName("IdClasse").SetAsInteger(idClasse);
  query.Open();
  if (query.Eof()) return;
  // The WHERE clause fixes IdClasse, so this is idClasse itself; it is set only once a row shows
  // the class has a grid.
  IdProprietario = query.FieldByName("IdClasse").AsInteger();
  LoadFromDataSet(query);
}

}  // namespace vexa
