/* Restaurant (module TMrd). */

CREATE GENERATOR GEN_TMRDMOVIMENTACAO_ID;

/* The restaurant order of a table, card or ticket; IdPedido is its back-office sale in TVdaPedido.
   Tipo and Situacao are letters (M table, C card, B ticket...; D new, C consuming, F closing, E invoiced...). */
CREATE TABLE TMrdMovimentacao (
  Empresa             INTEGER NOT NULL,
  IdMovimentacao      INTEGER NOT NULL,
  IdPedido            INTEGER,
  Numero              INTEGER,
  Abertura            TIMESTAMP,
  Fechamento          TIMESTAMP,
  Tipo                CHAR(1),
  Situacao            CHAR(1),
  Servicos            NUMERIC(15,4) DEFAULT 0,
  TaxaEntrega         NUMERIC(15,4) DEFAULT 0,
  Desconto            NUMERIC(15,4) DEFAULT 0,
  DescontoParceiro    NUMERIC(15,4) DEFAULT 0,
  PessoasQtde         INTEGER DEFAULT 1,
  CouvertQtde         INTEGER DEFAULT 1,
  CouvertValor        NUMERIC(15,4) DEFAULT 0,
  Atendente           INTEGER,
  IdRegistro          INTEGER,
  Periodo             DATE,
  TotalBruto          NUMERIC(15,4) DEFAULT 0,
  TotalLiquido        NUMERIC(15,4) DEFAULT 0,
  DocumentoFidelidade VARCHAR(20),
  TipoDoctoFidelidade VARCHAR(10),
  CONSTRAINT TMRDMOVIMENTACAO_PK PRIMARY KEY (IdMovimentacao)
);

CREATE INDEX IDX_TMRDMOVIMENTACAO_PEDIDO ON TMrdMovimentacao (Empresa, IdPedido);
CREATE INDEX IDX_TMRDMOVIMENTACAO_NUMERO ON TMrdMovimentacao (Empresa, Numero, Tipo);

/* The tables (Tipo 'M') and cards ('C') of the restaurant; IdPedidoMardo is the open order bound to one. */
CREATE TABLE TMrdMesaCartao (
  Numero        INTEGER NOT NULL,
  Tipo          CHAR(1) NOT NULL,
  Disponivel    SMALLINT DEFAULT 1,
  Status        SMALLINT DEFAULT 0,
  Observacao    VARCHAR(200),
  Praca         VARCHAR(30),
  Localizacao   VARCHAR(60),
  IdPedidoMardo INTEGER,
  CONSTRAINT TMRDMESACARTAO_PK PRIMARY KEY (Numero, Tipo)
);

CREATE INDEX IDX_TMRDMESACARTAO_PEDIDO ON TMrdMesaCartao (IdPedidoMardo);

/* What a table or card consumed. A pizza is a row with EhPizza = 'S'; each of its flavours is a row of its
   own whose IdItemOrigem is the pizza's Id. TaxadeServico is the waiter's percentage. */
CREATE GENERATOR IDULTIMOPRODUTOCONSUMIDO;

CREATE TABLE TMrdProdutosConsumidos (
  Id             INTEGER NOT NULL,
  IdItemOrigem   INTEGER DEFAULT 0,
  IdMovimentacao INTEGER NOT NULL,
  Empresa        INTEGER NOT NULL,
  NumeroMesa     INTEGER,
  IdProduto      INTEGER,
  Descricao      VARCHAR(200),
  Quantidade     NUMERIC(15,4) DEFAULT 0,
  QtdePaga       NUMERIC(15,4) DEFAULT 0,
  Unitario       NUMERIC(15,4) DEFAULT 0,
  MeiaPorcao     CHAR(1) DEFAULT 'N',
  Hora           TIMESTAMP,
  Sabores        VARCHAR(500),
  Observacao     VARCHAR(500),
  Impresso       CHAR(1) DEFAULT 'N',
  Atendente      INTEGER,
  TaxadeServico  NUMERIC(9,4) DEFAULT 0,
  IdUsuario      INTEGER,
  Terminal       VARCHAR(100),
  EhPizza        CHAR(1) DEFAULT 'N',
  LocalConsumo   VARCHAR(60),
  CONSTRAINT TMRDPRODUTOSCONSUMIDOS_PK PRIMARY KEY (Id)
);

CREATE INDEX IDX_TMRDPRODUTOSCONSUMIDOS_MOV ON TMrdProdutosConsumidos (IdMovimentacao);
/* A pizza's flavour items are read by their pizza. */
CREATE INDEX IDX_TMRDPRODUTOSCONSUMIDOS_ORIG ON TMrdProdutosConsumidos (IdItemOrigem);

/* The priced complements of an item (bacon, an edge, a crust), one row per description. */
CREATE TABLE TMrdAdicionalItem (
  IdItem     INTEGER NOT NULL,
  Descricao  VARCHAR(100) NOT NULL,
  Valor      NUMERIC(15,4) DEFAULT 0,
  Quantidade INTEGER DEFAULT 1
);

CREATE INDEX IDX_TMRDADICIONALITEM_ITEM ON TMrdAdicionalItem (IdItem);

/* The kitchen print queue: the desktop programs print and delete its rows. */
CREATE TABLE TMrdFilaImpressao (
  Fila       INTEGER NOT NULL,
  IdPedido   INTEGER NOT NULL,
  IdItem     INTEGER NOT NULL,
  TipoPedido CHAR(1)
);

CREATE INDEX IDX_TMRDFILAIMPRESSAO_ITEM ON TMrdFilaImpressao (IdPedido, IdItem);

/* Until when a card may be used; a card without a row never expires. */
CREATE TABLE TMrdValidadeCartoes (
  NumeroCartao INTEGER NOT NULL,
  DataValidade DATE,
  CONSTRAINT TMRDVALIDADECARTOES_PK PRIMARY KEY (NumeroCartao)
);

/* The customer ticket of a restaurant order: its type letter and number, the customer and a free text.
   IdFicha is MAX + 1; IdUsuario is written on insert only; SITUACAO 'F' and Fechamento when closed. */
CREATE TABLE TMrdFicha (
  IdFicha        INTEGER NOT NULL,
  IdMovimentacao INTEGER,
  Tipo           CHAR(1),
  Numero         INTEGER,
  IdCliente      INTEGER,
  Complemento    VARCHAR(200),
  IdUsuario      INTEGER,
  Situacao       CHAR(1),
  Fechamento     TIMESTAMP,
  CONSTRAINT TMRDFICHA_PK PRIMARY KEY (IdFicha)
);

CREATE INDEX IDX_TMRDFICHA_MOVIMENTACAO ON TMrdFicha (IdMovimentacao);
