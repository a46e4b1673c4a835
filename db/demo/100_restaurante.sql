/* Demo restaurant for scripts/run: the company and its city (country and states come with the schema),
   the ERP's first user, two attendants of the mobile app and the app's settings.
   Attendants (HTTP Basic credentials): MARIA / 1234 and JOAO / garcom. Their passwords are stored in
   the salesperson's scrambled form, as the ERP writes them. */

INSERT INTO TGerCidade (IdCidade, Nome, Tipo, CEP, CodigoIBGE, DDD, UF, IdPais)
  VALUES (3998, 'São Paulo', 'M', '01000-000', 3550308, '11', 'SP', 1058);

INSERT INTO TGerEmpresa (Codigo, RazaoSocial, NomeFantasia, Pessoa, CpfCnpj, RGIE, CNAE, CRT, Endereco, Numero,
  Bairro, IdCidade, CEP, Telefone)
  VALUES (1, 'Cantina Bella Restaurante Ltda', 'Cantina Bella', 'J', '12.345.678/0001-95', '123456789110', '5611201',
  '1', 'Rua das Flores', '100', 'Centro', 3998, '01001-000', '(11) 3333-4444');

INSERT INTO TGerUsuario (IdUsuario, Tipo, Nome, NomeCompleto, Usuario, ADM, Ativo)
  VALUES (1, 'U', 'ADMIN', 'Administrador', 'ADMIN', 'S', 'S');

INSERT INTO TVdaComissionado (Empresa, IdComissionado, Nome, Ativo, UsaMobile, Produto1, Senha, Usuario)
  VALUES (1, 1, 'MARIA', 'S', 'S', 10, 'X5C3F45D9', 'ADMIN');
INSERT INTO TVdaComissionado (Empresa, IdComissionado, Nome, Ativo, UsaMobile, Produto1, Senha, Usuario)
  VALUES (1, 2, 'JOAO', 'S', 'S', NULL, 'X0AA728D76E7C', 'ADMIN');

/* What the app may do (parameters 509 to 516 of company 1); booleans are stored as 1 and 0. */
INSERT INTO TGerParametros (IdParametro, Parametro, Valor, Empresa)
  VALUES (10, 'MARDOMOBILEPERMITEFATURAMENTO', '1', 1);
INSERT INTO TGerParametros (IdParametro, Parametro, Valor, Empresa)
  VALUES (11, 'MARDOMOBILEFATURAREMDINHEITO', '1', 1);
INSERT INTO TGerParametros (IdParametro, Parametro, Valor, Empresa)
  VALUES (12, 'MARDOMOBILEFATURAROUTROS', '0', 1);
INSERT INTO TGerParametros (IdParametro, Parametro, Valor, Empresa)
  VALUES (13, 'MARDOMOBILEDECONTO', '1', 1);
INSERT INTO TGerParametros (IdParametro, Parametro, Valor, Empresa)
  VALUES (14, 'MARDOMOBILEEMITENFCE', '0', 1);
INSERT INTO TGerParametros (IdParametro, Parametro, Valor, Empresa)
  VALUES (15, 'MARDOMOBILELOGOCLIENTE', '', 1);
ALTER SEQUENCE GEN_TGERPARAMETROS_ID RESTART WITH 15;
