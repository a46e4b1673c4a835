/*
 * Loads, stores, deletes and exports the transport data of one fiscal document, as a subclass of
 * the layout's transp group. The document pointer supplies the Empresa and IdNota key that every
 * statement binds. Its model and destination operation decide what MontarTransporte exports.
 * Carregar fills the inherited fields and four own ids from TNFETransp, then reads trailers,
 * volumes and each volume's seals from the child tables. Gravar writes the same data back with
 * fresh 1..n ids, and Excluir removes it. The header row stores the summed weights of the volumes.
 */
#include "fiscal/satellites/DFeTransporte.h"

#include "catalog/Campos.h"
#include "foundation/data/ValoresSql.h"
#include "foundation/util/Strings.h"
#include "foundation/util/Utf8.h"

#include <array>

namespace vexa {

namespace {

// Every statement is keyed on Empresa and IdNota, bound by name from the value lists built in the
// methods below.
constexpr char kSelectTransp[] = "SELECT * FROM TNFETransp WHERE Empresa = :Empresa AND IdNota = :IdNota";
// Ordered by IdReboque, so trailers load in the order Gravar numbered them, which is 1..n in list
// order.
constexpr char kSelectReboques[] =
    "SELECT * FROM TNFETransp_Reboque WHERE Empresa = :Empresa AND IdNota = :IdNota ORDER BY IdReboque";
constexpr char kSelectVolumes[] =
    "SELECT * FROM TNFETransp_Vol WHERE Empresa = :Empresa AND IdNota = :IdNota ORDER BY IdVolume";
// Seals are read one volume at a time, so this query also binds IdVolume.
constexpr char kSelectLacres[] =
    "SELECT * FROM TNFETransp_Vol_Lacre WHERE Empresa = :Empresa AND IdNota = :IdNota AND IdVolume = :IdVolume "
    "ORDER BY IdLacre";
// The vehicle parameters are named :Placa, :PlacaUF and :RNTC, while their columns are
// VeicTransp_Placa, VeicTransp_UF and VeicTransp_RNTC; Gravar's value list must use the parameter
// names.
constexpr char kInsertTransp[] =
    "INSERT INTO TNFETransp (Empresa, IdNota, modFrete, TipoTransporte, TTPesoB, TTPesoL, IdTransportadora, "
    "IdCidadeIcmsRet, IdMunicipio, xEnder, xMun, UF, IE, CNPJCPF, xNome, CFOP, CMunFG, vServ, vBcRET, pIcmsRET, "
    "vIcmsRET, VeicTransp_Placa, VeicTransp_UF, VeicTransp_RNTC, Balsa, Vagao) VALUES (:Empresa, :IdNota, :modFrete, "
    ":TipoTransporte, :TTPesoB, :TTPesoL, :IdTransportadora, :IdCidadeIcmsRet, :IdMunicipio, :xEnder, :xMun, :UF, "
    ":IE, :CNPJCPF, :xNome, :CFOP, :CMunFG, :vServ, :vBcRET, :pIcmsRET, :vIcmsRET, :Placa, :PlacaUF, :RNTC, :Balsa, "
    ":Vagao)";
constexpr char kInsertReboque[] =
    "INSERT INTO TNFETransp_Reboque (Empresa, IdNota, IdReboque, Placa, UFPlaca, RNTC) VALUES (:Empresa, :IdNota, "
    ":IdReboque, :Placa, :UFPlaca, :RNTC)";
constexpr char kInsertVolume[] =
    "INSERT INTO TNFETransp_Vol (Empresa, IdNota, IdVolume, qVol, esp, Marca, nVol, PesoL, PesoB) VALUES (:Empresa, "
    ":IdNota, :IdVolume, :qVol, :esp, :Marca, :nVol, :PesoL, :PesoB)";
constexpr char kInsertLacre[] =
    "INSERT INTO TNFETransp_Vol_Lacre (Empresa, IdNota, IdVolume, IdLacre, nLacre) VALUES (:Empresa, :IdNota, "
    ":IdVolume, :IdLacre, :nLacre)";
// Children first.
constexpr std::array<const char*, 4> kExcluir{
    "DELETE FROM TNFETransp_Vol_Lacre WHERE Empresa = :Empresa AND IdNota = :IdNota",
    "DELETE FROM TNFETransp_Vol WHERE Empresa = :Empresa AND IdNota = :IdNota",
    "DELETE FROM TNFETransp_Reboque WHERE Empresa = :Empresa AND IdNota = :IdNota",
    "DELETE FROM TNFETransp WHERE Empresa = :Empresa AND IdNota = :IdNota"};

// Compared with the document's GetModelo in MontarTransporte; kInterestadual is compared with
// GetDestOperacao there.
constexpr int32_t kModeloNFCe = 65;
constexpr uint8_t kInterestadual = 1;

// A carrier's text as the layout takes it: at most 60 characters, trimmed, without accents.
std::string TextoTransportadora(const std::string& texto) {
  // Cuts first, then strips accents and trims, so leading spaces count toward the 60 and a trimmed
  // result can be shorter. xNome does not pass through here and keeps its full length.
  return zyl::Trim(zyl::RemoveAccents(zyl::Utf8Left(texto, 60)));
}

}  // namespace

// Reads with one query object that is reopened for each table. q refers to that same object, so it
// always shows the latest result.
void TDFeTransporte::Carregar() {
  const zyl::TValoresSql chave{{"Empresa", zyl::Variant(documento_->GetEmpresa())},
                               {"IdNota", zyl::Variant(documento_->GetIdNota())}};
  zyl::IQueryPtr query = zyl::NewQuery();
  zyl::AbrirComValores(*query, kSelectTransp, chave);
  // With no header row it returns before touching anything, trailers and volumes included, so they
  // keep whatever values they already had.
  if (query->Eof()) return;
  zyl::IDataSet& q = *query;
  modFrete = InteiroCampo(q, "modFrete", 9);
  TipoTransporte = InteiroCampo(q, "TipoTransporte", -1);
  IdTransportadora = InteiroCampo(q, "IdTransportadora");
  IdCidadeIcmsRet = InteiroCampo(q, "IdCidadeIcmsRet");
  IdMunicipio = InteiroCampo(q, "IdMunicipio");
  transporta_xEnder = TextoCampo(q, "xEnder");
  transporta_xMun = TextoCampo(q, "xMun");
  transporta_UF = TextoCampo(q, "UF");
  transporta_IE = TextoCampo(q, "IE");
  transporta_CNPJCPF = TextoCampo(q, "CNPJCPF");
  transporta_xNome = TextoCampo(q, "xNome");
  retTransp.CFOP = TextoCampo(q, "CFOP");
  retTransp.cMunFG = InteiroCampo(q, "CMunFG");
  retTransp.vServ = RealCampo(q, "vServ");
  retTransp.vBCRet = RealCampo(q, "vBcRET");
  retTransp.pICMSRet = RealCampo(q, "pIcmsRET");
  retTransp.vICMSRet = RealCampo(q, "vIcmsRET");
  veicTransp_placa = TextoCampo(q, "VeicTransp_Placa");
  veicTransp_UF = TextoCampo(q, "VeicTransp_UF");
  veicTransp_RNTC = TextoCampo(q, "VeicTransp_RNTC");
  balsa = TextoCampo(q, "Balsa");
  vagao = TextoCampo(q, "Vagao");

  // Cleared before appending, because a second Carregar would otherwise add the rows again.
  reboque.clear();
  zyl::AbrirComValores(*query, kSelectReboques, chave);
  for (; !query->Eof(); query->Next())
    reboque.push_back({TextoCampo(q, "Placa"), TextoCampo(q, "UFPlaca"), TextoCampo(q, "RNTC")});

  vol.clear();
  // Runs parallel to vol: idsVolume[i] is the stored IdVolume of vol[i]. The seal query uses it
  // instead of i+1, so stored ids need not be consecutive.
  std::vector<int32_t> idsVolume;
  zyl::AbrirComValores(*query, kSelectVolumes, chave);
  for (; !query->Eof(); query->Next()) {
    nfe::TVol v;
    v.qVol = InteiroCampo(q, "qVol");
    v.esp = TextoCampo(q, "esp");
    v.marca = TextoCampo(q, "Marca");
    v.nVol = TextoCampo(q, "nVol");
    v.pesoL = RealCampo(q, "PesoL");
    v.pesoB = RealCampo(q, "PesoB");
    vol.push_back(v);
    idsVolume.push_back(InteiroCampo(q, "IdVolume"));
  }
  // Seals are read in a second pass because opening kSelectLacres on the shared query would
  // replace the volume result being walked.
  for (size_t i = 0; i < vol.size(); ++i) {
    zyl::TValoresSql doVolume = chave;
    doVolume.emplace_back("IdVolume", zyl::Variant(idsVolume[i]));
    zyl::AbrirComValores(*query, kSelectLacres, doVolume);
    for (; !query->Eof(); query->Next()) vol[i].lacres.push_back(TextoCampo(q, "nLacre"));
  }
}

// Issues only INSERTs; rows already stored under the key stay, and removing them is Excluir's job.
void TDFeTransporte::Gravar() {
  const zyl::TValoresSql chave{{"Empresa", zyl::Variant(documento_->GetEmpresa())},
                               {"IdNota", zyl::Variant(documento_->GetIdNota())}};
  zyl::IQueryPtr query = zyl::NewQuery();
  zyl::TValoresSql valores = chave;
  // modFrete is bound as its decimal text, e.g. 9 becomes "9". The weight totals come from the
  // volumes, e.g. pesoB values of 10.5 and 4.5 give a TTPesoB of 15.
  valores.insert(valores.end(), {{"modFrete", zyl::Variant(std::to_string(modFrete))},
                                 {"TipoTransporte", zyl::Variant(TipoTransporte)},
                                 {"TTPesoB", zyl::Variant(PesoBrutoTotal())},
                                 {"TTPesoL", zyl::Variant(PesoLiquidoTotal())},
                                 {"IdTransportadora", zyl::Variant(IdTransportadora)},
                                 {"IdCidadeIcmsRet", zyl::Variant(IdCidadeIcmsRet)},
                                 {"IdMunicipio", zyl::Variant(IdMunicipio)},
                                 {"xEnder", zyl::Variant(transporta_xEnder)},
                                 {"xMun", zyl::Variant(transporta_xMun)},
                                 {"UF", zyl::Variant(transporta_UF)},
                                 {"IE", zyl::Variant(transporta_IE)},
                                 {"CNPJCPF", zyl::Variant(transporta_CNPJCPF)},
                                 {"xNome", zyl::Variant(transporta_xNome)},
                                 {"CFOP", zyl::Variant(retTransp.CFOP)},
                                 {"CMunFG", zyl::Variant(retTransp.cMunFG)},
                                 {"vServ", zyl::Variant(retTransp.vServ)},
                                 {"vBcRET", zyl::Variant(retTransp.vBCRet)},
                                 {"pIcmsRET", zyl::Variant(retTransp.pICMSRet)},
                                 {"vIcmsRET", zyl::Variant(retTransp.vICMSRet)},
                                 {"Placa", zyl::Variant(veicTransp_placa)},
                                 {"PlacaUF", zyl::Variant(veicTransp_UF)},
                                 {"RNTC", zyl::Variant(veicTransp_RNTC)},
                                 {"Balsa", zyl::Variant(balsa)},
                                 {"Vagao", zyl::Variant(vagao)}});
  zyl::ExecutarComValores(*query, kInsertTransp, valores);
  // Trailer ids restart at 1 on each save and follow list order; the ids that Carregar read are
  // not kept.
  int32_t idReboque = 0;
  for (const nfe::TVeiculoTransp& r : reboque) {
    zyl::TValoresSql linha = chave;
    linha.insert(linha.end(), {{"IdReboque", zyl::Variant(++idReboque)},
                               {"Placa", zyl::Variant(r.placa)},
                               {"UFPlaca", zyl::Variant(r.UF)},
                               {"RNTC", zyl::Variant(r.RNTC)}});
    zyl::ExecutarComValores(*query, kInsertReboque, linha);
  }
  int32_t idVolume = 0;
  for (const nfe::TVol& v : vol) {
    zyl::TValoresSql linha = chave;
    linha.insert(linha.end(), {{"IdVolume", zyl::Variant(++idVolume)},
                               {"qVol", zyl::Variant(v.qVol)},
                               {"esp", zyl::Variant(v.esp)},
                               {"Marca", zyl::Variant(v.marca)},
                               {"nVol", zyl::Variant(v.nVol)},
                               {"PesoL", zyl::Variant(v.pesoL)},
                               {"PesoB", zyl::Variant(v.pesoB)}});
    zyl::ExecutarComValores(*query, kInsertVolume, linha);
    // Seal numbers restart for each volume and reuse the volume's just-incremented id, e.g.
    // volumes with 2 and 1 seals give the pairs (1,1), (1,2) and (2,1).
    int32_t idLacre = 0;
    for (const std::string& lacre : v.lacres) {
      zyl::TValoresSql doLacre = chave;
      doLacre.insert(doLacre.end(), {{"IdVolume", zyl::Variant(idVolume)},
                                     {"IdLacre", zyl::Variant(++idLacre)},
                                     {"nLacre", zyl::Variant(lacre)}});
      zyl::ExecutarComValores(*query, kInsertLacre, doLacre);
    }
  }
}

void TDFeTransporte::Excluir() {
  zyl::IQueryPtr query = zyl::NewQuery();
  // Runs the four deletes in the array's order, each bound to the document's key; a document with
  // no rows simply deletes nothing.
  for (const char* sql : kExcluir)
    zyl::ExecutarComValores(
        *query, sql,
        {{"Empresa", zyl::Variant(documento_->GetEmpresa())}, {"IdNota", zyl::Variant(documento_->GetIdNota())}});
}

// An empty volume list gives 0; Gravar stores this sum as TTPesoB, and PesoLiquidoTotal's sum as
// TTPesoL.
double TDFeTransporte::PesoBrutoTotal() const {
  double total = 0;
  for (const nfe::TVol& v : vol) total += v.pesoB;
  return total;
}

double TDFeTransporte::PesoLiquidoTotal() const {
  double total = 0;
  for (const nfe::TVol& v : vol) total += v.pesoL;
  return total;
}

// Always exports the carrier fields after normalising them: CNPJCPF reduced to digits, xNome
// without accents, address and city through TextoTransportadora, and IE and UF as stored.
void TDFeTransporte::MontarTransporte(nfe::TTransp& transp) const {
  transp.modFrete = modFrete;
  transp.transporta_CNPJCPF = zyl::OnlyDigits(transporta_CNPJCPF);
  transp.transporta_xNome = zyl::RemoveAccents(transporta_xNome);
  transp.transporta_IE = transporta_IE;
  transp.transporta_xEnder = TextoTransportadora(transporta_xEnder);
  transp.transporta_xMun = TextoTransportadora(transporta_xMun);
  transp.transporta_UF = transporta_UF;
  // Clears the conditional parts first, so a transp filled for an earlier document does not keep
  // them when the early returns skip the copies.
  transp.retTransp = {};
  transp.veicTransp_placa.clear();
  transp.veicTransp_UF.clear();
  transp.veicTransp_RNTC.clear();
  transp.reboque.clear();
  // The model check comes first, so an NFC-e gets neither withheld ICMS nor vehicle data whatever
  // its operation. An interstate document of another model still gets retTransp.
  if (documento_->GetModelo() == kModeloNFCe) return;
  transp.retTransp = retTransp;
  if (documento_->GetDestOperacao() == kInterestadual) return;
  transp.veicTransp_placa = veicTransp_placa;
  transp.veicTransp_UF = veicTransp_UF;
  transp.veicTransp_RNTC = veicTransp_RNTC;
  transp.reboque = reboque;
}

// Volumes are exported separately; MontarTransporte leaves vol untouched.
void TDFeTransporte::MontarVolumes(nfe::TTransp& transp) const {
  transp.vol = vol;
}

void TDFeTransporte::AssignTo(TDFeTransporte& destino) const {
  // Copies the whole inherited group through the base-class reference, then the four own ids.
  // documento_ is not copied, so destino stays bound to its own document.
  static_cast<nfe::TTransp&>(destino) = static_cast<const nfe::TTransp&>(*this);
  destino.TipoTransporte = TipoTransporte;
  destino.IdTransportadora = IdTransportadora;
  destino.IdCidadeIcmsRet = IdCidadeIcmsRet;
  destino.IdMunicipio = IdMunicipio;
}

}  // namespace vexa
