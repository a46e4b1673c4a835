#include "fiscal/EventoFiscal.h"

#include "fiscal/DFeParticipante.h"
#include "fiscal/NotaFiscal.h"
#include "foundation/data/Query.h"
#include "foundation/data/QueryBuilder.h"
#include "foundation/data/SessaoAtiva.h"
#include "foundation/data/ValoresSql.h"
#include "foundation/util/Clock.h"
#include "foundation/util/Format.h"

namespace vexa {

namespace {

constexpr char kMaxIdEvento[] = "SELECT MAX(IdEvento) ID FROM TNFEEvento WHERE Empresa = %d AND IdNota=%d";
constexpr char kMaxEventoID[] =
    "SELECT MAX(CAST(EventoId AS INTEGER)) ID FROM TNFEEvento WHERE Empresa = %d AND IdNota=%d AND TipoEvento = %d";

int32_t Proximo(const zyl::Variant& maximo) {
  return maximo.IsEmptyOrNull() ? 1 : maximo.AsInteger() + 1;
}

}  // namespace

std::string DescricaoTipoEvento(uint8_t tipoEvento) {
  return tipoEvento == TEventoFiscal::kTipoCancelamento ? "Cancelamento" : "NaoMapeado";
}

TEventoFiscal::TEventoFiscal(zyl::TCreateKey key, TNotaFiscal& nota) : TActiveRecord(key), Nota(nota) {
  DataEmissao = zyl::Now().Value();
  if (zyl::ISessaoAtivaPtr sessao = zyl::SessaoAtiva()) IdUsuario = sessao->IdUsuario();
}

zyl::TPrimaryKey TEventoFiscal::GetPrimaryKey() const {
  return zyl::MakePrimaryKey({"Empresa", Nota.Empresa, "IdNota", Nota.IdNota, "IdEvento", IdEvento});
}

bool TEventoFiscal::Save() {
  zyl::TQueryBuilder& b = GetQueryBuilder();
  if (State == StatePersisted) {
    b.Init(zyl::TQueryBuilderKind::Update, "TNFeEvento");
    b.Where("Empresa", Nota.Empresa);
    b.Where("IdNota", Nota.IdNota);
    b.Where("IdEvento", IdEvento);
  } else {
    IdEvento = Proximo(zyl::QueryScalar(zyl::Format(kMaxIdEvento, Nota.Empresa, Nota.IdNota)));
    if (Descricao.empty()) Descricao = DescricaoTipoEvento(TipoEvento);
    EventoID = Proximo(zyl::QueryScalar(zyl::Format(kMaxEventoID, Nota.Empresa, Nota.IdNota, TipoEvento)));
    b.Init(zyl::TQueryBuilderKind::Insert, "TNFeEvento");
    b.SetValue("Empresa", Nota.Empresa);
    b.SetValue("IdNota", Nota.IdNota);
    b.SetValue("IdEvento", IdEvento);
    b.SetValue("IdUsuario", IdUsuario);
    b.SetValue("Status", Status);
  }
  b.SetValue("TipoEvento", static_cast<int32_t>(TipoEvento));
  b.SetValue("EventoID", std::to_string(EventoID));
  b.SetValue("DataEnvio", zyl::DataOuNulo(zyl::TDateTime(DataEnvio)));
  b.SetValue("ProtocoloEnvio", Protocolo.Protocolo);
  if (Protocolo.cStat > 0) b.SetValue("Retorno", zyl::Format("%d - %s", Protocolo.cStat, Protocolo.xMotivo));
  b.SetValue("DataRetorno", zyl::DataOuNulo(zyl::TDateTime(Protocolo.DataHora)));
  b.SetValue("CNPJCPF", Nota.Configuracoes().Emitente().GetCpfCnpj());
  b.SetValue("Descricao", Descricao);
  b.SetValue("XML_Retorno", XmlRetorno);
  GravarCamposExtras(b);
  b.Execute();
  State = StatePersisted;
  return true;
}

void TEventoFiscal::RegistrarEvento(const std::string& descricao, TNotaFiscal& nota, const TProtocoloSEFAZ& protocolo) {
  auto evento = zyl::NewRecord<TEventoFiscal>(nota);
  evento->Descricao = descricao;
  evento->Protocolo = protocolo;
  evento->Status = "TRANSMITIDO";
  evento->XmlRetorno = protocolo.XML;
  evento->Save();
}

}  // namespace vexa
