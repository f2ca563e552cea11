#include "records/FuncoesGerais.h"

namespace FuncoesGerais {

namespace {
double g_custoIndireto = 0;
}

Currency PrecoDeCusto(qint32, int, TDateTime) { return Currency(); }
Currency PrecoIdeal(Currency Custo, double) { return Custo; }
Currency SaldoAtual(qint16, TDateTime) { return Currency(); }
QString ViewEstoque(qint16, qint16, qint32, TDateTime, bool, quint8) { return {}; }
QString ViewComissao(bool) { return {}; }
void SetPercentualDeCustoIndireto(double Percentual) { g_custoIndireto = Percentual; }
void FinalizaCusto() {}

} // namespace FuncoesGerais
