/* The schema release this program is built for; the database manager refuses any other. */

INSERT INTO TGerParametros (IdParametro, Parametro, Valor) VALUES (1, 'GERIDSCRIPTRELEASE', '928');
INSERT INTO TGerParametros (IdParametro, Parametro, Valor) VALUES (2, 'GERVERSAODORELEASE', '0.1.0');
ALTER SEQUENCE GEN_TGERPARAMETROS_ID RESTART WITH 2;
