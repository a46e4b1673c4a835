/* Pharmacy: active principles of medicines, prescribers and their councils, controlled-medicine records of
   sales, and the benefit-programme transactions of orders with their authorised lines. */

/* Active principles, numbered MAX + 1 over the whole table. */
CREATE TABLE TEstPrincipioAtivo (
  IdPrincipioAtivo INTEGER NOT NULL,
  DESCRICAO        VARCHAR(200),
  CODIGODCB        VARCHAR(20),
  PORTARIA         VARCHAR(10),
  CAS              VARCHAR(20),
  CONSTRAINT TESTPRINCIPIOATIVO_PK PRIMARY KEY (IdPrincipioAtivo)
);

/* The principles of a family's main product. */
CREATE TABLE TEstProdutoPAtivo (
  IdProduto        INTEGER NOT NULL,
  IdPrincipioAtivo INTEGER NOT NULL,
  Usuario          VARCHAR(60),
  CONSTRAINT TESTPRODUTOPATIVO_PK PRIMARY KEY (IdProduto, IdPrincipioAtivo)
);

/* Professional councils (CRM, CRO...). */
CREATE TABLE TSngpcConselho (
  IdConselho INTEGER NOT NULL,
  Sigla      VARCHAR(10),
  Descricao  VARCHAR(60),
  CONSTRAINT TSNGPCCONSELHO_PK PRIMARY KEY (IdConselho)
);

/* Prescribers, numbered MAX + 1 over the whole table; Cpf holds digits only. */
CREATE TABLE TSngpcProfissional (
  IdProfissional INTEGER NOT NULL,
  IdConselho     INTEGER,
  NumeroRegistro VARCHAR(20),
  UFConselho     VARCHAR(2),
  Nome           VARCHAR(100),
  Cpf            VARCHAR(14),
  CONSTRAINT TSNGPCPROFISSIONAL_PK PRIMARY KEY (IdProfissional)
);

/* Buyer, patient and prescription of a sale holding a controlled medicine; ids MAX + 1 within the company. */
CREATE TABLE TSngpcMovimento (
  Empresa               INTEGER NOT NULL,
  IdMovimento           INTEGER NOT NULL,
  IdPedido              INTEGER,
  Comp_Nome             VARCHAR(100),
  Comp_IdTipoDocumento  INTEGER,
  Comp_IdOrgaoExpedidor INTEGER,
  Comp_NumeroDocumento  VARCHAR(30),
  Comp_UFDocumento      VARCHAR(2),
  Comp_Endereco         VARCHAR(200),
  Comp_Telefone         VARCHAR(20),
  Paci_Nome             VARCHAR(100),
  Paci_Idade            INTEGER,
  Paci_IdadeTipo        VARCHAR(10),
  Paci_Sexo             VARCHAR(1),
  Paci_CID              VARCHAR(10),
  Rece_IdTipoReceita    INTEGER,
  Rece_TipoUso          INTEGER,
  Rece_DataReceita      TIMESTAMP,
  Rece_NumeroReceita    VARCHAR(20),
  Rece_IdProfissional   INTEGER,
  CONSTRAINT TSNGPCMOVIMENTO_PK PRIMARY KEY (Empresa, IdMovimento)
);
CREATE INDEX TSNGPCMOVIMENTO_IDX_PEDIDO ON TSngpcMovimento (Empresa, IdPedido);

/* The benefit-programme transaction of an order: partner, pre-authorisation, agreement and effectuation.
   Rewritten by every save of its sale, ids MAX + 1 within the company. */
CREATE TABLE TPBMTransacao (
  Empresa         INTEGER NOT NULL,
  IdTransacao     INTEGER NOT NULL,
  IdPedido        INTEGER,
  IdParceiro      SMALLINT,
  Autorizacao     VARCHAR(30),
  Tipo            INTEGER,
  Conv_CNPJ       VARCHAR(18),
  Conv_Plano      VARCHAR(30),
  Conv_NumCartao  VARCHAR(30),
  Conv_Nome       VARCHAR(100),
  Efe_NSU         VARCHAR(30),
  Efe_NumLote     VARCHAR(30),
  Efe_Status      VARCHAR(10),
  Efe_Autorizacao VARCHAR(30),
  Efe_DataHora    TIMESTAMP,
  Comprovante     BLOB SUB_TYPE TEXT,
  NSU             VARCHAR(30),
  CONSTRAINT TPBMTRANSACAO_PK PRIMARY KEY (Empresa, IdTransacao)
);
CREATE INDEX TPBMTRANSACAO_IDX_PEDIDO ON TPBMTransacao (Empresa, IdPedido);

/* The authorised lines of a transaction. TipoSubsidio keeps the partner's subsidy type, which decides how the
   line's subsidy is read back. */
CREATE TABLE TPBMTransacaoItem (
  Empresa           INTEGER NOT NULL,
  IdTransacaoItem   INTEGER NOT NULL,
  IdTransacao       INTEGER,
  IdPedido          INTEGER,
  IdProduto         INTEGER,
  IdMovimentoItem   INTEGER,
  EAN               VARCHAR(20),
  Embalagem         VARCHAR(20),
  QtdeVendida       INTEGER,
  QtdeAprovada      INTEGER,
  PMC               NUMERIC(15,4),
  PrecoBruto        NUMERIC(15,4),
  PrecoLiquido      NUMERIC(15,4),
  PrecoClienteVista NUMERIC(15,4),
  PrecoClientePrazo NUMERIC(15,4),
  Subsidio          NUMERIC(15,4),
  TipoSubsidio      VARCHAR(2),
  Reembolso         NUMERIC(15,4),
  PercReposicao     NUMERIC(15,4),
  PercComissao      NUMERIC(15,4),
  PercDesconto      NUMERIC(15,4),
  DataReceita       TIMESTAMP,
  IndTipoConselho   VARCHAR(2),
  CodConselho       VARCHAR(20),
  UFConselho        VARCHAR(2),
  TipoProduto       VARCHAR(2),
  CONSTRAINT TPBMTRANSACAOITEM_PK PRIMARY KEY (Empresa, IdTransacaoItem)
);
CREATE INDEX TPBMTRANSACAOITEM_IDX_PEDIDO ON TPBMTransacaoItem (Empresa, IdPedido);

/* ---- Farmácia Popular (requests, their lines and the service's answer codes) ---- */

/* One row per request. The request screens create it; the sale writes the pre-authorisation and the reversal.
   VendedorSenha is kept scrambled. */
CREATE TABLE TVdaFarmaciaPopular (
  Empresa                  INTEGER NOT NULL,
  IdSolicitacao            INTEGER NOT NULL,
  IdPedido                 INTEGER,
  IdMedico                 INTEGER,
  Fase                     SMALLINT,
  ClienteCPF               VARCHAR(14),
  ReceitaData              TIMESTAMP,
  CupomFiscal              VARCHAR(20),
  VendedorLogin            VARCHAR(60),
  VendedorSenha            VARCHAR(200),
  ReqRetorno               VARCHAR(10),
  ReqRetornoDescricao      VARCHAR(250),
  ReqRetornoNomePaciente   VARCHAR(100),
  ReqRetornoCodigoDataSus  VARCHAR(30),
  AutRetorno               VARCHAR(10),
  AutRetornoDescricao      VARCHAR(250),
  AutRetornoNomePaciente   VARCHAR(100),
  AutRetornoCodigoDataSus  VARCHAR(30),
  AutRetornoCupomVinculado BLOB SUB_TYPE TEXT,
  EstRetorno               VARCHAR(10),
  EstRetornoDescricao      VARCHAR(250),
  EstRetornoCodigoDataSus  VARCHAR(30),
  CONSTRAINT TVDAFARMACIAPOPULAR_PK PRIMARY KEY (Empresa, IdSolicitacao)
);
CREATE INDEX TVDAFARMACIAPOPULAR_IDX_PEDIDO ON TVdaFarmaciaPopular (Empresa, IdPedido);

/* One row per item of the sale (Identificador: the order item's movement id). */
CREATE TABLE TVdaFarmaciaPopularItem (
  Empresa              INTEGER NOT NULL,
  IdSolicitacao        INTEGER NOT NULL,
  Identificador        INTEGER NOT NULL,
  IdPedido             INTEGER,
  Posologia            INTEGER,
  CodBarras            VARCHAR(20),
  QtdeAutorizada       INTEGER,
  ValorParcelaMS       NUMERIC(15,4),
  ValorParcelaPaciente NUMERIC(15,4),
  ReqRetorno           VARCHAR(10),
  ReqRetornoDescricao  VARCHAR(250),
  AutRetorno           VARCHAR(10),
  AutRetornoDescricao  VARCHAR(250),
  EstRetorno           VARCHAR(10),
  EstRetornoDescricao  VARCHAR(250),
  CONSTRAINT TVDAFPOPULARITEM_PK PRIMARY KEY (Empresa, IdSolicitacao, Identificador)
);
CREATE INDEX TVDAFPOPULARITEM_IDX_PEDIDO ON TVdaFarmaciaPopularItem (Empresa, IdPedido);

/* The text of every answer code of the service. */
CREATE TABLE TGerFPopularRetorno (
  Codigo    VARCHAR(10) NOT NULL,
  Descricao VARCHAR(250),
  Motivo    VARCHAR(500),
  CONSTRAINT TGERFPOPULARRETORNO_PK PRIMARY KEY (Codigo)
);

/* ---- end Farmácia Popular ---- */
