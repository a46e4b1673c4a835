/* What a restaurant order's back-office sale needs: the sale's nature (parameter 207's default 1), the
   walk-in customer (default 1), the cash condition (default 1), and the three products that carry the
   order's service fee, couvert and delivery fee into the sale (parameters 494, 495 and 496). The fee
   products sit in the ADMINISTRATIVO class, which the app's menu does not offer. */

INSERT INTO TEstNatureza (IdNatureza, Descricao, DescricaoNF, TipoOperacao, MovimentaFinanceiro, MovimentaEstoque,
  MovimentaEstatistica, EmiteCupomFiscal, PermiteVdaConsumidor, indicador_presenca)
  VALUES (1, 'VENDA RESTAURANTE', 'VENDA', 1, 'S', 'S', 'S', 'S', 'S', '1');

INSERT INTO TVdaCondicao (IdCondicao, Descricao, Tipo, QtdeParcela) VALUES (1, 'A VISTA', 0, 1);

INSERT INTO TGerPessoa (IdPessoa, Pessoa, Nome, Ativo, Endereco, Numero, Bairro, IdCidade, CEP)
  VALUES (1, 'F', 'CONSUMIDOR FINAL', 'S', 'Rua das Flores', '100', 'Centro', 3998, '01001-000');
INSERT INTO TRecClienteEmpresa (IdCliente, Empresa) VALUES (1, 1);

INSERT INTO TEstProduto (IdProduto, IdProdutoPrincipal, DescComum, Descricao, IdSubGrupo, IdClasse, PrecoVenda, VarejoPreco, CodNCM, UnidadeMedida, Embalagem, QtdeEmbalagem, IdTributacao, Fracionado)
  VALUES (901, 901, 'TAXA DE SERVIÇO', 'TAXA DE SERVIÇO', 3, 8, 0.01, 0.01, '00000000', 'UN', 'UN', 1, 600, 'S');
INSERT INTO TEstProduto (IdProduto, IdProdutoPrincipal, DescComum, Descricao, IdSubGrupo, IdClasse, PrecoVenda, VarejoPreco, CodNCM, UnidadeMedida, Embalagem, QtdeEmbalagem, IdTributacao, Fracionado)
  VALUES (902, 902, 'COUVERT', 'COUVERT', 3, 8, 0.01, 0.01, '00000000', 'UN', 'UN', 1, 600, 'S');
INSERT INTO TEstProduto (IdProduto, IdProdutoPrincipal, DescComum, Descricao, IdSubGrupo, IdClasse, PrecoVenda, VarejoPreco, CodNCM, UnidadeMedida, Embalagem, QtdeEmbalagem, IdTributacao, Fracionado)
  VALUES (903, 903, 'TAXA DE ENTREGA', 'TAXA DE ENTREGA', 3, 8, 0.01, 0.01, '00000000', 'UN', 'UN', 1, 600, 'S');

INSERT INTO TGerParametros (IdParametro, Parametro, Valor) VALUES (16, 'MARDOTAXASERVICOIDPRODUTO', '901');
INSERT INTO TGerParametros (IdParametro, Parametro, Valor) VALUES (17, 'MARDOIDPRODUTOCOUVERT', '902');
INSERT INTO TGerParametros (IdParametro, Parametro, Valor) VALUES (18, 'MARDOIDPRODUTOTAXAENTREGA', '903');
ALTER SEQUENCE GEN_TGERPARAMETROS_ID RESTART WITH 18;
