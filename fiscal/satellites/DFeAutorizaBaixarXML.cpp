/*
 * Holds two per-note extras of a fiscal document. TDFeAutorizaBaixarXML keeps the CPF/CNPJ digit
 * strings allowed to download the note's XML. It reads them from the note's rows, or, when there
 * are none, builds them from the company's accountant and a parameter. Gravar replaces the stored
 * rows and MontarAutXML hands the list out. TDFeInfoCompra reads and writes a note's purchase
 * references and deletes the row when all three are zero.
 */
#include "fiscal/satellites/DFeAutorizaBaixarXML.h"

#include "catalog/Campos.h"
#include "fiscal/participants/ParametrosSPED.h"
#include "foundation/data/SessaoAtiva.h"
#include "foundation/data/ValoresSql.h"
#include "foundation/util/Strings.h"
#include "foundation/util/Validators.h"

#include <algorithm>

namespace vexa {

namespace {

constexpr char kSelectAutorizados[] =
    "SELECT CPFCNPJ FROM TNFEAutorizaBaixarXML WHERE IdNota = :IdNota AND Empresa = :Empresa";
constexpr char kDeleteAutorizados[] = "DELETE FROM TNFEAutorizaBaixarXML WHERE IdNota = :IdNota AND Empresa = :Empresa";
constexpr char kInsertAutorizado[] =
    "INSERT INTO TNFEAutorizaBaixarXML (EMPRESA, IDNOTA, CPFCNPJ) VALUES (:Empresa, :IdNota, :CPFCNPJ)";

constexpr char kSelectCompra[] = "SELECT * FROM TNFEInfoCompra WHERE IdNota = :IdNota AND Empresa = :Empresa";
constexpr char kDeleteCompra[] = "DELETE FROM TNFEInfoCompra WHERE IdNota = :IdNota AND Empresa = :Empresa";
constexpr char kGravarCompra[] =
    "UPDATE OR INSERT INTO TNFEInfoCompra (Empresa, IdNota, PedidoCompra, Contrato, NotaEmpenho) "
    "VALUES (:Empresa, :IdNota, :PedidoCompra, :Contrato, :NotaEmpenho) MATCHING (Empresa, IdNota)";

// The session's parameter set when it is the company's, else one of the company's own.
std::shared_ptr<zyl::TParametros> ParametrosDaEmpresa(int32_t empresa) {
  // A company other than the session's gets its own set, built with the session's user.
  std::shared_ptr<zyl::TParametros> daSessao = zyl::ParametrosSessao();
  if (daSessao && daSessao->Empresa() == empresa) return daSessao;
  return std::make_shared<zyl::TParametros>(empresa, zyl::IdUsuarioSessao());
}

}  // namespace

// ---- download authorisations -------------------------------------------------------------------------------

TDFeAutorizaBaixarXML::TDFeAutorizaBaixarXML() : Empresa(zyl::IdEmpresaSessao()) {
  // A new list starts from the company defaults, so a note that was never saved still carries
  // them.
  CarregarPadroes();
}

void TDFeAutorizaBaixarXML::CarregarPadroes() {
  std::shared_ptr<zyl::TParametros> parametros = ParametrosDaEmpresa(Empresa);
  // The SPED record reads the company's row when it is built; only its accountant is used here.
  std::unique_ptr<TParametrosSPED> sped = zyl::NewRecord<TParametrosSPED>(Empresa, parametros);
  const TContador& contador = sped->Contador();
  // The accountant's CPF and CNPJ each go in only when filled and flagged for XML download.
  if (!contador.CPF.empty() && contador.CPFBaixaXML) Adicionar(contador.CPF);
  if (!contador.CNPJ.empty() && contador.CnpjBaixaXML) Adicionar(contador.CNPJ);
  // Each line of the parameter is one entry. Adicionar drops blank, invalid and repeated lines, so
  // a number written with and without punctuation ends up as one item.
  for (const std::string& linha :
       zyl::Split(parametros->GetParametro(zyl::TParametroEnum::DFeAutorizacaoDownload)->AsString(), '\n'))
    Adicionar(linha);
}

bool TDFeAutorizaBaixarXML::Adicionar(const std::string& texto) {
  // Items are kept as digits only, so Contem's exact match also catches duplicates written with
  // different punctuation.
  const std::string digitos = zyl::OnlyDigits(texto);
  if (digitos.empty() || !zyl::IsValidCpfCnpj(digitos) || Contem(digitos)) return false;
  itens_.push_back(digitos);
  return true;
}

bool TDFeAutorizaBaixarXML::Contem(const std::string& texto) const {
  return std::find(itens_.begin(), itens_.end(), texto) != itens_.end();
}

void TDFeAutorizaBaixarXML::Carregar(int32_t idNota) {
  // The previous list is dropped even when the note has no rows.
  itens_.clear();
  IdNota = idNota;
  zyl::IQueryPtr query = zyl::NewQuery();
  zyl::AbrirComValores(*query, kSelectAutorizados,
                       {{"IdNota", zyl::Variant(idNota)}, {"Empresa", zyl::Variant(Empresa)}});
  for (; !query->Eof(); query->Next()) Adicionar(TextoCampo(*query, "CPFCNPJ"));
  // A note with no valid stored rows falls back to the defaults, so a list saved empty comes back
  // filled with them.
  if (itens_.empty()) CarregarPadroes();
}

void TDFeAutorizaBaixarXML::Gravar(int32_t idNota) {
  zyl::IQueryPtr query = zyl::NewQuery();
  // Deleting and then inserting makes the stored rows match the list exactly; an empty list leaves
  // the note with no rows.
  zyl::ExecutarComValores(*query, kDeleteAutorizados,
                          {{"IdNota", zyl::Variant(idNota)}, {"Empresa", zyl::Variant(Empresa)}});
  for (const std::string& item : itens_)
    zyl::ExecutarComValores(*query, kInsertAutorizado,
                            {{"Empresa", zyl::Variant(Empresa)},
                             {"IdNota", zyl::Variant(idNota)},
                             {"CPFCNPJ", zyl::Variant(zyl::OnlyDigits(item))}});
}

void TDFeAutorizaBaixarXML::MontarAutXML(std::vector<std::string>& autXML) const {
  autXML = itens_;
}

// ---- purchase references -----------------------------------------------------------------------------------

int32_t TDFeInfoCompra::EmpresaEfetiva() const {
  // A record whose Empresa is still 0 works with the session's company.
  return Empresa != 0 ? Empresa : zyl::IdEmpresaSessao();
}

void TDFeInfoCompra::Carregar(int32_t idNota) {
  zyl::IQuery& query = GetQuery();
  zyl::AbrirComValores(query, kSelectCompra,
                       {{"IdNota", zyl::Variant(idNota)}, {"Empresa", zyl::Variant(EmpresaEfetiva())}});
  if (query.Eof()) return;
  PedidoCompra = InteiroCampo(query, "PedidoCompra");
  NotaEmpenho = InteiroCampo(query, "NotaEmpenho");
  Contrato = InteiroCampo(query, "Contrato");
  State = StatePersisted;
}

void TDFeInfoCompra::Gravar(int32_t idNota) {
  zyl::IQuery& query = GetQuery();
  const zyl::TValoresSql chave{{"IdNota", zyl::Variant(idNota)}, {"Empresa", zyl::Variant(EmpresaEfetiva())}};
  // When all three references are zero there is nothing to keep, so any stored row is removed;
  // State does not change on this path.
  if (PedidoCompra == 0 && NotaEmpenho == 0 && Contrato == 0) {
    zyl::ExecutarComValores(query, kDeleteCompra, chave);
    return;
  }
  zyl::TValoresSql valores = chave;
  valores.emplace_back("PedidoCompra", zyl::Variant(PedidoCompra));
  valores.emplace_back("Contrato", zyl::Variant(Contrato));
  valores.emplace_back("NotaEmpenho", zyl::Variant(NotaEmpenho));
  zyl::ExecutarComValores(query, kGravarCompra, valores);
  State = StatePersisted;
}

void TDFeInfoCompra::AssignTo(zyl::TActiveRecord& target) const {
  // Only another TDFeInfoCompra receives the three references; the target's Empresa and State stay
  // as they were.
  auto* destino = dynamic_cast<TDFeInfoCompra*>(&target);
  if (!destino) {
    TActiveRecord::AssignTo(target);  // raises: another class
    return;
  }
  destino->PedidoCompra = PedidoCompra;
  destino->NotaEmpenho = NotaEmpenho;
  destino->Contrato = Contrato;
}

}  // namespace vexa
