/* Financial accounts and the PIX providers, charges and receipts of those that accept PIX (modules TCta, TPix). */

CREATE TABLE TCtaConta (
  Empresa        INTEGER NOT NULL,
  IdConta        INTEGER NOT NULL,
  Tipo           SMALLINT DEFAULT 0,
  Descricao      VARCHAR(60),
  Ativa          CHAR(1) DEFAULT 'S',
  Banco          VARCHAR(3),
  Agencia        VARCHAR(10),
  AgenciaDigito  VARCHAR(2),
  Conta          VARCHAR(20),
  ContaDigito    VARCHAR(2),
  SaldoInicial   DOUBLE PRECISION DEFAULT 0,
  SaldoAtual     DOUBLE PRECISION DEFAULT 0,
  Usuario        VARCHAR(30),
  IdPlanoConta   INTEGER,
  Fluxo          CHAR(1) DEFAULT 'S',
  Titular        VARCHAR(60),
  TitularCnpj    VARCHAR(18),
  AceitaPix      CHAR(1) DEFAULT 'N',
  CONSTRAINT TCTACONTA_PK PRIMARY KEY (IdConta, Empresa)
);

CREATE TABLE TPixPSP (
  IdEmpresa            INTEGER NOT NULL,
  IdPSP                INTEGER NOT NULL,
  IdContaFinanceira    INTEGER,
  IdOperacaoFinanceira INTEGER,
  TipoPSP              SMALLINT DEFAULT 0,
  ChavePix             VARCHAR(77),
  OcultarQrCode        CHAR(1) DEFAULT 'N',
  ClientId             VARCHAR(160),
  ClientSecret         VARCHAR(500),
  Token                BLOB SUB_TYPE TEXT,
  ValidadeToken        TIMESTAMP,
  Certificado          BLOB SUB_TYPE TEXT,
  ChavePrivada         BLOB SUB_TYPE TEXT,
  DevAppKey            VARCHAR(160),
  ArquivoPFX           BLOB SUB_TYPE BINARY,
  SenhaPFX             VARCHAR(100),
  CONSTRAINT TPIXPSP_PK PRIMARY KEY (IdEmpresa, IdPSP)
);

CREATE TABLE TPixTransacao (
  Id                VARCHAR(36) NOT NULL,
  IdPSP             INTEGER,
  IdContaFinanceira INTEGER,
  IdPedido          INTEGER DEFAULT 0,
  TxId              VARCHAR(100),
  Valor             NUMERIC(18,4) DEFAULT 0,
  ChavePix          VARCHAR(77),
  TextoQrCode       VARCHAR(1000),
  Segundo_Plano     CHAR(1) DEFAULT 'N',
  TipoCobranca      VARCHAR(10),
  Status            VARCHAR(40),
  dhCriacao         TIMESTAMP,
  Expiracao         TIMESTAMP,
  Revisao           INTEGER DEFAULT 0,
  Location          VARCHAR(300),
  CONSTRAINT TPIXTRANSACAO_PK PRIMARY KEY (Id)
);

CREATE TABLE TPixRecebido (
  Id             VARCHAR(36) NOT NULL,
  EndToEndId     VARCHAR(40),
  Valor          NUMERIC(18,4) DEFAULT 0,
  IdTransacaoPix VARCHAR(36),
  CONSTRAINT TPIXRECEBIDO_PK PRIMARY KEY (Id)
);

/* The postings of the financial accounts; those of a register entry go with it. Tipo 'C' credit, 'D' debit.
   Both rows of a transfer carry the source posting's id in IdTransferencia; the counterpart is the 'C' row
   whose own id differs. */
CREATE TABLE TCtaLancamento (
  Empresa         INTEGER NOT NULL,
  IdLancamento    INTEGER NOT NULL,
  IdFilial        INTEGER,
  IdConta         INTEGER,
  IdConta2        INTEGER,
  IdOperacao      INTEGER,
  Tipo            CHAR(1),
  Valor           NUMERIC(15,4) DEFAULT 0,
  Dinheiro        NUMERIC(15,4) DEFAULT 0,
  Cheque          NUMERIC(15,4) DEFAULT 0,
  Data            DATE,
  Vencimento      DATE,
  Conciliacao     DATE,
  Complemento     VARCHAR(200),
  Origem          VARCHAR(5),
  IdOrigem        INTEGER,
  IdPeriodo       INTEGER,
  IdRegistro      INTEGER,
  IdCheque        INTEGER,
  IdDeposito      INTEGER,
  IdTransferencia INTEGER DEFAULT 0,
  PagDocumento    INTEGER,
  IdPagBaixa      INTEGER,
  IdRecBaixa      INTEGER,
  IdQuitacao      INTEGER,
  IdRecibo        INTEGER,
  IdTipoDespesa   INTEGER,
  IdFornecedor    INTEGER,
  IdCliente       INTEGER,
  IdColaborador   INTEGER,
  IdColLancamento INTEGER,
  Usuario         VARCHAR(30),
  IdTransacaoPix  VARCHAR(36),
  CONSTRAINT TCTALANCAMENTO_PK PRIMARY KEY (Empresa, IdLancamento)
);

CREATE INDEX IDX_TCTALANCAMENTO_REGISTRO ON TCtaLancamento (Empresa, IdRegistro);
CREATE INDEX IDX_TCTALANCAMENTO_TRANSF ON TCtaLancamento (Empresa, IdTransferencia);
CREATE INDEX IDX_TCTALANCAMENTO_COL ON TCtaLancamento (Empresa, IdColLancamento);
-- A new posting takes the company's MAX(IdLancamento) + 1; descending, MAX is one index step, not a
-- walk over every posting of the company.
CREATE DESCENDING INDEX IDX_TCTALANCAMENTO_ULTIMO ON TCtaLancamento (Empresa, IdLancamento);

/* A scheduled posting settled by a ledger posting; it goes when that posting is deleted. */
CREATE TABLE TCTAAgendamentoBaixado (
  Empresa       INTEGER NOT NULL,
  IdAgendamento INTEGER NOT NULL,
  IdLancamento  INTEGER NOT NULL,
  Data          DATE,
  CONSTRAINT TCTAAGENDAMENTOBAIXADO_PK PRIMARY KEY (Empresa, IdAgendamento, IdLancamento)
);

CREATE INDEX IDX_TCTAAGENDBAIXADO_LANC ON TCTAAgendamentoBaixado (Empresa, IdLancamento);
