// The text layouts of the cash printer: document header and body, receipts and vouchers.

#include "printing/ImpressoraDoCaixa.h"

#include "printing/TextPrinter.h"

void TCustomImpressoraDoCaixa::ImprimeCabecalho(const QString &Titulo, const QString &SubTitulo, quint8 Tipo,
                                                quint16 Opcoes)
{
    Impressora->WriteLn(Titulo.toUpper());
    if (!SubTitulo.isEmpty()) Impressora->WriteLn(SubTitulo.toUpper());
    Impressora->Line();
}

void TCustomImpressoraDoCaixa::ImprimeCorpo(const QString &Texto, quint8 Tipo, quint16 Opcoes, bool Quebrar)
{
    Impressora->Line();
    for (const QString &linha : QString(Texto).remove(u'\r').split(u'\n')) Impressora->WriteLn(linha);
    Impressora->DoubleLine();
}

void TCustomImpressoraDoCaixa::ImprimeDocumento(const QString &Titulo, const QString &Texto, int Reservado1,
                                                bool Quebrar, int Reservado2)
{
    ImprimeCabecalho(Titulo, {}, 0, 2);
    ImprimeCorpo(Texto, 0, 0, Quebrar);
    FinalizaDocumento(1);
}

void TCustomImpressoraDoCaixa::FinalizaDocumento(qint32 Vias) { Impressora->EndDoc(qint16(Vias), true, true); }

void TCustomImpressoraDoCaixa::FechaCupom(const TImpDocumento &Documento) {}

void TCustomImpressoraDoCaixa::EmiteRecibo(qint16 Natureza, quint8 TipoDeRecibo, const TAInfoRecebimento &Valores,
                                           const QString &Nome, const QString &Texto, qint16 ViasAdicionais)
{
}

void TCustomImpressoraDoCaixa::Suprimento(const TAInfoRecebimento &Valores) {}

void TCustomImpressoraDoCaixa::Sangria(const TAInfoRecebimento &Valores) {}

void TCustomImpressoraDoCaixa::Recebimento(const QString &Texto, quint8 FormaDePagamento, Currency Valor) {}

void TCustomImpressoraDoCaixa::Autentica(qint16 Modelo, qint16 Natureza, qint32 Numero, qint32 Reservado1,
                                         TDateTime Data, Currency Valor, const QString &Reservado2,
                                         const QString &Nome, const QString &Texto)
{
}
