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

/* The back-office order header; the order subsystem adds the rest of its columns. */
CREATE TABLE TVdaPedido (
  Empresa  INTEGER NOT NULL,
  IdPedido INTEGER NOT NULL,
  Status   SMALLINT DEFAULT 1,
  CONSTRAINT TVDAPEDIDO_PK PRIMARY KEY (Empresa, IdPedido)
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
