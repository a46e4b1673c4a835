/* What an order carries beside its header and items: the delivery address, the customers' special prices,
   the product promotions, the walk-in consumers, and the rental contracts with their items and their link
   to the order. */

/* The delivery address of an order of delivery kind 1; one row per order, replaced on every save. */
CREATE TABLE TVdaPedidoEndereco (
  Empresa     INTEGER NOT NULL,
  IdPedido    INTEGER NOT NULL,
  Tipo        SMALLINT DEFAULT 1,
  Endereco    VARCHAR(100),
  Numero      VARCHAR(20),
  Complemento VARCHAR(100),
  Bairro      VARCHAR(60),
  IdCidade    INTEGER,
  CEP         VARCHAR(10),
  CaixaPostal VARCHAR(20),
  Fone        VARCHAR(20),
  Celular     VARCHAR(20),
  HomePage    VARCHAR(100),
  Email       VARCHAR(100),
  Observacao  VARCHAR(1000),
  CONSTRAINT TVDAPEDIDOENDERECO_PK PRIMARY KEY (Empresa, IdPedido)
);

/* A customer's special price: a fixed price for a product, or a discount for a product sub-group (then
   IdSubGrupo is set). IdPreco is numbered MAX + 1 per company. */
CREATE TABLE TCliPrecoDiferenciado (
  Empresa       INTEGER NOT NULL,
  IdPreco       INTEGER NOT NULL,
  IdCliente     INTEGER NOT NULL,
  IdProduto     INTEGER,
  IdSubGrupo    INTEGER,
  Preco         NUMERIC(15,4) DEFAULT 0 NOT NULL,
  Perc_desconto NUMERIC(15,4) DEFAULT 0 NOT NULL,
  CONSTRAINT TCLIPRECODIFERENCIADO_PK PRIMARY KEY (Empresa, IdPreco)
);

CREATE INDEX IDX_TCLIPRECODIFERENCIADO_CLI ON TCliPrecoDiferenciado (Empresa, IdCliente);

/* A product's promotion per company and origin. TipoRegra holds the rule's name ("NENHUMA", "MINIMA", ...);
   a Termino without a time of day lasts to the end of that day. */
CREATE TABLE TEstProdutoPromocao (
  Empresa           INTEGER NOT NULL,
  IdProduto         INTEGER NOT NULL,
  Origem            INTEGER DEFAULT 0 NOT NULL,
  DataAlteracao     TIMESTAMP,
  Inicio            TIMESTAMP,
  Termino           TIMESTAMP,
  Qtde              INTEGER DEFAULT 0 NOT NULL,
  PrecoVista        DOUBLE PRECISION DEFAULT 0 NOT NULL,
  PrecoPrazo        DOUBLE PRECISION DEFAULT 0 NOT NULL,
  TipoRegra         VARCHAR(20) DEFAULT 'NENHUMA',
  Desconto          NUMERIC(15,4) DEFAULT 0 NOT NULL,
  Paga              INTEGER DEFAULT 0 NOT NULL,
  Limite            INTEGER DEFAULT 0 NOT NULL,
  IdItemBeneficio   INTEGER,
  QtdeItemBeneficio INTEGER DEFAULT 0 NOT NULL,
  ClubeDesconto     CHAR(1) DEFAULT 'N' NOT NULL,
  IdUsuario         INTEGER,
  CONSTRAINT TESTPRODUTOPROMOCAO_PK PRIMARY KEY (Empresa, IdProduto, Origem)
);

/* Walk-in consumers named at a sale to the default customer; shared by every company. */
CREATE GENERATOR TVDACONSUMIDOR_GEN;

CREATE TABLE TVdaConsumidor (
  IdConsumidor INTEGER NOT NULL,
  Nome         VARCHAR(100),
  CnpjCpf      VARCHAR(20),
  RgIe         VARCHAR(20),
  Endereco     VARCHAR(100),
  Cidade       VARCHAR(60),
  CONSTRAINT TVDACONSUMIDOR_PK PRIMARY KEY (IdConsumidor)
);

/* Rental contracts (module TLoc). IdLocacao is numbered MAX + 1 per company; Forma is the days of the
   contract's period kind; Situacao 2 is a cancelled contract. */
CREATE TABLE TLocLocacao (
  Empresa           INTEGER NOT NULL,
  IdLocacao         INTEGER NOT NULL,
  IdLocatario       INTEGER,
  IdCondutor        INTEGER,
  dt_Inicio         DATE,
  dt_Termino        DATE,
  dt_UltFaturamento DATE,
  QtdeDiarias       NUMERIC(15,4) DEFAULT 0 NOT NULL,
  ValorDiaria       NUMERIC(15,4) DEFAULT 0 NOT NULL,
  TotalBruto        NUMERIC(15,4) DEFAULT 0 NOT NULL,
  DespesaLevar      NUMERIC(15,4) DEFAULT 0 NOT NULL,
  DespesaBuscar     NUMERIC(15,4) DEFAULT 0 NOT NULL,
  Acessorios        NUMERIC(15,4) DEFAULT 0 NOT NULL,
  ValorAdicional    NUMERIC(15,4) DEFAULT 0 NOT NULL,
  Desconto          NUMERIC(15,4) DEFAULT 0 NOT NULL,
  TotalLiquido      NUMERIC(15,4) DEFAULT 0 NOT NULL,
  Dia_Do_Pgto       SMALLINT,
  Forma             SMALLINT DEFAULT 1 NOT NULL,
  TipoLocacao       SMALLINT DEFAULT 0 NOT NULL,
  TipoFaturamento   SMALLINT DEFAULT 1 NOT NULL,
  Situacao          SMALLINT DEFAULT 0 NOT NULL,
  IdUsuario         INTEGER,
  CONSTRAINT TLOCLOCACAO_PK PRIMARY KEY (Empresa, IdLocacao)
);

/* The rented assets of a contract (IdCentroCusto is the asset's IdPatrimonio), numbered from 1 and replaced
   on every save. The vehicle columns are written only for assets of type 1. */
CREATE TABLE TLocLocacaoItem (
  Empresa            INTEGER NOT NULL,
  IdLocacao          INTEGER NOT NULL,
  Item               INTEGER NOT NULL,
  IdCentroCusto      INTEGER,
  QtdeLocada         INTEGER DEFAULT 1 NOT NULL,
  QtdeEntregue       INTEGER DEFAULT 0 NOT NULL,
  QtdeDevolvida      INTEGER DEFAULT 0 NOT NULL,
  QtdeDiarias        NUMERIC(15,4) DEFAULT 0 NOT NULL,
  ValorDiaria        NUMERIC(15,4) DEFAULT 0 NOT NULL,
  TotalBruto         NUMERIC(15,4) DEFAULT 0 NOT NULL,
  Desconto           NUMERIC(15,4) DEFAULT 0 NOT NULL,
  TotalLiquido       NUMERIC(15,4) DEFAULT 0 NOT NULL,
  Informacoes        VARCHAR(1000),
  CobreVidros        CHAR(1),
  EhSegurado         CHAR(1),
  TemCarroReserva    CHAR(1),
  CobreLucroCessante CHAR(1),
  ValorTaxaReembolso NUMERIC(15,2),
  ValorFranquia      NUMERIC(15,2),
  ValorParabrisa     NUMERIC(15,2),
  KMMensal           INTEGER,
  KMEntrega          INTEGER,
  KMRevisao          INTEGER,
  dtDevolucao        DATE,
  dtEntrega          DATE,
  CONSTRAINT TLOCLOCACAOITEM_PK PRIMARY KEY (Empresa, IdLocacao, Item),
  CONSTRAINT TLOCLOCACAOITEM_FK1 FOREIGN KEY (Empresa, IdLocacao) REFERENCES TLocLocacao (Empresa, IdLocacao)
);

/* Which order holds a contract: one row per contract item (Item 0 for a contract without items), written
   by the contract's save when it has an order and deleted with the order's dependent rows. */
CREATE TABLE TVdaPedidoLocacaoItem (
  Empresa   INTEGER NOT NULL,
  IdPedido  INTEGER NOT NULL,
  IdLocacao INTEGER NOT NULL,
  Item      INTEGER NOT NULL,
  CONSTRAINT TVDAPEDIDOLOCACAOITEM_PK PRIMARY KEY (Empresa, IdPedido, IdLocacao, Item),
  CONSTRAINT TVDAPEDIDOLOCACAOITEM_FK1 FOREIGN KEY (Empresa, IdLocacao) REFERENCES TLocLocacao (Empresa, IdLocacao)
);

CREATE INDEX IDX_TVDAPEDIDOLOCACAOITEM_LOC ON TVdaPedidoLocacaoItem (Empresa, IdLocacao);

/* The contracts of each order: the contract's columns under the order's id. */
CREATE VIEW TVdaPedidoLocacao AS
  SELECT L.*, V.IdPedido
  FROM TLocLocacao L
  JOIN (SELECT DISTINCT Empresa, IdPedido, IdLocacao FROM TVdaPedidoLocacaoItem) V
    ON V.Empresa = L.Empresa AND V.IdLocacao = L.IdLocacao;
