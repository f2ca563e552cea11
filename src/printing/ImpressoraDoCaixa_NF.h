#pragma once
// ImpressoraDoCaixa_NF: the cash printer of kind 2. It prints the text receipt of every document
// like the text receipt printer and, after the receipt of a document that carries an invoice
// number and an invoice code, fills a pre-printed invoice form on the invoice text printer from
// the layout in the shared settings ("CONFIGURAÇÕES" "NF", computer 0):
//
//     [NF]
//     Linhas=17                      lines per form (17 when absent)
//     [CABEÇALHO]
//     0,3,10,E,8=NF                  style, row, column, alignment, width = parameter
//     [DETALHE]
//     ...
//     [RODAPÉ]
//     ...
//
// Style 1 prints in condensed pitch, any other number in normal pitch; a negative or unreadable
// style skips the line. Alignment "C" centres the value in the width, "E" aligns it right, any
// other cuts it to the width. The parameters a layout may name are listed in README-NF.md beside
// this file.

#include "printing/ImpressoraDoCaixa.h"

#include <QtCore/QList>
#include <QtCore/QSet>
#include <QtCore/QString>
#include <memory>

class TTextPrinter;

class TImpressoraDoCaixa_NF : public TImpressoraDoCaixa_MT {
public:
    // One line of a block of the layout.
    struct TLinhaDoLeiaute {
        int Estilo = 0;
        int Linha = 0;
        int Coluna = 0;
        QChar Alinhamento;
        int Largura = 0;
        QString Parametro;
    };
    struct TLeiaute {
        QStringList Cabecalho, Detalhe, Rodape;
        int Linhas = 17;
    };

    // The invoice text printer is made from this register's printer description: the computer
    // record keeps no description of its own for the invoice form.
    TImpressoraDoCaixa_NF(qint32 Computador, qint32 ImpressoraFiscal, const QString &Impressora, qint32 ContaCorrente);
    ~TImpressoraDoCaixa_NF() override;

    bool EmiteNotaFiscal() override;
    // The text receipt, then the invoice form when the document has an invoice number and code.
    void FechaCupom(const TImpDocumento &Documento) override;

    // The layout of a text (pure).
    static TLeiaute LeLeiaute(const QString &Texto);
    // A layout line; false when it is to be skipped.
    static bool LeLinha(const QString &Texto, TLinhaDoLeiaute &Linha);
    // A value aligned or cut to a width.
    static QString Alinha(const QString &Valor, QChar Alinhamento, int Largura);

    // The value of a parameter for a document; an unknown name shows "O parâmetro '<name>' não
    // foi encontrado." (once per name and document) and yields an empty text.
    virtual QString ValorDoParametro(const QString &Nome, const TImpDocumento &Documento);

    std::unique_ptr<TTextPrinter> ImpressoraDaNF;

private:
    void imprimeBloco(const QStringList &Linhas, int Deslocamento, const TImpDocumento &Documento);
    QSet<QString> FNaoEncontrados;
    int FLinhasDoFormulario = 0;   // form lines printed (the detail blocks' counter)
};
