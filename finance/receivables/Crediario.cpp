/*
 * Writes a store-credit sale as one receivable document. Initialize sets the document type from
 * the default receivables parameter. AdicionarParcela appends instalments. Gravar sums them and,
 * for a positive total, takes a new document id and inserts the header. It then saves each
 * instalment under that document, each paired with a payment-form line under the receipt's
 * register entry IdRegistro. Assign copies both the instalments and the header fields from another
 * collection.
 */
#include "finance/receivables/Crediario.h"

#include "finance/cash/FormasRegistro.h"
#include "foundation/data/DatabaseSchema.h"
#include "foundation/data/Parametros.h"
#include "foundation/data/SessaoAtiva.h"
#include "foundation/data/ValoresSql.h"
#include "foundation/util/Format.h"

namespace vexa {

namespace {

constexpr const char* kInserirDocumento =
    "INSERT INTO TRecDocumento (Empresa, IdDocumento, IdCliente, IdTipo, Documento, Complemento, Valor, "
    "QtdeParcela, Origem, IdPedido, IdRegistro, Usuario) VALUES (:Empresa, :IdDocumento, :IdCliente, :IdTipo, "
    ":Documento, :Complemento, :Valor, :QtdeParcela, :Origem, :IdPedido, :IdRegistro, :Usuario)";

constexpr uint8_t kValorCrediario = 2;

// Property sales are entered as down-payment documents.
std::string OrigemGravada(const std::string& origem) {
  return origem == "IMO" ? "ENT" : origem;
}

}  // namespace

void TCrediario::Initialize() {
  IdTipo = zyl::Parametro(zyl::TParametroEnum::RecTipoDocumentoPadrao)->AsInteger();
}

void TCrediario::AdicionarParcela(std::unique_ptr<TParcelaReceber> parcela) {
  // The number is the count after adding, so the first instalment gets 1 and the third gets 3.
  parcela->Parcela = Count() + 1;
  Add(std::move(parcela));
}

zyl::Currency TCrediario::ValorTotal() const {
  zyl::Currency total;
  for (const TParcelaReceber& parcela : *this) total += parcela.Valor;
  return total;
}

void TCrediario::Gravar() {
  const zyl::Currency total = ValorTotal();
  // An empty collection, or one whose values sum to zero or less, writes nothing and draws no id
  // from the generator.
  if (total <= zyl::Currency()) return;
  const int32_t empresa = zyl::IdEmpresaSessao();
  // The id is drawn before the insert so that the header and every instalment row share it.
  IdDocumento = static_cast<int32_t>(zyl::GenIdPositive("TRecDocumento_Gen"));
  zyl::IQueryPtr query = zyl::NewQuery();
  zyl::ExecutarComValores(*query, kInserirDocumento,
                          {{"Empresa", zyl::Variant(empresa)},
                           {"IdDocumento", zyl::Variant(IdDocumento)},
                           {"IdCliente", zyl::Variant(IdCliente)},
                           {"IdTipo", zyl::Variant(IdTipo)},
                           {"Documento", zyl::Variant(Documento)},
                           {"Complemento", zyl::Variant(Complemento)},
                           {"Valor", zyl::Variant(total)},
                           {"QtdeParcela", zyl::Variant(Count())},
                           {"Origem", zyl::Variant(OrigemGravada(Origem))},
                           {"IdPedido", zyl::Variant(IdPedido)},
                           {"IdRegistro", zyl::Variant(IdRegistro)},
                           {"Usuario", zyl::Variant(zyl::NomeUsuarioSessao())}});
  const int quantidade = Count();
  for (int i = 0; i < quantidade; ++i) {
    TParcelaReceber& parcela = GetParcela(i);
    parcela.IdTipoDocumento = IdTipo;
    parcela.IdDocumento = IdDocumento;
    parcela.IdCliente = IdCliente;
    // Numbering follows position and overrides what AdicionarParcela gave, so the saved rows
    // always run from 1 to quantidade.
    parcela.Parcela = i + 1;
    parcela.IdRegistro = IdRegistro;
    parcela.Save();

    auto forma = zyl::NewRecord<TFormaRegistro>();
    forma->IdRegistro = IdRegistro;
    // With three instalments the second reads "Parcela (002/003)", because %.3d pads the numbers
    // to three digits with zeros.
    forma->Descricao = zyl::Format("Parcela (%.3d/%.3d)", i + 1, quantidade);
    forma->TipoForma = kFormaCrediario;
    forma->TipoValor = kValorCrediario;
    forma->IdPedido = IdPedido;
    // Read after parcela.Save(), so the form line links to whatever id that save left on the
    // instalment.
    forma->IdParcela = parcela.IdParcela;
    forma->QtdeParcela = quantidade;
    forma->Vencimento = parcela.Vencimento;
    forma->Valor = parcela.Valor;
    forma->Save();
  }
}

void TCrediario::Assign(const zyl::TActiveCollection* outro) {
  TActiveCollectionOf::Assign(outro);
  const auto* crediario = dynamic_cast<const TCrediario*>(outro);
  // When the source is not a TCrediario, only the instalments are copied and the header fields
  // stay as they were.
  if (!crediario) return;
  IdTipo = crediario->IdTipo;
  IdDocumento = crediario->IdDocumento;
  IdPedido = crediario->IdPedido;
  IdCliente = crediario->IdCliente;
  IdRegistro = crediario->IdRegistro;
  Documento = crediario->Documento;
  Complemento = crediario->Complemento;
  Origem = crediario->Origem;
}

}  // namespace vexa
