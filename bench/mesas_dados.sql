/* Load data of the table answers, on top of db/demo: tables 101 to 164 (place BENCH), each with an open order
   of 30 items: 10 pizzas (two flavours and an edge each) and 20 burgers with a complement, and two payments;
   attendants BENCH1 to BENCH64 (password 1234, as MARIA's), one per table, so that each load connection's
   station opens a table of its own. Read by bench/mesas_bench.cpp and bench/wrk/mesas. */
SET TERM ^ ;
EXECUTE BLOCK AS
DECLARE M INTEGER = 1;
DECLARE I INTEGER;
DECLARE ITEM INTEGER = 100000;
DECLARE PIZZA INTEGER;
BEGIN
  WHILE (M <= 64) DO
  BEGIN
    INSERT INTO TVdaComissionado (Empresa, IdComissionado, Nome, Ativo, UsaMobile, Senha, Usuario)
      VALUES (1, 100 + :M, 'BENCH' || :M, 'S', 'S', 'X5C3F45D9', 'ADMIN');
    INSERT INTO TMrdMovimentacao (Empresa, IdMovimentacao, Numero, Tipo, Situacao, Servicos, PessoasQtde,
      CouvertQtde, CouvertValor, IdRegistro)
      VALUES (1, 1000 + :M, 100 + :M, 'M', 'C', 0, 4, 4, 5, 5000 + :M);
    INSERT INTO TMrdMesaCartao (Numero, Tipo, Disponivel, Status, Praca, IdPedidoMardo)
      VALUES (100 + :M, 'M', 1, 1, 'BENCH', 1000 + :M);
    I = 1;
    WHILE (I <= 30) DO
    BEGIN
      ITEM = ITEM + 1;
      IF (I <= 10) THEN
      BEGIN
        PIZZA = ITEM;
        INSERT INTO TMrdProdutosConsumidos (Id, IdItemOrigem, IdMovimentacao, Empresa, NumeroMesa, IdProduto,
          Descricao, Quantidade, Unitario, Sabores, TaxadeServico, EhPizza)
          VALUES (:PIZZA, 0, 1000 + :M, 1, 100 + :M, 115, 'PIZZA GRANDE', 1, 55.45, 'Calabresa, Mussarela', 10, 'S');
        INSERT INTO TMrdAdicionalItem (IdItem, Descricao, Valor, Quantidade) VALUES (:PIZZA, 'BORDA CATUPIRY', 8, 1);
        ITEM = ITEM + 1;
        INSERT INTO TMrdProdutosConsumidos (Id, IdItemOrigem, IdMovimentacao, Empresa, NumeroMesa, IdProduto,
          Descricao, Quantidade, Unitario, TaxadeServico)
          VALUES (:ITEM, :PIZZA, 1000 + :M, 1, 100 + :M, 201, 'PIZZA GRANDE CALABRESA', 0.5, 49.90, 10);
        ITEM = ITEM + 1;
        INSERT INTO TMrdProdutosConsumidos (Id, IdItemOrigem, IdMovimentacao, Empresa, NumeroMesa, IdProduto,
          Descricao, Quantidade, Unitario, TaxadeServico)
          VALUES (:ITEM, :PIZZA, 1000 + :M, 1, 100 + :M, 203, 'PIZZA GRANDE MUSSARELA', 0.5, 45.00, 10);
      END
      ELSE
      BEGIN
        INSERT INTO TMrdProdutosConsumidos (Id, IdItemOrigem, IdMovimentacao, Empresa, NumeroMesa, IdProduto,
          Descricao, Quantidade, Unitario, Observacao, TaxadeServico)
          VALUES (:ITEM, 0, 1000 + :M, 1, 100 + :M, 101, 'X-BURGUER', 1, 28.90, 'sem cebola', 10);
        INSERT INTO TMrdAdicionalItem (IdItem, Descricao, Valor, Quantidade) VALUES (:ITEM, 'BACON EXTRA', 5, 1);
      END
      I = I + 1;
    END
    INSERT INTO TRegRegistroForma (Empresa, IdRegistroForma, IdRegistro, Valor, TipoForma, IdPedido, QtdeParcela,
      tipo_bandeira, NSU, numero_autorizacao)
      VALUES (1, 2 * :M - 1, 5000 + :M, 100, 3, NULL, 1, 2, '00' || :M, 'AUT' || :M);
    INSERT INTO TRegRegistroForma (Empresa, IdRegistroForma, IdRegistro, Valor, TipoForma)
      VALUES (1, 2 * :M, 5000 + :M, 50, 0);
    M = M + 1;
  END
END^
SET TERM ; ^
