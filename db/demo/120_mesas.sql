/* The demo restaurant's tables and cards: tables 1 to 12 in the SALAO, 13 to 20 on the VARANDA; cards 1000 to
   1010 (the card range of parameters 500 and 501 is 1000..2000), card 1003 at table 7. Table 7 has an open
   order of MARIA for two: an X-BURGUER with BACON EXTRA and without onion, two juices in LARANJA and
   MARACUJA, and a PIZZA GRANDE half CALABRESA, half MUSSARELA with the CATUPIRY edge. */

SET TERM ^ ;
EXECUTE BLOCK AS
DECLARE N INTEGER = 1;
BEGIN
  WHILE (N <= 20) DO
  BEGIN
    INSERT INTO TMrdMesaCartao (Numero, Tipo, Disponivel, Status, Praca)
      VALUES (:N, 'M', 1, 0, IIF(:N <= 12, 'SALAO', 'VARANDA'));
    N = N + 1;
  END
  N = 1000;
  WHILE (N <= 1010) DO
  BEGIN
    INSERT INTO TMrdMesaCartao (Numero, Tipo, Disponivel, Status) VALUES (:N, 'C', 1, 0);
    N = N + 1;
  END
END^
SET TERM ; ^

UPDATE TMrdMesaCartao SET Localizacao = 'Mesa 7' WHERE Numero = 1003 AND Tipo = 'C';

INSERT INTO TMrdMovimentacao (Empresa, IdMovimentacao, Numero, Abertura, Tipo, Situacao, Servicos, PessoasQtde,
  CouvertQtde, CouvertValor, Atendente, TotalBruto, TotalLiquido)
  VALUES (1, 1, 7, '2026-12-13 19:30:00', 'M', 'C', 10.74, 2, 2, 0, 1, 107.35, 118.09);
UPDATE TMrdMesaCartao SET IdPedidoMardo = 1, Status = 1 WHERE Numero = 7 AND Tipo = 'M';

INSERT INTO TMrdProdutosConsumidos (Id, IdItemOrigem, IdMovimentacao, Empresa, NumeroMesa, IdProduto, Descricao,
  Quantidade, Unitario, Hora, Sabores, Observacao, Impresso, Atendente, TaxadeServico, IdUsuario, EhPizza)
  VALUES (1, 0, 1, 1, 7, 101, 'X-BURGUER', 1, 28.90, '2026-12-13 19:32:00', NULL, 'sem cebola', 'S', 1, 10, 1, 'N');
INSERT INTO TMrdAdicionalItem (IdItem, Descricao, Valor, Quantidade) VALUES (1, 'BACON EXTRA', 5, 1);
INSERT INTO TMrdProdutosConsumidos (Id, IdItemOrigem, IdMovimentacao, Empresa, NumeroMesa, IdProduto, Descricao,
  Quantidade, Unitario, Hora, Sabores, Observacao, Impresso, Atendente, TaxadeServico, IdUsuario, EhPizza)
  VALUES (2, 0, 1, 1, 7, 108, 'SUCO NATURAL 500ML', 2, 9.00, '2026-12-13 19:32:00', 'LARANJA, MARACUJA', NULL, 'S',
  1, 10, 1, 'N');
INSERT INTO TMrdAdicionalItem (IdItem, Descricao, Valor, Quantidade) VALUES (2, 'SEM GELO', 0, 1);

/* The pizza: its unit is its flavours' shares plus the edge; each flavour is an item of its own whose origin
   is the pizza. */
INSERT INTO TMrdProdutosConsumidos (Id, IdItemOrigem, IdMovimentacao, Empresa, NumeroMesa, IdProduto, Descricao,
  Quantidade, Unitario, Hora, Sabores, Observacao, Impresso, Atendente, TaxadeServico, IdUsuario, EhPizza)
  VALUES (3, 0, 1, 1, 7, 115, 'PIZZA GRANDE', 1, 55.45, '2026-12-13 19:35:00', 'Calabresa, Mussarela', NULL, 'S',
  1, 10, 1, 'S');
INSERT INTO TMrdAdicionalItem (IdItem, Descricao, Valor, Quantidade) VALUES (3, 'BORDA CATUPIRY', 8, 1);
INSERT INTO TMrdProdutosConsumidos (Id, IdItemOrigem, IdMovimentacao, Empresa, NumeroMesa, IdProduto, Descricao,
  Quantidade, Unitario, Hora, Impresso, Atendente, TaxadeServico, IdUsuario, EhPizza)
  VALUES (4, 3, 1, 1, 7, 201, 'PIZZA GRANDE CALABRESA', 0.5, 49.90, '2026-12-13 19:35:00', 'S', 1, 10, 1, 'N');
INSERT INTO TMrdAdicionalItem (IdItem, Descricao, Valor, Quantidade) VALUES (4, 'BORDA CATUPIRY', 4, 1);
INSERT INTO TMrdProdutosConsumidos (Id, IdItemOrigem, IdMovimentacao, Empresa, NumeroMesa, IdProduto, Descricao,
  Quantidade, Unitario, Hora, Impresso, Atendente, TaxadeServico, IdUsuario, EhPizza)
  VALUES (5, 3, 1, 1, 7, 203, 'PIZZA GRANDE MUSSARELA', 0.5, 45.00, '2026-12-13 19:35:00', 'S', 1, 10, 1, 'N');
INSERT INTO TMrdAdicionalItem (IdItem, Descricao, Valor, Quantidade) VALUES (5, 'BORDA CATUPIRY', 4, 1);

ALTER SEQUENCE GEN_TMRDMOVIMENTACAO_ID RESTART WITH 1;
ALTER SEQUENCE IDULTIMOPRODUTOCONSUMIDO RESTART WITH 5;
