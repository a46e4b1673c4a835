#include "api/app/ResolverPeriodo.h"

#include "api/app/MardoConfig.h"
#include "api/app/SessaoAtivaMardoAPI.h"
#include "api/app/TravaPagamento.h"
#include "finance/cash/PeriodoFinanceiro.h"
#include "finance/cash/RegistradoraAtiva.h"
#include "foundation/data/Parametros.h"
#include "foundation/data/Query.h"
#include "foundation/data/SessaoAtiva.h"
#include "foundation/log/LogManager.h"
#include "foundation/util/Clock.h"
#include "foundation/util/ErrorList.h"
#include "foundation/util/Format.h"

#include <functional>
#include <future>
#include <memory>
#include <string>

namespace mardo {

namespace {

constexpr char kSituacaoRegistradora[] =
    "SELECT Situacao FROM TRegRegistradora WHERE Empresa = :Empresa AND IdRegistradora = :IdRegistradora";
constexpr char kRegistradorasAtivas[] =
    "SELECT COUNT(*) AS Quantidade, MIN(IdRegistradora) AS MenorId FROM TRegRegistradora "
    "WHERE Empresa = :Empresa AND Situacao = 1";
// Today is the program's clock, not the database server's CURRENT_DATE.
constexpr char kPeriodosAbertosDeHoje[] =
    "SELECT COUNT(*) AS Quantidade, MIN(Per.IdPeriodo) AS IdPeriodo, MIN(Per.IdRegistradora) AS IdRegistradora "
    "FROM TRegPeriodo Per JOIN TRegRegistradora Reg "
    "ON Reg.Empresa = Per.Empresa AND Reg.IdRegistradora = Per.IdRegistradora "
    "WHERE Per.Empresa = :Empresa AND Per.AberturaData = :Hoje AND Per.Status IN (1, 4) AND Reg.Situacao = 1";

// A query of the statement with the configured company bound; the caller binds the rest and opens it.
zyl::IQueryPtr ConsultaDaEmpresa(const char* sql) {
  zyl::IQueryPtr query = zyl::NewQuery();
  query->SetSQL(sql);
  query->ParamByName("Empresa").SetAsInteger(Configuracao().idEmpresa());
  return query;
}

// The wanted register, or the active register that replaces it, with the warning or error line that
// tells which.
int32_t EscolherRegistradoraDoPagamento(int32_t desejada, bool informada) {
  const bool desejadaAtiva = RegistradoraAtiva(desejada);
  // The wanted register active is chosen as it is: the others are counted only to replace it.
  const TRegistradorasAtivas ativas = desejadaAtiva ? TRegistradorasAtivas{} : RegistradorasAtivas();
  const int32_t escolhida = EscolherRegistradora(desejada, desejadaAtiva, ativas.Quantidade, ativas.MenorId);
  const char* origem = informada ? "informada" : "configurada";
  zyl::TLogger* log = zyl::RootLogger();
  if (escolhida <= 0) {
    log->ErrorFmt(
        "RegistradoraMardo: registradora %s %d ausente/inativa e nao ha registradora ativa; pagamento nao pode ser "
        "registrado.",
        origem, desejada);
  } else if (escolhida != desejada && ativas.Quantidade < 2) {
    log->WarnFmt("RegistradoraMardo: registradora %s %d ausente/inativa; usando a registradora ativa %d.", origem,
                 desejada, escolhida);
  } else if (escolhida != desejada) {
    log->WarnFmt(
        "RegistradoraMardo: registradora %s %d ausente/inativa; existem %d ativas; usando automaticamente a "
        "registradora %d para evitar pagamento sem registro.",
        origem, desejada, ativas.Quantidade, escolhida);
  }
  return escolhida;
}

// The process-wide active register; the session creates it when it has none.
vexa::TRegistradoraAtiva& RegistradoraDoProcesso() {
  if (vexa::TRegistradoraAtiva* ativa = vexa::RegistradoraAtivaSessao()) return *ativa;
  const std::shared_ptr<TSessaoAtivaMardoAPI> sessao = SessaoAtivaMardoAPI();
  if (!sessao) throw zyl::ZylException("Sessão do servidor não iniciada para registrar pagamento Mardo.");
  return sessao->GarantirRegistradora();
}

struct TAbertura {
  bool Aberto = false;
  zyl::TErrorList Erros;
};

// Runs on a thread of its own: its pooled connection carries no transaction of the caller, so the
// period is committed by its own insert. The record lives and dies on that thread, with its connection;
// the caller waits meanwhile, so `periodo` takes the opened period from here.
TAbertura AbrirSemTransacaoDoChamador(vexa::TPeriodoFinanceiro& periodo, int32_t idRegistradora, int32_t operador) {
  std::unique_ptr<vexa::TPeriodoFinanceiro> novo = zyl::NewRecord<vexa::TPeriodoFinanceiro>();
  novo->SetIdRegistradora(idRegistradora);
  novo->IdUsuarioPeriodo = operador;
  TAbertura abertura;
  abertura.Aberto = novo->Abrir(operador, zyl::TDateTime());
  abertura.Erros.Assign(novo->GetErrors());
  if (abertura.Aberto) {
    auto handler = periodo.OnChange;  // the caller's listener stays its own
    periodo.CopiarDe(*novo);
    periodo.OnChange = std::move(handler);
  }
  return abertura;
}

}  // namespace

int32_t RegistradoraConfigurada() {
  return zyl::Parametro(zyl::TParametroEnum::RegRegistradoraPadrao)->AsInteger();
}

bool RegistradoraAtiva(int32_t idRegistradora) {
  if (idRegistradora <= 0) return false;
  zyl::IQueryPtr query = ConsultaDaEmpresa(kSituacaoRegistradora);
  query->ParamByName("IdRegistradora").SetAsInteger(idRegistradora);
  query->Open();
  return !query->Eof() && query->FieldByName("Situacao").AsInteger() == 1;
}

TRegistradorasAtivas RegistradorasAtivas() {
  zyl::IQueryPtr query = ConsultaDaEmpresa(kRegistradorasAtivas);
  query->Open();
  return {query->FieldByName("Quantidade").AsInteger(), query->FieldByName("MenorId").AsInteger()};
}

int32_t EscolherRegistradora(int32_t desejada, bool desejadaAtiva, int32_t quantidadeAtivas, int32_t menorAtiva) {
  if (desejadaAtiva) return desejada;
  if (quantidadeAtivas > 0 && menorAtiva > 0) return menorAtiva;
  return 0;
}

vexa::TRegistradoraAtiva& AtivarRegistradora(int32_t idRegistradora) {
  TTravaPagamento trava;
  if (idRegistradora <= 0)
    throw zyl::ZylException("Nenhuma registradora ativa localizada para registrar o pagamento Mardo.");
  vexa::TRegistradoraAtiva& ativa = RegistradoraDoProcesso();
  if (ativa.GetIdRegistradora() != idRegistradora) {
    // Dropped first, so that not even a failed load leaves one register holding another's period.
    ativa.SetPeriodo(*zyl::NewRecord<vexa::TPeriodoFinanceiro>());
    ativa.Load(idRegistradora);
  }
  return ativa;
}

bool PeriodoAberto(vexa::TPeriodoFinanceiro& periodo, int32_t idRegistradora) {
  // The row is the period: found and loaded by one statement.
  return periodo.LocalizarUltimoAberto(Configuracao().idEmpresa(), idRegistradora) && periodo.EstaAberto();
}

TPeriodoDeHoje PeriodoUnicoDeHoje(vexa::TPeriodoFinanceiro& periodo) {
  zyl::IQueryPtr query = ConsultaDaEmpresa(kPeriodosAbertosDeHoje);
  query->ParamByName("Hoje").SetAsString(zyl::FormatDateTime("yyyy-mm-dd", zyl::Today()));
  query->Open();
  if (query->FieldByName("Quantidade").AsInteger() != 1) return {};
  periodo.Load(query->FieldByName("IdPeriodo").AsInteger());
  return {periodo.EstaAberto(), query->FieldByName("IdRegistradora").AsInteger()};
}

void AbrirPeriodo(vexa::TPeriodoFinanceiro& periodo, int32_t idRegistradora) {
  TTravaPagamento trava;
  int32_t operador = RegistradoraDoProcesso().IdUsuarioPadrao;
  if (operador == 0) operador = zyl::IdUsuarioSessao();
  TAbertura abertura =
      std::async(std::launch::async, AbrirSemTransacaoDoChamador, std::ref(periodo), idRegistradora, operador).get();
  periodo.GetErrors().Assign(abertura.Erros);
  if (!abertura.Aberto || periodo.IdPeriodo <= 0)
    throw zyl::ZylException(
        zyl::Format("Nao foi possivel abrir periodo na registradora %d para registrar pagamento Mardo. %s",
                    idRegistradora, abertura.Erros.GetText()));
}

int32_t ResolverPeriodo(int32_t idPeriodo, int32_t idRegistradora) {
  TTravaPagamento trava;
  std::unique_ptr<vexa::TPeriodoFinanceiro> periodo = zyl::NewRecord<vexa::TPeriodoFinanceiro>();

  if (idPeriodo > 0) {
    periodo->Load(idPeriodo);
    if (!periodo->EstaAberto())
      throw zyl::ZylException(zyl::Format("Periodo %d nao esta aberto para registrar pagamento Mardo.", idPeriodo));
    if (!RegistradoraAtiva(periodo->IdRegistradora))
      throw zyl::ZylException(zyl::Format("Registradora %d do periodo %d esta inativa para registrar pagamento Mardo.",
                                          periodo->IdRegistradora, idPeriodo));
    AtivarRegistradora(periodo->IdRegistradora).SetPeriodo(*periodo);
    return idPeriodo;
  }

  const bool informada = idRegistradora > 0;
  const int32_t escolhida =
      EscolherRegistradoraDoPagamento(informada ? idRegistradora : RegistradoraConfigurada(), informada);
  vexa::TRegistradoraAtiva& ativa = AtivarRegistradora(escolhida);
  if (!PeriodoAberto(*periodo, escolhida)) {
    TPeriodoDeHoje hoje;
    if (!informada) hoje = PeriodoUnicoDeHoje(*periodo);
    if (hoje.Aberto) {
      if (hoje.IdRegistradora != ativa.GetIdRegistradora()) AtivarRegistradora(hoje.IdRegistradora);
      zyl::RootLogger()->WarnFmt(
          "RegistradoraMardo: registradora configurada sem periodo aberto; usando periodo aberto %d da registradora "
          "ativa %d.",
          periodo->IdPeriodo, hoje.IdRegistradora);
    } else {
      AbrirPeriodo(*periodo, escolhida);
    }
  }
  if (periodo->IdPeriodo <= 0)
    throw zyl::ZylException(
        zyl::Format("Nao foi possivel determinar um periodo aberto valido na registradora %d para o pagamento Mardo.",
                    ativa.GetIdRegistradora()));
  ativa.SetPeriodo(*periodo);
  return periodo->IdPeriodo;
}

}  // namespace mardo
