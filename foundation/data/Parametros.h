#pragma once

// The ERP's numbered system parameters, rows of TGerParametros shared with the desktop programs. A set
// (TParametros) holds all 715 of them for one company, one user and one workstation; each parameter is read
// from the database on its first use and written back on its own. The definitions (name, default, scope,
// description) are one table, in ParametrosDefinicao.cpp, in the order of TParametroEnum.
//
// Threads: request threads read the session's set while the main thread reloads it (another process said
// "EVT_PARAMETROS_ATUALIZADOS"). A reload swaps in a new snapshot of fresh parameters; a parameter already
// handed out keeps the value it had, and each parameter guards its own state.
//
// Values travel as text. Decimal values are written with a comma ("1234,56"), as the desktop programs keep
// them, and read with a comma as decimal separator and points as thousands.

#include "foundation/util/Exception.h"
#include "foundation/util/Variant.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <vector>

namespace zyl {

// A default of a kind no parameter can have.
ZYL_DECLARE_EXCEPTION(ETipoParametroNaoSuportado, ZylException);
// A parameter number outside the table, or the session's set asked for before it exists.
ZYL_DECLARE_EXCEPTION(EParametroInvalido, ZylException);

enum class TParametroEnum : uint16_t {
  GerCaixaPadrao,
  GerMostraClientesAniversariantes,
  GerZoomCrystal,
  GerPastaPadraoExportacaoRelatorios,
  GerEstoqueNegativo,
  EstControlaEstoque,
  EstSubGrupoPadrao,
  EstClassePadrao,
  EstMarcaPadrao,
  GerControlaEstContabil,
  GerIdCidadePadrao,
  GerPastaArquivos,
  GerIdScriptRelease,
  GerVersaoDoRelease,
  GerIntervaloNotificacao,
  GerMulta,
  GerJuros,
  GerJurosCarencia,
  GerJurosTipo,
  GerVersaoTabelaCidade,
  GerAtivaNumLock,
  GerConfirmaSaida,
  EmailEndereco,
  EmailSenha,
  EmailNome,
  EmailServidor,
  EmailAutentica,
  EmailProtoCript,
  EmailPorta,
  EmailResponderPara,
  EmailAssinatura,
  EmailEnviaCopiaParaMim,
  SHOUltAtualizacaoDeClientes,
  EstAlmoxPadrao,
  CtaDeposito,
  CtaTransfCheque,
  CtaBaixaBoleto,
  CtaDevolucaoCheque,
  CtaRecibo,
  CtaCreditoSolicitaCentroDeCusto,
  CtaCreditoSolicitaPatrimonio,
  CtaCreditoSolicitaCliente,
  CtaCreditoSolicitaOrigem,
  CtaCreditoSolicitaColaborador,
  PagOperacaoPadrao,
  PagOperacaoPadraoTroco,
  PagTipoDocumentoPadrao,
  PagChecaDuplicidadeDeDocumento,
  PagIdMultiplosFornecedores,
  PagPermiteBaixaMultiplosFornecedores,
  PagLancamentoUnicoColaborador,
  RecOperacaoPadrao,
  RecOperacaoPadraoTroco,
  RecPelaRegistradora,
  RecControlaNumAutorizacaoCartao,
  RecTipoDocumentoPadrao,
  RecClienteCredito,
  RecDescontoMaximoPDV,
  RecControlaDescontoMaximo,
  RecDescontoMaximoJurosMultaPadrao,
  RecDescontoMaximoCapitalPadrao,
  RecEditaJurosMulta,
  RecUtilizaIndice,
  RecDescontoMaximoEspecial,
  RecDescontoMaximoJurosMulta,
  RecDescontoMaximoCapital,
  RecOperacaoFinanceiraBaixaConciliacao,
  RecOperacaoFinanceiraTaxaConciliacao,
  RecOperacaoFinanceiraTaxaAntecipacao,
  VdaVendedorPadrao,
  VdaClienteConsumidor,
  VdaCondicaoPadrao,
  VdaNaturezaPadrao,
  VdaProdutoGenerico,
  VdaRepetirMesmoItem,
  VdaAutoSelecionarVariacaoUnica,
  VdaModeloFechamento,
  VdaCrediario30Dias,
  VdaClienteObrigatorio,
  VdaEditaPrecoProduto,
  VdaEditaPrecoServico,
  VdaTamanhoCodigoBalanca,
  VdaUsaProdutoBalanca,
  VdaUsaBalancaCheckOut,
  VdaLePesoAutomaticamente,
  VdaChequeVistaLibComissao,
  VdaChequePrazoLibComissao,
  VdaCartaoDebitoLibComissao,
  VdaCartaoCreditoLibComissao,
  VdaDescontaComissoes,
  VdaFocaQuantidadeItem,
  FidSolicitaDocumento,
  VdaTipoFidelidade,
  VdaPercCreditoVendaVista,
  VdaPercCreditoVendaPrazo,
  VdaMaxDiasDeAtrasoFidelidade,
  VdaValorDoPontoVendaVista,
  VdaValorDoPontoVendaPrazo,
  VdaCrediarioLibFidelidade,
  VdaChequeVistaLibFidelidade,
  VdaChequePrazoLibFidelidade,
  VdaCartaoDebitoLibFidelidade,
  VdaCartaoCreditoLibFidelidade,
  VdaInformarPlaca,
  VdaProcessoCircular,
  VdaSolicitaVendedor,
  VdaSolicitaVendedorExterno,
  VdaSolicitaComprador,
  VdaSolicitaEndEntrega,
  VdaPermiteInformarComissao,
  VdaRegistraVendaSemFinanceiro,
  VdaCondicionalSolicitaFinanceiro,
  VdaCondicionalNatPadraoRetorno,
  VdaCondicionalNatPadraoFaturamento,
  VdaCancelaPedidoAutomatico,
  VdaEmiteRecibo,
  VdaEmiteTroca,
  VdaLimpaDescontoCondicao,
  VdaDescontoNoItem,
  VdaMostraCusto,
  VdaMostraDesconto,
  VdaPermiteDescontoServico,
  VdaPermiteDescontoTerceiros,
  VdaPermiteDescontoItemPromocao,
  VdaPermiteAcrescimo,
  VdaAcrescimoNoItem,
  VdaAcrescimoIgnoraItemComAcrescimo,
  VdaControlaPontosFidelidade,
  VdaValorPontoFidelidade,
  VdaAjustarValorUnitario,
  VdaGravaProdutoCancelado,
  VdaConferenciaComCodBarras,
  VdaFaixasTermometro,
  VdaComissaoPorTermometro,
  EstLocalProduto,
  EstAtualizaFornecedor,
  EstValidaCNPJAoDarEntradaNaNota,
  EstInfoNutricionais,
  EstPesquisaAplicacaoExtendida,
  EstSolicitacaoCompraAutomatica,
  EstProdutoNovo,
  EstDiasProdutoNovo,
  EstCustoParaPercentualDeAumento,
  EstDiasEstornoNFEntrada,
  EstGrupoICMSPortaPorta,
  EstApenasUmaEtiqueta,
  PROPRIO_BaseDoRemetente,
  ICMSST_IgnoraNEGATIVO,
  NaoAproveitaReducaoMVA,
  CEST_ModoDeSincronismo1,
  CEST_ModoDeSincronismo2,
  DIFAL_IPIIncluso,
  DIFAL_FreteIncluso,
  DIFAL_UtilizarICMSProprio,
  DIFAL_UtilizarICMS_ST_Recolhido,
  DIFAL_IgnoraNEGATIVO,
  DarEspecReceitaDisponivel,
  EstLocalizarCEST,
  EstSelecionarPrimeiroCEST,
  EstSelecionarPrimeiroCESTnaLista,
  ClubePromocoesParticipa,
  ClubePromocoesURLBase,
  ClubePromocoesURLBaseI,
  ClubePromocoesURLBaseII,
  ClubePromocoesTimeOut,
  ClubePromocoesCodigoEmpresa,
  ClubePromocoesIdLocal,
  ClubePromocoesUsuario,
  ClubePromocoesSenha,
  ClubePromocoesIntSincronizacao,
  ClubePromocoesDataInicio,
  VdaPedidoEmite,
  VdaPedidoTipoImpressao,
  VdaPedidoTermica,
  VdaPedidoFormulario,
  VdaPedidoLinhasAvanco,
  VdaPedidoImpressoraEspecifica,
  VdaPedidoImpressora,
  VdaPedidoSelecionaImpressora,
  VdaPedidoConfirmacao,
  VdaPedidoVisualiza,
  VdaPedidoImprimeConfissao,
  VdaPedidoImprimeLimiteDisponivel,
  VdaPedidoCrediarioEmDuasVias,
  VdaPedidoCaminho,
  VdaPedidoImpressoraMarca,
  VdaPedidoImpressoraPorta,
  VdaPedidoImpressoraBaud,
  VdaPedidoNaVenda,
  VdaPedidoSoNoCrediario,
  VdaPedidoQtdeVias,
  VdaPedidoSelecionaTipoImpressao,
  VdaOrcamentoEmite,
  VdaOrcamentoTipoImpressora,
  VdaOrcamentoTipoBobina,
  VdaOrcamentoTipoRazao,
  VdaOrcamentoCaminho,
  VdaOrcamentoImpressoraEspecifica,
  VdaOrcamentoImpressora,
  VdaOrcamentoSelecionaImpressora,
  VdaOrcamentoConfirmacao,
  VdaOrcamentoVisualizaAntes,
  VdaOrcamentoQtdeVias,
  OrcValidade,
  OrcCancelarApos,
  OrcAtualizaPreco,
  OrcPergunta,
  OrcAposExceder,
  OrdCondicaoPadrao,
  OrdNaturezaPadrao,
  OrdObjetoPadrao,
  OrdModeloPadrao,
  OrdControlaOperador,
  OrdApenasGerente,
  OrdApenasResponsavel,
  OrdSolicitaMecanico,
  OrdSolicitaVendedor,
  OrdSolicitaNatureza,
  OrdSolicitaObjeto,
  OrdSolicitaTecnicoAbertura,
  OrdUtilizaPrisma,
  OrdAgendaRetorno,
  OrdCampoPesquisaObjeto,
  OrdUsaChecklist,
  OrdNotificarEncerramento,
  OrdMensagemEncerramento,
  VdaCondicionalEmite,
  VdaCondicionalCaminho,
  VdaCondicionalImpressoraEspecifica,
  VdaCondicionalImpressora,
  VdaCondicionalSelecionaImpressora,
  VdaCondicionalConfirmacao,
  VdaCondicionalVisualizaAntes,
  VdaCondicionalFormularioRazao,
  VdaCondicionalQtdeVias,
  VdaFuturaEmite,
  VdaFuturaCaminho,
  VdaFuturaImpressoraEspecifica,
  VdaFuturaImpressora,
  VdaFuturaSelecionaImpressora,
  VdaFuturaNaVenda,
  VdaFuturaConfirmacao,
  VdaFuturaVisualizaAntes,
  VdaFuturaQtdeVias,
  VdaTransfEmite,
  VdaTransfCaminho,
  VdaTransfImpressoraEspecifica,
  VdaTransfImpressora,
  VdaTransfSelecionaImpressora,
  VdaTransfNaVenda,
  VdaTransfConfirmacao,
  VdaTransfVisualizaAntes,
  VdaTransfQtdeVias,
  OrdImprimeNaAbertura,
  OrdCaminho1,
  OrdImpressoraEspecifica1,
  OrdImpressora1,
  OrdSelecionaImpressora1,
  OrdNaAbertura1,
  OrdConfirmacao1,
  OrdVisualizaAntes1,
  OrdQtdeVias1,
  OrdAberturaTipoRazao,
  OrdImprimeNoFechamento,
  OrdCaminho2,
  OrdImpressoraEspecifica2,
  OrdImpressora2,
  OrdSelecionaImpressora2,
  OrdNoEncerramento2,
  OrdConfirmacao2,
  OrdVisualizaAntes2,
  OrdQtdeVias2,
  OrdFechamentoTipoRazao,
  VdaCarneEmite,
  VdaCarneCaminho,
  VdaCarneImpressoraEspecifica,
  VdaCarneImpressora,
  VdaCarneSelecionaImpressora,
  VdaCarneConfirmacao,
  VdaCarneVisualizaAntes,
  VdaCarneQtdeVias,
  VdaPedidoCompraEmite,
  VdaPedidoCompraCaminho,
  VdaPedidoCompraImpressoraEspecifica,
  VdaPedidoCompraImpressora,
  VdaPedidoCompraSelecionaImpressora,
  VdaPedidoCompraConfirmacao,
  VdaPedidoCompraVisualizaAntes,
  VdaPedidoCompraQtdeVias,
  VdaImprimeValorAproxTrib,
  VdaDevCondicaoPadrao,
  VdaDevNaturezaPadrao,
  VdaEditaServico,
  VdaEditaProduto,
  RecControlaLimiteCredito,
  RecBloqueiaPorAtrazo,
  RecBloqueiaLimiteVencido,
  RecBloqueiaCadastroDesatualizado,
  RecConsideraDesatualizadoApos,
  RecBloquearApos,
  RecControlaDiaUtil,
  RecAjustaCentavos,
  RecEmiteRecibo,
  RecEmiteBoletoPreImpresso,
  RecEnviaBoletoPorEmailAutomatico,
  RecCondicaoEspecifica,
  RecIdCondicaoEspecifica,
  RecAvisaDebitoAtraso,
  BoletoMostraPercentualJuros,
  BoletoMostraPercentualMulta,
  BoletoWhatsappEnviaLink,
  BoletoUrlPdfWhatsapp,
  BoletoWhatsappTemplate,
  DFeMensagemProcon,
  EcfCupomTipoImpressao,
  EcfCupomImpressoraMarca,
  EcfCupomImpressoraPorta,
  EcfCupomImpressoraBaud,
  ReqCompraTipoDocumento,
  RegCentralizada,
  RegPeriodoAbre,
  RegPeriodoSeleciona,
  RegUtilizaGAVETA,
  RegEmiteVinculado,
  RegOperacaoSaldo,
  RegOperacaoSobra,
  RegOperacaoFalta,
  RegOperacaoSangria,
  RegOperacaoSuprimento,
  RegOperacaoSaldoProximoDia,
  RegRegistradoraPadrao,
  RegTransfereChequeAVista,
  RegTranfereSaldoUsuarioFechamento,
  RegAgrupaPedidos,
  RegUtilizaFechamentoCego,
  GpcSolicitaDados,
  GpcIdResponsavel,
  GpcEmail,
  GpcSenha,
  GpcReservado,
  GpcDataUltInventario,
  FarReceitaBrancaNumero,
  FarReceitaBrancaNome,
  FPopularEmail,
  FPopularSenha,
  FPopularViasCupom,
  FPopularAmbiente,
  DocAssociadoABCFarma,
  SenhaAssociadoABCFarma,
  VLinkUtiliza,
  VLinkEnvio,
  VLinkResposta,
  VLinkViasCupom,
  TrnCUtiliza,
  TrnCEnvio,
  TrnCResposta,
  TrnCViasCupom,
  TrnCCaminhoOperadoras,
  FuncionalCardUtiliza,
  FuncionalCardViasCupom,
  FuncionalCardAmbiente,
  FuncionalCardURLBase,
  FuncionalCardUsuario,
  FuncionalCardSenha,
  DFeEmiteNFe,
  DFeEmiteNFCe,
  DFeEmiteNFCom,
  DFeLancaFinanceiroEntrada,
  NFeSemCodMS,
  NfeCrystal,
  NfeCaminho,
  NfeImpressora,
  NfeImpressoraEspecifica,
  NfeSelecionaImpressora,
  NfeConfirmacao,
  NfeVisualizaAntes,
  NfeQtdeVias,
  NFeLogomarca,
  NFEValidaDefensivoAgricola,
  DFeCertificadoSerie,
  DFeArquivoPFX,
  DFeCertificadoSenha,
  DFeCertificadoVcto,
  DFeSeparaXMlPorCNPJ,
  DFeSeparaXMlPorModelo,
  DFeSeparaXMlPorAnoMes,
  DFePastaCopiaXMls,
  DFeMatriculaNoCodigo,
  DFeContingenciaAutomatica,
  DFeInutilizaLacunasAutomaticamente,
  DFeTipoEmissao,
  DFeJustContingencia,
  DFeDataHoraContingencia,
  DFeDarCienciaAutomaticamente,
  DFeExcluiICMSdoPISeCOFINS,
  DFeEnvioAutoPorEmail,
  DFeConfirmacaoEnviarEmail,
  DFeEnvioAutoPorWhatsApp,
  DFeEnviaXMLAutoPorWhatsApp,
  DFeForcaEmissaoPgtoEletro,
  DFeAutorizacaoDownload,
  DFeGeraTagsIBSCBS,
  DFeIdEmitente,
  NfeIdToken,
  NfeToken,
  NfeNaturezaEstorno,
  NFeSerie,
  NFeEmiteNFCeEmContingencia,
  NFeEvioAutomaticoDaNota,
  NFeMask_qCom,
  NfeOrigem,
  NfeAmbiente,
  NfeVersao,
  NfceVersao,
  NFCeSerie,
  NFCeImprimeDescAcrescItem,
  NFCeImprimeItemEmUmaLinha,
  NFCeImprimeEAN,
  NFCeNomeImpressora,
  NFCeModeloImpressao,
  NFCeConfirmacao,
  NFCeVisualizaAntes,
  NFCeUsaIdRegistradoraComoSerie,
  NFCeAgruparItens,
  NFCeSolicitarCPFCliente,
  NFCeValorMaxSemIdentificarConsumidor,
  NFeImprimirVlrAproxDosTributos,
  NFSe_Serie,
  NFSe_RegimeTributacao,
  NFSe_IncentivadorCutural,
  NFSe_LogoPrefeitura,
  NFSe_LogoPrestador,
  NFSe_NumeroLoteInicial,
  NFSe_Chavedigital,
  NFSe_CNPJPrefeitura,
  NFSe_CodAtividadeEcono,
  NFSe_NaturezaPadrao,
  NFSe_ExigibilidadeISS,
  NFSe_Item,
  NFSe_CNAE,
  NFSe_NBS,
  NFSe_EnviaEmail,
  NFSe_AdicionaObsPedido,
  NFSe_ConfirmaImpressao,
  MDeUltimoNSU,
  MDeUltimaConsulta,
  MDeSalvaConsulta,
  MDeSalvaRetorno,
  MDePastaXMLs,
  MDeUF,
  MDeAmbiente,
  MDeMetodoBusca,
  MDeMaxNSU,
  NFComSerie,
  NFComLogomarca,
  NFComCrystal,
  NFComCaminho,
  NFComImpressora,
  NFComImpressoraEspecifica,
  NFComSelecionaImpressora,
  NFComConfirmacao,
  NFComVisualizaAntes,
  NFComQtdeVias,
  SpedGeraEntradas,
  SpedGeraFaturaNotas,
  SpedGeraSaidas,
  SpedGeraItensMod55,
  SpedGeraItensMod65,
  SpedGeraInventario,
  SpedGeraProdutos,
  SpedGeraCartoes,
  SpedGeraCopiaXML,
  SpedUsaCodFiscalPredefinido,
  SpedNotificaGeracaoDeSped,
  SpedNotificaAlertasFiscais,
  SpedCaminhoDoArquivo,
  SpedFormaDeGeracao,
  SpedCod_AJ_Apur_ICMS,
  SpedDesc_AJ_Apur_ICMS,
  SpedAproveitaCreditoICMS,
  SpedCFOPsAproveitaCreditoICMS,
  SpedCST_CSOSNAproveitaCreditoICMS,
  PagQtdeVias,
  PagQtdeLinhas,
  VeterinarioPadrao,
  PetIdAnimalPadrao,
  PetIdProcedimentoPadrao,
  ContribuicaoPorFuncionario,
  Fluxo_VendaDiariaEstimada,
  Fluxo_Inadimplencia,
  Fluxo_ReceberUltimosXXXDias,
  Fluxo_PagarUltimosXXXDias,
  NumeroFinalMesasMardo,
  NumeroInicialMesasMardo,
  MardoTaxaServicoIdProduto,
  MardoIdProdutoCouvert,
  MardoIdProdutoTaxaEntrega,
  MardoIdProdutoBalanca,
  MardoImpressoraCaixa,
  MardoUltimoPainelUtilizado,
  MardoIntervaloCartoes1,
  MardoIntervaloCartoes2,
  MardoIntervaloPagers1,
  MardoIntervaloPagers2,
  MardoIdAtendentePadrao,
  MardoIdAtendentePadraoPesagem,
  MardoIconeMesas,
  MardoIconeCartoes,
  MardoUsaMobile,
  MardoMobilePermiteFaturamento,
  MardoMobileFaturarEmDinheito,
  MardoMobileFaturarOutros,
  MardoMobileDeconto,
  MardoMobileAguardandoConferencia,
  MardoMobileIdContaPix,
  MardoMobileEmiteNFCe,
  MardoMobileLogoCliente,
  MardoInterfaceTouch,
  MardoInsereProdutosAntes,
  MardoLinhasFinalCupom,
  MardoAvancoExtrato,
  MardoViasExtrato,
  MardoViasComanda,
  MardoViasFaturamento,
  MardoViasPedidoEntrega,
  MardoAvancoComanda,
  MardoImprimeComanda,
  MardoConfirmaImpressaoComanda,
  MardoAvancoCabecalhoComanda,
  MardoFonteProdutoComanda,
  MardoAgruparProdutos,
  MardoCodLctoPdtMardo,
  MardoCodNaturezaOpEntrega,
  MardoValidarDigitoCartao,
  MardoLancarOutrosItensNaPesagem,
  MardoPermiteAlterarQtde,
  MardoUtilizaSenhaDeAtendimento,
  MardoTamanhoSenhaDeAtendimento,
  MardoImprimeIComandaItemCancelado,
  MardoSempreSolicitarAtendente,
  MardoSempreSolicitarMesaConsumo,
  MardoSempreIdentificarCliente,
  MardoSempreMostrarDetalhes,
  MardoVendaBalcaoRecursiva,
  MardoExibeTelaSubtotal,
  MardoVendaImprimeFichas,
  MardoVendaBalcaoImprimeFichas,
  MardoConfirmaImpressaoFichas,
  MardoValorCouvert,
  MardoValorServicosFixo,
  MardoDeliveryTEntrega,
  MardoDeliveryTRetirada,
  VexaDeliveryToken,
  VexaDeliveryCardapio,
  VexaDeliveryCategoriaAdicional,
  iFoodToken,
  iFoodMerchantId,
  iFoodCatalogId,
  iFoodGroupId,
  iFoodIdCliente,
  iFoodHoraExpiraToken,
  iFoodCardapioEntrega,
  iFoodCardapioNaMesa,
  DeliveryMuchToken,
  DeliveryMuchIdLoja,
  DeliveryMuchIdCliente,
  DeliveryMuchHoraExpiraToken,
  DeliveryMuchUsuario,
  DeliveryMuchSenha,
  DeliveryMuchCardapio,
  CliCpfCnpjObrigatorio,
  CliImpedeCpfCnpjDuplicado,
  CliCompraNoCheque,
  CliCompraNoCartao,
  CliCompraNoConvenio,
  CliCompraNoCrediario,
  ImovelTipoVenda,
  ImovelValorTxMinima,
  ImovelTetoTxMinima,
  ImovelValorTxExcedente,
  ImovelBaseTxExcedente,
  ImovelValorTxMaxima,
  ImovelTaxaJurosPrice,
  ImovelTaxaRegistroDesconto,
  EstContribuinteGrupoPisCofins,
  EstPontoDeEquilibrioComMargemLucro,
  RecImprimeAgendamento,
  RecUniFornecedor,
  RecUniCliente,
  TriImpostosPrecoVendaTributado,
  TriImpostosPrecoVendaIsento,
  TriImpostosPrecoVendaSubstituicao,
  EstVersaoTabelaNCM,
  EstVersaoTabelaCEST,
  EstVersaoTabelaANP,
  EstVersaoTabelaTaxaSelic,
  EstVersaoTabelaCClassTrib,
  EstProdutoComIdAEscolha,
  VdaSolicitaSenhaReaberturaPedido,
  NotificarCertificadoVencendo,
  NotificarNotasNaoManifestadas,
  NotificarNotasNaoEnviadas,
  NotificarAgendamentoDeOS,
  NotificarChequesVencidos,
  NotificarContasAPagarVencidas,
  NotificarContasAReceberVencidas,
  NotificarBoletosAVencer,
  DiasAntesDoBoletoVencer,
  HorarioEnvioBoleto,
  NotificarCobrancasAVencer,
  HorarioEnvioCobranca,
  YrvForcaEmissaoDFe,
  YrvForcaEmissaoDFeProdutoEspecifico,
  YrvImportaNotasDeEntrada,
  YrvCaminhoXmlNotasDeEntrada,
  PdvNotaPromissoriaoOuConfissao,
  PdvControlaEntradaOperador,
  PdvUtilizaFechamentoCEGO,
  PdvOperadorPadrao,
  PdvGeraBuscaPreco,
  PdvBuscaPrecoGertec,
  PdvBuscaPrecoGenerico,
  PdvSangriaSuprimentoQtdeVias,
  PdvTrocoSolidario,
  PdvTrocoSolidarioLimite,
  PdvSolicitaCPFNaAberturaDeCupom,
  PdvClubeDescontoAtivo,
  TEFProvedor,
  TEFSolicitaConfirmacaoCliente,
  TEFImprimeViaCliente,
  TEFSolicitaConfEstabelecimento,
  TEFImprimeViaEstabelecimento,
  TEFPermiteParcelamentoCredito,
  TEFNaoIniciarNaRetaguarda,
  PixAmbiente,
  PixTempoExpiracaoCobranca,
  PixExibeQRCodePinpad,
  VdaPixLibFidelidade,
  VdaPixImpressora,
  VdaPixEmSegundoPlano,
  PayGoSenhaTecnica,
  PayGoPDC,
  PayGoServidor,
  SiTefIpServidor,
  SiTefCodigoLoja,
  SiTefNumeroTerminal,
  SiTefPortaPinpad,
  SiTefHabilitaTLS,
  SiTefTokenRegistroTLS,
  SiTefTipoProxyTLS,
  SiTefEnderecoProxyTLS,
  RHOperacaoProvento,
  RHOperacaoDesconto,
  RHSalarioMaiorQZero,
  PetNotificarAgendamento,
  PrefPastaArquivos,
  PrefArquivoCredores,
  PrefArquivoEmpenhos,
  PrefImpressoraPadrao,
  TelegramApiKey,
  TelegramDefaultChatID,
  SistemaTransmissaoWhatsapp,
  SistemaTransmissaoWhatsappPU,
  WhatsappGupshupApiKey,
  WhatsappTwilioAccountSID,
  WhatsappTwilioAuthToken,
  WhatsappTwilioSenderNumber,
  WhatsappZenviaApiToken,
  WhatsappZenviaSenderNumber,
  WhatsappOmnieChatServer,
  WhatsappOmnieChatToken,
  WhatsappWhatsGWApiKey,
  WhatsappWhatsGWSenderPhoneNumber,
  WhatsappEvolutionInstance,
  WhatsappEvolutionInstancePU,
  OmniSmartToken,
  OmniSmartBaseURL,
  OmniSmartChannelId,
  NuvemShopClientSecret,
  NuvemShopClientId,
  NuvemShopUserId,
  NuvemShopAcessToken,
  NuvemShopContaPadrao,
  NuvemShopOperacaoPixPadrao,
  NuvemShopCatalogo,
  RotaEntregasApiKey,
  TipoRelatorioContador,
  RelatorioContadorLogo,
  PastaGuiaArrecadacao,
  PercentualFCPST,
  FormaIntegracaoPosIntegrado,
  POSControleUsuario,
  POSControleSenha,
  POSControleChave,
  PosIntegradoIdContaPix,
  ExpIdClassePadrao,
  ExpIdNaturezaPadrao,
  ExpTodosItensParaExpedicao,
  ExpIdFormaExpedicaoPadrao,
  NotificacoesJson,
  ZimbraxToken,
  ZimbraxCardapio,
  GerMostraClientesSemCompras,
  GerClientesSemComprasDias,
  NFEFormacaoPrecoColCustoFabrica,
  NFEFormacaoPrecoColCustoNota,
  NFEFormacaoPrecoColPontoEquilibrio,
  NFEFormacaoPrecoColPercAumento,
  NotificarClientesSemCompras,
  HorarioEnvioClientesSemCompras,
  DiasClienteSemCompras,
  MensagemClientesSemCompras,
  MardoMobileEmiteNFCeDinheiro,
  MardoMobileEmiteNFCeCartao,
  MardoMobileEmiteNFCePix,
};

inline constexpr size_t kQuantidadeParametros = 715;
static_assert(static_cast<size_t>(TParametroEnum::MardoMobileEmiteNFCePix) + 1 == kQuantidadeParametros);

// Codes 0 to 3, as the desktop programs number them.
enum class TTipoParametro : uint8_t { Integer = 0, Text = 1, Boolean = 2, Decimal = 3 };

// Where a value is kept; no flag at all means one value for the whole installation.
enum TEscopoParametro : uint8_t { kGlobal = 0, kEmpresa = 1, kEstacao = 2, kUsuario = 4 };

// A default as the definition table writes it.
struct TPadraoParametro {
  enum class TKind : uint8_t { Integer, Text, Boolean, Decimal, Now };
  TKind Kind = TKind::Integer;
  int64_t Inteiro = 0;
  double Decimal = 0;
  bool Logico = false;
  const char* Texto = "";

  // The value a set starts from: Now is the moment the set is defined.
  Variant Valor() const;
};

struct TDefinicaoParametro {
  TParametroEnum Numero;
  const char* Nome;  // as in TParametroEnum; stored upper-cased
  TPadraoParametro Padrao;
  uint8_t Escopo;  // TEscopoParametro flags
  const char* Descricao;
  bool Secreto;  // a password, token or key: its value never goes to a log
};

// The definitions of the 715 parameters, in number order.
std::span<const TDefinicaoParametro> DefinicoesParametros();

// The type a default gives its parameter: integers Integer; Double and Currency Decimal; texts and dates Text;
// Boolean Boolean. Other kinds raise ETipoParametroNaoSuportado "Tipo de parâmetro não suportado!".
TTipoParametro TipoDoPadrao(const Variant& padrao);

// The text a value is stored and compared as: booleans "1"/"0", decimals with a comma, dates "dd/mm/yyyy
// hh:nn:ss", Null and Empty "".
std::string TextoParametro(const Variant& value);

// "<computer name>-<operating-system user>": the workstation of workstation-scoped values.
std::string EstacaoDeTrabalho();

// The statement that loads a parameter of that name for the company, user and workstation.
std::string SqlCarregarParametro(const std::string& nome, int32_t empresa, int32_t idUsuario,
                                 const std::string& estacao);

class TParametros;
class TFirebirdEventBus;

class TParametro {
public:
  TParametro(const TDefinicaoParametro& definicao, int32_t empresa, int32_t idUsuario, const std::string& estacao);
  TParametro(const TParametro&) = delete;
  TParametro& operator=(const TParametro&) = delete;

  uint16_t Numero() const { return numero_; }
  const std::string& Nome() const { return nome_; }
  const std::string& Descricao() const { return descricao_; }
  TTipoParametro Tipo() const { return tipo_; }
  uint8_t Escopo() const { return escopo_; }
  bool Secreto() const { return secreto_; }
  int32_t Empresa() const { return empresa_; }
  int32_t IdUsuario() const { return idUsuario_; }
  const std::string& Estacao() const { return estacao_; }

  // The row the value was read from or written to, 0 while none is known.
  int32_t IdRegistro() const;
  bool Carregado() const;
  bool Modificado() const;
  Variant Valor() const;
  // The default the value is compared with when saving (a true boolean default is kept as 1).
  Variant Padrao() const;

  // Null sets the type's empty value and leaves Modificado alone. Otherwise nothing happens when the texts of
  // the old and new value are equal; an Integer parameter given an empty text takes its default; Modificado
  // is set.
  void SetValor(const Variant& value);
  // Writes a modified value: back at its default, the row of exactly this parameter's scope is deleted (or,
  // when another scope's row would then apply, set to the default); otherwise that row is updated or
  // inserted. Rows of other scopes are never touched.
  void Gravar();

  // The text as an integer; 0 when it is not one.
  int32_t AsInteger() const;
  // A Boolean parameter's value; for the other types AsInteger() != 0.
  bool AsBoolean() const;
  // Numbers as they are; texts with ',' as decimal separator and '.' ignored; 0 when unreadable.
  double AsFloat() const;
  // The value's text; the default's text when that is empty.
  std::string AsString() const;

private:
  friend class TParametros;
  void SetValorLocked(const Variant& value);
  bool IgualAoPadraoLocked() const;
  void Carregar();

  uint16_t numero_;
  std::string nome_;
  std::string descricao_;
  TTipoParametro tipo_;
  uint8_t escopo_;
  bool secreto_;
  int32_t empresa_;
  int32_t idUsuario_ = 0;
  std::string estacao_;
  int32_t usuarioConjunto_;      // the set's user and workstation: the load reads every row that applies
  std::string estacaoConjunto_;  // to them, whatever this parameter's scope
  Variant padraoDado_;           // as the table gives it
  Variant padrao_;               // as saving compares it

  std::mutex io_;  // one load or save of this parameter at a time
  mutable std::mutex lock_;
  int32_t idRegistro_ = 0;
  Variant valor_;
  bool carregado_ = false;
  bool modificado_ = false;
};

using TParametroPtr = std::shared_ptr<TParametro>;

class TParametros {
public:
  // The set of the company and user on this workstation; subscribes to "EVT_PARAMETROS_ATUALIZADOS" when
  // the cross-process event bus exists. Reads nothing from the database.
  TParametros(int32_t empresa, int32_t idUsuario);
  TParametros(int32_t empresa, int32_t idUsuario, std::string estacao);
  ~TParametros();
  TParametros(const TParametros&) = delete;
  TParametros& operator=(const TParametros&) = delete;

  int32_t Empresa() const { return empresa_; }
  int32_t IdUsuario() const { return idUsuario_; }
  const std::string& Estacao() const { return estacao_; }

  // The parameter of that number, loaded first when it is not yet.
  TParametroPtr GetParametro(TParametroEnum numero);
  TParametroPtr GetParametro(size_t numero);
  // Saves every modified parameter, in number order.
  void Gravar();
  // Every parameter back to its default and not loaded: the next read of each goes to the database.
  void Recarregar();
  // The cross-process event handler: reloads on "EVT_PARAMETROS_ATUALIZADOS".
  void EventoRecebido(const std::string& nome);

private:
  using TConjunto = std::vector<TParametroPtr>;
  std::shared_ptr<const TConjunto> Definir() const;
  std::shared_ptr<const TConjunto> Conjunto() const;

  int32_t empresa_;
  int32_t idUsuario_;
  std::string estacao_;
  mutable std::mutex lock_;
  std::shared_ptr<const TConjunto> conjunto_;
  TFirebirdEventBus* barramento_ = nullptr;  // the bus subscribed to
};

// The session's set, read through Parametro and friends (the session installs it; null removes it).
void SetParametrosSessao(std::shared_ptr<TParametros> parametros);
std::shared_ptr<TParametros> ParametrosSessao();

// The session set's parameter; EParametroInvalido when there is no set.
TParametroPtr Parametro(TParametroEnum numero);
// A copy of its value.
Variant ValorParametro(TParametroEnum numero);
// SetValor, then Gravar.
void GravarParametro(TParametroEnum numero, const Variant& valor);

// ---- values kept under a bare name (the database manager's schema release) -----------------------------

// MAX(IdParametro) + 1.
int32_t ProximoIdParametro();
// The id of the row of that name, or ProximoIdParametro when there is none.
int32_t IdParametroPorNome(const std::string& nome);
// Writes the value under the name, without scope columns.
void GravarParametroPorNome(const std::string& nome, const std::string& valor);

}  // namespace zyl
