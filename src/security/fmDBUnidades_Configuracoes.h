#pragma once
// fmDBUnidades_Configuracoes: the service settings of one branch: which kinds of service it
// offers (counter, tables, flats, services, cards, delivery, orders to collect) and, per kind,
// the price table, the default room and a few switches. Each kind is one shared setting of all
// computers in the branch's section ATENDIMENTOS_<nn>, keyed by the kind's launch type: a list
// of NAME=value items; an inactive kind has no key. The sale screens read them through the
// service-kind records, which are emptied once the settings are saved.

#include "shell/dl.h"

#include <QtCore/QList>
#include <QtCore/QString>

class QCheckBox;
class QComboBox;
class QTabWidget;

class T_fmDBUnidades_Configuracoes : public T_dl {
    Q_OBJECT
public:
    T_fmDBUnidades_Configuracoes(QWidget *parent, qint16 Unidade);

    // One switch of a kind: its item name and its box.
    struct TChave {
        QString Item;
        QCheckBox *Caixa;
    };
    // One kind: its key, its "&Ativo" box, its combos and its items in the order written
    // (AMBIENTE and PREÇO among them, with no box).
    struct TAtendimento {
        QString Chave;
        QCheckBox *Ativo;
        QComboBox *Preco;
        QComboBox *Ambiente;
        QStringList Itens;
        QList<TChave> Chaves;
    };

    qint16 Unidade() const { return unidade_; }
    QString Secao() const;

    // The value of a kind as the dialog shows it (empty when inactive).
    QString Valor(const TAtendimento &Atendimento) const;

    QTabWidget *pcAtendimentos;
    QList<TAtendimento> Atendimentos;
    QCheckBox *chRBBalcaoPendente;

protected:
    void FormShow() override;
    void buOKClick() override;

private:
    void carrega();
    void ativoClick(const TAtendimento &Atendimento);
    qint16 unidade_;
    bool carregado_ = false;
};
