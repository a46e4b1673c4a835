/* Incoming invoices of suppliers: the entry operation natures with their CST/CFOP matrix, the invoices'
   item rows beside their stock movements, the purchase orders an invoice receives, the quantity
   differences against them and the accounting periods of the recipients. */

/* An entry operation nature: what the entry does to stock, costs and statistics. */
CREATE TABLE TNFNOperacao (
  IdOperacao                INTEGER NOT NULL,
  Descricao                 VARCHAR(60),
  MovimentaEstoque          CHAR(1) DEFAULT 'S',
  MovimentaEstoqueContabil  CHAR(1) DEFAULT 'N',
  AtualizaCusto             CHAR(1) DEFAULT 'S',
  AtualizaEstatistica       CHAR(1) DEFAULT 'S',
  AjustarPisCofinsPeloGrupo CHAR(1) DEFAULT 'N',
  Usuario                   VARCHAR(30),
  CONSTRAINT TNFNOPERACAO_PK PRIMARY KEY (IdOperacao)
);

/* The entry CST and CFOP of a nature per group purpose, ICMS group kind and interstate purchase. */
CREATE TABLE TNFNOperacaoTributacao (
  IdOperacao         INTEGER NOT NULL,
  IdGrupoTipo        SMALLINT NOT NULL,
  TipoICMS           SMALLINT NOT NULL,
  Interestadual      CHAR(1) DEFAULT 'N' NOT NULL,
  SituacaoTributaria VARCHAR(4),
  CFOP               VARCHAR(5),
  CONSTRAINT TNFNOPERACAOTRIBUTACAO_PK PRIMARY KEY (IdOperacao, IdGrupoTipo, TipoICMS, Interestadual)
);
