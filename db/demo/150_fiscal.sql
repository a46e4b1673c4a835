/* What the NFC-e of a paid order needs of the tax rules: the rates of the menu's ICMS group in the company's
   state (read by the tax tables, which a normal-regime company starts), and the situation and CFOP of the
   sale nature for a consumer in the same state, by the purpose of the product's group (1 resale, 8 own
   production). The company is in the simplified regime, so the situation is a CSOSN; a normal-regime
   company would keep "00" there. */

INSERT INTO TEstTributacaoEstados (IdTributacao, Estado, AliqCompra, AliqVenda) VALUES (600, 'SP', 18, 18);

INSERT INTO TEstNaturezaTributacao (Empresa, IdNatureza, RegimeTributario, ModeloDF, TipoPessoa, LocalDestinatario,
  IdGrupoTipo, Revendedor, TipoICMS, SituacaoTributaria, CFOP) VALUES (1, 1, '1', '65', 'F', 'D', 1, 'N', 0, '102', '5102');
INSERT INTO TEstNaturezaTributacao (Empresa, IdNatureza, RegimeTributario, ModeloDF, TipoPessoa, LocalDestinatario,
  IdGrupoTipo, Revendedor, TipoICMS, SituacaoTributaria, CFOP) VALUES (1, 1, '1', '65', 'F', 'D', 8, 'N', 0, '102', '5101');

/* The bank of the PIX account (parameter 514): a note names the institution of a PIX payment by its CNPJ. */
INSERT INTO TCTABANCO (IdBanco, Digito, Nome, CNPJ) VALUES (756, '0', 'BANCO COOPERATIVO SICOOB', '02038232000164');
