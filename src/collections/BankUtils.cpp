#include "collections/BankUtils.h"

namespace BankUtils {

namespace {

// The 1-based characters From..To of S.
QString Trecho(const QString &S, int From, int To) { return S.mid(From - 1, To - From + 1); }

bool LinhaValida(const QString &S)
{
    if (S.size() != 34) return false;
    for (int i = 1; i <= 34; ++i) {
        const QChar c = S[i - 1];
        switch (i) {
        case 1:
        case 10:
            if (c != u'<') return false;
            break;
        case 21:
            if (c != u'>') return false;
            break;
        case 34:
            if (c != u':') return false;
            break;
        default:
            if (c < u'0' || c > u'9') return false;
        }
    }
    return true;
}

} // namespace

bool CMC7Campos2(QString &Linha, quint16 &Banco, quint16 &Agencia, QString &Compensacao, QString &DVCheque,
                 quint32 &Cheque, QString &DVConta, quint32 &Conta)
{
    Linha.remove(u' ');
    if (Linha.size() == 30) {
        Linha = u'<' + Trecho(Linha, 1, 8) + u'<' + Trecho(Linha, 9, 18) + u'>' + Trecho(Linha, 19, 30) + u':';
    } else if (Linha.size() == 32) {
        Linha.prepend(u'<');
        Linha[9] = u'<';
        Linha[20] = u'>';
        Linha.append(u':');
    } else if (Linha.size() == 34 && Linha[33] != u':') {
        Linha[33] = u':';
    }

    Banco = Agencia = 0;
    Cheque = Conta = 0;
    Compensacao.clear();
    DVCheque.clear();
    DVConta.clear();
    if (!LinhaValida(Linha)) return false;
    const quint16 banco = Trecho(Linha, 2, 4).toUShort();
    const quint16 agencia = Trecho(Linha, 5, 8).toUShort();
    const quint32 cheque = Trecho(Linha, 14, 19).toUInt();
    const quint32 conta = Trecho(Linha, 23, 31).toUInt();
    if (banco == 0 || agencia == 0 || cheque == 0 || conta == 0) return false;
    Banco = banco;
    Agencia = agencia;
    Cheque = cheque;
    Conta = conta;
    Compensacao = Trecho(Linha, 11, 13);
    DVCheque = DVConta = QStringLiteral("*");
    return true;
}

} // namespace BankUtils
