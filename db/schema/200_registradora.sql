/* Cash registers and their cash periods (module TReg). */

CREATE TABLE TRegRegistradora (
  Empresa                  INTEGER NOT NULL,
  IdRegistradora           INTEGER NOT NULL,
  Descricao                VARCHAR(40),
  UsuarioExclusivo         CHAR(1) DEFAULT 'N',
  IdUsuarioPadrao          INTEGER DEFAULT 0,
  Situacao                 SMALLINT DEFAULT 1,
  PDV                      CHAR(1) DEFAULT 'N',
  AlmoxPadrao              INTEGER,
  IdListaProdutos          INTEGER,
  INTEGRADO_CTA_FINANCEIRA CHAR(1) DEFAULT 'N',
  INTEGRADO_CTA_PAGAR      CHAR(1) DEFAULT 'N',
  INTEGRADO_CTA_RECEBER    CHAR(1) DEFAULT 'N',
  Usuario                  VARCHAR(30),
  CONSTRAINT TREGREGISTRADORA_PK PRIMARY KEY (Empresa, IdRegistradora)
);

CREATE TABLE TRegPeriodo (
  Empresa             INTEGER NOT NULL,
  IdPeriodo           INTEGER NOT NULL,
  IdPeriodoPDV        VARCHAR(20),
  IdRegistradora      INTEGER NOT NULL,
  IdAtendente         INTEGER,
  Status              SMALLINT DEFAULT 0 NOT NULL,
  AberturaData        DATE NOT NULL,
  AberturaHora        TIME,
  AberturaIdUsuario   INTEGER,
  FechamentoData      DATE,
  FechamentoHora      TIME,
  FechamentoIdUsuario INTEGER,
  IdUsuarioPeriodo    INTEGER,
  DinheiroInicial     NUMERIC(15,2) DEFAULT 0,
  DinheiroApurado     NUMERIC(15,2) DEFAULT 0,
  DinheiroExistente   NUMERIC(15,2) DEFAULT 0,
  DinheiroProximoDia  NUMERIC(15,2) DEFAULT 0,
  ChequeApurado       NUMERIC(15,2) DEFAULT 0,
  ChequeInformado     NUMERIC(15,2) DEFAULT 0,
  CONSTRAINT TREGPERIODO_PK PRIMARY KEY (Empresa, IdPeriodo),
  CONSTRAINT TREGPERIODO_FK1 FOREIGN KEY (Empresa, IdRegistradora) REFERENCES TRegRegistradora (Empresa, IdRegistradora)
);

CREATE INDEX IDX_TREGPERIODO_ABERTURA ON TRegPeriodo (Empresa, IdRegistradora, AberturaData);

/* A register entry: one financial event through the cash (an order's registration, a settlement, a
   withdrawal...). Numbered by TRegRegistro_Gen. */
CREATE TABLE TRegRegistro (
  Empresa       INTEGER NOT NULL,
  IdRegistro    INTEGER NOT NULL,
  IdPeriodo     INTEGER DEFAULT 0,
  TipoRegistro  SMALLINT DEFAULT 1,
  Data          DATE DEFAULT CURRENT_DATE,
  Hora          TIME DEFAULT CURRENT_TIME,
  Valor         NUMERIC(15,4) DEFAULT 0,
  Descricao     VARCHAR(100),
  Valido        INTEGER DEFAULT 1,
  IdPedido      INTEGER,
  Identificador INTEGER,
  IdBaixa       INTEGER,
  CONSTRAINT TREGREGISTRO_PK PRIMARY KEY (Empresa, IdRegistro)
);

CREATE INDEX IDX_TREGREGISTRO_PEDIDO ON TRegRegistro (Empresa, IdPedido);
CREATE SEQUENCE TRegRegistro_Gen;

/* The payment-form lines of a register entry; change given is a negative line. */
CREATE TABLE TRegRegistroForma (
  Empresa            INTEGER NOT NULL,
  IdRegistroForma    INTEGER NOT NULL,
  IdRegistro         INTEGER NOT NULL,
  Valor              NUMERIC(15,4) DEFAULT 0,
  Descricao          VARCHAR(100),
  TipoForma          SMALLINT DEFAULT 0,
  TipoValor          SMALLINT DEFAULT 0,
  IdPedido           INTEGER,
  IdCheque           INTEGER,
  IdParcela          INTEGER,
  Vencimento         DATE,
  QtdeParcela        INTEGER,
  tipo_bandeira      SMALLINT,
  cartao_tipo        SMALLINT,
  forma_captura      SMALLINT,
  NSU                VARCHAR(40),
  numero_autorizacao VARCHAR(40),
  cnpj_adquirente    VARCHAR(14),
  IdAdquirente       INTEGER,
  IdTransacaoPix     VARCHAR(40),
  CONSTRAINT TREGREGISTROFORMA_PK PRIMARY KEY (Empresa, IdRegistroForma)
);

CREATE INDEX IDX_TREGREGISTROFORMA_REGISTRO ON TRegRegistroForma (Empresa, IdRegistro);
/* A terminal's notification repeated by another process must not record the card twice: one NSU per
   register entry (blank NSUs are NULL keys and never collide). Not in a patch: a database that already
   repeats an NSU keeps working without it. */
CREATE UNIQUE INDEX UNQ_TREGREGISTROFORMA_NSU ON TRegRegistroForma
  COMPUTED BY (Empresa || '/' || IdRegistro || '/' || NULLIF(TRIM(NSU), ''));
CREATE SEQUENCE TRegRegistroForma_Gen;

/* The planned means of payment of an open order. */
CREATE TABLE TVdaPedidoForma (
  Empresa         INTEGER NOT NULL,
  IdPedidoForma   INTEGER NOT NULL,
  IdPedido        INTEGER NOT NULL,
  TipoForma       VARCHAR(20),
  Descricao       VARCHAR(100),
  Valor           NUMERIC(15,4) DEFAULT 0,
  Vencimento      DATE,
  cartao_tipo     CHAR(1),
  cartao_bandeira SMALLINT,
  Lote            VARCHAR(60),
  QtdeParcela     INTEGER,
  IdTransacaoPix  VARCHAR(40),
  CONSTRAINT TVDAPEDIDOFORMA_PK PRIMARY KEY (Empresa, IdPedidoForma)
);

CREATE INDEX IDX_TVDAPEDIDOFORMA_PEDIDO ON TVdaPedidoForma (Empresa, IdPedido);
CREATE SEQUENCE TVdaPedidoForma_Gen;
