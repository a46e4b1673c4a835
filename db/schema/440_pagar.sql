/* Payables (module TPag). */

/* Suppliers, shared by every company (keyed by IdFornecedor alone; Empresa is the company that registered
   one). An employee is a supplier flagged Colaborador. Tipo 'J', 'F' or 'E'; indIEDest holds the NF-e code
   '1', '2' or '9'; FormaDeSincronismo 'TODOS', 'CFOR', 'CFAB' or 'CBAR'. CreditoSaldo follows the valid
   movements of TPagCreditoMovimento and is never written by the program. */
CREATE TABLE TPagFornecedor (
  IdFornecedor             INTEGER NOT NULL,
  Empresa                  INTEGER,
  Nome                     VARCHAR(100),
  Fantasia                 VARCHAR(100),
  Tipo                     CHAR(1) DEFAULT 'J',
  Atividade                SMALLINT DEFAULT 5,
  CPFCNPJ                  VARCHAR(20),
  RGIE                     VARCHAR(20),
  OrgaoExpedidor           VARCHAR(20),
  InscProdutor             VARCHAR(20),
  CNAE                     VARCHAR(10),
  Endereco                 VARCHAR(60),
  Numero                   VARCHAR(10),
  Complemento              VARCHAR(60),
  Bairro                   VARCHAR(60),
  IdCidade                 INTEGER,
  CEP                      VARCHAR(10),
  CaixaPostal              VARCHAR(10),
  Fone                     VARCHAR(20),
  Fax                      VARCHAR(20),
  HomePage                 VARCHAR(100),
  Email                    VARCHAR(100),
  Contato                  VARCHAR(60),
  ContatoFone              VARCHAR(20),
  VendedorNome             VARCHAR(60),
  VendedorFoneCom          VARCHAR(20),
  VendedorFoneRes          VARCHAR(20),
  VendedorFoneCel          VARCHAR(20),
  VendedorEmail            VARCHAR(100),
  DataCadastro             TIMESTAMP,
  DataAdmissao             DATE,
  DataDemissao             DATE,
  DiaEspecifico            INTEGER,
  Status                   CHAR(1) DEFAULT 'A',
  Obs                      BLOB SUB_TYPE TEXT,
  Matricula                VARCHAR(20),
  Colaborador              CHAR(1) DEFAULT 'N',
  Salario                  DOUBLE PRECISION DEFAULT 0,
  IdCargo                  INTEGER,
  IdUsuario                INTEGER,
  IdCentroCusto            INTEGER,
  IdPlanoConta             INTEGER,
  IdDepartamento           INTEGER,
  IdDespesaTipo            INTEGER,
  AtualizaNCM              CHAR(1) DEFAULT 'N',
  AtualizaCEST             CHAR(1) DEFAULT 'N',
  IdTributacao             INTEGER,
  RegimeTributario         CHAR(1) DEFAULT '1',
  indIEDest                CHAR(1) DEFAULT '9',
  ReducaoICMS              DOUBLE PRECISION DEFAULT 0,
  ReducaoMVA               DOUBLE PRECISION DEFAULT 0,
  CreditoIcmsLimitado      CHAR(1) DEFAULT 'N',
  CreditoIcmsLimiteMaximo  DOUBLE PRECISION DEFAULT 0,
  CreditoIcmsForcarCalculo CHAR(1) DEFAULT 'N',
  CreditoICMS              DOUBLE PRECISION DEFAULT 0,
  FormaDeSincronismo       VARCHAR(10) DEFAULT 'TODOS',
  Usuario                  VARCHAR(30),
  CreditoSaldo             NUMERIC(15,4) DEFAULT 0,
  CONSTRAINT TPAGFORNECEDOR_PK PRIMARY KEY (IdFornecedor)
);

CREATE INDEX IDX_TPAGFORNECEDOR_CPFCNPJ ON TPagFornecedor (CPFCNPJ);

/* A movement of a supplier's credit: positive adds to it, negative uses it. TipoMovimento 1 change left as
   credit, 2 credit used, 3 advance paid, 4 money received back, 5 credit of a purchase return. A cancelled
   movement keeps its row with Valido 'N'. Data and Hora are the database's at insert. */
CREATE TABLE TPagCreditoMovimento (
  Empresa          INTEGER NOT NULL,
  IdMovimento      INTEGER NOT NULL,
  IdFornecedor     INTEGER,
  TipoMovimento    SMALLINT DEFAULT 0,
  Data             DATE DEFAULT CURRENT_DATE,
  Hora             TIMESTAMP DEFAULT CURRENT_TIMESTAMP,
  Valor            NUMERIC(15,4) DEFAULT 0,
  IdRegistro       INTEGER,
  IdBaixa          INTEGER,
  IdDocumento      INTEGER,
  IdRecibo         INTEGER,
  PelaRegistradora CHAR(1) DEFAULT 'N',
  Valido           CHAR(1) DEFAULT 'S',
  Descricao        VARCHAR(200),
  Usuario          VARCHAR(30),
  CONSTRAINT TPAGCREDITOMOVIMENTO_PK PRIMARY KEY (Empresa, IdMovimento)
);

CREATE INDEX IDX_TPAGCREDITOMOV_REGISTRO ON TPagCreditoMovimento (Empresa, IdRegistro);
CREATE INDEX IDX_TPAGCREDITOMOV_FORNECEDOR ON TPagCreditoMovimento (IdFornecedor);
CREATE SEQUENCE TPagCreditoMovimento_Gen;

SET TERM ^ ;
/* The supplier's balance is the sum of its valid movements in every company. */
CREATE TRIGGER TPAGCREDITOMOVIMENTO_SALDO FOR TPagCreditoMovimento ACTIVE AFTER INSERT OR UPDATE OR DELETE
POSITION 0 AS
BEGIN
  IF (NOT INSERTING) THEN
    UPDATE TPagFornecedor SET CreditoSaldo = (SELECT COALESCE(SUM(Valor), 0) FROM TPagCreditoMovimento
      WHERE IdFornecedor = OLD.IdFornecedor AND COALESCE(Valido, 'S') = 'S') WHERE IdFornecedor = OLD.IdFornecedor;
  IF (NOT DELETING) THEN
    UPDATE TPagFornecedor SET CreditoSaldo = (SELECT COALESCE(SUM(Valor), 0) FROM TPagCreditoMovimento
      WHERE IdFornecedor = NEW.IdFornecedor AND COALESCE(Valido, 'S') = 'S') WHERE IdFornecedor = NEW.IdFornecedor;
END^
SET TERM ; ^

/* A payment of payables (what the supplier deletion guard reads). */
CREATE TABLE TPagBaixa (
  Empresa      INTEGER NOT NULL,
  IdBaixa      INTEGER NOT NULL,
  IdFornecedor INTEGER,
  CONSTRAINT TPAGBAIXA_PK PRIMARY KEY (Empresa, IdBaixa)
);

CREATE INDEX IDX_TPAGBAIXA_FORNECEDOR ON TPagBaixa (IdFornecedor);

/* A payable document. Origem holds the code of its origin kind ('PAG', 'COM', 'COL', 'CTA', ...); one made
   for an expense posting carries the posting in IdCtaLancamento, one made for an employee posting carries that
   posting in IdColLancamento. Completa is the search text. */
CREATE TABLE TPagDocumento (
  Empresa         INTEGER NOT NULL,
  IdDocumento     INTEGER NOT NULL,
  IdTipo          INTEGER,
  IdTipoDespesa   INTEGER,
  IdFilial        INTEGER,
  Documento       VARCHAR(30),
  Origem          VARCHAR(3),
  Emissao         DATE,
  dtMovimento     DATE,
  Valor           NUMERIC(15,4) DEFAULT 0,
  Pago            NUMERIC(15,4) DEFAULT 0,
  APagar          NUMERIC(15,4) DEFAULT 0,
  ValorDaNota     NUMERIC(15,4) DEFAULT 0,
  Desconto        NUMERIC(15,4) DEFAULT 0,
  Acrescimo       NUMERIC(15,4) DEFAULT 0,
  QtdeParcela     INTEGER DEFAULT 1,
  Complemento     VARCHAR(200),
  Observacao      VARCHAR(500),
  IdFornecedor    INTEGER,
  IdColaborador   INTEGER,
  IdPeriodo       INTEGER,
  IdRegistro      INTEGER,
  IdRequisicao    INTEGER,
  IdPedido        INTEGER,
  IdCtaLancamento INTEGER,
  IdColLancamento INTEGER,
  Completa        VARCHAR(200),
  Usuario         VARCHAR(30),
  CONSTRAINT TPAGDOCUMENTO_PK PRIMARY KEY (Empresa, IdDocumento)
);

CREATE INDEX IDX_TPAGDOCUMENTO_LANC ON TPagDocumento (Empresa, IdCtaLancamento);
CREATE INDEX IDX_TPAGDOCUMENTO_COLLANC ON TPagDocumento (Empresa, IdColLancamento);
CREATE INDEX IDX_TPAGDOCUMENTO_DOCUMENTO ON TPagDocumento (Empresa, IdFornecedor, Documento);

/* The instalments of a payable document; number 0 is what was paid at once. ValorPendente follows Valor and
   ValorBaixado through ATUALIZA_PARCELA_APAGAR; a cancelled instalment ('S') owes nothing. */
CREATE TABLE TPagParcela (
  Empresa         INTEGER NOT NULL,
  IdParcela       INTEGER NOT NULL,
  IdDocumento     INTEGER NOT NULL,
  IdCtaLancamento INTEGER,
  IdColLancamento INTEGER,
  Parcela         INTEGER DEFAULT 0,
  Vencimento      DATE,
  Valor           NUMERIC(15,4) DEFAULT 0,
  ValorBaixado    NUMERIC(15,4) DEFAULT 0,
  ValorPendente   NUMERIC(15,4) DEFAULT 0,
  JurosAcumulado  NUMERIC(15,4) DEFAULT 0,
  BaixaForcada    NUMERIC(15,4) DEFAULT 0,
  UltimoPagto     DATE,
  DataBaixa       DATE,
  Cancelado       CHAR(1) DEFAULT 'N',
  CONSTRAINT TPAGPARCELA_PK PRIMARY KEY (Empresa, IdParcela)
);

CREATE INDEX IDX_TPAGPARCELA_DOCUMENTO ON TPagParcela (Empresa, IdDocumento);
CREATE INDEX IDX_TPAGPARCELA_COLLANC ON TPagParcela (Empresa, IdColLancamento);

/* An employee posting (module TCol): IdFornecedor is the employee. ORIGEM 'COL' entered on the employee's
   file, 'PAG' by a payable (IdPagDocumento), 'FOL' by the payroll, 'CTA' by a ledger posting
   (IdCtaLancamento). Competencia is 'MM/YYYY'. */
CREATE TABLE TColLancamento (
  Empresa         INTEGER NOT NULL,
  IdLancamento    INTEGER NOT NULL,
  IdAgrupador     INTEGER,
  IdFilial        INTEGER,
  IdFolha         INTEGER,
  IdFornecedor    INTEGER,
  IdEvento        INTEGER,
  TipoEvento      INTEGER,
  IdCtaLancamento INTEGER,
  IdPagDocumento  INTEGER,
  Tipo            CHAR(1),
  Data            DATE,
  DataCredito     DATE,
  Origem          VARCHAR(3),
  Valor           NUMERIC(15,4) DEFAULT 0,
  Competencia     VARCHAR(7),
  Complemento     VARCHAR(60),
  Observacao      VARCHAR(500),
  IdConta         INTEGER,
  IdOperacao      INTEGER,
  IdRecibo        INTEGER,
  IdDespesaTipo   INTEGER,
  Usuario         VARCHAR(30),
  CONSTRAINT TCOLLANCAMENTO_PK PRIMARY KEY (Empresa, IdLancamento)
);

CREATE INDEX IDX_TCOLLANCAMENTO_CTA ON TColLancamento (Empresa, IdCtaLancamento);
CREATE INDEX IDX_TCOLLANCAMENTO_PAGDOC ON TColLancamento (Empresa, IdPagDocumento);
CREATE INDEX IDX_TCOLLANCAMENTO_FORNECEDOR ON TColLancamento (IdFornecedor);
