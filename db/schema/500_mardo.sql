/* Restaurant (module TMrd). */

CREATE GENERATOR GEN_TMRDMOVIMENTACAO_ID;

/* The restaurant order of a table, card or ticket; IdPedido is its back-office sale in TVdaPedido.
   The restaurant order domain adds the rest of its columns. */
CREATE TABLE TMrdMovimentacao (
  Empresa        INTEGER NOT NULL,
  IdMovimentacao INTEGER NOT NULL,
  IdPedido       INTEGER,
  CONSTRAINT TMRDMOVIMENTACAO_PK PRIMARY KEY (IdMovimentacao)
);

CREATE INDEX IDX_TMRDMOVIMENTACAO_PEDIDO ON TMrdMovimentacao (Empresa, IdPedido);
