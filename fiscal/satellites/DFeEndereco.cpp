/*
 * Stores a document's pick-up and delivery places in TNFeEndereco and copies them into the
 * platform's TLocal groups. TDFeEnderecos owns one TDFeEndereco per place, created on demand by
 * Retirada and Entrega. Carregar routes each row to one of them by Tipo, and Save deletes the
 * document's rows before letting each place insert itself. A place takes part in saving and in
 * Montar only while Informado is set, which LoadFromDataSet sets for every row read. Rows are
 * scoped by the session's company.
 */
#include "fiscal/satellites/DFeEndereco.h"

#include "catalog/Campos.h"
#include "foundation/data/SessaoAtiva.h"
#include "foundation/data/ValoresSql.h"

namespace vexa {

namespace {

constexpr char kSelectEnderecos[] = "SELECT * FROM TNFEENDERECO WHERE Empresa = :Empresa AND IdNota = :IdNota";
constexpr char kDeleteEnderecos[] = "DELETE FROM TNFeEndereco WHERE Empresa = :Empresa AND IdNota = :IdNota";
constexpr char kInsertEndereco[] =
    "INSERT INTO TNFeEndereco (Empresa, IdNota, Tipo, IdAgente, Nome, CNPJCPF, xLgr, nro, xCpl, xBairro, cMun, xMun, "
    "UF, CEP, cPais, xPais, fone, email, ie) VALUES (:Empresa, :IdNota, :Tipo, :IdAgente, :Nome, :CNPJCPF, :xLgr, "
    ":nro, :xCpl, :xBairro, :cMun, :xMun, :UF, :CEP, :cPais, :xPais, :fone, :email, :ie)";

}  // namespace

bool TDFeEndereco::Save() {
  // An uninformed place writes nothing; because TDFeEnderecos::Save has already deleted the rows,
  // that place is absent from the table afterwards.
  if (!Informado) return true;
  zyl::ExecutarComValores(GetQuery(), kInsertEndereco,
                          {{"Empresa", zyl::Variant(zyl::IdEmpresaSessao())},
                           {"IdNota", zyl::Variant(IdNota)},
                           {"Tipo", zyl::Variant(Tipo)},
                           {"IdAgente", zyl::Variant(IdAgente)},
                           {"Nome", zyl::Variant(Nome)},
                           {"CNPJCPF", zyl::Variant(CNPJCPF)},
                           {"xLgr", zyl::Variant(xLgr)},
                           {"nro", zyl::Variant(nro)},
                           {"xCpl", zyl::Variant(xCpl)},
                           {"xBairro", zyl::Variant(xBairro)},
                           {"cMun", zyl::Variant(cMun)},
                           {"xMun", zyl::Variant(xMun)},
                           {"UF", zyl::Variant(UF)},
                           {"CEP", zyl::Variant(CEP)},
                           {"cPais", zyl::Variant(cPais)},
                           {"xPais", zyl::Variant(xPais)},
                           {"fone", zyl::Variant(fone)},
                           {"email", zyl::Variant(email)},
                           {"ie", zyl::Variant(ie)}});
  State = StatePersisted;
  return true;
}

void TDFeEndereco::LoadFromDataSet(zyl::IDataSet& q) {
  IdNota = InteiroCampo(q, "IdNota");
  Tipo = InteiroCampo(q, "Tipo");
  IdAgente = InteiroCampo(q, "IdAgente");
  Nome = TextoCampo(q, "Nome");
  CNPJCPF = TextoCampo(q, "CNPJCPF");
  xLgr = TextoCampo(q, "xLgr");
  nro = TextoCampo(q, "nro");
  xCpl = TextoCampo(q, "xCpl");
  xBairro = TextoCampo(q, "xBairro");
  cMun = InteiroCampo(q, "cMun");
  xMun = TextoCampo(q, "xMun");
  UF = TextoCampo(q, "UF");
  CEP = InteiroCampo(q, "CEP");
  cPais = InteiroCampo(q, "cPais");
  xPais = TextoCampo(q, "xPais");
  fone = TextoCampo(q, "fone");
  email = TextoCampo(q, "email");
  ie = TextoCampo(q, "ie");
  // Any row read counts as filled, so a place loaded from the table is saved again and sent.
  Informado = true;
  State = StatePersisted;
}

void TDFeEndereco::Montar(nfe::TLocal& local) const {
  // An uninformed place leaves the target group as it was.
  if (!Informado) return;
  local.CNPJCPF = CNPJCPF;
  local.xNome = Nome;
  local.Endereco.xLgr = xLgr;
  local.Endereco.nro = nro;
  local.Endereco.xCpl = xCpl;
  local.Endereco.xBairro = xBairro;
  local.Endereco.cMun = cMun;
  local.Endereco.xMun = xMun;
  local.Endereco.UF = UF;
  local.Endereco.CEP = CEP;
  local.Endereco.cPais = cPais;
  local.Endereco.xPais = xPais;
  local.Endereco.fone = fone;
  local.email = email;
  local.IE = ie;
}

void TDFeEndereco::AssignTo(zyl::TActiveRecord& target) const {
  auto* d = dynamic_cast<TDFeEndereco*>(&target);
  if (!d) {
    TActiveRecord::AssignTo(target);  // raises: another class
    return;
  }
  // Copies every field, Informado and Tipo included, so the target is saved and sent exactly when
  // the source would be.
  d->IdNota = IdNota;
  d->IdAgente = IdAgente;
  d->Tipo = Tipo;
  d->Nome = Nome;
  d->CNPJCPF = CNPJCPF;
  d->Informado = Informado;
  d->CEP = CEP;
  d->cMun = cMun;
  d->cPais = cPais;
  d->xCpl = xCpl;
  d->xBairro = xBairro;
  d->ie = ie;
  d->nro = nro;
  d->xLgr = xLgr;
  d->xMun = xMun;
  d->xPais = xPais;
  d->UF = UF;
  d->fone = fone;
  d->email = email;
}

void TDFeEnderecos::Carregar(int32_t idNota) {
  zyl::IQuery& query = GetQuery();
  zyl::AbrirComValores(query, kSelectEnderecos,
                       {{"Empresa", zyl::Variant(zyl::IdEmpresaSessao())}, {"IdNota", zyl::Variant(idNota)}});
  // IdNota is taken only when the document has rows; with none it keeps what it held, and Save
  // deletes and writes under that value.
  if (!query.Eof()) IdNota = idNota;
  for (; !query.Eof(); query.Next()) {
    // Tipo 0 selects the pick-up place; any other value, for example 1 or 7, lands on the delivery
    // place.
    TDFeEndereco& endereco = InteiroCampo(query, "Tipo") == TDFeEndereco::kRetirada ? Retirada() : Entrega();
    // LoadFromDataSet overwrites Tipo with the row's value; restoring it keeps each object's own
    // kind, so a row with Tipo 7 leaves the delivery place at kEntrega (1) and is saved back as 1.
    const int32_t tipo = endereco.Tipo;
    endereco.LoadFromDataSet(query);
    endereco.Tipo = tipo;
  }
}

TDFeEndereco& TDFeEnderecos::Retirada() {
  // Created with its fixed kind on the first call; later calls return the same object, owned here.
  if (!retirada_) retirada_ = zyl::NewRecord<TDFeEndereco>(TDFeEndereco::kRetirada);
  return *retirada_;
}

TDFeEndereco& TDFeEnderecos::Entrega() {
  if (!entrega_) entrega_ = zyl::NewRecord<TDFeEndereco>(TDFeEndereco::kEntrega);
  return *entrega_;
}

bool TDFeEnderecos::Save() {
  // Deleting first means that a place no longer Informado disappears; each place then inserts at
  // most one row.
  zyl::ExecutarComValores(GetQuery(), kDeleteEnderecos,
                          {{"Empresa", zyl::Variant(zyl::IdEmpresaSessao())}, {"IdNota", zyl::Variant(IdNota)}});
  // Each place takes the container's IdNota before saving, so a place created fresh with IdNota 0
  // is written under the document.
  Retirada().IdNota = IdNota;
  Retirada().Save();
  Entrega().IdNota = IdNota;
  Entrega().Save();
  return true;
}

}  // namespace vexa
