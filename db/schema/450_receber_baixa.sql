/* What a settlement does to the instalments it settles. An instalment follows its valid settled rows
   (TRecBaixaParcela): a row adds its ValorBaixado to the instalment's (the pending amount follows by the
   instalment's own trigger) and moves UltimoRecebimento to the row's date when later; a row deleted or made
   invalid (a cancelled settlement) takes its amount back, and UltimoRecebimento becomes the latest date of
   the rows still valid. Amounts settled outside a settlement (a down payment written settled) stay. */
SET TERM ^ ;
CREATE TRIGGER TRECBAIXAPARCELA_PARCELA FOR TRecBaixaParcela ACTIVE AFTER INSERT OR UPDATE OR DELETE
POSITION 0 AS
BEGIN
  IF (NOT INSERTING AND COALESCE(OLD.Valido, 'S') = 'S') THEN
    UPDATE TRecParcela SET ValorBaixado = ValorBaixado - COALESCE(OLD.ValorBaixado, 0),
      UltimoRecebimento = (SELECT MAX(Bxp.Data) FROM TRecBaixaParcela Bxp WHERE Bxp.Empresa = OLD.Empresa
                           AND Bxp.IdParcela = OLD.IdParcela AND COALESCE(Bxp.Valido, 'S') = 'S')
      WHERE Empresa = OLD.Empresa AND IdParcela = OLD.IdParcela;
  IF (NOT DELETING AND COALESCE(NEW.Valido, 'S') = 'S') THEN
    UPDATE TRecParcela SET ValorBaixado = ValorBaixado + COALESCE(NEW.ValorBaixado, 0),
      UltimoRecebimento = IIF(UltimoRecebimento IS NULL OR UltimoRecebimento < NEW.Data, NEW.Data,
                              UltimoRecebimento)
      WHERE Empresa = NEW.Empresa AND IdParcela = NEW.IdParcela;
END^

/* The discounts granted by settlements belong to the sale they settle: for each order whose instalments
   this settlement settled, the discounts of all valid settled rows of that order's instalments are spread
   over its valid items (DescontoEmBaixa) in proportion to their net totals, the last item taking what the
   rounding left. Recomputed from the rows each time, so running it again changes nothing. */
CREATE PROCEDURE Distribui_Descontos_Por_Baixa01 (Empresa INTEGER, IdBaixa INTEGER) AS
DECLARE VARIABLE IdPedido INTEGER;
DECLARE VARIABLE Desconto NUMERIC(15,4);
DECLARE VARIABLE Total NUMERIC(15,4);
DECLARE VARIABLE Restante NUMERIC(15,4);
DECLARE VARIABLE IdMovimento INTEGER;
DECLARE VARIABLE Liquido NUMERIC(15,4);
DECLARE VARIABLE Parte NUMERIC(15,4);
DECLARE VARIABLE Ultimo INTEGER;
BEGIN
  FOR SELECT DISTINCT Doc.IdPedido FROM TRecBaixaParcela Bxp
      JOIN TRecParcela Par ON Par.Empresa = Bxp.Empresa AND Par.IdParcela = Bxp.IdParcela
      JOIN TRecDocumento Doc ON Doc.Empresa = Par.Empresa AND Doc.IdDocumento = Par.IdDocumento
      WHERE Bxp.Empresa = :Empresa AND Bxp.IdBaixa = :IdBaixa AND COALESCE(Doc.IdPedido, 0) <> 0
      INTO :IdPedido DO
  BEGIN
    SELECT COALESCE(SUM(Bxp.Desconto), 0) FROM TRecBaixaParcela Bxp
      JOIN TRecParcela Par ON Par.Empresa = Bxp.Empresa AND Par.IdParcela = Bxp.IdParcela
      JOIN TRecDocumento Doc ON Doc.Empresa = Par.Empresa AND Doc.IdDocumento = Par.IdDocumento
      JOIN TRecBaixa Bxa ON Bxa.Empresa = Bxp.Empresa AND Bxa.IdBaixa = Bxp.IdBaixa
      WHERE Bxp.Empresa = :Empresa AND Doc.IdPedido = :IdPedido AND COALESCE(Bxp.Valido, 'S') = 'S'
        AND COALESCE(Bxa.Valido, 'S') = 'S'
      INTO :Desconto;
    SELECT COALESCE(SUM(TotalLiquido), 0), MAX(IdMovimento) FROM TEstProdutoMovimento
      WHERE Empresa = :Empresa AND IdPedido = :IdPedido AND COALESCE(Valido, 'S') = 'S'
      INTO :Total, :Ultimo;
    UPDATE TEstProdutoMovimento SET DescontoEmBaixa = 0 WHERE Empresa = :Empresa AND IdPedido = :IdPedido;
    IF (Total > 0 AND Desconto <> 0) THEN
    BEGIN
      Restante = Desconto;
      FOR SELECT IdMovimento, TotalLiquido FROM TEstProdutoMovimento
          WHERE Empresa = :Empresa AND IdPedido = :IdPedido AND COALESCE(Valido, 'S') = 'S'
          ORDER BY IdMovimento INTO :IdMovimento, :Liquido DO
      BEGIN
        Parte = IIF(IdMovimento = Ultimo, Restante, CAST(Desconto * Liquido / Total AS NUMERIC(15,2)));
        Restante = Restante - Parte;
        UPDATE TEstProdutoMovimento SET DescontoEmBaixa = :Parte WHERE Empresa = :Empresa AND IdMovimento = :IdMovimento;
      END
    END
  END
END^
/* A cancelled settlement's discounts leave the sale's items again. */
CREATE TRIGGER TRECBAIXA_CANCELADA FOR TRecBaixa ACTIVE AFTER UPDATE POSITION 0 AS
BEGIN
  IF (COALESCE(OLD.Valido, 'S') = 'S' AND NEW.Valido = 'N') THEN
    EXECUTE PROCEDURE Distribui_Descontos_Por_Baixa01 (NEW.Empresa, NEW.IdBaixa);
END^
SET TERM ; ^
