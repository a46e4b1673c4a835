/* What the app's payments need: cash register 1 (parameter 330) active, its periods opened by the server
   on the first payment of the day; the cash account (parameter 0) with the sale and change operations
   (51, 52); and the bank account that receives PIX on the payment terminal (parameter 514), with its
   provider: no integration, since the terminal's PIX is settled by the terminal itself. */

INSERT INTO TRegRegistradora (Empresa, IdRegistradora, Descricao, Situacao) VALUES (1, 1, 'CAIXA 1', 1);

INSERT INTO TCtaConta (Empresa, IdConta, Tipo, Descricao) VALUES (1, 1, 0, 'CAIXA');
INSERT INTO TCtaConta (Empresa, IdConta, Tipo, Descricao, Banco) VALUES (1, 2, 1, 'BANCO PIX', '756');
INSERT INTO TCtaOperacao (Empresa, IdOperacao, DebitoCredito, Descricao) VALUES (1, 51, 'C', 'VENDA');
INSERT INTO TCtaOperacao (Empresa, IdOperacao, DebitoCredito, Descricao) VALUES (1, 52, 'D', 'TROCO');
INSERT INTO TCtaOperacao (Empresa, IdOperacao, DebitoCredito, Descricao) VALUES (1, 53, 'C', 'RECEBIMENTO PIX');
INSERT INTO TPixPSP (IdEmpresa, IdPSP, IdContaFinanceira, IdOperacaoFinanceira, TipoPSP, ChavePix)
  VALUES (1, 1, 2, 53, 5, '12345678000195');

INSERT INTO TGerParametros (IdParametro, Parametro, Valor, Empresa) VALUES (40, 'REGREGISTRADORAPADRAO', '1', 1);
INSERT INTO TGerParametros (IdParametro, Parametro, Valor, Empresa) VALUES (41, 'GERCAIXAPADRAO', '1', 1);
INSERT INTO TGerParametros (IdParametro, Parametro, Valor, Empresa) VALUES (42, 'MARDOMOBILEIDCONTAPIX', '2', 1);
ALTER SEQUENCE GEN_TGERPARAMETROS_ID RESTART WITH 42;

/* A pizza's flavours are sold as fractions of the pizza: the back-office sale takes each flavour with its
   share (0.5 for a half), which a product not sold in fractions refuses. */
UPDATE TEstProduto SET Fracionado = 'S' WHERE IdSubGrupo = 4;
