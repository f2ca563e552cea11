#pragma once
// fmDLAuditoriaConfiguracoes: the audit switches of the finance, stock and sales operations,
// kept in the shared settings of all computers (section AUDITORIA), one text per operation:
// "1" (audited) or "0", ";", then an address text in lower case.
//
// Nothing in the system consults these switches yet: the dialog only keeps them. Every box
// has a key of its own; in particular the service's "Excluir" and the account's "Desfazer"
// take the keys of their rights (opVendasACa, opVendasCCa) so that they no longer share or
// lose a setting.

#include "shell/dl.h"

#include <QtCore/QList>
#include <QtCore/QString>

class QCheckBox;
class QLineEdit;
class QTabWidget;

class T_fmDLAuditoriaConfiguracoes : public T_dl {
    Q_OBJECT
public:
    explicit T_fmDLAuditoriaConfiguracoes(QWidget *parent = nullptr);

    // One operation: its box, its address edit and its key in section AUDITORIA.
    struct TOperacao {
        QCheckBox *Caixa;
        QLineEdit *Endereco;
        QString Chave;
        QString Lido;   // the value as loaded ("0;" when the key was absent)
    };

    // The setting text of a box and its address, and the two read back from a stored text.
    static QString Valor(bool Auditado, const QString &Endereco);
    static void LeValor(const QString &Valor, bool &Auditado, QString &Endereco);

    QTabWidget *pcAuditoria;
    QList<TOperacao> Operacoes;

    static const QString Secao;

protected:
    void FormCreate() override;
    void buOKClick() override;
};
