#include "printing/ImpressoraDoCaixa_IF.h"

#include "core/values/Funcoes.h"

TImpressoraDoCaixa_IF::TImpressoraDoCaixa_IF(qint32 Computador_, const QString &Impressora_, qint32 ContaCorrente_)
    : TCustomImpressoraDoCaixa(Computador_, 0, Impressora_, ContaCorrente_)
{
}

TImpressoraDoCaixa_IF::~TImpressoraDoCaixa_IF() = default;

void TImpressoraDoCaixa_IF::Inicia() {}

void TImpressoraDoCaixa_IF::ImprimeDocumento(const QString &, const QString &, int, bool, int) {}
bool TImpressoraDoCaixa_IF::AbreRelatorioGerencial(const QString &) { return false; }
bool TImpressoraDoCaixa_IF::LinhaRelatorioGerencial(const QString &) { return false; }
bool TImpressoraDoCaixa_IF::FechaRelatorioGerencial() { return false; }
bool TImpressoraDoCaixa_IF::AbreComprovanteVinculado(qint32, qint16, Currency) { return false; }
bool TImpressoraDoCaixa_IF::LinhaComprovanteVinculado(const QString &) { return false; }
bool TImpressoraDoCaixa_IF::FechaComprovanteVinculado() { return false; }
void TImpressoraDoCaixa_IF::EmiteRecibo(qint16, quint8, const TAInfoRecebimento &, const QString &, const QString &,
                                        qint16)
{
}
void TImpressoraDoCaixa_IF::LeituraX() {}
void TImpressoraDoCaixa_IF::ReducaoZ() {}
void TImpressoraDoCaixa_IF::LeituraMemoriaFiscal() {}
void TImpressoraDoCaixa_IF::TrocaBobina() {}
void TImpressoraDoCaixa_IF::FinalizaDocumento(qint32) {}
void TImpressoraDoCaixa_IF::AbreGaveta(bool) {}
void TImpressoraDoCaixa_IF::Suprimento(const TAInfoRecebimento &) {}
void TImpressoraDoCaixa_IF::Sangria(const TAInfoRecebimento &) {}
bool TImpressoraDoCaixa_IF::Disponivel() { return Estado == 0; }
int TImpressoraDoCaixa_IF::Colunas() const { return FColunas; }
bool TImpressoraDoCaixa_IF::EhFiscal() const { return true; }
bool TImpressoraDoCaixa_IF::IndicadorAuxiliar() { return false; }
bool TImpressoraDoCaixa_IF::EhRestaurante() { return false; }
void TImpressoraDoCaixa_IF::AbreCupom() {}
void TImpressoraDoCaixa_IF::RegistraItem(const TImpProduto &) {}
void TImpressoraDoCaixa_IF::TotalizaCupom(qint32, Currency, Currency, Currency, Currency, Currency, double, Currency) {}
void TImpressoraDoCaixa_IF::RegistraPagamento(qint16, Currency) {}
void TImpressoraDoCaixa_IF::FechaCupom(const TImpDocumento &) {}
void TImpressoraDoCaixa_IF::CancelaItemDoCupom(quint8, quint8, qint32, const TImpProduto &) {}
void TImpressoraDoCaixa_IF::CancelaCupom(quint8, quint8, qint32, const QString &) {}
qint32 TImpressoraDoCaixa_IF::NumeroDoCupom(bool) { return 0; }
bool TImpressoraDoCaixa_IF::ConfereMesa(qint32, qint32) { return true; }
void TImpressoraDoCaixa_IF::TransfereItem(qint32, double, qint32, qint32) {}
void TImpressoraDoCaixa_IF::TransfereMesa(qint32, qint32) {}
void TImpressoraDoCaixa_IF::LimpaMesa(qint32) {}
void TImpressoraDoCaixa_IF::CancelaItemDaMesa(qint32, qint32, double) {}
void TImpressoraDoCaixa_IF::RelatorioDeMesasAbertas() {}
void TImpressoraDoCaixa_IF::ImprimeCardapio() {}

qint16 TImpressoraDoCaixa_IF::CodigoDoDriver() { return 0; }
bool TImpressoraDoCaixa_IF::CupomAberto() { return false; }
bool TImpressoraDoCaixa_IF::Responde() { return true; }
bool TImpressoraDoCaixa_IF::PoucoPapel() { return false; }
void TImpressoraDoCaixa_IF::ModoRestaurante(bool &Restaurante) { Restaurante = false; }
void TImpressoraDoCaixa_IF::InternalConfereMesa(qint32, qint32, bool &) {}
void TImpressoraDoCaixa_IF::InternalTransfereItem(qint32, double, qint32, qint32) {}
void TImpressoraDoCaixa_IF::InternalTransfereMesa(qint32, qint32) {}
void TImpressoraDoCaixa_IF::InternalLimpaMesa(qint32) {}
void TImpressoraDoCaixa_IF::InternalCancelaItemDaMesa(qint32, qint32, double) {}
void TImpressoraDoCaixa_IF::InternalRelatorioDeMesasAbertas() {}
void TImpressoraDoCaixa_IF::InternalImprimeCardapio() {}
void TImpressoraDoCaixa_IF::InternalAbreGaveta() {}
void TImpressoraDoCaixa_IF::IndicadorAuxiliarIF(bool &Indicador) { Indicador = false; }
void TImpressoraDoCaixa_IF::IdentificaImpressora(quint8 &Fabricante, QString &NumeroDeSerie)
{
    Fabricante = 0;
    NumeroDeSerie.clear();
}
void TImpressoraDoCaixa_IF::RegistraVendaDaMesa() {}
void TImpressoraDoCaixa_IF::RecebimentoNaoFiscal(qint16, quint8, qint16, Currency) {}
void TImpressoraDoCaixa_IF::ImprimeRelatorio(const QString &, const QString &) {}

void TImpressoraDoCaixa_IF::EsperaImpressora() {}
void TImpressoraDoCaixa_IF::VerificaPapel() {}
void TImpressoraDoCaixa_IF::GravaEstadoDoCupom() {}
void TImpressoraDoCaixa_IF::LeEstadoDoCupom() {}

namespace ImpressoraDoCaixa_IF {
namespace {
std::function<TDateTime()> g_relogio;
}
void SetRelogio(std::function<TDateTime()> Relogio) { g_relogio = std::move(Relogio); }
TDateTime Agora() { return g_relogio ? g_relogio() : TDateTime::now(); }
QString EnderecoNaInternet() { return {}; }
QString TextoDoEstado(qint32, qint32, quint8) { return {}; }
void LeTextoDoEstado(const QString &, qint32 &Cupom, qint32 &Lancamento, quint8 &Estado)
{
    Cupom = Lancamento = 0;
    Estado = 0;
}
} // namespace ImpressoraDoCaixa_IF
