#pragma once

#include "db/Dialect.h"

// The statements of the export data module, each in both dialects. A file's
// line is one row of one of these statements: the select list is the order
// of the fields in the line, so a column is never added or moved here without
// changing the file layout.
namespace exportsql {

// Companies of a run with their folders and the six file names.
// :codigo_empresa (0 for every company with a product list), :data_final.
extern const db::Statement Q_EmpresaSelecionada;

// Registration header (product register, distribution site, points of sale).
// :codigo_empresa
extern const db::Statement Q_Cabecalho;

// Movement header (stock position, sales). :codigo_empresa, :data_inicial, :data_final
extern const db::Statement Q_CabecalhoMovimento;

// The end line of every file but the summary.
extern const db::Statement Q_Fim;

// Product register details. :codigo_empresa
extern const db::Statement Q_Produto;

// Distribution site detail (the company itself). :codigo_empresa
extern const db::Statement Q_CDS;

// Stock position details. :codigo_empresa, :data_inicial
extern const db::Statement Q_PosicaoEstoque;

// Sales movement details. :codigo_empresa, :data_inicial, :data_final
extern const db::Statement Q_Vendas;

// Points-of-sale details. :codigo_empresa, :data_inicial, :data_final
extern const db::Statement Q_Clientes;

// Sales summary: the title row, then one row per transaction type.
// :codigo_empresa, :data_inicial, :data_final
extern const db::Statement Q_ResumoVendas;

// The history table, opened only to append one row.
extern const db::Statement Q_historico;

// The reading of a company's files in one state of the database for all of
// them: a statement before its transaction begins, the first statement in
// it and a statement after it ended. Each is empty where the server needs
// none.
extern const db::Statement AntesDaLeitura;
extern const db::Statement InicioDaLeitura;
extern const db::Statement DepoisDaLeitura;

} // namespace exportsql
