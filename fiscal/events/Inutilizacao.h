#pragma once

// The declaration that a range of NF-e or NFC-e numbers of a series will never be used, sent to the
// authority and kept in TNFEInutilizacao with its answer, accepted or not. A declaration already
// accepted is never sent again; when a single number is voided, its document is marked voided.

#include "fiscal/documents/DocumentoFiscal.h"
#include "fiscal/participants/DFeConfiguracoes.h"
#include "foundation/data/ActiveRecord.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vexa {

class TInutilizacao : public zyl::TActiveRecord {
public:
  // The largest range one declaration may cover.
  static constexpr int32_t kMaximoNumeros = 10000;
  // Codes of the error list.
  enum TCodigoErro : int32_t {
    ErroFaixaInvertida = 1,
    ErroJustificativa = 2,
    ErroTransmissao = 3,
    ErroNotasNaFaixa = 4,
    ErroJaInutilizada = 5,
    ErroFaixaLonga = 6
  };

  // The session's company and its CNPJ, this year, model 55, series 1.
  explicit TInutilizacao(zyl::TCreateKey key);
  ~TInutilizacao() override;

  int32_t Empresa = 0;
  int32_t IdInutilizacao = 0;
  int32_t Ano = 0;
  std::string CNPJ;
  int32_t Modelo = 55;
  int32_t Serie = 1;
  int32_t NumeroInicial = 0;
  int32_t NumeroFinal = 0;
  std::string Justificativa;
  TProtocoloSEFAZ Protocolo;

  // The company's fiscal configuration (made for model 65; switched to Modelo when sending).
  TDFeConfiguracoes& Configuracao();

  // 0 does nothing; no row raises ERecordNotFound "Inutilização <id> não localizada!".
  void Load(int64_t id) override;
  // No row raises ERecordNotFound "Inutilização de protcolo (<p>) não encotrada!"; the protocol is bound.
  void LoadByProtocolo(const std::string& protocolo);
  // The declaration of that protocol, or null.
  static std::unique_ptr<TInutilizacao> BuscarPorProtocolo(const std::string& protocolo);
  void LoadFromDataSet(zyl::IDataSet& dataSet) override;
  // Validates (EValidationError), then inserts a new declaration or updates a stored one.
  bool Save() override;
  void Excluir();
  // The range, the count, the justification, documents in the range (a range of several numbers) and, for
  // a new declaration, any overlap with a stored one; codes 1, 6, 2, 4, 5.
  bool Validate() override;
  zyl::TPrimaryKey GetPrimaryKey() const override;
  std::string TableName() const override { return "TNFEInutilizacao"; }
  // "Inutilização de 1 a 5, Série 1, Modelo 55, Ano 2025".
  std::string ToString() const override;
  void AssignTo(zyl::TActiveRecord& target) const override;

  // 102, 256 and 563 mean the numbers are void.
  bool Homologada() const;
  // Sends the request and reads the answer; refusals and failures go to the error list (codes 3, 4, 5).
  virtual void Transmitir(TProtocoloSEFAZ& protocolo);
  // The whole voiding: validated, sent, saved whatever the answer; true when the numbers are void.
  virtual bool Inutilizar();

  // The numbers of the range inside some stored declaration of the session's company, ascending.
  static std::vector<int32_t> NumerosInutilizados(int32_t serie, int32_t modelo, int32_t inicial, int32_t final);
  // True when a stored declaration of the session's company shares a number with the range.
  static bool ExisteInutilizacaoNaFaixa(int32_t serie, int32_t modelo, int32_t inicial, int32_t final);

private:
  std::unique_ptr<TDFeConfiguracoes> configuracao_;
};

}  // namespace vexa
