#pragma once

// Every tax of one item of an order or of a fiscal document (TEstProdutoMovimentoTributos): the item's
// NF-e tax group, the interstate difference (DIFAL), the taxes withheld at source and the telecom funds,
// and the approximate tax burden shown to the consumer; with the calculations that order and document
// items run on them. One row per item, keyed by the company and the item's stock movement or its document
// and sequence: saving again rewrites that row.

#include "catalog/taxes/DIFAL.h"
#include "foundation/data/ActiveRecord.h"
#include "foundation/util/Currency.h"
#include "foundation/util/DateTime.h"
#include "platform/nfe/Codes.h"
#include "platform/nfe/Imposto.h"
#include "platform/nfe/Item.h"

#include <cstdint>
#include <string>

namespace vexa {

class TNCM;

// The approximate tax burden: rates in percent and the values they give.
struct TTotaisTributos {
  double pFederal = 0;
  double pMunicipal = 0;
  double pEstadual = 0;
  double vFederal = 0;
  double vMunicipal = 0;
  double vEstadual = 0;

  double vTotal() const { return vFederal + vEstadual + vMunicipal; }
  void Assign(const TTotaisTributos& outro) { *this = outro; }
  bool operator==(const TTotaisTributos&) const = default;
  // The rates of the NCM (exception 0): the federal one for imported or national goods, the state and the
  // municipal one. An NCM that is not registered changes nothing.
  void CarregarPercentuais(const std::string& ncm, bool importado);
  // The same from a record already read.
  void AtribuirPercentuais(const TNCM& registro, bool importado);
};

// A tax withheld at source, or a telecom fund: base, rate, value.
struct TTributoRetido {
  double vBC = 0;
  double Aliquota = 0;
  double Valor = 0;

  bool operator==(const TTributoRetido&) const = default;
};

struct TTributosRetidos {
  TTributoRetido FUST;
  TTributoRetido FUNTTEL;
  TTributoRetido PIS;
  TTributoRetido COFINS;
  TTributoRetido CSLL;
  TTributoRetido IRRF;
  TTributoRetido PREV;  // social security

  bool operator==(const TTributosRetidos&) const = default;
};

class TTributacaoItem : public zyl::TActiveRecord {
public:
  using TActiveRecord::TActiveRecord;

  int32_t IdMovimento = 0;  // the item's stock movement
  int32_t IdSequencia = 0;  // the item's sequence in its fiscal document
  // The issuer's regime: whether the ICMS situation is a CST or a CSOSN.
  nfe::TRegTrib RegTrib = nfe::TRegTrib::RTSimplesNacional;
  zyl::Currency TotalLiquido;  // the item's net value, base of every calculation here
  zyl::Currency Outras;        // the item's other charges
  std::string CFOP;
  bool TribInfManual = false;  // the approximate burden was typed by the user
  nfe::TImposto Imposto;
  TTotaisTributos Tributos;
  int32_t IdPedido = 0;
  int32_t IdDFe = 0;  // the fiscal document (column IdNota)
  double pDevol = 0;  // percentage of goods returned
  double vIPIDevol = 0;
  TDIFAL DIFAL;
  TTributosRetidos TributosRetidos;

  // RegTrib from the current company's regime (the normal regime, CRT 2, or else the simplified one);
  // the tax group with national origin and CSOSN "900".
  void Initialize() override;

  // The row of the current company for that movement; no row leaves the record as it was.
  void CarregarPorMovimento(int32_t idMovimento);
  // The row of the current company for that document item; no row leaves the record as it was.
  void CarregarPorNota(int32_t idNota, int32_t sequencia);
  // Every column but the company and the amounts computed from others (the two DIFAL bases, the amount
  // to collect). The stored regime is kept: it tells which of the CST and CSOSN columns was written.
  void LoadFromDataSet(zyl::IDataSet& dataSet) override;
  // Writes the row of the current company, movement, document and sequence, updating it when it exists.
  // Only the regime's ICMS situation column, the DIFAL detail only when the item has DIFAL, and only the
  // federal part of a burden typed by hand are written; the columns left out are emptied.
  bool Save() override;
  // The taxes of an item of an NF-e: regime by its CSOSN (none: the normal regime), other charges, CFOP,
  // quantity times unit value as the net value, and a copy of its tax group.
  void CarregarDoItemNFe(const nfe::TItemNFe& item);
  // The keys, regime, CFOP, other charges, returns, tax group, burden, DIFAL and withheld taxes; not the
  // net value.
  void Assign(const TActiveRecord& source) override;
  zyl::TPrimaryKey GetPrimaryKey() const override;
  std::string TableName() const override { return "TEstProdutoMovimentoTributos"; }

  // The ICMS situation: the CSOSN text under the simplified regime, else the CST text.
  std::string GetCST() const;

  // Own ICMS: base reduced by pRedBC and pICMS on it, for the CSTs that carry it (normal regime) or CSOSN
  // "900"; 0 otherwise or without a rate.
  void CalcularICMS();
  // ICMS by substitution: the base with its MVA and reduction at pICMSST, less the own ICMS; for the CSTs
  // and CSOSNs that carry it, 0 otherwise or without a rate. Never negative.
  void CalcularICMSST();
  // Monophasic fuel ICMS per quantity (CST "02", "15", "61"), kept at four decimals.
  void CalcularICMSMonofasico();
  // The NCM's burden rates applied to the net value, each value to cents, and their sum in vTotTrib.
  void CalcularTributosAproximados(const std::string& ncm, bool importado);
  // The same with the NCM already read; none gives no rates.
  void CalcularTributosAproximados(const TNCM* ncm, bool importado);

  // The destination state's share of the interstate difference in the clock's year: 20 in 2015, 40 in
  // 2016, 60 in 2017, 80 in 2018, else 100.
  static zyl::Currency PercentualPartilhaDIFAL();
  // Base and rate as given; the value given when above 0, else base × rate / 100 to cents (ABNT rounding).
  static void PreencherTributoRetido(TTributoRetido& tributo, double base, double aliquota, double valor);
  // The current company's ISSQN rate of the date's month: its latest entry in that month, 0 without one.
  static double PercentualISSQNDoMes(zyl::TDateTime data);

private:
  // Opens the bound query; its first row, when there is one, fills the record.
  void CarregarPrimeiraLinha(zyl::IQuery& query);
};

}  // namespace vexa
