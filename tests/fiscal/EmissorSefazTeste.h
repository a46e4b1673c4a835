#pragma once

// What the fixtures of documents sent to the fake authority share: the issuer's client certificate, an issuer
// in São Paulo, the NFC-e settings of homologation and a sale of two dishes.

#include "catalog/parties/DadosEmpresaAtual.h"
#include "fiscal/documents/NotaFiscal.h"
#include "tests/support/ConfiguracoesTeste.h"
#include "tests/support/SefazFalsa.h"
#include "tests/support/SessaoTeste.h"
#include "tests/support/TestDatabase.h"

#include <fstream>
#include <memory>
#include <string>

namespace vexa::teste {

class EmissorSefazTest : public mardo::test::SessaoComParametrosTest {
protected:
  static constexpr const char* kSenhaPfx = "senha-do-pfx";

  // The PFX of a client certificate of that subject (the fake authority's CA signs it), written under that
  // name in the temporary folder; its path.
  static std::string PfxCliente(const std::string& nome, const std::string& sujeito) {
    std::string arquivo = mardo::test::TempDir() + "/" + nome;
    const auto& ca = mardo::test::TSefazFalsa().Autoridade();
    std::ofstream(arquivo, std::ios::binary) << ca.Pfx(ca.Cliente(sujeito), kSenhaPfx);
    return arquivo;
  }

  // The fake authority's CA as the one trusted and, for the NFC-e, the QR code and consultation addresses of
  // São Paulo in homologation.
  static void ConfiancaNaSefaz(mardo::test::TConfiguracoesTeste& configuracoes, const mardo::test::TSefazFalsa& sefaz,
                               bool nfce) {
    configuracoes.Definir("NFeWebServices", "ArquivoCA", sefaz.Autoridade().CA().CertFile);
    if (!nfce) return;
    configuracoes.Definir("NFCe", "UrlQrCode_SP_2", "https://www.homologacao.nfce.fazenda.sp.gov.br/qrcode");
    configuracoes.Definir("NFCe", "UrlConsulta_SP_2", "https://www.homologacao.nfce.fazenda.sp.gov.br/consulta");
  }

  // São Paulo (city 1) and company 1 in it, CNPJ 11.222.333/0001-81, made the current company.
  static void EmissorEmSaoPaulo(const std::string& razaoSocial, const std::string& fantasia, const std::string& crt,
                                const std::string& rua) {
    Exec(
        "INSERT INTO TGerCidade (IdCidade, Nome, CodigoIBGE, UF, IdPais) VALUES (1, 'SAO PAULO', 3550308, 'SP', "
        "1058)");
    Exec(
        "INSERT INTO TGerEmpresa (Codigo, RazaoSocial, NomeFantasia, CpfCnpj, RGIE, CRT, Endereco, Numero, "
        "Bairro, IdCidade, CEP) VALUES (1, '" +
        razaoSocial + "', '" + fantasia + "', '11.222.333/0001-81', '111222333444', '" + crt + "', '" + rua +
        "', '100', 'CENTRO', 1, '01001000')");
    TDadosEmpresaAtual empresa;
    empresa.UF = "SP";
    empresa.CpfCnpj = "11222333000181";
    SetDadosEmpresaAtual(empresa);
  }

  // NFC-e of series 1, layout 4.00, in homologation, signed with that PFX, with the CSC of the tests.
  static void ParametrosNFCe(const std::string& pfx) {
    Parametro(zyl::TParametroEnum::NFCeAgruparItens, false);
    Parametro(zyl::TParametroEnum::NFCeSerie, 1);
    Parametro(zyl::TParametroEnum::NfeAmbiente, 2);
    Parametro(zyl::TParametroEnum::NfceVersao, 4.0);
    Parametro(zyl::TParametroEnum::DFeArquivoPFX, pfx);
    Parametro(zyl::TParametroEnum::DFeCertificadoSenha, kSenhaPfx);
    Parametro(zyl::TParametroEnum::NfeIdToken, "000001");
    Parametro(zyl::TParametroEnum::NfeToken, "CSC-DE-TESTE-0123456789");
  }

  // Two dishes (products 101 and 102), two of each at 1.50.
  static void DoisPratos(TNotaFiscal& nota) {
    for (int i = 1; i <= 2; ++i) {
      auto item = std::make_unique<TItemNota>(&nota);
      item->Produto.IdProduto = 100 + i;
      item->Produto.Descricao = "PRATO " + std::to_string(i);
      item->Produto.Embalagem = {"UN", 1};
      item->Produto.NCM = "21069090";
      item->ProdutoPrincipal.Unidade = {"UN", 1};
      item->Qtde = 2;
      item->Unitario = 1.5;
      nota.AdicionarItem(std::move(item));
    }
  }
};

}  // namespace vexa::teste
