/* Receivables (module TRec): documents and their instalments, settlements of instalments and the
   customers' credit movements. Finance completes these tables; the columns here are those the sales
   returns read and write. */

/* A receivable document, made by a register entry for an order. Valido 'N' once its entry is reversed. */
CREATE TABLE TRecDocumento (
  Empresa          INTEGER NOT NULL,
  IdDocumento      INTEGER NOT NULL,
  IdCliente        INTEGER,
  IdPedido         INTEGER,
  IdRegistro       INTEGER,
  Valor            NUMERIC(15,4) DEFAULT 0,
  Valido           CHAR(1) DEFAULT 'S',
  IdOrigem         INTEGER DEFAULT 1,
  IdFilial         INTEGER,
  Emissao          TIMESTAMP DEFAULT CURRENT_TIMESTAMP,
  valor_entrada    NUMERIC(15,4) DEFAULT 0,
  Documento        VARCHAR(30),
  Complemento      VARCHAR(200),
  Detalhe          VARCHAR(500),
  Origem           VARCHAR(10) DEFAULT 'REC',
  IdRegistroForma  INTEGER,
  IdConveniado     INTEGER DEFAULT 0,
  IdImovelVenda    INTEGER DEFAULT 0,
  QtdeParcela      INTEGER DEFAULT 1,
  IdIndice         INTEGER,
  DataReferencia   DATE,
  PrecoReferencia  DOUBLE PRECISION,
  TipoTransacao    SMALLINT,
  Lote             VARCHAR(30),
  Usuario          VARCHAR(30),
  CONSTRAINT TRECDOCUMENTO_PK PRIMARY KEY (Empresa, IdDocumento)
);

CREATE INDEX IDX_TRECDOCUMENTO_PEDIDO ON TRecDocumento (Empresa, IdPedido);
CREATE INDEX IDX_TRECDOCUMENTO_REGISTRO ON TRecDocumento (Empresa, IdRegistro);
CREATE SEQUENCE TRecDocumento_Gen;

/* An instalment of a receivable document; Parcela 0 is the down payment (NOT NULL, so it is written as 0). */
CREATE TABLE TRecParcela (
  Empresa          INTEGER NOT NULL,
  IdParcela        INTEGER NOT NULL,
  IdDocumento      INTEGER NOT NULL,
  IdTipoDocumento  INTEGER,
  IdCliente        INTEGER,
  Parcela          INTEGER DEFAULT 1 NOT NULL,
  Vencimento       DATE,
  Valor            NUMERIC(15,4) DEFAULT 0 NOT NULL,
  ValorBaixado     NUMERIC(15,4) DEFAULT 0 NOT NULL,
  ValorPendente    NUMERIC(15,4) DEFAULT 0,
  IdRegistro       INTEGER,
  Valido           CHAR(1) DEFAULT 'S',
  IdDocumentoOrigem      INTEGER,
  Competencia            VARCHAR(7),
  IdConveniado           INTEGER DEFAULT 0,
  IdPortador             INTEGER DEFAULT 1,
  Impresso               CHAR(1) DEFAULT 'N',
  UltimoRecebimento      DATE,
  NossoNumero            VARCHAR(30),
  IdIndice               INTEGER,
  DataReferencia         DATE,
  PrecoReferencia        DOUBLE PRECISION,
  ValorAjuste            NUMERIC(15,4) DEFAULT 0,
  ValorOriginal          NUMERIC(15,4),
  BaixadoPorRenegociacao NUMERIC(15,4) DEFAULT 0,
  JurosAcumulado         NUMERIC(15,4) DEFAULT 0,
  SPC                    CHAR(1) DEFAULT 'N',
  CONSTRAINT TRECPARCELA_PK PRIMARY KEY (Empresa, IdParcela)
);

CREATE INDEX IDX_TRECPARCELA_DOCUMENTO ON TRecParcela (Empresa, IdDocumento);
CREATE INDEX IDX_TRECPARCELA_DOCUMENTOORIGEM ON TRecParcela (Empresa, IdDocumentoOrigem);
CREATE SEQUENCE TRecParcela_Gen;

/* The open amount is the table's to keep, so every writer of Valor or ValorBaixado leaves it right. */
SET TERM ^ ;
CREATE TRIGGER TRECPARCELA_PENDENTE FOR TRecParcela ACTIVE BEFORE INSERT OR UPDATE POSITION 0 AS
BEGIN
  NEW.ValorPendente = COALESCE(NEW.Valor, 0) - COALESCE(NEW.ValorBaixado, 0);
END^
SET TERM ; ^

/* A settlement of receivable instalments. Valido 'N' once cancelled. */
CREATE TABLE TRecBaixa (
  Empresa              INTEGER NOT NULL,
  IdBaixa              INTEGER NOT NULL,
  IdRegistro           INTEGER,
  IdCliente            INTEGER,
  IdTipoDocumento      INTEGER,
  IdRenegociacao       INTEGER DEFAULT 0,
  ValorBaixado         NUMERIC(15,4) DEFAULT 0,
  Juros                NUMERIC(15,4) DEFAULT 0,
  Multa                NUMERIC(15,4) DEFAULT 0,
  Desconto             NUMERIC(15,4) DEFAULT 0,
  ValorRecebido        NUMERIC(15,4) DEFAULT 0,
  JurosAcumulado       NUMERIC(15,4) DEFAULT 0,
  SaldoCliente         NUMERIC(15,4) DEFAULT 0,
  Observacao           VARCHAR(500),
  Origem               VARCHAR(30) DEFAULT 'BAIXA',
  DataMovimento        DATE,
  Usuario              VARCHAR(30),
  Valido               CHAR(1) DEFAULT 'S',
  CancelamentoUsuario  VARCHAR(30),
  CONSTRAINT TRECBAIXA_PK PRIMARY KEY (Empresa, IdBaixa)
);

/* What a settlement settled of each instalment. */
CREATE TABLE TRecBaixaParcela (
  Empresa        INTEGER NOT NULL,
  IdBaixa        INTEGER NOT NULL,
  IdParcela      INTEGER NOT NULL,
  OrigemPendente NUMERIC(15,4) DEFAULT 0,
  OrigemJuros    NUMERIC(15,4) DEFAULT 0,
  OrigemMulta    NUMERIC(15,4) DEFAULT 0,
  OrigemDesconto NUMERIC(15,4) DEFAULT 0,
  ValorBaixado   NUMERIC(15,4) DEFAULT 0,
  ValorRecebido  NUMERIC(15,4) DEFAULT 0,
  Juros          NUMERIC(15,4) DEFAULT 0,
  Multa          NUMERIC(15,4) DEFAULT 0,
  Desconto       NUMERIC(15,4) DEFAULT 0,
  JurosAcumulado NUMERIC(15,4) DEFAULT 0,
  DespesaCobranca NUMERIC(15,4) DEFAULT 0,
  IdIndice       INTEGER,
  QtdIndice      DOUBLE PRECISION,
  PrecoCotacao   DOUBLE PRECISION,
  IdRenegociacao INTEGER DEFAULT 0,
  Data           DATE,
  CONSTRAINT TRECBAIXAPARCELA_PK PRIMARY KEY (Empresa, IdBaixa, IdParcela)
);

CREATE INDEX IDX_TRECBAIXAPARCELA_PARCELA ON TRecBaixaParcela (Empresa, IdParcela);

/* A movement of a customer's credit: granted (positive) or used (negative), under a register entry. IdTipo is
   the movement kind (1 granted by a return, 2 used by an order, 3 used by a settlement, 6/7 credit or debit
   on account, 11 cashback). The id is the generator's when the insert leaves it out. */
CREATE TABLE TRecCreditoMovimento (
  Empresa          INTEGER NOT NULL,
  IdMovimento      INTEGER NOT NULL,
  IdCliente        INTEGER NOT NULL,
  IdTipo           SMALLINT DEFAULT 1,
  Data             DATE,
  Hora             TIMESTAMP,
  Valor            NUMERIC(15,4) DEFAULT 0,
  IdRegistro       INTEGER,
  IdBaixa          INTEGER,
  IdPedido         INTEGER,
  IdCtaLancamento  INTEGER,
  IdRecibo         INTEGER,
  IdRetorno        INTEGER,
  Descricao        VARCHAR(200),
  Valido           CHAR(1) DEFAULT 'S',
  Usuario          VARCHAR(30),
  CONSTRAINT TRECCREDITOMOVIMENTO_PK PRIMARY KEY (Empresa, IdMovimento)
);

CREATE INDEX IDX_TRECCREDITOMOV_REGISTRO ON TRecCreditoMovimento (Empresa, IdRegistro);
CREATE INDEX IDX_TRECCREDITOMOV_LANC ON TRecCreditoMovimento (Empresa, IdCtaLancamento);
CREATE INDEX IDX_TRECCREDITOMOV_CLIENTE ON TRecCreditoMovimento (IdCliente);
CREATE SEQUENCE TRecCreditoMovimento_Gen;

SET TERM ^ ;
CREATE TRIGGER TRECCREDITOMOVIMENTO_BI FOR TRecCreditoMovimento ACTIVE BEFORE INSERT POSITION 0 AS
BEGIN
  IF (NEW.IdMovimento IS NULL OR NEW.IdMovimento = 0) THEN
    NEW.IdMovimento = NEXT VALUE FOR TRecCreditoMovimento_Gen;
END^

/* The person's balance is the sum of its valid movements in every company; orders read it from the person. */
CREATE TRIGGER TRECCREDITOMOVIMENTO_SALDO FOR TRecCreditoMovimento ACTIVE AFTER INSERT OR UPDATE OR DELETE
POSITION 0 AS
BEGIN
  IF (NOT INSERTING) THEN
    UPDATE TGerPessoa SET CreditoSaldo = (SELECT COALESCE(SUM(Valor), 0) FROM TRecCreditoMovimento
      WHERE IdCliente = OLD.IdCliente AND COALESCE(Valido, 'S') = 'S') WHERE IdPessoa = OLD.IdCliente;
  IF (NOT DELETING) THEN
    UPDATE TGerPessoa SET CreditoSaldo = (SELECT COALESCE(SUM(Valor), 0) FROM TRecCreditoMovimento
      WHERE IdCliente = NEW.IdCliente AND COALESCE(Valido, 'S') = 'S') WHERE IdPessoa = NEW.IdCliente;
END^
SET TERM ; ^

/* What commissions read of receivables: the document's kind and card side (IdTipo 3 is a card document,
   DebitoCredito 'D' or 'C'), whether an instalment's commission was released with the sale, the
   settlement's date and whether a settled row is still valid. */
ALTER TABLE TRecDocumento ADD IdTipo SMALLINT;
ALTER TABLE TRecDocumento ADD DebitoCredito CHAR(1);
ALTER TABLE TRecParcela ADD ComissaoLiberadaNaVenda CHAR(1) DEFAULT 'N';
ALTER TABLE TRecBaixa ADD Data DATE;
ALTER TABLE TRecBaixaParcela ADD Valido CHAR(1) DEFAULT 'S';

/* A cheque received under a register entry; Tipo 'V' at sight, 'P' post-dated. ComissaoLiberadaNaVenda
   says whether the commission of its amount was released with the sale. Localizacao is the place of its
   last movement (see TRecChequeMovimentoTipo) and IdUltimoMovimento that movement, both kept by the
   movement triggers below; Origem 'DIG' is a cheque typed in. */
CREATE TABLE TRecCheque (
  Empresa                 INTEGER NOT NULL,
  IdCheque                INTEGER NOT NULL,
  IdRegistro              INTEGER,
  Tipo                    CHAR(1) DEFAULT 'V',
  Valor                   NUMERIC(15,4) DEFAULT 0,
  Vencimento              DATE,
  ComissaoLiberadaNaVenda CHAR(1) DEFAULT 'N',
  Numero                  VARCHAR(10),
  Banco                   VARCHAR(5),
  Agencia                 VARCHAR(10),
  Conta                   VARCHAR(20),
  Comp                    VARCHAR(5),
  CMC7                    VARCHAR(40),
  Emissao                 DATE,
  Origem                  VARCHAR(5),
  Situacao                SMALLINT DEFAULT 0,
  Localizacao             SMALLINT DEFAULT 0,
  Terceiro                CHAR(1) DEFAULT 'N',
  IdPeriodo               INTEGER,
  IdRegistroForma         INTEGER,
  IdQuitacao              INTEGER,
  IdConta                 INTEGER,
  IdUltimoMovimento       INTEGER,
  IdCliente               INTEGER,
  Titular                 VARCHAR(100),
  CpfCnpj                 VARCHAR(14),
  RGIE                    VARCHAR(20),
  Telefone                VARCHAR(15),
  CONSTRAINT TRECCHEQUE_PK PRIMARY KEY (Empresa, IdCheque)
);

CREATE SEQUENCE TRecCheque_Gen;

/* The kinds of cheque movement and the place each puts the cheque in: 0 the register's drawer, 1 the
   default cash box, 2 the cheque control, 3 handed out, 4 deposited, 5 returned. Places up to 2 are
   cheques still in hand. */
CREATE TABLE TRecChequeMovimentoTipo (
  IdMovimentoTipo SMALLINT NOT NULL,
  Descricao       VARCHAR(60),
  Localizacao     SMALLINT DEFAULT 0,
  CONSTRAINT TRECCHEQUEMOVIMENTOTIPO_PK PRIMARY KEY (IdMovimentoTipo)
);

INSERT INTO TRecChequeMovimentoTipo VALUES (1, 'Recebimento de contas', 0);
INSERT INTO TRecChequeMovimentoTipo VALUES (2, 'Cheque utilizado como troco', 3);
INSERT INTO TRecChequeMovimentoTipo VALUES (3, 'Recebimento de venda', 0);
INSERT INTO TRecChequeMovimentoTipo VALUES (11, 'Sangria de cheque a vista', 1);
INSERT INTO TRecChequeMovimentoTipo VALUES (12, 'Sangria de cheque a prazo', 1);
INSERT INTO TRecChequeMovimentoTipo VALUES (14, 'Entrada de cheque através de digitação', 2);
INSERT INTO TRecChequeMovimentoTipo VALUES (15, 'Transferência de cheque para caixa de trabalho', 0);
INSERT INTO TRecChequeMovimentoTipo VALUES (18, 'Cheque utilizado no lançamento de despesas', 3);
INSERT INTO TRecChequeMovimentoTipo VALUES (19, 'Depósito', 4);
INSERT INTO TRecChequeMovimentoTipo VALUES (22, 'Cheque utilizado em pagamento', 3);
INSERT INTO TRecChequeMovimentoTipo VALUES (25, 'Devolução de cheque', 5);
INSERT INTO TRecChequeMovimentoTipo VALUES (34, 'Transferência de cheque para controle de cheque', 2);
INSERT INTO TRecChequeMovimentoTipo VALUES (35, 'Cancelamento de sangria', 0);
INSERT INTO TRecChequeMovimentoTipo VALUES (38, 'Recebimento de contas sem registradora', 1);

CREATE INDEX IDX_TRECCHEQUE_REGISTRO ON TRecCheque (Empresa, IdRegistro);

/* What happened to a cheque after it was received (deposit, return...); a register entry's re-save deletes
   its rows. */
CREATE TABLE TRecChequeMovimento (
  Empresa             INTEGER NOT NULL,
  IdMovimento         INTEGER NOT NULL,
  IdCheque            INTEGER,
  IdRegistro          INTEGER,
  IdMovimentoTipo     SMALLINT,
  DataHora            TIMESTAMP,
  DataMovimento       DATE,
  IdPeriodo           INTEGER,
  IdConta             INTEGER,
  IdLancamento        INTEGER,
  IdDeposito          INTEGER,
  IdRegistroForma     INTEGER,
  IdQuitacao          INTEGER,
  IdRetorno           INTEGER,
  Historico           VARCHAR(200),
  Usuario             VARCHAR(30),
  LocalizacaoAnterior SMALLINT,
  CONSTRAINT TRECCHEQUEMOVIMENTO_PK PRIMARY KEY (Empresa, IdMovimento)
);

CREATE INDEX IDX_TRECCHEQUEMOV_CHEQUE ON TRecChequeMovimento (Empresa, IdCheque);
CREATE INDEX IDX_TRECCHEQUEMOV_LANC ON TRecChequeMovimento (Empresa, IdLancamento);
CREATE SEQUENCE TRecChequeMovimento_Gen;

/* A movement notes where the cheque came from (-1: its first movement, the one it entered with) and moves
   the cheque to its kind's place, as its last movement. */
SET TERM ^ ;
CREATE TRIGGER TRECCHEQUEMOVIMENTO_BI FOR TRecChequeMovimento ACTIVE BEFORE INSERT POSITION 0 AS
BEGIN
  IF (NEW.LocalizacaoAnterior IS NULL) THEN
  BEGIN
    SELECT IIF(COALESCE(IdUltimoMovimento, 0) = 0, -1, Localizacao) FROM TRecCheque
      WHERE Empresa = NEW.Empresa AND IdCheque = NEW.IdCheque INTO NEW.LocalizacaoAnterior;
    NEW.LocalizacaoAnterior = COALESCE(NEW.LocalizacaoAnterior, -1);
  END
END^

CREATE TRIGGER TRECCHEQUEMOVIMENTO_AI FOR TRecChequeMovimento ACTIVE AFTER INSERT POSITION 0 AS
BEGIN
  UPDATE TRecCheque SET IdUltimoMovimento = NEW.IdMovimento,
    Localizacao = COALESCE((SELECT Localizacao FROM TRecChequeMovimentoTipo
                            WHERE IdMovimentoTipo = NEW.IdMovimentoTipo), Localizacao)
    WHERE Empresa = NEW.Empresa AND IdCheque = NEW.IdCheque;
END^
SET TERM ; ^

CREATE INDEX IDX_TRECCHEQUEMOV_REGISTRO ON TRecChequeMovimento (Empresa, IdRegistro);
