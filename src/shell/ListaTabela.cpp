#include "shell/ListaTabela.h"

#include "core/values/Funcoes.h"

TDataSetReport::TDataSetReport(TDataSet *DataSet, const QString &Title) : dataSet_(DataSet), title_(Title) {}

void TDataSetReport::Visualizar()
{
    Funcoes::Alerta(QStringLiteral("A visualização de '%1' ainda não está disponível nesta versão.").arg(title_));
}

void TDataSetReport::Imprimir()
{
    Funcoes::Alerta(QStringLiteral("A impressão de '%1' ainda não está disponível nesta versão.").arg(title_));
}
