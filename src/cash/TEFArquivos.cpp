// The TEF exchange files: line format, encodings, one request with its waits, the start of a
// manager that does not answer.
#include "cash/TEF.h"

#include "core/values/Exception.h"

namespace TEF {

int CodigoDaRede(const QString &) { return 0; }
int GestorDaRede(int) { return 0; }
QString NomeDaRede(int) { return QStringLiteral("(Outras)"); }
QString NomeDaOperacao(const QString &) { return QStringLiteral("?"); }

void TInfoTEF::Limpa() {}

QString TEF_ParamItemStr(int, const QString &) { return {}; }
QString TEF_ParamItemInt(int, qint64) { return {}; }
QString TEF_ParamItemFloat(int, double, int) { return {}; }
QString TEF_ParamItemCurrency(int, Currency) { return {}; }
QString TEF_ParamItemDateTimeDMA(int, TDateTime) { return {}; }
QString TEF_ParamItemDateTimeHMS(int, TDateTime) { return {}; }
QString TEF_ParamFim() { return QStringLiteral("999-999 = 0"); }

QString TEF_ParamValueStr(const QString &Valor) { return Valor.trimmed(); }
qint64 TEF_ParamValueInt(const QString &) { return 0; }
double TEF_ParamValueFloat(const QString &, int *) { return 0; }
TNumeroTEF TEF_ParamValueNumero(const QString &) { return {}; }
Currency TEF_ParamValueCurrency(const QString &) { return {}; }
TDateTime TEF_ParamValueDateTime(const QString &) { return {}; }

QStringList LinhasDaRequisicao(const TInfoTEF &) { return {}; }

TGestorTEF LeGestor(int) { return {}; }

TDateTime TRelogioTEF::Agora() { return TDateTime::now(); }
void TRelogioTEF::Espera(int) {}
TRelogioTEF &RelogioTEF() { static TRelogioTEF r; return r; }
std::shared_ptr<TRelogioTEF> InstalaRelogioTEF(std::shared_ptr<TRelogioTEF>) { return {}; }

TTEF::TTEF() = default;
TTEF::~TTEF() = default;

bool TTEF::Requisita(TInfoTEF &, bool) { return false; }
bool TTEF::LeResposta(TInfoTEF &, qint32) { return false; }
qint32 TTEF::LeIdentificacao(const QString &, QStringList &) { return -1; }
bool TTEF::Decodifica(TInfoTEF &, const QString &, const QStringList &) { return false; }
bool TTEF::AtivaGestor(int) { return false; }
QString TTEF::NomeDeArquivo(int) { return {}; }
int TTEF::CodigoDaOperacao(const QString &) { return -1; }
const TGestorTEF &TTEF::Gestor(int Indice) const { return Gestores_[Indice >= 0 && Indice <= MaxGestor ? Indice : 0]; }
QString TTEF::ArquivoTemporario(int) const { return {}; }
QString TTEF::ArquivoDeRequisicao(int) const { return {}; }
QString TTEF::ArquivoDeStatus(int) const { return {}; }
QString TTEF::ArquivoDeResposta(int) const { return {}; }
QString TTEF::ArquivoLocal(int) const { return {}; }
bool TTEF::LeArquivoDoGestor(int, const QString &, QStringList &) { return false; }
bool TTEF::GravaArquivo(const QString &, const QStringList &) { return false; }
void TTEF::Finaliza(const QString &) {}
void TTEF::Alerta(const QString &) {}
void TTEF::Erro(const QString &) {}
QString TTEF::DescricaoDaForma(qint16) { return {}; }
void TTEF::RegistraComando(const TInfoTEF &, int, const QStringList &) {}
void TTEF::RegistraStatus(qint32, int) {}
bool TTEF::MostraEAprova(TInfoTEF &) { return true; }
bool TTEF::RequisitaUmaVez(TInfoTEF &, bool, int &) { return false; }

} // namespace TEF
