#pragma once
// The readers of the banks' return files. A return file answers the slips the system registered:
// one line per event on a slip (paid, refused, written off, charged a tariff). A reader turns a
// whole file into return records, one a detail, each carrying either what settlement needs or
// the reason the line cannot be settled. Readers never touch the database and raise nothing for
// a problem in a file: a problem of the whole file is the header record's Ocorrencia, a problem
// of one line that line's.
//
// One reader a layout (the agent's return layout code): 7 CNAB 240, 5 CNAB 400, 4 CBR120,
// 129 Multibank.

#include "core/values/Currency.h"
#include "core/values/TDateTime.h"

#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <memory>

// One line of a return file, and what settlement makes of it.
struct TRegistroDeRetorno {
    quint8 Tipo = 0;              // 1 bank collection, 200 Multibank
    qint16 Banco = 0;
    qint32 Agencia = 0;
    qint64 ContaDoCedente = 0;
    qint64 Cedente = 0;
    qint64 CodigoDeBaixa = 0;
    QString Arquivo;              // 240
    qint32 Registro = 0;
    QString Ocorrencia;           // 240; empty while the line can be settled
    QString Descricao;            // 120
    QString Memorando;            // 240
    bool Valido = false;
    TDateTime DataDoRepasse, DataDeVencimento, DataDePagamento;
    Currency ValorDoDocumento, Acrescimos, Descontos, ValorBaixado, ValorLiquido, ValorRecebido, TarifaDeCobranca;
    qint16 Pagamento_Banco = 0;
    qint32 Pagamento_Agencia = 0;
    qint32 Conta = 0;
    qint16 Natureza = 0;
    QString Favorecido;           // 60
    QString Nome;                 // 60
    QString EMail;                // 120
    QString Historico;            // 60
    Currency ValorDaConta, AcrescimosDaConta, DescontosDaConta, DescontoPorAntecipacao, ValorEmAberto;

    // Cuts every text to the width its column holds.
    void Ajusta();
};

class TCobrancaRetorno {
public:
    virtual ~TCobrancaRetorno();
    TCobrancaRetorno(const TCobrancaRetorno &) = delete;
    TCobrancaRetorno &operator=(const TCobrancaRetorno &) = delete;

    // The reader of a layout code, or null for a code without one.
    static std::unique_ptr<TCobrancaRetorno> Cria(int Layout);

    // Loads and reads a whole file: Header.Ocorrencia empty when the file was recognised;
    // Count the number of records loaded.
    void CarregaArquivo(const QString &FileName, TRegistroDeRetorno &Header, int &Count);
    void Primeiro();
    void Proximo();
    bool Fim() const;
    // A copy of the current record and its number (index + 1); outside the records Rec comes
    // back empty and Number untouched.
    void Registro(TRegistroDeRetorno &Rec, int &Number) const;
    void Limpa();

    int Layout() const { return layout_; }
    const QString &Arquivo() const { return arquivo_; }

protected:
    explicit TCobrancaRetorno(int Layout);

    // Recognises the file and reads its header and trailer; a failure is written into
    // Rec.Ocorrencia. Count: the provisional number of records.
    virtual void LeCabecalho(TRegistroDeRetorno &Rec, QString &Name, int &Count, int &FileSequence,
                             TDateTime &GenerationDate) = 0;
    virtual void PrimeiroDetalhe() = 0;
    virtual void ProximoDetalhe() = 0;
    virtual bool FimDosDetalhes() = 0;
    virtual void LeDetalhe(TRegistroDeRetorno &Rec, int &LineNumber) = 0;

    // The settlement code of a bank layout: base of the bank plus the slip's number, a number
    // out of range counting as none.
    static qint64 CodigoDeBaixa(qint64 Base, qint64 Numero);
    static qint64 BaseDoBanco(int Banco);

    QStringList Linhas;

private:
    QString arquivo_;
    int atual_ = -1;
    QList<TRegistroDeRetorno> registros_;
    int layout_ = 0;
};

class TCobrancaRetorno_Multibank : public TCobrancaRetorno {
public:
    TCobrancaRetorno_Multibank();

protected:
    void LeCabecalho(TRegistroDeRetorno &Rec, QString &Name, int &Count, int &FileSequence,
                     TDateTime &GenerationDate) override;
    void PrimeiroDetalhe() override;
    void ProximoDetalhe() override;
    bool FimDosDetalhes() override;
    void LeDetalhe(TRegistroDeRetorno &Rec, int &LineNumber) override;

private:
    int cursor_ = 0;
};

class TCobrancaRetorno_CBR120 : public TCobrancaRetorno {
public:
    TCobrancaRetorno_CBR120();

protected:
    void LeCabecalho(TRegistroDeRetorno &Rec, QString &Name, int &Count, int &FileSequence,
                     TDateTime &GenerationDate) override;
    void PrimeiroDetalhe() override;
    void ProximoDetalhe() override;
    bool FimDosDetalhes() override;
    void LeDetalhe(TRegistroDeRetorno &Rec, int &LineNumber) override;

private:
    int cursor_ = 0;
    int banco_ = 0;
    TDateTime credito_;
};

class TCobrancaRetorno_CNAB400 : public TCobrancaRetorno {
public:
    TCobrancaRetorno_CNAB400();

    // The description of an occurrence code of bank 356; empty for a code not listed.
    static QString Ocorrencia356(int Codigo);

protected:
    void LeCabecalho(TRegistroDeRetorno &Rec, QString &Name, int &Count, int &FileSequence,
                     TDateTime &GenerationDate) override;
    void PrimeiroDetalhe() override;
    void ProximoDetalhe() override;
    bool FimDosDetalhes() override;
    void LeDetalhe(TRegistroDeRetorno &Rec, int &LineNumber) override;

private:
    void LeCampos(TRegistroDeRetorno &Rec, const QString &L);
    int cursor_ = 0;
    int banco_ = 0;
    bool pulaTarifa_ = false;
};

class TCobrancaRetorno_CNAB240 : public TCobrancaRetorno {
public:
    TCobrancaRetorno_CNAB240();

    // The line of the movement list for a code, or empty.
    static QString Movimento(int Codigo);

protected:
    void LeCabecalho(TRegistroDeRetorno &Rec, QString &Name, int &Count, int &FileSequence,
                     TDateTime &GenerationDate) override;
    void PrimeiroDetalhe() override;
    void ProximoDetalhe() override;
    bool FimDosDetalhes() override;
    void LeDetalhe(TRegistroDeRetorno &Rec, int &LineNumber) override;

private:
    // Agency, account and contract of a header line; Desvio 1 for a lot header.
    void LeConta(const QString &L, int Desvio);
    int cursor_ = 0;
    int banco_ = 0;
    qint32 agencia_ = 0;
    qint64 conta_ = 0, cedente_ = 0;
    int sequencia_ = 1;
};
