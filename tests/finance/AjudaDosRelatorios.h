#pragma once
// What the finance report tests share: choosing a combo box's item and typing a date as the
// operator does, and catching the report a dialog shows instead of previewing it.

#include "Teclado.h"
#include "finance/diContas_RL.h"
#include "shell/relatorios/R_.h"
#include "shell/relatorios/RL.h"

#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDateEdit>
#include <QtWidgets/QTimeEdit>
#include <algorithm>
#include <gtest/gtest.h>
#include <vector>

namespace AjudaDosRelatorios {

// Picks the item of a combo box by typing the start of its caption.
inline void Escolhe(QWidget *form, const char *nome, const QString &item)
{
    auto *c = form->findChild<QComboBox *>(QString::fromLatin1(nome));
    ASSERT_NE(c, nullptr) << nome;
    ASSERT_TRUE(c->isEnabled()) << nome;
    c->setFocus(Qt::OtherFocusReason);
    QTest::qWait(QApplication::keyboardInputInterval() + 50);   // a new keyboard search
    Teclado::Digita(item);
    EXPECT_EQ(c->currentText(), item) << nome;
}

// Types a date (or a time) into its box from its first section, as digits.
inline void DigitaData(QWidget *form, const char *nome, const QString &digitos)
{
    auto *e = form->findChild<QDateTimeEdit *>(QString::fromLatin1(nome));
    ASSERT_NE(e, nullptr) << nome;
    ASSERT_TRUE(e->isEnabled()) << nome;
    e->setFocus(Qt::OtherFocusReason);
    e->setSelectedSection(e->sectionAt(0));
    Teclado::Digita(digitos);
}

// The prepared pages as text: each band a line of its texts in full, left to right, joined by
// one blank (empty texts left out); a form feed between pages.
inline QString Texto(const TQuickRep &Relatorio)
{
    QStringList linhas;
    for (size_t p = 0; p < Relatorio.Pages().size(); ++p) {
        if (p > 0) linhas << QStringLiteral("\f");
        for (const TPlacedBand &banda : Relatorio.Pages()[p].Bands) {
            std::vector<const TPlacedText *> textos;
            for (const TPlacedText &t : banda.Texts)
                if (!t.Text.isEmpty()) textos.push_back(&t);
            std::stable_sort(textos.begin(), textos.end(), [](const TPlacedText *a, const TPlacedText *b) {
                return a->Rect.top() != b->Rect.top() ? a->Rect.top() < b->Rect.top() : a->Rect.left() < b->Rect.left();
            });
            QStringList partes;
            for (const TPlacedText *t : textos) partes << t->Text;
            linhas << partes.join(u' ');
        }
    }
    return linhas.join(u'\n') + u'\n';
}

// What a report dialog showed: its tag, its text and criteria, its page count.
struct TMostrado {
    int Tag = -1;
    int Vezes = 0;
    int Paginas = 0;
    QString Texto, Criterios, Titulo;
    bool Sumario = true;
};

// Catches the reports of the finance dialogs while it lives.
class Captura {
public:
    Captura()
    {
        R_::TextViewer = [](const QString &, const QString &texto) { ADD_FAILURE() << texto.toStdString(); };
        diContas::Mostra = [this](T_R_ &r, int tag) {
            m.Tag = tag;
            ++m.Vezes;
            m.Titulo = r.qrRelatorio->ReportTitle;
            if (auto *rl = dynamic_cast<T_RL *>(&r)) {
                m.Criterios = rl->qrlbDescricao->Caption;
                m.Sumario = rl->qrbnSumario->Enabled;
            }
            m.Texto = r.Prepare() ? Texto(*r.qrRelatorio) : QString();
            m.Paginas = r.qrRelatorio->PageCount();
        };
    }
    ~Captura()
    {
        R_::TextViewer = {};
        diContas::Mostra = [](T_R_ &r, int tag) { tag == 1 ? r.Print() : r.Preview(); };
    }
    TMostrado m;
};

// The line of Texto that begins (blanks aside) with Inicio, its blanks collapsed.
inline QString Linha(const QString &Texto, const QString &Inicio)
{
    for (const QString &l : Texto.split(u'\n'))
        if (l.trimmed().startsWith(Inicio)) return l.simplified();
    return {};
}

} // namespace AjudaDosRelatorios
