#pragma once
// A stand-in for the two TEF managers in tests: during each wait of the exchange it looks for
// a request in each manager's request folder, acknowledges it and, for the operations that have
// one, writes the final response; it records what it was asked.

#include "cash/TEF.h"
#include "core/values/TDateTime.h"
#include "core/values/Utf8.h"
#include "shell/fmAguarde.h"

#include <QtCore/QFile>
#include <QtCore/QMap>
#include <QtCore/QRegularExpression>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtWidgets/QLabel>
#include <functional>

namespace respondedor {

// A 16-digit number that passes the Luhn check, as a card number would.
const char *const Cartao = "4111111111111111";

struct TPedido {
    int Gestor = 0;
    QMap<QString, QString> Campos;
    QString operator[](const char *campo) const { return Campos.value(QString::fromLatin1(campo)); }
};

// Stands for the two managers: during each wait of the exchange it looks for a request,
// acknowledges it and, for the operations that have one, writes the final response.
class TResponder : public TEF::TRelogioTEF {
public:
    QString Requisicao[3], Resposta[3];
    QList<TPedido> Pedidos;
    qint64 Nsu = 123455;
    int Esperas = 0;
    // Receipt lines of the next approvals (empty: approved without lines).
    QStringList Comprovante{QStringLiteral("\"   COMPROVANTE TEF\""), QStringLiteral("CARTAO ") + QString::fromLatin1(Cartao),
                            QStringLiteral("\"\"")};
    // What the wait window showed during the pauses.
    QStringList Pausas;
    // The administrative operation's answer names this NSU as cancelled (0: none).
    qint64 NsuCanceladoNoADM = 0;
    // The next card sales are declined ("TRANSACAO NEGADA", no receipt lines).
    bool Recusa = false;

    // Runs at every wait before the answers (tests use it to break the printer at a given moment).
    std::function<void(int ms)> AntesDeAtender;

    // The waits do not sleep, so the clock moves by what each wait would have lasted: names
    // made of the time (the archived responses) differ after a wait as they do in the program.
    TDateTime Agora() override { return TDateTime::fromQDateTime(QDateTime::currentDateTime().addMSecs(adiante_)); }
    void Espera(int ms) override
    {
        ++Esperas;
        adiante_ += ms;
        if (AntesDeAtender) AntesDeAtender(ms);
        if (T_fmAguarde *w = fmAguarde::Window(); ms == 100 && w && w->lbMensagem->text().contains(u8("destaque")))
            Pausas << w->lbMensagem->text();
        for (int g = 1; g <= 2; ++g) atende(g);
    }

private:
    qint64 adiante_ = 0;

    static QStringList le(const QString &arquivo)
    {
        QFile f(arquivo);
        if (!f.open(QIODevice::ReadOnly)) return {};
        return QString::fromLatin1(f.readAll()).split(QRegularExpression(QStringLiteral("\r?\n")), Qt::SkipEmptyParts);
    }
    static void grava(const QString &arquivo, const QStringList &linhas)
    {
        QFile f(arquivo + QStringLiteral(".w"));
        if (!f.open(QIODevice::WriteOnly)) return;
        f.write(linhas.join(QStringLiteral("\r\n")).toLatin1() + "\r\n");
        f.close();
        QFile::remove(arquivo);
        QFile::rename(arquivo + QStringLiteral(".w"), arquivo);
    }
    void atende(int g)
    {
        if (Requisicao[g].isEmpty()) return;
        const QString pedido = Requisicao[g] + QStringLiteral("IntPos.001");
        if (!QFile::exists(pedido)) return;
        TPedido p;
        p.Gestor = g;
        for (const QString &l : le(pedido)) p.Campos.insert(l.left(7), l.mid(10));
        QFile::remove(pedido);
        Pedidos << p;
        const QString cab = p["000-000"], id = p["001-000"];
        grava(Resposta[g] + QStringLiteral("IntPos.sts"),
              {QStringLiteral("000-000 = ") + cab, QStringLiteral("001-000 = ") + id, QStringLiteral("999-999 = 0")});
        if (cab == u"CNF" || cab == u"NCN" || cab == u"ATV") return;
        QStringList r{QStringLiteral("000-000 = ") + cab, QStringLiteral("001-000 = ") + id};
        if (!p["002-000"].isEmpty()) r << QStringLiteral("002-000 = ") + p["002-000"];
        if (!p["003-000"].isEmpty()) r << QStringLiteral("003-000 = ") + p["003-000"];
        const bool recusa = Recusa && cab == u"CRT";
        r << QStringLiteral("009-000 = ") + QString::fromLatin1(recusa ? "5" : "0") << QStringLiteral("010-000 = ") + QString::fromLatin1(g == 1 ? "REDECARD" : "HCARD");
        r << QStringLiteral("012-000 = %1").arg(++Nsu, 6, 10, QChar(u'0')) << QStringLiteral("015-000 = 1512143005");
        r << QStringLiteral("022-000 = 15122026") << QStringLiteral("023-000 = 143005");
        if (cab == u"ADM" && NsuCanceladoNoADM)
            r << QStringLiteral("025-000 = %1").arg(NsuCanceladoNoADM, 6, 10, QChar(u'0'))
              << QStringLiteral("026-000 = 1412100000");
        r << QStringLiteral("027-000 = FIN%1").arg(Nsu);
        if (!Comprovante.isEmpty() && !recusa) {
            r << QStringLiteral("028-000 = %1").arg(Comprovante.size());
            for (int i = 0; i < Comprovante.size(); ++i) r << QStringLiteral("029-%1 = ").arg(i + 1, 3, 10, QChar(u'0')) + Comprovante[i];
        }
        r << QStringLiteral("030-000 = ") + QString::fromLatin1(recusa ? "TRANSACAO NEGADA" : "TRANSACAO APROVADA") << QStringLiteral("999-999 = 0");
        grava(Resposta[g] + QStringLiteral("IntPos.001"), r);
    }
};

} // namespace respondedor
