/* Sales (module TVda): salespeople and the back-office order header. */

/* Salespeople, the restaurant's attendants among them; passwords are stored scrambled. */
CREATE TABLE TVdaComissionado (
  Empresa                     INTEGER NOT NULL,
  IdComissionado              INTEGER NOT NULL,
  Nome                        VARCHAR(60),
  Ativo                       CHAR(1) DEFAULT 'S',
  UsaMobile                   CHAR(1) DEFAULT 'N',
  especialidade_id            INTEGER DEFAULT 1,
  Produto1                    NUMERIC(15,4) DEFAULT 0,
  Produto2                    NUMERIC(15,4) DEFAULT 0,
  Servico1                    NUMERIC(15,4) DEFAULT 0,
  Servico2                    NUMERIC(15,4) DEFAULT 0,
  recebe_comissao_por_produto CHAR(1) DEFAULT 'S',
  recebe_comissao_por_servico CHAR(1) DEFAULT 'N',
  Endereco                    VARCHAR(60),
  Fone                        VARCHAR(20),
  UtilizaCaixa                CHAR(1) DEFAULT 'N',
  Gerente                     CHAR(1) DEFAULT 'N',
  IdUsuarioVinculado          INTEGER,
  IdGrupoComissao             INTEGER,
  CartaoIdentifid             VARCHAR(30),
  Senha                       VARCHAR(100),
  TempoSenha                  INTEGER DEFAULT 0,
  FPSolicitaSenha             CHAR(1) DEFAULT 'N',
  FPLogin                     VARCHAR(30),
  FPSenha                     VARCHAR(100),
  Usuario                     VARCHAR(30),
  CONSTRAINT TVDACOMISSIONADO_PK PRIMARY KEY (Empresa, IdComissionado)
);

/* Specialities of salespeople; a salesperson whose speciality has no row here is not loaded. */
CREATE TABLE TVdaComissionadoTipo (
  Id        INTEGER NOT NULL,
  Descricao VARCHAR(60),
  CONSTRAINT TVDACOMISSIONADOTIPO_PK PRIMARY KEY (Id)
);

INSERT INTO TVdaComissionadoTipo (Id, Descricao) VALUES (1, 'VENDEDOR');

/* Attendant login looks salespeople up by name without regard to case. */
CREATE INDEX IDX_TVDACOMISSIONADO_NOME ON TVdaComissionado COMPUTED BY (UPPER(Nome));

/* The back-office order header. Each company numbers its orders from its own generator
   TVDAPEDIDO_EMPRESA_<company>_GEN, created by the first order of the company. */
CREATE TABLE TVdaPedido (
  Empresa              INTEGER NOT NULL,
  IdPedido             INTEGER NOT NULL,
  TipoVenda            SMALLINT DEFAULT 1,
  Data                 DATE,
  Hora                 TIME,
  Status               SMALLINT DEFAULT 1,
  IdNatureza           INTEGER,
  IdCondicao           INTEGER,
  IdCliente            INTEGER,
  IdConsumidor         INTEGER,
  IdComissionado       INTEGER,
  IdConveniado         INTEGER,
  IdFornecedor         INTEGER,
  IdTransportador      INTEGER,
  IdFazenda            INTEGER DEFAULT 0,
  ClienteNome          VARCHAR(100),
  Comprador            VARCHAR(60),
  Inf_Adicionais       VARCHAR(4000),
  Observacao           VARCHAR(2000),
  ObsInterna           VARCHAR(2000),
  TotalBruto           NUMERIC(15,4) DEFAULT 0,
  Frete                NUMERIC(15,4) DEFAULT 0,
  Desconto             NUMERIC(15,4) DEFAULT 0,
  TotalLiquido         NUMERIC(15,4) DEFAULT 0,
  TotalTributos        NUMERIC(15,4) DEFAULT 0,
  TotalIssRetido       NUMERIC(15,4) DEFAULT 0,
  TaxaIssRetido        NUMERIC(15,4) DEFAULT 0,
  ComissaoInformada    NUMERIC(15,4) DEFAULT 0,
  Entrada              NUMERIC(15,4) DEFAULT 0,
  Cupom                INTEGER,
  NumeroCaixa          INTEGER,
  NumeroCOO            INTEGER,
  IdVendedorExterno    INTEGER,
  Expedicao_IdForma    INTEGER,
  Expedicao_Controla   CHAR(1) DEFAULT 'N',
  Expedicao_Situacao   VARCHAR(20),
  Nota                 INTEGER,
  IdNotaEletronica     INTEGER,
  IdNotaServico        INTEGER,
  Usuario              VARCHAR(30),
  Terminal             VARCHAR(60),
  IdRegistro           INTEGER,
  IdRegistroPDV        VARCHAR(40),
  Id_Externo           INTEGER,
  Origem               INTEGER,
  TipoEntrega          SMALLINT DEFAULT 0,
  PrevisaoEntrega      TIMESTAMP,
  IdPedidoOrigem       INTEGER,
  KM                   VARCHAR(20),
  FidelidadeDocumento  VARCHAR(14),
  FidelidadeTelefone   VARCHAR(20),
  MovimentaEstoque     CHAR(1) DEFAULT 'S',
  MovimentaFinanceiro  CHAR(1) DEFAULT 'S',
  MovimentaEstatistica CHAR(1) DEFAULT 'S',
  RegistroData         DATE,
  RegistroHora         TIME,
  EstatProcessada      CHAR(1) DEFAULT 'N',
  Forma_Pagamento      VARCHAR(100),
  CONSTRAINT TVDAPEDIDO_PK PRIMARY KEY (Empresa, IdPedido)
);

CREATE INDEX IDX_TVDAPEDIDO_ORIGEM ON TVdaPedido (Empresa, IdPedidoOrigem);

/* Who cancelled an order: one row per cancelled order, removed when the cancellation is undone. */
CREATE TABLE TVdaPedidoCancelado (
  Empresa  INTEGER NOT NULL,
  IdPedido INTEGER NOT NULL,
  Usuario  VARCHAR(30),
  CONSTRAINT TVDAPEDIDOCANCELADO_PK PRIMARY KEY (Empresa, IdPedido)
);

/* Which orders an order's items came from (a child's movement points at its parent's by IdMovimentoOrigem);
   rebuilt on every save of the child. */
CREATE TABLE TVDAPEDIDORELACIONADO (
  EMPRESA        INTEGER NOT NULL,
  IDPEDIDO_FILHO INTEGER NOT NULL,
  IDPEDIDO_PAI   INTEGER NOT NULL,
  CONSTRAINT TVDAPEDIDORELACIONADO_PK PRIMARY KEY (EMPRESA, IDPEDIDO_FILHO, IDPEDIDO_PAI)
);

/* The commission of each salesperson of an order, at sight and on term. */
CREATE TABLE TVdaPedidoComissao (
  Empresa            INTEGER NOT NULL,
  IdPedido           INTEGER NOT NULL,
  IdPedidoOrigem     INTEGER,
  IdComissionado     INTEGER NOT NULL,
  AVistaBase         NUMERIC(15,4) DEFAULT 0,
  AVistaComissao     NUMERIC(15,4) DEFAULT 0,
  APrazoBase         NUMERIC(15,4) DEFAULT 0,
  APrazoComissao     NUMERIC(15,4) DEFAULT 0,
  TotalBase          NUMERIC(15,4) DEFAULT 0,
  TotalComissao      NUMERIC(15,4) DEFAULT 0,
  TTComissaoLiberada NUMERIC(15,4) DEFAULT 0,
  CONSTRAINT TVDAPEDIDOCOMISSAO_PK PRIMARY KEY (Empresa, IdPedido, IdComissionado)
);

CREATE INDEX IDX_TVDAPEDIDOCOMISSAO_ORIGEM ON TVdaPedidoComissao (Empresa, IdPedidoOrigem);

/* Commission released to a salesperson by a sale, a settlement or a return; numbered per company by
   TVDACOMISSAOLIBERADA_<company, three digits>_GEN. */
CREATE TABLE TVdaComissaoLiberada (
  Empresa        INTEGER NOT NULL,
  IdLiberacao    INTEGER NOT NULL,
  Data           TIMESTAMP,
  IdPedido       INTEGER,
  IdPedidoOrigem INTEGER,
  IdComissionado INTEGER NOT NULL,
  IdBaixa        INTEGER DEFAULT 0,
  IdParcela      INTEGER DEFAULT 0,
  IdRegistro     INTEGER,
  Origem         VARCHAR(20),
  Descricao      VARCHAR(100),
  ValorLiberado  NUMERIC(15,4) DEFAULT 0,
  AVistaBase     NUMERIC(15,4) DEFAULT 0,
  AVistaComissao NUMERIC(15,4) DEFAULT 0,
  APrazoBase     NUMERIC(15,4) DEFAULT 0,
  APrazoComissao NUMERIC(15,4) DEFAULT 0,
  CONSTRAINT TVDACOMISSAOLIBERADA_PK PRIMARY KEY (Empresa, IdLiberacao, IdComissionado)
);

CREATE INDEX IDX_TVDACOMISSAOLIB_PEDIDO ON TVdaComissaoLiberada (Empresa, IdPedido);
CREATE INDEX IDX_TVDACOMISSAOLIB_REGISTRO ON TVdaComissaoLiberada (Empresa, IdRegistro);
CREATE INDEX IDX_TVDACOMISSAOLIB_BAIXA ON TVdaComissaoLiberada (Empresa, IdBaixa);

/* Loyalty points an order earned for the identified beneficiary. */
CREATE TABLE TGerControleFidelidade (
  Empresa   INTEGER NOT NULL,
  IdPedido  INTEGER NOT NULL,
  Documento VARCHAR(14),
  Telefone  VARCHAR(20),
  Data      TIMESTAMP,
  Valor     NUMERIC(15,4) DEFAULT 0,
  Pontos    NUMERIC(15,4) DEFAULT 0,
  CONSTRAINT TGERCONTROLEFIDELIDADE_PK PRIMARY KEY (Empresa, IdPedido)
);

/* The salespeople of an order's line (Identificador is the line's IdMovimento) with each one's share of the
   line's commission base and, once the order is registered, the commission computed for it. */
CREATE TABLE TVdaProdutoComissionado (
  Empresa          INTEGER NOT NULL,
  Identificador    INTEGER NOT NULL,
  IdComissionado   INTEGER NOT NULL,
  IdPedido         INTEGER,
  IdPedidoOrigem   INTEGER,
  Tipo             SMALLINT DEFAULT 1,
  BaseComissao     NUMERIC(15,4) DEFAULT 100,
  AVistaBase       NUMERIC(15,4) DEFAULT 0,
  AVistaPercentual NUMERIC(15,4) DEFAULT 0,
  AVistaComissao   NUMERIC(15,4) DEFAULT 0,
  APrazoBase       NUMERIC(15,4) DEFAULT 0,
  APrazoPercentual NUMERIC(15,4) DEFAULT 0,
  APrazoComissao   NUMERIC(15,4) DEFAULT 0,
  TTComissao       NUMERIC(15,4) DEFAULT 0,
  CONSTRAINT TVDAPRODUTOCOMISSIONADO_PK PRIMARY KEY (Empresa, Identificador, IdComissionado)
);

CREATE INDEX IDX_TVDAPRODUTOCOMISSIONADO_PED ON TVdaProdutoComissionado (Empresa, IdPedido);

/* Agrochemical prescriptions of an order's line; a line may carry several, rewritten as a whole. */
CREATE TABLE TVdaItemPedidoDefensivo (
  Empresa      INTEGER NOT NULL,
  IdMovimento  INTEGER NOT NULL,
  NReceituario VARCHAR(30),
  CPFRespTec   VARCHAR(11)
);

CREATE INDEX IDX_TVDAITEMPEDIDODEFENSIVO_MOV ON TVdaItemPedidoDefensivo (Empresa, IdMovimento);

/* The plate of the vehicle an order serves, beside its odometer reading (KM); the NFC-e of a company of
   kind 3 reads both back for its printed copy. */
ALTER TABLE TVdaPedido ADD Placa VARCHAR(10);

/* The Farmácia Popular request a pharmacy sale went through (TVdaFarmaciaPopular); NULL for any other sale. */
ALTER TABLE TVdaPedido ADD IdFarmaciaPopular INTEGER;
