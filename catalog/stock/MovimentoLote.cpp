/*
 * Records batch movements (TEstProdutoMovimentoLote), each moving a signed quantity of one batch
 * of a product and able to refer to a stock movement, inventory, order or entry note. Origin and
 * status are stored as short codes, and a code's position in a fixed array gives the enum value.
 * Save validates, then inserts under the company's next id or updates by id. A return (origin DEV)
 * first loads the movement it gives back to and checks the new returned total against that
 * movement's quantity. After writing itself, the return saves that movement with the new total.
 */
#include "catalog/stock/MovimentoLote.h"

#include "foundation/data/DatabaseErrors.h"
#include "foundation/data/DatabaseSchema.h"
#include "foundation/data/ProximoId.h"
#include "foundation/data/SessaoAtiva.h"
#include "foundation/util/Format.h"
#include "foundation/util/Strings.h"
#include "foundation/util/ValueErrors.h"

#include <array>
#include <cmath>

namespace vexa {

namespace {

// Each batch movement is joined to its batch row, so one read gives the movement together with the
// batch's dates and balance; a WHERE clause is appended to it.
constexpr char kSelectMovimentos[] =
    "SELECT m.*, l.* FROM TEstProdutoLote l JOIN TEstProdutoMovimentoLote m "
    "ON (m.Empresa = l.Empresa AND m.IdProduto = l.IdProdutoPrincipal AND m.Lote = l.Lote) ";
constexpr char kPorId[] = "WHERE m.Empresa = :Empresa AND m.IdMovimentoLote = :IdMovimentoLote";
constexpr char kPorMovimento[] =
    "WHERE m.Empresa = :Empresa AND m.IdMovimento = :IdMovimento ORDER BY m.IdMovimentoLote";
// What this return had already given back, when it was written before.
constexpr char kDevolucaoGravada[] =
    "SELECT Qtde FROM TEstProdutoMovimentoLote WHERE Empresa = :Empresa AND IdMovimentoLote = :IdMovimentoLote "
    "AND Origem = 'DEV' AND IdMovimentoLoteOrigem = :IdMovimentoLoteOrigem";

// A code's index is its enum value, since the code-to-enum functions cast the index, so these
// arrays must follow the order of the enums' declarations.
constexpr std::array<const char*, 4> kOrigens{"MVT", "AJU", "GPC", "DEV"};
constexpr std::array<const char*, 6> kStatus{"V", "R", "P", "C", "I", "D"};

// Quantities are stored with four decimals: a difference below that is none.
constexpr double kTolerancia = 0.00005;

template <size_t N>
size_t IndiceDoCodigo(const std::array<const char*, N>& codigos, const std::string& codigo) {
  for (size_t i = 0; i < N; ++i)
    if (codigo == codigos[i]) return i;
  throw zyl::EConvertError("Falha na conversão. Elemento não encontrado no Enumerador!");
}

}  // namespace

std::string CodigoOrigemMovimentoLote(TOrigemMovimentoLote origem) {
  // at() throws std::out_of_range for a value outside the array instead of reading past it.
  return kOrigens.at(static_cast<size_t>(origem));
}

std::string CodigoStatusMovimentoLote(TStatusMovimentoLote status) {
  return kStatus.at(static_cast<size_t>(status));
}

TOrigemMovimentoLote OrigemMovimentoLoteDoCodigo(const std::string& codigo) {
  return static_cast<TOrigemMovimentoLote>(IndiceDoCodigo(kOrigens, codigo));
}

TStatusMovimentoLote StatusMovimentoLoteDoCodigo(const std::string& codigo) {
  return static_cast<TStatusMovimentoLote>(IndiceDoCodigo(kStatus, codigo));
}

// ---- TMovimentoLote ---------------------------------------------------------------------------------------

void TMovimentoLote::Initialize() {
  // A new movement starts dated at the database server's time with status V.
  DataMovimento = zyl::ServerNow();
  Status = TStatusMovimentoLote::V;
}

std::unique_ptr<TMovimentoLote> TMovimentoLote::CreateComLote(const TLote& lote) {
  std::unique_ptr<TMovimentoLote> movimento = zyl::NewRecord<TMovimentoLote>();
  movimento->Lote = lote;
  return movimento;
}

std::unique_ptr<TMovimentoLote> TMovimentoLote::Criar() const {
  return zyl::NewRecord<TMovimentoLote>();
}

void TMovimentoLote::Limpar() {
  Lote = {};
  IdMovimentoLote = 0;
  IdMovimentoLoteOrigem = 0;
  Tipo = 0;
  // A cleared movement is dated again at the server's time rather than keeping its old date.
  DataMovimento = zyl::ServerNow();
  Origem = TOrigemMovimentoLote::MVT;
  Status = TStatusMovimentoLote::V;
  IdProduto = 0;
  Qtde = 0;
  QtdeDevolvida = 0;
  IdMovimento = 0;
  TipoMovimento = TTipoMovimentoProduto::tmNaoIdentificado;
  IdPedido = 0;
  IdInventario = 0;
  IdNotaEntrada = 0;
  State = StateNew;
}

void TMovimentoLote::Load(int64_t id) {
  zyl::IQuery& query = GetQuery();
  zyl::AbrirComValores(query, std::string(kSelectMovimentos) + kPorId,
                       {{"Empresa", zyl::Variant(zyl::IdEmpresaSessao())},
                        {"IdMovimentoLote", zyl::Variant(static_cast<long long>(id))}});
  if (query.Eof()) throw zyl::ERecordNotFound(zyl::Format("Movimento de lote de código %d não encontrado.", id));
  LoadFromDataSet(query);
}

void TMovimentoLote::LoadFromDataSet(zyl::IDataSet& dataSet) {
  IdMovimentoLote = dataSet.FieldByName("IdMovimentoLote").AsInteger();
  IdMovimentoLoteOrigem = dataSet.FieldByName("IdMovimentoLoteOrigem").AsInteger();
  // Read too, so that saving a loaded movement keeps it.
  Tipo = dataSet.FieldByName("Tipo").AsInteger();
  DataMovimento = dataSet.FieldByName("DataMovimento").AsDateTime();
  // Codes are trimmed before matching, so padding in the stored text does not make them unknown;
  // any other code raises EConvertError.
  Origem = OrigemMovimentoLoteDoCodigo(zyl::Trim(dataSet.FieldByName("Origem").AsString()));
  Status = StatusMovimentoLoteDoCodigo(zyl::Trim(dataSet.FieldByName("Status").AsString()));
  TipoMovimento = static_cast<TTipoMovimentoProduto>(dataSet.FieldByName("TipoMovimento").AsInteger());
  IdProduto = dataSet.FieldByName("IdProduto").AsInteger();
  IdMovimento = dataSet.FieldByName("IdMovimento").AsInteger();
  // With their decimals: a whole number here would be written back by the next save.
  Qtde = dataSet.FieldByName("Qtde").AsFloat();
  QtdeDevolvida = dataSet.FieldByName("QtdeDevolvida").AsFloat();
  IdPedido = dataSet.FieldByName("IdPedido").AsInteger();
  IdInventario = dataSet.FieldByName("IdInventario").AsInteger();
  IdNotaEntrada = dataSet.FieldByName("IdNotaEntrada").AsInteger();
  Lote.Numero = dataSet.FieldByName("Lote").AsString();
  Lote.Fabricacao = dataSet.FieldByName("Fabricacao").AsDateTime();
  Lote.Vencimento = dataSet.FieldByName("Vencimento").AsDateTime();
  Lote.SaldoAtual = dataSet.FieldByName("Saldo").AsFloat();
  State = StatePersisted;
  Loaded = true;
}

bool TMovimentoLote::Validate() {
  zyl::TErrorList& erros = GetErrors();
  erros.Clear();
  // Both checks run so every problem is listed at once; the result is true only when no error was
  // added.
  if (Lote.Numero.empty()) erros.Add("É necesssário definir para qual lote será a movimentação");
  if (Qtde == 0) erros.Add("É necessário definir a quantidade movimentada do lote");
  return erros.Count() == 0;
}

std::unique_ptr<TMovimentoLote> TMovimentoLote::OrigemDaDevolucao(double& devolvida) {
  double anterior = 0;
  // A movement not yet written has no earlier amount; a return being saved again subtracts what it
  // gave back before, so the same return is not counted twice.
  if (IdMovimentoLote != 0) {
    zyl::IQuery& query = GetQuery();
    zyl::AbrirComValores(query, kDevolucaoGravada,
                         {{"Empresa", zyl::Variant(zyl::IdEmpresaSessao())},
                          {"IdMovimentoLote", zyl::Variant(IdMovimentoLote)},
                          {"IdMovimentoLoteOrigem", zyl::Variant(IdMovimentoLoteOrigem)}});
    if (!query.Eof()) anterior = query.FieldByName("Qtde").AsFloat();
  }
  std::unique_ptr<TMovimentoLote> origem = zyl::NewRecord<TMovimentoLote>();
  origem->Load(IdMovimentoLoteOrigem);
  // Returns add up: each one gives back part of what the movement moved, and together never more.
  devolvida = origem->QtdeDevolvida + Qtde - anterior;
  // Magnitudes are compared, so quantities of either sign work. Example: the origin moved 10 with
  // 3 returned, and a new return of 2 gives 5 and passes. Re-saving that return as 4 gives 5 + 4 -
  // 2 = 7. A total of 10.00004 passes through the tolerance, and 10.1 raises.
  if (std::fabs(devolvida) > std::fabs(origem->Qtde) + kTolerancia) {
    const zyl::TFormatSettings& exibicao = zyl::DisplayFormatSettings();
    throw zyl::EValidationError(
        zyl::Format("A quantidade devolvida (%s) excede a quantidade do movimento de lote %d (%s).",
                    zyl::FormatFloat("0.####", std::fabs(devolvida), exibicao), origem->IdMovimentoLote,
                    zyl::FormatFloat("0.####", std::fabs(origem->Qtde), exibicao)));
  }
  return origem;
}

void TMovimentoLote::Gravar() {
  // Qtde is written twice, also as QtdeSngpc.
  zyl::TValoresSql colunas{
      {"IdMovimentoLoteOrigem", zyl::ReferenciaOuNulo(IdMovimentoLoteOrigem)},
      {"Qtde", zyl::Variant(Qtde)},
      {"QtdeSngpc", zyl::Variant(Qtde)},
      {"QtdeDevolvida", zyl::Variant(QtdeDevolvida)},
      {"Origem", zyl::Variant(CodigoOrigemMovimentoLote(Origem))},
      {"Status", zyl::Variant(CodigoStatusMovimentoLote(Status))},
      {"IdProduto", zyl::Variant(IdProduto)},
      {"IdMovimento", zyl::ReferenciaOuNulo(IdMovimento)},
      {"IdInventario", zyl::ReferenciaOuNulo(IdInventario)},
      {"IdPedido", zyl::ReferenciaOuNulo(IdPedido)},
      {"IdNotaEntrada", zyl::ReferenciaOuNulo(IdNotaEntrada)},
      {"DataMovimento", zyl::Variant(DataMovimento)},
      {"Lote", zyl::Variant(Lote.Numero)},
      {"Tipo", zyl::Variant(Tipo)},
      {"TipoMovimento", zyl::Variant(static_cast<int>(TipoMovimento))},
  };
  // Columns from AdicionarColunas go to both the update and the insert.
  AdicionarColunas(colunas);
  const int32_t empresa = zyl::IdEmpresaSessao();
  zyl::IQuery& query = GetQuery();
  // A movement with an id updates its row by company and id; the key's values follow the columns'
  // values in the parameter list.
  if (IdMovimentoLote != 0) {
    const zyl::TValoresSql chave{{"Empresa", zyl::Variant(empresa)},
                                 {"IdMovimentoLote", zyl::Variant(IdMovimentoLote)}};
    zyl::TValoresSql valores = colunas;
    valores.insert(valores.end(), chave.begin(), chave.end());
    zyl::ExecutarComValores(query, zyl::TextoUpdateComValores(TableName(), colunas, chave), valores);
    return;
  }
  // InserirComProximoId takes an id from the first function and inserts through the second.
  // Keeping the new id makes a later save update instead of inserting again, and IdUsuario is
  // written only on insert.
  IdMovimentoLote = static_cast<int32_t>(zyl::InserirComProximoId(
      [&] { return NextId(TableName(), "IdMovimentoLote", empresa); },
      [&](int64_t id) {
        zyl::TValoresSql valores{{"Empresa", zyl::Variant(empresa)},
                                 {"IdMovimentoLote", zyl::Variant(static_cast<long long>(id))},
                                 {"IdUsuario", zyl::Variant(zyl::IdUsuarioSessao())}};
        valores.insert(valores.end(), colunas.begin(), colunas.end());
        zyl::ExecutarComValores(query, zyl::TextoInsertComValores(TableName(), valores), valores);
      }));
}

bool TMovimentoLote::Save() {
  // A failed base save is raised with the error list's text rather than returned as false.
  if (!TActiveRecord::Save()) throw zyl::EValidationError(GetErrors().GetText());
  double devolvida = 0;
  std::unique_ptr<TMovimentoLote> origem;
  // The origin is loaded and checked before anything is written, so a return that is too large
  // raises with nothing saved.
  if (Origem == TOrigemMovimentoLote::DEV) origem = OrigemDaDevolucao(devolvida);
  Gravar();
  State = StatePersisted;
  if (origem) {
    // The origin is saved after this row with the total computed beforehand.
    origem->QtdeDevolvida = devolvida;
    origem->Save();
  }
  return true;
}

zyl::TPrimaryKey TMovimentoLote::GetPrimaryKey() const {
  return zyl::MakePrimaryKey({"Empresa", zyl::IdEmpresaSessao(), "IdMovimentoLote", IdMovimentoLote});
}

void TMovimentoLote::AssignTo(zyl::TActiveRecord& target) const {
  auto* outro = dynamic_cast<TMovimentoLote*>(&target);
  if (!outro) {
    TActiveRecord::AssignTo(target);
    return;
  }
  // Copies ids, quantity, origin, status, product, stock movement, order, inventory and batch;
  // Tipo, DataMovimento, QtdeDevolvida, IdNotaEntrada and TipoMovimento keep the target's values.
  outro->IdMovimentoLote = IdMovimentoLote;
  outro->IdMovimentoLoteOrigem = IdMovimentoLoteOrigem;
  outro->Qtde = Qtde;
  outro->Origem = Origem;
  outro->Status = Status;
  outro->IdProduto = IdProduto;
  outro->IdMovimento = IdMovimento;
  outro->IdPedido = IdPedido;
  outro->IdInventario = IdInventario;
  outro->Lote = Lote;
}

// ---- TMovimentosLote --------------------------------------------------------------------------------------

void TMovimentosLote::CarregarMovimentosLote(int32_t idMovimento) {
  zyl::IQuery& query = GetQuery();
  // The batch movements of one stock movement in id order, handed to the collection's
  // LoadFromDataSet.
  zyl::AbrirComValores(query, std::string(kSelectMovimentos) + kPorMovimento,
                       {{"Empresa", zyl::Variant(zyl::IdEmpresaSessao())}, {"IdMovimento", zyl::Variant(idMovimento)}});
  LoadFromDataSet(query);
}

void TMovimentosLote::AdicionarCopias(const TMovimentosLote& outra) {
  // Appends without clearing; each copy comes from the movement's Criar and is filled by Assign.
  for (const TMovimentoLote& movimento : outra) {
    std::unique_ptr<TMovimentoLote> copia = movimento.Criar();
    copia->Assign(movimento);
    Add(std::move(copia));
  }
}

}  // namespace vexa
