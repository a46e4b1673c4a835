/* Purchase requests: a quantity of one product that the buyer is asked to purchase. Shared by every company's
   numbering (ids are MAX + 1 over the whole table), though each row records the company that wrote it.
   Status: 'A' open, 'P', 'C' cancelled (a deletion kept), 'B' attended by the purchase order IdPedido. */
CREATE TABLE TEstSolicitacao (
  IdSolicitacao   INTEGER NOT NULL,
  Empresa         INTEGER,
  Descricao       VARCHAR(200),
  Status          CHAR(1) DEFAULT 'A',
  IdVendedor      INTEGER,
  IdProduto       INTEGER,
  Quantidade      NUMERIC(15,4) DEFAULT 1,
  DataAtendimento DATE,
  IdPedido        INTEGER DEFAULT 0,
  Observacao      VARCHAR(500),
  CONSTRAINT TESTSOLICITACAO_PK PRIMARY KEY (IdSolicitacao)
);

CREATE INDEX IDX_TESTSOLICITACAO_PEDIDO ON TEstSolicitacao (Empresa, IdPedido);

/* A purchase requisition of a supplier (what the supplier deletion guard reads). */
CREATE TABLE TReqCompra (
  Empresa      INTEGER NOT NULL,
  IdRequisicao INTEGER NOT NULL,
  IdFornecedor INTEGER,
  CONSTRAINT TREQCOMPRA_PK PRIMARY KEY (Empresa, IdRequisicao)
);

CREATE INDEX IDX_TREQCOMPRA_FORNECEDOR ON TReqCompra (IdFornecedor);
